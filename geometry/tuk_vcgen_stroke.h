/// \file
/// vcgen_stroke: the vertex generator that turns one sub-path (a polyline,
/// open or closed) into the outline of a stroke of a given width, plus the
/// free functions that compute the outline points of one cap or join.
///
/// An open sub-path of n >= 2 distinct vertices becomes one closed polygon:
/// start cap, forward joins, end cap, backward joins, end_poly 0x6F. A closed
/// sub-path of n >= 3 vertices becomes two: the forward joins (end_poly 0x5F)
/// and the backward joins (end_poly 0x6F). Anything shorter gives no output.
/// Each cap or join function computes only the side to the right of the
/// direction of travel (y up); walking the polyline forwards and then
/// backwards gives both sides. Widths are full widths, stored halved.
///
/// Round caps and joins place one point per 1 / (w * scale) radians; the
/// step never falls below stroke_arc_min_step, so a huge (or infinite)
/// width cannot make the loop run practically forever. For w * scale up to
/// 4096 / pi (about 1304) the counts are exactly those of the unbounded step.
///
/// Non-finite input neither crashes nor loops. Through conv_adaptor_vcgen a
/// vertex with a NaN or infinite coordinate never arrives: the adaptor cuts
/// the sub-path there. Fed directly, a NaN vertex is merged into a
/// neighbour by the vertex sequence (a NaN at the end of a sub-path
/// swallows the sub-path, which then gives no output); infinite
/// coordinates and NaN or infinite widths give outline points that are
/// themselves infinite or NaN, which the rasterizer drops.
#ifndef TUK_VCGEN_STROKE_H
#define TUK_VCGEN_STROKE_H

#include "tuk_array.h"
#include "tuk_basics.h"
#include "tuk_math.h"
#include "tuk_vertex_sequence.h"

#include <cmath>

// The joins are small functions in a hot loop: the common paths are forced
// inline into the stroke generator's loop (their many arguments would
// otherwise cost more to pass than to compute with), the rare ones kept out
// of line so that the loop stays small.
#if defined(__GNUC__)
/// Marks a stroker step that is always inlined (the stroker's own; not for use elsewhere).
#define TUK_STROKE_INLINE inline __attribute__((always_inline))
/// Marks a rare stroker step that is never inlined (the stroker's own; not for use elsewhere).
#define TUK_STROKE_OUT_OF_LINE __attribute__((noinline))
#else
/// Marks a stroker step that is always inlined (the stroker's own; not for use elsewhere).
#define TUK_STROKE_INLINE inline
/// Marks a rare stroker step that is never inlined (the stroker's own; not for use elsewhere).
#define TUK_STROKE_OUT_OF_LINE
#endif

namespace tuk
{
    // Fixed underlying types: values outside the enumerators (treated as
    // butt caps and bevel joins) are then well defined.
    /// How a stroke ends at either end of an open sub-path.
    enum line_cap_e : int
    {
        cap_butt   = 0, ///< flat, at the end point
        cap_square = 1, ///< flat, half the width beyond the end point
        cap_round  = 2  ///< a half circle around the end point
    };

    /// How a stroke turns at a vertex.
    enum line_join_e : int
    {
        join_miter       = 0, ///< the outlines extended to their meeting point, cut at the miter limit
        join_miter_bevel = 1, ///< miter, bevelled beyond the limit
        join_round       = 2, ///< an arc around the vertex
        join_bevel       = 3  ///< the outline points joined straight, and every other value
    };

    namespace stroke_constants
    {
        const double two_pi           = 2.0 * pi; ///< a whole turn in radians
        const double parallel_epsilon = 1e-8;     ///< determinant below which offset lines are parallel
        const double straight_factor  = 0.025;    ///< parallel offset points closer than this x w are one
        const double arc_epsilon      = 0.001;    ///< arc angles closer than this (radians) give one point
        const double bevel_factor     = 0.25;     ///< bevel's second point only beyond this x scale
        /// Smallest angle step of a round cap or join: at most 4096 points per
        /// half turn, whatever the width.
        const double arc_min_step = pi / 4096.0;
    }

