// Uses the installed package through its umbrella header only.
#include <tuk/tuk.h>
#include <cstdio>

int main()
{
    unsigned c = tuk::cmd_end_poly | tuk::flag_close | tuk::flag_ccw;
    if(!tuk::is_close_cmd(c)) return 1;
    std::puts("consumer: ok");
    return 0;
}
