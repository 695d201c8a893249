// Caps and joins: worked cases, and invariants that hold for any geometry
// (round points at half the width, miter tips on both offset lines, cut
// miters symmetric about the corner), plus the bound on round point counts.
#include "tuk_vcgen_stroke.h"

#include "stroke_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace tuk;
using stroke_test::measured;

namespace
{
    typedef pod_deque<point_type, 6> points;

    using tuk::pi;

    std::vector<point_type> as_vector(const points& p)
    {
        std::vector<point_type> out;
        for(unsigned i = 0; i < p.size(); ++i) out.push_back(p[i]);
        return out;
    }

    void expect_points(const points& got, std::vector<point_type> want, double tol = 1e-12)
    {
        ASSERT_EQ(got.size(), want.size());
        for(unsigned i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR(got[i].x, want[i].x, tol) << "point " << i;
            EXPECT_NEAR(got[i].y, want[i].y, tol) << "point " << i;
        }
    }

    // Join at p1 of p0 -> p1 -> p2 with the generator's default limits.
    points join(double x0, double y0, double x1, double y1, double x2, double y2, double w, line_join_e lj,
                line_join_e ij = join_miter_bevel, double limit = 4.0, double inner_limit = 1.015625,
                double scale = 1.0)
    {
        points out;
        const vertex_dist p0 = measured(x0, y0, x1, y1);
        const vertex_dist p1 = measured(x1, y1, x2, y2);
        const vertex_dist p2(x2, y2);
        stroke_calc_join(out, p0, p1, p2, p0.dist, p1.dist, w, lj, ij, limit, inner_limit, scale);
        return out;
    }

    points cap(double x0, double y0, double x1, double y1, double w, line_cap_e lc, double scale = 1.0)
    {
        points out;
        const vertex_dist p0 = measured(x0, y0, x1, y1);
        stroke_calc_cap(out, p0, vertex_dist(x1, y1), p0.dist, lc, w, scale);
        return out;
    }

    // Arc points (all but the exact end point) of an angle theta at the
    // given w * scale, counted by the definition: the angles a, a + step, ...
    // short of the end. Valid away from exact multiples of the step.
    unsigned expected_arc_points(double theta, double w_times_scale)
    {
        return unsigned(std::ceil(theta * w_times_scale));
    }
}

TEST(StrokeCaps, ButtAndSquare)
{
    expect_points(cap(0, 0, 10, 0, 1, cap_butt), {{0, 1}, {0, -1}});
    expect_points(cap(0, 0, 10, 0, 1, cap_square), {{-1, 1}, {-1, -1}});
    // The far end, walked back: the same shape turned by a half turn.
    expect_points(cap(10, 0, 0, 0, 1, cap_square), {{11, -1}, {11, 1}});
    // A diagonal square cap extends by w along the segment.
    const points sq = cap(0, 0, 3, 4, 5, cap_square);
    for(unsigned i = 0; i < 2; ++i)
    {
        // Projected on the direction (0.6, 0.8), each point sits at -w.
        EXPECT_NEAR(sq[i].x * 0.6 + sq[i].y * 0.8, -5, 1e-12);
        EXPECT_NEAR(std::fabs(-sq[i].x * 0.8 + sq[i].y * 0.6), 5, 1e-12);
    }
}

TEST(StrokeCaps, ValuesOutsideTheEnumeratorsAreButt)
{
    const points butt = cap(0, 0, 10, 0, 1, cap_butt);
    const points odd  = cap(0, 0, 10, 0, 1, static_cast<line_cap_e>(7));
    expect_points(odd, as_vector(butt), 0);
    const points negative = cap(0, 0, 10, 0, 1, static_cast<line_cap_e>(-1));
    expect_points(negative, as_vector(butt), 0);
}

TEST(StrokeCaps, RoundCapOfTheDemoStroke)
{
    const points rc = cap(0, 0, 10, 0, 3, cap_round);
    ASSERT_EQ(rc.size(), 11u);      // 10 arc points at steps of 1/3 radian, plus the end point
    EXPECT_NEAR(rc[0].x, 0, 1e-12); // starts on the far side p0 + (-dx1, dy1)
    EXPECT_NEAR(rc[0].y, 3, 1e-12);
    EXPECT_EQ(rc[10].x, 0); // ends exactly at p0 + (dx1, -dy1)
    EXPECT_EQ(rc[10].y, -3);
    for(unsigned i = 0; i < rc.size(); ++i)
    {
        EXPECT_NEAR(std::hypot(rc[i].x, rc[i].y), 3, 1e-12) << i;
        EXPECT_LE(rc[i].x, 1e-12) << "behind p0, away from p1";
        if(i + 1 < 10)
        {
            const double turn = std::atan2(rc[i].x * rc[i + 1].y - rc[i].y * rc[i + 1].x,
                                           rc[i].x * rc[i + 1].x + rc[i].y * rc[i + 1].y);
            EXPECT_NEAR(turn, 1.0 / 3, 1e-12) << i;
        }
    }
}

