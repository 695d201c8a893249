// The editable polygon: grab order (vertex, edge, inside), dragging, its
// drawn output, and the plain polygon vertex source.
#include "tuk_interactive_polygon.h"

#include "vertex_drain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using tuk_test::drain;
    using tuk_test::out_vertex;

    void make_square(tuk::interactive_polygon& p)
    {
        const double xy[] = {0, 0, 10, 0, 10, 10, 0, 10};
        for(unsigned i = 0; i < 4; ++i)
        {
            p.xn(i) = xy[2 * i];
            p.yn(i) = xy[2 * i + 1];
        }
    }

    // What a press grabbed, read back through a move by (1, 1): which
    // vertices followed.
    std::vector<unsigned> moved_by_drag(tuk::interactive_polygon& p, double x, double y)
    {
        std::vector<double> before(p.polygon(), p.polygon() + 2 * p.num_points());
        std::vector<unsigned> moved;
        if(!p.on_mouse_button_down(x, y)) return moved;
        p.on_mouse_move(x + 1, y + 1);
        for(unsigned i = 0; i < p.num_points(); ++i)
            if(p.xn(i) != before[2 * i] || p.yn(i) != before[2 * i + 1]) moved.push_back(i);
        p.on_mouse_button_up(x + 1, y + 1);
        return moved;
    }
}

TEST(InteractivePolygon, grab_order_vertex_edge_inside)
{
    const struct
    {
        double radius, x, y;
        std::vector<unsigned> moved;
    } cases[] = {
        {2, 1, 1, {0}},                               // vertex 0, distance sqrt(2)
        {2, 5, 1, {0, 1}},                            // edge 1: vertices 1 and 0, foot (5, 0)
        {2, 5, 5, {0, 1, 2, 3}},                      // inside: the whole polygon
        {2, 20, 20, {}},                              // nothing
        {5, 5, 1, {0, 3}},                            // edge 0 first: vertices 0 and 3, at distance exactly 5
        {2, -2, 0, {}},                               // exactly the radius from vertex 0: not grabbed
        {2, -1.9, 0, {0}},       {2, 5, 12, {2, 3}},  // exactly the radius from edge 3's inside: grabbed
        {2, 5, 12.01, {}},       {2, -1.5, -1.5, {}}, // beyond the ends of both edges of vertex 0
    };
    for(const auto& c : cases)
    {
        tuk::interactive_polygon p(4, c.radius);
        make_square(p);
        EXPECT_EQ(moved_by_drag(p, c.x, c.y), c.moved) << c.radius << " at " << c.x << "," << c.y;
    }
}

TEST(InteractivePolygon, drags_move_what_was_grabbed)
{
    tuk::interactive_polygon p(4, 2);
    make_square(p);
    // Whole polygon by (3, 4), in two moves.
    ASSERT_TRUE(p.on_mouse_button_down(5, 5));
    EXPECT_TRUE(p.on_mouse_move(6, 7));
    EXPECT_TRUE(p.on_mouse_move(8, 9));
    EXPECT_TRUE(p.on_mouse_button_up(8, 9));
    const double shifted[] = {3, 4, 13, 4, 13, 14, 3, 14};
    for(unsigned i = 0; i < 8; ++i) EXPECT_EQ(p.polygon()[i], shifted[i]);

    // A vertex keeps its offset from the mouse; the offset differs in x and
    // y, so that one taken for the other shows.
    ASSERT_TRUE(p.on_mouse_button_down(13.25, 4.75)); // vertex 1, offset (0.25, 0.75)
    EXPECT_TRUE(p.on_mouse_move(20.25, 30.75));
    EXPECT_EQ(p.xn(1), 20);
    EXPECT_EQ(p.yn(1), 30);
    EXPECT_TRUE(p.on_mouse_button_up(0, 0));
    EXPECT_FALSE(p.on_mouse_button_up(0, 0)); // nothing grabbed any more
    EXPECT_FALSE(p.on_mouse_move(1, 1));
}

TEST(InteractivePolygon, an_edge_drag_moves_both_its_vertices_by_the_mouse_travel)
{
    tuk::interactive_polygon p(4, 2);
    make_square(p);
    // Edge 1 runs from vertex 0 to vertex 1; the travel (2, 5) differs in x
    // and y.
    ASSERT_TRUE(p.on_mouse_button_down(5, 1));
    EXPECT_TRUE(p.on_mouse_move(6, 3));
    EXPECT_TRUE(p.on_mouse_move(7, 6));
    const double moved[] = {2, 5, 12, 5, 10, 10, 0, 10};
    for(unsigned i = 0; i < 8; ++i) EXPECT_EQ(p.polygon()[i], moved[i]) << i;
}

