/// \file
/// conv_stroke_one_pass: the stroke of open lines in one forward pass over
/// its source, for lines too long to hold.
///
/// conv_adaptor_vcgen with vcgen_stroke holds every vertex of a sub-path
/// before it emits anything, because the outline is one closed polygon: the
/// start cap, the right side's joins forwards, the end cap, the left side's
/// joins backwards. This converter reads its source one vertex at a time,
/// keeps only the few newest vertices, and hands out the same points. The
/// right side goes out as it is computed; the left side's points are held,
/// and with a pen (a rasterizer, see rasterizer_scanline_aa::jump_to) they
/// go out in chunks: when a chunk is full, the pen jumps to the chunk's
/// newest point, the chunk is walked backwards to the newest point of the
/// chunk before it, and the pen jumps back to the right side. The first
/// chunk, which ends the outline at the start cap, waits for the end. Every
/// edge is then one of the closed polygon's, from the same point to the
/// same point, and the pen's jumps take effect only where the order of
/// edges cannot change a pixel; where one does not, the chunk is held on.
/// Without a pen (or where no jump takes effect) the points come out in
/// vcgen_stroke's order.
///
/// Each sub-path is cut where conv_adaptor_vcgen cuts it (at non-finite
/// vertices and beyond vcgen_stroke::coordinate_limit) and its pieces are
/// stroked as vcgen_stroke strokes an open sub-path: the same vertices
/// dropped as coincident, the same caps and joins, bit for bit. A close flag
/// on a sub-path's end_poly is not followed: the sub-path is stroked open,
/// without its closing segment (the outline of a closed polygon needs all
/// of it at once); there is no shorten.
///
/// Memory: the newest vertices (those whose joins wait on the next one; a
/// run of vertices within 3e-14 of each other waits whole, as the end of
/// the line could still remove it), one batch of right-side points, and the
/// left side's points not yet handed out (with a pen that takes the jumps,
/// at most the first chunk and one more; the first chunk holds what came
/// before the first jump).
#ifndef TUK_CONV_STROKE_ONE_PASS_H
#define TUK_CONV_STROKE_ONE_PASS_H

