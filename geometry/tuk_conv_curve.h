/// \file
/// conv_curve: the converter that turns the curves of a path into straight
/// segments. Every cmd_curve3 run (control point, end point) and cmd_curve4
/// run (two control points, end point) of the source is replaced by line_to
/// vertices on the curve; every other vertex passes unchanged. It sits first
/// in a pipeline: path_storage -> conv_curve -> conv_transform / conv_stroke /
/// conv_dash -> rasterizer. Coordinates are the path's own; the
/// approximation scale says how many device pixels one path unit covers.
///
/// curve_flattener does the work for one curve. A quadratic is raised to
/// the cubic with the same points, so one method serves both. A cubic B with
/// second differences a = P0 - 2 P1 + P2, b = P1 - 2 P2 + P3 has
/// B''(t) = 6 ((1 - t) a + t b); the chord of a parameter interval of length
/// h lies within h^2 / 8 max |B''| of the curve over it, both ways (every
/// curve point within that of the chord point at the same parameter), so n
/// equal parameter steps keep within 0.75 max(|a|, |b|) / n^2. A piece whose
/// n would exceed max_steps is halved (de Casteljau) and each half judged
/// again, which adapts the density to where the curve bends.
///
/// The angle tolerance uses the hodograph: B'(t) is a positive combination
/// of P1 - P0, P2 - P1 and P3 - P2, so every chord of a piece points inside
/// the cone of those three vectors. A piece whose cone is at most half the
/// tolerance wide turns by at most half of it inside, and two neighbouring
/// pieces share the tangent at their common point, so consecutive segments
/// turn by at most the tolerance.
#ifndef TUK_CONV_CURVE_H
#define TUK_CONV_CURVE_H

#include "tuk_basics.h"

namespace tuk
{
    /// Flattens one quadratic or cubic Bezier curve into points on it, one at a time; no allocation.
    ///
    /// Accuracy: every point of the polyline lies within 0.25 / approximation_scale
    /// of the curve and every point of the curve within that of the polyline.
    /// Work and output are bounded for any input: at most max_curve_points points
    /// per curve. A curve with a non-finite coordinate gives its end point only;
    /// huge coordinates (1e300) or a non-positive scale give at most
    /// max_curve_points points, beyond which the accuracy is no longer kept.
    class curve_flattener
    {
    public:
        /// Bounds of the subdivision.
        enum limits_e : unsigned
        {
            max_depth        = 10,                    ///< halvings of one curve at most
            max_steps        = 16,                    ///< equal parameter steps over one piece at most
            max_curve_points = max_steps << max_depth ///< points of one curve at most (16384)
        };

        /// A flattener at scale 1 with the angle tolerance and the cusp limit off.
        curve_flattener();

        /// Device pixels per path unit: the polyline keeps within 0.25 / scale
        /// path units of the curve. Not positive or NaN: flattened as finely as
        /// the bounds allow.
        void approximation_scale(double scale);
        /// Device pixels per path unit.
        double approximation_scale() const { return m_approximation_scale; }
        /// Largest turn, in radians, between consecutive segments (0 = off),
        /// for wide strokes whose outer side magnifies every turn. Not kept
        /// inside pieces shorter than the distance tolerance nor at cusps.
        void angle_tolerance(double angle);
        /// The angle tolerance in radians.
        double angle_tolerance() const { return m_angle_tolerance; }
        /// With the angle tolerance on: a piece whose tangent turns by pi
        /// within cusp_limit radians holds a cusp and is not subdivided for
        /// the angle's sake (0 = off: it is subdivided down to the distance
        /// tolerance).
        void cusp_limit(double limit);
        /// The cusp limit in radians.
        double cusp_limit() const { return m_cusp_limit; }

        /// Starts the quadratic curve from (x0, y0) over (x1, y1) to (x2, y2).
        void init3(double x0, double y0, double x1, double y1, double x2, double y2);
        /// Starts the cubic curve from (x0, y0) over (x1, y1), (x2, y2) to (x3, y3).
        void init4(double x0, double y0, double x1, double y1, double x2, double y2, double x3, double y3);
        /// The next point after the start, up to and including the end point
        /// (given exactly as passed to init); false when the curve is done.
        bool next(double* x, double* y);

    private:
        // One parameter interval of the curve: its own four control points.
        struct piece
        {
            double x[4];
            double y[4];
            unsigned depth; // halvings from the whole curve
        };
        // Takes the next piece that steps, splitting as needed; false when none is left.
        bool open_piece();
        // Equal steps that keep the piece within the tolerance; 0 when it must be halved.
        unsigned steps_for(const piece& p) const;
        // Whether the piece's tangent turns little enough for the angle tolerance.
        bool turn_allowed(const piece& p) const;

        piece stack[max_depth + 1]; // pieces still to flatten, the next on top
        unsigned stack_size;
        piece current;       // the piece being stepped
        unsigned step;       // steps of current handed out
        unsigned step_count; // steps of current in all
        double m_approximation_scale;
        double m_angle_tolerance;
        double m_cusp_limit;
        double tolerance; // 0.25 / scale, in path units; 0 when the scale is not usable
    };

