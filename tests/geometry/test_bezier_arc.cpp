// Curves and arcs: smooth and relative curve vertices, arc_to cases, the
// radial error of the cubic quarter arc, and the SVG endpoint-to-centre
// conversion checked against an independently computed ellipse.
#include "tuk_bezier_arc.h"
#include "tuk_path_storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tuk;

namespace
{
    using tuk::pi;

    struct stored
    {
        double x, y;
        unsigned cmd;
    };

    std::vector<stored> contents(const path_storage& ps)
    {
        std::vector<stored> out;
        for(unsigned i = 0; i < ps.size(); ++i)
        {
            stored s;
            s.cmd = ps.vertex_at(i, &s.x, &s.y);
            out.push_back(s);
        }
        return out;
    }

    // Point of the cubic Bezier p[0..7] at t.
    void bezier_point(const double* p, double t, double* x, double* y)
    {
        const double u  = 1 - t;
        const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        *x = b0 * p[0] + b1 * p[2] + b2 * p[4] + b3 * p[6];
        *y = b0 * p[1] + b1 * p[3] + b2 * p[5] + b3 * p[7];
    }

    // The largest relative radial error of a cubic quarter circle, reached
    // at its quarter points: about 2.7253e-4.
    const double quarter_arc_radial_error = 2.73e-4;
}

TEST(Curves, SmoothQuadraticReflectsOnlyAfterACurve)
{
    path_storage ps;
    ps.move_to(0, 0);
    ps.curve3(10, 10); // the previous command is a move_to: control = current point
    std::vector<stored> v = contents(ps);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1].x, 0);
    EXPECT_EQ(v[1].y, 0);
    EXPECT_EQ(v[1].cmd, unsigned(cmd_curve3));
    EXPECT_EQ(v[2].x, 10);

    path_storage q;
    q.move_to(0, 0);
    q.curve3(4, 7, 10, 0);
    q.curve3(20, 0); // reflection of (4, 7) about (10, 0); x and y differ
    v = contents(q);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[3].x, 16);
    EXPECT_EQ(v[3].y, -7);

    path_storage c;
    c.move_to(0, 0);
    c.curve4(1, 2, 3, 4, 5, 6);
    c.curve4(9, 9, 10, 10); // first control: reflection of (3, 4) about (5, 6)
    v = contents(c);
    ASSERT_EQ(v.size(), 7u);
    EXPECT_EQ(v[4].x, 7);
    EXPECT_EQ(v[4].y, 8);
    EXPECT_EQ(v[6].cmd, unsigned(cmd_curve4));

    // The test looks at the second-to-last command only: after a line_to
    // that follows a curve, the previous vertex is the curve's end point.
    path_storage l;
    l.move_to(0, 0);
    l.curve3(5, 5, 10, 0);
    l.line_to(20, 0);
    l.curve3(30, 0);
    v = contents(l);
    EXPECT_EQ(v[4].x, 30); // reflection of (10, 0) about (20, 0)
    EXPECT_EQ(v[4].y, 0);

    path_storage empty;
    empty.curve3(1, 1);
    empty.curve4(1, 1, 2, 2);
    EXPECT_EQ(empty.size(), 0u);
    empty.move_to(0, 0);
    empty.end_poly(flag_close);
    empty.curve3(1, 1);
    EXPECT_EQ(empty.size(), 2u);
}

// Every relative form, the smooth ones included, from current points whose
// x and y differ: each point is the current point plus its offset, and a
// smooth form's first control point the reflection of the previous one.
TEST(Curves, RelativeFormsUseTheSameCurrentPoint)
{
    path_storage ps;
    ps.move_to(100, 40);
    ps.curve3_rel(5, 7, 10, -3); // control (105, 47), end (110, 37)
    ps.curve3_rel(8, 2);         // control: (105, 47) reflected about (110, 37)
    ps.curve4_rel(1, 3, 2, 5, 4, 6);
    ps.curve4_rel(3, -2, 6, 1); // first control: (120, 44) reflected about (122, 45)
    const double expected[][2]  = {{100, 40}, {105, 47}, {110, 37}, {115, 27}, {118, 39}, {119, 42},
                                   {120, 44}, {122, 45}, {124, 46}, {125, 43}, {128, 46}};
    const unsigned commands[]   = {cmd_move_to, cmd_curve3, cmd_curve3, cmd_curve3, cmd_curve3, cmd_curve4,
                                   cmd_curve4,  cmd_curve4, cmd_curve4, cmd_curve4, cmd_curve4};
    const std::vector<stored> v = contents(ps);
    ASSERT_EQ(v.size(), 11u);
    for(size_t i = 0; i < v.size(); ++i)
    {
        EXPECT_EQ(v[i].x, expected[i][0]) << "vertex " << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << "vertex " << i;
        EXPECT_EQ(v[i].cmd, commands[i]) << "vertex " << i;
    }

    path_storage none;
    none.curve4_rel(1, 1, 2, 2, 3, 3); // no current point: numbers used unchanged
    const std::vector<stored> w = contents(none);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[2].x, 3);
}

