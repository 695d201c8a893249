// vcgen_stroke through conv_adaptor_vcgen: output order of open and closed
// sub-paths, the degenerate-input table, converter protocol, memory reuse
// on a 100,000-vertex path, and non-finite input.
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_path_storage.h"
#include "tuk_vcgen_stroke.h"

#include "alloc_counter.h"
#include "stroke_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace tuk;
using stroke_test::out_vertex;
using stroke_test::record;

namespace
{
    typedef conv_adaptor_vcgen<path_storage, vcgen_stroke, null_markers> conv_stroke;

    void expect_outline(const std::vector<out_vertex>& got, const std::vector<out_vertex>& want)
    {
        ASSERT_EQ(got.size(), want.size());
        for(size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].cmd, want[i].cmd) << "vertex " << i;
            EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << "vertex " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << "vertex " << i;
        }
    }

    // The commands of an outline as a compact string: M, L, then the
    // end_poly value in hex, e.g. "MLLL6f".
    std::string shape_of(const std::vector<out_vertex>& v)
    {
        std::string s;
        char buf[8];
        for(const out_vertex& o : v)
        {
            if(o.cmd == cmd_move_to)
                s += 'M';
            else if(o.cmd == cmd_line_to)
                s += 'L';
            else
            {
                std::snprintf(buf, sizeof buf, "%x", o.cmd);
                s += buf;
            }
        }
        return s;
    }

    // The end_poly commands of an outline in order.
    std::vector<unsigned> contour_ends(const std::vector<out_vertex>& v)
    {
        std::vector<unsigned> out;
        for(const out_vertex& o : v)
        {
            if(is_end_poly_cmd(o.cmd)) out.push_back(o.cmd);
        }
        return out;
    }

    std::vector<out_vertex> stroke(path_storage& ps, double width, line_cap_e lc = cap_butt,
                                   line_join_e lj = join_miter)
    {
        conv_stroke s(ps);
        s.vertex_generator().width(width);
        s.vertex_generator().line_cap(lc);
        s.vertex_generator().line_join(lj);
        return record(s);
    }

    path_storage polyline(std::initializer_list<double> xy, bool closed = false)
    {
        path_storage ps;
        const double* p = xy.begin();
        for(size_t i = 0; i < xy.size(); i += 2)
        {
            if(i == 0)
                ps.move_to(p[0], p[1]);
            else
                ps.line_to(p[i], p[i + 1]);
        }
        if(closed) ps.end_poly(flag_close);
        return ps;
    }
}

TEST(Stroke, ButtSegment)
{
    path_storage ps = polyline({0, 0, 10, 0});
    expect_outline(stroke(ps, 2.0, cap_butt), {{0, 1, cmd_move_to},
                                               {0, -1, cmd_line_to},
                                               {10, -1, cmd_line_to},
                                               {10, 1, cmd_line_to},
                                               {0, 0, 0x6F}});
}

TEST(Stroke, SquareSegment)
{
    path_storage ps = polyline({0, 0, 10, 0});
    expect_outline(stroke(ps, 2.0, cap_square), {{-1, 1, cmd_move_to},
                                                 {-1, -1, cmd_line_to},
                                                 {11, -1, cmd_line_to},
                                                 {11, 1, cmd_line_to},
                                                 {0, 0, 0x6F}});
}

