// Curve flattening and affine transforms: the polyline of conv_curve
// checked against the exact curve sampled densely (both ways: the curve
// near the polyline and the polyline near the curve), for random and
// awkward quadratics and cubics at several scales; segment counts of
// circles against the regular polygon of the same tolerance; turns under
// the angle tolerance; bounded output for hostile input; the commands
// around curves; and conv_transform against its inverse.
#include "tuk_bezier_arc.h"
#include "tuk_conv_curve.h"
#include "tuk_conv_transform.h"
#include "tuk_path_storage.h"
#include "tuk_rasterizer_scanline_aa.h"

#include "alloc_counter.h"
#include "raster_recorder.h"
#include "vertex_drain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

using namespace tuk;

namespace
{
    using tuk::pi;
    using tuk_test::out_vertex;

    struct pt
    {
        double x, y;
    };

    // Point of the cubic c[0..3] at t, in the power basis (another way than
    // the flattener's Bernstein form).
    pt cubic_at(const pt* c, double t)
    {
        const double ax = -c[0].x + 3 * c[1].x - 3 * c[2].x + c[3].x;
        const double bx = 3 * c[0].x - 6 * c[1].x + 3 * c[2].x;
        const double cx = -3 * c[0].x + 3 * c[1].x;
        const double ay = -c[0].y + 3 * c[1].y - 3 * c[2].y + c[3].y;
        const double by = 3 * c[0].y - 6 * c[1].y + 3 * c[2].y;
        const double cy = -3 * c[0].y + 3 * c[1].y;
        return {((ax * t + bx) * t + cx) * t + c[0].x, ((ay * t + by) * t + cy) * t + c[0].y};
    }

    pt quadratic_at(const pt* c, double t)
    {
        const double u = 1 - t;
        return {u * u * c[0].x + 2 * u * t * c[1].x + t * t * c[2].x,
                u * u * c[0].y + 2 * u * t * c[1].y + t * t * c[2].y};
    }

    double distance_to_segment(pt p, pt a, pt b)
    {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len2 = dx * dx + dy * dy;
        double t          = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
        t                 = t < 0 ? 0 : (t > 1 ? 1 : t);
        return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
    }

    double distance_to_polyline(pt p, const std::vector<pt>& line)
    {
        double best = std::hypot(p.x - line[0].x, p.y - line[0].y);
        for(size_t i = 1; i < line.size(); ++i)
        {
            const double d = distance_to_segment(p, line[i - 1], line[i]);
            if(d < best) best = d;
        }
        return best;
    }

    // The curve's polyline through conv_curve: the move_to, then every point.
    std::vector<pt> flatten(const pt* c, bool cubic, double scale, double angle = 0.0, double cusp = 0.0)
    {
        path_storage ps;
        ps.move_to(c[0].x, c[0].y);
        if(cubic)
            ps.curve4(c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y);
        else
            ps.curve3(c[1].x, c[1].y, c[2].x, c[2].y);
        conv_curve<path_storage> curve(ps);
        curve.approximation_scale(scale);
        curve.angle_tolerance(angle);
        curve.cusp_limit(cusp);
        std::vector<pt> line;
        for(const out_vertex& v : tuk_test::drain(curve)) line.push_back({v.x, v.y});
        return line;
    }

    struct deviation
    {
        double curve_from_line; // largest distance of a curve point from the polyline
        double line_from_curve; // largest distance of a polyline point from the curve
    };

    // Both one-sided distances, from 2000 curve samples and 16 samples per
    // polyline segment (each measured against the densely sampled curve,
    // whose own chords are far below the tolerances tested).
    deviation measure(const pt* c, bool cubic, const std::vector<pt>& line)
    {
        const unsigned samples = 2000;
        std::vector<pt> dense;
        for(unsigned i = 0; i <= samples; ++i)
        {
            const double t = double(i) / samples;
            dense.push_back(cubic ? cubic_at(c, t) : quadratic_at(c, t));
        }
        deviation d{0, 0};
        for(const pt& p : dense)
            d.curve_from_line = std::max(d.curve_from_line, distance_to_polyline(p, line));
        for(size_t i = 1; i < line.size(); ++i)
        {
            for(unsigned k = 0; k <= 16; ++k)
            {
                const double s    = k / 64.0;
                const pt p        = {line[i - 1].x + s * (line[i].x - line[i - 1].x),
                                     line[i - 1].y + s * (line[i].y - line[i - 1].y)};
                d.line_from_curve = std::max(d.line_from_curve, distance_to_polyline(p, dense));
            }
        }
        return d;
    }

