// A shell program for comparing backends: it writes every hook call, and
// what its one control is offered, as a line of text through a sink, so that
// the same session of events can be checked to produce the same lines on the
// desktop and in the browser. Buffer coordinates, y up (flip_y); the window
// starts at 200 x 100 and may be resized; the control covers x 100 ... 150,
// y 40 ... 60, takes presses, drags and arrow keys (other keys reach on_key).
//
// Some keys act, so that the repaint requests can be seen in the picture:
// 'u' paints a green 10 x 10 block at the buffer's origin and calls
// update_window (shown without on_draw), 'f' calls force_redraw, 'w' turns
// the idle ticks on and off, 'm' shows a message box.
#ifndef TUK_SHELL_PROBE_H
#define TUK_SHELL_PROBE_H

#include <tuk/tuk.h>

#include <cstdio>
#include <string>

namespace shell_probe
{
    typedef void (*line_sink)(const char* line);

    inline std::string call(const char* name, int x, int y, unsigned a)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "%s %d %d %u", name, x, y, a);
        return text;
    }

    class probe_ctrl : public tuk::ctrl
    {
    public:
        explicit probe_ctrl(line_sink out) : tuk::ctrl(100, 40, 150, 60, false), sink(out) {}

        bool in_rect(double x, double y) const override { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
        bool on_mouse_button_down(double x, double y) override
        {
            sink(call("c.down", int(x), int(y), 0).c_str());
            return in_rect(x, y);
        }
        bool on_mouse_button_up(double x, double y) override
        {
            sink(call("c.up", int(x), int(y), 0).c_str());
            return false;
        }
        bool on_mouse_move(double x, double y, bool button_flag) override
        {
            sink(call("c.move", int(x), int(y), button_flag).c_str());
            return button_flag && in_rect(x, y);
        }
        bool on_arrow_keys(bool left, bool right, bool down, bool up) override
        {
            char text[32];
            std::snprintf(text, sizeof(text), "c.arrows %d%d%d%d", left, right, down, up);
            sink(text);
            return left || right || down || up;
        }

    private:
        line_sink sink;
    };

    class probe_app : public tuk::platform_support
    {
    public:
        explicit probe_app(line_sink out) :
                tuk::platform_support(tuk::pf_bgr24, true), sink(out), control(out)
        {
            add_ctrl(control);
            caption("shell probe");
        }

        void on_init() override { sink("init"); }
        void on_resize(int width, int height) override
        {
            const tuk::trans_affine& m = trans_affine_resizing();
            char text[128];
            std::snprintf(text, sizeof(text), "resize %d %d buffer %gx%g matrix %g %g %g %g", width, height,
                          this->width(), this->height(), m.a, m.d, m.e, m.f);
            sink(text);
        }
        void on_mouse_move(int x, int y, unsigned flags) override { sink(call("move", x, y, flags).c_str()); }
        void on_mouse_button_down(int x, int y, unsigned flags) override
        {
            sink(call("down", x, y, flags).c_str());
        }
        void on_mouse_button_up(int x, int y, unsigned flags) override
        {
            sink(call("up", x, y, flags).c_str());
        }
        void on_ctrl_change() override { sink("ctrl_change"); }
        void on_idle() override { sink("idle"); }
        void on_key(int x, int y, unsigned key, unsigned flags) override
        {
            char text[96];
            std::snprintf(text, sizeof(text), "key %d %d %u %u", x, y, key, flags);
            sink(text);
            if(key == 'u') paint_block();
            if(key == 'f') force_redraw();
            if(key == 'w') wait_mode(!wait_mode());
            if(key == 'm') message("probe message");
        }
        // Light grey: the green block of 'u' stands out on it.
        void on_draw() override
        {
            sink("draw");
            typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt;
            pixfmt pixf(rbuf_window());
            tuk::renderer_base<pixfmt> base(pixf);
            base.clear(tuk::rgba8(200, 200, 200));
        }

    private:
        void paint_block()
        {
            typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt;
            pixfmt pixf(rbuf_window());
            tuk::renderer_base<pixfmt> base(pixf);
            for(int y = 0; y < 10; ++y) base.blend_run(0, y, 9, tuk::rgba8(0, 255, 0), 255);
            update_window();
        }

        line_sink sink;
        probe_ctrl control;
    };
}

#endif