    /// Angle step of round caps and joins: 1 / (w * scale) radians, bounded
    /// below by arc_min_step (a NaN step also becomes the bound).
    inline double stroke_arc_step(double w, double approximation_scale)
    {
        const double step = std::fabs(1.0 / (w * approximation_scale));
        return step >= stroke_constants::arc_min_step ? step : stroke_constants::arc_min_step;
    }

    namespace detail
    {
        // Outcome of the first look at an arc from (dx1, dy1) to (dx2, dy2).
        enum arc_shape_e
        {
            arc_midpoint, // the two ends are one point: their midpoint
            arc_two_ends, // the turn is shorter than one angle step: both ends
            arc_traced    // anything else: traced point by point
        };

        // Decides without trigonometry what the traced arc (stroke_calc_arc
        // below, from its atan2 angles) would give, where that is certain.
        //
        // The traced arc turns from u = (dx1, dy1) to v = (dx2, dy2) the
        // shorter way, except for a clockwise turn across the negative x
        // axis, where atan2 jumps from -pi to pi: that one goes the long way
        // round, counter-clockwise. Its midpoint needs atan2 angles closer
        // than arc_epsilon, so never happens across that axis either.
        //
        // The turn t is bounded from the cross and dot products instead of
        // measured (atan(x) >= x - x^3 / 3, t <= tan(t)), with margins far
        // wider than the rounding of either computation. Whatever falls
        // inside a margin, has no width, is not finite, or lies on the
        // negative x axis (where atan2 tells +0 from -0) is left to tracing.
        TUK_STROKE_INLINE arc_shape_e classify_arc(double dx1, double dy1, double dx2, double dy2,
                                                   double step)
        {
            const double tolerance = 1e-9;                  // relative margin of every comparison
            const double cross     = dx1 * dy2 - dy1 * dx2; // > 0: v lies counter-clockwise of u
            const double dot       = dx1 * dx2 + dy1 * dy2;
            const double sine      = std::fabs(cross);
            if((std::fpclassify(dy1) == FP_ZERO && dx1 < 0.0) ||
               (std::fpclassify(dy2) == FP_ZERO && dx2 < 0.0))
                return arc_traced;

            // The shorter rotation from u to v passes the negative x axis.
            const bool ccw     = cross > 0.0;
            const bool crosses = ccw ? (dy1 > 0.0 && dy2 < 0.0) : (dy1 < 0.0 && dy2 > 0.0);
            if(dot > sine)
            {
                // Under 45 degrees: tan(turn) = sine / dot bounds it tightly.
                const double tangent = sine / dot;
                const bool opposite  = (dy1 > 0.0 && dy2 < 0.0) || (dy1 < 0.0 && dy2 > 0.0);
                if(!opposite || (dx1 > 0.0 && dx2 > 0.0))
                {
                    if(tangent < stroke_constants::arc_epsilon * (1.0 - tolerance)) return arc_midpoint;
                    const double at_least = tangent - tangent * tangent * tangent / 3.0;
                    if(at_least > stroke_constants::arc_epsilon * (1.0 + tolerance) &&
                       tangent * (1.0 + tolerance) < step)
                        return arc_two_ends;
                    return arc_traced;
                }
                // Across the negative x axis, with a turn clearly wider than
                // the rounding of the angles (so that its sense is known).
                if(!(dx1 < 0.0 && dx2 < 0.0) || !(tangent > tolerance)) return arc_traced;
                if(ccw) return tangent * (1.0 + tolerance) < step ? arc_two_ends : arc_traced;
                return step > stroke_constants::two_pi * (1.0 + tolerance) ? arc_two_ends : arc_traced;
            }
            if(!(dot <= sine) || !(sine > 0.0)) return arc_traced;
            // 45 degrees up to a half turn: no midpoint; two ends when one
            // step is longer than the rotation, the long way round included.
            if(step > stroke_constants::two_pi * (1.0 + tolerance)) return arc_two_ends;
            if(!(sine > tolerance * (sine + std::fabs(dot)))) return arc_traced; // sense unknown
            const double longest = ccw || !crosses ? pi : 1.75 * pi;
            return step > longest * (1.0 + tolerance) ? arc_two_ends : arc_traced;
        }
    }