// The end cap of a polyline of three or more vertices was measured on the
// first segment: for (0, 0), (10, 0), (10, 1) at width 2 it came out 0.2
// wide instead of 2. The outline is start cap, forward join, end cap, ...
TEST(Stroke, EndCapIsMeasuredOnTheLastSegment)
{
    struct case_t
    {
        line_cap_e cap;
        out_vertex first, second; // the end cap at (10, 1), pointing up
    } cases[] = {
        {cap_butt, {11, 1, cmd_line_to}, {9, 1, cmd_line_to}},
        {cap_square, {11, 2, cmd_line_to}, {9, 2, cmd_line_to}},
    };
    for(const case_t& c : cases)
    {
        path_storage ps                   = polyline({0, 0, 10, 0, 10, 1});
        const std::vector<out_vertex> out = stroke(ps, 2.0, c.cap);
        ASSERT_GE(out.size(), 5u);
        expect_outline({out[3], out[4]}, {c.first, c.second});
    }
    // A round end cap lies on the circle of radius 1 around (10, 1), above it.
    path_storage ps                   = polyline({0, 0, 10, 0, 10, 1});
    const std::vector<out_vertex> out = stroke(ps, 2.0, cap_round);
    unsigned on_cap                   = 0;
    for(const out_vertex& v : out)
    {
        if(v.y > 1.0 + 1e-9)
        {
            EXPECT_NEAR(std::hypot(v.x - 10, v.y - 1), 1.0, 1e-12) << v;
            ++on_cap;
        }
    }
    EXPECT_GE(on_cap, 2u);
    EXPECT_TRUE(std::any_of(out.begin(), out.end(),
                            [](const out_vertex& v)
                            { return std::fabs(v.x - 9) < 1e-12 && std::fabs(v.y - 1) < 1e-12; }));
}

// The approximation scale multiplies the density of round caps and joins
// (one point per 1 / (w scale) radians) and the distance below which a
// bevel's second point is dropped (0.25 x scale).
TEST(Stroke, ApproximationScaleSetsRoundDensityAndTheBevelThreshold)
{
    const double pi = 3.141592653589793;
    for(double scale : {0.5, 1.0, 2.0, 4.0})
    {
        path_storage ps = polyline({0, 0, 10, 0});
        conv_stroke s(ps);
        s.vertex_generator().width(6.0);
        s.vertex_generator().line_cap(cap_round);
        s.vertex_generator().approximation_scale(scale);
        EXPECT_EQ(s.vertex_generator().approximation_scale(), scale);
        const std::vector<out_vertex> out = record(s);
        // Each cap: the arc points a, a + step, ... short of a half turn,
        // and its exact end point; then the end_poly.
        const unsigned per_cap = unsigned(std::ceil(pi * 3.0 * scale)) + 1;
        EXPECT_EQ(out.size(), 2 * per_cap + 1) << "scale " << scale;
    }

    // A turn whose outer offset points lie 0.3 apart (w = 1): kept as two
    // bevel points at scale 1 (0.3 > 0.25), one point at scale 2 (0.3 < 0.5).
    const double turn  = 2 * std::asin(0.15);
    auto bevel_outline = [&](double scale)
    {
        path_storage ps = polyline({0, 0, 10, 0, 10 + 10 * std::cos(turn), -10 * std::sin(turn)});
        conv_stroke s(ps);
        s.vertex_generator().width(2.0);
        s.vertex_generator().line_join(join_bevel);
        s.vertex_generator().approximation_scale(scale);
        return record(s);
    };
    EXPECT_EQ(bevel_outline(1.0).size(), bevel_outline(2.0).size() + 1);
    EXPECT_EQ(bevel_outline(0.5).size(), bevel_outline(1.0).size());
}

TEST(Stroke, RoundSegmentHasElevenPointsPerCap)
{
    path_storage ps                   = polyline({0, 0, 10, 0});
    const std::vector<out_vertex> out = stroke(ps, 6.0, cap_round);
    ASSERT_EQ(out.size(), 23u);
    EXPECT_EQ(shape_of(out), "M" + std::string(21, 'L') + "6f");
    // First cap around (0, 0), second around (10, 0), each ending exactly.
    EXPECT_EQ(out[10].x, 0);
    EXPECT_EQ(out[10].y, -3);
    EXPECT_EQ(out[21].x, 10);
    EXPECT_EQ(out[21].y, 3);
    for(int i = 0; i < 22; ++i)
    {
        const double cx = i < 11 ? 0 : 10;
        EXPECT_NEAR(std::hypot(out[i].x - cx, out[i].y), 3, 1e-12) << i;
    }
}