TEST(InteractivePolygon, outline_then_one_circle_per_vertex)
{
    tuk::interactive_polygon p(4, 2);
    make_square(p);
    ASSERT_TRUE(p.on_mouse_button_down(9.5, 9.5)); // vertex 2 grabbed
    const std::vector<out_vertex> v = drain(p);
    ASSERT_GT(v.size(), 4u * 33u);
    const size_t circles = v.size() - 4 * 33;
    // The outline: a closed stroke of width 1, two contours.
    EXPECT_EQ(v[0].cmd, unsigned(tuk::cmd_move_to));
    EXPECT_EQ(v[circles - 1].cmd & tuk::cmd_mask, unsigned(tuk::cmd_end_poly));
    for(size_t i = 0; i < circles; ++i)
    {
        if(!tuk::is_vertex_cmd(v[i].cmd)) continue;
        // Every outline point lies in the band of half a unit around the
        // square's boundary (miter joins outside, bevels inside).
        const double chebyshev = std::max(std::fabs(v[i].x - 5), std::fabs(v[i].y - 5));
        EXPECT_GE(chebyshev, 4.5 - 1e-9) << i;
        EXPECT_LE(chebyshev, 5.5 + 1e-9) << i;
    }
    for(unsigned k = 0; k < 4; ++k)
    {
        const out_vertex* c = &v[circles + 33 * k];
        const double radius = k == 2 ? 2.4 : 2.0;
        EXPECT_EQ(c[0].cmd, unsigned(tuk::cmd_move_to));
        for(unsigned i = 0; i < 32; ++i)
        {
            EXPECT_EQ(c[i].cmd, i == 0 ? unsigned(tuk::cmd_move_to) : unsigned(tuk::cmd_line_to));
            EXPECT_NEAR(std::hypot(c[i].x - p.xn(k), c[i].y - p.yn(k)), radius, 1e-12);
        }
        EXPECT_EQ(c[32].cmd, tuk::cmd_end_poly | tuk::flag_close | tuk::flag_ccw);
    }
    // A second pass gives the same output.
    EXPECT_EQ(drain(p).size(), v.size());
}

TEST(InteractivePolygon, point_in_polygon_even_odd)
{
    // A concave "C": the notch on the right is outside.
    tuk::interactive_polygon c(8, 1);
    const double xy[] = {0, 0, 10, 0, 10, 3, 3, 3, 3, 7, 10, 7, 10, 10, 0, 10};
    for(unsigned i = 0; i < 8; ++i)
    {
        c.xn(i) = xy[2 * i];
        c.yn(i) = xy[2 * i + 1];
    }
    const struct
    {
        double x, y;
        bool inside;
    } cases[] = {{1, 5, true}, {5, 5, false}, {5, 1, true}, {5, 9, true}, {-1, 5, false}, {11, 1, false}};
    for(const auto& t : cases) EXPECT_EQ(c.point_in_polygon(t.x, t.y), t.inside) << t.x << "," << t.y;

    tuk::interactive_polygon segment(2, 1);
    segment.xn(0) = 0;
    segment.yn(0) = 0;
    segment.xn(1) = 10;
    segment.yn(1) = 10;
    EXPECT_FALSE(segment.point_in_polygon(5, 5));
    EXPECT_FALSE(segment.point_in_polygon(2, 8));
}

TEST(InteractivePolygon, degenerate_edges_are_not_grabbed)
{
    tuk::interactive_polygon p(3, 2);
    p.xn(0) = 0;
    p.yn(0) = 0;
    p.xn(1) = 0;
    p.yn(1) = 0; // coincides with vertex 0
    p.xn(2) = 10;
    p.yn(2) = 0;
    EXPECT_FALSE(p.check_edge(1, 0, 0));
    EXPECT_TRUE(p.check_edge(0, 5, 1)); // from vertex 0 to vertex 2
}

TEST(SimplePolygonVertexSource, sequence_roundoff_and_close)
{
    const double xy[] = {0.2, 0.7, 10.9, -0.2, 5.5, 8};
    for(bool roundoff : {false, true})
    {
        for(bool close : {false, true})
        {
            tuk::simple_polygon_vertex_source s(xy, 3, roundoff, close);
            const std::vector<out_vertex> v = drain(s);
            ASSERT_EQ(v.size(), 4u);
            EXPECT_EQ(v[0].cmd, unsigned(tuk::cmd_move_to));
            EXPECT_EQ(v[1].cmd, unsigned(tuk::cmd_line_to));
            EXPECT_EQ(v[3].cmd, close ? 0x4Fu : 0x0Fu);
            EXPECT_EQ(v[1].x, roundoff ? 10.5 : 10.9);
            EXPECT_EQ(v[1].y, roundoff ? -0.5 : -0.2);
            EXPECT_EQ(v[2].y, roundoff ? 8.5 : 8.0);
            double x, y;
            EXPECT_EQ(s.vertex(&x, &y), tuk::cmd_stop);
        }
    }
}
