// vcgen_dash: the walk along one sub-path. The current place is a segment
// and a distance along it; the pattern's current entry and the length of it
// still ahead say what the place is in. Each call advances to the next
// vertex to hand out: a dash's start, a path vertex inside a dash, or a
// dash's end.
#include "tuk_vcgen_dash.h"

#include <cmath>
#include <limits>

namespace tuk
{
    namespace
    {
        // Lengths that cannot be measured count as zero.
        double usable_length(double v) { return v > 0.0 ? v : 0.0; }
    }

    vcgen_dash::vcgen_dash() :
            dashes(), dash_count(0), total_length(0.0), start_offset(0.0), closed(0), had_segment(false),
            status(initial), segment_count(0), segment(0), position(0.0), entry(0), entry_left(0.0),
            entries_walked(0), endless(false), solid_index(0)
    {
    }

    // Leaves the old lengths in the array. With dash_count at zero they are not read, and vertex()
    // takes the solid branch.
    void vcgen_dash::remove_all_dashes()
    {
        dash_count   = 0;
        total_length = 0.0;
        status       = initial;
    }

    void vcgen_dash::add_dash(double dash, double gap)
    {
        // A pair goes in whole or not at all, so dash_count stays even. Telling a dash from a gap
        // by the parity of entry depends on that.
        if(dash_count + 2 > max_dashes) return;
        dashes[dash_count++] = usable_length(dash);
        dashes[dash_count++] = usable_length(gap);
        total_length += usable_length(dash) + usable_length(gap);
        status = initial;
    }

    void vcgen_dash::dash_start(double ds)
    {
        // Kept as given. vertex() reduces it to one period later, because pairs may still be added
        // after this call.
        start_offset = ds;
        status       = initial;
    }

    // Clears the sub-path but keeps the pattern and its start, so one setup serves many sub-paths.
    void vcgen_dash::remove_all()
    {
        vertices.remove_all();
        closed      = 0;
        had_segment = false;
        status      = initial;
    }

    void vcgen_dash::add_vertex(double x, double y, unsigned cmd)
    {
        status = initial;
        if(is_move_to_cmd(cmd))
            vertices.modify_last(vertex_dist(x, y));
        else if(is_vertex_cmd(cmd))
        {
            // Must be read before the add: it records that a vertex came after the first one, even
            // if that vertex coincides with it and the sequence ends up holding a single point.
            had_segment = vertices.size() > 0;
            vertices.add(vertex_dist(x, y));
        }
        else if(is_end_poly_cmd(cmd))
        {
            closed = cmd & flag_close;
            // Closing a lone point also counts as a segment, so vertex() treats it as a
            // zero-length sub-path instead of dropping it.
            if(closed && vertices.size() > 0) had_segment = true;
        }
    }

    void vcgen_dash::rewind(unsigned)
    {
        // The vertices are closed only after a change. Rewinding again without one reuses the
        // prepared lengths and just resets the walk; entry and entry_left are set later, in the
        // ready state.
        if(status == initial) vertices.close(closed != 0);
        status         = ready;
        segment        = 0;
        position       = 0.0;
        entries_walked = 0;
        endless        = false;
        solid_index    = 0;
    }

    void vcgen_dash::point_at(unsigned seg, double distance, double* x, double* y) const
    {
        const unsigned n     = vertices.size();
        // Indices wrap, so on a closed path of n vertices segment n - 1 runs from the last vertex
        // back to the first.
        const vertex_dist& a = vertices[seg % n];
        const vertex_dist& b = vertices[(seg + 1) % n];
        // Also catches a segment of zero length, which would otherwise divide by zero below.
        if(distance >= a.dist)
        {
            // The segment's end exactly, not a rounded interpolation of it.
            *x = b.x;
            *y = b.y;
            return;
        }
        const double t = distance / a.dist;
        *x             = a.x + (b.x - a.x) * t;
        *y             = a.y + (b.y - a.y) * t;
    }

    void vcgen_dash::next_entry()
    {
        // At the bound the current entry becomes an infinite dash. Its length exceeds whatever is
        // left of a segment, so dash_run follows the path to its end and the pattern is not
        // advanced again.
        if(++entries_walked >= max_dash_entries)
        {
            endless    = true;
            entry      = 0;
            entry_left = std::numeric_limits<double>::infinity();
            return;
        }
        entry      = (entry + 1) % dash_count;
        entry_left = dashes[entry];
    }

    bool vcgen_dash::at_path_end() const
    {
        return segment + 1 >= segment_count && position >= vertices[segment % vertices.size()].dist;
    }