TEST(Arcs, ArcToWithoutCurrentPointMovesThere)
{
    path_storage ps;
    ps.arc_to(50, 50, 0, false, true, 100, 0);
    std::vector<stored> v = contents(ps);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].cmd, unsigned(cmd_move_to));
    EXPECT_EQ(v[0].x, 100);
}

TEST(Arcs, HalfCircle)
{
    path_storage ps;
    ps.move_to(0, 0);
    ps.arc_to(50, 50, 0, false, true, 100, 0);
    const std::vector<stored> v = contents(ps);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[1].cmd, unsigned(cmd_line_to));
    EXPECT_EQ(v[1].x, 0);
    EXPECT_EQ(v[1].y, 0);
    const double k          = 50 * 4.0 / 3.0 * std::tan(pi / 8); // 27.614
    const double want[6][2] = {{0, -k}, {50 - k, -50}, {50, -50}, {50 + k, -50}, {100, -k}, {100, 0}};
    for(int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(v[2 + i].cmd, unsigned(cmd_curve4));
        EXPECT_NEAR(v[2 + i].x, want[i][0], 1e-9) << i;
        EXPECT_NEAR(v[2 + i].y, want[i][1], 1e-9) << i;
    }
    EXPECT_NEAR(k, 27.614, 1e-3);
    EXPECT_EQ(v[7].x, 100); // exactly
    EXPECT_EQ(v[7].y, 0);
}

TEST(Arcs, DegenerateArcs)
{
    {
        // Radii far too small: a single line_to.
        path_storage ps;
        ps.move_to(0, 0);
        ps.arc_to(1, 1, 0, false, true, 100, 0);
        const std::vector<stored> v = contents(ps);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[1].cmd, unsigned(cmd_line_to));
        EXPECT_EQ(v[1].x, 100);
    }
    {
        // Zero radius: line_to; coincident end points: nothing.
        path_storage ps;
        ps.move_to(0, 0);
        ps.arc_to(0, 5, 0, false, true, 10, 0);
        EXPECT_EQ(ps.size(), 2u);
        ps.arc_to(5, 5, 0, false, true, 10, 0);
        EXPECT_EQ(ps.size(), 2u);
    }
    {
        // Radii merely too small are enlarged: a half ellipse through both points.
        path_storage ps;
        ps.move_to(0, 0);
        ps.arc_to(20, 20, 0, false, true, 100, 0);
        const std::vector<stored> v = contents(ps);
        ASSERT_EQ(v.size(), 8u);
        EXPECT_NEAR(v[4].x, 50, 1e-9);
        EXPECT_NEAR(v[4].y, -50, 1e-9);
    }
    {
        // Negative radii act as their absolute values.
        path_storage a, b;
        a.move_to(0, 0);
        a.arc_to(-30, -40, 0.3, true, false, 20, 10);
        b.move_to(0, 0);
        b.arc_to(30, 40, 0.3, true, false, 20, 10);
        const std::vector<stored> va = contents(a), vb = contents(b);
        ASSERT_EQ(va.size(), vb.size());
        for(size_t i = 0; i < va.size(); ++i)
        {
            EXPECT_EQ(va[i].x, vb[i].x);
            EXPECT_EQ(va[i].y, vb[i].y);
        }
    }
    {
        // arc_rel: end point relative to the current point.
        path_storage a, b;
        a.move_to(10, 10);
        a.arc_rel(50, 50, 0, false, true, 100, 0);
        b.move_to(10, 10);
        b.arc_to(50, 50, 0, false, true, 110, 10);
        EXPECT_EQ(a.size(), b.size());
        double x, y;
        a.last_vertex(&x, &y);
        EXPECT_EQ(x, 110);
    }
}