    namespace detail
    {
        // The arc of stroke_calc_arc point by point from the atan2 angles of
        // its ends: the general case, kept apart from the shortcuts so that
        // these stay small enough to be inlined into the joins.
        template <class Out>
        TUK_STROKE_OUT_OF_LINE void trace_arc(Out& out, double x, double y, double dx1, double dy1,
                                              double dx2, double dy2, double w, double step)
        {
            double a1       = tuk::math::atan2(dy1, dx1);
            double a2       = tuk::math::atan2(dy2, dx2);
            const double da = a1 - a2;

            if(std::fabs(da) < stroke_constants::arc_epsilon)
            {
                out.add(point_type((x + x + dx1 + dx2) * 0.5, (y + y + dy1 + dy2) * 0.5));
                return;
            }

            const bool decreasing = da > 0.0 && da < pi;
            if(w < 0.0) w = -w;

            if(!decreasing)
            {
                if(a1 > a2) a2 += stroke_constants::two_pi;
                while(a1 < a2)
                {
                    double sine, cosine;
                    tuk::math::sincos(a1, &sine, &cosine);
                    out.add(point_type(x + cosine * w, y + sine * w));
                    a1 += step;
                }
            }
            else
            {
                if(a1 < a2) a2 -= stroke_constants::two_pi;
                while(a1 > a2)
                {
                    double sine, cosine;
                    tuk::math::sincos(a1, &sine, &cosine);
                    out.add(point_type(x + cosine * w, y + sine * w));
                    a1 -= step;
                }
            }
            out.add(point_type(x + dx2, y + dy2));
        }
    }

    namespace detail
    {
        // stroke_calc_arc with its angle step given: the stroke generator
        // computes the step once for all the joins of a batch.
        template <class Out>
        TUK_STROKE_INLINE void append_arc(Out& out, double x, double y, double dx1, double dy1, double dx2,
                                          double dy2, double w, double step)
        {
            switch(classify_arc(dx1, dy1, dx2, dy2, step))
            {
                case arc_midpoint:
                    out.add(point_type((x + x + dx1 + dx2) * 0.5, (y + y + dy1 + dy2) * 0.5));
                    return;
                case arc_two_ends:
                    out.add(point_type(x + dx1, y + dy1));
                    out.add(point_type(x + dx2, y + dy2));
                    return;
                case arc_traced: trace_arc(out, x, y, dx1, dy1, dx2, dy2, w, step); return;
            }
        }
    }

    /// Circular arc of radius w around (x, y) from (x + dx1, y + dy1) to
    /// (x + dx2, y + dy2), the shorter way for the outer side of a join.
    /// Appends to out. A turn too small for an intermediate point gives its
    /// two ends, the first being (x + dx1, y + dy1) itself rather than the
    /// same point recomputed from its angle.
    template <class Out>
    TUK_STROKE_INLINE void stroke_calc_arc(Out& out, double x, double y, double dx1, double dy1, double dx2,
                                           double dy2, double w, double approximation_scale)
    {
        detail::append_arc(out, x, y, dx1, dy1, dx2, dy2, w, stroke_arc_step(w, approximation_scale));
    }

    namespace detail
    {
        // The miter's cases beyond its limit and of parallel offset lines
        // (a straight run or a reversal), apart from the common one.
        template <class Out>
        TUK_STROKE_OUT_OF_LINE void miter_beyond_limit(Out& out, double bx, double by, double cx, double cy,
                                                       double px, double py, double d1, double lim,
                                                       bool bevel_beyond_limit)
        {
            if(bevel_beyond_limit)
            {
                out.add(point_type(bx, by));
                out.add(point_type(cx, cy));
                return;
            }
            const double k = lim / d1;
            out.add(point_type(bx + (px - bx) * k, by + (py - by) * k));
            out.add(point_type(cx + (px - cx) * k, cy + (py - cy) * k));
        }

