// path_storage: the append-only vertex container every drawing pipeline
// starts from. Each vertex is a pair of doubles plus one command byte
// (tuk_basics.h). Several paths can share one storage, separated by stop
// entries; a path id is the vertex index at which a path begins.
//
// Vertices live in blocks of 256: one allocation per block holds the 256
// coordinate pairs followed by their 256 command bytes. Two tables of block
// pointers (coordinates, commands) are the two halves of one allocation.
// Memory only grows: remove_all keeps every block for reuse, so refilling a
// storage up to its previous size allocates nothing.
#ifndef TUK_PATH_STORAGE_H
#define TUK_PATH_STORAGE_H

#include "tuk_basics.h"

namespace tuk
{
    class path_storage
    {
    public:
        enum block_scale_e : unsigned
        {
            block_shift = 8,
            block_size  = 1u << block_shift, // vertices per block
            block_mask  = block_size - 1,
            block_pool  = 256 // fewest entries the block tables grow by; they double beyond it
        };

        path_storage();
        path_storage(const path_storage& other);
        // Assignment copies the vertices like copy_from (the memory of this
        // storage is reused); without it a copy would share the blocks.
        path_storage& operator=(const path_storage& other);
        ~path_storage();

        void copy_from(const path_storage& other);
        void remove_all()
        {
            vertex_count  = 0;
            read_position = 0;
        }

        // --- appending
        void add_vertex(double x, double y, unsigned cmd)
        {
            const unsigned nb = vertex_count >> block_shift;
            if(nb >= block_count) allocate_block(nb);
            const unsigned slot      = vertex_count & block_mask;
            double* pair             = coordinate_blocks[nb] + (slot << 1);
            pair[0]                  = x;
            pair[1]                  = y;
            command_blocks[nb][slot] = static_cast<unsigned char>(cmd);
            ++vertex_count;
        }
        void move_to(double x, double y) { add_vertex(x, y, cmd_move_to); }
        void line_to(double x, double y) { add_vertex(x, y, cmd_line_to); }
        void end_poly(unsigned flags);
        unsigned start_new_path();
        void add_poly(const double* vertices, unsigned num, bool continue_path, unsigned end_flags);

        // --- curves: stored as their control points with cmd_curve3 /
        // cmd_curve4; nothing flattens them. The smooth forms reflect the
        // previous control point, the _rel forms are relative to the last
        // vertex.
        void curve3(double x_ctrl, double y_ctrl, double x_to, double y_to);
        void curve3(double x_to, double y_to);
        void curve3_rel(double dx_ctrl, double dy_ctrl, double dx_to, double dy_to);
        void curve3_rel(double dx_to, double dy_to);
        void curve4(double x_ctrl1, double y_ctrl1, double x_ctrl2, double y_ctrl2, double x_to, double y_to);
        void curve4(double x_ctrl2, double y_ctrl2, double x_to, double y_to);
        void curve4_rel(double dx_ctrl1, double dy_ctrl1, double dx_ctrl2, double dy_ctrl2, double dx_to,
                        double dy_to);
        void curve4_rel(double dx_ctrl2, double dy_ctrl2, double dx_to, double dy_to);

        // --- elliptical arcs, SVG style, converted at once into cubic
        // segments. Without a current point: a move_to to (x, y). Radii
        // below 1e-30, or far too small to reach (x, y): a line_to. An end
        // point on the current point: nothing. Non-finite arguments append
        // at most 13 vertices, some of them non-finite.
        void arc_to(double rx, double ry, double angle, bool large_arc, bool sweep, double x, double y);
        void arc_rel(double rx, double ry, double angle, bool large_arc, bool sweep, double dx, double dy);

        // --- random access. An index at or beyond size() reads as a stop
        // command at (0, 0) and writes nothing.
        unsigned size() const { return vertex_count; }
        unsigned vertex_at(unsigned idx, double* x, double* y) const
        {
            if(idx >= vertex_count)
            {
                *x = *y = 0.0;
                return cmd_stop;
            }
            return stored_vertex(idx, x, y);
        }
        unsigned command_at(unsigned idx) const
        {
            return idx < vertex_count ? stored_command(idx) : unsigned(cmd_stop);
        }
        void set_command(unsigned idx, unsigned cmd)
        {
            if(idx < vertex_count)
                command_blocks[idx >> block_shift][idx & block_mask] = static_cast<unsigned char>(cmd);
        }
        unsigned last_vertex(double* x, double* y) const;
        unsigned previous_vertex(double* x, double* y) const;
        void make_absolute(double* x, double* y) const;

        // --- vertex source
        void rewind(unsigned path_id) { read_position = path_id; }
        unsigned vertex(double* x, double* y)
        {
            if(read_position >= vertex_count) return cmd_stop;
            return stored_vertex(read_position++, x, y);
        }

        // --- orientation and mirroring. reverse_polygon mirrors the
        // vertices start .. end (inclusive) and changes nothing unless
        // start < end < size(); arrange_orientations from a path_id at or
        // beyond size() changes nothing and returns size().
        unsigned perceive_polygon_orientation(unsigned idx, double xs, double ys, unsigned* orientation);
        void reverse_polygon(unsigned start, unsigned end);
        unsigned arrange_orientations(unsigned path_id, path_flags_e orientation);
        void arrange_orientations_all_paths(path_flags_e orientation);
        void flip_x(double x1, double x2);
        void flip_y(double y1, double y2);

        // Capacity, for checks that memory is reused.
        unsigned blocks_allocated() const { return block_count; }
        unsigned table_capacity() const { return block_table_size; }

    private:
        void allocate_block(unsigned nb);
        // Unchecked access, for indices known to be below vertex_count.
        unsigned stored_vertex(unsigned idx, double* x, double* y) const
        {
            const unsigned nb  = idx >> block_shift;
            const double* pair = coordinate_blocks[nb] + ((idx & block_mask) << 1);
            *x                 = pair[0];
            *y                 = pair[1];
            return command_blocks[nb][idx & block_mask];
        }
        unsigned stored_command(unsigned idx) const
        {
            return command_blocks[idx >> block_shift][idx & block_mask];
        }

        unsigned vertex_count;          // vertices stored
        unsigned block_count;           // blocks allocated; block i exists for i < block_count
        unsigned block_table_size;      // capacity of both block tables, in entries
        double** coordinate_blocks;     // per block its x, y pairs; owns the table allocation
        unsigned char** command_blocks; // per block its command bytes; second half of that allocation
        unsigned read_position;         // next vertex handed out by vertex()
    };
}

#endif