TEST(Arcs, BezierArcSegmentsAndClamping)
{
    bezier_arc never;
    double x, y;
    never.rewind(0);
    EXPECT_EQ(never.vertex(&x, &y), unsigned(cmd_stop));

    struct case_t
    {
        double sweep;
        unsigned coords;
    } cases[] = {{2 * pi, 26}, {3 * pi, 26}, {-3 * pi, 26}, {pi / 2, 8},   {pi / 2 + 1e-9, 14},
                 {-pi, 14},    {0.1, 8},     {pi, 14},      {1.5 * pi, 20}};
    for(const case_t& c : cases)
    {
        bezier_arc arc(0, 0, 10, 10, 0.25, c.sweep);
        EXPECT_EQ(arc.num_vertices(), c.coords) << c.sweep;
        arc.rewind(0);
        unsigned n = 0;
        unsigned cmd;
        while(!is_stop_cmd(cmd = arc.vertex(&x, &y)))
        {
            EXPECT_EQ(cmd, n == 0 ? unsigned(cmd_move_to) : unsigned(cmd_curve4));
            ++n;
        }
        EXPECT_EQ(2 * n, c.coords);
        // Segment end points lie exactly on the circle; the last one at the
        // clamped sweep.
        const double* p = arc.vertices();
        for(unsigned i = 0; i < c.coords; i += 6) EXPECT_NEAR(std::hypot(p[i], p[i + 1]), 10, 1e-12);
        const double sweep = std::max(-2 * pi, std::min(2 * pi, c.sweep));
        EXPECT_NEAR(p[c.coords - 2], 10 * std::cos(0.25 + sweep), 1e-12);
        EXPECT_NEAR(p[c.coords - 1], 10 * std::sin(0.25 + sweep), 1e-12);
    }
}

TEST(Arcs, ZeroSweepGivesAPointNotNaN)
{
    double curve[8];
    arc_to_bezier(3, 4, 10, 5, 0.5, 0.0, curve);
    for(int i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ(curve[2 * i], 3 + 10 * std::cos(0.5));
        EXPECT_DOUBLE_EQ(curve[2 * i + 1], 4 + 5 * std::sin(0.5));
    }
    // End points so close that the computed sweep rounds to zero.
    path_storage ps;
    ps.move_to(1, 1);
    ps.arc_to(1, 1, 0, false, true, 1 + 1e-17, 1);
    for(unsigned i = 0; i < ps.size(); ++i)
    {
        double x, y;
        ps.vertex_at(i, &x, &y);
        EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << i;
    }
}

TEST(Arcs, QuarterArcRadialError)
{
    // Circle and ellipse quarter arcs at several start angles; the cubic is
    // an affine image of the circular one, so the error is relative to the
    // normalised radius.
    double max_error        = 0;
    const double starts[]   = {0, 0.3, -1.2, 2.5, 10};
    const double radii[][2] = {{1, 1}, {50, 50}, {80, 20}};
    for(double start : starts)
    {
        for(const auto& r : radii)
        {
            double curve[8];
            arc_to_bezier(5, -7, r[0], r[1], start, pi / 2, curve);
            EXPECT_NEAR(curve[0], 5 + r[0] * std::cos(start), 1e-12 * r[0]);
            EXPECT_NEAR(curve[7], -7 + r[1] * std::sin(start + pi / 2), 1e-12 * r[1]);
            for(int k = 0; k <= 1000; ++k)
            {
                double x, y;
                bezier_point(curve, k / 1000.0, &x, &y);
                const double e = std::hypot((x - 5) / r[0], (y + 7) / r[1]) - 1;
                EXPECT_LE(std::fabs(e), quarter_arc_radial_error);
                max_error = std::max(max_error, std::fabs(e));
                // ... and the sample lies within the quarter it approximates.
                const double a   = std::atan2((y + 7) / r[1], (x - 5) / r[0]);
                const double rel = std::remainder(a - start, 2 * pi);
                EXPECT_GE(rel, -1e-9);
                EXPECT_LE(rel, pi / 2 + 1e-9);
            }
        }
    }
    EXPECT_GT(max_error, 2.7e-4); // the known figure, not a looser one
}

