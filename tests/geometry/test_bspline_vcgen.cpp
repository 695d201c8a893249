// The B-spline vertex generator, driven directly: output sequences of open
// and closed sub-paths, the two-vertex rule, and the parameter step.
#include "tuk_vcgen_bspline.h"
#include "tuk_basics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    struct out_vertex
    {
        unsigned cmd;
        double x, y;
    };

    struct input_point
    {
        double x, y;
    };

    // Feeds one sub-path the way the generator adaptor does.
    void fill(tuk::vcgen_bspline& g, const std::vector<input_point>& pts, bool closed)
    {
        g.remove_all();
        for(size_t i = 0; i < pts.size(); ++i)
            g.add_vertex(pts[i].x, pts[i].y, i == 0 ? tuk::cmd_move_to : tuk::cmd_line_to);
        if(closed) g.add_vertex(0, 0, tuk::cmd_end_poly | tuk::flag_close);
    }

    std::vector<out_vertex> drain(tuk::vcgen_bspline& g, size_t limit = 1000000)
    {
        std::vector<out_vertex> out;
        g.rewind(0);
        for(;;)
        {
            out_vertex v{0, 1e300, 1e300};
            v.cmd = g.vertex(&v.x, &v.y);
            if(v.cmd == tuk::cmd_stop || out.size() >= limit) break;
            out.push_back(v);
        }
        return out;
    }

    const std::vector<input_point> triangle = {{0, 0}, {10, 10}, {20, 0}};
}

