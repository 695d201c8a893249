// Without a usable display a program built on the shell must not crash nor
// run unseen: init() fails, one line on the standard error stream names the
// cause, and the program ends with status 1. The test starts this test
// program again as such a program, with the display taken away.
#include "platform_test_support.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

    struct child_result
    {
        bool finished = false;
        int status    = -1;
        std::string errors;
    };

    // Starts this program with the environment changed as given ("NAME=value"
    // sets, "NAME" removes), waits at most timeout_seconds, and returns what
    // it wrote on the standard error stream.
    child_result run_child(std::vector<std::string> changes, double timeout_seconds)
    {
        changes.push_back(std::string(child_variable) + "=1");
        std::vector<std::string> environment;
        for(char** e = environ; *e; ++e)
        {
            std::string entry = *e;
            bool replaced     = false;
            for(const std::string& change : changes)
            {
                std::string name = change.substr(0, change.find('='));
                if(entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
            }
            if(!replaced) environment.push_back(entry);
        }
        for(const std::string& change : changes)
        {
            if(change.find('=') != std::string::npos) environment.push_back(change);
        }
        std::vector<char*> envp;
        for(std::string& entry : environment) envp.push_back(&entry[0]);
        envp.push_back(nullptr);

        std::string error_file =
            std::string(TUK_TEST_OUTPUT_DIR) + "/no_display_stderr_" + std::to_string(getpid()) + ".txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char program[] = "/proc/self/exe";
        char* argv[]   = {program, nullptr};
        pid_t pid      = 0;
        child_result result;
        int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if(spawned != 0) return result;

        auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(int(timeout_seconds * 1000));
        int status = 0;
        for(;;)
        {
            pid_t done = waitpid(pid, &status, WNOHANG);
            if(done == pid) break;
            if(std::chrono::steady_clock::now() > deadline)
            {
                kill(pid, SIGKILL); // a hung child; SDL turns SIGTERM into a quit event
                waitpid(pid, &status, 0);
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        result.finished = true;
        result.status   = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(error_file);
        std::stringstream text;
        text << in.rdbuf();
        result.errors = text.str();
        std::remove(error_file.c_str());
        return result;
    }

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
        child_result result = run_child(c.environment, 60);
        ASSERT_TRUE(result.finished) << c.name << ": the program did not end";
        EXPECT_EQ(result.status, 1) << c.name;
        ASSERT_FALSE(result.errors.empty()) << c.name;
        EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << c.name << ": more than one line:\n"
                                                                      << result.errors;
        EXPECT_NE(result.errors.find("cannot open a window"), std::string::npos) << result.errors;
    }
}
