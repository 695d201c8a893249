// The shell probe as a program of its own, for the browser: every line goes
// to the standard output, which the page hands to the console.
#include "shell_probe.h"

namespace
{
    void print_line(const char* line) { std::printf("%s\n", line); }
}

int main()
{
    shell_probe::probe_app app(print_line);
    if(!app.init(200, 100, tuk::window_flag_resizable)) return 1;
    return app.run();
}
