// A vertex with a NaN or infinite coordinate, fed through a converter
// (plain stroke, B-spline, the demo's spline stroke), loses only the
// segments that touch it. Each case lists the finite pieces that must
// remain, written out by hand; the converter's output over the bad input
// must be exactly the output over those pieces, one sub-path each.
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_conv_bspline.h"
#include "tuk_path_storage.h"
#include "tuk_vcgen_stroke.h"

#include "tuk_rasterizer_scanline_aa.h"

#include "raster_recorder.h"
#include "vertex_drain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tuk;
using tuk_test::drain;
using tuk_test::out_vertex;

namespace
{
    typedef conv_adaptor_vcgen<path_storage, vcgen_stroke, null_markers> conv_stroke;
    typedef conv_adaptor_vcgen<conv_bspline<path_storage>, vcgen_stroke, null_markers> conv_spline_stroke;

    const double nan = std::nan("");
    const double inf = INFINITY;

    struct xy
    {
        double x, y;
    };

    struct cut_case
    {
        const char* name;
        std::vector<xy> input;
        bool closed;
        std::vector<std::vector<xy>> pieces; // open polylines that must remain
    };

    path_storage make_path(const std::vector<xy>& pts, bool closed)
    {
        path_storage ps;
        for(size_t i = 0; i < pts.size(); ++i)
        {
            if(i == 0)
                ps.move_to(pts[i].x, pts[i].y);
            else
                ps.line_to(pts[i].x, pts[i].y);
        }
        if(closed) ps.end_poly(flag_close);
        return ps;
    }

    path_storage make_pieces(const std::vector<std::vector<xy>>& pieces)
    {
        path_storage ps;
        for(const std::vector<xy>& piece : pieces)
        {
            for(size_t i = 0; i < piece.size(); ++i)
            {
                if(i == 0)
                    ps.move_to(piece[i].x, piece[i].y);
                else
                    ps.line_to(piece[i].x, piece[i].y);
            }
        }
        return ps;
    }

    // Bit-exact comparison: the same arithmetic must have run.
    void expect_same(const std::vector<out_vertex>& got, const std::vector<out_vertex>& want,
                     const std::string& what)
    {
        ASSERT_EQ(got.size(), want.size()) << what;
        for(size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].cmd, want[i].cmd) << what << " vertex " << i;
            if(!is_vertex_cmd(want[i].cmd)) continue;
            EXPECT_EQ(got[i].x, want[i].x) << what << " vertex " << i;
            EXPECT_EQ(got[i].y, want[i].y) << what << " vertex " << i;
        }
    }

    std::vector<out_vertex> stroked(path_storage& ps)
    {
        conv_stroke s(ps);
        s.vertex_generator().width(4.0);
        s.vertex_generator().line_join(join_round);
        s.vertex_generator().line_cap(cap_round);
        return drain(s);
    }

    std::vector<out_vertex> splined(path_storage& ps)
    {
        conv_bspline<path_storage> b(ps);
        b.vertex_generator().parameter_step(0.1);
        return drain(b);
    }

    std::vector<out_vertex> spline_stroked(path_storage& ps)
    {
        conv_bspline<path_storage> b(ps);
        b.vertex_generator().parameter_step(0.1);
        conv_spline_stroke s(b);
        s.vertex_generator().width(6.0);
        s.vertex_generator().line_join(join_round);
        s.vertex_generator().line_cap(cap_round);
        return drain(s);
    }

    bool all_finite(const std::vector<out_vertex>& v)
    {
        for(const out_vertex& o : v)
        {
            if(is_vertex_cmd(o.cmd) && !(std::isfinite(o.x) && std::isfinite(o.y))) return false;
        }
        return true;
    }

    const xy a{0, 0}, b{40, 0}, c{60, 30}, d{40, 60}, e{0, 60}, f{-20, 30};

    std::vector<cut_case> cut_cases()
    {
        return {
            {"inf at the second vertex", {a, {inf, 0}, c, d, e}, false, {{c, d, e}}},
            {"-inf y at the second vertex", {a, {10, -inf}, c, d, e}, false, {{c, d, e}}},
            {"NaN in the middle", {a, b, c, {nan, nan}, d, e, f}, false, {{a, b, c}, {d, e, f}}},
            {"NaN x only", {a, b, c, {nan, 5}, d, e, f}, false, {{a, b, c}, {d, e, f}}},
            {"NaN at the first vertex", {{nan, 1}, a, b, c}, false, {{a, b, c}}},
            {"NaN at the last vertex", {a, b, c, d, {nan, 0}}, false, {{a, b, c, d}}},
            {"two bad vertices in a row", {a, b, {inf, inf}, {nan, 0}, c, d, e}, false, {{a, b}, {c, d, e}}},
            {"two cuts", {a, b, {nan, 0}, c, d, {0, inf}, e, f}, false, {{a, b}, {c, d}, {e, f}}},
            {"closed, cut in the middle", {a, b, c, {nan, 0}, d, e, f}, true, {{a, b, c}, {d, e, f, a}}},
            {"closed, bad start", {{inf, 0}, b, c, d, e}, true, {{b, c, d, e}}},
            {"closed, bad last vertex", {a, b, c, d, {nan, nan}}, true, {{a, b, c, d}}},
            {"closed, bad second vertex", {a, {nan, 0}, c, d, e, f}, true, {{a}, {c, d, e, f, a}}},
            {"only bad vertices", {{nan, 0}, {inf, 1}, {0, -inf}}, false, {}},
        };
    }
}

