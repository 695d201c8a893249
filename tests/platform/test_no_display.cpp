// Without a usable display a program built on the shell must not crash nor
// run unseen: init() fails, one line on the standard error stream names the
// cause, and the program ends with status 1. The test starts this test
// program again as such a program, with the display taken away.
#include "child_process.h"
#include "platform_test_support.h"

using namespace platform_test;

namespace
{
    const char* const child_variable = "TUK_TEST_NO_DISPLAY_CHILD";

    // The program the child runs: what a demo's main does.
    int child_program()
    {
        tuk::platform_support app(tuk::pf_bgr24, true);
        if(app.init(800, 400, tuk::window_flag_resizable)) return app.run();
        // A program that runs the loop all the same must not hang in it.
        app.run();
        return 1;
    }

    // Runs before the tests when this process is the child.
    const bool child_ran = []
    {
        if(!getenv(child_variable)) return false;
        std::exit(child_program());
    }();

    struct no_display_case
    {
        const char* name;
        std::vector<std::string> environment;
    };
}

TEST(NoDisplay, InitFailsWithOneLineAndTheProgramExitsWithOne)
{
    ASSERT_FALSE(child_ran);
    const no_display_case cases[] = {
        {"a video driver that does not exist",
         {"SDL_VIDEODRIVER=no_such_driver", "DISPLAY", "WAYLAND_DISPLAY"}},
        {"no driver named and no display: no silent fall-back to offscreen",
         {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"}},
    };
    for(const no_display_case& c : cases)
    {
        std::vector<std::string> environment = c.environment;
        environment.push_back(std::string(child_variable) + "=1");
        child_process child(environment);
        ASSERT_TRUE(child.started()) << c.name;
        ASSERT_TRUE(child.wait_for_end(60)) << c.name << ": the program did not end";
        EXPECT_EQ(child.exit_status(), 1) << c.name;
        std::string errors = child.errors();
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << c.name << ": more than one line:\n" << errors;
        EXPECT_NE(errors.find("cannot open a window"), std::string::npos) << errors;
    }
}
