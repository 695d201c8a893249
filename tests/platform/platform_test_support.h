// Shared pieces of the shell tests: the offscreen driver, a shell subclass
// that records its hook calls, a control that records what it is offered,
// and run_with_driver(), which runs the shell's loop on the main thread while
// a second thread injects events and checks what came out.
#ifndef TUK_PLATFORM_TEST_SUPPORT_H
#define TUK_PLATFORM_TEST_SUPPORT_H

#include "kits_test.h"
#include "tuk_platform_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform_test
{
    // Every test runs without a display.
    inline void use_offscreen_driver() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

    // Generous bounds: the tests run on loaded machines.
    const double wait_seconds = 30;

    inline std::string format_call(const char* name, int x, int y, unsigned a)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "%s %d %d %u", name, x, y, a);
        return text;
    }

    // The log shared by the recording shell and its controls; written on the
    // window thread, read by the driver after kits_test::sync().
    class call_log
    {
    public:
        void add(const std::string& entry)
        {
            std::lock_guard<std::mutex> guard(mutex);
            entries.push_back(entry);
        }
        std::vector<std::string> take()
        {
            std::lock_guard<std::mutex> guard(mutex);
            std::vector<std::string> result;
            result.swap(entries);
            return result;
        }
        std::vector<std::string> copy()
        {
            std::lock_guard<std::mutex> guard(mutex);
            return entries;
        }

    private:
        std::mutex mutex;
        std::vector<std::string> entries;
    };

    // A shell that writes every input hook call into a log; draws and idle
    // calls are counted, since their place relative to input depends on when
    // the repaint runs.
    class recording_app : public tuk::platform_support
    {
    public:
        recording_app(tuk::pix_format_e format = tuk::pf_bgr24, bool flip_y = true) :
                tuk::platform_support(format, flip_y)
        {
        }

        void on_init() override { log.add("init"); }
        void on_resize(int width, int height) override
        {
            const tuk::trans_affine& m = trans_affine_resizing();
            char text[128];
            std::snprintf(text, sizeof(text), "resize %d %d buffer %gx%g matrix %g %g %g %g", width, height,
                          this->width(), this->height(), m.a, m.d, m.e, m.f);
            log.add(text);
        }
        void on_mouse_move(int x, int y, unsigned flags) override
        {
            log.add(format_call("move", x, y, flags));
        }
        void on_mouse_button_down(int x, int y, unsigned flags) override
        {
            log.add(format_call("down", x, y, flags));
        }
        void on_mouse_button_up(int x, int y, unsigned flags) override
        {
            log.add(format_call("up", x, y, flags));
        }
        void on_key(int x, int y, unsigned key, unsigned flags) override
        {
            char text[96];
            std::snprintf(text, sizeof(text), "key %d %d %u %u", x, y, key, flags);
            log.add(text);
            if(key_action) key_action(key);
        }
        void on_ctrl_change() override { log.add("ctrl_change"); }
        void on_draw() override
        {
            ++draws;
            if(draw_action) draw_action();
        }
        void on_idle() override
        {
            ++idles;
            if(idle_action) idle_action();
        }

        call_log log;
        std::atomic<int> draws{0};
        std::atomic<int> idles{0};
        std::function<void()> draw_action;
        std::function<void()> idle_action;
        std::function<void(unsigned)> key_action;
    };

    // A control over a rectangle of window coordinates that logs what it is
    // offered and answers as configured.
    class recording_ctrl : public tuk::ctrl
    {
    public:
        recording_ctrl(const char* m_name, call_log& m_log, double x1, double y1, double x2, double y2) :
                tuk::ctrl(x1, y1, x2, y2, false), name(m_name), log(m_log)
        {
        }

        bool in_rect(double x, double y) const override { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
        bool on_mouse_button_down(double x, double y) override
        {
            log.add(format_call((name + ".down").c_str(), int(x), int(y), 0));
            return takes_press && in_rect(x, y);
        }
        bool on_mouse_button_up(double x, double y) override
        {
            log.add(format_call((name + ".up").c_str(), int(x), int(y), 0));
            return changes_on_release;
        }
        bool on_mouse_move(double x, double y, bool button_flag) override
        {
            log.add(format_call((name + ".move").c_str(), int(x), int(y), button_flag));
            return takes_drag && button_flag && in_rect(x, y);
        }
        bool on_arrow_keys(bool left, bool right, bool down, bool up) override
        {
            char text[64];
            std::snprintf(text, sizeof(text), "%s.arrows %d%d%d%d", name.c_str(), left, right, down, up);
            log.add(text);
            return takes_arrows;
        }

        std::string name;
        call_log& log;
        bool takes_press        = true;
        bool changes_on_release = false;
        bool takes_drag         = false;
        bool takes_arrows       = true;
    };

    // Runs app.run() here (the main thread) while driver() runs on a second
    // thread once the first frame is on the screen. The window is closed when
    // the driver returns, also when it failed. Returns run()'s status.
    inline int run_with_driver(tuk::platform_support& app, const std::function<void()>& driver)
    {
        std::atomic<bool> started{false};
        std::thread thread(
            [&]
            {
                started = kits_test::wait_for_frame(0, wait_seconds, nullptr);
                if(started) driver();
                kits_test::close();
            });
        int status = app.run();
        thread.join();
        EXPECT_TRUE(started.load()) << "the window showed no frame";
        return status;
    }
}

#endif
