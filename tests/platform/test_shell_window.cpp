// The shell on a real (offscreen) window: start-up order, window placement,
// coordinates, resize, repaint requests, idle ticks, calls back into the
// window from hooks, and closing.
#include "platform_test_support.h"

#include <chrono>
#include <cstring>

using namespace platform_test;

namespace
{
    class ShellWindow : public ::testing::Test
    {
    protected:
        void SetUp() override { use_offscreen_driver(); }
    };

    std::vector<std::string> entries_starting_with(const std::vector<std::string>& log, const char* prefix)
    {
        std::vector<std::string> found;
        for(const std::string& entry : log)
        {
            if(entry.compare(0, std::strlen(prefix), prefix) == 0) found.push_back(entry);
        }
        return found;
    }
}

TEST_F(ShellWindow, InitDeliversOneResizeBeforeItReturnsThenInit)
{
    recording_app app;
    ASSERT_TRUE(app.init(800, 400, tuk::window_flag_resizable));
    std::vector<std::string> log = app.log.take();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "resize 800 400 buffer 800x400 matrix 1 1 0 0");
    EXPECT_EQ(log[1], "init");
    EXPECT_EQ(app.width(), 800);
    EXPECT_EQ(app.height(), 400);
    EXPECT_EQ(app.initial_width(), 800);
    EXPECT_EQ(app.window_flags(), unsigned(tuk::window_flag_resizable));
    // 32 bits stored per pixel whatever the format; rows bottom-up with flip_y.
    EXPECT_EQ(app.bpp(), 32u);
    EXPECT_LE(app.rbuf_window().stride(), -800 * 4);
    EXPECT_EQ(app.rbuf_window().row(399), app.rbuf_window().buffer());
}

TEST_F(ShellWindow, WindowIsPlacedSizedTitledAndClosingEndsRunWithZero)
{
    recording_app app;
    app.caption("Caption before init");
    ASSERT_TRUE(app.init(320, 200, tuk::window_flag_resizable));
    kits_test::window_info info;
    int status = run_with_driver(app, [&] { ASSERT_TRUE(kits_test::query_window(&info)); });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(info.exists);
    EXPECT_TRUE(info.shown);
    EXPECT_TRUE(info.resizable);
    EXPECT_EQ(info.x, 50);
    EXPECT_EQ(info.y, 50);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 200);
    EXPECT_EQ(info.title, "Caption before init");
    EXPECT_EQ(info.driver, "offscreen");
    EXPECT_GE(app.draws.load(), 1) << "the first repaint calls on_draw";
}

TEST_F(ShellWindow, FixedSizeWithoutTheResizableFlag)
{
    recording_app app;
    ASSERT_TRUE(app.init(64, 48, 0));
    kits_test::window_info info;
    EXPECT_EQ(run_with_driver(app, [&] { ASSERT_TRUE(kits_test::query_window(&info)); }), 0);
    EXPECT_FALSE(info.resizable);
}

TEST_F(ShellWindow, FlipYPutsTheTopLeftPixelAtTheTopRow)
{
    struct orientation_case
    {
        bool flip_y;
        int screen_y;
        int expected_y;
    };
    const orientation_case cases[] = {
        {true, 0, 99}, // top-left pixel
        {true, 99, 0}, // bottom-left pixel
        {false, 0, 0},
        {false, 99, 99},
    };
    for(const orientation_case& c : cases)
    {
        recording_app app(tuk::pf_bgr24, c.flip_y);
        ASSERT_TRUE(app.init(200, 100, 0));
        app.log.take();
        run_with_driver(app,
                        [&]
                        {
                            kits_test::mouse_down(0, c.screen_y, kits_test::primary);
                            kits_test::mouse_up(0, c.screen_y, kits_test::primary);
                            ASSERT_TRUE(kits_test::sync());
                        });
        std::vector<std::string> log = app.log.take();
        ASSERT_EQ(log.size(), 2u) << "flip_y " << c.flip_y;
        EXPECT_EQ(log[0], format_call("down", 0, c.expected_y, tuk::input_mouse_left));
        EXPECT_EQ(log[1], format_call("up", 0, c.expected_y, 0));
    }
}