        template <class Out>
        TUK_STROKE_OUT_OF_LINE void miter_of_parallels(Out& out, double bx, double by, double cx, double cy,
                                                       double dx1, double dy1, double dx2, double dy2,
                                                       double w, bool bevel_beyond_limit, double limit)
        {
            const double dd = std::sqrt((dx2 - dx1) * (dx2 - dx1) + (dy1 - dy2) * (dy1 - dy2));
            if(dd < stroke_constants::straight_factor * w) { out.add(point_type(bx, by)); }
            else if(bevel_beyond_limit)
            {
                out.add(point_type(bx, by));
                out.add(point_type(cx, cy));
            }
            else
            {
                // A square end for the reversal: both offset points pushed
                // forward along the first segment by limit x w.
                out.add(point_type(bx + dy1 * limit, by + dx1 * limit));
                out.add(point_type(cx - dy2 * limit, cy - dx2 * limit));
            }
        }
    }

    /// Miter at p1 from the offset pairs of the segments p0 -> p1 and p1 -> p2.
    /// Beyond w * limit the miter is bevelled (bevel_beyond_limit) or cut off
    /// where it reaches the limit. Appends to out.
    template <class Out>
    TUK_STROKE_INLINE void stroke_calc_miter(Out& out, const vertex_dist& p0, const vertex_dist& p1,
                                             const vertex_dist& p2, double dx1, double dy1, double dx2,
                                             double dy2, double w, bool bevel_beyond_limit, double limit)
    {
        // Offset line of the first segment a -> b, of the second c -> d.
        const double ax = p0.x + dx1, ay = p0.y - dy1;
        const double bx = p1.x + dx1, by = p1.y - dy1;
        const double cx = p1.x + dx2, cy = p1.y - dy2;
        const double dx = p2.x + dx2, dy = p2.y - dy2;

        const double den = (bx - ax) * (dy - cy) - (by - ay) * (dx - cx);
        const double num = (ay - cy) * (dx - cx) - (ax - cx) * (dy - cy);

        if(std::fabs(den) >= stroke_constants::parallel_epsilon)
        {
            const double r   = num / den;
            const double px  = ax + r * (bx - ax);
            const double py  = ay + r * (by - ay);
            const double d1  = std::sqrt((px - p1.x) * (px - p1.x) + (py - p1.y) * (py - p1.y));
            const double lim = w * limit;
            if(d1 <= lim)
                out.add(point_type(px, py));
            else
                detail::miter_beyond_limit(out, bx, by, cx, cy, px, py, d1, lim, bevel_beyond_limit);
            return;
        }
        // Parallel offset lines: the polyline goes straight on or turns back.
        detail::miter_of_parallels(out, bx, by, cx, cy, dx1, dy1, dx2, dy2, w, bevel_beyond_limit, limit);
    }

    /// Cap at the end point p0 of a polyline whose neighbour is p1, len = |p0 p1|.
    /// Clears out first.
    template <class Out>
    void stroke_calc_cap(Out& out, const vertex_dist& p0, const vertex_dist& p1, double len,
                         line_cap_e line_cap, double w, double approximation_scale)
    {
        out.remove_all();

        const double dx1 = w * (p1.y - p0.y) / len;
        const double dy1 = w * (p1.x - p0.x) / len;
        double dx2       = 0.0;
        double dy2       = 0.0;

        if(line_cap == cap_square)
        {
            // Pushed back by w, away from p1.
            dx2 = dy1;
            dy2 = dx1;
        }

        if(line_cap == cap_round)
        {
            // From the far side p0 + (-dx1, dy1) behind p0 to exactly p0 + (dx1, -dy1).
            double a           = tuk::math::atan2(dy1, -dx1);
            const double a_end = a + pi;
            const double step  = stroke_arc_step(w, approximation_scale);
            while(a < a_end)
            {
                double sine, cosine;
                tuk::math::sincos(a, &sine, &cosine);
                out.add(point_type(p0.x + cosine * w, p0.y + sine * w));
                a += step;
            }
            out.add(point_type(p0.x + dx1, p0.y - dy1));
            return;
        }

        out.add(point_type(p0.x - dx1 - dx2, p0.y + dy1 - dy2));
        out.add(point_type(p0.x + dx1 - dx2, p0.y - dy1 - dy2));
    }

