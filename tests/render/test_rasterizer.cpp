// The rasterizer through what it emits: add_vertex and its commands, the
// contour states, fill rules, gamma, clipping, and coordinates outside the
// 32-bit subpixel range or not finite at all.
#include "exact_area.h"
#include "guarded_buffer.h"
#include "raster_recorder.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_scanline_packed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
    using rasterizer = tuk::rasterizer_scanline_aa<1, 8>;
    using tuk_test::coverage_map;
    using tuk_test::sweep_to_map;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct vertex
    {
        double x, y;
        unsigned cmd;
    };

    void add(rasterizer& ras, const std::vector<vertex>& vs)
    {
        for(const auto& v : vs) ras.add_vertex(v.x, v.y, v.cmd);
    }

    std::vector<vertex> rectangle(double x1, double y1, double x2, double y2, bool reverse = false)
    {
        std::vector<vertex> v = {{x1, y1, tuk::cmd_move_to},
                                 {x2, y1, tuk::cmd_line_to},
                                 {x2, y2, tuk::cmd_line_to},
                                 {x1, y2, tuk::cmd_line_to}};
        if(reverse) std::swap(v[1].x, v[3].x), std::swap(v[1].y, v[3].y);
        v.push_back({0, 0, tuk::cmd_end_poly | tuk::flag_close});
        return v;
    }

    coverage_map render(const std::vector<vertex>& vs, tuk::fill_rule_e rule = tuk::fill_rule_non_zero)
    {
        rasterizer ras;
        ras.filling_rule(rule);
        add(ras, vs);
        coverage_map m = sweep_to_map(ras);
        EXPECT_EQ(m.problem, "");
        return m;
    }

    TEST(Rasterizer, WholePixelSquareGivesOneFullSpanPerRow)
    {
        coverage_map m = render(rectangle(10, 10, 20, 20));
        ASSERT_EQ(m.rows.size(), 10u);
        for(size_t i = 0; i < m.rows.size(); ++i)
        {
            const auto& row = m.rows[i];
            EXPECT_EQ(row.y, int(10 + i));
            ASSERT_EQ(row.spans.size(), 1u);
            EXPECT_EQ(row.spans[0].x, 10);
            EXPECT_EQ(row.spans[0].len, -10);
            EXPECT_EQ(row.spans[0].covers[0], 255u);
        }
    }

    TEST(Rasterizer, HalfPixelShiftedSquareGivesHalfAndQuarterEdges)
    {
        coverage_map m = render(rectangle(10.5, 10.5, 20.5, 20.5));
        ASSERT_EQ(m.rows.size(), 11u);
        EXPECT_EQ(m.rows.front().y, 10);
        EXPECT_EQ(m.rows.back().y, 20);
        for(int y = 10; y <= 20; ++y)
            for(int x = 9; x <= 21; ++x)
            {
                bool edge_x = x == 10 || x == 20, edge_y = y == 10 || y == 20;
                unsigned expected = x < 10 || x > 20   ? 0
                                    : edge_x && edge_y ? 64
                                    : edge_x || edge_y ? 128
                                                       : 255;
                EXPECT_EQ(m.at(x, y), expected) << x << "," << y;
            }
    }

    TEST(Rasterizer, OverlapFillsUnderNonZeroAndCancelsUnderEvenOdd)
    {
        auto twice = rectangle(2, 2, 8, 8);
        auto again = rectangle(2, 2, 8, 8);
        twice.insert(twice.end(), again.begin(), again.end());
        EXPECT_EQ(render(twice, tuk::fill_rule_non_zero).at(5, 5), 255u);
        EXPECT_EQ(render(twice, tuk::fill_rule_even_odd).at(5, 5), 0u);
        EXPECT_EQ(render(twice, tuk::fill_rule_even_odd).alpha.size(), 0u);
        EXPECT_EQ(render(rectangle(2, 2, 8, 8), tuk::fill_rule_even_odd).at(5, 5), 255u);
    }

    TEST(Rasterizer, ReversedOrientationGivesTheSameOrOneMoreForPartialPixels)
    {
        std::mt19937 rng(5);
        for(int k = 0; k < 40; ++k)
        {
            tuk_test::contour c = tuk_test::random_star_polygon(rng, 20.3, 15.7, 9, 2, 12);
            std::vector<vertex> forward, backward;
            for(size_t i = 0; i < c.size(); ++i)
            {
                forward.push_back({c[i].x, c[i].y, i ? tuk::cmd_line_to : tuk::cmd_move_to});
                const auto& p = c[c.size() - 1 - i];
                backward.push_back({p.x, p.y, i ? tuk::cmd_line_to : tuk::cmd_move_to});
            }
            coverage_map a = render(forward), b = render(backward);
            for(int y = 0; y < 32; ++y)
                for(int x = 5; x < 36; ++x)
                {
                    unsigned u = a.at(x, y), v = b.at(x, y);
                    unsigned lo = std::min(u, v), hi = std::max(u, v);
                    EXPECT_LE(hi - lo, 1u) << x << "," << y;
                    if(lo == 255) { EXPECT_EQ(hi, 255u); }
                }
        }
    }

    TEST(Rasterizer, CommandsCloseIgnoreOrDrawStraightEdges)
    {
        // The reference: a triangle closed explicitly with 0x4F.
        std::vector<vertex> tri = {
            {1, 1, tuk::cmd_move_to}, {9, 2, tuk::cmd_line_to}, {4, 8, tuk::cmd_line_to}};
        auto closed_with = [&](unsigned cmd)
        {
            auto v = tri;
            v.push_back({0, 0, cmd});
            // Without a close the next move_to would close the contour; a
            // vertex after the command shows whether it closed.
            v.push_back({5, 5, tuk::cmd_line_to});
            return render(v).alpha;
        };
        auto reference = closed_with(0x4F);
        // Closed: the line_to after it starts from the start point (1, 1) and
        // adds the sliver 1,1 - 4,8 - 5,5 to the first triangle.
        EXPECT_EQ(closed_with(0x5F), reference);
        EXPECT_EQ(closed_with(0x6F), reference);
        auto open = closed_with(0x0F); // not closed: 5,5 continues from 4,8
        EXPECT_NE(open, reference);
        EXPECT_EQ(closed_with(0), open);
        EXPECT_EQ(closed_with(15 + 0x80), open); // above 14, not a close

        // Curve points are drawn as straight edges.
        auto as_lines = render(tri).alpha;
        for(unsigned curve : {unsigned(tuk::cmd_curve3), unsigned(tuk::cmd_curve4), 14u})
        {
            auto v   = tri;
            v[1].cmd = curve;
            v[2].cmd = curve;
            EXPECT_EQ(render(v).alpha, as_lines) << curve;
        }
    }

    TEST(Rasterizer, LineToWithoutMoveToIsIgnored)
    {
        std::vector<vertex> v = {
            {1, 1, tuk::cmd_line_to}, {9, 9, tuk::cmd_line_to}, {1, 9, tuk::cmd_line_to}};
        rasterizer ras;
        add(ras, v);
        EXPECT_FALSE(ras.rewind_rows());
    }

    TEST(Rasterizer, CoordinatesTruncateTowardZero)
    {
        EXPECT_EQ(rasterizer::to_subpixel(-0.3), -76);
        EXPECT_EQ(rasterizer::to_subpixel(0.3), 76);
        EXPECT_EQ(rasterizer::to_subpixel(-1.0 / 512), 0);
        // A shape just left of zero: -0.3 is -76 units, so pixel -1 gets 76/256.
        coverage_map m = render(rectangle(-0.3, 0, 0, 1));
        EXPECT_EQ(m.at(-1, 0), 76u);
    }

    TEST(Rasterizer, MoveToAfterARenderStartsANewShape)
    {
        rasterizer ras;
        add(ras, rectangle(0, 0, 4, 4));
        coverage_map first = sweep_to_map(ras);
        EXPECT_EQ(first.at(1, 1), 255u);
        add(ras, rectangle(10, 10, 12, 12));
        coverage_map second = sweep_to_map(ras);
        EXPECT_EQ(second.at(1, 1), 0u);
        EXPECT_EQ(second.at(11, 11), 255u);
        EXPECT_EQ(second.alpha.size(), 4u);
    }

    // After a render the contour is closed and the pen sits at its start; a
    // line_to draws on from there and the next render shows the old shape
    // with the new edges, exactly as if both had been drawn in one pass.
    TEST(Rasterizer, LineToAfterARenderDrawsOnFromTheStartPoint)
    {
        std::vector<vertex> first = {
            {3.3, 2.7, tuk::cmd_move_to}, {12.6, 4.1, tuk::cmd_line_to}, {8.2, 11.9, tuk::cmd_line_to}};
        std::vector<vertex> more = {{1.4, 9.8, tuk::cmd_line_to}, {0.6, 4.4, tuk::cmd_line_to}};
        rasterizer ras;
        add(ras, first);
        sweep_to_map(ras);
        add(ras, more);
        coverage_map continued = sweep_to_map(ras);

        // The same edges in one pass: the first triangle, closed, then the
        // second contour from the start point.
        std::vector<vertex> both = first;
        both.push_back({0, 0, tuk::cmd_end_poly | tuk::flag_close});
        both.insert(both.end(), more.begin(), more.end());
        EXPECT_EQ(continued.alpha, render(both).alpha);
    }

    TEST(Rasterizer, GammaMapsCoverageAndFillRuleSettersStick)
    {
        rasterizer ras;
        EXPECT_EQ(ras.filling_rule(), tuk::fill_rule_non_zero);
        ras.filling_rule(tuk::fill_rule_even_odd);
        EXPECT_EQ(ras.filling_rule(), tuk::fill_rule_even_odd);
        ras.filling_rule(tuk::fill_rule_non_zero);
        for(unsigned i = 0; i < 256; ++i) EXPECT_EQ(ras.gamma_at(i), int(i));
        ras.gamma([](double v) { return v * v; });
        EXPECT_EQ(ras.gamma_at(0), 0);
        EXPECT_EQ(ras.gamma_at(255), 255);
        EXPECT_EQ(ras.gamma_at(128), int(128.0 / 255 * 128.0 / 255 * 255 + 0.5));
        EXPECT_EQ(ras.gamma_at(200), 157); // 200^2 / 255 = 156.86, rounded up, not truncated
        add(ras, rectangle(10.5, 10, 20, 20));
        coverage_map m = sweep_to_map(ras);
        EXPECT_EQ(m.at(10, 12), unsigned(ras.gamma_at(128)));
        EXPECT_EQ(m.at(12, 12), 255u);
        // Out-of-range and NaN gamma values are kept within 0..255.
        ras.gamma([](double v) { return v > 0.5 ? 7.0 : v > 0.2 ? std::nan("") : -3.0; });
        EXPECT_EQ(ras.gamma_at(10), 0);
        EXPECT_EQ(ras.gamma_at(100), 0);
        EXPECT_EQ(ras.gamma_at(200), 255);
    }

    TEST(Rasterizer, AlphaFromAreaFloorsThenTakesTheMagnitude)
    {
        rasterizer ras;
        struct
        {
            long long area;
            unsigned non_zero, even_odd;
        } cases[] = {
            {0, 0, 0},
            {511, 0, 0},
            {512, 1, 1},
            {-1, 1, 1},
            {-512, 1, 1},
            {-513, 2, 2},
            {256 * 512, 255, 255},
            {300 * 512, 255, 212},
            {512 * 512, 255, 0},
            {600 * 512, 255, 88},
            {-256 * 512, 255, 255},
            {1ll << 40, 255, 0},
        };
        for(const auto& k : cases)
        {
            ras.filling_rule(tuk::fill_rule_non_zero);
            EXPECT_EQ(ras.alpha_from_area(k.area), k.non_zero) << k.area;
            ras.filling_rule(tuk::fill_rule_even_odd);
            EXPECT_EQ(ras.alpha_from_area(k.area), k.even_odd) << k.area;
        }
    }

    // Twenty thousand copies of one rectangle: every copy stores its own
    // edge cells, and the sweep's sums of cover and area over a pixel pass
    // 2^31 (in 32 bits they overflowed). The winding is 20,000 inside.
    TEST(Rasterizer, ThousandsOfOverlappingContoursDoNotOverflowTheSweep)
    {
        const int copies = 20000;
        std::vector<vertex> v;
        for(int i = 0; i < copies; ++i)
        {
            auto r = rectangle(5.99, 2, 9.5, 3);
            v.insert(v.end(), r.begin(), r.end());
        }
        coverage_map non_zero = render(v, tuk::fill_rule_non_zero);
        EXPECT_EQ(non_zero.at(5, 2), 255u); // 3/256 covered, 20,000 times
        EXPECT_EQ(non_zero.at(7, 2), 255u);
        EXPECT_EQ(non_zero.at(4, 2), 0u);
        coverage_map even_odd = render(v, tuk::fill_rule_even_odd);
        EXPECT_EQ(even_odd.at(7, 2), 0u); // an even winding is empty
    }

    // The sweep's area was held in 32 bits, which only UBSan noticed: every
    // pixel the test above checks saturates or depends on the cover alone.
    // Here 40,001 rectangles have their left edges through the middle of
    // pixel 7 (each adds 65,536 to its area: 2.6e9 in all) and 20,000
    // reversed ones start at x = 2 and cancel most of the winding, so the
    // signed coverage of pixel 7 is 40,001 / 2 - 20,000 = 1/2 and its alpha
    // 128, which needs the whole 64-bit area.
    TEST(Rasterizer, AreaSumsBeyond32BitsGiveTheExactAlphaOfAPartPixel)
    {
        std::vector<vertex> v;
        for(int i = 0; i < 40001; ++i)
        {
            auto r = rectangle(7.5, 2, 12, 3);
            v.insert(v.end(), r.begin(), r.end());
        }
        for(int i = 0; i < 20000; ++i)
        {
            auto r = rectangle(2, 2, 12, 3, true);
            v.insert(v.end(), r.begin(), r.end());
        }
        coverage_map m = render(v);
        EXPECT_EQ(m.at(7, 2), 128u);
        EXPECT_EQ(m.at(5, 2), 255u); // winding -20,000
        EXPECT_EQ(m.at(9, 2), 255u); // winding 20,001

        // Beside a triangle far enough away for the shape's box to exceed
        // the dense accumulator, the shape takes the cells: the current
        // cell then gathers the 60,001 edges through pixel 7 one after
        // another and must be stored before its 32-bit area overflows.
        std::vector<vertex> with_far = v;
        const auto far               = rectangle(3000.25, 1000.5, 3001.75, 1001.25);
        with_far.insert(with_far.end(), far.begin(), far.end());
        coverage_map cells = render(with_far);
        EXPECT_EQ(cells.at(7, 2), 128u);
        EXPECT_EQ(cells.at(5, 2), 255u);
        EXPECT_EQ(cells.at(9, 2), 255u);

        // 2^17 copies of a half-pixel square inside pixel 7 sum to an area
        // of exactly 2^32 in one cell (each adds 2 * 128 * 128): kept in one
        // 32-bit cell it wraps to nothing, where the winding of 2^17 over a
        // quarter of the pixel covers it fully.
        std::vector<vertex> stacked;
        for(int i = 0; i < (1 << 17); ++i)
        {
            auto r = rectangle(7.25, 2.25, 7.75, 2.75);
            stacked.insert(stacked.end(), r.begin(), r.end());
        }
        stacked.insert(stacked.end(), far.begin(), far.end());
        EXPECT_EQ(render(stacked).at(7, 2), 255u);

        // The same through the direct sweep of the solid renderer, black on
        // white: alpha 128 leaves 255 - (255 * 128 >> 8) rounded down, 127.
        tuk_test::guarded_buffer buf(16, 4);
        tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixf(buf.rbuf);
        tuk::renderer_base<decltype(pixf)> base(pixf);
        tuk::renderer_scanline_aa_solid<decltype(base)> solid(base);
        solid.color(tuk::rgba8(0, 0, 0, 255));
        rasterizer ras;
        add(ras, v);
        tuk::scanline_p<unsigned char, short> sl;
        tuk::render_scanlines(ras, sl, solid);
        EXPECT_EQ(buf.pixel(7, 2)[1], 127);
        EXPECT_EQ(buf.pixel(5, 2)[1], 0);
        EXPECT_EQ(buf.pixel(9, 2)[1], 0);
        EXPECT_TRUE(buf.untouched_outside());
    }

    // ---- clipping ---------------------------------------------------------

    // With a clip box the rasterizer draws the shape intersected with the
    // box: checked against the exact area of the polygon clipped to the box.
    TEST(RasterizerClipping, ClippedPolygonsMatchTheExactAreaInsideTheBox)
    {
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> centre(-5.0, 35.0);
        const tuk_test::box clip = {4.0, 3.0, 24.0, 19.0};
        double worst             = 0;
        for(int k = 0; k < 200; ++k)
        {
            tuk_test::contour c = tuk_test::random_star_polygon(rng, centre(rng), centre(rng), 12, 3, 18);
            rasterizer ras;
            ras.clip_box(clip.x1, clip.y1, clip.x2, clip.y2);
            for(size_t i = 0; i < c.size(); ++i)
                ras.add_vertex(c[i].x, c[i].y, i ? tuk::cmd_line_to : tuk::cmd_move_to);
            coverage_map m = sweep_to_map(ras);
            ASSERT_EQ(m.problem, "");
            tuk_test::contour inside = tuk_test::clip_to_box(c, clip);
            for(const auto& a : m.alpha)
            {
                EXPECT_GE(a.first.first, 4);
                EXPECT_LE(a.first.first, 23);
                EXPECT_GE(a.first.second, 3);
                EXPECT_LE(a.first.second, 18);
            }
            for(int y = 0; y < 24; ++y)
                for(int x = 0; x < 28; ++x)
                {
                    double exact =
                        std::min(255.0, 256.0 * tuk_test::area_in_box(inside, tuk_test::pixel_box(x, y)));
                    double length = tuk_test::boundary_length_in_box(c, tuk_test::pixel_box(x, y, 4.0 / 256));
                    double error  = std::fabs(m.at(x, y) - exact);
                    ASSERT_LT(error, 1.0 + (2.0 + std::sqrt(2.0)) * length) << k << ": " << x << "," << y;
                    worst = std::max(worst, error);
                }
        }
        std::printf("clipped polygons: largest error %.3f alpha\n", worst);
    }

    TEST(RasterizerClipping, SegmentsOutsideTheBoxAreDroppedOrFollowItsEdge)
    {
        // A triangle wholly left of the box draws nothing.
        rasterizer ras;
        ras.clip_box(10, 10, 20, 20);
        add(ras, {{0, 12, tuk::cmd_move_to}, {5, 12, tuk::cmd_line_to}, {5, 18, tuk::cmd_line_to}});
        EXPECT_FALSE(ras.rewind_rows());

        // A rectangle larger than the box fills the box exactly: the contour
        // starts outside and every corner of the box comes from a segment
        // passing outside it.
        ras.clip_box(10, 10, 20, 20);
        add(ras, rectangle(0, 0, 30, 30));
        coverage_map m = sweep_to_map(ras);
        EXPECT_EQ(m.alpha.size(), 100u);
        for(const auto& a : m.alpha) EXPECT_EQ(a.second, 255u);

        // Back to no clipping.
        ras.reset_clipping();
        add(ras, rectangle(0, 0, 30, 30));
        EXPECT_EQ(sweep_to_map(ras).alpha.size(), 900u);
    }

    // ---- coordinates outside the contract --------------------------------

    std::vector<vertex> star_with(const std::vector<vertex>& extra, size_t at)
    {
        std::vector<vertex> v = {{4.25, 1.5, tuk::cmd_move_to},
                                 {13.5, 6.75, tuk::cmd_line_to},
                                 {2.5, 12.125, tuk::cmd_line_to},
                                 {8.0, 0.5, tuk::cmd_line_to},
                                 {11.0, 13.0, tuk::cmd_line_to}};
        v.insert(v.begin() + long(at), extra.begin(), extra.end());
        return v;
    }

    // A vertex with a NaN or infinite coordinate is ignored, whatever its
    // command (converting such a coordinate to an integer is undefined
    // behaviour).
    TEST(RasterizerBadCoordinates, NonFiniteVerticesAreIgnored)
    {
        auto reference     = render(star_with({}, 0)).alpha;
        const double bad[] = {nan, -nan, inf, -inf};
        for(double b : bad)
            for(unsigned cmd :
                {unsigned(tuk::cmd_move_to), unsigned(tuk::cmd_line_to), unsigned(tuk::cmd_curve3)})
                for(size_t at : {size_t(0), size_t(1), size_t(3), size_t(5)})
                {
                    EXPECT_EQ(render(star_with({{b, 3.0, cmd}}, at)).alpha, reference)
                        << b << " " << cmd << " " << at;
                    EXPECT_EQ(render(star_with({{3.0, b, cmd}}, at)).alpha, reference)
                        << b << " " << cmd << " " << at;
                    EXPECT_EQ(render(star_with({{b, b, cmd}}, at)).alpha, reference)
                        << b << " " << cmd << " " << at;
                }
        // The close command carries no coordinates: NaN there still closes.
        auto closed = star_with({}, 0);
        closed.push_back({nan, nan, tuk::cmd_end_poly | tuk::flag_close});
        EXPECT_EQ(render(closed).alpha, reference);
    }

    // to_subpixel clamps a coordinate beyond the 32-bit subpixel range; but
    // a vertex that far is never clamped on its way into the rasterizer:
    // its edges are cut in doubles first, so that they cross the window
    // where the true edges do. Thin triangles from near the origin to 1e300
    // pixels right and left are the strips their nearly horizontal edges
    // bound.
    TEST(RasterizerBadCoordinates, FarCoordinatesAreCutWhereTheTrueEdgesRun)
    {
        EXPECT_EQ(rasterizer::to_subpixel(1e300), 2147483647);
        EXPECT_EQ(rasterizer::to_subpixel(-1e300), -2147483647);
        EXPECT_EQ(rasterizer::to_subpixel(8388607.99), int(8388607.99 * 256));
        EXPECT_EQ(rasterizer::to_subpixel(9e6), 2147483647);
        EXPECT_EQ(rasterizer::to_subpixel(-1e12), -2147483647);
        const double far = 1e300;
        auto a = render({{0, 0, tuk::cmd_move_to}, {far, 300, tuk::cmd_line_to}, {0, 10, tuk::cmd_line_to}});
        EXPECT_EQ(a.alpha, render(rectangle(0, 0, 40000, 10)).alpha);
        auto c = render({{5, 5, tuk::cmd_move_to}, {-far, -200, tuk::cmd_line_to}, {5, 9, tuk::cmd_line_to}});
        EXPECT_EQ(c.alpha, render(rectangle(-40000, 5, 5, 9)).alpha);
    }

    // An edge from one end of the coordinate range to the other: in 32 bits
    // its width and the midpoint of its split, (x1 + x2) >> 1, overflow.
    TEST(RasterizerBadCoordinates, EdgesAcrossTheWholeRangeSplitWithoutOverflow)
    {
        const double big = 8.3e6;
        // A band of rows 2..5 from far left to far right: every row of it is
        // fully covered where the scanline can represent it.
        coverage_map m = render(rectangle(-big, 2, big, 6));
        ASSERT_EQ(m.rows.size(), 4u);
        for(int y = 2; y < 6; ++y)
        {
            for(int x : {-32768, -1, 0, 799, 32767}) EXPECT_EQ(m.at(x, y), 255u) << x << "," << y;
        }
        // From one corner of the range to the opposite one: the triangle
        // covers the window's half above its diagonal. Only the window,
        // what a 16-bit span can hold, is walked: a few cells per row.
        rasterizer ras;
        add(ras, {{-1e300, -1e300, tuk::cmd_move_to},
                  {1e300, 1e300, tuk::cmd_line_to},
                  {-1e300, 1e300, tuk::cmd_line_to}});
        ASSERT_TRUE(ras.rewind_rows());
        EXPECT_LE(ras.cells().cell_count(), 4u * 65536u);
        tuk::scanline_p<unsigned char, short> sl;
        sl.reset(ras.min_x(), ras.max_x());
        unsigned rows = 0;
        while(ras.sweep_row(sl))
        {
            ++rows;
            // Full from the column just left of the window (where what lies
            // left of it is kept) to just before the diagonal.
            auto s = sl.begin();
            ASSERT_NE(s, sl.end());
            if(sl.y() > -32760 && sl.y() < 32760)
            {
                EXPECT_EQ(s->x, -32769);
                EXPECT_EQ(*s->covers, 255);
                int end = s->x + (s->len > 0 ? s->len : -s->len);
                for(auto t = s + 1; t != sl.end() && *t->covers == 255 && t->x == end; ++t)
                    end = t->x + (t->len > 0 ? t->len : -t->len);
                EXPECT_NEAR(end, sl.y(), 2) << "row " << sl.y();
            }
        }
        EXPECT_EQ(rows, 65536u);
    }
}
