// The demonstration program's application object: freehand capture in the
// mouse hooks, and the whole picture rebuilt from the recorded line on
// every redraw.
#include "smooth_freehand.h"

#include <cmath>

namespace tuk
{
    namespace
    {
        using namespace demo_settings;

        // A jump is filled while the parameter stays below this, not 1.0, so
        // that no filler vertex lands on (or just short of) the new position.
        const double subdivision_limit = 0.99;

        // The blue, green, red order has to agree with the pf_bgr24 that tuk_main passes to the
        // application; changing only one of them would swap red and blue on the screen.
        typedef pixel_formats_rgb<blender_rgb<rgba8, order_bgr>> pixfmt_type;
        typedef renderer_base<pixfmt_type> base_renderer_type;
        typedef renderer_scanline_aa_solid<base_renderer_type> solid_renderer_type;
    }

    void average_polyline(path_storage& src, path_storage& dst, unsigned passes)
    {
        pod_deque<point_type, 6> points;
        average_polyline(src, dst, passes, points);
    }

    // The smoothed points are complete before dst is cleared, so src and dst may be the same path.
    void average_polyline(path_storage& src, path_storage& dst, unsigned passes,
                          pod_deque<point_type, 6>& points)
    {
        smooth_polyline(src, passes, points);
        const unsigned n = points.size();
        // Returning before remove_all is what keeps dst as it was when there is nothing to smooth.
        if(n == 0) return;
        dst.remove_all();
        dst.move_to(points[0].x, points[0].y);
        for(unsigned i = 1; i < n; ++i) dst.line_to(points[i].x, points[i].y);
    }

    void smooth_polyline(path_storage& src, unsigned passes, pod_deque<point_type, 6>& points)
    {
        // Emptied before the early return, so that a line too short to smooth cannot leave the
        // previous line's points behind.
        points.remove_all();
        const unsigned n = src.size();
        if(n <= 2 || passes == 0) return;

        for(unsigned i = 0; i < n; ++i)
        {
            double x, y;
            src.vertex_at(i, &x, &y);
            points.add(point_type(x, y));
        }

        // Every pass is done in place: the point before i is kept as it
        // was before this pass replaced it, so that each pass reads only
        // the previous pass's points.
        for(unsigned pass = 0; pass < passes; ++pass)
        {
            // Reading points[0] needs no check: at least three points are present here.
            point_type before = points[0];
            for(unsigned i = 0; i < n; ++i)
            {
                const point_type here = points[i];
                // k counts the points in the mean: 2 at either end, 3 elsewhere. One pass over x =
                // 0, 3, 9 gives 1.5, 4, 6; the middle is (0 + 3 + 9) / 3, with the old 0 coming
                // from before, not the new 1.5.
                double sx = here.x, sy = here.y, k = 1.0;
                if(i > 0)
                {
                    sx += before.x;
                    sy += before.y;
                    k = 2.0;
                }
                if(i + 1 < n)
                {
                    sx += points[i + 1].x;
                    sy += points[i + 1].y;
                    k += 1.0;
                }
                points[i] = point_type(sx / k, sy / k);
                before    = here;
            }
        }
    }

    // The sources are chained to members: drawn_path feeds both thin strokes, and smoothing_points
    // feeds smoothed_line, then curve, then both curve strokes. Members are built in the order the
    // class declares them, so each source must stay declared after what it reads.
    the_application::the_application(pix_format_e format, bool flip_y) :
            platform_support(format, flip_y),
            degree_slider(slider_x1, slider_y1, slider_x2, slider_y2, false), smoothed_line(smoothing_points),
            thin_line(drawn_path), curve(smoothed_line), curve_stroke(curve), long_thin_line(drawn_path),
            long_curve_stroke(curve)
    {
        configure_thin_line(thin_line.vertex_generator());
        configure_curve(curve.vertex_generator(), curve_stroke.vertex_generator());
        // The one-pass strokes get the same settings as the two-sided ones, so that crossing the
        // vertex threshold does not change the picture.
        configure_thin_line(long_thin_line);
        configure_curve(curve.vertex_generator(), long_curve_stroke);
        long_thin_line.pen(&rasterizer);
        long_curve_stroke.pen(&rasterizer);
    }

    void the_application::on_init() {}
    void the_application::on_key(int, int, unsigned, unsigned) {}

    void the_application::on_mouse_button_down(int x, int y, unsigned flags)
    {
        if(!(flags & input_mouse_left)) return;
        drawn_path.remove_all();
        drawn_path.move_to(x, y);
        force_redraw();
    }

    void the_application::on_mouse_move(int x, int y, unsigned flags)
    {
        if(!(flags & input_mouse_left)) return;
        if(drawn_path.size())
        {
            double lx, ly;
            drawn_path.last_vertex(&lx, &ly);
            double dx = x - lx, dy = y - ly;
            double len = std::sqrt(dx * dx + dy * dy);
            if(len > subdivision_distance)
            {
                double step = subdivision_distance / len;
                // A jump of 25 gives step 0.4 and t = 0, 0.4, 0.8: vertices at distances 0, 10 and
                // 20 from the last one, after which the reported position itself is added at 25.
                for(double t = 0.0; t < subdivision_limit; t += step)
                    drawn_path.line_to(lx + dx * t, ly + dy * t);
            }
        }
        drawn_path.line_to(x, y);
        force_redraw();
    }

    void the_application::on_mouse_button_up(int, int, unsigned) { force_redraw(); }

    void the_application::on_draw()
    {
        pixfmt_type pixf(rbuf_window());
        base_renderer_type rb(pixf);
        solid_renderer_type ren(rb);
        // Only the window can be seen: a drag far past its edge costs no
        // cells outside it. Setting the box also forgets the last frame's shape.
        rasterizer.clip_box(rb.clip_x1(), rb.clip_y1(), rb.clip_x2() + 1, rb.clip_y2() + 1);

        rb.clear(rgba8(background));

        // One choice serves both strokes, since smoothing keeps the number of vertices. With the
        // default limit, 65536 vertices still take the two-sided stroke and 65537 the one-pass
        // stroke.
        const bool one_pass = drawn_path.size() > one_pass_from;
        if(one_pass)
            rasterizer.add_path(long_thin_line);
        else
            rasterizer.add_path(thin_line);
        ren.color(rgba8(thin_line_color));
        // Rendered before the curve is added, because both shapes go through the same rasterizer
        // but have their own colours.
        render_scanlines(rasterizer, scanline, ren);

        // Must come before the curve strokes are added: they read smoothing_points through
        // smoothed_line. With two vertices or fewer it is empty, and only the thin line appears.
        smooth_polyline(drawn_path, passes(), smoothing_points);

        ren.color(rgba8(curve_color));
        if(one_pass)
            rasterizer.add_path(long_curve_stroke);
        else
            rasterizer.add_path(curve_stroke);
        render_scanlines(rasterizer, scanline, ren);

        render_ctrl(rasterizer, scanline, ren, degree_slider);
    }

    // Kept apart from tuk_main so that the redraw timing program can set up the same application
    // and call on_draw itself, without run.
    void prepare_demo(the_application& app)
    {
        app.slider().range(min_passes, max_passes);
        app.slider().value(double(initial_passes));
        app.slider().label("Degree = %.0f");
        app.add_ctrl(app.slider());
        app.caption("TUK Example. BSpline Interpolator");
    }

    int tuk_main(int, char**)
    {
        the_application app(pf_bgr24, true);
        prepare_demo(app);
        if(!app.init(initial_width, initial_height, window_flag_resizable)) return 1;
        return app.run();
    }
}