TEST(Stroke, ClosedTriangleGivesTwoContours)
{
    // Counter-clockwise: the right side of travel, stroked first, is the
    // outside, where every vertex gets the round line join; the second
    // contour runs inside with the inner (bevelled) miters.
    path_storage ps                   = polyline({0, 0, 10, 0, 5, 8}, true);
    const std::vector<out_vertex> out = stroke(ps, 1.0, cap_butt, join_round);
    EXPECT_EQ(contour_ends(out), (std::vector<unsigned>{0x5F, 0x6F}));
    size_t second  = 0;
    unsigned moves = 0;
    for(size_t i = 0; i < out.size(); ++i)
    {
        if(out[i].cmd != cmd_move_to) continue;
        if(++moves == 2) second = i;
    }
    ASSERT_EQ(moves, 2u);
    EXPECT_EQ(out[0].cmd, unsigned(cmd_move_to));
    EXPECT_EQ(out[second - 1].cmd, 0x5Fu);

    const double vx[] = {0, 10, 5}, vy[] = {0, 0, 8};
    auto edge_distance = [&](const out_vertex& o, int k) { // positive inside
        const int n = (k + 1) % 3;
        return stroke_test::line_distance(o.x, o.y, vx[k], vy[k], vx[n] - vx[k], vy[n] - vy[k]);
    };
    for(size_t i = 0; i + 1 < second; ++i)
    {
        double nearest = 1e9;
        for(int k = 0; k < 3; ++k)
            nearest = std::min(nearest, std::hypot(out[i].x - vx[k], out[i].y - vy[k]));
        EXPECT_NEAR(nearest, 0.5, 1e-12) << i;
        EXPECT_LT(std::min({edge_distance(out[i], 0), edge_distance(out[i], 1), edge_distance(out[i], 2)}),
                  0);
    }
    // One join per vertex inside: the miters (about 2.1 x w long) exceed the
    // inner limit, so each is bevelled into its two offset points, at w
    // from the vertex on the inner offset line of an edge.
    EXPECT_EQ(out.size() - 1 - second, 6u);
    for(size_t i = second; i + 1 < out.size(); ++i)
    {
        double on_edge = 1e9, nearest = 1e9;
        for(int k = 0; k < 3; ++k)
        {
            on_edge = std::min(on_edge, std::fabs(edge_distance(out[i], k) - 0.5));
            nearest = std::min(nearest, std::hypot(out[i].x - vx[k], out[i].y - vy[k]));
        }
        EXPECT_LT(on_edge, 1e-12) << i;
        EXPECT_NEAR(nearest, 0.5, 1e-12) << i;
    }
}

TEST(Stroke, DegenerateInputTable)
{
    struct case_t
    {
        const char* name;
        std::vector<double> xy;
        bool closed;
        double width;
        line_join_e join;
        const char* shape; // commands of the outline; "" for none
    } cases[] = {
        {"single point", {5, 5}, false, 2, join_miter, ""},
        {"single point closed", {5, 5}, true, 2, join_miter, ""},
        {"coincident points", {5, 5, 5, 5, 5 + 1e-15, 5}, false, 2, join_miter, ""},
        {"coincident closed", {5, 5, 5, 5, 5, 5}, true, 2, join_round, ""},
        {"closed path of two points", {0, 0, 10, 0}, true, 2, join_miter, "MLLL6f"},
        {"closed triangle with repeated start", {0, 0, 10, 0, 0, 10, 0, 0}, true, 2, join_miter, nullptr},
        {"reversal", {0, 0, 10, 0, 0, 0}, false, 2, join_miter, "MLLLLLLL6f"},
        {"reversal bevel", {0, 0, 10, 0, 0, 0}, false, 2, join_miter_bevel, "MLLLLLLL6f"},
        {"collinear", {0, 0, 5, 0, 10, 0}, false, 2, join_miter, "MLLLLL6f"},
        {"zero width", {0, 0, 5, 0, 5, 5}, false, 0, join_round, nullptr},
    };
    for(const case_t& c : cases)
    {
        path_storage ps;
        for(size_t i = 0; i < c.xy.size(); i += 2)
        {
            if(i == 0)
                ps.move_to(c.xy[0], c.xy[1]);
            else
                ps.line_to(c.xy[i], c.xy[i + 1]);
        }
        if(c.closed) ps.end_poly(flag_close);
        const std::vector<out_vertex> out = stroke(ps, c.width, cap_butt, c.join);
        if(c.shape) { EXPECT_EQ(shape_of(out), c.shape) << c.name; }
        for(const out_vertex& o : out) { EXPECT_TRUE(std::isfinite(o.x) && std::isfinite(o.y)) << c.name; }
    }
}

