// Path benchmarks: curve flattening (circles of radius 10, 80 and 1000 from
// bezier_arc, and 1,000 random cubics in the 800 x 400 frame, fixed seed,
// at approximation scale 1, with and without an angle tolerance), parsing
// SVG path data (an icon of 820 bytes), dashing (a 10,000-vertex random
// walk, pattern 6 on, 3 off), and filling the icon at 16 times its size
// through parse, transform, flatten, rasterize and blend.
//
// With TUK_BENCH_PEERS the icon's fill also runs through Cairo (an
// 800 x 400 RGB24 image surface, the path built from the same parsed
// vertices, Cairo's tolerance set to 0.25 px like tuk's), as
// fill_icon/cairo.
//
// Counters: points/s counts the vertices the flattener or dasher hands
// out; bytes/s the path data read.
#include "common.h"

#include "tuk_bezier_arc.h"
#include "tuk_conv_curve.h"
#include "tuk_conv_dash.h"
#include "tuk_conv_transform.h"
#include "tuk_path_storage.h"
#include "tuk_svg_path.h"

namespace
{
    using namespace tuk_bench;

    // Adjacent literals join with nothing between them, and some breaks fall inside a number or an
    // arc's flags, so no space may be added at a break. The last two subpaths run in opposite
    // directions: their windings cancel in the inner square from 4 to 20, which leaves a frame 2
    // units wide.
    const char* const icon = "M19.14 12.94c.04-.3.06-.61.06-.94 0-.32-.02-.64-.07-.94l2.03-1.58a.49.49 0 "
                             "00.12-.61l-1.92-3.32a.488."
                             "488 0 00-.59-.22l-2.39.96c-.5-.38-1.03-.7-1.62-.94l-.36-2.54a.484.484 0 "
                             "00-.48-.41h-3.84c-.24 0-.43.17-"
                             ".47.41l-.36 2.54c-.59.24-1.13.57-1.62.94l-2.39-.96c-.22-.08-.47 0-.59.22L2.74 "
                             "8.87c-.12.21-.08.47.12.61"
                             "l2.03 1.58c-.05.3-.09.63-.09.94s.02.64.07.94l-2.03 1.58a.49.49 0 "
                             "00-.12.61l1.92 3.32c.12.22.37.29.59.22"
                             "l2.39-.96c.5.38 1.03.7 1.62.94l.36 2.54c.05.24.24.41.48.41h3.84c.24 0 "
                             ".44-.17.47-.41l.36-2.54c.59-.24 "
                             "1.13-.56 1.62-.94l2.39.96c.22.08.47 0 "
                             ".59-.22l1.92-3.32c.12-.22.07-.47-.12-.61l-2.01-1.58zM12 15.6c-1.98"
                             " 0-3.6-1.62-3.6-3.6s1.62-3.6 3.6-3.6 3.6 1.62 3.6 3.6-1.62 3.6-3.6 3.6z"
                             "M2 2h20v20H2zM4 4v16h16V4z";

    // Pulls one whole pass through the source. The rewind lets the same object be drained again in
    // the next iteration, and the stop command that ends the loop is not counted.
    template <class Source> unsigned long drain(Source& source)
    {
        unsigned long count = 0;
        double x, y;
        source.rewind(0);
        while(!tuk::is_stop_cmd(source.vertex(&x, &y))) ++count;
        return count;
    }

    // Arc and converter are built once, outside the timed loop. The points add up over all
    // iterations, and kIsRate divides that sum by the elapsed time.
    void flatten_circle(benchmark::State& state)
    {
        const double r = double(state.range(0));
        // Radius 1000 reaches far outside the frame, which does not matter here because nothing is
        // clipped or drawn.
        tuk::bezier_arc arc(400, 200, r, r, 0, 2 * pi);
        tuk::conv_curve<tuk::bezier_arc> curve(arc);
        unsigned long points = 0;
        for(auto _ : state) points += drain(curve);
        state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
    }
    BENCHMARK(flatten_circle)->Arg(10)->Arg(80)->Arg(1000);