TEST(StrokeCaps, RoundPointsLieAtHalfWidthForAnyDirection)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-100, 100), uw(0.05, 40), us(0.2, 5);
    for(int trial = 0; trial < 300; ++trial)
    {
        const double x0 = u(rng), y0 = u(rng), x1 = u(rng), y1 = u(rng);
        const double w = uw(rng), scale = us(rng);
        const points rc = cap(x0, y0, x1, y1, w, cap_round, scale);
        EXPECT_EQ(rc.size(), expected_arc_points(pi, w * scale) + 1) << w * scale;
        // The cap bulges away from p1.
        const double ux = (x1 - x0) / stroke_test::distance(x0, y0, x1, y1);
        const double uy = (y1 - y0) / stroke_test::distance(x0, y0, x1, y1);
        for(unsigned i = 0; i < rc.size(); ++i)
        {
            EXPECT_NEAR(stroke_test::distance(x0, y0, rc[i].x, rc[i].y), w, 1e-9 * w);
            EXPECT_LE((rc[i].x - x0) * ux + (rc[i].y - y0) * uy, 1e-9 * w);
        }
    }
}

TEST(StrokeJoins, WorkedCases)
{
    // Right angle, outer side: offset lines y = -1 and x = 11.
    expect_points(join(0, 0, 10, 0, 10, 10, 1, join_miter), {{11, -1}});
    // The same turn walked back is the inner side: bevelled past 1.015625.
    expect_points(join(10, 10, 10, 0, 0, 0, 1, join_miter), {{9, 0}, {10, 1}});
    // Inner side with another inner join: cut where the miter reaches the limit.
    {
        const double k = 1.015625 / std::sqrt(2.0);
        expect_points(join(10, 10, 10, 0, 0, 0, 1, join_miter, join_round), {{9, 0 + k}, {10 - k, 1}});
    }
    // Collinear: b and c coincide, one point.
    expect_points(join(0, 0, 5, 0, 10, 0, 2, join_miter), {{5, -2}});
    expect_points(join(0, 0, 5, 0, 10, 0, 2, join_round), {{5, -2}});
    expect_points(join(0, 0, 5, 0, 10, 0, 2, join_bevel), {{5, -2}});
    // Reversal: a square end pushed forward by limit x w.
    expect_points(join(0, 0, 10, 0, 0, 0, 1, join_miter), {{14, -1}, {14, 1}});
    expect_points(join(0, 0, 10, 0, 0, 0, 1, join_miter_bevel), {{10, -1}, {10, 1}});
    // Round right angle, w = 3: ceil(pi / 2 x 3) = 5 arc points and the end point.
    const points rj = join(0, 0, 10, 0, 10, 10, 3, join_round);
    EXPECT_EQ(rj.size(), 6u);
    EXPECT_EQ(rj[5].x, 13);
    EXPECT_EQ(rj[5].y, 0);
    EXPECT_NEAR(rj[0].x, 10, 1e-12);
    EXPECT_NEAR(rj[0].y, -3, 1e-12);
}

TEST(StrokeJoins, BevelDropsItsSecondPointWhenTheOffsetsAreClose)
{
    struct case_t
    {
        double gap; // |b - c| for w = 1
        unsigned points;
    } cases[] = {{0.2, 1}, {0.24, 1}, {0.26, 2}, {1.0, 2}};
    for(const case_t& c : cases)
    {
        const double theta = 2 * std::asin(c.gap / 2); // left turn: outer side
        const points pts = join(0, 0, 10, 0, 10 + 10 * std::cos(theta), 10 * std::sin(theta), 1, join_bevel);
        ASSERT_EQ(pts.size(), c.points) << c.gap;
        EXPECT_NEAR(pts[0].x, 10, 1e-12);
        EXPECT_NEAR(pts[0].y, -1, 1e-12);
        if(c.points == 2)
        {
            EXPECT_NEAR(stroke_test::distance(pts[0].x, pts[0].y, pts[1].x, pts[1].y), c.gap, 1e-12);
        }
    }
    // Any value outside the enumerators is a bevel too.
    const points odd = join(0, 0, 10, 0, 10, 10, 1, static_cast<line_join_e>(9));
    expect_points(odd, {{10, -1}, {11, 0}});
    const points negative = join(0, 0, 10, 0, 10, 10, 1, static_cast<line_join_e>(-5));
    expect_points(negative, {{10, -1}, {11, 0}});
}

