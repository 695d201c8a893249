// Runs this test program again as a child process with a changed
// environment, for tests of what a whole program does: how it ends, what it
// writes. The child's standard output comes back through a pipe line by
// line; its standard error stream goes to a file read at the end.
#ifndef TUK_TEST_CHILD_PROCESS_H
#define TUK_TEST_CHILD_PROCESS_H

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform_test
{
    class child_process
    {
    public:
        // Starts /proc/self/exe with the environment changed as given
        // ("NAME=value" sets, "NAME" removes). SIGINT has its default action
        // in the child, whatever this process does with it.
        explicit child_process(std::vector<std::string> changes)
        {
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

            int pipe_ends[2];
            if(pipe(pipe_ends) != 0) return;
            m_output     = pipe_ends[0];
            m_error_file = std::string(TUK_TEST_OUTPUT_DIR) + "/child_stderr_" + std::to_string(getpid()) +
                           "_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + ".txt";
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
            posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
            posix_spawn_file_actions_addopen(&actions, 2, m_error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
            posix_spawnattr_t attributes;
            posix_spawnattr_init(&attributes);
            sigset_t defaults;
            sigemptyset(&defaults);
            sigaddset(&defaults, SIGINT);
            posix_spawnattr_setsigdefault(&attributes, &defaults);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
            char program[] = "/proc/self/exe";
            char* argv[]   = {program, nullptr};
            if(posix_spawn(&m_pid, program, &actions, &attributes, argv, envp.data()) != 0) m_pid = -1;
            posix_spawn_file_actions_destroy(&actions);
            posix_spawnattr_destroy(&attributes);
            close(pipe_ends[1]);
        }

        ~child_process()
        {
            if(m_pid > 0 && !m_ended)
            {
                kill(m_pid, SIGKILL); // SDL turns SIGTERM into a quit event
                waitpid(m_pid, nullptr, 0);
            }
            if(m_output >= 0) close(m_output);
            if(!m_error_file.empty()) std::remove(m_error_file.c_str());
        }
        child_process(const child_process&)            = delete;
        child_process& operator=(const child_process&) = delete;

        bool started() const { return m_pid > 0; }
        pid_t pid() const { return m_pid; }

        // Waits for a line on the child's standard output; false when none
        // came in time (or the child closed its output).
        bool wait_for_line(const std::string& line, double timeout_seconds)
        {
            auto deadline = clock::now() + std::chrono::milliseconds(int(timeout_seconds * 1000));
            for(;;)
            {
                std::string::size_type end;
                while((end = m_pending.find('\n')) != std::string::npos)
                {
                    std::string got = m_pending.substr(0, end);
                    m_pending.erase(0, end + 1);
                    if(got == line) return true;
                }
                int left = int(
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count());
                if(left <= 0) return false;
                pollfd ready = {m_output, POLLIN, 0};
                if(poll(&ready, 1, left) <= 0) continue;
                char buffer[256];
                ssize_t got = read(m_output, buffer, sizeof(buffer));
                if(got <= 0) return false;
                m_pending.append(buffer, size_t(got));
            }
        }

        // Waits at most timeout_seconds for the child to end; false if it
        // did not (it is killed when this object goes).
        bool wait_for_end(double timeout_seconds)
        {
            if(m_pid <= 0) return false;
            auto deadline = clock::now() + std::chrono::milliseconds(int(timeout_seconds * 1000));
            for(;;)
            {
                int status = 0;
                if(waitpid(m_pid, &status, WNOHANG) == m_pid)
                {
                    m_ended  = true;
                    m_status = status;
                    return true;
                }
                if(clock::now() > deadline) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }

        // After the end: the exit status, or -1 when a signal ended it.
        int exit_status() const { return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
        // After the end: the signal that ended it, or 0.
        int end_signal() const { return WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0; }

        // After the end: what the child wrote on its standard error stream.
        std::string errors() const
        {
            std::ifstream in(m_error_file);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }

    private:
        typedef std::chrono::steady_clock clock;
        pid_t m_pid  = -1;
        int m_output = -1;
        bool m_ended = false;
        int m_status = 0;
        std::string m_pending;
        std::string m_error_file;
    };
}

#endif
