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
#include "png_file.h"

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

    // One picture: pixels, the pipeline over them, and its hash.
    class canvas
    {
    public:
        typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt;
        typedef tuk::renderer_base<pixfmt> base_renderer;

        canvas() :
                pixels(canvas_width * canvas_height * 3),
                buffer(pixels.data(), canvas_width, canvas_height, int(canvas_width * 3)), format(buffer),
                base(format), solid(base)
        {
            base.clear(tuk::rgba8(255, 255, 255));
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
            return png_file::write_png(file.c_str(), pixels.data(), canvas_width, canvas_height,
                                       int(canvas_width * 3));
        }

        // A control's paths, each in its colour.
        template <class Ctrl> void control(Ctrl& ctrl)
        {
            tuk::render_ctrl(rasterizer, scanline, solid, ctrl);
        }

        tuk::rasterizer_scanline_aa<1, 8> rasterizer;

    private:
        std::vector<unsigned char> pixels;
        tuk::row_ptr_cache<unsigned char> buffer;
        pixfmt format;
        base_renderer base;
        tuk::renderer_scanline_aa_solid<base_renderer> solid;
        tuk::scanline_p<unsigned char, short> scanline;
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
        };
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
        canvas c;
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
