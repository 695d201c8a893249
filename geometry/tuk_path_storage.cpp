// path_storage: block allocation, polygon bookkeeping (end_poly, separators),
// orientation, mirroring and the curve operations.
#include "tuk_path_storage.h"

#include "tuk_bezier_arc.h"

#include <cmath>
#include <new>

namespace tuk
{
    namespace
    {
        // One block: 256 coordinate pairs (4096 bytes) followed by the 256
        // command bytes of the same vertices, 4352 bytes in all.
        const unsigned block_coordinate_doubles = path_storage::block_size * 2;
        // 256 pairs take 512 doubles or 4096 bytes, and 256 command bytes bring the block to 4352.
        const unsigned block_bytes = block_coordinate_doubles * sizeof(double) + path_storage::block_size;
        static_assert(block_bytes == 4352, "a path block holds 256 pairs and 256 command bytes");
        // allocate_block requests the block as block_bytes / sizeof(double) doubles, here 544; a
        // remainder would be cut off by that division and leave the last command bytes outside the
        // allocation.
        static_assert(block_bytes % sizeof(double) == 0, "a path block is a whole number of doubles");
    }

    // Nothing is allocated for an empty path. The destructor copes with this state: its loop runs
    // zero times and operator delete accepts null.
    path_storage::path_storage() :
            vertex_count(0), block_count(0), block_table_size(0), coordinate_blocks(nullptr),
            command_blocks(nullptr), read_position(0)
    {
    }

    // Delegating first gives copy_from a valid empty object to work on. It also means the
    // destructor runs if copying throws, so blocks allocated up to then are released.
    path_storage::path_storage(const path_storage& other) : path_storage() { copy_from(other); }

    path_storage& path_storage::operator=(const path_storage& other)
    {
        // Self-assignment leaves even the read position alone, whereas copy_from called directly
        // with the same object rewinds it.
        if(this != &other) copy_from(other);
        return *this;
    }

    path_storage::~path_storage()
    {
        // Command bytes live inside the coordinate blocks, so one delete[] per block frees both.
        // The bound is block_count, because table entries beyond it have never been set.
        for(unsigned i = 0; i < block_count; ++i) delete[] coordinate_blocks[i];
        ::operator delete(static_cast<void*>(coordinate_blocks));
    }

    // Adds block number nb, which must be the next free index (block_count): the count rises by
    // one per call, and the destructor frees exactly the first block_count entries.
    void path_storage::allocate_block(unsigned nb)
    {
        if(nb >= block_table_size)
        {
            // Both tables in one allocation: the coordinate-block pointers
            // first, the command-block pointers after them.
            // Doubling (by block_pool at least) keeps the copying linear
            // in the length of the path.
            const unsigned growth    = block_table_size > block_pool ? block_table_size : block_pool;
            const unsigned new_size  = block_table_size + growth;
            const std::size_t bytes  = std::size_t(new_size) * (sizeof(double*) + sizeof(unsigned char*));
            void* raw                = ::operator new(bytes);
            double** new_coordinates = static_cast<double**>(raw);
            unsigned char** new_commands =
                reinterpret_cast<unsigned char**>(static_cast<char*>(raw) + new_size * sizeof(double*));
            // Only the pointers move to the new table; the blocks stay where they are, so stored
            // vertices keep their addresses.
            for(unsigned i = 0; i < block_table_size; ++i)
            {
                new(new_coordinates + i) double*(coordinate_blocks[i]);
                new(new_commands + i) unsigned char*(command_blocks[i]);
            }
            ::operator delete(static_cast<void*>(coordinate_blocks));
            // command_blocks points into the same allocation as coordinate_blocks, so the single
            // delete above has released both old tables.
            coordinate_blocks = new_coordinates;
            command_blocks    = new_commands;
            block_table_size  = new_size;
        }
        // Of the 544 doubles, the first 512 hold coordinates and the last 32 provide the room for
        // 256 command bytes. The contents start uninitialised.
        double* block          = new double[block_bytes / sizeof(double)];
        unsigned char* command = reinterpret_cast<unsigned char*>(block + block_coordinate_doubles);
        new(coordinate_blocks + nb) double*(block);
        new(command_blocks + nb) unsigned char*(command);
        // Counted only once both pointers are in place, so a failed allocation above leaves no
        // unset entry for the destructor to free.
        ++block_count;
    }

    // Copies vertex by vertex into this storage's own blocks, so the two objects share no memory
    // afterwards.
    void path_storage::copy_from(const path_storage& other)
    {
        // Copying a storage onto itself must not empty it first.
        if(this == &other)
        {
            read_position = 0;
            return;
        }
        remove_all();
        for(unsigned i = 0; i < other.vertex_count; ++i)
        {
            double x, y;
            const unsigned cmd = other.stored_vertex(i, &x, &y);
            add_vertex(x, y, cmd);
        }
    }