TEST(VcgenBspline, open_triangle_at_half_steps)
{
    tuk::vcgen_bspline g;
    g.parameter_step(0.5);
    fill(g, triangle, false);
    const std::vector<out_vertex> v = drain(g);
    const out_vertex expected[]     = {{tuk::cmd_move_to, 0, 0},   {tuk::cmd_line_to, 5, 6.875},
                                       {tuk::cmd_line_to, 10, 10}, {tuk::cmd_line_to, 15, 6.875},
                                       {tuk::cmd_line_to, 20, 0},  {tuk::cmd_end_poly, 0, 0}};
    ASSERT_EQ(v.size(), 6u);
    for(size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(v[i].cmd, expected[i].cmd) << i;
        if(i == 5) continue;
        EXPECT_NEAR(v[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(v[i].y, expected[i].y, 1e-12) << i;
    }
    EXPECT_EQ(v[4].x, 20); // the last vertex is written exactly
    EXPECT_EQ(v[4].y, 0);
    double x, y;
    EXPECT_EQ(g.vertex(&x, &y), tuk::cmd_stop);
    EXPECT_EQ(g.vertex(&x, &y), tuk::cmd_stop);
}

TEST(VcgenBspline, closed_triangle_wraps_around)
{
    tuk::vcgen_bspline g;
    g.parameter_step(0.5);
    fill(g, triangle, true);
    const std::vector<out_vertex> v = drain(g);
    const out_vertex expected[]     = {{tuk::cmd_move_to, 0, 0},   {tuk::cmd_line_to, 1.232, 6.253},
                                       {tuk::cmd_line_to, 10, 10}, {tuk::cmd_line_to, 18.768, 6.253},
                                       {tuk::cmd_line_to, 20, 0},  {tuk::cmd_line_to, 9.946, -2.517}};
    ASSERT_EQ(v.size(), 7u);
    for(size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(v[i].cmd, expected[i].cmd) << i;
        EXPECT_NEAR(v[i].x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(v[i].y, expected[i].y, 1e-3) << i;
    }
    EXPECT_EQ(v[6].cmd, tuk::cmd_end_poly | tuk::flag_close);
}

TEST(VcgenBspline, closed_loop_is_smooth_through_the_seam)
{
    // A regular hexagon: the points just before and just after vertex 0
    // mirror each other across the x axis, up to the small influence of the
    // spline's natural ends four vertices away (a few tenths of a percent).
    std::vector<input_point> hexagon;
    for(int i = 0; i < 6; ++i)
        hexagon.push_back({std::cos(i * tuk::pi / 3) * 100, std::sin(i * tuk::pi / 3) * 100});
    tuk::vcgen_bspline g;
    g.parameter_step(0.125);
    fill(g, hexagon, true);
    const std::vector<out_vertex> v = drain(g);
    ASSERT_EQ(v.size(), 6u * 8u + 1u);
    for(size_t k = 1; k < 8; ++k)
    {
        EXPECT_NEAR(v[k].x, v[v.size() - 1 - k].x, 0.3) << k;
        EXPECT_NEAR(v[k].y, -v[v.size() - 1 - k].y, 0.3) << k;
    }
    for(size_t i = 0; i < 6; ++i) // every vertex is on the loop
    {
        EXPECT_NEAR(v[8 * i].x, hexagon[i].x, 1e-9);
        EXPECT_NEAR(v[8 * i].y, hexagon[i].y, 1e-9);
    }
}

TEST(VcgenBspline, open_curve_passes_through_every_vertex)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> coordinate(-300, 300);
    std::vector<input_point> pts(57);
    for(auto& p : pts) p = {coordinate(rng), coordinate(rng)};
    tuk::vcgen_bspline g;
    g.parameter_step(0.25);
    fill(g, pts, false);
    const std::vector<out_vertex> v = drain(g);
    ASSERT_EQ(v.size(), 56u * 4u + 2u); // curve points, the last vertex, end_poly
    for(size_t i = 0; i < pts.size(); ++i)
    {
        EXPECT_NEAR(v[4 * i].x, pts[i].x, 1e-9) << i;
        EXPECT_NEAR(v[4 * i].y, pts[i].y, 1e-9) << i;
    }
    EXPECT_EQ(v.back().cmd, unsigned(tuk::cmd_end_poly));
}

TEST(VcgenBspline, two_vertices_make_a_segment_and_fewer_nothing)
{
    for(bool closed : {false, true})
    {
        tuk::vcgen_bspline g;
        fill(g, {{1, 2}, {3, 4}}, closed);
        const std::vector<out_vertex> v = drain(g);
        ASSERT_EQ(v.size(), 2u); // no end_poly, even when closed
        EXPECT_EQ(v[0].cmd, unsigned(tuk::cmd_move_to));
        EXPECT_EQ(v[0].x, 1);
        EXPECT_EQ(v[0].y, 2);
        EXPECT_EQ(v[1].cmd, unsigned(tuk::cmd_line_to));
        EXPECT_EQ(v[1].x, 3);
        EXPECT_EQ(v[1].y, 4);
        double x, y;
        EXPECT_EQ(g.vertex(&x, &y), tuk::cmd_stop);

        fill(g, {{1, 2}}, closed);
        EXPECT_TRUE(drain(g).empty());
        fill(g, {}, closed);
        EXPECT_TRUE(drain(g).empty());
    }
}

TEST(VcgenBspline, a_later_move_to_replaces_the_last_vertex)
{
    tuk::vcgen_bspline g;
    g.parameter_step(0.5);
    g.remove_all();
    g.add_vertex(0, 0, tuk::cmd_move_to);
    g.add_vertex(10, 10, tuk::cmd_line_to);
    g.add_vertex(99, 99, tuk::cmd_line_to);
    g.add_vertex(20, 0, tuk::cmd_move_to); // replaces (99, 99)
    const std::vector<out_vertex> v = drain(g);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[1].y, 6.875, 1e-12);
    EXPECT_EQ(v[4].x, 20);
}

TEST(VcgenBspline, step_accumulates_by_addition)
{
    tuk::vcgen_bspline g;
    EXPECT_EQ(g.parameter_step(), 0.02);
    fill(g, triangle, false);
    // 100 curve points below parameter 2, the last vertex, end_poly.
    EXPECT_EQ(drain(g).size(), 100u + 1u + 1u);

    // With step 0.1 the eleventh point lies just short of vertex 1: x(t) is
    // exactly 10 t here, so it shows the parameter.
    g.parameter_step(0.1);
    fill(g, triangle, false);
    const std::vector<out_vertex> v = drain(g);
    EXPECT_LT(v[10].x, 10.0);
    EXPECT_NEAR(v[10].x, 10.0, 1e-13);
}

TEST(VcgenBspline, unusable_steps_select_the_default)
{
    for(double step : {0.0, -0.5, -double(INFINITY), double(NAN)})
    {
        tuk::vcgen_bspline g;
        g.parameter_step(0.3);
        g.parameter_step(step);
        EXPECT_EQ(g.parameter_step(), tuk::vcgen_bspline::default_parameter_step) << step;
        fill(g, triangle, false);
        EXPECT_EQ(drain(g, 10000).size(), 102u) << step;
    }
}

TEST(VcgenBspline, tiny_steps_are_raised_to_the_floor)
{
    // Each of these once ran for billions of points (1e-9) or about 2^53
    // (the denormals) on a 4-point path. The floor 1/4096 is a power of
    // two, so the parameters k / 4096 are exact: an open curve of 4
    // vertices gives 3 x 4096 curve points, the exact last vertex and its
    // end_poly; a closed triangle, 3 x 4096 points and its end_poly.
    const std::vector<input_point> four = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
    for(double step : {1e-9, 1e-17, 1e-300, 5e-324})
    {
        tuk::vcgen_bspline g;
        g.parameter_step(step);
        EXPECT_EQ(g.parameter_step(), 1.0 / 4096) << step;
        fill(g, four, false);
        const std::vector<out_vertex> v = drain(g, 100000);
        ASSERT_EQ(v.size(), 3u * 4096 + 2) << step;
        EXPECT_EQ(v[4096].x, 10.0) << step; // parameter 1 is vertex 1
        EXPECT_EQ(v[4096].y, 10.0) << step;
        EXPECT_EQ(v[3 * 4096].x, 30.0) << step;
        EXPECT_EQ(v.back().cmd, unsigned(tuk::cmd_end_poly)) << step;

        fill(g, triangle, true);
        const std::vector<out_vertex> loop = drain(g, 100000);
        ASSERT_EQ(loop.size(), 3u * 4096 + 1) << step;
        EXPECT_EQ(loop.back().cmd, tuk::cmd_end_poly | tuk::flag_close) << step;
    }

    // The floor itself and anything above it are kept as given.
    tuk::vcgen_bspline g;
    g.parameter_step(1.0 / 4096);
    EXPECT_EQ(g.parameter_step(), 1.0 / 4096);
    g.parameter_step(0.001);
    EXPECT_EQ(g.parameter_step(), 0.001);

    // A huge step gives the first point and, open, the last vertex.
    g.parameter_step(INFINITY);
    fill(g, triangle, false);
    EXPECT_EQ(drain(g, 10000).size(), 3u);
}

TEST(VcgenBspline, refilling_rebuilds_and_a_bare_rewind_does_not_restart)
{
    tuk::vcgen_bspline g;
    g.parameter_step(0.5);
    fill(g, {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}, {50, 10}}, false);
    EXPECT_EQ(drain(g).size(), 12u);
    fill(g, triangle, false);
    const std::vector<out_vertex> v = drain(g);
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(v[1].y, 6.875, 1e-12);
    // The pass is over: rewinding alone does not rebuild or replay it.
    EXPECT_TRUE(drain(g).empty());
}

