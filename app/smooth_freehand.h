// The demonstration program: the user draws a freehand line with the
// primary mouse button; the program draws it thinly, smooths a copy by
// neighbour averaging (as many passes as the "Degree" slider shows), fits
// an interpolating B-spline through it and draws that as a wide,
// translucent red stroke. Coordinates are the window's, y up.
#ifndef TUK_SMOOTH_FREEHAND_H
#define TUK_SMOOTH_FREEHAND_H

#include "smooth_freehand_settings.h"

#include <tuk/tuk.h>

namespace tuk
{
    // Replaces every vertex of src by the mean of itself and its neighbours,
    // `passes` times, writing the result into dst as one open polyline. A
    // source of two vertices or fewer, or zero passes, leaves dst untouched.
    void average_polyline(path_storage& src, path_storage& dst, unsigned passes);

    // The same, with the working copy of the points in `points`, whose
    // memory is kept for the next call.
    void average_polyline(path_storage& src, path_storage& dst, unsigned passes,
                          pod_deque<point_type, 6>& points);

    // The smoothing of average_polyline, every pass in place, leaving the
    // result in `points` (emptied for a source of two vertices or fewer,
    // or zero passes): the demo reads the smoothed line from there, so that
    // it is not copied once more into a path.
    void smooth_polyline(path_storage& src, unsigned passes, pod_deque<point_type, 6>& points);

    // A vertex source over points: one open polyline, move_to the first
    // point and line_to every other, as a path_storage of them gives it.
    class polyline_source
    {
    public:
        explicit polyline_source(const pod_deque<point_type, 6>& points) : source(&points), next(0) {}
        void rewind(unsigned) { next = 0; }
        unsigned vertex(double* x, double* y)
        {
            if(next >= source->size()) return cmd_stop;
            const point_type& p = (*source)[next];
            *x                  = p.x;
            *y                  = p.y;
            return next++ == 0 ? cmd_move_to : cmd_line_to;
        }

    private:
        const pod_deque<point_type, 6>* source;
        unsigned next;
    };

    class the_application : public platform_support
    {
    public:
        // Where the demo's slider lies in the initial 800 x 400 window.
        static constexpr double slider_x1 = 5.0, slider_y1 = 5.0;
        static constexpr double slider_x2 = 340.0, slider_y2 = 12.0;

        // Jumps between reported pointer positions longer than this are
        // filled with vertices this far apart.
        static constexpr double subdivision_distance = 10.0;

        the_application(pix_format_e format, bool flip_y);

        void on_init() override;
        void on_mouse_button_down(int x, int y, unsigned flags) override;
        void on_mouse_move(int x, int y, unsigned flags) override;
        void on_mouse_button_up(int x, int y, unsigned flags) override;
        void on_key(int x, int y, unsigned key, unsigned flags) override;
        void on_draw() override;

        slider_ctrl<rgba8>& slider() { return degree_slider; }
        path_storage& path() { return drawn_path; }

        // The number of smoothing passes the slider's value asks for.
        unsigned passes() const { return unsigned(degree_slider.value()); }

        // Lines of more than this many vertices are stroked in one pass
        // (conv_stroke_one_pass, which holds a bounded part of them), the
        // others by the two-sided stroke, which costs fewer instructions
        // per vertex but holds every vertex. Both give the same picture.
        static constexpr unsigned default_one_pass_vertices = 65536;
        void one_pass_vertices(unsigned n) { one_pass_from = n; }

    private:
        typedef rasterizer_scanline_aa<1, 8> rasterizer_type;
        typedef conv_adaptor_vcgen<path_storage, vcgen_stroke, null_markers> line_stroke_type;
        typedef conv_adaptor_vcgen<conv_bspline<polyline_source>, vcgen_stroke, null_markers>
            curve_stroke_type;
        // A long line's strokes in one pass, the rasterizer their pen: its
        // vertices and the left side of its stroke are never held whole.
        typedef conv_stroke_one_pass<path_storage, rasterizer_type> long_line_stroke_type;
        typedef conv_stroke_one_pass<conv_bspline<polyline_source>, rasterizer_type> long_curve_stroke_type;

        slider_ctrl<rgba8> degree_slider;
        path_storage drawn_path;

        // The pipeline of on_draw. Only their memory outlives a redraw, so
        // that a redraw of a line no longer than before allocates nothing;
        // every redraw rebuilds all their content from drawn_path.
        rasterizer_type rasterizer;
        scanline_p<unsigned char, short> scanline;
        pod_deque<point_type, 6> smoothing_points;
        polyline_source smoothed_line;
        line_stroke_type thin_line;
        conv_bspline<polyline_source> curve;
        curve_stroke_type curve_stroke;
        long_line_stroke_type long_thin_line;
        long_curve_stroke_type long_curve_stroke;
        unsigned one_pass_from = default_one_pass_vertices;
    };

    // Configures the slider (range 1 to 30, value 10, its label: the
    // demo_settings), registers
    // it as control 0 and sets the window's caption.
    void prepare_demo(the_application& app);

    // Builds the application, opens its window and runs it; the result is
    // the process exit status (0 after the window is closed, 1 when the
    // window could not be set up).
    int tuk_main(int argc, char** argv);
}

#endif