    // Shapes that break naive flatteners: a cusp, a loop, an S (inflection),
    // collinear points running back on themselves, coincident controls, a
    // point, a hairpin, controls far outside the end points.
    const pt awkward[][4] = {
        {{0, 0}, {300, 300}, {0, 300}, {300, 0}},     // cusp at t = 1/2
        {{0, 0}, {400, 250}, {-100, 250}, {300, 0}},  // loop
        {{0, 0}, {150, 300}, {150, -300}, {300, 0}},  // inflection
        {{0, 0}, {300, 0}, {-100, 0}, {200, 0}},      // collinear, doubling back
        {{10, 10}, {10, 10}, {200, 50}, {200, 50}},   // coincident controls: a straight line
        {{50, 60}, {50, 60}, {50, 60}, {50, 60}},     // a point
        {{0, 0}, {1000, 1}, {1000, -1}, {0, 0.5}},    // hairpin
        {{0, 0}, {-500, 900}, {800, 900}, {130, 17}}, // controls far outside
    };
}

TEST(ConvCurve, RandomCurvesStayWithinTheToleranceBothWays)
{
    std::mt19937 rng(16);
    std::uniform_real_distribution<double> coord(-300.0, 300.0);
    const double scales[] = {1.0, 4.0, 0.25};
    for(int i = 0; i < 60; ++i)
    {
        const bool cubic         = i % 2 == 0;
        const pt c[4]            = {{coord(rng), coord(rng)},
                                    {coord(rng), coord(rng)},
                                    {coord(rng), coord(rng)},
                                    {coord(rng), coord(rng)}};
        const double scale       = scales[i % 3];
        const double tolerance   = 0.25 / scale;
        const std::vector<pt> ln = flatten(c, cubic, scale);
        const deviation d        = measure(c, cubic, ln);
        EXPECT_LE(d.curve_from_line, tolerance * 1.0001) << "curve " << i;
        EXPECT_LE(d.line_from_curve, tolerance * 1.0001) << "curve " << i;
        // The end points exactly.
        const pt end = cubic ? c[3] : c[2];
        EXPECT_EQ(ln.back().x, end.x);
        EXPECT_EQ(ln.back().y, end.y);
        // Not absurdly fine either: the error a chord of the polyline
        // keeps is within a few times of the allowed one somewhere.
        EXPECT_GT(d.curve_from_line, tolerance * 0.1) << "curve " << i << " is flattened far too finely";
    }
}

TEST(ConvCurve, AwkwardCurvesStayWithinTheTolerance)
{
    for(size_t i = 0; i < sizeof(awkward) / sizeof(awkward[0]); ++i)
    {
        for(double angle : {0.0, 0.2})
        {
            const std::vector<pt> ln = flatten(awkward[i], true, 1.0, angle);
            const deviation d        = measure(awkward[i], true, ln);
            EXPECT_LE(d.curve_from_line, 0.25 * 1.0001) << "curve " << i;
            EXPECT_LE(d.line_from_curve, 0.25 * 1.0001) << "curve " << i;
            EXPECT_LT(ln.size(), 2000u) << "curve " << i;
        }
    }
    // A point and a straight line need no more than their end point.
    EXPECT_EQ(flatten(awkward[5], true, 1.0).size(), 2u);
    EXPECT_EQ(flatten(awkward[4], true, 1.0).size(), 2u);
}

TEST(ConvCurve, QuadraticsAtScalesStayWithinTheTolerance)
{
    const pt q[][3] = {
        {{0, 0}, {100, 200}, {200, 0}}, {{0, 0}, {400, 3}, {-50, 0}}, {{5, 5}, {5, 5}, {90, 7}}};
    for(const auto& c : q)
    {
        for(double scale : {0.5, 1.0, 10.0})
        {
            const deviation d = measure(c, false, flatten(c, false, scale));
            EXPECT_LE(d.curve_from_line, 0.25 / scale * 1.0001);
            EXPECT_LE(d.line_from_curve, 0.25 / scale * 1.0001);
        }
    }
}