TEST(NonFiniteVertex, LosesOnlyTheSegmentsThatTouchIt)
{
    for(const cut_case& k : cut_cases())
    {
        path_storage bad    = make_path(k.input, k.closed);
        path_storage pieces = make_pieces(k.pieces);
        expect_same(stroked(bad), stroked(pieces), std::string(k.name) + ", stroke");
        expect_same(splined(bad), splined(pieces), std::string(k.name) + ", spline");
        const std::vector<out_vertex> demo = spline_stroked(bad);
        expect_same(demo, spline_stroked(pieces), std::string(k.name) + ", spline stroke");
        EXPECT_TRUE(all_finite(demo)) << k.name;
    }
}

TEST(NonFiniteVertex, CutLeavesLaterSubPathsAlone)
{
    // A cut sub-path, then a closed one and an end_poly continuation from
    // the same start point: only the first loses anything.
    path_storage bad;
    bad.move_to(0, 0);
    bad.line_to(inf, 0);
    bad.line_to(40, 0);
    bad.line_to(40, 40);
    bad.move_to(100, 0);
    bad.line_to(140, 0);
    bad.line_to(140, 40);
    bad.end_poly(flag_close);
    bad.line_to(100, 40);
    bad.line_to(80, 20);

    path_storage good;
    good.move_to(40, 0);
    good.line_to(40, 40);
    good.move_to(100, 0);
    good.line_to(140, 0);
    good.line_to(140, 40);
    good.end_poly(flag_close);
    good.line_to(100, 40);
    good.line_to(80, 20);

    expect_same(stroked(bad), stroked(good), "stroke");
    expect_same(splined(bad), splined(good), "spline");

    // A second pass over the same converter gives the same output.
    conv_stroke s(bad);
    s.vertex_generator().width(4.0);
    expect_same(drain(s), drain(s), "second pass");
}

TEST(NonFiniteVertex, InfinityAtSecondVertexStillPaintsTheRest)
{
    // In the stroke of (0,0) (inf,0) (10,10) (50,10) only the segments that
    // touch the infinite vertex are lost: the segment from (10,10) to
    // (50,10) paints its 40 x 4 rectangle.
    path_storage ps;
    ps.move_to(0, 0);
    ps.line_to(inf, 0);
    ps.line_to(10, 10);
    ps.line_to(50, 10);
    conv_stroke stroke(ps);
    stroke.vertex_generator().width(4.0);
    rasterizer_scanline_aa<1, 8> ras;
    ras.add_path(stroke);
    const tuk_test::coverage_map map = tuk_test::sweep_to_map(ras);
    ASSERT_TRUE(map.problem.empty()) << map.problem;
    unsigned full = 0;
    for(const auto& cell : map.alpha)
    {
        const int x = cell.first.first, y = cell.first.second;
        EXPECT_TRUE(x >= 10 && x < 50 && y >= 8 && y < 12) << "pixel " << x << ", " << y;
        if(cell.second == 255) ++full;
    }
    EXPECT_EQ(full, 160u);
}

TEST(HugeFiniteVertex, CutsTheSplineAsANonFiniteOneDoes)
{
    // The spline's arithmetic overflows on 1.7e308, which turned the whole
    // curve into NaN; beyond the generator's limit such a vertex is cut, so
    // the curve is exactly that of a NaN there: the finite pieces on either
    // side, each a spline of its own.
    const double big       = 1.7e308;
    const double limit     = vcgen_bspline::coordinate_limit;
    const cut_case cases[] = {
        {"1.7e308 in the middle", {a, b, c, {big, 30}, d, e, f}, false, {{a, b, c}, {d, e, f}}},
        {"-1.7e308 y in the middle", {a, b, c, {10, -big}, d, e, f}, false, {{a, b, c}, {d, e, f}}},
        {"just beyond the limit",
         {a, b, c, {std::nextafter(limit, INFINITY), 0}, d, e, f},
         false,
         {{a, b, c}, {d, e, f}}},
        {"closed, 1e307 at the start", {{1e307, 0}, b, c, d, e}, true, {{b, c, d, e}}},
    };
    for(const cut_case& k : cases)
    {
        path_storage bad    = make_path(k.input, k.closed);
        path_storage pieces = make_pieces(k.pieces);
        expect_same(splined(bad), splined(pieces), std::string(k.name) + ", spline");
        const std::vector<out_vertex> demo = spline_stroked(bad);
        expect_same(demo, spline_stroked(pieces), std::string(k.name) + ", spline stroke");
        EXPECT_TRUE(all_finite(demo)) << k.name;
    }
}