    // Appends an end_poly marker only when the last entry is a vertex; an empty path stays empty.
    // The marker's coordinates are placeholders, not a point.
    void path_storage::end_poly(unsigned flags)
    {
        if(vertex_count && is_vertex_cmd(command_at(vertex_count - 1)))
        {
            add_vertex(0.0, 0.0, flags | cmd_end_poly);
        }
    }

    // Returns the index the next vertex will get, which can serve as path_id for
    // arrange_orientations. With five vertices and no stop at the end, the stop goes to index 5
    // and the result is 6; an empty storage gets no stop and returns 0.
    unsigned path_storage::start_new_path()
    {
        if(vertex_count && !is_stop_cmd(command_at(vertex_count - 1))) { add_vertex(0.0, 0.0, cmd_stop); }
        return vertex_count;
    }

    // Reads num pairs, that is 2 * num doubles. With continue_path false, four pairs become one
    // move_to and three line_to; with it true, all four are line_to and join the current polygon.
    void path_storage::add_poly(const double* vertices, unsigned num, bool continue_path, unsigned end_flags)
    {
        if(num == 0) return;
        if(!continue_path)
        {
            move_to(vertices[0], vertices[1]);
            vertices += 2;
            --num;
        }
        for(; num; --num, vertices += 2) line_to(vertices[0], vertices[1]);
        if(end_flags) end_poly(end_flags);
    }

    unsigned path_storage::last_vertex(double* x, double* y) const
    {
        // On an empty path the caller gets (0, 0) and cmd_stop, so testing the returned command is
        // enough to tell whether there is a current point.
        if(vertex_count) return vertex_at(vertex_count - 1, x, y);
        *x = *y = 0.0;
        return cmd_stop;
    }

    unsigned path_storage::previous_vertex(double* x, double* y) const
    {
        if(vertex_count > 1) return vertex_at(vertex_count - 2, x, y);
        *x = *y = 0.0;
        return cmd_stop;
    }

    // Turns an offset into a position by adding the last vertex. After an end_poly or stop, or on
    // an empty path, there is no current point and the values stay as they are.
    void path_storage::make_absolute(double* x, double* y) const
    {
        if(vertex_count == 0) return;
        double x0, y0;
        if(is_vertex_cmd(vertex_at(vertex_count - 1, &x0, &y0)))
        {
            *x += x0;
            *y += y0;
        }
    }

    // Measures the polygon that starts at (xs, ys) and continues at index idx. Returns the index
    // of the entry that ends it, which is not consumed, or vertex_count if the path runs out.
    unsigned path_storage::perceive_polygon_orientation(unsigned idx, double xs, double ys,
                                                        unsigned* orientation)
    {
        // Twice the signed area by the shoelace formula, closed back to
        // (xs, ys). Curve control points count as polygon vertices.
        unsigned i = idx;
        double sum = 0.0;
        double px = xs, py = ys;
        while(i < vertex_count)
        {
            double x, y;
            const unsigned cmd = stored_vertex(i, &x, &y);
            if(is_stop_cmd(cmd) || is_move_to_cmd(cmd) || is_end_poly_cmd(cmd)) break;
            // From (0, 0) through (1, 0) and (1, 1) the terms are 0 and 1 and the closing term is
            // 0; the sum of 1 is positive, hence flag_ccw, and twice the area of 0.5.
            sum += px * y - py * x;
            px = x;
            py = y;
            ++i;
        }
        if(i > idx) sum += px * ys - py * xs;
        *orientation = sum > 0.0 ? unsigned(flag_ccw) : (sum < 0.0 ? unsigned(flag_cw) : 0u);
        return i;
    }

    // Reverses the vertices from start to end, both inclusive; an empty, single-vertex or
    // out-of-range span is left alone.
    void path_storage::reverse_polygon(unsigned start, unsigned end)
    {
        if(start >= end || end >= vertex_count) return;
        // Rotating the commands left by one first keeps the command at
        // `start` in place once the whole range is mirrored.
        const unsigned first_cmd = stored_command(start);
        // A command describes the segment arriving at its vertex, so it has to move to the
        // segment's other end. For move A, line B, curve4 P, Q, D the rotation gives line, curve4,
        // curve4, curve4, move, and mirroring yields move D, curve4 Q, P, B, line A.
        for(unsigned i = start; i < end; ++i) set_command(i, stored_command(i + 1));
        set_command(end, first_cmd);

        while(start < end)
        {
            // The shift picks the block and the mask the pair within it, doubled because a pair is
            // two doubles: vertex 300 is pair 44 of block 1, at double 88.
            double* a = coordinate_blocks[start >> block_shift] + ((start & block_mask) << 1);
            double* b = coordinate_blocks[end >> block_shift] + ((end & block_mask) << 1);
            double t;
            t                  = a[0];
            a[0]               = b[0];
            b[0]               = t;
            t                  = a[1];
            a[1]               = b[1];
            b[1]               = t;
            const unsigned cmd = stored_command(start);
            set_command(start, stored_command(end));
            set_command(end, cmd);
            ++start;
            --end;
        }
    }