// The regular polygon inscribed in a circle of radius r whose sagitta is
// 0.25 px has N = ceil(pi / acos(1 - 0.25 / r)) sides; a bezier_arc circle
// flattened at scale 1 uses at most 1.5 N segments, and keeps the radial
// error within 0.25 px (the cubic's own 2.7e-4 r aside).
TEST(ConvCurve, CirclesNeedAtMostOneAndAHalfTimesTheRegularPolygon)
{
    for(double r : {2.0, 3.0, 4.5, 7.0, 10.0, 25.0, 80.0, 300.0, 1000.0, 12345.0, 1e5})
    {
        bezier_arc arc(17.5, -3.25, r, r, 0.3, 2 * pi);
        conv_curve<bezier_arc> curve(arc);
        const std::vector<out_vertex> v = tuk_test::drain(curve);
        const unsigned segments         = unsigned(v.size() - 1);
        const double regular            = std::ceil(pi / std::acos(1 - 0.25 / r));
        EXPECT_LE(segments, 1.5 * regular) << "r = " << r;
        // Beyond the smallest circles, where whole quarters round up, the
        // adaptive count stays much closer.
        if(r >= 20) { EXPECT_LE(segments, 1.2 * regular) << "r = " << r; }
        double worst = 0;
        for(size_t i = 1; i < v.size(); ++i)
        {
            // The chord's middle is where it lies deepest inside the circle.
            const double mx = (v[i].x + v[i - 1].x) / 2 - 17.5, my = (v[i].y + v[i - 1].y) / 2 + 3.25;
            worst = std::max(worst, r - std::hypot(mx, my));
        }
        EXPECT_LE(worst, 0.25 + 2.8e-4 * r) << "r = " << r;
    }
}

TEST(ConvCurve, FilledCircleCoversItsArea)
{
    // The control polygon alone covers about 23,000 px^2 instead of 20,106.
    const double r = 80;
    bezier_arc arc(120.3, 110.6, r, r, 0.0, 2 * pi);
    conv_curve<bezier_arc> curve(arc);
    rasterizer_scanline_aa<1, 8> ras;
    ras.add_path(curve);
    const tuk_test::coverage_map map = tuk_test::sweep_to_map(ras);
    double area                      = 0;
    for(const auto& a : map.alpha) area += a.second / 255.0;
    // Chords inside the circle lose at most the sagitta along the
    // perimeter; the cover's 8-bit rounding stays within a pixel's worth a
    // row.
    EXPECT_NEAR(area, pi * r * r, 2 * pi * r * 0.25 * 2 / 3 + 2 * r / 255.0 * 2);
    EXPECT_LT(area, pi * r * r + 2 * r / 255.0 * 2);
}

TEST(ConvCurve, AngleToleranceBoundsTheTurnBetweenSegments)
{
    std::mt19937 rng(1616);
    std::uniform_real_distribution<double> coord(-200.0, 200.0);
    const double tolerance = 0.1;
    double worst_turn      = 0;
    for(int i = 0; i < 40; ++i)
    {
        const pt c[4]               = {{coord(rng), coord(rng)},
                                       {coord(rng), coord(rng)},
                                       {coord(rng), coord(rng)},
                                       {coord(rng), coord(rng)}};
        const std::vector<pt> ln    = flatten(c, true, 1.0, tolerance);
        const std::vector<pt> plain = flatten(c, true, 1.0);
        EXPECT_GE(ln.size(), plain.size());
        for(size_t k = 2; k < ln.size(); ++k)
        {
            const double ax = ln[k - 1].x - ln[k - 2].x, ay = ln[k - 1].y - ln[k - 2].y;
            const double bx = ln[k].x - ln[k - 1].x, by = ln[k].y - ln[k - 1].y;
            // Segments shorter than the distance tolerance are exempt.
            if(std::hypot(ax, ay) <= 0.25 || std::hypot(bx, by) <= 0.25) continue;
            const double turn = std::fabs(std::atan2(ax * by - ay * bx, ax * bx + ay * by));
            EXPECT_LE(turn, tolerance * 1.000001) << "curve " << i << " segment " << k;
            worst_turn = std::max(worst_turn, turn);
        }
        const deviation d = measure(c, true, ln);
        EXPECT_LE(d.curve_from_line, 0.25 * 1.0001);
    }
    // Each piece's cone is at most half the tolerance wide, and a chord
    // points about the middle of its piece's cone, so the turns found stay
    // near half the tolerance: a cone allowed the whole tolerance shows.
    EXPECT_LT(worst_turn, 0.75 * tolerance);
    std::printf("largest turn between segments: %.4f (tolerance %.2f)\n", worst_turn, tolerance);
}