TEST(StrokeJoins, SpikeIsCutAtTheLimit)
{
    // p2 almost back on p0: the tip lies far beyond 4 x w.
    const double w   = 1.5;
    const points pts = join(0, 0, 10, 0, 0, 0.5, w, join_miter);
    ASSERT_EQ(pts.size(), 2u);
    const double d0 = stroke_test::distance(10, 0, pts[0].x, pts[0].y);
    const double d1 = stroke_test::distance(10, 0, pts[1].x, pts[1].y);
    EXPECT_NEAR(d0, d1, 1e-9); // symmetric about the corner
    // Each cut point lies on its own offset line.
    EXPECT_NEAR(pts[0].y, -w, 1e-9);
    EXPECT_NEAR(stroke_test::line_distance(pts[1].x, pts[1].y, 10, 0, -10, 0.5), -w, 1e-9);
    // ... and beyond the corner by the limit along the bisector.
    EXPECT_GT(pts[0].x, 10 + 3.9 * w);
}

TEST(StrokeJoins, InvariantsForRandomTurns)
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> u(-50, 50), uw(0.1, 20), ua(-3.1, 3.1);
    for(int trial = 0; trial < 500; ++trial)
    {
        const double x0 = u(rng), y0 = u(rng), x1 = u(rng), y1 = u(rng);
        const double w       = uw(rng);
        const double len2    = 1 + std::fabs(u(rng));
        const double heading = std::atan2(y1 - y0, x1 - x0) + ua(rng);
        const double x2 = x1 + len2 * std::cos(heading), y2 = y1 + len2 * std::sin(heading);
        const double cross = (y1 - y0) * (x2 - x1) - (x1 - x0) * (y2 - y1);
        const double d1x = x1 - x0, d1y = y1 - y0, d2x = x2 - x1, d2y = y2 - y1;

        // Round join, outer side: every point at w from the vertex.
        if(cross < 0)
        {
            const points rj = join(x0, y0, x1, y1, x2, y2, w, join_round);
            // A turn below 0.001 radians gives the midpoint of the two
            // offset points, cos(0.0005) x w from the vertex.
            const double tol = rj.size() == 1 ? 2e-7 * w : 1e-9 * w;
            for(unsigned i = 0; i < rj.size(); ++i)
            {
                EXPECT_NEAR(stroke_test::distance(x1, y1, rj[i].x, rj[i].y), w, tol);
            }
        }

        // Miter with a limit no turn reaches: the tip lies on both offset
        // lines (at -w, to the right of each segment).
        const points mj = join(x0, y0, x1, y1, x2, y2, w, join_miter, join_miter, 1e9, 1e9);
        if(mj.size() == 1 && std::fabs(cross) > 1e-6)
        {
            EXPECT_NEAR(stroke_test::line_distance(mj[0].x, mj[0].y, x0, y0, d1x, d1y), -w, 1e-7 * (1 + w));
            EXPECT_NEAR(stroke_test::line_distance(mj[0].x, mj[0].y, x1, y1, d2x, d2y), -w, 1e-7 * (1 + w));
        }

        // Miter beyond its limit, cut: both points on their offset lines and
        // at the same distance from the vertex; bevelled: exactly b and c.
        const points cut = join(x0, y0, x1, y1, x2, y2, w, join_miter, join_round, 1.0, 1.0);
        if(cut.size() == 2 && std::fabs(cross) > 1e-6)
        {
            EXPECT_NEAR(stroke_test::line_distance(cut[0].x, cut[0].y, x0, y0, d1x, d1y), -w, 1e-7 * (1 + w));
            EXPECT_NEAR(stroke_test::line_distance(cut[1].x, cut[1].y, x1, y1, d2x, d2y), -w, 1e-7 * (1 + w));
            EXPECT_NEAR(stroke_test::distance(x1, y1, cut[0].x, cut[0].y),
                        stroke_test::distance(x1, y1, cut[1].x, cut[1].y), 1e-7 * (1 + w));
        }
        const points bevel = join(x0, y0, x1, y1, x2, y2, w, join_miter_bevel, join_miter_bevel, 1.0, 1.0);
        if(bevel.size() == 2)
        {
            // b and c: the ends of the two offset segments at the vertex.
            EXPECT_NEAR(stroke_test::distance(x1, y1, bevel[0].x, bevel[0].y), w, 1e-9 * w);
            EXPECT_NEAR(stroke_test::distance(x1, y1, bevel[1].x, bevel[1].y), w, 1e-9 * w);
            EXPECT_NEAR(stroke_test::line_distance(bevel[0].x, bevel[0].y, x0, y0, d1x, d1y), -w,
                        1e-7 * (1 + w));
            EXPECT_NEAR(stroke_test::line_distance(bevel[1].x, bevel[1].y, x1, y1, d2x, d2y), -w,
                        1e-7 * (1 + w));
        }
    }
}