TEST(Stroke, DegenerateOutlinesHaveTheRightGeometry)
{
    {
        // Reversal with a miter: a square end 4 x w beyond the turning point.
        path_storage ps                   = polyline({0, 0, 10, 0, 0, 0});
        const std::vector<out_vertex> out = stroke(ps, 2, cap_butt, join_miter);
        double max_x                      = -1e9;
        for(const out_vertex& o : out) max_x = std::max(max_x, o.x);
        EXPECT_EQ(max_x, 14);
    }
    {
        // Collinear: every point on y = +-w, x within the segment.
        path_storage ps = polyline({0, 0, 5, 0, 10, 0});
        for(const out_vertex& o : stroke(ps, 2, cap_butt, join_miter))
        {
            if(!is_vertex_cmd(o.cmd)) continue;
            EXPECT_EQ(std::fabs(o.y), 1);
            EXPECT_GE(o.x, 0);
            EXPECT_LE(o.x, 10);
        }
    }
    {
        // Zero width: the outline collapses onto the centre line.
        path_storage ps = polyline({0, 0, 5, 0, 5, 5});
        for(const out_vertex& o : stroke(ps, 0, cap_round, join_round))
        {
            if(!is_vertex_cmd(o.cmd)) continue;
            EXPECT_TRUE((o.y == 0 && o.x >= 0 && o.x <= 5) || (o.x == 5 && o.y >= 0 && o.y <= 5)) << o;
        }
    }
    {
        // A closed polygon whose last point repeats the first: the same
        // outline as without the repeat.
        path_storage a                   = polyline({0, 0, 10, 0, 0, 10, 0, 0}, true);
        path_storage b                   = polyline({0, 0, 10, 0, 0, 10}, true);
        const std::vector<out_vertex> oa = stroke(a, 2), ob = stroke(b, 2);
        expect_outline(oa, ob);
        EXPECT_EQ(contour_ends(oa), (std::vector<unsigned>{0x5F, 0x6F}));
    }
}

TEST(Stroke, SettingsAndDefaults)
{
    vcgen_stroke g;
    EXPECT_EQ(g.width(), 1.0);
    EXPECT_EQ(g.miter_limit(), 4.0);
    EXPECT_EQ(g.inner_miter_limit(), 1.015625);
    EXPECT_EQ(g.approximation_scale(), 1.0);
    EXPECT_EQ(g.shorten(), 0.0);
    EXPECT_EQ(g.line_cap(), cap_butt);
    EXPECT_EQ(g.line_join(), join_miter);
    EXPECT_EQ(g.inner_join(), join_miter_bevel);
    g.miter_limit_theta(tuk::pi / 2);
    EXPECT_NEAR(g.miter_limit(), 1.0 / std::sin(tuk::pi / 4), 1e-15);
    EXPECT_NEAR(g.miter_limit(), 1.414, 1e-3);
    static_assert(sizeof(line_cap_e) == sizeof(int) && sizeof(line_join_e) == sizeof(int),
                  "fixed underlying types");
    static_assert(cap_butt == 0 && cap_square == 1 && cap_round == 2, "cap values");
    static_assert(join_miter == 0 && join_miter_bevel == 1 && join_round == 2 && join_bevel == 3,
                  "join values");
}

TEST(Stroke, RewindRepeatsAndAddingRebuilds)
{
    vcgen_stroke g;
    g.width(2);
    g.add_vertex(0, 0, cmd_move_to);
    g.add_vertex(10, 0, cmd_line_to);
    const std::vector<out_vertex> first = record(g);
    const std::vector<out_vertex> again = record(g);
    expect_outline(again, first);
    EXPECT_EQ(first.size(), 5u);

    g.add_vertex(10, 10, cmd_line_to);
    const std::vector<out_vertex> longer = record(g);
    EXPECT_GT(longer.size(), first.size());
    EXPECT_EQ(contour_ends(longer), (std::vector<unsigned>{0x6F}));

    // After done, stop until the next rewind.
    double x, y;
    EXPECT_EQ(g.vertex(&x, &y), unsigned(cmd_stop));
    EXPECT_EQ(g.vertex(&x, &y), unsigned(cmd_stop));

    // A move_to replaces the last stored vertex.
    g.remove_all();
    g.add_vertex(99, 99, cmd_move_to);
    g.add_vertex(0, 0, cmd_move_to);
    g.add_vertex(10, 0, cmd_line_to);
    expect_outline(record(g), first);
}

