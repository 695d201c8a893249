// Strokes rendered through the rasterizer and compared with geometry known
// in closed form: butt and square caps cover rectangles, round caps a
// stadium, a closed regular polygon with miter joins the ring between two
// regular polygons, a round-joined circle an annulus.
//
// The bound. The rasterizer's alpha for a pixel, against the exact covered
// fraction A of that pixel, satisfies |alpha - min(255, 256 A)| < 1 +
// (2 + sqrt 2) L, with L the length of the shape's boundary inside the
// pixel grown by 4/256 (vertex truncation to 1/256 pixel and the integer
// edge walk; see the rasterizer's coverage tests). Where the stroke's
// outline is itself an approximation (round caps and joins: chords of
// 1 / (w scale) radians), the reference is the exact curved shape and the
// bound grows by 256 x sagitta x L, the sagitta of those chords being
// w (1 - cos(step / 2)) < 1 / (8 w). The totals are compared with the sum
// of the same per-pixel bounds; the test also reports the actual totals.
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_path_storage.h"
#include "tuk_vcgen_stroke.h"

#include "tuk_color_rgba.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"

#include "exact_area.h"
#include "png_io.h"
#include "raster_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace tuk;

namespace
{
    typedef conv_adaptor_vcgen<path_storage, vcgen_stroke, null_markers> conv_stroke;
    typedef rasterizer_scanline_aa<1, 8> rasterizer;

    using tuk::pi;

    struct stroke_style
    {
        double width;
        line_cap_e cap;
        line_join_e join;
    };

    tuk_test::coverage_map render_stroke(path_storage& ps, const stroke_style& st)
    {
        conv_stroke stroke(ps);
        stroke.vertex_generator().width(st.width);
        stroke.vertex_generator().line_cap(st.cap);
        stroke.vertex_generator().line_join(st.join);
        rasterizer ras;
        ras.add_path(stroke);
        return tuk_test::sweep_to_map(ras);
    }