TEST(ConvCurve, CuspLimitStopsSubdivisionAroundACusp)
{
    // The cusp of awkward[0] (at its t = 1/2, the point (150, 225)) moved
    // off the halving points: the part up to t = 0.8, by de Casteljau, has
    // it at t = 0.625.
    const pt* whole = awkward[0];
    const double s  = 0.8;
    auto lerp       = [s](pt a, pt b) { return pt{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y)}; };
    const pt a1 = lerp(whole[0], whole[1]), a2 = lerp(whole[1], whole[2]), a3 = lerp(whole[2], whole[3]);
    const pt b1 = lerp(a1, a2), b2 = lerp(a2, a3);
    const pt cusp[4]   = {whole[0], a1, b1, lerp(b1, b2)};
    const double scale = 0.05, tolerance = 0.25 / scale;
    const std::vector<pt> without = flatten(cusp, true, scale, 0.05, 0.0);
    const std::vector<pt> with    = flatten(cusp, true, scale, 0.05, 0.5);
    EXPECT_LT(with.size(), without.size());
    const deviation d = measure(cusp, true, with);
    EXPECT_LE(d.curve_from_line, tolerance * 1.0001);
    EXPECT_LT(distance_to_polyline({150, 225}, with), tolerance * 1.0001);
}

TEST(ConvCurve, HostileInputGivesBoundedOutput)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct hostile
    {
        pt c[4];
        double scale;
        unsigned most; // points at most, the move_to included
    };
    const unsigned bound  = curve_flattener::max_curve_points + 1;
    const hostile cases[] = {
        {{{0, 0}, {nan, 1}, {2, 2}, {3, 0}}, 1.0, 2},
        {{{0, 0}, {1, inf}, {2, 2}, {3, 0}}, 1.0, 2},
        {{{0, 0}, {1, 1}, {2, 2}, {-inf, 0}}, 1.0, 2},
        {{{0, 0}, {1e300, -1e300}, {-1e300, 1e300}, {1e300, 1e300}}, 1.0, bound},
        {{{1.7e308, -1.7e308}, {-1.7e308, 1.7e308}, {1.7e308, 1.7e308}, {-1.7e308, 0}}, 1.0, bound},
        {{{0, 0}, {100, 100}, {200, -100}, {300, 0}}, 0.0, bound},
        {{{0, 0}, {100, 100}, {200, -100}, {300, 0}}, -3.0, bound},
        {{{0, 0}, {100, 100}, {200, -100}, {300, 0}}, nan, bound},
        {{{0, 0}, {100, 100}, {200, -100}, {300, 0}}, inf, bound},
        {{{0, 0}, {100, 100}, {200, -100}, {300, 0}}, 1e-300, 2},
    };
    for(const hostile& h : cases)
    {
        for(double angle : {0.0, 0.1})
        {
            const std::vector<pt> ln = flatten(h.c, true, h.scale, angle);
            EXPECT_LE(ln.size(), h.most) << h.c[1].x << " scale " << h.scale;
            EXPECT_GE(ln.size(), 2u);
        }
    }
}