TEST(StrokeJoins, RoundJoinPointCountFollowsTheTurnAngle)
{
    struct case_t
    {
        double turn; // left turn, radians (outer side)
        double w, scale;
    } cases[] = {{pi / 2, 3, 1}, {0.3, 10, 1}, {2.5, 7.3, 0.5}, {1.0003, 1000, 1}, {pi / 3, 1303, 1}};
    for(const case_t& c : cases)
    {
        const points rj = join(0, 0, 10, 0, 10 + 10 * std::cos(c.turn), 10 * std::sin(c.turn), c.w,
                               join_round, join_miter_bevel, 4, 1.015625, c.scale);
        EXPECT_EQ(rj.size(), expected_arc_points(c.turn, c.w * c.scale) + 1) << c.turn << " " << c.w;
    }
}

namespace
{
    // The arc as traced from atan2 angles, point by point: what a round
    // join gives for any turn, without the shortcuts for small turns.
    points traced_arc(double x, double y, double dx1, double dy1, double dx2, double dy2, double w,
                      double scale)
    {
        points out;
        double a1       = std::atan2(dy1, dx1);
        double a2       = std::atan2(dy2, dx2);
        const double da = a1 - a2;
        if(std::fabs(da) < 0.001)
        {
            out.add(point_type((x + x + dx1 + dx2) * 0.5, (y + y + dy1 + dy2) * 0.5));
            return out;
        }
        w                 = std::fabs(w);
        const double step = stroke_arc_step(w, scale);
        if(da > 0.0 && da < pi)
        {
            if(a1 < a2) a2 -= 2 * pi;
            for(; a1 > a2; a1 -= step) out.add(point_type(x + std::cos(a1) * w, y + std::sin(a1) * w));
        }
        else
        {
            if(a1 > a2) a2 += 2 * pi;
            for(; a1 < a2; a1 += step) out.add(point_type(x + std::cos(a1) * w, y + std::sin(a1) * w));
        }
        out.add(point_type(x + dx2, y + dy2));
        return out;
    }
}

// Small turns are decided from cross and dot products instead of angles;
// on both sides of every threshold (the midpoint's 0.001 radians, one
// angle step, the negative x axis where atan2 jumps by 2 pi, a half turn)
// the arc must keep the traced arc's points.
TEST(StrokeJoins, RoundJoinShortcutsKeepTheTracedPoints)
{
    // Half widths whose angle step is over a half turn (0.15), between 1.5
    // and 1.75 half turns (0.2), about two radians (0.5) and short (3, 20).
    const double w_values[]     = {0.15, 0.2, 0.5, 3.0, 20.0};
    const double scales[]       = {0.25, 1.0, 4.0};
    const double start_angles[] = {0.0, 0.7, pi / 2, 2.0, pi, -pi, -pi + 1e-4, pi - 1e-4, -2.5, -pi / 2};
    // Turns include two just either side of the midpoint's 0.001 radians,
    // closer than tan(t) and t differ there.
    std::vector<double> turns = {1e-12,         1e-6,      5e-4,   0.0009999, 0.001 - 2e-10, 0.001,
                                 0.001 + 2e-10, 0.0010001, 0.0011, 0.01,      0.3,           0.78,
                                 0.8,           1.5,       2.0,    3.0,       pi - 1e-9,     pi};
    for(double w : w_values)
    {
        for(double scale : scales)
        {
            // A turn of about one step, on either side of it.
            const double step = 1.0 / (w * scale);
            for(double k : {1.0 - 1e-6, 1.0 + 1e-6, 0.5, 1.99}) turns.push_back(step * k);
            for(double a : start_angles)
            {
                for(double turn : turns)
                {
                    for(double sense : {1.0, -1.0})
                    {
                        const double b   = a + sense * turn;
                        const double dx1 = w * std::cos(a), dy1 = w * std::sin(a);
                        const double dx2 = w * std::cos(b), dy2 = w * std::sin(b);
                        points got;
                        stroke_calc_arc(got, 100.0, 50.0, dx1, dy1, dx2, dy2, w, scale);
                        const points want = traced_arc(100.0, 50.0, dx1, dy1, dx2, dy2, w, scale);
                        SCOPED_TRACE(::testing::Message() << "w " << w << " scale " << scale << " from " << a
                                                          << " turn " << sense * turn);
                        expect_points(got, as_vector(want), 1e-12);
                    }
                }
            }
            turns.resize(turns.size() - 4);
        }
    }
}