TEST(Stroke, CurveVerticesArePolylineVertices)
{
    path_storage a, b;
    a.move_to(0, 0);
    a.curve3(10, 0, 10, 10);
    b.move_to(0, 0);
    b.line_to(10, 0);
    b.line_to(10, 10);
    expect_outline(stroke(a, 2), stroke(b, 2));
}

TEST(Stroke, ShortenCutsTheEnd)
{
    path_storage ps = polyline({0, 0, 10, 0, 20, 0});
    conv_stroke s(ps);
    s.vertex_generator().width(2);
    s.vertex_generator().shorten(15);
    expect_outline(
        record(s),
        {{0, 1, cmd_move_to}, {0, -1, cmd_line_to}, {5, -1, cmd_line_to}, {5, 1, cmd_line_to}, {0, 0, 0x6F}});
    s.vertex_generator().shorten(25);
    EXPECT_TRUE(record(s).empty());
}

TEST(ConvAdaptor, Protocol)
{
    {
        path_storage ps;
        ps.move_to(1, 1);
        EXPECT_TRUE(stroke(ps, 2).empty());
    }
    {
        path_storage ps = polyline({0, 0, 10, 0});
        conv_stroke s(ps);
        s.vertex_generator().width(2);
        const std::vector<out_vertex> once = record(s);
        EXPECT_EQ(shape_of(once), "MLLL6f");
        double x, y;
        EXPECT_EQ(s.vertex(&x, &y), unsigned(cmd_stop));
        EXPECT_EQ(s.vertex(&x, &y), unsigned(cmd_stop));
        expect_outline(record(s), once); // rewind restarts the same sequence
    }
    {
        // Two sub-paths: two outlines, each beginning with move_to.
        path_storage ps = polyline({0, 0, 10, 0});
        ps.move_to(0, 5);
        ps.line_to(10, 5);
        EXPECT_EQ(shape_of(stroke(ps, 2)), "MLLL6fMLLL6f");
    }
    {
        path_storage ps = polyline({0, 0, 10, 0, 5, 8}, true);
        EXPECT_EQ(contour_ends(stroke(ps, 2)), (std::vector<unsigned>{0x5F, 0x6F}));
    }
    {
        // After an end_poly, line_tos without a move_to form a new sub-path
        // that begins at the previous start point.
        path_storage ps = polyline({0, 0, 10, 0, 5, 8}, true);
        ps.line_to(0, -10);
        std::vector<out_vertex> out = stroke(ps, 2);
        EXPECT_EQ(contour_ends(out), (std::vector<unsigned>{0x5F, 0x6F, 0x6F}));
        path_storage alone = polyline({0, 0, 0, -10});
        std::vector<out_vertex> tail(out.end() - 5, out.end());
        expect_outline(tail, stroke(alone, 2));
    }
    {
        // After an end_poly followed by a move_to, the single old point gives
        // nothing and the new sub-path follows.
        path_storage ps = polyline({0, 0, 10, 0, 5, 8}, true);
        ps.move_to(20, 20);
        ps.line_to(30, 20);
        EXPECT_EQ(contour_ends(stroke(ps, 2)), (std::vector<unsigned>{0x5F, 0x6F, 0x6F}));
    }
    {
        // Stray commands are skipped; separators end a sub-path.
        path_storage ps;
        ps.move_to(0, 0);
        ps.add_vertex(3, 3, 0x10);
        ps.line_to(10, 0);
        expect_outline(stroke(ps, 2),
                       []
                       {
                           path_storage clean = polyline({0, 0, 10, 0});
                           return stroke(clean, 2);
                       }());
    }
    {
        // An outer converter over an inner one: rewinding the outer rewinds all.
        path_storage ps = polyline({0, 0, 10, 0});
        conv_stroke inner(ps);
        inner.vertex_generator().width(2);
        conv_adaptor_vcgen<conv_stroke, vcgen_stroke> outer(inner);
        outer.vertex_generator().width(0.5);
        const std::vector<out_vertex> a = record(outer);
        const std::vector<out_vertex> b = record(outer);
        EXPECT_FALSE(a.empty());
        expect_outline(b, a);
        path_storage empty;
        conv_stroke inner_empty(empty);
        conv_adaptor_vcgen<conv_stroke, vcgen_stroke> outer_empty(inner_empty);
        EXPECT_TRUE(record(outer_empty).empty());
    }
}