TEST(ConvCurve, CommandsAroundCurves)
{
    path_storage ps;
    ps.move_to(10, 20);
    ps.line_to(30, 20);
    ps.curve3(40, 40, 50, 20);
    ps.end_poly(flag_close);
    ps.curve4(0, 50, 20, 50, 30, 30); // after the close: from the start (10, 20)
    ps.move_to(100, 100);
    conv_curve<path_storage> curve(ps);
    const std::vector<out_vertex> v = tuk_test::drain(curve);
    ASSERT_GT(v.size(), 8u);
    EXPECT_EQ(v[0].cmd, unsigned(cmd_move_to));
    EXPECT_EQ(v[1].cmd, unsigned(cmd_line_to));
    size_t i = 2;
    while(i < v.size() && !is_end_poly_cmd(v[i].cmd))
    {
        EXPECT_EQ(v[i].cmd, unsigned(cmd_line_to));
        // Points of the quadratic lie below its control point's height.
        EXPECT_LE(v[i].y, 30.0 + 1e-9);
        EXPECT_GE(v[i].x, 30.0);
        ++i;
    }
    ASSERT_LT(i, v.size());
    EXPECT_GT(i, 4u); // flattened into several segments
    EXPECT_EQ(v[i - 1].x, 50);
    EXPECT_EQ(v[i - 1].y, 20);
    EXPECT_EQ(v[i].cmd, unsigned(cmd_end_poly | flag_close));
    // The cubic after the close starts at (10, 20): its first point is near
    // it, on the way to the control (0, 50).
    ++i;
    ASSERT_LT(i, v.size());
    EXPECT_LT(std::hypot(v[i].x - 10, v[i].y - 20), 10.0);
    EXPECT_LT(v[i].x, 10.0);
    EXPECT_EQ(v.back().cmd, unsigned(cmd_move_to));
    EXPECT_EQ(v[v.size() - 2].x, 30);
    EXPECT_EQ(v[v.size() - 2].y, 30);
}

TEST(ConvCurve, MalformedCurvesPassAsPlainVertices)
{
    // A curve3 run cut by a line_to, and a curve with no point before it.
    path_storage ps;
    ps.add_vertex(5, 6, cmd_curve4); // no current point
    ps.add_vertex(7, 8, cmd_curve4);
    ps.add_vertex(9, 10, cmd_curve4);
    ps.add_vertex(11, 12, cmd_curve3);
    ps.line_to(13, 14);
    conv_curve<path_storage> curve(ps);
    const std::vector<out_vertex> v = tuk_test::drain(curve);
    const out_vertex expected[]     = {{cmd_move_to, 5, 6},
                                       {cmd_line_to, 7, 8},
                                       {cmd_line_to, 9, 10},
                                       {cmd_line_to, 11, 12},
                                       {cmd_line_to, 13, 14}};
    ASSERT_EQ(v.size(), 5u);
    for(size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(v[i].cmd, expected[i].cmd) << i;
        EXPECT_EQ(v[i].x, expected[i].x) << i;
        EXPECT_EQ(v[i].y, expected[i].y) << i;
    }
    // The same after a rewind.
    EXPECT_EQ(tuk_test::drain(curve).size(), 5u);
}

TEST(ConvCurve, FlatteningAllocatesNothing)
{
    path_storage ps;
    ps.move_to(0, 0);
    for(int i = 0; i < 20; ++i) ps.curve4(i * 30 + 10, 100, i * 30 + 20, -100, i * 30 + 30, 0);
    conv_curve<path_storage> curve(ps);
    curve.angle_tolerance(0.05);
    tuk_test::allocation_scope scope;
    size_t count = 0;
    double x, y;
    curve.rewind(0);
    while(!is_stop_cmd(curve.vertex(&x, &y))) ++count;
    EXPECT_GT(count, 100u);
    EXPECT_EQ(scope.count(), 0u);
}