    namespace detail
    {
        // The offset of the segment p0 -> p1 of length len at half width w:
        // the side to the right of it runs through p + (dx, -dy). Walked
        // backwards, a segment's offset is exactly the negation.
        struct segment_offset
        {
            double dx, dy;
        };

        inline segment_offset offset_of(const vertex_dist& p0, const vertex_dist& p1, double len, double w)
        {
            return {w * (p1.y - p0.y) / len, w * (p1.x - p0.x) / len};
        }

        // The join of stroke_calc_join from the offsets of its two segments,
        // appended to out: the stroke generator passes each segment's offset
        // on from one join to the next instead of computing it twice, and
        // the angle step of round joins (stroke_arc_step of w and the
        // approximation scale) is computed once.
        template <class Out>
        TUK_STROKE_INLINE void append_join(Out& out, const vertex_dist& p0, const vertex_dist& p1,
                                           const vertex_dist& p2, segment_offset first, segment_offset second,
                                           double w, line_join_e line_join, line_join_e inner_join,
                                           double miter_limit, double inner_miter_limit,
                                           double approximation_scale, double arc_step)
        {
            const double dx1 = first.dx, dy1 = first.dy;
            const double dx2 = second.dx, dy2 = second.dy;

            const double cross = (p1.y - p0.y) * (p2.x - p1.x) - (p1.x - p0.x) * (p2.y - p1.y);
            if(cross > 0.0)
            {
                stroke_calc_miter(out, p0, p1, p2, dx1, dy1, dx2, dy2, w, inner_join == join_miter_bevel,
                                  inner_miter_limit);
                return;
            }

            switch(line_join)
            {
                case join_miter:
                    stroke_calc_miter(out, p0, p1, p2, dx1, dy1, dx2, dy2, w, false, miter_limit);
                    break;
                case join_miter_bevel:
                    stroke_calc_miter(out, p0, p1, p2, dx1, dy1, dx2, dy2, w, true, miter_limit);
                    break;
                case join_round: append_arc(out, p1.x, p1.y, dx1, -dy1, dx2, -dy2, w, arc_step); break;
                default:
                    out.add(point_type(p1.x + dx1, p1.y - dy1));
                    if(stroke_constants::bevel_factor * approximation_scale <
                       std::sqrt((dx2 - dx1) * (dx2 - dx1) + (dy2 - dy1) * (dy2 - dy1)))
                    {
                        out.add(point_type(p1.x + dx2, p1.y - dy2));
                    }
                    break;
            }
        }
    }

    /// Join at p1 between p0 -> p1 (length len1) and p1 -> p2 (length len2).
    /// The inner side of a turn always gets a miter, bevelled beyond
    /// inner_miter_limit when inner_join is join_miter_bevel and cut off
    /// otherwise. Clears out first.
    template <class Out>
    void stroke_calc_join(Out& out, const vertex_dist& p0, const vertex_dist& p1, const vertex_dist& p2,
                          double len1, double len2, double w, line_join_e line_join, line_join_e inner_join,
                          double miter_limit, double inner_miter_limit, double approximation_scale)
    {
        out.remove_all();
        detail::append_join(out, p0, p1, p2, detail::offset_of(p0, p1, len1, w),
                            detail::offset_of(p1, p2, len2, w), w, line_join, inner_join, miter_limit,
                            inner_miter_limit, approximation_scale, stroke_arc_step(w, approximation_scale));
    }

