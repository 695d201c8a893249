/// \file
/// Point types of the vertex generators and vertex_sequence, a pod_deque
/// that drops coincident points as they arrive, plus shorten_path, which
/// cuts a length off the end of such a sequence.
///
/// vertex_dist records the length of the segment to the next vertex; two
/// points closer than coincidence_epsilon count as one. A NaN distance also
/// counts as coincident (the comparison is false), so a vertex with a NaN
/// coordinate is merged into its neighbours instead of producing segments.
#ifndef TUK_VERTEX_SEQUENCE_H
#define TUK_VERTEX_SEQUENCE_H

#include "tuk_array.h"
#include "tuk_math.h"

#include <cmath>

namespace tuk
{
    /// Points closer than this are one point; 1e14 (its reciprocal) stands in
    /// for the length of such a vanished segment.
    const double coincidence_epsilon = 1e-14;

    /// A point in path coordinates.
    struct point_type
    {
        double x; ///< x coordinate
        double y; ///< y coordinate

        /// An uninitialised point.
        point_type() = default;
        /// The point (x_, y_).
        point_type(double x_, double y_) : x(x_), y(y_) {}
    };

    /// A vertex with the length of the segment that leaves it.
    struct vertex_dist
    {
        double x;    ///< x coordinate
        double y;    ///< y coordinate
        double dist; ///< length of the segment to the next vertex, once measured

        /// An uninitialised vertex.
        vertex_dist() = default;
        /// The vertex (x_, y_), its segment not measured yet.
        vertex_dist(double x_, double y_) : x(x_), y(y_), dist(0.0) {}

        /// Measures the segment to `next`; false when the two coincide.
        /// Compiled inside the library, so that no user's flags fuse the
        /// sum of squares into a multiply-add and change the length.
        bool measure_to(const vertex_dist& next);
    };

    /// Keeps no two neighbours coincident, except possibly the newest element
    /// and its predecessor: each point is checked when the next one arrives
    /// or when close() runs.
    template <class T, unsigned S = 6> class vertex_sequence : public pod_deque<T, S>
    {
        typedef pod_deque<T, S> base_type;

    public:
        /// Appends v, first dropping the newest element if it coincides with its predecessor.
        void add(const T& v)
        {
            const unsigned n = base_type::size();
            if(n > 1)
            {
                // The earlier of two coincident points is the one that stays.
                if(!(*this)[n - 2].measure_to((*this)[n - 1])) base_type::remove_last();
            }
            base_type::add(v);
        }

        /// Replaces the newest element by v, with the checks of add().
        void modify_last(const T& v)
        {
            base_type::remove_last();
            add(v);
        }

        /// Drops trailing coincident points (and, when closed, the last if it coincides with the first) and measures the last segment.
        void close(bool closed)
        {
            while(base_type::size() > 1)
            {
                const unsigned n = base_type::size();
                if((*this)[n - 2].measure_to((*this)[n - 1])) break;
                // Here the later of two coincident points stays: it takes the
                // place of the earlier one.
                const T last = (*this)[n - 1];
                base_type::remove_last();
                modify_last(last);
            }
            if(closed)
            {
                // A polygon whose last point repeats its first loses the repeat;
                // the survivor's dist becomes the closing segment.
                while(base_type::size() > 1)
                {
                    if((*this)[base_type::size() - 1].measure_to((*this)[0])) break;
                    base_type::remove_last();
                }
            }
        }
    };

    /// Cuts length s off the end of a measured sequence (its dists set by
    /// close()); closed != 0 means the polyline is a closed polygon. Cutting
    /// the whole length or more empties the sequence.
    template <class VertexSequence> void shorten_path(VertexSequence& vs, double s, unsigned closed = 0)
    {
        if(s <= 0.0 || vs.size() < 2) return;

        while(vs.size() > 1)
        {
            const double d = vs[vs.size() - 2].dist;
            if(d > s) break;
            vs.remove_last();
            s -= d;
        }
        if(vs.size() < 2)
        {
            vs.remove_all();
            return;
        }
        auto& prev     = vs[vs.size() - 2];
        auto& last     = vs[vs.size() - 1];
        const double k = (prev.dist - s) / prev.dist;
        last.x         = prev.x + (last.x - prev.x) * k;
        last.y         = prev.y + (last.y - prev.y) * k;
        if(!prev.measure_to(last)) vs.remove_last();
        vs.close(closed != 0);
    }
}

#endif