TEST(ConvTransform, RoundTripThroughTheInverse)
{
    path_storage ps;
    ps.move_to(1.5, -2.25);
    ps.line_to(300, 7);
    ps.curve3(40, 80, -20, 10);
    ps.curve4(3, 4, 5, 6, 7, 8);
    ps.end_poly(flag_close | flag_ccw);
    const unsigned second_id = ps.start_new_path();
    ps.move_to(9, 9);
    trans_affine m(1.5, 0.4, -0.7, 2.25, 30.5, -12.75);
    trans_affine inverse = m;
    inverse.invert();
    conv_transform<path_storage> there(ps, m);
    conv_transform<conv_transform<path_storage>> back(there, inverse);
    const std::vector<out_vertex> original = tuk_test::drain(ps, 0);
    const std::vector<out_vertex> mapped   = tuk_test::drain(there, 0);
    const std::vector<out_vertex> returned = tuk_test::drain(back, 0);
    ASSERT_EQ(mapped.size(), original.size());
    ASSERT_EQ(returned.size(), original.size());
    for(size_t i = 0; i < original.size(); ++i)
    {
        EXPECT_EQ(mapped[i].cmd, original[i].cmd);
        EXPECT_EQ(returned[i].cmd, original[i].cmd);
        EXPECT_NEAR(returned[i].x, original[i].x, 1e-12 * 300);
        EXPECT_NEAR(returned[i].y, original[i].y, 1e-12 * 300);
        if(is_vertex_cmd(original[i].cmd))
        {
            // The forward map by the formula x' = a x + c y + e, y' = b x + d y + f.
            EXPECT_NEAR(mapped[i].x, 1.5 * original[i].x - 0.7 * original[i].y + 30.5, 1e-12 * 1000);
            EXPECT_NEAR(mapped[i].y, 0.4 * original[i].x + 2.25 * original[i].y - 12.75, 1e-12 * 1000);
        }
        else
        {
            EXPECT_EQ(mapped[i].x, original[i].x); // end_poly carries no point
        }
    }
    // The second path, from its own id.
    const std::vector<out_vertex> second = tuk_test::drain(there, second_id);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(second[0].x, 1.5 * 9 - 0.7 * 9 + 30.5, 1e-12);
}

TEST(ConvTransform, CurvesFlattenedAfterAScaleKeepTheDeviceTolerance)
{
    // A small quadratic scaled up 20 times and flattened in device units.
    const pt c[3] = {{0, 0}, {5, 10}, {10, 0}};
    path_storage ps;
    ps.move_to(c[0].x, c[0].y);
    ps.curve3(c[1].x, c[1].y, c[2].x, c[2].y);
    trans_affine m = affine_scaling(20, 20);
    conv_transform<path_storage> scaled(ps, m);
    conv_curve<conv_transform<path_storage>> curve(scaled);
    std::vector<pt> ln;
    for(const out_vertex& v : tuk_test::drain(curve)) ln.push_back({v.x, v.y});
    const pt big[3]   = {{0, 0}, {100, 200}, {200, 0}};
    const deviation d = measure(big, false, ln);
    EXPECT_LE(d.curve_from_line, 0.25 * 1.0001);
    EXPECT_GT(ln.size(), 10u);
}

// Cubics whose second difference falls from a at the start to 0 at the end
// (P2 halfway between P1 and P3), scanned in size so that the step counts
// cross every threshold: where the bound is tight, a bound taken at the
// wrong place inside the steps lets the first step stray beyond the
// tolerance; and the counts stay at the fewest equal steps that keep it
// (found by measuring), or one more.
TEST(ConvCurve, StepCountsAtTheirThresholds)
{
    unsigned total = 0, fewest_total = 0;
    for(int i = 0; i < 120; ++i)
    {
        const double k           = 1.0 + 0.2 * i;
        const pt c[4]            = {{0, 0}, {0, k}, {0.5 * 24, 0.5 * k}, {24, 0}};
        const std::vector<pt> ln = flatten(c, true, 1.0);
        const deviation d        = measure(c, true, ln);
        EXPECT_LE(d.curve_from_line, 0.25 * 1.0001) << "k = " << k;
        // The fewest equal parameter steps within the tolerance, searched
        // from three below the count found (fewer would fail anyway).
        const unsigned found = unsigned(ln.size() - 1);
        unsigned fewest      = found > 3 ? found - 3 : 1;
        for(;; ++fewest)
        {
            std::vector<pt> even;
            for(unsigned s = 0; s <= fewest; ++s) even.push_back(cubic_at(c, double(s) / fewest));
            if(measure(c, true, even).curve_from_line <= 0.25) break;
            ASSERT_LT(fewest, 100u);
        }
        const unsigned segments = unsigned(ln.size() - 1);
        EXPECT_LE(segments, fewest + 1) << "k = " << k;
        total += segments;
        fewest_total += fewest;
    }
    EXPECT_LE(total, fewest_total * 1.15);
    std::printf("threshold scan: %u segments, %u at the fewest equal steps\n", total, fewest_total);
}
