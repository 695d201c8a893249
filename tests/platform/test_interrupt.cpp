// Ctrl-C in the terminal (SIGINT) ends a program built on the shell as
// closing its window does: promptly, with run() returning 0. When a hook is
// still running and the program cannot end yet, a second Ctrl-C ends it at
// once. The test starts this test program again as such a program.
#include "child_process.h"
#include "platform_test_support.h"

using namespace platform_test;

namespace
{
    const char* const child_variable = "TUK_TEST_INTERRUPT_CHILD";

    // The program the child runs. It says "shown" once its first frame is
    // drawn; with "busy" its first idle call then never returns.
    class interrupted_program : public tuk::platform_support
    {
    public:
        explicit interrupted_program(bool busy_) : tuk::platform_support(tuk::pf_bgr24, true), busy(busy_)
        {
            wait_mode(!busy);
        }
        void on_draw() override
        {
            if(shown) return;
            shown = true;
            if(!busy) announce("shown");
        }
        void on_idle() override
        {
            if(!busy || stuck) return;
            stuck = true;
            announce("stuck");
            for(;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        static void announce(const char* line)
        {
            std::printf("%s\n", line);
            std::fflush(stdout);
        }
        bool busy;
        bool shown = false;
        bool stuck = false;
    };

    int child_program(bool busy)
    {
        interrupted_program app(busy);
        if(!app.init(200, 100, 0)) return 2;
        int status = app.run();
        interrupted_program::announce("run returned");
        return status;
    }

    const bool child_ran = []
    {
        const char* mode = getenv(child_variable);
        if(!mode) return false;
        std::exit(child_program(std::string(mode) == "busy"));
    }();
}

TEST(Interrupt, CtrlCEndsTheProgramPromptlyAndRunReturnsZero)
{
    ASSERT_FALSE(child_ran);
    child_process child({"SDL_VIDEODRIVER=offscreen", std::string(child_variable) + "=idle"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_for_line("shown", platform_test::wait_seconds)) << child.errors();
    auto start = std::chrono::steady_clock::now();
    kill(child.pid(), SIGINT);
    ASSERT_TRUE(child.wait_for_line("run returned", 5)) << "Ctrl-C did not end run()";
    ASSERT_TRUE(child.wait_for_end(5));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(child.exit_status(), 0);
    // The loop looks at the window system at least every 100 ms.
    EXPECT_LT(seconds, 2.0);
}

TEST(Interrupt, ASecondCtrlCEndsAProgramWhoseHookDoesNotReturn)
{
    ASSERT_FALSE(child_ran);
    child_process child({"SDL_VIDEODRIVER=offscreen", std::string(child_variable) + "=busy"});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait_for_line("stuck", platform_test::wait_seconds)) << child.errors();
    kill(child.pid(), SIGINT);
    // The first asks the program to end, which waits for the hook.
    EXPECT_FALSE(child.wait_for_end(0.5));
    kill(child.pid(), SIGINT);
    ASSERT_TRUE(child.wait_for_end(5)) << "a second Ctrl-C did not end the program";
    EXPECT_EQ(child.end_signal(), SIGINT);
}