TEST(HugeFiniteVertex, TheSplineTakesEveryCoordinateUpToItsLimit)
{
    // Neighbours at the limit with alternating signs and uneven steps: the
    // largest differences the solve can meet. Nothing is cut, and every
    // point of the curve is finite.
    const double limit                = vcgen_bspline::coordinate_limit;
    const std::vector<xy> zigzag      = {{0, limit},       {limit, -limit}, {-limit, limit}, {limit, 0},
                                         {-limit, -limit}, {3, limit},      {-limit, 1}};
    path_storage ps                   = make_path(zigzag, false);
    const std::vector<out_vertex> out = splined(ps);
    EXPECT_TRUE(all_finite(out));
    unsigned moves = 0;
    for(const out_vertex& v : out) moves += is_move_to_cmd(v.cmd) ? 1u : 0u;
    EXPECT_EQ(moves, 1u);
    EXPECT_EQ(out.front().x, 0.0);
    EXPECT_EQ(out.front().y, limit);
}

TEST(HugeFiniteVertex, AStrokeToAFarPointKeepsItsWidth)
{
    // (20, 100) - (100, 100) - (far, 100), width 10, in a 200 x 200 window:
    // the rectangle from x = 20 to the window's edge between y = 95 and 105,
    // 1,800 pixels, whether the far point is at 1e150 or beyond the 1e154
    // where the segment's squared length overflows. (Beyond about 7e305
    // the rasterizer's conversion to subpixels overflows instead.)
    for(double far : {1e150, 1e155, 1e300})
    {
        path_storage ps;
        ps.move_to(20, 100);
        ps.line_to(100, 100);
        ps.line_to(far, 100);
        conv_stroke stroke(ps);
        stroke.vertex_generator().width(10.0);
        rasterizer_scanline_aa<1, 8> ras;
        ras.clip_box(0, 0, 200, 200);
        ras.add_path(stroke);
        const tuk_test::coverage_map map = tuk_test::sweep_to_map(ras);
        ASSERT_TRUE(map.problem.empty()) << map.problem;
        unsigned inked = 0;
        for(const auto& cell : map.alpha)
        {
            const int x = cell.first.first, y = cell.first.second;
            if(x < 0 || x >= 200 || y < 0 || y >= 200 || cell.second == 0) continue;
            ++inked;
            EXPECT_TRUE(x >= 20 && y >= 95 && y < 105 && cell.second == 255)
                << far << ": pixel " << x << ", " << y << " alpha " << cell.second;
        }
        EXPECT_EQ(inked, 1800u) << far;
    }
}

TEST(HugeFiniteVertex, AStrokeOutlineReachesTheLargestDoubles)
{
    // Up to the stroker's limit the far segment keeps both its sides, 5
    // away from its centre line.
    for(double far : {1e155, 1e300, vcgen_stroke::coordinate_limit})
    {
        path_storage ps;
        ps.move_to(20, 100);
        ps.line_to(100, 100);
        ps.line_to(far, 100);
        conv_stroke stroke(ps);
        stroke.vertex_generator().width(10.0);
        const std::vector<out_vertex> outline = drain(stroke);
        ASSERT_TRUE(all_finite(outline)) << far;
        unsigned at_far_end = 0;
        for(const out_vertex& v : outline)
        {
            if(!is_vertex_cmd(v.cmd)) continue;
            EXPECT_TRUE(v.y == 95.0 || v.y == 105.0) << far << ": " << v.x << ", " << v.y;
            if(v.x == far) ++at_far_end;
        }
        EXPECT_EQ(at_far_end, 2u) << far;
    }
}

TEST(HugeFiniteVertex, BeyondItsLimitAStrokeIsCutAsAtANonFiniteVertex)
{
    // 1.7e308 times the width overflows: the vertex is cut, and only the
    // segments that touch it are lost.
    const double big       = 1.7e308;
    const cut_case cases[] = {
        {"1.7e308 at the end", {{20, 100}, {100, 100}, {big, 100}}, false, {{{20, 100}, {100, 100}}}},
        {"-1.7e308 y in the middle", {a, b, c, {10, -big}, d, e, f}, false, {{a, b, c}, {d, e, f}}},
        {"just beyond the limit",
         {a, b, c, {std::nextafter(vcgen_stroke::coordinate_limit, INFINITY), 0}, d},
         false,
         {{a, b, c}}},
    };
    for(const cut_case& k : cases)
    {
        path_storage bad                      = make_path(k.input, k.closed);
        path_storage pieces                   = make_pieces(k.pieces);
        const std::vector<out_vertex> outline = stroked(bad);
        expect_same(outline, stroked(pieces), k.name);
        EXPECT_TRUE(all_finite(outline)) << k.name;
    }
}