TEST_F(ShellWindow, ResizeRecomputesTheMatrixThenResizesThenDrawsOnce)
{
    recording_app app;
    ASSERT_TRUE(app.init(800, 400, tuk::window_flag_resizable));
    app.log.take();
    kits_test::frame shown;
    int draws_before = 0;
    int draws_after  = 0;
    run_with_driver(app,
                    [&]
                    {
                        ASSERT_TRUE(kits_test::sync());
                        draws_before = app.draws;
                        kits_test::resize(1000, 600);
                        ASSERT_TRUE(kits_test::sync());
                        draws_after = app.draws;
                        ASSERT_TRUE(kits_test::last_frame(&shown));
                    });
    std::vector<std::string> resizes = entries_starting_with(app.log.take(), "resize");
    ASSERT_EQ(resizes.size(), 1u);
    // Stretched, no translation: 1000 / 800 and 600 / 400.
    EXPECT_EQ(resizes[0], "resize 1000 600 buffer 1000x600 matrix 1.25 1.5 0 0");
    EXPECT_EQ(draws_after - draws_before, 1);
    EXPECT_EQ(shown.width, 1000);
    EXPECT_EQ(shown.height, 600);
}

TEST_F(ShellWindow, ResizeWithKeepAspectCentresTheControls)
{
    recording_app app;
    ASSERT_TRUE(app.init(800, 400, tuk::window_flag_resizable | tuk::window_flag_keep_aspect));
    app.log.take();
    run_with_driver(app,
                    [&]
                    {
                        kits_test::resize(1000, 400);
                        ASSERT_TRUE(kits_test::sync());
                    });
    std::vector<std::string> resizes = entries_starting_with(app.log.take(), "resize");
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0], "resize 1000 400 buffer 1000x400 matrix 1 1 100 0");
}

TEST_F(ShellWindow, ForceRedrawDrawsAndShowsUpdateWindowOnlyShows)
{
    recording_app app;
    // Each on_draw paints the whole buffer in a grey that counts the draws.
    app.draw_action = [&]
    {
        tuk::row_ptr_cache<unsigned char>& buffer = app.rbuf_window();
        unsigned char level                       = static_cast<unsigned char>(app.draws.load() * 10);
        for(unsigned y = 0; y < buffer.height(); ++y)
        {
            std::memset(buffer.row(y), level, buffer.width() * 3);
        }
    };
    ASSERT_TRUE(app.init(40, 30, 0));
    struct step_result
    {
        int draws;
        unsigned long serial;
        unsigned char level;
    };
    std::vector<step_result> results;
    run_with_driver(app,
                    [&]
                    {
                        auto record = [&]
                        {
                            ASSERT_TRUE(kits_test::sync());
                            kits_test::frame shown;
                            ASSERT_TRUE(kits_test::last_frame(&shown));
                            results.push_back({app.draws.load(), shown.serial, shown.pixel(5, 5)[1]});
                        };
                        record();
                        app.force_redraw();
                        record();
                        app.update_window();
                        record();
                        app.force_redraw();
                        record();
                    });
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[1].draws, results[0].draws + 1);
    EXPECT_GT(results[1].serial, results[0].serial);
    EXPECT_EQ(results[1].level, results[1].draws * 10);
    // update_window shows the buffer again, unchanged, without on_draw.
    EXPECT_EQ(results[2].draws, results[1].draws);
    EXPECT_GT(results[2].serial, results[1].serial);
    EXPECT_EQ(results[2].level, results[1].level);
    EXPECT_EQ(results[3].draws, results[2].draws + 1);
    EXPECT_EQ(results[3].level, results[3].draws * 10);
}

