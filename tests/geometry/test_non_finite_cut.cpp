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