    unsigned vcgen_dash::vertex(double* x, double* y)
    {
        // States that yield no point break out of the switch and go round again; states that yield
        // one set the next status before returning.
        for(;;)
        {
            switch(status)
            {
                case initial: rewind(0); break;

                case ready:
                {
                    const unsigned n = vertices.size();
                    // A lone move_to draws nothing. The status stays ready, so further calls also
                    // return cmd_stop.
                    if(n == 0 || (n == 1 && !had_segment)) return cmd_stop;
                    const bool loop = closed && n >= 2;
                    // Four vertices give 4 segments when closed and 3 when open.
                    segment_count   = n == 1 ? 1u : (loop ? n : n - 1);
                    if(n == 1) vertices[0].dist = 0.0; // a point: one segment of no length onto itself
                    if(dash_count == 0 || !(total_length > 0.0))
                    {
                        status = solid;
                        break;
                    }
                    // The place of dash_start in the pattern: a remainder
                    // below one period, then at most one walk through it.
                    double offset = std::fmod(start_offset, total_length);
                    if(!std::isfinite(offset)) offset = 0.0; // a NaN or infinite start
                    // fmod keeps the sign of the start, so a start of -3 in a period of 10 becomes
                    // 7.
                    if(offset < 0.0) offset += total_length;
                    entry      = 0;
                    entry_left = dashes[0];
                    // With lengths 5, 3 and a start of 6, the dash uses up 5, leaving 1 inside the
                    // gap: entry is 1, entry_left is 2, and the walk begins in gap_walk. A start
                    // of exactly 5 lands on the beginning of the gap with all 3 ahead.
                    for(unsigned i = 0; i < dash_count && offset > 0.0; ++i)
                    {
                        if(offset < entry_left)
                        {
                            entry_left -= offset;
                            break;
                        }
                        offset -= entry_left;
                        entry      = (entry + 1) % dash_count;
                        entry_left = dashes[entry];
                    }
                    status = entry % 2 == 0 ? dash_begin : gap_walk;
                    break;
                }

                case solid:
                    if(vertices.size() == 1 && solid_index < 2)
                    {
                        // A sub-path of one point stays a zero-length one.
                        *x = vertices[0].x;
                        *y = vertices[0].y;
                        return solid_index++ == 0 ? unsigned(cmd_move_to) : unsigned(cmd_line_to);
                    }
                    if(solid_index < vertices.size())
                    {
                        const vertex_dist& v = vertices[solid_index];
                        *x                   = v.x;
                        *y                   = v.y;
                        return solid_index++ == 0 ? unsigned(cmd_move_to) : unsigned(cmd_line_to);
                    }
                    status = closed && vertices.size() >= 2 ? solid_end : done;
                    break;

                case solid_end:
                    status = done;
                    *x = *y = 0.0;
                    return cmd_end_poly | flag_close;

                case dash_begin:
                    // A dash of some length that would begin at the very end
                    // of the path covers nothing.
                    if(entry_left > 0.0 && at_path_end())
                    {
                        // The test above lets a zero-length dash through, so lengths 0, 5 on an
                        // open path of length 10 give dots at 0, 5 and 10.
                        status = done;
                        break;
                    }
                    point_at(segment, position, x, y);
                    status = dash_run;
                    return cmd_move_to;

                case dash_run:
                {
                    const double rest = vertices[segment % vertices.size()].dist - position;
                    // With two segments of length 10 and a dash of 12 from the start, this emits
                    // the shared vertex and carries 2 into the second segment. The comparison is
                    // strict, so a dash ending exactly on the vertex finishes below instead of
                    // carrying over a length of zero.
                    if(entry_left > rest && segment + 1 < segment_count)
                    {
                        // The dash passes the segment's end vertex.
                        entry_left -= rest;
                        point_at(segment, rest + position, x, y);
                        ++segment;
                        position = 0.0;
                        return cmd_line_to;
                    }
                    if(entry_left > rest)
                    {
                        // The path ends inside the dash.
                        point_at(segment, rest + position, x, y);
                        status = done;
                        return cmd_line_to;
                    }
                    // entry_left is at most rest here, so position stays within the segment. It
                    // may equal the segment's length, in which case the next entry starts there
                    // with a rest of zero.
                    position += entry_left;
                    point_at(segment, position, x, y);
                    next_entry();
                    status = endless || entry % 2 == 0 ? dash_begin : gap_walk;
                    return cmd_line_to;
                }

                case gap_walk:
                {
                    const double rest = vertices[segment % vertices.size()].dist - position;
                    // A gap that ends exactly at the path's end does not stop here; dash_begin
                    // then decides whether a zero-length dash still belongs there.
                    if(entry_left > rest)
                    {
                        if(segment + 1 >= segment_count)
                        {
                            status = done;
                            break;
                        }
                        entry_left -= rest;
                        ++segment;
                        position = 0.0;
                        break;
                    }
                    position += entry_left;
                    next_entry();
                    // No parity test is needed: a gap has an odd index and dash_count is even, so
                    // the next entry is a dash, as is the endless entry 0.
                    status = dash_begin;
                    break;
                }

                case done: return cmd_stop;
            }
        }
    }
}