// Offsets with signed zeros and no width: atan2 tells +0 from -0, so the
// shortcuts must leave these to the tracing.
TEST(StrokeJoins, RoundJoinOfSignedZerosAndZeroWidthIsTraced)
{
    const double z[] = {0.0, -0.0};
    for(double dx1 : z)
        for(double dy1 : z)
            for(double dx2 : z)
                for(double dy2 : z)
                {
                    points got;
                    stroke_calc_arc(got, 1.0, 2.0, dx1, dy1, dx2, dy2, 0.0, 1.0);
                    expect_points(got, as_vector(traced_arc(1.0, 2.0, dx1, dy1, dx2, dy2, 0.0, 1.0)), 0.0);
                }
    // Exactly on the negative x axis, from above to below: the atan2 angles
    // are pi and -pi, and the arc has only its end point.
    points got;
    stroke_calc_arc(got, 0.0, 0.0, -1.0, 0.0, -1.0, -0.0, 1.0, 1.0);
    expect_points(got, {point_type(-1.0, -0.0)}, 0.0);
}

TEST(StrokeRoundBound, HugeWidthsGiveABoundedNumberOfPoints)
{
    // Ordinary widths keep exactly the counts of the 1 / (w x scale) step ...
    EXPECT_EQ(cap(0, 0, 10, 0, 1000, cap_round).size(), expected_arc_points(pi, 1000) + 1);
    EXPECT_EQ(cap(0, 0, 10, 0, 1303, cap_round).size(), expected_arc_points(pi, 1303) + 1);
    // ... while huge ones stop at 4096 points per half turn.
    const double huge[] = {1e5, 1e9, 1e300, INFINITY};
    for(double w : huge)
    {
        EXPECT_LE(cap(0, 0, 10, 0, w, cap_round).size(), 4098u) << w;
        EXPECT_LE(join(0, 0, 10, 0, 10, 10, w, join_round).size(), 2050u) << w;
        EXPECT_LE(join(0, 0, 10, 0, 0, 1e-3, w, join_round).size(), 4098u) << w;
    }
    // A huge approximation scale is bounded the same way.
    EXPECT_LE(cap(0, 0, 10, 0, 1, cap_round, 1e12).size(), 4098u);
    // Points of a huge cap still lie on its circle.
    const points big = cap(0, 0, 10, 0, 1e6, cap_round);
    for(unsigned i = 0; i < big.size(); i += 101) EXPECT_NEAR(std::hypot(big[i].x, big[i].y), 1e6, 1e-6);
}

TEST(StrokeRoundBound, NonFiniteInputTerminates)
{
    const double nan      = std::nan("");
    const double inf      = INFINITY;
    const double values[] = {nan, inf, -inf, 0.0, 1e308};
    for(double v : values)
    {
        // width, scale and coordinates in turn
        EXPECT_LE(cap(0, 0, 10, 0, v, cap_round).size(), 4098u);
        EXPECT_LE(cap(0, 0, 10, 0, 1, cap_round, v).size(), 4098u);
        EXPECT_LE(cap(v, 0, 10, 0, 1, cap_round).size(), 4098u);
        EXPECT_LE(join(0, 0, v, 0, 10, 10, 1, join_round).size(), 4098u);
        EXPECT_LE(join(0, 0, 10, 0, 10, 10, v, join_round).size(), 4098u);
        EXPECT_LE(join(0, 0, 10, 0, 10, 10, 1, join_round, join_miter_bevel, 4, 1, v).size(), 4098u);
        EXPECT_LE(join(0, 0, 10, v, 10, 10, 1, join_miter).size(), 2u);
    }
}