    // Gives each polygon from path_id up to the next stop the requested orientation. Returns the
    // index after that stop, or vertex_count at the end of the storage, so the caller can continue
    // from there.
    unsigned path_storage::arrange_orientations(unsigned path_id, path_flags_e orientation)
    {
        if(path_id >= vertex_count || orientation == flag_none) return vertex_count;

        unsigned start = path_id;
        double xs, ys;
        vertex_at(start, &xs, &ys);
        unsigned skip = 0;
        for(;;)
        {
            unsigned found;
            const unsigned end = perceive_polygon_orientation(start + 1, xs, ys, &found);
            // At least two vertices must follow the start, three points in all. A zero found means
            // no signed area, so there is no direction to correct.
            if(end > start + 2 && found && found != unsigned(orientation))
            {
                reverse_polygon(start + skip, end - 1);
            }
            if(end >= vertex_count) return end;

            const unsigned cmd = command_at(end);
            if(is_stop_cmd(cmd)) return end + 1;
            if(is_end_poly_cmd(cmd))
            {
                // Vertices after an end_poly without a move_to form a further
                // polygon from the same start point; only they get reversed.
                skip = 1;
                // The marker receives the requested orientation whether or not the vertices were
                // reversed. xs and ys are kept, since the next polygon may continue from the same
                // start point.
                set_command(end, set_orientation(cmd, orientation));
                start = end;
            }
            else
            {
                // The remaining case is a move_to, which opens a new polygon and belongs to the
                // range that may be reversed, so skip returns to 0.
                start = end;
                vertex_at(end, &xs, &ys);
                skip = 0;
            }
        }
    }

    void path_storage::arrange_orientations_all_paths(path_flags_e orientation)
    {
        if(orientation == flag_none) return;
        // Each call returns an index above the one it was given, so the loop ends.
        unsigned start = 0;
        while(start < vertex_count) start = arrange_orientations(start, orientation);
    }

    // Maps x to x1 + x2 - x, so x1 and x2 change places: with 10 and 50, 20 becomes 40. Mirroring
    // turns the winding of a polygon round while the vertex order stays.
    void path_storage::flip_x(double x1, double x2)
    {
        for(unsigned i = 0; i < vertex_count; ++i)
        {
            // The coordinates of stop and end_poly entries are placeholders and are not mirrored.
            if(!is_vertex_cmd(stored_command(i))) continue;
            double* pair = coordinate_blocks[i >> block_shift] + ((i & block_mask) << 1);
            pair[0]      = (x2 - pair[0]) + x1;
        }
    }

    void path_storage::flip_y(double y1, double y2)
    {
        for(unsigned i = 0; i < vertex_count; ++i)
        {
            if(!is_vertex_cmd(stored_command(i))) continue;
            double* pair = coordinate_blocks[i >> block_shift] + ((i & block_mask) << 1);
            pair[1]      = (y2 - pair[1]) + y1;
        }
    }

    // --- curves -----------------------------------------------------------------

    void path_storage::curve3(double x_ctrl, double y_ctrl, double x_to, double y_to)
    {
        // Both entries carry cmd_curve3, control point first. The curve's start is not stored
        // here; it is the vertex already at the end of the path.
        add_vertex(x_ctrl, y_ctrl, cmd_curve3);
        add_vertex(x_to, y_to, cmd_curve3);
    }

    void path_storage::curve3(double x_to, double y_to)
    {
        double x0, y0;
        // Without a current point there is nothing to start from, and the call adds nothing.
        if(!is_vertex_cmd(last_vertex(&x0, &y0))) return;
        double x_ctrl = x0, y_ctrl = y0;
        double xp, yp;
        // Only the command of the second-to-last vertex decides whether the
        // control point is reflected.
        if(is_curve_cmd(previous_vertex(&xp, &yp)))
        {
            // Reflecting the previous control point through the current point keeps the tangent
            // direction across the joint: current (10, 0) and control (6, 4) give (14, -4).
            // Otherwise the control point coincides with the current point.
            x_ctrl = x0 + x0 - xp;
            y_ctrl = y0 + y0 - yp;
        }
        curve3(x_ctrl, y_ctrl, x_to, y_to);
    }