    void flatten_cubics(benchmark::State& state)
    {
        std::mt19937 rng(1616);
        std::uniform_real_distribution<double> x(0, buffer_width), y(0, buffer_height);
        tuk::path_storage path;
        for(int i = 0; i < 1000; ++i)
        {
            // Each cubic gets its own move_to, so the curves are independent subpaths: a start
            // point, two control points and an end point, eight random numbers in all.
            path.move_to(x(rng), y(rng));
            path.curve4(x(rng), y(rng), x(rng), y(rng), x(rng), y(rng));
        }
        tuk::conv_curve<tuk::path_storage> curve(path);
        curve.angle_tolerance(state.range(0) ? 0.1 : 0.0);
        unsigned long points = 0;
        for(auto _ : state) points += drain(curve);
        state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
    }
    BENCHMARK(flatten_cubics)->Arg(0)->Arg(1);

    // The string length is taken before the loop, so only clearing and parsing are timed.
    void parse_svg(benchmark::State& state)
    {
        tuk::path_storage path;
        const double length = double(std::strlen(icon));
        for(auto _ : state)
        {
            path.remove_all();
            benchmark::DoNotOptimize(tuk::parse_svg_path(icon, path).ok);
        }
        // Every iteration reads the whole string, so 1,000 iterations of 820 bytes count as
        // 820,000 bytes.
        state.counters["bytes/s"] =
            benchmark::Counter(length * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    BENCHMARK(parse_svg);

    void dash_walk(benchmark::State& state)
    {
        std::mt19937 rng(77);
        std::uniform_real_distribution<double> step(-8, 8);
        tuk::path_storage path;
        double px = 400, py = 200;
        path.move_to(px, py);
        // The walk is not held inside the frame. Each step moves at most 8 units along each axis,
        // so a segment is at most about 11.3 units long.
        for(int i = 0; i < 10000; ++i)
        {
            px += step(rng);
            py += step(rng);
            path.line_to(px, py);
        }
        tuk::conv_dash<tuk::path_storage> dash(path);
        // The pattern repeats every 9 units, so 90 units of the walk carry ten dashes.
        dash.add_dash(6, 3);
        unsigned long points = 0;
        for(auto _ : state) points += drain(dash);
        state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
    }
    BENCHMARK(dash_walk);

    typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt_type;

    // Parsing and setting up the renderers are part of the measured time, as the whole chain is
    // run again on each call.
    TUK_BENCH_NOINLINE void draw_icon_tuk(bgr_buffer& buffer, tuk::path_storage& path)
    {
        tuk::row_ptr_cache<unsigned char> rbuf(buffer.bytes.data(), buffer_width, buffer_height,
                                               buffer_stride);
        pixfmt_type pixf(rbuf);
        tuk::renderer_base<pixfmt_type> base(pixf);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt_type>> solid(base);
        solid.color(to_rgba8(fill_colour));
        // Rasterizer and scanline persist between calls, so their setup is not timed on each pass.
        // The reset below is needed to drop the previous outline, and two threads must not run
        // this function at once.
        static tuk::rasterizer_scanline_aa<1, 8> ras;
        static tuk::scanline_p<unsigned char, short> sl;
        ras.reset();
        ras.clip_box(0, 0, buffer_width, buffer_height);
        path.remove_all();
        tuk::parse_svg_path(icon, path);
        // Maps x to 16x + 200 and y to 16y + 8, so the icon's outer square from 2 to 22 lands on
        // 232 to 552 across and 40 to 360 down, inside the buffer.
        tuk::trans_affine matrix(16, 0, 0, 16, 200, 8);
        tuk::conv_transform<tuk::path_storage> placed(path, matrix);
        // Flattening comes after the transform, so its tolerance applies to pixels. The other way
        // round, the flattening error would be enlarged 16 times.
        tuk::conv_curve<tuk::conv_transform<tuk::path_storage>> curve(placed);
        ras.add_path(curve);
        tuk::render_scanlines(ras, sl, solid);
    }

    // The buffer is not cleared between iterations, so later passes blend over the icon already
    // there and no clearing is timed.
    void fill_icon_tuk(benchmark::State& state)
    {
        bgr_buffer buffer;
        tuk::path_storage path;
        for(auto _ : state) draw_icon_tuk(buffer, path);
    }
    BENCHMARK(fill_icon_tuk)->Name("fill_icon/tuk");

#if TUK_BENCH_PEERS
    // The same path, parsed by tuk, handed to Cairo segment by segment.
    TUK_BENCH_NOINLINE void draw_icon_cairo(cairo_t* cr, tuk::path_storage& path)
    {
        path.remove_all();
        tuk::parse_svg_path(icon, path);
        cairo_new_path(cr);
        // The current point, which the quadratic case needs as the start of its curve.
        double x0 = 0, y0 = 0;
        for(unsigned i = 0; i < path.size(); ++i)
        {
            double x, y;
            const unsigned cmd = path.vertex_at(i, &x, &y);
            if(tuk::is_move_to_cmd(cmd))
                cairo_move_to(cr, x, y);
            else if(cmd == tuk::cmd_line_to)
                cairo_line_to(cr, x, y);
            else if(cmd == tuk::cmd_curve4)
            {
                // A cubic takes three consecutive vertices: this one and the next are the control
                // points, the third is the end. The index must skip the other two, or they would
                // be read as new curves.
                double x2, y2, x3, y3;
                path.vertex_at(i + 1, &x2, &y2);
                path.vertex_at(i + 2, &x3, &y3);
                cairo_curve_to(cr, x, y, x2, y2, x3, y3);
                i += 2;
                x = x3;
                y = y3;
            }
            else if(cmd == tuk::cmd_curve3)
            {
                double x2, y2;
                path.vertex_at(i + 1, &x2, &y2);
                // Cairo has only cubics, so the quadratic is raised to the same curve with control
                // points two thirds of the way from each end to its own. From (0,0) by (3,3) to
                // (6,0) they become (2,2) and (4,2).
                cairo_curve_to(cr, x0 + 2.0 / 3 * (x - x0), y0 + 2.0 / 3 * (y - y0), x2 + 2.0 / 3 * (x - x2),
                               y2 + 2.0 / 3 * (y - y2), x2, y2);
                i += 1;
                x = x2;
                y = y2;
            }
            else if(tuk::is_close_cmd(cmd))
                cairo_close_path(cr);
            // The curve cases have already moved x and y to their end point, so a following
            // quadratic starts there and not at a control point.
            x0 = x;
            y0 = y;
        }
        // Filling also clears Cairo's current path.
        cairo_fill(cr);
    }

    void fill_icon_cairo(benchmark::State& state)
    {
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, buffer_width, buffer_height);
        cairo_t* cr = cairo_create(surface);
        // Cairo measures the tolerance in device pixels, so the scale of 16 below does not change
        // it.
        cairo_set_tolerance(cr, 0.25);
        // Translate must come before scale to give 16x + 200 and 16y + 8, as in the tuk version.
        // Swapped, the offsets would be scaled too, to 3200 and 128.
        cairo_translate(cr, 200, 8);
        cairo_scale(cr, 16, 16);
        cairo_set_source_rgb(cr, fill_colour.r / 255.0, fill_colour.g / 255.0, fill_colour.b / 255.0);
        tuk::path_storage path;
        for(auto _ : state) draw_icon_cairo(cr, path);
        // The context holds its own reference to the surface, so both must be released.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    BENCHMARK(fill_icon_cairo)->Name("fill_icon/cairo");
#endif
}

BENCHMARK_MAIN();
