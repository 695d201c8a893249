// The reference-picture gallery: small scenes drawn by the library (every
// join with every cap, arcs and curves, text, the slider, the demo's frame)
// compared byte for byte with the PNG files in references/. A mismatch writes
// the actual picture and a difference picture into the build's test output
// and names both. TUK_UPDATE_REFERENCES=1 rewrites the references instead;
// look at each rewritten picture before committing it.
//
// A byte-for-byte reference made by the code under test only records today's
// output: it guards against change but proves nothing by itself. Each case
// therefore also holds key pixels whose values were worked out by hand from
// the geometry and the blend rule (s + ((v - s) * alpha >> 8) with alpha =
// a * (cover + 1) >> 8), and says what it is:
//   proof - the key pixels pin every element of the picture (each join and
//           each cap is told apart from the others by some key pixel), so
//           the reference was checked against independent values;
//   guard - the key pixels check only colours and placement (white
//           background, a known colour at a known place); the shapes
//           themselves (glyphs, smoothed curves) were checked by looking.
#include "smooth_freehand.h"
#include "kits_test.h"
#include "png_io.h"

#include <tuk/tuk.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using tuk_test::rgb_picture;

    typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt_type;
    typedef tuk::renderer_base<pixfmt_type> base_renderer_type;
    typedef tuk::renderer_scanline_aa_solid<base_renderer_type> solid_renderer_type;
    typedef tuk::rasterizer_scanline_aa<1, 8> rasterizer_type;
    typedef tuk::scanline_p<unsigned char, short> scanline_type;

    using tuk::pi;

    struct rgb
    {
        int r, g, b;
    };
    const rgb white = {255, 255, 255};
    const rgb black = {0, 0, 0};

    // The colour a pixel of background bg gets from colour c with alpha a at
    // the exact covered fraction `coverage` (0, 1/4, 1/2, 3/4 or 1: fractions
    // the rasterizer's 1/256 units hold exactly).
    rgb blended(rgb bg, rgb c, int a, double coverage)
    {
        int cover = int(coverage * 256.0 + 0.5);
        if(cover > 255) cover = 255;
        const int alpha = (a * (cover + 1)) >> 8;
        if(alpha == 255) return c;
        auto channel = [&](int s, int v) { return s + (((v - s) * alpha) >> 8); };
        return {channel(bg.r, c.r), channel(bg.g, c.g), channel(bg.b, c.b)};
    }

    // A white B, G, R canvas with y up, as the demo draws.
    struct canvas
    {
        unsigned width, height;
        std::vector<unsigned char> bytes;
        tuk::row_ptr_cache<unsigned char> rbuf;
        pixfmt_type pixf;
        base_renderer_type base;
        solid_renderer_type ren;
        rasterizer_type ras;
        scanline_type sl;

        canvas(unsigned w, unsigned h) :
                width(w), height(h), bytes(std::size_t(w) * h * 3, 255),
                rbuf(bytes.data(), w, h, -int(w * 3)), pixf(rbuf), base(pixf), ren(base)
        {
        }

        template <class Source> void fill(Source& source, tuk::rgba8 colour)
        {
            ras.reset();
            ras.add_path(source);
            ren.color(colour);
            tuk::render_scanlines(ras, sl, ren);
        }

        // The picture as seen: row 0 at the top.
        rgb_picture picture() const
        {
            rgb_picture p;
            p.width  = width;
            p.height = height;
            p.rgb.resize(bytes.size());
            for(unsigned y = 0; y < height; ++y)
                for(unsigned x = 0; x < width; ++x)
                {
                    const unsigned char* s = &bytes[(std::size_t(y) * width + x) * 3];
                    unsigned char* d       = &p.rgb[(std::size_t(y) * width + x) * 3];
                    d[0]                   = s[2];
                    d[1]                   = s[1];
                    d[2]                   = s[0];
                }
            return p;
        }
    };

    typedef tuk::conv_adaptor_vcgen<tuk::path_storage, tuk::vcgen_stroke, tuk::null_markers> stroke_type;

    // ---- Every join with every cap -------------------------------------------
    //
    // One cell per join (rows, top to bottom: miter, miter-bevel, round,
    // bevel) and cap (columns: butt, square, round), each holding the
    // polyline P0 = (30, 40.25), P1 = (150, 40.25), P2 = (90, 100.25) of the
    // cell (y up from the cell's bottom), width 16, opaque black. The
    // segments are 120 and 84.85 long; the turn at P1 is 135 degrees, so the
    // miter reaches 2.61 half widths, inside the default limit of 4.
    const unsigned join_cell_w = 200, join_cell_h = 140;
    const tuk::line_join_e joins[] = {tuk::join_miter, tuk::join_miter_bevel, tuk::join_round,
                                      tuk::join_bevel};
    const tuk::line_cap_e caps[]   = {tuk::cap_butt, tuk::cap_square, tuk::cap_round};

    rgb_picture draw_joins_and_caps()
    {
        canvas c(join_cell_w * 3, join_cell_h * 4);
        for(unsigned row = 0; row < 4; ++row)
            for(unsigned col = 0; col < 3; ++col)
            {
                const double ox = col * join_cell_w, oy = (3 - row) * join_cell_h;
                tuk::path_storage path;
                path.move_to(ox + 30, oy + 40.25);
                path.line_to(ox + 150, oy + 40.25);
                path.line_to(ox + 90, oy + 100.25);
                stroke_type stroke(path);
                stroke.vertex_generator().width(16);
                stroke.vertex_generator().line_join(joins[row]);
                stroke.vertex_generator().line_cap(caps[col]);
                c.fill(stroke, tuk::rgba8(0, 0, 0, 255));
            }
        return c.picture();
    }

    // ---- Arcs and curves -------------------------------------------------------
    //
    // A full circle from bezier_arc (centre (100, 100), radius 60), its four
    // cubic segments flattened here into 64 chords each and stroked 10 wide
    // with round joins; a half circle (centre (300, 100), radius 50, from 0
    // over pi) stroked 8 wide with round caps; and an interpolating B-spline
    // through a zigzag, stroked 4 wide with round joins and caps.
    const double zigzag_points[][2] = {{420, 40}, {450, 160}, {480, 60}, {520, 150}, {560, 50}};

    void flatten_arc(const tuk::bezier_arc& arc, tuk::path_storage& out)
    {
        const double* v = arc.vertices();
        out.move_to(v[0], v[1]);
        for(unsigned i = 2; i + 6 <= arc.num_vertices(); i += 6)
        {
            const double x0 = v[i - 2], y0 = v[i - 1];
            for(int k = 1; k <= 64; ++k)
            {
                const double t = k / 64.0, u = 1 - t;
                const double x =
                    u * u * u * x0 + 3 * u * u * t * v[i] + 3 * u * t * t * v[i + 2] + t * t * t * v[i + 4];
                const double y = u * u * u * y0 + 3 * u * u * t * v[i + 1] + 3 * u * t * t * v[i + 3] +
                                 t * t * t * v[i + 5];
                out.line_to(x, y);
            }
        }
    }

    rgb_picture draw_arcs_and_curves()
    {
        canvas c(600, 200);

        tuk::path_storage circle;
        flatten_arc(tuk::bezier_arc(100, 100, 60, 60, 0, 2 * pi), circle);
        circle.end_poly(tuk::flag_close);
        stroke_type circle_stroke(circle);
        circle_stroke.vertex_generator().width(10);
        circle_stroke.vertex_generator().line_join(tuk::join_round);
        c.fill(circle_stroke, tuk::rgba8(0, 0, 0, 255));

        tuk::path_storage half;
        flatten_arc(tuk::bezier_arc(300, 100, 50, 50, 0, pi), half);
        stroke_type half_stroke(half);
        half_stroke.vertex_generator().width(8);
        half_stroke.vertex_generator().line_join(tuk::join_round);
        half_stroke.vertex_generator().line_cap(tuk::cap_round);
        c.fill(half_stroke, tuk::rgba8(0, 0, 160, 255));

        tuk::path_storage zigzag;
        for(unsigned i = 0; i < 5; ++i)
        {
            if(i == 0)
                zigzag.move_to(zigzag_points[i][0], zigzag_points[i][1]);
            else
                zigzag.line_to(zigzag_points[i][0], zigzag_points[i][1]);
        }
        tuk::conv_bspline<tuk::path_storage> curve(zigzag);
        curve.vertex_generator().parameter_step(0.05);
        tuk::conv_adaptor_vcgen<tuk::conv_bspline<tuk::path_storage>, tuk::vcgen_stroke, tuk::null_markers>
            curve_stroke(curve);
        curve_stroke.vertex_generator().width(4);
        curve_stroke.vertex_generator().line_join(tuk::join_round);
        curve_stroke.vertex_generator().line_cap(tuk::cap_round);
        c.fill(curve_stroke, tuk::rgba8(160, 0, 0, 255));
        return c.picture();
    }

    // ---- Text ------------------------------------------------------------------
    const char* const text_lines[] = {"The quick brown fox jumps", "over the lazy dog 0123456789",
                                      "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"};

    rgb_picture draw_text()
    {
        canvas c(420, 130);
        const double heights[] = {16, 12, 10};
        double y               = 100;
        for(unsigned i = 0; i < 3; ++i)
        {
            tuk::gsv_text text;
            text.size(heights[i]);
            text.start_point(10, y);
            text.text(text_lines[i]);
            tuk::conv_adaptor_vcgen<tuk::gsv_text, tuk::vcgen_stroke, tuk::null_markers> outline(text);
            outline.vertex_generator().width(i == 0 ? 1.5 : 1.0);
            outline.vertex_generator().line_join(tuk::join_round);
            outline.vertex_generator().line_cap(tuk::cap_round);
            c.fill(outline, tuk::rgba8(0, 0, 0, 255));
            y -= 35;
        }
        return c.picture();
    }

    // ---- The slider --------------------------------------------------------------
    //
    // The demo's slider, 335 x 7 at (5, 5) in a 350 x 30 picture, range 1 to
    // 30, value 10, drawn as the demo draws it, and a larger one (20 high,
    // value 0.75 of the range) with 5 steps, from (20, 45) to (330, 65).
    rgb_picture draw_sliders()
    {
        canvas c(350, 80);
        tuk::slider_ctrl<tuk::rgba8> demo(5, 5, 340, 12, false);
        demo.range(1, 30);
        demo.value(10);
        demo.label("Degree = %.0f");
        tuk::render_ctrl(c.ras, c.sl, c.ren, demo);

        tuk::slider_ctrl<tuk::rgba8> stepped(20, 45, 330, 65, false);
        stepped.num_steps(5);
        stepped.value(0.75);
        stepped.label("Value=%4.2f");
        tuk::render_ctrl(c.ras, c.sl, c.ren, stepped);
        return c.picture();
    }

    // ---- The demo's frame ----------------------------------------------------------
    //
    // A fixed path as if drawn by hand: a straight stretch along window y
    // 200 (y up) from x 100 to 400, then a zigzag of 20 up and down every 10
    // to x 700. The frame is what the window shows after the first draw, or
    // after the window manager made it 1000 x 500.
    void draw_fixed_path(tuk::path_storage& path)
    {
        path.remove_all();
        path.move_to(100, 200);
        for(int x = 110; x <= 400; x += 10) path.line_to(x, 200);
        for(int x = 410, k = 0; x <= 700; x += 10, ++k) path.line_to(x, 200 + ((k % 2) ? -10 : 10));
    }

    rgb_picture demo_frame(double degree, int resized_width = 0, int resized_height = 0)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        tuk::the_application app(tuk::pf_bgr24, true);
        tuk::prepare_demo(app);
        app.slider().value(degree);
        rgb_picture out;
        if(!app.init(800, 400, tuk::window_flag_resizable)) return out;
        draw_fixed_path(app.path());

        kits_test::frame shown;
        bool ok = false;
        std::thread driver(
            [&]
            {
                if(kits_test::wait_for_frame(0, 30, &shown))
                {
                    ok = true;
                    if(resized_width)
                    {
                        kits_test::resize(resized_width, resized_height);
                        ok = kits_test::sync() && kits_test::last_frame(&shown) &&
                             shown.width == resized_width && shown.height == resized_height;
                    }
                }
                kits_test::close();
            });
        app.run();
        driver.join();
        if(!ok) return out;

        out.width  = unsigned(shown.width);
        out.height = unsigned(shown.height);
        out.rgb.resize(std::size_t(out.width) * out.height * 3);
        for(int y = 0; y < shown.height; ++y)
            for(int x = 0; x < shown.width; ++x)
            {
                const unsigned char* p = shown.pixel(x, y); // B, G, R, X
                unsigned char* d       = &out.rgb[(std::size_t(y) * out.width + unsigned(x)) * 3];
                d[0]                   = p[2];
                d[1]                   = p[1];
                d[2]                   = p[0];
            }
        return out;
    }

    // ---- The table -------------------------------------------------------------------

    // A pixel at (x, y) with y up from the picture's bottom row.
    struct key_pixel
    {
        int x, y;
        rgb expected;
        const char* why;
    };

    enum reference_kind
    {
        proof,
        guard
    };

    struct gallery_case
    {
        const char* name; // references/<name>.png
        reference_kind kind;
        std::function<rgb_picture()> draw;
        std::function<std::vector<key_pixel>()> keys;
    };

    // The demo's colours over white: the curve's (204, 0, 0) at alpha 102,
    // the slider's background (255, 230, 204).
    const rgb curve_over_white  = blended(white, {204, 0, 0}, 102, 1.0);
    const rgb slider_background = {255, 230, 204};

    void PrintTo(const gallery_case& c, std::ostream* os) { *os << c.name; }

    std::vector<key_pixel> joins_and_caps_keys()
    {
        std::vector<key_pixel> keys;
        for(unsigned row = 0; row < 4; ++row)
            for(unsigned col = 0; col < 3; ++col)
            {
                const int ox = int(col * join_cell_w), oy = int((3 - row) * join_cell_h);
                const tuk::line_join_e join = joins[row];
                const tuk::line_cap_e cap   = caps[col];
                auto at                     = [&](int x, int y, bool inked, const char* why) {
                    keys.push_back({ox + x, oy + y, inked ? black : white, why});
                };
                const bool mitred = join == tuk::join_miter || join == tuk::join_miter_bevel;
                // Beyond the bevel's chord on the outer bisector of P1, 5.4 to
                // 6.7 from P1: inside the round join and the miter only.
                at(155, 37, mitred || join == tuk::join_round, "outer bisector of the turn, 6 from P1");
                // Near the miter's tip, 15 from P1: the miter only.
                at(163, 33, mitred, "next to the miter tip (169.3, 32.25)");
                // Start cap at P0, pointing to -x.
                at(25, 39, cap != tuk::cap_butt, "5 before P0 on its axis");
                at(23, 33, cap == tuk::cap_square, "corner of the square start cap");
                // End cap at P2, on the last segment's direction (-1, 1) / sqrt 2.
                at(86, 103, cap != tuk::cap_butt, "5 past P2 on its axis");
                at(89, 109, cap == tuk::cap_square, "corner of the square end cap");
                // The first segment's edges at y 32.25 and 48.25.
                keys.push_back(
                    {ox + 80, oy + 32, blended(white, black, 255, 0.75), "lower edge, 3/4 covered"});
                keys.push_back(
                    {ox + 80, oy + 48, blended(white, black, 255, 0.25), "upper edge, 1/4 covered"});
                keys.push_back({ox + 80, oy + 40, black, "inside the first segment"});
                keys.push_back({ox + 190, oy + 130, white, "corner of the cell"});
            }
        return keys;
    }

    std::vector<key_pixel> arcs_and_curves_keys()
    {
        std::vector<key_pixel> keys;
        // The circle's ring covers radii 55 to 65 around (100, 100); the
        // cubic segments stray from the circle by 0.03 at most.
        for(int k = 0; k < 8; ++k)
        {
            const double a = (k + 0.5) * pi / 4;
            const int x    = int(std::floor(100 + 60 * std::cos(a))),
                      y    = int(std::floor(100 + 60 * std::sin(a)));
            keys.push_back({x, y, black, "on the full circle"});
            const int xo = int(std::floor(100 + 68 * std::cos(a))),
                      yo = int(std::floor(100 + 68 * std::sin(a)));
            keys.push_back({xo, yo, white, "outside the full circle's ring"});
        }
        keys.push_back({100, 100, white, "centre of the full circle"});
        keys.push_back({99, 40, black, "bottom of the full circle"});
        // The half circle over the top from (350, 100) to (250, 100), round caps.
        keys.push_back({299, 149, {0, 0, 160}, "top of the half circle"});
        keys.push_back({299, 51, white, "where the lower half would be"});
        keys.push_back({349, 97, {0, 0, 160}, "3 below the start point: its round cap"});
        keys.push_back({349, 94, white, "6 below the start point: past the cap"});
        // An interpolating spline passes through its points; the disc of
        // radius 2 around each point lies inside the stroke.
        for(const auto& p : zigzag_points)
            keys.push_back({int(p[0]), int(p[1]), {160, 0, 0}, "the spline through its point"});
        keys.push_back({470, 160, white, "beside the zigzag"});
        return keys;
    }

    std::vector<key_pixel> text_keys()
    {
        // Between the lines and right of the text: nothing but white.
        return {{5, 5, white, "margin"},
                {415, 100, white, "right of the first line"},
                {200, 82, white, "between the first and the second line"}};
    }

    std::vector<key_pixel> slider_keys()
    {
        // The demo's slider: background from y 5 - 3.5 to 12 + 3.5 (the
        // margin is half the height), x 5 - 3.5 to 340 + 3.5.
        return {{3, 3, slider_background, "lower left of the demo slider's background"},
                {342, 14, slider_background, "upper right of the demo slider's background"},
                {345, 8, white, "right of the demo slider"},
                {22, 42, {255, 230, 204}, "lower left of the stepped slider's background"},
                {340, 70, white, "right of the stepped slider"},
                {175, 30, white, "between the sliders"}};
    }

    std::vector<key_pixel> demo_keys(int width, int height)
    {
        (void)width;
        (void)height;
        std::vector<key_pixel> keys;
        // On the straight stretch the curve is 6 wide around y 200: rows 197,
        // 198, 201 and 202 hold the curve alone (the thin line crosses rows
        // 199 and 200 at 0.15 coverage each).
        for(int x = 200; x <= 250; x += 25)
        {
            keys.push_back({x, 197, curve_over_white, "curve alone, lower half"});
            keys.push_back({x, 202, curve_over_white, "curve alone, upper half"});
            keys.push_back({x, 194, white, "below the curve"});
            keys.push_back({x, 205, white, "above the curve"});
        }
        keys.push_back({700, 300, white, "background"});
        return keys;
    }

    std::vector<key_pixel> resized_demo_keys()
    {
        std::vector<key_pixel> keys = demo_keys(1000, 500);
        // The slider scaled by 1.25 both ways: background from (1.875, 1.875)
        // to (429.4, 19.4).
        keys.push_back({300, 3, slider_background, "the scaled slider's background, lower margin"});
        keys.push_back({300, 18, slider_background, "the scaled slider's background, upper margin"});
        keys.push_back({4, 4, slider_background, "the scaled slider's background, lower left"});
        keys.push_back({436, 10, white, "right of the scaled slider"});
        return keys;
    }

    std::vector<key_pixel> plain_demo_keys()
    {
        std::vector<key_pixel> keys = demo_keys(800, 400);
        // The slider's background from (1.5, 1.5) to (343.5, 15.5), away
        // from its pointer (at the left end for degree 1, the right for 30).
        keys.push_back({250, 2, slider_background, "the slider's background, lower margin"});
        keys.push_back({250, 14, slider_background, "the slider's background, upper margin"});
        keys.push_back({360, 8, white, "right of the slider"});
        return keys;
    }

    const gallery_case gallery[] = {
        {"joins_and_caps", proof, draw_joins_and_caps, joins_and_caps_keys},
        {"arcs_and_curves", proof, draw_arcs_and_curves, arcs_and_curves_keys},
        {"text", guard, draw_text, text_keys},
        {"sliders", guard, draw_sliders, slider_keys},
        {"demo_degree_1", guard, [] { return demo_frame(1); }, plain_demo_keys},
        {"demo_degree_10", guard, [] { return demo_frame(10); }, plain_demo_keys},
        {"demo_degree_30", guard, [] { return demo_frame(30); }, plain_demo_keys},
        {"demo_resized", guard, [] { return demo_frame(10, 1000, 500); }, resized_demo_keys},
    };

    std::string output_file(const std::string& name) { return std::string(TUK_TEST_OUTPUT_DIR) + "/" + name; }

    // Unchanged pixels faded to a light grey copy; changed ones in red, the
    // stronger the larger the largest channel difference.
    rgb_picture difference(const rgb_picture& actual, const rgb_picture& expected)
    {
        rgb_picture d = actual;
        for(std::size_t i = 0; i + 2 < d.rgb.size(); i += 3)
        {
            int most = 0;
            for(int k = 0; k < 3; ++k)
                most = std::max(most, std::abs(int(actual.rgb[i + k]) - int(expected.rgb[i + k])));
            if(most == 0)
            {
                for(int k = 0; k < 3; ++k) d.rgb[i + k] = (unsigned char)(192 + expected.rgb[i + k] / 4);
                continue;
            }
            d.rgb[i]     = (unsigned char)std::min(255, 128 + most * 4);
            d.rgb[i + 1] = 0;
            d.rgb[i + 2] = 0;
        }
        return d;
    }

    class Gallery : public testing::TestWithParam<gallery_case>
    {
    };

    TEST_P(Gallery, MatchesItsReferenceByteForByte)
    {
        const gallery_case& c = GetParam();
        SCOPED_TRACE(std::string(c.name) + (c.kind == proof ? " (proof)" : " (regression guard)"));
        const rgb_picture actual = c.draw();
        ASSERT_GT(actual.width, 0u) << "nothing was drawn";

        for(const key_pixel& k : c.keys())
        {
            ASSERT_TRUE(k.x >= 0 && k.y >= 0 && unsigned(k.x) < actual.width &&
                        unsigned(k.y) < actual.height);
            const unsigned char* p = actual.pixel(unsigned(k.x), actual.height - 1 - unsigned(k.y));
            EXPECT_TRUE(p[0] == k.expected.r && p[1] == k.expected.g && p[2] == k.expected.b)
                << k.why << ": pixel (" << k.x << ", " << k.y << ") is (" << int(p[0]) << ", " << int(p[1])
                << ", " << int(p[2]) << "), expected (" << k.expected.r << ", " << k.expected.g << ", "
                << k.expected.b << ")";
        }

        const std::string reference = std::string(TUK_GALLERY_DIR) + "/" + c.name + ".png";
        if(const char* update = std::getenv("TUK_UPDATE_REFERENCES"); update && *update == '1')
        {
            ASSERT_TRUE(tuk_test::write_rgb_png(reference, actual)) << reference;
            return;
        }
        rgb_picture expected;
        std::string error;
        ASSERT_TRUE(tuk_test::read_rgb_png(reference, &expected, &error)) << reference << ": " << error;

        const bool same =
            actual.width == expected.width && actual.height == expected.height && actual.rgb == expected.rgb;
        if(same) return;
        const std::string actual_file = output_file(std::string("gallery_") + c.name + "_actual.png");
        tuk_test::write_rgb_png(actual_file, actual);
        if(actual.width != expected.width || actual.height != expected.height)
        {
            ADD_FAILURE() << "the picture is " << actual.width << " x " << actual.height << ", the reference "
                          << expected.width << " x " << expected.height
                          << "; actual picture: " << actual_file;
            return;
        }
        std::size_t changed = 0;
        for(std::size_t i = 0; i < actual.rgb.size(); i += 3)
            changed += actual.rgb[i] != expected.rgb[i] || actual.rgb[i + 1] != expected.rgb[i + 1] ||
                       actual.rgb[i + 2] != expected.rgb[i + 2];
        const std::string difference_file = output_file(std::string("gallery_") + c.name + "_difference.png");
        tuk_test::write_rgb_png(difference_file, difference(actual, expected));
        ADD_FAILURE() << changed << " pixels differ from " << reference << "; actual picture: " << actual_file
                      << "; difference picture: " << difference_file;
    }

    INSTANTIATE_TEST_SUITE_P(References, Gallery, testing::ValuesIn(gallery),
                             [](const testing::TestParamInfo<gallery_case>& info)
                             { return std::string(info.param.name); });
}