    tuk_test::contour circle_polygon(double cx, double cy, double r, unsigned n, bool cw = false)
    {
        tuk_test::contour c;
        for(unsigned i = 0; i < n; ++i)
        {
            const double a = (cw ? -2 : 2) * pi * i / n;
            c.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        return c;
    }

    // The same regular n-gon as a closed path, starting at angle 0.
    path_storage closed_regular_polygon(double cx, double cy, double r, unsigned n)
    {
        path_storage ps;
        for(const auto& p : circle_polygon(cx, cy, r, n))
        {
            if(ps.size() == 0)
                ps.move_to(p.x, p.y);
            else
                ps.line_to(p.x, p.y);
        }
        ps.end_poly(flag_close);
        return ps;
    }

    struct comparison
    {
        unsigned pixels_over = 0; // pixels outside the bound
        double worst_ratio   = 0; // largest |error| / bound
        double total_alpha   = 0; // sum of the rasterizer's alpha
        double total_exact   = 0; // sum of min(255, 256 A)
        double total_bound   = 0; // sum of the per-pixel bounds
        double exact_area    = 0; // sum of A, in pixels
    };

    // Compares every pixel of the box (x1, y1) - (x2, y2) that `include`
    // accepts. `extra` adds to L's factor: 256 x the sagitta of the chords
    // by which the outline approximates the reference.
    template <class Include>
    comparison compare(const tuk_test::coverage_map& map, const std::vector<tuk_test::signed_contour>& shape,
                       int x1, int y1, int x2, int y2, double extra, Include include, bool whole_map = true,
                       const std::function<int(int, int)>& solid = nullptr)
    {
        // Pixels more than two away from the shape's bounding box hold
        // neither area nor boundary; when the shape is the whole picture the
        // map must be empty there.
        double bx1 = 1e300, by1 = 1e300, bx2 = -1e300, by2 = -1e300;
        for(const auto& sc : shape)
        {
            for(const auto& p : sc.points)
            {
                bx1 = std::min(bx1, p.x);
                by1 = std::min(by1, p.y);
                bx2 = std::max(bx2, p.x);
                by2 = std::max(by2, p.y);
            }
        }
        for(const auto& px : map.alpha)
        {
            if(!whole_map) break;
            const int x = px.first.first, y = px.first.second;
            EXPECT_TRUE(x >= bx1 - 2 && x <= bx2 + 2 && y >= by1 - 2 && y <= by2 + 2)
                << "alpha " << px.second << " at " << x << ", " << y;
        }
        x1 = std::max(x1, int(std::floor(bx1)) - 2);
        y1 = std::max(y1, int(std::floor(by1)) - 2);
        x2 = std::min(x2, int(std::ceil(bx2)) + 2);
        y2 = std::min(y2, int(std::ceil(by2)) + 2);
        comparison c;
        for(int y = y1; y <= y2; ++y)
        {
            for(int x = x1; x <= x2; ++x)
            {
                if(!include(x + 0.5, y + 0.5)) continue;
                // `solid` may settle pixels far from the boundary (1 inside,
                // 0 outside, -1 unknown) without clipping the shape.
                const int known = solid ? solid(x, y) : -1;
                const double a =
                    known >= 0 ? known : tuk_test::coverage_in_box(shape, tuk_test::pixel_box(x, y));
                const double l =
                    known >= 0
                        ? 0.0
                        : tuk_test::boundary_length_in_box(shape, tuk_test::pixel_box(x, y, 4.0 / 256));
                const double expected = std::min(255.0, 256.0 * a);
                const double bound    = 1 + (2 + std::sqrt(2.0) + extra) * l;
                const double err      = std::fabs(map.at(x, y) - expected);
                if(err >= bound) ++c.pixels_over;
                c.worst_ratio = std::max(c.worst_ratio, err / bound);
                c.total_alpha += map.at(x, y);
                c.total_exact += expected;
                c.total_bound += l > 0 ? bound : 0;
                c.exact_area += a;
            }
        }
        return c;
    }

    bool everywhere(double, double) { return true; }

    void report(const char* what, const comparison& c)
    {
        std::printf("  %-28s area %10.3f px^2, alpha sum %10.0f vs exact %10.1f (bound %7.0f), "
                    "worst pixel %.2f of its bound\n",
                    what, c.exact_area, c.total_alpha, c.total_exact, c.total_bound, c.worst_ratio);
    }

    void expect_within(const char* what, const comparison& c)
    {
        EXPECT_EQ(c.pixels_over, 0u) << what;
        EXPECT_LE(std::fabs(c.total_alpha - c.total_exact), c.total_bound) << what;
        report(what, c);
    }

    // Pixels whose whole square lies farther than `margin` from both ends.
    struct away_from_ends
    {
        double x0, y0, x1, y1, margin;
        bool operator()(double x, double y) const
        {
            const double d0 = std::hypot(x - x0, y - y0), d1 = std::hypot(x - x1, y - y1);
            return d0 > margin + 0.75 && d1 > margin + 0.75;
        }
    };
}

TEST(StrokeRender, ButtAndSquareCapsCoverRectangles)
{
    struct case_t
    {
        const char* name;
        double x0, y0, x1, y1, width;
        line_cap_e cap;
    } cases[] = {
        {"butt horizontal", 10.25, 20.5, 70.75, 20.5, 7.0, cap_butt},
        {"butt diagonal", 12.3, 15.7, 81.1, 60.2, 9.4, cap_butt},
        {"butt thin", 5.1, 5.2, 90.3, 44.9, 0.6, cap_butt},
        {"square diagonal", 20.3, 65.7, 75.9, 12.4, 11.2, cap_square},
        {"square steep", 40.05, 5.5, 43.7, 88.1, 3.3, cap_square},
    };
    for(const case_t& c : cases)
    {
        path_storage ps;
        ps.move_to(c.x0, c.y0);
        ps.line_to(c.x1, c.y1);
        const tuk_test::coverage_map map = render_stroke(ps, {c.width, c.cap, join_miter});
        ASSERT_EQ(map.problem, "") << c.name;

        // The rectangle: the segment widened by w / 2 on each side and, for
        // square caps, lengthened by w / 2 at each end.
        const double len = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
        const double ux = (c.x1 - c.x0) / len, uy = (c.y1 - c.y0) / len;
        const double h = c.width / 2, ext = c.cap == cap_square ? h : 0;
        const double ax = c.x0 - ux * ext, ay = c.y0 - uy * ext;
        const double bx = c.x1 + ux * ext, by = c.y1 + uy * ext;
        const tuk_test::contour rect                      = {{ax - uy * h, ay + ux * h},
                                                             {ax + uy * h, ay - ux * h},
                                                             {bx + uy * h, by - ux * h},
                                                             {bx - uy * h, by + ux * h}};
        const std::vector<tuk_test::signed_contour> shape = {{rect, 1}};
        const comparison all = compare(map, shape, 0, 0, 100, 100, 0, everywhere);
        expect_within(c.name, all);
        EXPECT_NEAR(all.exact_area, (len + 2 * ext) * c.width, 1e-9) << c.name;
    }
}

TEST(StrokeRender, RoundCapsCoverAStadium)
{
    struct case_t
    {
        const char* name;
        double x0, y0, x1, y1, width;
    } cases[] = {
        {"stadium w6", 20.5, 30.25, 80.5, 30.25, 6.0},
        {"stadium w21 diagonal", 25.3, 22.1, 70.6, 75.4, 21.0},
        {"stadium w2.5", 10.7, 80.2, 90.1, 60.9, 2.5},
    };
    for(const case_t& c : cases)
    {
        path_storage ps;
        ps.move_to(c.x0, c.y0);
        ps.line_to(c.x1, c.y1);
        const tuk_test::coverage_map map = render_stroke(ps, {c.width, cap_round, join_miter});
        ASSERT_EQ(map.problem, "") << c.name;

        const double h   = c.width / 2;
        const double len = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
        const double ux = (c.x1 - c.x0) / len, uy = (c.y1 - c.y0) / len;
        // The exact stadium, with its half discs as polygons of 1000 chords
        // each (their own sagitta, h (pi / 1000)^2 / 8, is added to the bound).
        tuk_test::contour stadium;
        const double base = std::atan2(ux, -uy); // direction of the left normal
        for(int i = 0; i <= 1000; ++i)
        {
            const double a = base + pi * i / 1000;
            stadium.push_back({c.x0 + h * std::cos(a), c.y0 + h * std::sin(a)});
        }
        for(int i = 0; i <= 1000; ++i)
        {
            const double a = base + pi + pi * i / 1000;
            stadium.push_back({c.x1 + h * std::cos(a), c.y1 + h * std::sin(a)});
        }
        const std::vector<tuk_test::signed_contour> shape = {{stadium, 1}};
        // The outline's chords of 1 / h radians, and the reference's own.
        const double sagitta = h * (1 - std::cos(0.5 / h)) + h * (1 - std::cos(pi / 2000));
        // Pixels whose centre is more than a pixel from the outline are
        // wholly inside or outside.
        auto solid = [&](int x, int y)
        {
            const double px = x + 0.5, py = y + 0.5;
            const double t = std::max(0.0, std::min(len, (px - c.x0) * ux + (py - c.y0) * uy));
            const double d = std::hypot(px - c.x0 - t * ux, py - c.y0 - t * uy);
            return d < h - 1 ? 1 : (d > h + 1 ? 0 : -1);
        };
        const comparison all = compare(map, shape, 0, 0, 100, 100, 256 * sagitta, everywhere, true, solid);
        expect_within(c.name, all);
        EXPECT_NEAR(all.exact_area, len * c.width + pi * h * h, 1e-2) << c.name;

        // Away from the ends the reference is the plain rectangle, with the
        // rasterizer's own bound.
        const tuk_test::contour rect = {{c.x0 - uy * h, c.y0 + ux * h},
                                        {c.x0 + uy * h, c.y0 - ux * h},
                                        {c.x1 + uy * h, c.y1 - ux * h},
                                        {c.x1 - uy * h, c.y1 + ux * h}};
        const comparison middle =
            compare(map, {{rect, 1}}, 0, 0, 100, 100, 0, away_from_ends{c.x0, c.y0, c.x1, c.y1, h}, false);
        EXPECT_EQ(middle.pixels_over, 0u) << c.name;
    }
}

TEST(StrokeRender, ClosedRegularPolygonWithMitersCoversTheRingBetweenTwoPolygons)
{
    // The miter-joined stroke of a regular n-gon is exactly the region
    // between the n-gons whose apothems are a +- w / 2 (both miters stay
    // within their limits here).
    const double cx = 50.3, cy = 49.6, r = 38.0, w = 5.5;
    const unsigned n                 = 64;
    path_storage ps                  = closed_regular_polygon(cx, cy, r, n);
    const tuk_test::coverage_map map = render_stroke(ps, {w, cap_butt, join_miter});
    ASSERT_EQ(map.problem, "");

    const double apothem = r * std::cos(pi / n);
    const double r_out   = (apothem + w / 2) / std::cos(pi / n);
    const double r_in    = (apothem - w / 2) / std::cos(pi / n);

    const std::vector<tuk_test::signed_contour> ring = {{circle_polygon(cx, cy, r_out, n), 1},
                                                        {circle_polygon(cx, cy, r_in, n), -1}};
    const comparison all                             = compare(map, ring, 0, 0, 100, 100, 0, everywhere);
    expect_within("miter ring of a 64-gon", all);
    // The ring's area: the perimeter at the centre line times the width.
    EXPECT_NEAR(all.exact_area, 2 * n * std::tan(pi / n) * apothem * w, 1e-6);
}

TEST(StrokeRender, RoundJoinedCircleCoversAnAnnulus)
{
    // A circle of 2000 segments, stroked with round joins: the reference
    // is the exact annulus, as polygons of 4000 points.
    const double cx = 50.4, cy = 50.7, r = 30.0, w = 12.0;
    const unsigned n                 = 2000;
    path_storage ps                  = closed_regular_polygon(cx, cy, r, n);
    const tuk_test::coverage_map map = render_stroke(ps, {w, cap_butt, join_round});
    ASSERT_EQ(map.problem, "");

    const std::vector<tuk_test::signed_contour> annulus = {{circle_polygon(cx, cy, r + w / 2, 4000), 1},
                                                           {circle_polygon(cx, cy, r - w / 2, 4000), -1}};
    // The outline differs from the annulus by the centre polygon's sagitta,
    // r (1 - cos(pi / n)), on both sides.
    const double sagitta = r * (1 - std::cos(pi / n)) + (r + w / 2) * (1 - std::cos(pi / 4000));
    auto solid           = [&](int x, int y)
    {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        if(d < r - w / 2 - 1 || d > r + w / 2 + 1) return 0;
        if(d > r - w / 2 + 1 && d < r + w / 2 - 1) return 1;
        return -1;
    };
    const comparison all = compare(map, annulus, 0, 0, 100, 100, 256 * sagitta, everywhere, true, solid);
    expect_within("round-joined annulus", all);
    EXPECT_NEAR(all.exact_area, 2 * pi * r * w, 0.1);
}

TEST(StrokeRender, PicturesOfJoinsAndCaps)
{
    // A 3 x 4 grid: rows are joins (miter, miter-bevel, round, bevel), the
    // columns the three caps, each a sharp zigzag stroked at width 14 in
    // dark blue over white, with the centre line in red on top.
    const unsigned width = 480, height = 440;
    std::vector<unsigned char> buffer(width * height * 3);
    row_ptr_cache<unsigned char> rbuf(buffer.data(), width, height, int(width * 3));
    typedef pixel_formats_rgb<blender_rgb<rgba8, order_bgr>> pixfmt;
    pixfmt pf(rbuf);
    renderer_base<pixfmt> base(pf);
    renderer_scanline_aa_solid<renderer_base<pixfmt>> solid(base);
    base.clear(rgba8(255, 255, 255));
    rasterizer ras;
    scanline_p<unsigned char, short> sl;

    const line_join_e joins[] = {join_miter, join_miter_bevel, join_round, join_bevel};
    const line_cap_e caps[]   = {cap_butt, cap_square, cap_round};
    for(int row = 0; row < 4; ++row)
    {
        for(int col = 0; col < 3; ++col)
        {
            const double ox = 30 + col * 160, oy = 40 + row * 100;
            path_storage ps;
            ps.move_to(ox, oy + 50);
            ps.line_to(ox + 40, oy);
            ps.line_to(ox + 20, oy + 62); // a turn sharp enough to pass the miter limit
            ps.line_to(ox + 110, oy + 45);
            conv_stroke stroke(ps);
            stroke.vertex_generator().width(14);
            stroke.vertex_generator().line_join(joins[row]);
            stroke.vertex_generator().line_cap(caps[col]);
            ras.reset();
            ras.add_path(stroke);
            solid.color(rgba8(30, 60, 160));
            render_scanlines(ras, sl, solid);

            conv_stroke centre(ps);
            centre.vertex_generator().width(1);
            ras.reset();
            ras.add_path(centre);
            solid.color(rgba8(230, 30, 30));
            render_scanlines(ras, sl, solid);
        }
    }
    const std::string file = std::string(TUK_TEST_OUTPUT_DIR) + "/stroke_joins_caps.png";
    EXPECT_TRUE(tuk_test::write_bgr24_png(file, buffer.data(), width, height, int(width * 3), false));

    // Known colours at known places: inside the wide stroke of the first
    // zigzag, and white well away from every stroke.
    auto pixel                  = [&](unsigned x, unsigned y) { return &buffer[(y * width + x) * 3]; };
    const unsigned char* inside = pixel(30 + 20, 40 + 25 + 4); // on the first leg, off the centre line
    EXPECT_EQ(inside[0], 160);
    EXPECT_EQ(inside[1], 60);
    EXPECT_EQ(inside[2], 30);
    const unsigned char* outside = pixel(150, 10);
    EXPECT_EQ(outside[0], 255);
    EXPECT_EQ(outside[1], 255);
    EXPECT_EQ(outside[2], 255);
}

TEST(StrokeRender, PictureOfArcsAndASpiral)
{
    // SVG arcs of both flags (flattened by using their control polygon,
    // since nothing flattens curves: the outline follows the Bezier hull),
    // a round-joined spiral and a thin circle, for a person to look at.
    const unsigned width = 400, height = 300;
    std::vector<unsigned char> buffer(width * height * 3);
    row_ptr_cache<unsigned char> rbuf(buffer.data(), width, height, -int(width * 3)); // y up
    typedef pixel_formats_rgb<blender_rgb<rgba8, order_bgr>> pixfmt;
    pixfmt pf(rbuf);
    renderer_base<pixfmt> base(pf);
    renderer_scanline_aa_solid<renderer_base<pixfmt>> solid(base);
    base.clear(rgba8(255, 255, 255));
    rasterizer ras;
    scanline_p<unsigned char, short> sl;

    path_storage spiral;
    for(int i = 0; i <= 600; ++i)
    {
        const double a = i * 0.05, r = 4 + i * 0.2;
        if(i == 0)
            spiral.move_to(110 + r * std::cos(a), 150 + r * std::sin(a));
        else
            spiral.line_to(110 + r * std::cos(a), 150 + r * std::sin(a));
    }
    conv_stroke spiral_stroke(spiral);
    spiral_stroke.vertex_generator().width(5);
    spiral_stroke.vertex_generator().line_join(join_round);
    spiral_stroke.vertex_generator().line_cap(cap_round);
    ras.add_path(spiral_stroke);
    solid.color(rgba8(200, 30, 30, 160));
    render_scanlines(ras, sl, solid);

    // Four arcs between the same two points: every combination of flags.
    const rgba8 colours[4] = {rgba8(0, 120, 0), rgba8(0, 0, 200), rgba8(200, 120, 0), rgba8(120, 0, 160)};
    for(int k = 0; k < 4; ++k)
    {
        path_storage arc;
        arc.move_to(260, 140);
        arc.arc_to(60, 40, 0.5, k & 1, k & 2, 330, 170);
        conv_stroke arc_stroke(arc);
        arc_stroke.vertex_generator().width(2.5);
        ras.reset();
        ras.add_path(arc_stroke);
        solid.color(colours[k]);
        render_scanlines(ras, sl, solid);
    }
    const std::string file = std::string(TUK_TEST_OUTPUT_DIR) + "/stroke_arcs_spiral.png";
    // Row 0 of the memory is the top of the y-up picture.
    EXPECT_TRUE(tuk_test::write_bgr24_png(file, buffer.data(), width, height, int(width * 3), false));
    // A pixel wholly under the spiral's start, (200, 30, 30) at alpha 160
    // over white: each channel s + ((v - s) x 160 >> 8).
    const unsigned char* start = rbuf.row(150) + 114 * 3;
    EXPECT_EQ(start[0], 114);
    EXPECT_EQ(start[1], 114);
    EXPECT_EQ(start[2], 220);
}