// The generator gathers the points of a batch of joins in its own buffer:
// its outline must be, point for point and bit for bit, the caps and joins
// that stroke_calc_cap and stroke_calc_join give into any container, also
// for a join of thousands of points (the buffer grows in the middle of
// it), a path longer than one block of vertices (the walk steps from one
// block of the vertex storage to the next), at approximation scales other
// than 1 (the angle step of the round joins), and for a copy of the
// generator taken in the middle of its outline, which hands out the same
// rest.
TEST(StrokeGenerator, OutlineIsTheCapsAndJoinsOfThePublicFunctions)
{
    std::mt19937 engine(11);
    std::uniform_real_distribution<double> turn(-2.6, 2.6), length(0.5, 9.0);
    struct fixture
    {
        unsigned vertices;
        double width, scale;
    };
    for(const fixture f :
        {fixture{3, 3000.0, 1.0}, fixture{150, 6.0, 1.0}, fixture{70, 41.5, 0.37}, fixture{90, 3.5, 2.5}})
    {
        SCOPED_TRACE(f.vertices);
        std::vector<point_type> line;
        double x = 3.25, y = -1.5, heading = 0.3;
        for(unsigned i = 0; i < f.vertices; ++i)
        {
            line.push_back(point_type(x, y));
            heading += turn(engine);
            const double l = length(engine);
            x += std::cos(heading) * l;
            y += std::sin(heading) * l * 0.75;
        }
        std::vector<vertex_dist> v;
        for(unsigned i = 0; i < line.size(); ++i)
        {
            v.push_back(vertex_dist(line[i].x, line[i].y));
            if(i) v[i - 1].measure_to(v[i]);
        }

        // Start cap, forward joins, end cap, backward joins.
        const double w = f.width * 0.5;
        std::vector<point_type> want;
        points part;
        stroke_calc_cap(part, v[0], v[1], v[0].dist, cap_round, w, f.scale);
        for(const point_type& p : as_vector(part)) want.push_back(p);
        const unsigned n = unsigned(v.size());
        for(unsigned i = 1; i + 1 < n; ++i)
        {
            stroke_calc_join(part, v[i - 1], v[i], v[i + 1], v[i - 1].dist, v[i].dist, w, join_round,
                             join_miter_bevel, 4.0, 1.015625, f.scale);
            for(const point_type& p : as_vector(part)) want.push_back(p);
        }
        stroke_calc_cap(part, v[n - 1], v[n - 2], v[n - 2].dist, cap_round, w, f.scale);
        for(const point_type& p : as_vector(part)) want.push_back(p);
        for(unsigned i = n - 2; i >= 1; --i)
        {
            stroke_calc_join(part, v[i + 1], v[i], v[i - 1], v[i].dist, v[i - 1].dist, w, join_round,
                             join_miter_bevel, 4.0, 1.015625, f.scale);
            for(const point_type& p : as_vector(part)) want.push_back(p);
        }
        if(f.vertices == 3) { EXPECT_GT(want.size(), 2000u); } // joins and caps of thousands of points

        vcgen_stroke g;
        g.width(f.width);
        g.line_join(join_round);
        g.line_cap(cap_round);
        g.approximation_scale(f.scale);
        for(unsigned i = 0; i < line.size(); ++i)
            g.add_vertex(line[i].x, line[i].y, i == 0 ? cmd_move_to : cmd_line_to);
        g.rewind(0);
        std::vector<point_type> got;
        const size_t copy_at = want.size() * 3 / 5;
        std::vector<point_type> copied;
        for(;;)
        {
            double px, py;
            const unsigned cmd = g.vertex(&px, &py);
            if(!is_vertex_cmd(cmd)) break;
            got.push_back(point_type(px, py));
            if(got.size() == copy_at)
            {
                vcgen_stroke copy(g);
                copied = got;
                double cx, cy;
                while(is_vertex_cmd(copy.vertex(&cx, &cy))) copied.push_back(point_type(cx, cy));
            }
        }
        ASSERT_EQ(got.size(), want.size());
        ASSERT_EQ(copied.size(), want.size());
        for(size_t i = 0; i < want.size(); ++i)
        {
            EXPECT_EQ(got[i].x, want[i].x) << i;
            EXPECT_EQ(got[i].y, want[i].y) << i;
            EXPECT_EQ(copied[i].x, want[i].x) << i;
            EXPECT_EQ(copied[i].y, want[i].y) << i;
        }
    }
}
