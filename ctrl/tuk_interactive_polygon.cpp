// The editable polygon: its drawing as outline and vertex circles, and the
// grab rules of its mouse operations (vertex first, then edge, then inside).
#include "tuk_interactive_polygon.h"

#include "tuk_math.h"

namespace tuk
{
    namespace
    {
        const unsigned vertex_circle_points = 32;
        const double grabbed_enlargement    = 1.2;  // circle of the grabbed vertex
        const double edge_epsilon           = 1e-7; // shorter edges cannot be grabbed
    }

    // Members are initialised in declaration order, so points must stay declared before
    // outline_source, which keeps the pointer and not a copy. Writes through xn and yn therefore
    // reach the outline without further calls.
    interactive_polygon::interactive_polygon(unsigned n, double radius) :
            points(new double[2 * n]()), m_num_points(n), node(-1), edge(-1),
            outline_source(points, n, false, true), outline_stroke(outline_source), circle_x(0), circle_y(0),
            circle_rx(1), circle_ry(1), circle_points(4), circle_step(0), point_radius(radius),
            circle_index(0), outline_done(false), grab_x(0), grab_y(0)
    {
        outline_stroke.vertex_generator().width(1.0);
    }

    interactive_polygon::~interactive_polygon() { delete[] points; }

    void interactive_polygon::rewind(unsigned)
    {
        circle_index = 0;
        outline_done = false;
        outline_stroke.rewind(0);
    }

    // A node equal to m_num_points (whole polygon grabbed) matches no i here, so no circle is
    // enlarged during such a drag.
    void interactive_polygon::start_circle(unsigned i)
    {
        const double r = int(i) == node ? point_radius * grabbed_enlargement : point_radius;
        circle_x       = xn(i);
        circle_y       = yn(i);
        circle_rx      = r;
        circle_ry      = r;
        circle_points  = vertex_circle_points;
        circle_step    = 0;
    }

    unsigned interactive_polygon::vertex(double* x, double* y)
    {
        if(!outline_done)
        {
            const unsigned cmd = outline_stroke.vertex(x, y);
            // The outline's stop command is swallowed: passing it on would end the path before the
            // circles. The same call goes on to the first circle's first point.
            if(!is_stop_cmd(cmd)) return cmd;
            outline_done = true;
            if(m_num_points == 0) return cmd_stop;
            start_circle(0);
        }
        while(circle_index < m_num_points)
        {
            if(circle_step < circle_points)
            {
                // Step 8 of 32 gives a = pi / 2, the point at (circle_x, circle_y + circle_ry).
                const double a = double(circle_step) / circle_points * 2.0 * pi;
                *x             = circle_x + tuk::math::cos(a) * circle_rx;
                *y             = circle_y + tuk::math::sin(a) * circle_ry;
                return circle_step++ == 0 ? cmd_move_to : cmd_line_to;
            }
            if(circle_step == circle_points)
            {
                // Stepping past circle_points makes the next call fail both tests and move on to
                // the next vertex.
                ++circle_step;
                return cmd_end_poly | flag_close | flag_ccw;
            }
            if(++circle_index < m_num_points) start_circle(circle_index);
        }
        return cmd_stop;
    }

    // Needs at least one vertex, since n is a divisor. The predecessor wraps round: with n = 4, i
    // = 0 gives j = 3.
    bool interactive_polygon::check_edge(unsigned i, double x, double y) const
    {
        const unsigned n     = m_num_points;
        const unsigned j     = (i + n - 1) % n;
        const double dx      = xn(j) - xn(i);
        const double dy      = yn(j) - yn(i);
        const double length2 = dx * dx + dy * dy;
        // Also keeps length2, the divisor below, away from zero when both ends coincide.
        if(std::sqrt(length2) <= edge_epsilon) return false;

        // Foot of the perpendicular from (x, y), as a fraction of the edge.
        const double u = ((x - xn(i)) * dx + (y - yn(i)) * dy) / length2;
        // Edge (0, 0)-(10, 0) and point (4, 3) give u = 0.4, foot (4, 0) and distance 3. The
        // negated form also rejects a NaN.
        if(!(u > 0.0 && u < 1.0)) return false;
        const double fx = xn(i) + u * dx;
        const double fy = yn(i) + u * dy;
        return std::sqrt((x - fx) * (x - fx) + (y - fy) * (y - fy)) <= point_radius;
    }