// The generator evaluates both splines in one pass over the interval they
// share; every point must be bit for bit what two separate splines give
// through get_stateful at the same parameters, whatever the step (steps
// that land on the vertices exactly, steps that skip intervals), open and
// closed, and after a refill that reuses the interval numbers.
TEST(VcgenBspline, curve_points_are_exactly_those_of_two_stateful_splines)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<double> across(-300.0, 900.0), up(-0.003, 0.02);
    for(unsigned n : {3u, 4u, 9u, 40u})
    {
        for(const bool closed : {false, true})
        {
            std::vector<input_point> pts(n);
            for(input_point& p : pts) p = {across(engine), up(engine)};
            for(double step : {0.1, 0.25, 0.5, 0.7, 1.0, 1.75, 2.5})
            {
                // The splines over the vertex index, a closed loop lengthened
                // by four vertices on either side.
                std::vector<input_point> knots;
                if(closed)
                    for(unsigned k = 0; k < 4; ++k) knots.push_back(pts[(8 * n - 4 + k) % n]);
                knots.insert(knots.end(), pts.begin(), pts.end());
                if(closed)
                    for(unsigned k = 0; k < 4; ++k) knots.push_back(pts[k % n]);
                tuk::bspline xs(int(knots.size())), ys(int(knots.size()));
                for(size_t i = 0; i < knots.size(); ++i)
                {
                    xs.add_point(double(i), knots[i].x);
                    ys.add_point(double(i), knots[i].y);
                }
                xs.prepare();
                ys.prepare();

                tuk::vcgen_bspline g;
                g.parameter_step(step);
                // An unrelated curve first: its intervals must not linger.
                fill(g, {{5, 5}, {-7, 11}, {13, 2}, {1, 1}, {40, 3}}, false);
                drain(g);
                fill(g, pts, closed);
                const std::vector<out_vertex> v = drain(g);
                const double first = closed ? 4.0 : 0.0, end = closed ? double(n) + 4.0 : double(n - 1);
                size_t k = 0;
                for(double t = first; t < end; t += step, ++k)
                {
                    ASSERT_LT(k, v.size());
                    EXPECT_EQ(v[k].x, xs.get_stateful(t)) << n << " " << closed << " " << step << " " << t;
                    EXPECT_EQ(v[k].y, ys.get_stateful(t)) << n << " " << closed << " " << step << " " << t;
                }
                EXPECT_EQ(v.size(), k + (closed ? 1u : 2u)) << n << " " << closed << " " << step;
            }
        }
    }
}
