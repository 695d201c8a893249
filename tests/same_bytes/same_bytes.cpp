// The golden set of the cross-build check: renders a table of pictures and
// prints one line per picture, its name and a 64-bit FNV-1a hash of its
// pixels. The check builds this program with several compilers, flags and
// processors (and for the browser) and fails when any line differs.
//
//     same_bytes [--png folder]
//
// With --png every picture is also written as a PNG file into the folder.
//
// This file is compiled with the build's own flags, contraction of
// multiply-adds included, so that the library's inline header code is
// tested as a user's program compiles it. Its own arithmetic is chosen so
// that contraction cannot change it: coordinates are integers or integers
// over powers of two, and any product is exact (by powers of two) before it
// is added to. Curves are flattened in flatten.cpp, the program's own
// arithmetic, built without contraction.
//
// New features become new entries of the table at the end: one function
// drawing into a canvas, or a few entries generated in a loop.
#include "flatten.h"
#include "tuk_png.h"

#include <tuk/tuk.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
    // Odd sizes, wider than tall, so that rows and columns cannot be
    // swapped unnoticed.
    const unsigned canvas_width  = 331;
    const unsigned canvas_height = 217;

    // A fixed linear congruential sequence: the same numbers everywhere.
    class sequence
    {
    public:
        explicit sequence(std::uint32_t seed) : state(seed) {}
        std::uint32_t next()
        {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        }
        // An integer in [lo, hi].
        int between(int lo, int hi) { return lo + int(next() % std::uint32_t(hi - lo + 1)); }
        // A coordinate in [lo, hi] in steps of 1/16 of a pixel.
        double sixteenths(int lo, int hi) { return between(lo * 16, hi * 16) / 16.0; }

    private:
        std::uint32_t state;
    };

    // One picture: pixels, the pipeline over them, and its hash. The
    // default picture is B, G, R bytes on white, drawn through the members;
    // a picture of another size or layout (bytes_per_pixel, layout) is
    // drawn by its scene through its own pixel format over rows().
    class canvas
    {
    public:
        typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt;
        typedef tuk::renderer_base<pixfmt> base_renderer;

        canvas(unsigned width = canvas_width, unsigned height = canvas_height, unsigned bytes_per_pixel = 3,
               tuk::pix_format_e layout = tuk::pf_bgr24, tuk::png_alpha_e alpha = tuk::png_straight) :
                pixels(width * height * bytes_per_pixel),
                buffer(pixels.data(), width, height, int(width * bytes_per_pixel)), format(buffer),
                base(format), solid(base), bytes(bytes_per_pixel), file_format(layout), file_alpha(alpha)
        {
            if(bytes_per_pixel == 3) base.clear(tuk::rgba8(255, 255, 255));
        }

        template <class VertexSource> void fill(VertexSource& source, const tuk::rgba8& colour)
        {
            rasterizer.add_path(source);
            solid.color(colour);
            tuk::render_scanlines(rasterizer, scanline, solid);
            rasterizer.reset();
        }

        // The stroke of a path of line segments.
        template <class VertexSource>
        void stroke(VertexSource& source, double width, const tuk::rgba8& colour, tuk::line_join_e join,
                    tuk::line_cap_e cap, double miter_limit = 4.0,
                    tuk::line_join_e inner_join = tuk::join_miter_bevel)
        {
            tuk::conv_adaptor_vcgen<VertexSource, tuk::vcgen_stroke, tuk::null_markers> outline(source);
            outline.vertex_generator().width(width);
            outline.vertex_generator().line_join(join);
            outline.vertex_generator().line_cap(cap);
            outline.vertex_generator().miter_limit(miter_limit);
            outline.vertex_generator().inner_join(inner_join);
            fill(outline, colour);
        }

        std::uint64_t hash() const
        {
            std::uint64_t h = 0xcbf29ce484222325ull;
            for(unsigned char byte : pixels) h = (h ^ byte) * 0x100000001b3ull;
            return h;
        }

        bool save(const std::string& file) const
        {
            if(bytes != 1) return bool(tuk::write_png(file.c_str(), buffer, file_format, file_alpha));
            // Gray: written as R, G, B all the same.
            std::vector<unsigned char> rgb;
            for(unsigned char v : pixels) rgb.insert(rgb.end(), 3, v);
            tuk::row_ptr_cache<unsigned char> rgb_rows(rgb.data(), buffer.width(), buffer.height(),
                                                       int(buffer.width() * 3));
            return bool(tuk::write_png(file.c_str(), rgb_rows, tuk::pf_rgb24));
        }

        // A control's paths, each in its colour.
        template <class Ctrl> void control(Ctrl& ctrl)
        {
            tuk::render_ctrl(rasterizer, scanline, solid, ctrl);
        }

        // The rows, for a scene drawing through a pixel format of its own.
        tuk::row_ptr_cache<unsigned char>& rows() { return buffer; }

        tuk::rasterizer_scanline_aa<1, 8> rasterizer;
        tuk::scanline_p<unsigned char, short> scanline;

    private:
        std::vector<unsigned char> pixels;
        tuk::row_ptr_cache<unsigned char> buffer;
        pixfmt format;
        base_renderer base;
        tuk::renderer_scanline_aa_solid<base_renderer> solid;
        unsigned bytes; // of a pixel
        tuk::pix_format_e file_format;
        tuk::png_alpha_e file_alpha;
    };

    // The channels drawn one statement at a time: the order in which a
    // call's arguments are evaluated differs between compilers.
    tuk::rgba8 random_colour(sequence& s, int alpha_lo = 90)
    {
        const unsigned r = unsigned(s.between(0, 255));
        const unsigned g = unsigned(s.between(0, 255));
        const unsigned b = unsigned(s.between(0, 255));
        const unsigned a = unsigned(s.between(alpha_lo, 255));
        return tuk::rgba8(r, g, b, a);
    }

    // --- scenes ---------------------------------------------------------

    // Random polygons, partly outside the picture and crossing a clip box
    // whose sides are not on pixel edges.
    void random_fills(canvas& c, tuk::fill_rule_e rule, std::uint32_t seed)
    {
        sequence s(seed);
        c.rasterizer.clip_box(3.25, 5.5, canvas_width - 7.75, canvas_height - 2.125);
        c.rasterizer.filling_rule(rule);
        for(int shape = 0; shape < 30; ++shape)
        {
            tuk::path_storage polygon;
            const int corners = s.between(3, 12);
            for(int i = 0; i < corners; ++i)
            {
                const double x = s.sixteenths(-60, int(canvas_width) + 60);
                const double y = s.sixteenths(-40, int(canvas_height) + 40);
                i == 0 ? polygon.move_to(x, y) : polygon.line_to(x, y);
            }
            polygon.end_poly(tuk::flag_close);
            c.fill(polygon, random_colour(s));
        }
    }

    // Wedges whose upper edge crosses the clip box's left side exactly at a
    // whole subpixel, at a third, a fifth or a seventh of its run. The
    // crossing y1 + t dy, with t rounded, is exact when the product is
    // rounded first; fused into one multiply-add it lands a hair below the
    // whole subpixel (dy is long enough for t's rounding to show) and is
    // truncated to the one below, which moves the wedge's edge inside.
    // Coordinates are whole subpixels (1/256 pixel).
    void clip_crossings(canvas& c)
    {
        c.rasterizer.clip_box(3.25, 5.5, canvas_width - 7.75, canvas_height - 2.125);
        const int left = 832; // 3.25 pixels
        for(int i = 0; i < 40; ++i)
        {
            const int q      = 3 + 2 * (i % 3); // the crossing at t = 1 / q
            const int run    = 2000 + 53 * i;
            const int rise   = 8000 + 97 * i;
            const int target = 1500 + 1000 * i; // y at the crossing
            const double x1 = (left - run) / 256.0, y1 = (target - rise) / 256.0;
            const double x2 = (left + (q - 1) * run) / 256.0, y2 = (target + (q - 1) * rise) / 256.0;
            tuk::path_storage wedge;
            wedge.move_to(x1, y1);
            wedge.line_to(x2, y2);
            wedge.line_to(x2 - 20.0, y2 + 30.0);
            wedge.end_poly(tuk::flag_close);
            c.fill(wedge, tuk::rgba8(unsigned(60 + 4 * i), 40, unsigned(200 - 3 * i), 60));
        }
    }

    // A polyline of sharp and shallow turns, a reversal and short segments,
    // then a sampled wave and a closed star: every kind of join.
    void stroke_set(canvas& c, tuk::line_join_e join, tuk::line_cap_e cap, double width, double miter_limit)
    {
        tuk::path_storage zigzag;
        zigzag.move_to(12.5, 200);
        zigzag.line_to(30.25, 40);
        zigzag.line_to(48, 190);
        zigzag.line_to(95.0625, 175);
        zigzag.line_to(140, 182.5);  // shallow
        zigzag.line_to(60, 120);     // sharp
        zigzag.line_to(150, 119);    // nearly a reversal
        zigzag.line_to(151, 119.25); // a very short segment
        zigzag.line_to(151, 60);
        c.stroke(zigzag, width, tuk::rgba8(200, 60, 40, 230), join, cap, miter_limit);

        // A wave: sin of the library's, scaled by a power of two before the
        // offset is added.
        tuk::path_storage wave;
        for(int i = 0; i <= 48; ++i)
        {
            const double x = 170 + i * 3.125;
            const double y = 60 + 32.0 * tuk::math::sin(i * 0.25);
            i == 0 ? wave.move_to(x, y) : wave.line_to(x, y);
        }
        c.stroke(wave, width, tuk::rgba8(20, 90, 200, 200), join, cap, miter_limit);

        // A closed star with sharp inner and outer corners.
        tuk::path_storage star;
        const double points[][2] = {{240, 120}, {256, 160}, {300, 162}, {264, 184}, {280, 214},
                                    {240, 196}, {200, 214}, {216, 184}, {180, 162}, {224, 160}};
        for(int i = 0; i < 10; ++i)
            i == 0 ? star.move_to(points[i][0], points[i][1]) : star.line_to(points[i][0], points[i][1]);
        star.end_poly(tuk::flag_close);
        c.stroke(star, width, tuk::rgba8(40, 150, 60, 210), join, cap, miter_limit);
    }

    // The inner joins, at a width where the inner side of every turn is
    // longer than its segments.
    void inner_joins(canvas& c)
    {
        const tuk::line_join_e joins[] = {tuk::join_miter, tuk::join_miter_bevel, tuk::join_round,
                                          tuk::join_bevel};
        for(int i = 0; i < 4; ++i)
        {
            tuk::path_storage turns;
            const double x = 20 + i * 80;
            turns.move_to(x, 200);
            turns.line_to(x + 30, 30);
            turns.line_to(x + 36, 190);
            turns.line_to(x + 60, 180);
            turns.line_to(x + 40, 100);
            c.stroke(turns, 22.5, tuk::rgba8(90, 30, 160, 180), tuk::join_round, tuk::cap_butt, 4.0,
                     joins[i]);
        }
    }

    // Interpolating splines through random points, two curve steps.
    void splines(canvas& c, double step, std::uint32_t seed)
    {
        sequence s(seed);
        for(int curve = 0; curve < 4; ++curve)
        {
            tuk::path_storage through;
            for(int i = 0; i < 12; ++i)
            {
                const double x = 10 + i * 26 + s.sixteenths(-8, 8);
                const double y = 30 + curve * 45 + s.sixteenths(-30, 30);
                i == 0 ? through.move_to(x, y) : through.line_to(x, y);
            }
            tuk::conv_bspline<tuk::path_storage> spline(through);
            spline.vertex_generator().parameter_step(step);
            c.stroke(spline, 1.5 + curve * 2.0, random_colour(s, 180), tuk::join_round, tuk::cap_round);
        }
    }

    // Elliptical arcs: whole ellipses, partial arcs with start angles far
    // from zero and negative sweeps, SVG arcs; filled even-odd with a gamma
    // curve of the library's pow, and stroked.
    void arcs(canvas& c)
    {
        struct arc_t
        {
            double x, y, rx, ry, start, sweep;
        };
        const arc_t list[] = {{60, 60, 50, 35, 0.0, 6.5},      {160, 70, 40, 60, -1.25, 4.0},
                              {260, 60, 60, 30, 1000.5, -3.0}, {80, 160, 30, 45, -20.0, 2.5},
                              {200, 160, 80, 40, 0.75, -6.0},  {300, 170, 20, 20, 3.0, 0.001}};
        tuk::path_storage shapes;
        for(const arc_t& a : list)
        {
            tuk::bezier_arc arc(a.x, a.y, a.rx, a.ry, a.start, a.sweep);
            double x, y;
            unsigned cmd;
            arc.rewind(0);
            while(!tuk::is_stop_cmd(cmd = arc.vertex(&x, &y))) shapes.add_vertex(x, y, cmd);
            shapes.end_poly(tuk::flag_close);
        }
        shapes.move_to(20, 200);
        shapes.arc_to(70, 40, 0.5, false, true, 180, 190);
        shapes.arc_to(30, 50, -0.25, true, false, 250, 120);
        shapes.arc_to(5, 5, 0.0, true, true, 320, 200); // radii too small: grown
        shapes.end_poly(tuk::flag_close);

        same_bytes::flattened lines(shapes, 24);
        c.rasterizer.filling_rule(tuk::fill_rule_even_odd);
        c.rasterizer.gamma([](double v) { return tuk::math::pow(v, 2.2); });
        c.fill(lines, tuk::rgba8(230, 120, 20, 200));
        c.rasterizer.gamma([](double v) { return v; });
        c.rasterizer.filling_rule(tuk::fill_rule_non_zero);
        c.stroke(lines, 2.5, tuk::rgba8(30, 30, 120), tuk::join_round, tuk::cap_round);
    }

    // A vertex source through an affine map.
    template <class Source> class transformed
    {
    public:
        transformed(Source& source, const tuk::trans_affine& matrix) : source(source), matrix(matrix) {}
        void rewind(unsigned path_id) { source.rewind(path_id); }
        unsigned vertex(double* x, double* y)
        {
            const unsigned cmd = source.vertex(x, y);
            if(tuk::is_vertex_cmd(cmd)) matrix.apply(x, y);
            return cmd;
        }

    private:
        Source& source;
        tuk::trans_affine matrix;
    };

    // Stroke-font text rotated about a point.
    void text(canvas& c, double angle)
    {
        tuk::gsv_text letters;
        letters.flip(true);
        letters.size(17.0, 9.0);
        letters.start_point(-150, -6); // about the middle of the text
        letters.text("Same bytes: 0123 Wavy joins!\nsmall and ROTATED");
        tuk::trans_affine matrix = tuk::affine_rotation(angle);
        matrix.multiply(tuk::affine_translation(165.5, 108.25));
        tuk::conv_adaptor_vcgen<tuk::gsv_text, tuk::vcgen_stroke, tuk::null_markers> outline(letters);
        outline.vertex_generator().width(1.75);
        outline.vertex_generator().line_join(tuk::join_round);
        outline.vertex_generator().line_cap(tuk::cap_round);
        transformed<decltype(outline)> placed(outline, matrix);
        c.fill(placed, tuk::rgba8(20, 20, 20));
    }

    // The controls: sliders (round pointer, label, step marks) and an
    // editable polygon with its vertex circles.
    void controls(canvas& c)
    {
        tuk::slider_ctrl<tuk::rgba8> slider(10.5, 10.25, 320.75, 28.0, true);
        slider.range(1.0, 40.0);
        slider.value(17.25);
        slider.label("Width=%4.2f");
        c.control(slider);
        tuk::slider_ctrl<tuk::rgba8> steps(20.25, 50.5, 200.0, 61.75, true);
        steps.num_steps(7);
        steps.value(0.625);
        c.control(steps);

        tuk::interactive_polygon polygon(5, 6.5);
        const double corners[5][2] = {{60, 100}, {300, 90.5}, {250, 200}, {150.25, 160}, {40, 205}};
        for(unsigned i = 0; i < 5; ++i)
        {
            polygon.xn(i) = corners[i][0];
            polygon.yn(i) = corners[i][1];
        }
        c.stroke(polygon, 1.25, tuk::rgba8(0, 110, 60), tuk::join_round, tuk::cap_round);
    }

    // Channels given as fractions, around the halves where a byte rounds up.
    void colours(canvas& c)
    {
        int square = 0;
        for(int level = 0; level < 255; level += 3)
        {
            const double below = (level + 0.5) / 255.0;
            const tuk::rgba8 colour(tuk::rgba_d(below, 1.0 - below, level / 255.0, 1.0));
            tuk::path_storage box;
            const double x = (square % 19) * 17.0 + 4, y = (square / 19) * 20.0 + 10;
            box.move_to(x, y);
            box.line_to(x + 15, y);
            box.line_to(x + 15, y + 18);
            box.line_to(x, y + 18);
            box.end_poly(tuk::flag_close);
            c.fill(box, colour);
            ++square;
        }
    }

    // --- the path pipeline ----------------------------------------------

    // Quadratic and cubic curves (a loop, a cusp, an S, tiny and long ones)
    // flattened by conv_curve at two scales, filled, then stroked through
    // conv_stroke under a rotation.
    void curves(canvas& c, double scale)
    {
        tuk::path_storage path;
        path.move_to(10, 200);
        path.curve3(60.5, 10.25, 110, 190);
        path.curve3(160, 120);                                          // smooth: the control point reflected
        path.curve4(300, 10, 180, 10, 320, 210);                        // a loop
        path.curve4(250, 150, 250, 150, 200, 210);                      // a cusp
        path.curve4(200.0625, 210.125, 200.125, 210, 200.25, 210.0625); // tiny
        path.end_poly(tuk::flag_close);
        path.move_to(40, 40);
        path.curve4(120, 5, 40, 120, 140, 90); // an S
        tuk::conv_curve<tuk::path_storage> flat(path);
        flat.approximation_scale(scale);
        c.rasterizer.filling_rule(tuk::fill_rule_even_odd);
        c.fill(flat, tuk::rgba8(60, 140, 220, 150));
        c.rasterizer.filling_rule(tuk::fill_rule_non_zero);

        tuk::conv_stroke<tuk::conv_curve<tuk::path_storage>> outline(flat);
        outline.width(3.25);
        outline.line_join(tuk::join_round);
        outline.line_cap(tuk::cap_round);
        outline.approximation_scale(scale);
        tuk::trans_affine matrix = tuk::affine_translation(-165.5, -108.5);
        matrix.multiply(tuk::affine_rotation(0.15));
        matrix.multiply(tuk::affine_translation(165.5, 108.5));
        tuk::conv_transform<decltype(outline)> turned(outline, matrix);
        c.fill(turned, tuk::rgba8(180, 40, 30, 210));
    }

    // Dashes along lines, a curve and a closed rounded shape, the dash
    // pattern started part-way, stroked with every cap.
    void dashes(canvas& c)
    {
        tuk::path_storage path;
        path.move_to(12.5, 20.25);
        path.line_to(318, 31);
        path.line_to(300, 90.5);
        path.move_to(20, 200);
        path.curve4(80, 40, 240, 260, 310, 110);
        tuk::conv_curve<tuk::path_storage> flat(path);
        const tuk::line_cap_e caps[] = {tuk::cap_butt, tuk::cap_square, tuk::cap_round};
        for(int i = 0; i < 3; ++i)
        {
            tuk::conv_dash<tuk::conv_curve<tuk::path_storage>> dash(flat);
            dash.add_dash(17.5 + 4 * i, 6.25);
            dash.add_dash(3.0, 5.5 + i);
            dash.dash_start(2.75 * i);
            tuk::conv_stroke<decltype(dash)> outline(dash);
            outline.width(9.5 - 3 * i);
            outline.line_cap(caps[i]);
            outline.line_join(tuk::join_miter);
            c.fill(outline, tuk::rgba8(unsigned(40 + 80 * i), 90, unsigned(200 - 60 * i), 170));
        }
        tuk::rounded_rect box(60.25, 80.5, 270.75, 170.125, 25);
        tuk::conv_dash<tuk::rounded_rect> dash(box);
        dash.add_dash(11, 4.5);
        tuk::conv_stroke<decltype(dash)> outline(dash);
        outline.width(4.5);
        c.fill(outline, tuk::rgba8(20, 120, 40, 220));
    }

    // Ellipses of every number of steps the scale chooses and of fixed
    // steps, clockwise and not; rounded rectangles with one radius, two,
    // four and eight, and radii too large for the box; filled and stroked,
    // turned about the picture's middle.
    void ellipses(canvas& c, double angle)
    {
        tuk::trans_affine matrix = tuk::affine_translation(-165.5, -108.5);
        matrix.multiply(tuk::affine_rotation(angle));
        matrix.multiply(tuk::affine_translation(165.5, 108.5));
        const struct
        {
            double x, y, rx, ry;
            unsigned steps;
        } list[] = {
            {50, 50, 40, 25.5, 0}, {140, 60, 3.25, 2.5, 0}, {220, 55, 60, 40, 7}, {300, 60, 20.5, 45, 0}};
        for(int i = 0; i < 4; ++i)
        {
            tuk::ellipse e(list[i].x, list[i].y, list[i].rx, list[i].ry, list[i].steps, i % 2 == 1);
            e.approximation_scale(1.0 + i);
            tuk::conv_transform<tuk::ellipse> turned(e, matrix);
            c.fill(turned, tuk::rgba8(unsigned(50 * i), 100, 200, 160));
            tuk::conv_stroke<decltype(turned)> outline(turned);
            outline.width(2.5);
            c.fill(outline, tuk::rgba8(20, 20, 60));
        }
        tuk::rounded_rect boxes[4];
        boxes[0].rect(10, 120, 80, 200);
        boxes[0].radius(12.5);
        boxes[1].rect(170, 205, 90, 125); // corners given the other way round
        boxes[1].radius(30, 10.25);
        boxes[2].rect(180, 120, 250, 210);
        boxes[2].radius(2, 8, 16, 32);
        boxes[3].rect(260, 130, 325, 200);
        boxes[3].radius(5, 50, 10, 40, 30, 20, 60, 5); // too large: scaled down
        boxes[3].normalize_radius();
        for(int i = 0; i < 4; ++i)
        {
            tuk::conv_transform<tuk::rounded_rect> turned(boxes[i], matrix);
            c.fill(turned, tuk::rgba8(220, unsigned(60 * i), 40, 150));
            tuk::conv_stroke<decltype(turned)> outline(turned);
            outline.width(1.75);
            outline.line_join(tuk::join_round);
            c.fill(outline, tuk::rgba8(40, 20, 20, 230));
        }
    }

    // An SVG path of every command, arcs of every flag with rotated and
    // too-small radii, relative and smooth curves, through conv_curve;
    // filled even-odd and stroked.
    void svg_path(canvas& c)
    {
        const char* d = "M 20 200 L 60,30 h 40 v 20 H 130 V 40 "
                        "A 40 25 30 0 1 200 60 a 20 35 -45 1 0 60 40 A 5 5 0 1 1 310 150 "
                        "C 320 200 250 210 240 180 S 200 150 180 200 Q 150 230 120 190 T 60 190 "
                        "m 30 -120 c 10 -20 40 -20 50 0 s 40 20 50 0 q 10 30 -20 40 t -60 0 "
                        "a 25 15 120 1 1 -20 -20 z M 230.5 100.25 l 60 -40 l 10.5 50 Z";
        tuk::path_storage path;
        const tuk::svg_path_result parsed = tuk::parse_svg_path(d, path);
        if(!parsed) std::fprintf(stderr, "same_bytes: svg path: %s\n", parsed.message);
        tuk::conv_curve<tuk::path_storage> flat(path);
        c.rasterizer.filling_rule(tuk::fill_rule_even_odd);
        c.fill(flat, tuk::rgba8(240, 170, 30, 190));
        c.rasterizer.filling_rule(tuk::fill_rule_non_zero);
        tuk::conv_stroke<decltype(flat)> outline(flat);
        outline.width(2.25);
        outline.line_join(tuk::join_miter_bevel);
        c.fill(outline, tuk::rgba8(30, 30, 110));
    }

    // --- pixel formats and operators ---------------------------------------

    // Translucent shapes over a background with holes and partial opacity
    // (where the blend divides by the result's alpha), through a pixel format
    // of the scene's choice. Coordinates in sixteenths.
    template <class PixFmt, class Colour>
    void format_shapes(canvas& c, PixFmt& pf, Colour (*colour)(sequence&), std::uint32_t seed)
    {
        tuk::renderer_base<PixFmt> base(pf);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<PixFmt>> solid(base);
        sequence s(seed);
        const int w = int(pf.width()), h = int(pf.height());
        for(int shape = 0; shape < 14; ++shape)
        {
            tuk::path_storage polygon;
            const int corners = s.between(3, 6);
            for(int i = 0; i < corners; ++i)
            {
                const double x = s.sixteenths(-10, w + 10), y = s.sixteenths(-10, h + 10);
                i == 0 ? polygon.move_to(x, y) : polygon.line_to(x, y);
            }
            polygon.end_poly(tuk::flag_close);
            c.rasterizer.add_path(polygon);
            solid.color(colour(s));
            tuk::render_scanlines(c.rasterizer, c.scanline, solid);
            c.rasterizer.reset();
        }
    }

    tuk::rgba8 random_rgba(sequence& s) { return random_colour(s, 40); }
    tuk::gray8 random_gray(sequence& s)
    {
        const unsigned v = unsigned(s.between(0, 255));
        const unsigned a = unsigned(s.between(40, 255));
        return tuk::gray8(v, a);
    }

    const unsigned format_side = 96;

    // One picture of a 32-bit format: cleared to a translucent colour, a
    // transparent band, then the shapes.
    template <class PixFmt> void rgba_format(canvas& c)
    {
        PixFmt pf(c.rows());
        tuk::renderer_base<PixFmt> base(pf);
        base.clear(tuk::rgba8(200, 220, 90, 140));
        for(int y = 30; y < 42; ++y)
            for(int x = 0; x < int(format_side); ++x) base.copy_pixel(x, y, tuk::rgba8(0, 0, 0, 0));
        format_shapes(c, pf, random_rgba, 7);
    }

    void gray_format(canvas& c)
    {
        tuk::pixfmt_gray8 pf(c.rows());
        tuk::renderer_base<tuk::pixfmt_gray8> base(pf);
        base.clear(tuk::gray8(230));
        format_shapes(c, pf, random_gray, 8);
    }

    // One operator: a destination of three translucent shapes (one edge on
    // a fractional position, so that covers between 0 and 255 meet every
    // operator), then the source, two overlapping shapes of other colours
    // and opacities, drawn with the operator. Premultiplied B, G, R, A.
    void operator_scene(canvas& c, tuk::comp_op_e op)
    {
        tuk::pixfmt_bgra32_pre_comp pf(c.rows());
        tuk::renderer_base<tuk::pixfmt_bgra32_pre_comp> base(pf);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<tuk::pixfmt_bgra32_pre_comp>> solid(base);
        base.clear(tuk::rgba8(0, 0, 0, 0));
        auto draw = [&](const double(*points)[2], int n, const tuk::rgba8& colour)
        {
            c.rasterizer.reset();
            for(int i = 0; i < n; ++i)
                c.rasterizer.add_vertex(points[i][0], points[i][1], i ? tuk::cmd_line_to : tuk::cmd_move_to);
            c.rasterizer.close_polygon();
            solid.color(colour);
            tuk::render_scanlines(c.rasterizer, c.scanline, solid);
        };
        const double a[][2] = {{2.5, 4.25}, {40.75, 2}, {36, 44.5}, {6, 40}};
        const double b[][2] = {{20.125, 18}, {62, 26.5}, {58.5, 62}, {24, 56}};
        const double d[][2] = {{4, 62}, {30, 30.5}, {44, 63}};
        draw(a, 4, tuk::rgba8(230, 40, 60, 255));
        draw(b, 4, tuk::rgba8(40, 90, 220, 150));
        draw(d, 3, tuk::rgba8(250, 230, 20, 90));
        pf.comp_op(op);
        const double s1[][2] = {{12, 10.5}, {56.25, 8}, {50, 50.75}};
        const double s2[][2] = {{8, 30}, {34.5, 22}, {60, 58}, {14.75, 61}};
        draw(s1, 3, tuk::rgba8(20, 200, 120, 200));
        draw(s2, 4, tuk::rgba8(250, 140, 200, 120));
        c.rasterizer.reset();
    }

    // --- paints ---------------------------------------------------------

    const unsigned paint_side = 96;

    // A rotation by angle about the point (x, y), after the scale.
    tuk::trans_affine turn_about(double angle, double scale, double x, double y)
    {
        tuk::trans_affine m = tuk::affine_scaling(scale, scale);
        m.multiply(tuk::affine_rotation(angle));
        m.multiply(tuk::affine_translation(x, y));
        return m;
    }

    // A shape covering most of the picture, with edges at fractional places.
    void add_paint_shape(tuk::rasterizer_scanline_aa<1, 8>& ras)
    {
        ras.reset();
        const double corners[][2] = {{3.5, 6.25}, {90.75, 2}, {94, 88.5}, {48, 95}, {1.25, 70}};
        for(int i = 0; i < 5; ++i)
            ras.add_vertex(corners[i][0], corners[i][1], i ? tuk::cmd_line_to : tuk::cmd_move_to);
        ras.close_polygon();
    }

    void paint_stops(tuk::gradient_lut& lut)
    {
        lut.remove_all();
        lut.add_color(0.0, tuk::rgba_d(1.0, 0.55, 0.0, 1.0));
        lut.add_color(0.3, tuk::rgba_d(0.1, 0.75, 0.3, 0.6));
        lut.add_color(0.7, tuk::rgba_d(0.15, 0.2, 0.9, 0.9));
        lut.add_color(1.0, tuk::rgba_d(0.9, 0.1, 0.5, 1.0));
        lut.build();
    }

    // A generator's colours over the paint shape, premultiplied B, G, R, A
    // on a translucent background.
    template <class Generator> void paint_fill(canvas& c, Generator& generator)
    {
        tuk::pixfmt_bgra32_pre pf(c.rows());
        tuk::renderer_base<tuk::pixfmt_bgra32_pre> base(pf);
        base.clear(tuk::rgba8(240, 240, 230, 200));
        tuk::span_allocator<tuk::rgba8> alloc;
        add_paint_shape(c.rasterizer);
        tuk::render_scanlines_aa(c.rasterizer, c.scanline, base, alloc, generator);
        c.rasterizer.reset();
    }

    template <class Shape>
    void gradient_scene(canvas& c, const Shape& shape, double angle, tuk::extend_mode extend, bool dither)
    {
        tuk::gradient_lut lut;
        paint_stops(lut);
        tuk::span_gradient<Shape> g(shape, lut, turn_about(angle, 1.0, 48.5, 47.25), extend, dither);
        paint_fill(c, g);
    }

    // The pattern: 7 x 5 straight R, G, B, A pixels, one transparent, scaled
    // 9.5 times and turned about the picture's middle.
    void image_scene(canvas& c, tuk::image_filter filter, tuk::extend_mode extend, double angle)
    {
        std::vector<unsigned char> px(7 * 5 * 4);
        for(unsigned y = 0; y < 5; ++y)
            for(unsigned x = 0; x < 7; ++x)
            {
                unsigned char* p = &px[(y * 7 + x) * 4];
                p[0]             = (unsigned char)(x * 40);
                p[1]             = (unsigned char)(y * 60);
                p[2]             = (unsigned char)(255 - x * 35);
                p[3]             = (unsigned char)(255 - y * 20);
                if(x == y) p[0] = p[1] = p[2] = 20;
                if(x == 5 && y == 1) p[3] = 0;
            }
        tuk::row_ptr_cache<unsigned char> rows(px.data(), 7, 5, 28);
        tuk::image_source_rgba32<tuk::order_rgba, false> source(rows);
        tuk::trans_affine m = tuk::affine_translation(-3.5, -2.5);
        m.multiply(turn_about(angle, 9.5, 48.25, 47.5));
        tuk::span_image<decltype(source)> g(source, m, filter, extend);
        paint_fill(c, g);
    }

    // A linear gradient through the intersection of two masks (a star and
    // a disc, each rasterized into gray), over a turned square.
    void clip_scene(canvas& c, double angle)
    {
        const unsigned n = paint_side;
        std::vector<unsigned char> star(n * n, 0), disc(n * n, 0);
        tuk::row_ptr_cache<unsigned char> star_rows(star.data(), n, n, int(n));
        tuk::row_ptr_cache<unsigned char> disc_rows(disc.data(), n, n, int(n));
        auto mask = [&](tuk::row_ptr_cache<unsigned char>& rows, auto&& outline)
        {
            tuk::pixfmt_gray8 mpf(rows);
            tuk::renderer_base<tuk::pixfmt_gray8> mren(mpf);
            tuk::renderer_scanline_aa_solid<tuk::renderer_base<tuk::pixfmt_gray8>> solid(mren);
            solid.color(tuk::gray8(255, 255));
            c.rasterizer.reset();
            outline();
            tuk::render_scanlines(c.rasterizer, c.scanline, solid);
        };
        mask(star_rows,
             [&]
             {
                 const double points[][2] = {{48, 2},    {59, 34}, {94, 35}, {66, 55}, {77, 90},
                                             {48.5, 69}, {19, 90}, {30, 55}, {2, 35},  {37, 34}};
                 for(int i = 0; i < 10; ++i)
                     c.rasterizer.add_vertex(points[i][0], points[i][1],
                                             i ? tuk::cmd_line_to : tuk::cmd_move_to);
                 c.rasterizer.close_polygon();
             });
        mask(disc_rows,
             [&]
             {
                 tuk::ellipse e(55.5, 52.25, 36, 33.5);
                 c.rasterizer.add_path(e);
             });
        tuk::intersect_alpha_masks(star_rows, disc_rows);
        tuk::alpha_mask_gray8 alpha(star_rows);
        tuk::pixfmt_bgra32_pre pf(c.rows());
        tuk::pixfmt_amask_adaptor<tuk::pixfmt_bgra32_pre, tuk::alpha_mask_gray8> clipped(pf, alpha);
        tuk::renderer_base<tuk::pixfmt_bgra32_pre>(pf).clear(tuk::rgba8(255, 255, 255, 255));
        tuk::renderer_base<decltype(clipped)> base(clipped);
        tuk::gradient_lut lut;
        paint_stops(lut);
        tuk::span_gradient<tuk::gradient_linear> g(tuk::gradient_linear(-40, 0, 40, 0), lut,
                                                   turn_about(angle, 1.0, 48, 48), tuk::extend_mode::reflect);
        tuk::span_allocator<tuk::rgba8> alloc;
        add_paint_shape(c.rasterizer);
        tuk::render_scanlines_aa(c.rasterizer, c.scanline, base, alloc, g);
        c.rasterizer.reset();
    }

    // The functions of tuk_math.h over inputs spread across their domains:
    // not a picture, but any difference in them shows here first.
    // The inputs are offset + i step, i = 0 .. 4096, step a power of two.
    std::uint64_t math_hash(const std::function<double(double)>& f, double offset, double step)
    {
        std::uint64_t h = 0xcbf29ce484222325ull;
        for(int i = 0; i <= 4096; ++i)
        {
            const double x = offset + i * step;
            const double v = f(x);
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            for(int b = 0; b < 8; ++b) h = (h ^ ((bits >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
        }
        return h;
    }
}

namespace
{
    struct picture_entry
    {
        std::string name;
        std::function<void(canvas&)> draw;
        // The picture's size and layout; by default B, G, R on white.
        unsigned width = canvas_width, height = canvas_height, bytes_per_pixel = 3;
        tuk::pix_format_e format = tuk::pf_bgr24;
        tuk::png_alpha_e alpha   = tuk::png_straight;
    };

    struct value_entry
    {
        std::string name;
        std::function<std::uint64_t()> hash;
    };

    std::vector<picture_entry> pictures()
    {
        std::vector<picture_entry> list = {
            {"fill/random_nonzero", [](canvas& c) { random_fills(c, tuk::fill_rule_non_zero, 1); }},
            {"fill/random_even_odd", [](canvas& c) { random_fills(c, tuk::fill_rule_even_odd, 2); }},
            {"fill/clip_crossings", clip_crossings},
            {"stroke/inner_joins", inner_joins},
            {"spline/step_0.2", [](canvas& c) { splines(c, 0.2, 3); }},
            {"spline/step_0.03125", [](canvas& c) { splines(c, 0.03125, 4); }},
            {"arcs/even_odd_gamma", arcs},
            {"text/upright", [](canvas& c) { text(c, 0.0); }},
            {"text/rotated_0.3", [](canvas& c) { text(c, 0.3); }},
            {"text/rotated_-2.5", [](canvas& c) { text(c, -2.5); }},
            {"ctrl/slider_and_polygon", controls},
            {"colour/from_fractions", colours},
            {"curve/scale_1", [](canvas& c) { curves(c, 1.0); }},
            {"curve/scale_4.5", [](canvas& c) { curves(c, 4.5); }},
            {"dash/lines_curve_rounded", dashes},
            {"ellipse/rounded_rect", [](canvas& c) { ellipses(c, 0.0); }},
            {"ellipse/rounded_rect_turned", [](canvas& c) { ellipses(c, -0.7); }},
            {"svg/path_arcs", svg_path},
        };
        // Every pixel format once, 96 x 96.
        const unsigned side             = format_side;
        const tuk::png_alpha_e straight = tuk::png_straight, pre = tuk::png_premultiplied;
        list.push_back(
            {"format/rgba32", rgba_format<tuk::pixfmt_rgba32>, side, side, 4, tuk::pf_rgba32, straight});
        list.push_back(
            {"format/argb32", rgba_format<tuk::pixfmt_argb32>, side, side, 4, tuk::pf_argb32, straight});
        list.push_back(
            {"format/abgr32", rgba_format<tuk::pixfmt_abgr32>, side, side, 4, tuk::pf_abgr32, straight});
        list.push_back(
            {"format/bgra32", rgba_format<tuk::pixfmt_bgra32>, side, side, 4, tuk::pf_bgra32, straight});
        list.push_back(
            {"format/rgba32_pre", rgba_format<tuk::pixfmt_rgba32_pre>, side, side, 4, tuk::pf_rgba32, pre});
        list.push_back(
            {"format/argb32_pre", rgba_format<tuk::pixfmt_argb32_pre>, side, side, 4, tuk::pf_argb32, pre});
        list.push_back(
            {"format/abgr32_pre", rgba_format<tuk::pixfmt_abgr32_pre>, side, side, 4, tuk::pf_abgr32, pre});
        list.push_back(
            {"format/bgra32_pre", rgba_format<tuk::pixfmt_bgra32_pre>, side, side, 4, tuk::pf_bgra32, pre});
        list.push_back({"format/rgba32_pre_comp", rgba_format<tuk::pixfmt_rgba32_pre_comp>, side, side, 4,
                        tuk::pf_rgba32, pre});
        list.push_back({"format/argb32_pre_comp", rgba_format<tuk::pixfmt_argb32_pre_comp>, side, side, 4,
                        tuk::pf_argb32, pre});
        list.push_back({"format/abgr32_pre_comp", rgba_format<tuk::pixfmt_abgr32_pre_comp>, side, side, 4,
                        tuk::pf_abgr32, pre});
        list.push_back({"format/bgra32_pre_comp", rgba_format<tuk::pixfmt_bgra32_pre_comp>, side, side, 4,
                        tuk::pf_bgra32, pre});
        list.push_back({"format/gray8", gray_format, side, side, 1, tuk::pf_rgb24, straight});
        // Every operator, 64 x 64.
        const char* operator_names[] = {
            "clear",      "src",        "dst",       "src_over", "dst_over",    "src_in",     "dst_in",
            "src_out",    "dst_out",    "src_atop",  "dst_atop", "xor",         "plus",       "multiply",
            "screen",     "overlay",    "darken",    "lighten",  "color_dodge", "color_burn", "hard_light",
            "soft_light", "difference", "exclusion", "hue",      "saturation",  "color",      "luminosity"};
        static_assert(sizeof operator_names / sizeof operator_names[0] == tuk::end_of_comp_op_e,
                      "one name per operator");
        for(int op = 0; op < tuk::end_of_comp_op_e; ++op)
        {
            const tuk::comp_op_e e = tuk::comp_op_e(op);
            list.push_back({std::string("operator/") + operator_names[op],
                            [e](canvas& c) { operator_scene(c, e); }, 64, 64, 4, tuk::pf_bgra32, pre});
        }
        // Every paint under a rotation, 96 x 96.
        const unsigned ps = paint_side;
        const auto paint  = [&](const char* name, std::function<void(canvas&)> draw) {
            list.push_back({name, std::move(draw), ps, ps, 4, tuk::pf_bgra32, pre});
        };
        paint("paint/linear_pad",
              [](canvas& c) {
                  gradient_scene(c, tuk::gradient_linear(-30, 5, 35, -10), 0.4, tuk::extend_mode::pad, false);
              });
        paint("paint/linear_reflect",
              [](canvas& c) {
                  gradient_scene(c, tuk::gradient_linear(-12, 0, 9, 3), -1.1, tuk::extend_mode::reflect,
                                 false);
              });
        paint("paint/linear_repeat_dither",
              [](canvas& c) {
                  gradient_scene(c, tuk::gradient_linear(-10, 2, 13, -4), 2.3, tuk::extend_mode::repeat,
                                 true);
              });
        paint("paint/radial_focal_inside",
              [](canvas& c) {
                  gradient_scene(c, tuk::gradient_radial(0, 0, 40, -15, 9), 0.7, tuk::extend_mode::pad,
                                 false);
              });
        paint("paint/radial_focal_outside",
              [](canvas& c) {
                  gradient_scene(c, tuk::gradient_radial(-10, 4, 20, 35, -12, 3), -0.35,
                                 tuk::extend_mode::repeat, false);
              });
        paint("paint/radial_reflect_dither",
              [](canvas& c) {
                  gradient_scene(c, tuk::gradient_radial(3, -2, 14.5, 5, 1, 2), 1.9,
                                 tuk::extend_mode::reflect, true);
              });
        // Gradients along a diagonal whose index t 255 + 0.5 falls on whole
        // numbers at every other pixel: t = (x + y + 1) / 510 is a sum of two
        // products, and a multiply-add fused into it moves t by an ulp to
        // either side of the whole number, where the index is truncated.
        paint("paint/linear_diagonal_pad",
              [](canvas& c)
              {
                  gradient_scene(c, tuk::gradient_linear(-48.5, -47.25, 206.5, 207.75), 0.0,
                                 tuk::extend_mode::pad, false);
              });
        paint("paint/linear_diagonal_repeat",
              [](canvas& c)
              {
                  gradient_scene(c, tuk::gradient_linear(-48.5, -47.25, -21.5, -20.25), 0.0,
                                 tuk::extend_mode::repeat, false);
              });
        paint("paint/radial_integer",
              [](canvas& c) {
                  gradient_scene(c, tuk::gradient_radial(0.5, 0.75, 51, 0.5, 0.75), 0.0,
                                 tuk::extend_mode::repeat, false);
              });
        paint("paint/conic",
              [](canvas& c) {
                  gradient_scene(c, tuk::gradient_conic(2.5, -3.25, -0.4), 0.9, tuk::extend_mode::pad, false);
              });
        paint("paint/image_nearest",
              [](canvas& c) { image_scene(c, tuk::image_filter::nearest, tuk::extend_mode::none, 0.3); });
        paint("paint/image_bilinear",
              [](canvas& c) { image_scene(c, tuk::image_filter::bilinear, tuk::extend_mode::repeat, -0.8); });
        paint("paint/image_bicubic",
              [](canvas& c) { image_scene(c, tuk::image_filter::bicubic, tuk::extend_mode::reflect, 2.6); });
        paint("paint/clip_mask", [](canvas& c) { clip_scene(c, 0.6); });
        // Every join with every cap at widths from a hairline to wide, the
        // miter limit varied along.
        const struct
        {
            tuk::line_join_e join;
            const char* name;
        } joins[] = {{tuk::join_miter, "miter"},
                     {tuk::join_miter_bevel, "miter_bevel"},
                     {tuk::join_round, "round"},
                     {tuk::join_bevel, "bevel"}};
        const struct
        {
            tuk::line_cap_e cap;
            const char* name;
        } caps[] = {{tuk::cap_butt, "butt"}, {tuk::cap_square, "square"}, {tuk::cap_round, "round"}};
        const double widths[] = {0.5, 1.0, 2.75, 9.5, 31.0};
        const double limits[] = {1.5, 4.0, 10.0};
        int index             = 0;
        for(const auto& j : joins)
            for(const auto& k : caps)
                for(double w : widths)
                {
                    const double limit = limits[index++ % 3];
                    char name[96];
                    std::snprintf(name, sizeof name, "stroke/%s/%s/%g", j.name, k.name, w);
                    const tuk::line_join_e join = j.join;
                    const tuk::line_cap_e cap   = k.cap;
                    list.push_back({name, [=](canvas& c) { stroke_set(c, join, cap, w, limit); }});
                }
        return list;
    }

    std::vector<value_entry> values()
    {
        const double pi = tuk::pi;
        return {
            {"math/sin", [] { return math_hash([](double x) { return tuk::math::sin(x); }, -40.0, 0x1p-6); }},
            {"math/sin_large",
             [] { return math_hash([](double x) { return tuk::math::sin(x); }, 1e6, 0x1p10); }},
            {"math/cos", [] { return math_hash([](double x) { return tuk::math::cos(x); }, -40.0, 0x1p-6); }},
            {"math/atan2",
             [] { return math_hash([](double x) { return tuk::math::atan2(x, 1.0 - x); }, -8.0, 0x1p-8); }},
            {"math/acos",
             [] { return math_hash([](double x) { return tuk::math::acos(x); }, -1.0, 0x1p-11); }},
            {"math/asin",
             [] { return math_hash([](double x) { return tuk::math::asin(x); }, -1.0, 0x1p-11); }},
            {"math/exp",
             [] { return math_hash([](double x) { return tuk::math::exp(x); }, -745.0, 0x1p-3); }},
            {"math/log",
             [] { return math_hash([](double x) { return tuk::math::log(x); }, 0x1p-20, 0x1p-4); }},
            {"math/pow",
             [] { return math_hash([](double x) { return tuk::math::pow(x, 2.2); }, 0.0, 0x1p-12); }},
            {"math/pow_y",
             [] { return math_hash([](double y) { return tuk::math::pow(1.5, y); }, -1000.0, 0x1p-3); }},
            {"math/hypot",
             [pi] { return math_hash([pi](double x) { return tuk::math::hypot(x, pi); }, -64.0, 0x1p-5); }},
        };
    }
}

int main(int argc, char** argv)
{
    std::string png_folder;
    if(argc == 3 && std::strcmp(argv[1], "--png") == 0)
        png_folder = std::string(argv[2]) + "/";
    else if(argc != 1)
    {
        std::fprintf(stderr, "usage: same_bytes [--png folder]\n");
        return 2;
    }
    for(const value_entry& v : values())
        std::printf("%-32s %016llx\n", v.name.c_str(), (unsigned long long)v.hash());
    for(const picture_entry& p : pictures())
    {
        canvas c(p.width, p.height, p.bytes_per_pixel, p.format, p.alpha);
        p.draw(c);
        std::printf("%-32s %016llx\n", p.name.c_str(), (unsigned long long)c.hash());
        if(!png_folder.empty())
        {
            std::string file = png_folder + p.name + ".png";
            for(std::size_t i = png_folder.size(); i < file.size(); ++i)
                if(file[i] == '/') file[i] = '_';
            if(!c.save(file))
            {
                std::fprintf(stderr, "same_bytes: cannot write %s\n", file.c_str());
                return 1;
            }
        }
    }
    return 0;
}
