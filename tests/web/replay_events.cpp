// Replays a scripted session of the demonstration program on the desktop
// backend (under the driver that shows nothing) and writes the frame shown
// at its end, so that the browser test can compare the page's canvas with
// it byte for byte:
//
//     tuk_replay_events SESSION FRAME.ppm
//
// SESSION has one event a line, positions in window pixels with (0, 0) the
// top-left pixel and y down, as both the page and the desktop report them:
//     down X Y BUTTON      up X Y BUTTON      move X Y BUTTONS
//     key left|right|up|down                  resize WIDTH HEIGHT
// BUTTON and BUTTONS are bit sets: 1 primary, 2 secondary. The frame is
// written as a binary PPM (bytes R, G, B, top row first).
#include "kits_test.h"
#include "smooth_freehand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
    struct event
    {
        std::string kind;
        int a = 0, b = 0;
        unsigned buttons     = 0;
        kits_test::key_e key = kits_test::key_left;
    };

    bool parse_key(const std::string& name, kits_test::key_e* key)
    {
        static const struct
        {
            const char* name;
            kits_test::key_e key;
        } keys[] = {{"left", kits_test::key_left},
                    {"right", kits_test::key_right},
                    {"up", kits_test::key_up},
                    {"down", kits_test::key_down}};
        for(const auto& k : keys)
        {
            if(name == k.name)
            {
                *key = k.key;
                return true;
            }
        }
        return false;
    }

    bool read_session(const char* file_name, std::vector<event>* events)
    {
        std::ifstream in(file_name);
        if(!in) return false;
        std::string line;
        int number = 0;
        while(std::getline(in, line))
        {
            ++number;
            std::istringstream words(line);
            event e;
            if(!(words >> e.kind) || e.kind[0] == '#') continue;
            bool ok = false;
            if(e.kind == "down" || e.kind == "up" || e.kind == "move")
                ok = bool(words >> e.a >> e.b >> e.buttons);
            else if(e.kind == "resize")
                ok = bool(words >> e.a >> e.b) && e.a > 0 && e.b > 0;
            else if(e.kind == "key")
            {
                std::string name;
                ok = (words >> name) && parse_key(name, &e.key);
            }
            if(!ok)
            {
                std::fprintf(stderr, "%s:%d: not an event: %s\n", file_name, number, line.c_str());
                return false;
            }
            events->push_back(e);
        }
        return true;
    }

    void inject(const event& e)
    {
        if(e.kind == "down")
            kits_test::mouse_down(e.a, e.b, e.buttons);
        else if(e.kind == "up")
            kits_test::mouse_up(e.a, e.b, e.buttons);
        else if(e.kind == "move")
            kits_test::mouse_move(e.a, e.b, e.buttons);
        else if(e.kind == "key")
            kits_test::key(e.key);
        else if(e.kind == "resize")
        {
            kits_test::resize(e.a, e.b);
            // The next events are meant for the window of the new size.
            kits_test::sync();
        }
    }

    bool write_ppm(const char* file_name, const kits_test::frame& f)
    {
        std::ofstream out(file_name, std::ios::binary);
        out << "P6\n" << f.width << " " << f.height << "\n255\n";
        std::vector<unsigned char> row(std::size_t(f.width) * 3);
        for(int y = 0; y < f.height; ++y)
        {
            for(int x = 0; x < f.width; ++x)
            {
                const unsigned char* p      = f.pixel(x, y); // B, G, R, X
                row[std::size_t(x) * 3 + 0] = p[2];
                row[std::size_t(x) * 3 + 1] = p[1];
                row[std::size_t(x) * 3 + 2] = p[0];
            }
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
        return bool(out);
    }
}

int main(int argc, char** argv)
{
    if(argc != 3)
    {
        std::fprintf(stderr, "usage: %s SESSION FRAME.ppm\n", argv[0]);
        return 2;
    }
    std::vector<event> events;
    if(!read_session(argv[1], &events)) return 2;

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    tuk::the_application app(tuk::pf_bgr24, true);
    tuk::prepare_demo(app);
    if(!app.init(800, 400, tuk::window_flag_resizable))
    {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    bool written = false;
    std::thread driver(
        [&]
        {
            if(kits_test::wait_for_frame(0, 60, nullptr))
            {
                for(const event& e : events) inject(e);
                kits_test::frame shown;
                if(kits_test::sync(60) && kits_test::last_frame(&shown)) written = write_ppm(argv[2], shown);
            }
            kits_test::close();
        });
    int status = app.run();
    driver.join();
    if(!written) std::fprintf(stderr, "no frame written\n");
    return written && status == 0 ? 0 : 1;
}