TEST_F(ShellWindow, HooksMayCallBackIntoTheWindow)
{
    recording_app app;
    ASSERT_TRUE(app.init(60, 40, 0));
    // From inside a hook, on the window thread, holding the window's lock.
    app.key_action = [&](unsigned key)
    {
        if(key != 'q') return;
        app.caption("Changed from a hook");
        app.force_redraw();
        app.update_window();
        app.message("a message from a hook");
        app.wait_mode(true);
    };
    int draws_before = 0;
    kits_test::window_info info;
    testing::internal::CaptureStderr();
    run_with_driver(app,
                    [&]
                    {
                        ASSERT_TRUE(kits_test::sync());
                        draws_before = app.draws;
                        kits_test::text("q");
                        ASSERT_TRUE(kits_test::sync()) << "a hook calling back into the window deadlocked";
                        ASSERT_TRUE(kits_test::query_window(&info));
                    });
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(info.title, "Changed from a hook");
    EXPECT_STREQ(app.caption(), "Changed from a hook");
    EXPECT_EQ(app.draws.load(), draws_before + 1);
    // The offscreen driver shows no message box: the text goes to stderr.
    EXPECT_NE(errors.find("a message from a hook"), std::string::npos) << errors;
}

TEST_F(ShellWindow, CaptionKeepsAtMost255Characters)
{
    recording_app app;
    std::string exact(255, 'c');
    app.caption(exact.c_str());
    EXPECT_EQ(std::string(app.caption()), exact);
    std::string longer(300, 'd');
    app.caption(longer.c_str());
    EXPECT_EQ(std::string(app.caption()), std::string(255, 'd'));
    // A two-byte character that would be cut in half is left out whole.
    std::string wide = std::string(254, 'e') + "\xC3\xA9";
    app.caption(wide.c_str());
    EXPECT_EQ(std::string(app.caption()), std::string(254, 'e'));
}

TEST_F(ShellWindow, TimerCountsMilliseconds)
{
    recording_app app;
    app.start_timer();
    double first = app.elapsed_time();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 1000.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(app.elapsed_time(), 30.0);
}

TEST_F(ShellWindow, IdleTicksRunAbout25PerSecond)
{
    recording_app app;
    app.wait_mode(false);
    ASSERT_TRUE(app.init(30, 20, 0));
    int idles      = 0;
    double seconds = 0;
    run_with_driver(app,
                    [&]
                    {
                        auto start = std::chrono::steady_clock::now();
                        int first  = app.idles;
                        std::this_thread::sleep_for(std::chrono::seconds(2));
                        idles = app.idles - first;
                        seconds =
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    });
    double rate = idles / seconds;
    // 25 per second nominal; a loaded machine delivers fewer, never many more.
    EXPECT_GE(rate, 8.0);
    EXPECT_LE(rate, 40.0);
}

TEST_F(ShellWindow, IdleCallsDoNotPileUpWhileTheWindowThreadIsBusy)
{
    recording_app app;
    app.wait_mode(false);
    using clock = std::chrono::steady_clock;
    std::mutex times_mutex;
    std::vector<clock::time_point> times;
    std::atomic<bool> busy{false};
    app.idle_action = [&]
    {
        {
            std::lock_guard<std::mutex> guard(times_mutex);
            times.push_back(clock::now());
        }
        // Busy hooks stall the window thread for 3 tick periods each.
        if(busy) std::this_thread::sleep_for(std::chrono::milliseconds(120));
    };
    ASSERT_TRUE(app.init(30, 20, 0));
    clock::time_point busy_end;
    run_with_driver(app,
                    [&]
                    {
                        busy = true;
                        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
                        busy     = false;
                        busy_end = clock::now();
                        std::this_thread::sleep_for(std::chrono::milliseconds(400));
                        app.wait_mode(true);
                    });
    std::lock_guard<std::mutex> guard(times_mutex);
    // About 30 ticks arrived during the busy second; had they queued up, they
    // would all run right after it. Allow the calls still in progress at the
    // switch plus the ticker's own pace.
    int burst = 0;
    for(const clock::time_point& t : times)
    {
        if(t > busy_end && t < busy_end + std::chrono::milliseconds(200)) ++burst;
    }
    EXPECT_LE(burst, 9);
    // While busy, each call takes 120 ms: at most one call per 120 ms passed,
    // plus the one running when the busy phase started.
    int during = 0;
    for(const clock::time_point& t : times)
    {
        if(t < busy_end - std::chrono::milliseconds(130)) ++during;
    }
    EXPECT_LE(during, 1200 / 120 + 4);
}