    /// Hands on every vertex of Source, with each cmd_curve3 / cmd_curve4 run replaced by line_to points on the curve.
    ///
    /// The curve starts at the last vertex before it; after a closing
    /// end_poly, at the sub-path's first vertex. A curve with no vertex
    /// before it, or one cut short by another command, gives its points as
    /// plain vertices (line_to, or move_to for the first with no current
    /// point), and the command that cut it follows.
    template <class Source> class conv_curve
    {
    public:
        /// Reads from source, which must outlive the converter.
        explicit conv_curve(Source& source) :
                m_source(&source), has_point(false), in_curve(false), queue_size(0), queue_index(0),
                last_x(0.0), last_y(0.0), start_x(0.0), start_y(0.0)
        {
        }

        /// Reads from another source from now on.
        void attach(Source& source) { m_source = &source; }

        /// Device pixels per path unit: the polyline stays within 0.25 / scale of each curve.
        void approximation_scale(double scale) { flattener.approximation_scale(scale); }
        /// Device pixels per path unit.
        double approximation_scale() const { return flattener.approximation_scale(); }
        /// Largest turn between consecutive segments in radians, 0 = off.
        void angle_tolerance(double angle) { flattener.angle_tolerance(angle); }
        /// The angle tolerance in radians.
        double angle_tolerance() const { return flattener.angle_tolerance(); }
        /// Turns within this of pi are cusps, left unsubdivided for the angle tolerance (0 = off).
        void cusp_limit(double limit) { flattener.cusp_limit(limit); }
        /// The cusp limit in radians.
        double cusp_limit() const { return flattener.cusp_limit(); }

        /// Rewinds the source.
        void rewind(unsigned path_id)
        {
            m_source->rewind(path_id);
            has_point   = false;
            in_curve    = false;
            queue_size  = 0;
            queue_index = 0;
        }

        /// The next vertex and its command; cmd_stop at the end.
        unsigned vertex(double* x, double* y)
        {
            if(in_curve)
            {
                if(flattener.next(x, y)) return cmd_line_to;
                in_curve = false;
            }
            if(queue_index < queue_size)
            {
                const queued& q = queue[queue_index++];
                *x              = q.x;
                *y              = q.y;
                return note(q.cmd, q.x, q.y);
            }
            const unsigned cmd = m_source->vertex(x, y);
            if(cmd == cmd_curve3 || cmd == cmd_curve4) return start_curve(*x, *y, cmd, x, y);
            return note(cmd, *x, *y);
        }

    private:
        struct queued
        {
            double x, y;
            unsigned cmd;
        };

        // Keeps the current point and the sub-path's start up to date.
        unsigned note(unsigned cmd, double x, double y)
        {
            if(is_move_to_cmd(cmd))
            {
                start_x = last_x = x;
                start_y = last_y = y;
                has_point        = true;
            }
            else if(is_vertex_cmd(cmd))
            {
                last_x    = x;
                last_y    = y;
                has_point = true;
            }
            else if(is_close_cmd(cmd))
            {
                last_x = start_x;
                last_y = start_y;
            }
            else if(is_stop_cmd(cmd))
                has_point = false;
            return cmd;
        }

        // The curve of command kind whose first control point (x0, y0) was
        // just read: reads the rest and starts handing out its points.
        unsigned start_curve(double x0, double y0, unsigned kind, double* x, double* y)
        {
            const unsigned count = kind == cmd_curve3 ? 2u : 3u; // points after the start
            double px[3]         = {x0, 0.0, 0.0};
            double py[3]         = {y0, 0.0, 0.0};
            for(unsigned i = 1; i < count; ++i)
            {
                const unsigned cmd = m_source->vertex(px + i, py + i);
                if(cmd != kind)
                {
                    // Cut short: the command that cut it follows the points.
                    queue_plain(px, py, i);
                    queue[queue_size++] = queued{px[i], py[i], cmd};
                    return vertex(x, y);
                }
            }
            if(!has_point)
            {
                queue_plain(px, py, count);
                return vertex(x, y);
            }
            if(count == 2)
                flattener.init3(last_x, last_y, px[0], py[0], px[1], py[1]);
            else
                flattener.init4(last_x, last_y, px[0], py[0], px[1], py[1], px[2], py[2]);
            last_x   = px[count - 1];
            last_y   = py[count - 1];
            in_curve = true;
            flattener.next(x, y); // a curve gives its end point at least
            return cmd_line_to;
        }

        // Queues count points as plain vertices.
        void queue_plain(const double* px, const double* py, unsigned count)
        {
            queue_size  = 0;
            queue_index = 0;
            for(unsigned i = 0; i < count; ++i)
            {
                const bool opens = i == 0 && !has_point;
                queue[queue_size++] =
                    queued{px[i], py[i], opens ? unsigned(cmd_move_to) : unsigned(cmd_line_to)};
            }
        }

        Source* m_source;          // the input; not owned
        curve_flattener flattener; // the curve being flattened
        bool has_point;            // a current point exists (a curve can start from it)
        bool in_curve;             // flattener points are being handed out
        queued queue[4];           // plain vertices of a malformed curve, and the command after them
        unsigned queue_size;
        unsigned queue_index; // next queued vertex to hand out
        double last_x;        // the current point
        double last_y;
        double start_x; // first vertex of the sub-path, the current point after a close
        double start_y;
    };
}

#endif