    void path_storage::curve3_rel(double dx_ctrl, double dy_ctrl, double dx_to, double dy_to)
    {
        // Both offsets count from the current point, so they must be resolved before curve3
        // appends anything and changes the last vertex.
        make_absolute(&dx_ctrl, &dy_ctrl);
        make_absolute(&dx_to, &dy_to);
        curve3(dx_ctrl, dy_ctrl, dx_to, dy_to);
    }

    void path_storage::curve3_rel(double dx_to, double dy_to)
    {
        make_absolute(&dx_to, &dy_to);
        curve3(dx_to, dy_to);
    }

    void path_storage::curve4(double x_ctrl1, double y_ctrl1, double x_ctrl2, double y_ctrl2, double x_to,
                              double y_to)
    {
        add_vertex(x_ctrl1, y_ctrl1, cmd_curve4);
        add_vertex(x_ctrl2, y_ctrl2, cmd_curve4);
        add_vertex(x_to, y_to, cmd_curve4);
    }

    void path_storage::curve4(double x_ctrl2, double y_ctrl2, double x_to, double y_to)
    {
        double x0, y0;
        if(!is_vertex_cmd(last_vertex(&x0, &y0))) return;
        double x_ctrl1 = x0, y_ctrl1 = y0;
        double xp, yp;
        if(is_curve_cmd(previous_vertex(&xp, &yp)))
        {
            // The second-to-last vertex is the control point next to the joint, so its reflection
            // becomes the first control point of the new curve.
            x_ctrl1 = x0 + x0 - xp;
            y_ctrl1 = y0 + y0 - yp;
        }
        curve4(x_ctrl1, y_ctrl1, x_ctrl2, y_ctrl2, x_to, y_to);
    }

    void path_storage::curve4_rel(double dx_ctrl1, double dy_ctrl1, double dx_ctrl2, double dy_ctrl2,
                                  double dx_to, double dy_to)
    {
        // All three offsets are relative to the same current point, not to one another, and are
        // resolved before the first append.
        make_absolute(&dx_ctrl1, &dy_ctrl1);
        make_absolute(&dx_ctrl2, &dy_ctrl2);
        make_absolute(&dx_to, &dy_to);
        curve4(dx_ctrl1, dy_ctrl1, dx_ctrl2, dy_ctrl2, dx_to, dy_to);
    }

    void path_storage::curve4_rel(double dx_ctrl2, double dy_ctrl2, double dx_to, double dy_to)
    {
        make_absolute(&dx_ctrl2, &dy_ctrl2);
        make_absolute(&dx_to, &dy_to);
        curve4(dx_ctrl2, dy_ctrl2, dx_to, dy_to);
    }

    // --- arcs -------------------------------------------------------------------

    void path_storage::arc_to(double rx, double ry, double angle, bool large_arc, bool sweep, double x,
                              double y)
    {
        // Radii and chords below this are treated as zero.
        const double degeneracy_epsilon = 1e-30;

        double x0, y0;
        // An arc needs a current point to start from; without one the call only moves to the end
        // point.
        if(vertex_count == 0 || !is_vertex_cmd(last_vertex(&x0, &y0)))
        {
            move_to(x, y);
            return;
        }
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        // The sign of a radius is dropped above, and a vanishing radius turns the arc into a
        // straight line.
        if(rx < degeneracy_epsilon || ry < degeneracy_epsilon)
        {
            line_to(x, y);
            return;
        }
        const double dx = x - x0, dy = y - y0;
        // With coinciding end points the ellipse is not determined, so nothing is added.
        if(std::sqrt(dx * dx + dy * dy) < degeneracy_epsilon) return;

        bezier_arc_svg arc(x0, y0, rx, ry, angle, large_arc, sweep, x, y);
        if(!arc.radii_valid())
        {
            line_to(x, y);
            return;
        }
        // The arc's move_to (its first point, the current point) becomes a
        // line_to: the storage is never empty here.
        arc.rewind(0);
        double px, py;
        unsigned cmd;
        while(!is_stop_cmd(cmd = arc.vertex(&px, &py)))
        {
            // A stored move_to would split the polygon here, since perceive_polygon_orientation
            // ends at one. The line_to in its place has no length, as it repeats the current
            // point.
            add_vertex(px, py, is_move_to_cmd(cmd) ? unsigned(cmd_line_to) : cmd);
        }
    }

    void path_storage::arc_rel(double rx, double ry, double angle, bool large_arc, bool sweep, double dx,
                               double dy)
    {
        // Only the end point is relative; radii, angle and flags pass through unchanged.
        make_absolute(&dx, &dy);
        arc_to(rx, ry, angle, large_arc, sweep, dx, dy);
    }
}