// An idle call that outlasts the throttle (30 ms) gets one follow-up call as
// soon as its 'entk' passes the queue, so a slow on_idle still runs
// back to back. Calls of 50 ms: with the follow-up each call starts right
// after the one before; without it every call waits for the next tick of
// the 40 ms ticker, 30 ms after the previous call ended.
TEST_F(ShellWindow, ALongIdleCallGetsOneFollowUpCall)
{
    recording_app app;
    app.wait_mode(false);
    using clock = std::chrono::steady_clock;
    std::mutex times_mutex;
    std::vector<std::pair<clock::time_point, clock::time_point>> calls; // start, end
    app.idle_action = [&]
    {
        const clock::time_point start = clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard<std::mutex> guard(times_mutex);
        calls.push_back({start, clock::now()});
    };
    ASSERT_TRUE(app.init(30, 20, 0));
    run_with_driver(app,
                    [&]
                    {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                        app.wait_mode(true);
                    });
    std::lock_guard<std::mutex> guard(times_mutex);
    int back_to_back = 0;
    for(size_t i = 1; i < calls.size(); ++i)
        back_to_back += calls[i].first - calls[i - 1].second < std::chrono::milliseconds(10);
    // About 20 calls, nearly all back to back; without follow-ups none.
    EXPECT_GE(back_to_back, 5) << "of " << calls.size() << " calls";
}

TEST_F(ShellWindow, WaitModeTicksCallNothing)
{
    recording_app app;
    ASSERT_TRUE(app.init(30, 20, 0));
    run_with_driver(app, [&] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    EXPECT_EQ(app.idles.load(), 0);
}

TEST_F(ShellWindow, RunWithoutInitStillShowsAndCloses)
{
    // No view: the window shows nothing of the shell, and closing still ends run().
    recording_app app;
    std::thread closer(
        []
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            kits_test::close();
        });
    EXPECT_EQ(app.run(), 0);
    closer.join();
    EXPECT_EQ(app.draws.load(), 0);
}

TEST_F(ShellWindow, ASecondShellIsRefusedWhileTheFirstExists)
{
    // One shell per process: the second one's init says why and fails, and
    // the first one's window still runs and closes. Once the first is
    // destroyed, a new shell starts as usual.
    {
        recording_app first;
        ASSERT_TRUE(first.init(30, 20, 0));
        recording_app second;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(second.init(40, 10, 0));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("tuk: another platform_support is in use; there is one shell per process"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(second.log.copy().size(), 0u); // not even on_init
        EXPECT_EQ(second.rbuf_window().buffer(), nullptr);
        // Should the first window no longer close, the test program ends
        // rather than hang.
        std::atomic<bool> returned{false};
        std::thread closer(
            [&]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                kits_test::close();
                for(int i = 0; i < 200 && !returned; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if(returned) return;
                std::fprintf(stderr, "the first shell's run() did not return after its window closed\n");
                std::_Exit(1);
            });
        EXPECT_EQ(first.run(), 0);
        returned = true;
        closer.join();
    }
    recording_app later;
    EXPECT_TRUE(later.init(30, 20, 0));
}
