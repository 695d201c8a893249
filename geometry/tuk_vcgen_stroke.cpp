// vcgen_stroke: preparation of one sub-path and the state machine that
// hands out its outline, cap and join points one at a time.
#include "tuk_vcgen_stroke.h"

#include <cstring>

namespace tuk
{
    namespace detail
    {
        point_buffer& point_buffer::operator=(const point_buffer& other)
        {
            if(this == &other) return *this;
            count = 0;
            while(capacity < other.count) grow();
            if(other.count) std::memcpy(points, other.points, sizeof(point_type) * other.count);
            count = other.count;
            return *this;
        }

        void point_buffer::grow()
        {
            const unsigned more = capacity ? capacity * 2 : 512;
            point_type* larger  = new point_type[more];
            if(count) std::memcpy(larger, points, sizeof(point_type) * count);
            delete[] points;
            points   = larger;
            capacity = more;
        }
    }

    vcgen_stroke::vcgen_stroke() :
            half_width(0.5), m_miter_limit(4.0), m_inner_miter_limit(1.015625), m_approximation_scale(1.0),
            shorten_by(0.0), m_line_cap(cap_butt), m_line_join(join_miter), m_inner_join(join_miter_bevel),
            close_flag(0), status(initial), return_status(initial), source_index(0), point_index(0)
    {
    }

    void vcgen_stroke::remove_all()
    {
        input_vertices.remove_all();
        close_flag = 0;
        status     = initial;
    }

    void vcgen_stroke::rewind(unsigned)
    {
        if(status == initial)
        {
            input_vertices.close(close_flag != 0);
            shorten_path(input_vertices, shorten_by, close_flag);
            // A closed sub-path of two points is stroked as an open one.
            if(input_vertices.size() < 3) close_flag = 0;
        }
        status       = ready;
        source_index = 0;
        point_index  = 0;
    }

    unsigned vcgen_stroke::next_vertex(double* x, double* y)
    {
        // Only the first point of each contour carries move_to.
        unsigned cmd = cmd_line_to;
        for(;;)
        {
            const unsigned n = input_vertices.size();
            switch(status)
            {
                case initial:
                    rewind(0); // prepares the sub-path and sets ready
                    break;
                case ready:
                    if(n < (close_flag ? 3u : 2u)) return cmd_stop;
                    status       = close_flag ? forward_side : start_cap;
                    cmd          = cmd_move_to;
                    source_index = 0;
                    point_index  = 0;
                    break;

                case start_cap:
                    stroke_calc_cap(pending_points, input_vertices[0], input_vertices[1],
                                    input_vertices[0].dist, m_line_cap, half_width, m_approximation_scale);
                    source_index = 1;
                    emit(forward_side);
                    break;

                case end_cap:
                    stroke_calc_cap(pending_points, input_vertices[n - 1], input_vertices[n - 2],
                                    input_vertices[n - 2].dist, m_line_cap, half_width,
                                    m_approximation_scale);
                    emit(backward_side);
                    break;

                case forward_side:
                {
                    // Joins at source_index < end; then the end cap (open) or
                    // the end of the first contour (closed).
                    const unsigned end = close_flag ? n : n - 1;
                    if(source_index >= end)
                    {
                        if(close_flag)
                        {
                            return_status = second_contour;
                            status        = end_ccw_contour;
                        }
                        else { status = end_cap; }
                        break;
                    }
                    join_forward(end);
                    emit(forward_side);
                    break;
                }

                case second_contour:
                    status = backward_side;
                    cmd    = cmd_move_to;
                    [[fallthrough]];
                case backward_side:
                {
                    // Joins at source_index - 1 >= end, walking back.
                    const unsigned end = close_flag ? 0u : 1u;
                    if(source_index <= end)
                    {
                        status        = end_cw_contour;
                        return_status = done;
                        break;
                    }
                    join_backward(end);
                    emit(backward_side);
                    break;
                }

                case emit_points:
                    if(point_index >= pending_points.size())
                    {
                        status = return_status;
                        break;
                    }
                    {
                        const point_type& pt = pending_points[point_index++];
                        *x                   = pt.x;
                        *y                   = pt.y;
                    }
                    return cmd;

                case end_ccw_contour: status = return_status; return cmd_end_poly | flag_close | flag_ccw;

                case end_cw_contour: status = return_status; return cmd_end_poly | flag_close | flag_cw;

                case done: return cmd_stop;
            }
        }
    }

    // The joins of one side are computed a batch at a time, so that the
    // state machine runs once per block of points rather than once per
    // vertex; each segment's offset serves the two joins at its ends. The
    // settings are read into locals first: the points written could
    // otherwise (as far as the compiler knows) change them, and every join
    // would read them again.
    void vcgen_stroke::join_forward(unsigned end)
    {
        const unsigned n = input_vertices.size();
        pending_points.remove_all();
        const double w = half_width, scale = m_approximation_scale;
        const double limit = m_miter_limit, inner_limit = m_inner_miter_limit;
        const line_join_e join = m_line_join, inner = m_inner_join;
        const double arc_step = stroke_arc_step(w, scale);
        unsigned index        = source_index;
        unsigned i            = index;
        unsigned p            = i == 0 ? n - 1 : i - 1;
        // The vertices before, at and after the join; a neighbour in the
        // same block is reached by a step of the pointer.
        const vertex_dist* v0         = &input_vertices[p];
        const vertex_dist* v1         = &input_vertices[i];
        detail::segment_offset before = detail::offset_of(*v0, *v1, v0->dist, w);
        do {
            const unsigned q      = i + 1 == n ? 0 : i + 1;
            const vertex_dist* v2 = (q & vertex_storage::block_mask) != 0 ? v1 + 1 : &input_vertices[q];
            const detail::segment_offset after = detail::offset_of(*v1, *v2, v1->dist, w);
            detail::append_join(pending_points, *v0, *v1, *v2, before, after, w, join, inner, limit,
                                inner_limit, scale, arc_step);
            before = after;
            v0     = v1;
            v1     = v2;
            i      = q;
        } while(++index < end && pending_points.size() < batch_points);
        source_index = index;
    }

    void vcgen_stroke::join_backward(unsigned end)
    {
        const unsigned n = input_vertices.size();
        pending_points.remove_all();
        const double w = half_width, scale = m_approximation_scale;
        const double limit = m_miter_limit, inner_limit = m_inner_miter_limit;
        const line_join_e join = m_line_join, inner = m_inner_join;
        const double arc_step         = stroke_arc_step(w, scale);
        unsigned index                = source_index;
        unsigned i                    = index - 1;
        unsigned q                    = i + 1 == n ? 0 : i + 1;
        const vertex_dist* v2         = &input_vertices[q];
        const vertex_dist* v1         = &input_vertices[i];
        detail::segment_offset before = detail::offset_of(*v2, *v1, v1->dist, w);
        do {
            const unsigned p      = i == 0 ? n - 1 : i - 1;
            const vertex_dist* v0 = (i & vertex_storage::block_mask) != 0 ? v1 - 1 : &input_vertices[p];
            const detail::segment_offset after = detail::offset_of(*v1, *v0, v0->dist, w);
            detail::append_join(pending_points, *v2, *v1, *v0, before, after, w, join, inner, limit,
                                inner_limit, scale, arc_step);
            before = after;
            v2     = v1;
            v1     = v0;
            i      = p;
        } while(--index > end && pending_points.size() < batch_points);
        source_index = index;
    }
}