    namespace detail
    {
        // The outline points of the joins in hand, in one flat run, so that
        // handing one out is a single load. It doubles when full and keeps
        // its memory when emptied.
        class point_buffer
        {
        public:
            point_buffer() : points(nullptr), count(0), capacity(0) {}
            point_buffer(const point_buffer& other) : point_buffer() { *this = other; }
            point_buffer& operator=(const point_buffer& other);
            ~point_buffer() { delete[] points; }

            unsigned size() const { return count; }
            unsigned capacity_points() const { return capacity; }
            void remove_all() { count = 0; }
            const point_type& operator[](unsigned i) const { return points[i]; }
            point_type& operator[](unsigned i) { return points[i]; }
            void remove_from(unsigned n)
            {
                if(n < count) count = n;
            }
            TUK_STROKE_INLINE void add(const point_type& p)
            {
                if(count == capacity) grow();
                points[count++] = p;
            }

        private:
            void grow();

            point_type* points;
            unsigned count;
            unsigned capacity;
        };
    }

    /// The vertex generator that turns one sub-path into the outline of its stroke (width, joins, caps), in the path's units.
    ///
    /// Curve vertices (cmd_curve3, cmd_curve4) are taken as polyline
    /// vertices: pass a path with curves or arcs through conv_curve first to
    /// stroke the curves (conv_stroke is the converter users chain).
    class vcgen_stroke
    {
    public:
        /// The input vertices with their segment lengths.
        typedef vertex_sequence<vertex_dist, 6> vertex_storage;
        /// Outline points of the join or cap being emitted.
        typedef pod_deque<point_type, 6> coord_storage;

        /// The largest coordinate magnitude the stroker takes, 2^1016 (about
        /// 7e305): beyond it a segment's offset (the width times a
        /// difference of coordinates) can overflow. Through
        /// conv_adaptor_vcgen a vertex beyond it is cut like a non-finite
        /// one, so only the segments that touch it are lost. Lengths are
        /// measured without overflow up to it.
        static constexpr double coordinate_limit = 7.022238808055922e305;

        /// A stroke of width 1 with butt caps, miter joins (limit 4), bevelled inner miters (limit 1.015625) and scale 1.
        vcgen_stroke();

        // Settings; each takes effect at the next rewind / vertex.
        /// The full width of the stroke in path units: the outline lies w / 2 on either side of the path (stored halved).
        void width(double w) { half_width = w * 0.5; }
        /// The cap at both ends of an open sub-path.
        void line_cap(line_cap_e lc) { m_line_cap = lc; }
        /// The join at the outer side of each turn.
        void line_join(line_join_e lj) { m_line_join = lj; }
        /// The join at the inner side of each turn.
        void inner_join(line_join_e ij) { m_inner_join = ij; }
        /// Longest miter as a multiple of half the width; beyond it the join
        /// is cut. A limit that is negative, NaN or infinite is taken as 0:
        /// every miter is cut at its base, a bevel.
        void miter_limit(double ml) { m_miter_limit = valid_limit(ml); }
        /// Longest inner miter as a multiple of half the width; an invalid
        /// limit is taken as 0, as for miter_limit.
        void inner_miter_limit(double ml) { m_inner_miter_limit = valid_limit(ml); }
        /// The limit that cuts miters at joins sharper than the angle t
        /// (radians), 1 / sin(t / 2); an angle that gives no valid limit
        /// (NaN, infinite, 0 or a multiple of a full turn, or one whose sine
        /// is negative) sets 0, as for miter_limit.
        void miter_limit_theta(double t) { m_miter_limit = valid_limit(1.0 / tuk::math::sin(t * 0.5)); }
        /// Scale from path units to pixels, for the point density of round joins and caps.
        void approximation_scale(double as) { m_approximation_scale = as; }
        /// Cuts length s, in path units, off the end of every sub-path before
        /// stroking; a negative, NaN or infinite length is taken as 0.
        void shorten(double s) { shorten_by = std::isfinite(s) && s >= 0.0 ? s : 0.0; }

