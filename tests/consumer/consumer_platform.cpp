// Links the application shell from the installed package: a program with a
// window that draws a filled rectangle. Built, not run, by the package check
// (a window needs a display); with an argument it runs.
#include <tuk/tuk.h>

#include <cstdio>

class consumer_window : public tuk::platform_support
{
public:
    consumer_window() : tuk::platform_support(tuk::pf_bgr24, true) {}

    void on_draw() override
    {
        typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt;
        pixfmt pixf(rbuf_window());
        tuk::renderer_base<pixfmt> base(pixf);
        base.clear(tuk::rgba8(255, 255, 255));
    }
};

int main(int argc, char**)
{
    if(argc < 2)
    {
        std::puts("consumer_platform: linked");
        return 0;
    }
    consumer_window window;
    if(!window.init(320, 200, tuk::window_flag_resizable)) return 1;
    return window.run();
}