TEST(Stroke, LongPathAllocatesOnlyWhileGrowing)
{
    const unsigned n = 100000;
    path_storage ps;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 800);
    for(unsigned i = 0; i < n; ++i)
    {
        if(i == 0)
            ps.move_to(u(rng), u(rng));
        else
            ps.line_to(u(rng), u(rng));
    }
    const line_join_e joins[] = {join_miter, join_miter_bevel, join_round, join_bevel};
    for(line_join_e lj : joins)
    {
        conv_stroke s(ps);
        s.vertex_generator().width(3);
        s.vertex_generator().line_join(lj);
        s.vertex_generator().line_cap(cap_round);

        auto count_pass = [&s](unsigned* contours)
        {
            s.rewind(0);
            unsigned points = 0;
            double x, y;
            for(;;)
            {
                const unsigned cmd = s.vertex(&x, &y);
                if(is_stop_cmd(cmd)) break;
                if(is_vertex_cmd(cmd))
                    ++points;
                else
                    ++*contours;
            }
            return points;
        };

        unsigned contours = 0;
        tuk_test::allocation_scope first_pass;
        const unsigned points = count_pass(&contours);
        // The input sequence grows to ceil(n / 64) blocks and its table by 64
        // entries at a time; the pending points need one block and one table.
        const unsigned blocks = (n + 63) / 64;
        EXPECT_LE(first_pass.count(), blocks + (blocks + 63) / 64 + 2);
        EXPECT_EQ(contours, 1u);
        EXPECT_GE(points, 2 * (n - 2));

        tuk_test::allocation_scope second_pass;
        unsigned contours2 = 0;
        EXPECT_EQ(count_pass(&contours2), points);
        EXPECT_EQ(second_pass.count(), 0u);
    }
}

TEST(Stroke, NonFiniteInputTerminates)
{
    const double nan          = std::nan("");
    const double inf          = INFINITY;
    const double specials[]   = {nan, inf, -inf, 1e308};
    const line_join_e joins[] = {join_miter, join_miter_bevel, join_round, join_bevel};
    const line_cap_e caps[]   = {cap_butt, cap_square, cap_round};
    for(double v : specials)
    {
        for(line_join_e lj : joins)
        {
            for(line_cap_e lc : caps)
            {
                for(int where = 0; where < 4; ++where)
                {
                    for(int closed = 0; closed < 2; ++closed)
                    {
                        double xy[]                 = {0, 0, 10, 0, 10, 10, 0, 10};
                        xy[2 * where + (where & 1)] = v;
                        path_storage ps;
                        ps.add_poly(xy, 4, false, closed ? unsigned(flag_close) : 0u);
                        const std::vector<out_vertex> out = stroke(ps, 2, lc, lj);
                        EXPECT_LT(out.size(), 20000u);
                    }
                }
                // Non-finite widths.
                path_storage ps = polyline({0, 0, 10, 0, 10, 10});
                EXPECT_LT(stroke(ps, v, lc, lj).size(), 20000u);
            }
        }
    }
    // Through the converter a NaN cuts the sub-path: a NaN at the end
    // loses only the last segment, one in the middle the two beside it.
    path_storage ps = polyline({0, 0, 10, 0, 10, 10});
    ps.line_to(nan, 5);
    path_storage rest = polyline({0, 0, 10, 0, 10, 10});
    expect_outline(stroke(ps, 2), stroke(rest, 2));
    path_storage mid = polyline({0, 0, 10, 0});
    mid.line_to(nan, nan);
    mid.line_to(10, 10);
    path_storage first = polyline({0, 0, 10, 0});
    expect_outline(stroke(mid, 2), stroke(first, 2));
}
