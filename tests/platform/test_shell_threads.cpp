// The shell's calls that any thread may make at any time: force_redraw,
// update_window and caption, from threads of their own while the window
// opens, runs, closes and after it has gone. Run under ThreadSanitizer
// and AddressSanitizer this is where a race or a freed window shows.
#include "platform_test_support.h"

#include <chrono>

using namespace platform_test;

namespace
{
    // Calls the three from a thread of its own until told to stop.
    class busy_caller
    {
    public:
        busy_caller(tuk::platform_support& app, int seed)
        {
            m_thread = std::thread(
                [this, &app, seed]
                {
                    char text[64];
                    for(unsigned long round = 0; !m_stop; ++round)
                    {
                        app.force_redraw();
                        app.update_window();
                        std::snprintf(text, sizeof(text), "caller %d round %lu", seed, round);
                        app.caption(text);
                        ++m_calls;
                    }
                });
        }
        ~busy_caller() { stop(); }

        // Stops after at least one round, however late a loaded machine
        // first ran the thread.
        unsigned long stop()
        {
            while(m_calls == 0 && m_thread.joinable()) std::this_thread::yield();
            m_stop = true;
            if(m_thread.joinable()) m_thread.join();
            return m_calls;
        }

    private:
        std::atomic<bool> m_stop{false};
        std::atomic<unsigned long> m_calls{0};
        std::thread m_thread;
    };
}

TEST(ShellThreads, RepaintsAndCaptionsFromOtherThreadsWhileTheWindowCloses)
{
    use_offscreen_driver();
    // The window closes at once, after a few frames, or after a while:
    // the callers meet every phase of its end.
    const int lifetimes_ms[] = {0, 1, 5, 20, 60};
    for(int lifetime : lifetimes_ms)
    {
        recording_app app;
        busy_caller before_init(app, 0);
        ASSERT_TRUE(app.init(60, 40, 0));
        busy_caller after_init(app, 1);
        int status =
            run_with_driver(app, [&] { std::this_thread::sleep_for(std::chrono::milliseconds(lifetime)); });
        EXPECT_EQ(status, 0) << lifetime;
        // The window has gone; the callers go on a little longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_GT(before_init.stop(), 0u);
        EXPECT_GT(after_init.stop(), 0u);
        EXPECT_EQ(std::string(app.caption()).compare(0, 7, "caller "), 0);
    }
}

TEST(ShellThreads, ACaptionFromAnotherThreadReachesTheWindow)
{
    use_offscreen_driver();
    recording_app app;
    ASSERT_TRUE(app.init(60, 40, 0));
    kits_test::window_info info;
    int draws_before = 0;
    run_with_driver(app,
                    [&]
                    {
                        ASSERT_TRUE(kits_test::sync());
                        draws_before = app.draws;
                        std::thread other(
                            [&]
                            {
                                app.caption("Set from another thread");
                                app.force_redraw();
                            });
                        other.join();
                        ASSERT_TRUE(kits_test::sync());
                        ASSERT_TRUE(kits_test::query_window(&info));
                    });
    EXPECT_EQ(info.title, "Set from another thread");
    EXPECT_EQ(app.draws.load(), draws_before + 1);
}
