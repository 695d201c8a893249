// Replays a scripted session on the desktop backend (under the driver that
// shows nothing), so that the browser test can compare the page with it:
//
//     tuk_replay_events SESSION FRAME.ppm         the demonstration program;
//                                                 writes the frame shown at the end
//     tuk_replay_events --probe SESSION LOG       the shell probe; writes its lines
//
// SESSION has one event a line, positions in window pixels with (0, 0) the
// top-left pixel and y down, as both the page and the desktop report them:
//     down X Y BUTTON      up X Y BUTTON      move X Y BUTTONS
//     key NAME             (left right up down enter backspace tab escape
//                           delete home end page_up page_down insert)
//     text CHARACTER       shift down|up      command CHARACTER
//     resize WIDTH HEIGHT
// BUTTON and BUTTONS are bit sets: 1 primary, 2 secondary. The frame is
// written as a binary PPM (bytes R, G, B, top row first).
#include "kits_test.h"
#include "shell_probe.h"
#include "smooth_freehand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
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
        std::string word; // of text, shift and command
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
                    {"down", kits_test::key_down},
                    {"enter", kits_test::key_enter},
                    {"backspace", kits_test::key_backspace},
                    {"tab", kits_test::key_tab},
                    {"escape", kits_test::key_escape},
                    {"delete", kits_test::key_delete},
                    {"home", kits_test::key_home},
                    {"end", kits_test::key_end},
                    {"page_up", kits_test::key_page_up},
                    {"page_down", kits_test::key_page_down},
                    {"insert", kits_test::key_insert}};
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
            else if(e.kind == "text" || e.kind == "command")
                ok = bool(words >> e.word);
            else if(e.kind == "shift")
                ok = (words >> e.word) && (e.word == "down" || e.word == "up");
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
        else if(e.kind == "text")
            kits_test::text(e.word.c_str());
        else if(e.kind == "command")
            kits_test::command_key(e.word[0]);
        else if(e.kind == "shift" && e.word == "down")
            kits_test::modifier_down(kits_test::modifier_shift);
        else if(e.kind == "shift")
            kits_test::modifier_up(kits_test::modifier_shift);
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

    // Runs app's loop while a second thread replays the events; after them,
    // finish() runs on that thread with everything handled.
    template <class Finish>
    bool replay(tuk::platform_support& app, const std::vector<event>& events, Finish finish)
    {
        bool done = false;
        std::thread driver(
            [&]
            {
                if(kits_test::wait_for_frame(0, 60, nullptr))
                {
                    for(const event& e : events) inject(e);
                    done = kits_test::sync(60) && finish();
                }
                kits_test::close();
            });
        int status = app.run();
        driver.join();
        return done && status == 0;
    }

    std::mutex probe_mutex;
    std::vector<std::string> probe_lines;

    // Written on the window's thread, read after its loop ended.
    void keep_line(const char* line)
    {
        std::lock_guard<std::mutex> guard(probe_mutex);
        probe_lines.push_back(line);
    }

    int replay_probe(const std::vector<event>& events, const char* log_name)
    {
        shell_probe::probe_app app(keep_line);
        if(!app.init(200, 100, tuk::window_flag_resizable)) return 1;
        if(!replay(app, events, [] { return true; })) return 1;
        std::ofstream out(log_name);
        std::lock_guard<std::mutex> guard(probe_mutex);
        for(const std::string& line : probe_lines) out << line << "\n";
        return out ? 0 : 1;
    }

    int replay_demo(const std::vector<event>& events, const char* frame_name)
    {
        tuk::the_application app(tuk::pf_bgr24, true);
        tuk::prepare_demo(app);
        if(!app.init(800, 400, tuk::window_flag_resizable)) return 1;
        bool written = replay(app, events,
                              [&]
                              {
                                  kits_test::frame shown;
                                  return kits_test::last_frame(&shown) && write_ppm(frame_name, shown);
                              });
        if(!written) std::fprintf(stderr, "no frame written\n");
        return written ? 0 : 1;
    }
}

int main(int argc, char** argv)
{
    bool probe = argc == 4 && std::strcmp(argv[1], "--probe") == 0;
    if(argc != 3 && !probe)
    {
        std::fprintf(stderr, "usage: %s [--probe] SESSION OUTPUT\n", argv[0]);
        return 2;
    }
    std::vector<event> events;
    if(!read_session(argv[argc - 2], &events)) return 2;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return probe ? replay_probe(events, argv[3]) : replay_demo(events, argv[2]);
}