        /// The full width of the stroke, as set by width(w).
        double width() const { return half_width * 2.0; }
        /// The cap.
        line_cap_e line_cap() const { return m_line_cap; }
        /// The outer join.
        line_join_e line_join() const { return m_line_join; }
        /// The inner join.
        line_join_e inner_join() const { return m_inner_join; }
        /// The miter limit, in half widths.
        double miter_limit() const { return m_miter_limit; }
        /// The inner miter limit, in half widths.
        double inner_miter_limit() const { return m_inner_miter_limit; }
        /// Path units to pixels, for round joins and caps.
        double approximation_scale() const { return m_approximation_scale; }
        /// Length cut from the end of an open sub-path.
        double shorten() const { return shorten_by; }

        // Vertex generator protocol, as conv_adaptor_vcgen drives it.
        /// Forgets the sub-path (its memory is kept), to take the next one.
        void remove_all();
        /// Takes one vertex of the sub-path (or its end_poly, which may close it).
        void add_vertex(double x, double y, unsigned cmd)
        {
            status = initial;
            if(is_move_to_cmd(cmd)) { input_vertices.modify_last(vertex_dist(x, y)); }
            else if(is_vertex_cmd(cmd))
            {
                // Curve vertices are plain polyline vertices here.
                input_vertices.add(vertex_dist(x, y));
            }
            else { close_flag = cmd & flag_close; }
        }
        /// Starts emitting the outline (path_id is ignored).
        void rewind(unsigned path_id);
        /// The next outline point and its command; cmd_stop at the end.
        unsigned vertex(double* x, double* y)
        {
            // Most calls hand out a point already computed, inline here; a
            // contour's first point is never among them, so these are all
            // line_to.
            if(status == emit_points && point_index < pending_points.size())
            {
                const point_type& pt = pending_points[point_index++];
                *x                   = pt.x;
                *y                   = pt.y;
                return cmd_line_to;
            }
            return next_vertex(x, y);
        }

    private:
        enum status_e
        {
            initial,         // vertices changed; prepare on the next call
            ready,           // prepared; decide what the sub-path gives
            start_cap,       // cap at v_0
            end_cap,         // cap at v_(n-1)
            forward_side,    // joins walking forwards
            second_contour,  // closed: start the backward contour with a move_to
            backward_side,   // joins walking backwards
            emit_points,     // hand out pending_points, then resume return_status
            end_ccw_contour, // end_poly 0x5F
            end_cw_contour,  // end_poly 0x6F
            done             // stop until the next rewind
        };

        // Points of joins gathered before they are handed out: a batch ends
        // at the first join that brings it to this many.
        static constexpr unsigned batch_points = 256;

        // A miter limit as given, or 0 (a bevel) for one that is negative,
        // NaN or infinite: such a limit would push the cut miter's points
        // backwards or to infinity.
        static double valid_limit(double limit) { return std::isfinite(limit) && limit >= 0.0 ? limit : 0.0; }

        // vertex() beyond the points in hand: the state machine.
        unsigned next_vertex(double* x, double* y);
        void join_forward(unsigned end);
        void join_backward(unsigned end);

        void emit(status_e resume)
        {
            return_status = resume;
            status        = emit_points;
            point_index   = 0;
        }

        vertex_storage input_vertices;       // the sub-path, coincident points removed
        detail::point_buffer pending_points; // points of the last caps or joins, waiting to be handed out
        double half_width;                   // distance of each side from the centre line
        double m_miter_limit;                // longest outer miter, in units of half_width
        double m_inner_miter_limit;          // the same for the inner side
        double m_approximation_scale;        // density of round caps and joins, bevel threshold
        double shorten_by;                   // length cut off the end of every sub-path
        line_cap_e m_line_cap;
        line_join_e m_line_join;
        line_join_e m_inner_join; // only join_miter_bevel is distinguished
        unsigned close_flag;      // flag_close if the sub-path is closed, else 0
        status_e status;
        status_e return_status;
        unsigned source_index; // next vertex to join
        unsigned point_index;  // next pending point to hand out
    };
}

#endif