TEST(Arcs, SvgConversionRoundTrips)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> coord(-100, 100), radius(1, 120), rotation(-pi, pi);
    for(int trial = 0; trial < 2000; ++trial)
    {
        const double x0 = coord(rng), y0 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        const double rx = radius(rng), ry = radius(rng), angle = rotation(rng);
        const bool large_arc = trial & 1, sweep = trial & 2;
        bezier_arc_svg arc(x0, y0, (trial & 4) ? -rx : rx, ry, angle, large_arc, sweep, x2, y2);
        const unsigned n = arc.num_vertices();
        const double* p  = arc.vertices();
        ASSERT_GE(n, 8u);
        ASSERT_EQ((n - 2) % 6, 0u);
        EXPECT_EQ(p[0], x0);
        EXPECT_EQ(p[1], y0);
        EXPECT_EQ(p[n - 2], x2);
        EXPECT_EQ(p[n - 1], y2);

        // Into the frame where the ellipse is a circle: rotate by -angle,
        // divide by the radii.
        const double ca = std::cos(angle), sa = std::sin(angle);
        auto normalise = [&](double x, double y, double* u, double* v)
        {
            *u = (ca * x + sa * y) / rx;
            *v = (-sa * x + ca * y) / ry;
        };
        double u0, v0, u2, v2;
        normalise(x0, y0, &u0, &v0);
        normalise(x2, y2, &u2, &v2);
        const double mu = (u0 + u2) / 2, mv = (v0 + v2) / 2;
        const double h = std::hypot(u2 - u0, v2 - v0) / 2;
        // The circle: radius 1 if it reaches both points, else the half chord.
        const double lambda = std::max(1.0, h);
        EXPECT_EQ(arc.radii_valid(), h * h <= 10) << h;
        const double off = std::sqrt(std::max(0.0, lambda * lambda - h * h));
        const double pu = -(v2 - v0) / (2 * h), pv = (u2 - u0) / (2 * h);
        // A counter-clockwise arc shorter than a half turn has its centre on
        // the left of the chord; the other cases follow by symmetry.
        const double side = (large_arc == sweep) ? -1 : 1;
        const double cu = mu + side * off * pu, cv = mv + side * off * pv;

        double turned = 0, prev = std::atan2(v0 - cv, u0 - cu);
        for(unsigned s = 0; s + 2 < n; s += 6)
        {
            for(int k = 1; k <= 32; ++k)
            {
                double x, y, u, v;
                bezier_point(p + s, k / 32.0, &x, &y);
                normalise(x, y, &u, &v);
                const double r = std::hypot(u - cu, v - cv);
                EXPECT_NEAR(r, lambda, quarter_arc_radial_error * lambda + 1e-7) << trial;
                const double a = std::atan2(v - cv, u - cu);
                turned += std::remainder(a - prev, 2 * pi);
                prev = a;
            }
        }
        if(h < 1 - 1e-6)
        {
            EXPECT_EQ(turned > 0, sweep) << trial;
            EXPECT_EQ(std::fabs(turned) > pi, large_arc) << trial;
        }
        else { EXPECT_NEAR(std::fabs(turned), pi, 1e-3) << trial; }
    }
}

TEST(Arcs, PathArcToEndsExactlyAndKeepsTheCurrentPoint)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> coord(-100, 100), radius(20, 200), rotation(-pi, pi);
    for(int trial = 0; trial < 200; ++trial)
    {
        path_storage ps;
        const double x0 = coord(rng), y0 = coord(rng), x = coord(rng), y = coord(rng);
        ps.move_to(x0, y0);
        ps.arc_to(radius(rng), radius(rng), rotation(rng), trial & 1, trial & 2, x, y);
        const std::vector<stored> v = contents(ps);
        ASSERT_GE(v.size(), 2u);
        EXPECT_EQ(v[1].cmd, unsigned(cmd_line_to));
        if(v.size() > 2)
        {
            EXPECT_EQ(v[1].x, x0);
            EXPECT_EQ(v[1].y, y0);
            EXPECT_EQ((v.size() - 2) % 3, 0u);
            for(size_t i = 2; i < v.size(); ++i) EXPECT_EQ(v[i].cmd, unsigned(cmd_curve4));
        }
        EXPECT_EQ(v.back().x, x);
        EXPECT_EQ(v.back().y, y);
    }
}

TEST(Arcs, NonFiniteInputTerminates)
{
    const double nan      = std::nan("");
    const double inf      = INFINITY;
    const double values[] = {nan, inf, -inf, 1e308, 0};
    for(double v : values)
    {
        bezier_arc a(0, 0, 1, 1, v, 1);
        EXPECT_LE(a.num_vertices(), 26u);
        bezier_arc b(0, 0, 1, 1, 0, v);
        EXPECT_LE(b.num_vertices(), 26u);
        for(int which = 0; which < 5; ++which)
        {
            double args[5] = {10, 10, 0.3, 15, 5}; // rx, ry, angle, x, y
            args[which]    = v;
            path_storage ps;
            ps.move_to(0, 0);
            ps.arc_to(args[0], args[1], args[2], true, true, args[3], args[4]);
            EXPECT_LE(ps.size(), 14u);
        }
    }
}
