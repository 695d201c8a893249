/// \file
/// Elliptical arcs as cubic Bezier curves. arc_to_bezier computes one
/// segment of at most a quarter turn; bezier_arc splits an arc given by
/// centre, radii, start angle and sweep into at most four such segments;
/// bezier_arc_svg takes an arc the way the SVG path syntax gives it (end
/// points, radii, x-axis rotation, large-arc and sweep flags) and converts it
/// to the centre form. Both are vertex sources: a move_to for the start
/// point, then cmd_curve4 for every control and end point.
///
/// A cubic segment whose control points lie at 4/3 tan(sweep / 4) along the
/// end tangents deviates from the true circle by at most about 2.7e-4 of the
/// radius for a quarter turn.
///
/// A zero sweep gives a degenerate segment, all four points at the start
/// (the limit of the formula, which divides by sin(sweep / 2)). Non-finite
/// input yields non-finite points, never a longer loop: bezier_arc::init
/// stops after four segments whatever the sweep.
#ifndef TUK_BEZIER_ARC_H
#define TUK_BEZIER_ARC_H

#include "tuk_basics.h"

namespace tuk
{
    /// One cubic segment for the arc of (cx, cy, rx, ry) from start_angle over
    /// sweep_angle (|sweep| <= pi / 2): writes 8 doubles, the four points.
    void arc_to_bezier(double cx, double cy, double rx, double ry, double start_angle, double sweep_angle,
                       double* curve);

    /// An elliptical arc of at most one turn as up to four cubic Bezier segments: a vertex source of move_to then curve4 vertices.
    ///
    /// The curve4 vertices are control points: drawn directly, the arc is
    /// its control polygon. Pass it through conv_curve to draw the arc.
    class bezier_arc
    {
    public:
        /// Size of the point storage.
        enum limits_e : unsigned
        {
            max_coords = 26 ///< start point plus four segments of three points
        };

        /// Yields stop until init() is called.
        bezier_arc();
        /// The arc of the ellipse centred on (x, y) with radii (rx, ry), from start_angle over sweep_angle (radians).
        bezier_arc(double x, double y, double rx, double ry, double start_angle, double sweep_angle)
        {
            init(x, y, rx, ry, start_angle, sweep_angle);
        }

        /// Sweeps beyond a full turn either way are clamped to one turn.
        void init(double x, double y, double rx, double ry, double start_angle, double sweep_angle);

        /// Starts handing out the points again.
        void rewind(unsigned) { vertex_index = 0; }
        /// The next point: cmd_move_to for the start, cmd_curve4 for each control and end point, then cmd_stop.
        unsigned vertex(double* x, double* y)
        {
            if(vertex_index >= coord_count) return cmd_stop;
            *x = coords[vertex_index];
            *y = coords[vertex_index + 1];
            vertex_index += 2;
            return vertex_index == 2 ? unsigned(cmd_move_to) : unsigned(cmd_curve4);
        }

        /// Number of coordinates (not points): 2 + 6 per segment.
        unsigned num_vertices() const { return coord_count; }
        /// The coordinates x0, y0, x1, y1, ... (num_vertices() of them).
        const double* vertices() const { return coords; }
        /// The coordinates x0, y0, x1, y1, ... (num_vertices() of them).
        double* vertices() { return coords; }

    private:
        unsigned vertex_index;     // next coordinate handed out by vertex()
        unsigned coord_count;      // coordinates stored, at most max_coords
        double coords[max_coords]; // start point, then per segment two controls and an end
    };

    /// An elliptical arc given the SVG way (end points, radii, rotation, large-arc and sweep flags), as cubic Bezier segments.
    ///
    /// Like bezier_arc, it gives control points: pass it through conv_curve to draw the arc.
    class bezier_arc_svg
    {
    public:
        /// An empty arc: yields stop until init() is called.
        bezier_arc_svg() : m_radii_valid(false) {}
        /// The arc as init() describes it.
        bezier_arc_svg(double x0, double y0, double rx, double ry, double angle, bool large_arc, bool sweep,
                       double x2, double y2) :
                m_radii_valid(false)
        {
            init(x0, y0, rx, ry, angle, large_arc, sweep, x2, y2);
        }

        /// Arc from (x0, y0) to (x2, y2) on the ellipse of radii (rx, ry)
        /// rotated by `angle`; radii too small to reach both points are
        /// enlarged, and far too small ones (by a factor over sqrt(10)) mark
        /// the radii invalid. The first and the last point are exactly the
        /// given end points.
        void init(double x0, double y0, double rx, double ry, double angle, bool large_arc, bool sweep,
                  double x2, double y2);

        /// False when the radii had to grow more than sqrt(10) times to reach both ends.
        bool radii_valid() const { return m_radii_valid; }

        /// Starts handing out the points again.
        void rewind(unsigned) { arc.rewind(0); }
        /// The next point: cmd_move_to, then cmd_curve4 for each control and end point, then cmd_stop.
        unsigned vertex(double* x, double* y) { return arc.vertex(x, y); }

        /// Number of coordinates (not points): 2 + 6 per segment.
        unsigned num_vertices() const { return arc.num_vertices(); }
        /// The coordinates x0, y0, x1, y1, ...
        const double* vertices() const { return arc.vertices(); }

    private:
        bezier_arc arc;
        bool m_radii_valid; // false when the radii had to grow more than sqrt(10) times
    };
}

#endif