    bool interactive_polygon::point_in_polygon(double x, double y) const
    {
        const unsigned n = m_num_points;
        if(n < 3) return false;
        // Crossings of the ray to the right of (x, y), in multiply form
        // (no division): each edge that straddles y toggles the result when
        // it crosses on the ray's side.
        unsigned start = n - 1;
        bool y_flag0   = yn(start) >= y;
        bool inside    = false;
        for(unsigned end = 0; end < n; ++end)
        {
            const bool y_flag1 = yn(end) >= y;
            if(y_flag0 != y_flag1)
            {
                // In the square (0, 0), (10, 0), (10, 10), (0, 10) with point (5, 5), the right
                // edge gives 0 >= -50, true like its y_flag1, and toggles. The left edge also
                // gives true, but its y_flag1 is false, so inside stays true.
                const bool crossing =
                    (yn(end) - y) * (xn(start) - xn(end)) >= (xn(end) - x) * (yn(start) - yn(end));
                if(crossing == y_flag1) inside = !inside;
            }
            y_flag0 = y_flag1;
            start   = end;
        }
        return inside;
    }

    bool interactive_polygon::on_mouse_button_down(double x, double y)
    {
        node = -1;
        edge = -1;
        for(unsigned i = 0; i < m_num_points; ++i)
        {
            const double dx = x - xn(i), dy = y - yn(i);
            if(std::sqrt(dx * dx + dy * dy) < point_radius)
            {
                // Only a vertex grab stores an offset; the edge and inside grabs store the mouse
                // position. on_mouse_move relies on this difference.
                grab_x = dx; // offset from the vertex
                grab_y = dy;
                node   = int(i);
                return true;
            }
        }
        for(unsigned i = 0; i < m_num_points; ++i)
        {
            if(check_edge(i, x, y))
            {
                grab_x = x;
                grab_y = y;
                edge   = int(i);
                return true;
            }
        }
        if(point_in_polygon(x, y))
        {
            grab_x = x;
            grab_y = y;
            // One past the last vertex index stands for the whole polygon.
            node   = int(m_num_points);
            return true;
        }
        return false;
    }

    bool interactive_polygon::on_mouse_move(double x, double y)
    {
        const double dx = x - grab_x;
        const double dy = y - grab_y;
        // Must come before the node >= 0 test, which would otherwise index past the end of the
        // array.
        if(node == int(m_num_points))
        {
            for(unsigned i = 0; i < m_num_points; ++i)
            {
                xn(i) += dx;
                yn(i) += dy;
            }
            // Advancing the reference makes each move add only the newest shift: a press at 10,
            // then moves to 12 and 15, shift by 2 and 3.
            grab_x = x;
            grab_y = y;
            return true;
        }
        if(edge >= 0)
        {
            const unsigned n1 = unsigned(edge);
            // Same wrap as in check_edge, so the two vertices moved are those of the edge that was
            // hit.
            const unsigned n2 = (n1 + m_num_points - 1) % m_num_points;
            xn(n1) += dx;
            yn(n1) += dy;
            xn(n2) += dx;
            yn(n2) += dy;
            grab_x = x;
            grab_y = y;
            return true;
        }
        if(node >= 0)
        {
            // Vertex at 10 pressed at 12 stores 2; a move to 20 puts it at 18, so it doesn't jump
            // to the mouse.
            xn(unsigned(node)) = dx; // x - offset from the vertex
            yn(unsigned(node)) = dy;
            return true;
        }
        return false;
    }

    bool interactive_polygon::on_mouse_button_up(double, double)
    {
        // Read before the reset below, which would make it false every time.
        const bool grabbed = node >= 0 || edge >= 0;
        node               = -1;
        edge               = -1;
        return grabbed;
    }
}