#include "tuk_basics.h"
#include "tuk_vcgen_stroke.h"
#include "tuk_vertex_sequence.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace tuk
{
    namespace detail
    {
        // The rules of vertex_sequence (coincident points dropped as they
        // arrive, close() at the end) over the newest vertices only: a
        // vertex is addressed by its index in the whole sequence, and those
        // before forget_before()'s index are gone.
        class vertex_window
        {
        public:
            vertex_window()                                = default;
            vertex_window(const vertex_window&)            = delete;
            vertex_window& operator=(const vertex_window&) = delete;
            ~vertex_window() { delete[] points; }

            // Empties the window; its memory is kept.
            void remove_all() { first = count = offset = 0; }
            // Vertices in the whole sequence.
            std::size_t size() const { return count; }
            vertex_dist& operator[](std::size_t i) { return points[offset + (i - first)]; }
            // vertex_sequence::add.
            void add(const vertex_dist& v)
            {
                if(count > 1 && !(*this)[count - 2].measure_to((*this)[count - 1])) remove_last();
                push(v);
            }
            // vertex_sequence::close(false). (It never reaches the vertices
            // already forgotten: those are safe from it, see apart(); the
            // bound only keeps the work bounded.)
            void close()
            {
                while(count > 1 && count >= first + 2)
                {
                    if((*this)[count - 2].measure_to((*this)[count - 1])) break;
                    if(count >= 4 && count - 4 < first) break;
                    const vertex_dist last = (*this)[count - 1];
                    remove_last();
                    remove_last();
                    add(last);
                }
            }
            // Forgets the vertices before index i (i <= size()).
            void forget_before(std::size_t i)
            {
                if(i <= first) return;
                offset += i - first;
                first = i;
            }
            std::size_t capacity_bytes() const { return capacity * sizeof(vertex_dist); }

        private:
            void remove_last()
            {
                assert(count > first);
                if(count > first) --count;
            }
            void push(const vertex_dist& v)
            {
                if(offset + (count - first) == capacity) make_room();
                points[offset + (count - first)] = v;
                ++count;
            }
            // The vertices held move to the front, or to a buffer twice as large.
            void make_room()
            {
                const std::size_t held = count - first;
                if(capacity == 0 || held * 2 > capacity)
                {
                    const std::size_t more = capacity ? capacity * 2 : 64;
                    vertex_dist* larger    = new vertex_dist[more];
                    if(held) std::memcpy(larger, points + offset, sizeof(vertex_dist) * held);
                    delete[] points;
                    points   = larger;
                    capacity = more;
                }
                else if(held)
                    std::memmove(points, points + offset, sizeof(vertex_dist) * held);
                offset = 0;
            }

            vertex_dist* points  = nullptr;
            std::size_t capacity = 0;
            std::size_t first    = 0; // index in the sequence of points[offset]
            std::size_t count    = 0; // vertices in the sequence
            std::size_t offset   = 0;
        };

        // A pen that never jumps: the points come out in vcgen_stroke's order.
        struct no_jump_pen
        {
            bool jump_to(double, double) { return false; }
        };
    }

    /// Strokes the open lines of a vertex source in one forward pass, holding only a bounded part of each (see the file's description).
    ///
    /// Pen is the consumer of the vertices, with `bool jump_to(double x,
    /// double y)` (rasterizer_scanline_aa has it): the converter calls it
    /// between two vertices it hands out, so the vertices must go straight
    /// from vertex() to that pen (add_path), with no converter between.
    template <class Source, class Pen = detail::no_jump_pen> class conv_stroke_one_pass
    {
    public:
        /// Left-side points handed out per jump: the size of a chunk.
        static constexpr unsigned chunk_points = 4096;

        /// Reads from source, which must outlive the converter; no pen, a
        /// stroke of width 1, butt caps, miter joins (limit 4), bevelled
        /// inner miters (limit 1.015625), scale 1, as vcgen_stroke.
        explicit conv_stroke_one_pass(Source& source) : m_source(&source) {}
        conv_stroke_one_pass(const conv_stroke_one_pass&)            = delete;
        conv_stroke_one_pass& operator=(const conv_stroke_one_pass&) = delete;

        /// The consumer that takes the jumps (null: none; the default).
        void pen(Pen* p) { m_pen = p; }

        /// The full width of the stroke, as vcgen_stroke::width.
        void width(double w) { half_width = w * 0.5; }
        /// The cap at both ends of a line.
        void line_cap(line_cap_e lc) { m_line_cap = lc; }
        /// The join at the outer side of each turn.
        void line_join(line_join_e lj) { m_line_join = lj; }
        /// The join at the inner side of each turn.
        void inner_join(line_join_e ij) { m_inner_join = ij; }
        /// Longest miter in half widths, as vcgen_stroke::miter_limit.
        void miter_limit(double ml) { m_miter_limit = valid_limit(ml); }
        /// Longest inner miter in half widths, as vcgen_stroke::inner_miter_limit.
        void inner_miter_limit(double ml) { m_inner_miter_limit = valid_limit(ml); }
        /// Path units to pixels, for round joins and caps and the bevel threshold.
        void approximation_scale(double as) { m_approximation_scale = as; }

        /// Bytes of the buffers the converter holds (they only grow, and are
        /// reused by the next pass).
        std::size_t held_bytes() const
        {
            return window.capacity_bytes() +
                   sizeof(point_type) * (std::size_t(out.capacity_points()) + group.capacity_points() +
                                         left.capacity_points());
        }

        /// Rewinds the source; the stroke starts again.
        void rewind(unsigned path_id)
        {
            m_source->rewind(path_id);
            started          = false;
            resume_after_cut = false;
            status           = next_piece;
            out_index = out_end = 0;
        }

        /// The next outline point and its command; cmd_stop at the end.
        unsigned vertex(double* x, double* y)
        {
            if(out_index < out_end)
            {
                const point_type& p = out[out_index++];
                *x                  = p.x;
                *y                  = p.y;
                return cmd_line_to;
            }
            return next_vertex(x, y);
        }

    private:
        enum status_e
        {
            next_piece, // read the next piece of the source
            give_move,  // hand out out's first point, the piece's move_to
            give_out,   // hand out the right side's batch in out
            give_chunk, // hand out left[walk] down to left[walk_end], then jump back
            give_tail,  // hand out the held left side down to walk_end, then the rest
            end_piece,  // the end_poly
            done
        };

        static constexpr unsigned batch_points = 256;
        static constexpr unsigned walk_batch   = 1024;
        static constexpr unsigned join_batch   = 32; // vertices joined at a time
        static constexpr std::size_t none      = ~std::size_t(0);

        static double valid_limit(double limit) { return std::isfinite(limit) && limit >= 0.0 ? limit : 0.0; }
        static bool is_finite_point(double x, double y)
        {
            return std::fabs(x) <= vcgen_stroke::coordinate_limit &&
                   std::fabs(y) <= vcgen_stroke::coordinate_limit;
        }
        // Two vertices this far apart in x or y are more than twice
        // coincidence_epsilon apart: the end of a line, which drops the
        // points within it of the last one, cannot drop the earlier one.
        static bool apart(const vertex_dist& a, const vertex_dist& b)
        {
            const double limit = 3.0 * coincidence_epsilon;
            return std::fabs(a.x - b.x) > limit || std::fabs(a.y - b.y) > limit;
        }

        // ---- the source, cut as conv_adaptor_vcgen cuts it

        // The first vertex of the next piece; false at the end of the source.
        bool open_next_piece(double& x, double& y)
        {
            for(;;)
            {
                if(!started)
                {
                    last_cmd         = m_source->vertex(&start_x, &start_y);
                    resume_after_cut = false;
                    started          = true;
                }
                if(is_stop_cmd(last_cmd)) return false;
                if(resume_after_cut || !is_finite_point(start_x, start_y))
                {
                    sub_path_cut     = true;
                    resume_after_cut = false;
                    if(open_piece(x, y)) return true;
                    continue;
                }
                sub_path_cut = false;
                x            = start_x;
                y            = start_y;
                return true;
            }
        }

        // conv_adaptor_vcgen::open_piece.
        bool open_piece(double& x, double& y)
        {
            for(;;)
            {
                const unsigned cmd = m_source->vertex(&x, &y);
                if(is_vertex_cmd(cmd))
                {
                    last_cmd = cmd;
                    if(is_move_to_cmd(cmd))
                    {
                        start_x = x;
                        start_y = y;
                        return false;
                    }
                    if(!is_finite_point(x, y)) continue;
                    return true;
                }
                if(is_stop_cmd(cmd))
                {
                    last_cmd = cmd_stop;
                    return false;
                }
                if(is_end_poly_cmd(cmd)) return false;
            }
        }

        // The next vertex of the piece; false at its end.
        bool piece_vertex(double& x, double& y)
        {
            if(piece_ended) return false;
            for(;;)
            {
                const unsigned cmd = m_source->vertex(&x, &y);
                if(is_vertex_cmd(cmd))
                {
                    last_cmd = cmd;
                    if(is_move_to_cmd(cmd))
                    {
                        start_x = x;
                        start_y = y;
                        return false;
                    }
                    if(!is_finite_point(x, y))
                    {
                        sub_path_cut     = true;
                        resume_after_cut = true;
                        return false;
                    }
                    return true;
                }
                if(is_stop_cmd(cmd))
                {
                    last_cmd = cmd_stop;
                    return false;
                }
                if(is_end_poly_cmd(cmd))
                {
                    // A cut loop runs on to its start point, open.
                    if(sub_path_cut && (cmd & flag_close) && is_finite_point(start_x, start_y))
                    {
                        piece_ended = true;
                        x           = start_x;
                        y           = start_y;
                        return true;
                    }
                    return false;
                }
            }
        }

        // ---- the stroke of one piece

        void begin_piece(double x, double y)
        {
            m_arc_step = stroke_arc_step(half_width, m_approximation_scale);
            window.remove_all();
            window.add(vertex_dist(x, y));
            left.remove_all();
            safe         = 0;
            next_join    = 0;
            first_held   = none;
            chunk_base   = 0;
            next_attempt = chunk_points;
            piece_ended  = false;
            reading      = true;
        }

        // A vertex of the piece: added by vertex_sequence's rule, then the
        // joins it makes certain.
        void take_vertex(double x, double y)
        {
            window.add(vertex_dist(x, y));
            const std::size_t newest = window.size() - 1;
            while(safe < newest && apart(window[safe], window[newest])) ++safe;
            if(safe >= next_join + join_batch) join_up_to(safe);
        }

        // Caps and joins at every vertex whose next vertex is below `end`:
        // those vertices stay in the line whatever follows. The right side's
        // joins go to out, the left side's are held, newest join last and
        // each join's points reversed: read backwards, they come in
        // vcgen_stroke's order. Each segment's offset serves the joins at
        // both its ends (the backward one is computed, not negated: a zero
        // offset would change its sign).
        void join_up_to(std::size_t end)
        {
            if(next_join == 0)
            {
                if(end < 2) return;
                start_cap();
            }
            if(next_join + 1 >= end) return;
            const double w = half_width, scale = m_approximation_scale;
            const double limit = m_miter_limit, inner_limit = m_inner_miter_limit;
            const line_join_e join = m_line_join, inner = m_inner_join;
            const double arc_step = m_arc_step;
            const std::size_t n   = end - 1 - next_join;
            // The window's vertices lie in one run: v0, v1, v2 step through it.
            const vertex_dist* const first = &window[next_join - 1];
            detail::segment_offset offset  = seg_forward;
            const vertex_dist* v           = first;
            for(std::size_t k = 0; k < n; ++k, ++v)
            {
                const detail::segment_offset next = detail::offset_of(v[1], v[2], v[1].dist, w);
                detail::append_join(out, v[0], v[1], v[2], offset, next, w, join, inner, limit, inner_limit,
                                    scale, arc_step);
                offset = next;
            }
            seg_forward = offset;
            offset      = seg_backward;
            v           = first;
            for(std::size_t k = 0; k < n; ++k, ++v)
            {
                const detail::segment_offset next = detail::offset_of(v[2], v[1], v[1].dist, w);
                unsigned i                        = left.size();
                detail::append_join(left, v[2], v[1], v[0], next, offset, w, join, inner, limit, inner_limit,
                                    scale, arc_step);
                for(unsigned j = left.size(); i + 1 < j; ++i, --j)
                {
                    const point_type t = left[i];
                    left[i]            = left[j - 1];
                    left[j - 1]        = t;
                }
                offset = next;
            }
            seg_backward = offset;
            next_join    = end - 1;
            window.forget_before(next_join - 1);
        }

        void start_cap()
        {
            stroke_calc_cap(group, window[0], window[1], window[0].dist, m_line_cap, half_width,
                            m_approximation_scale);
            for(unsigned k = 0; k < group.size(); ++k) out.add(group[k]);
            status       = give_move;
            next_join    = 1;
            seg_forward  = detail::offset_of(window[0], window[1], window[0].dist, half_width);
            seg_backward = detail::offset_of(window[1], window[0], window[0].dist, half_width);
        }

        // The end of the piece: the remaining joins and the end cap.
        void finish_piece()
        {
            reading = false;
            window.close();
            const std::size_t n = window.size();
            if(n < 2) return;
            join_up_to(n);
            const vertex_dist& last = window[n - 1];
            const vertex_dist& prev = window[n - 2];
            stroke_calc_cap(group, last, prev, prev.dist, m_line_cap, half_width, m_approximation_scale);
            for(unsigned k = 0; k < group.size(); ++k) out.add(group[k]);
        }

        // Reads the piece until a batch of the right side is ready, a chunk
        // of the left side is due, or the piece ends.
        void stroke_more()
        {
            out.remove_all();
            while(reading && out.size() < batch_points)
            {
                double x, y;
                if(!piece_vertex(x, y))
                {
                    finish_piece();
                    break;
                }
                take_vertex(x, y);
                if(m_pen && next_join > 0 && left.size() >= next_attempt) break;
            }
        }

        // With the pen on the right side's last point: hands out a chunk
        // of the left side where the pen can jump there and back.
        bool start_chunk()
        {
            const unsigned held = left.size();
            next_attempt        = held + 64;
            if(held == 0 || !m_pen->jump_to(right_end.x, right_end.y)) return false;
            const point_type top = left[held - 1];
            if(first_held == none)
            {
                // What is held so far ends the outline: kept to the end,
                // from its newest point, where the pen can jump then.
                if(m_pen->jump_to(top.x, top.y))
                {
                    first_held      = held;
                    chunk_base      = held;
                    next_attempt    = held + chunk_points;
                    const bool back = m_pen->jump_to(right_end.x, right_end.y);
                    assert(back);
                    (void)back;
                }
                return false;
            }
            if(held - chunk_base < 2 || !m_pen->jump_to(top.x, top.y)) return false;
            walk     = held - 1;
            walk_end = chunk_base - 1;
            status   = give_chunk;
            return true;
        }

        // The chunk is out: the pen goes back to the right side, and the
        // chunk's newest point stays as the end of the next chunk.
        void end_chunk()
        {
            const bool back = m_pen->jump_to(right_end.x, right_end.y);
            assert(back);
            (void)back;
            const point_type top = left[left.size() - 1];
            left.remove_from(unsigned(first_held));
            left.add(top);
            chunk_base   = first_held + 1;
            next_attempt = chunk_base + chunk_points;
        }

        // Hands out out[from ..] by the fast path of vertex().
        void release(unsigned from)
        {
            out_index = from;
            out_end   = out.size();
        }

        // Copies the held left side from walk down to walk_end into out, a
        // batch at a time, in the order it is handed out.
        void release_walk()
        {
            out.remove_all();
            while(walk > walk_end && out.size() < walk_batch) out.add(left[unsigned(--walk)]);
            release(0);
        }

        unsigned next_vertex(double* x, double* y)
        {
            for(;;)
            {
                if(out_index < out_end)
                {
                    const point_type& p = out[out_index++];
                    *x                  = p.x;
                    *y                  = p.y;
                    return cmd_line_to;
                }
                switch(status)
                {
                    case next_piece:
                    {
                        double px, py;
                        if(!open_next_piece(px, py))
                        {
                            status = done;
                            return cmd_stop;
                        }
                        begin_piece(px, py);
                        out.remove_all();
                        release(0);
                        status = give_out;
                        break;
                    }

                    case give_out:
                        // The batch is out: the pen is on its last point.
                        if(m_pen && reading && next_join > 0 && left.size() >= next_attempt && start_chunk())
                        {
                            release_walk();
                            break;
                        }
                        if(reading)
                        {
                            stroke_more();
                            if(out.size()) right_end = out[out.size() - 1];
                            if(status == give_move)
                            {
                                status              = give_out;
                                const point_type& p = out[0];
                                *x                  = p.x;
                                *y                  = p.y;
                                release(1);
                                return cmd_move_to;
                            }
                            release(0);
                            break;
                        }
                        if(next_join == 0)
                        {
                            status = next_piece; // nothing of it: too short
                            break;
                        }
                        status   = give_tail;
                        walk     = left.size();
                        walk_end = first_held != none && chunk_base == first_held + 1 ? first_held : 0;
                        release_walk();
                        break;

                    case give_move: status = give_out; break; // (set only within stroke_more)

                    case give_chunk:
                        if(walk > walk_end)
                        {
                            release_walk();
                            break;
                        }
                        end_chunk();
                        status = give_out;
                        out.remove_all();
                        release(0);
                        break;

                    case give_tail:
                        if(walk > walk_end)
                        {
                            release_walk();
                            break;
                        }
                        if(walk_end > 0)
                        {
                            // On to the first chunk, from its newest point.
                            const point_type p = left[unsigned(walk_end - 1)];
                            const bool jumped  = m_pen->jump_to(p.x, p.y);
                            assert(jumped);
                            walk     = walk_end - 1;
                            walk_end = 0;
                            release_walk();
                            if(!jumped)
                            {
                                *x = p.x;
                                *y = p.y;
                                return cmd_line_to;
                            }
                            break;
                        }
                        status = end_piece;
                        break;

                    case end_piece:
                        status = next_piece;
                        *x = *y = 0.0;
                        return unsigned(cmd_end_poly) | unsigned(flag_close) | unsigned(flag_cw);

                    case done: return cmd_stop;
                }
            }
        }

        Source* m_source;
        Pen* m_pen = nullptr;

        double half_width            = 0.5;
        double m_miter_limit         = 4.0;
        double m_inner_miter_limit   = 1.015625;
        double m_approximation_scale = 1.0;
        double m_arc_step            = 0.0; // of round joins, from the settings of the piece
        line_cap_e m_line_cap        = cap_butt;
        line_join_e m_line_join      = join_miter;
        line_join_e m_inner_join     = join_miter_bevel;

        // The source's state, as conv_adaptor_vcgen keeps it.
        unsigned last_cmd     = cmd_stop;
        double start_x        = 0.0;
        double start_y        = 0.0;
        bool started          = false;
        bool sub_path_cut     = false;
        bool resume_after_cut = false;
        bool piece_ended      = false; // the piece's last vertex has been read

        detail::vertex_window window; // the newest vertices of the piece
        detail::point_buffer out;     // right-side points to hand out
        detail::point_buffer left;    // left-side points held (see join_up_to)
        detail::point_buffer group;   // one join or cap
        point_type right_end{0.0, 0.0};
        detail::segment_offset seg_forward{0.0, 0.0};  // of the segment that ends at the next join
        detail::segment_offset seg_backward{0.0, 0.0}; // the same walked backwards
        std::size_t safe         = 0;                  // vertices below it stay in the line
        std::size_t next_join    = 0;                  // the next vertex to join (0: the start cap)
        std::size_t first_held   = none; // left[0 .. first_held) end the outline (none: not chosen)
        std::size_t chunk_base   = 0;    // the chunk being held starts here
        std::size_t next_attempt = 0;    // held points at which a chunk is tried again
        std::size_t walk = 0, walk_end = 0;
        unsigned out_index = 0; // out[out_index .. out_end) are handed out next
        unsigned out_end   = 0;
        bool reading       = false; // the piece has more vertices
        status_e status    = next_piece;
    };
}

#endif
