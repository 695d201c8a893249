/// \file
/// path_storage: the append-only vertex container every drawing pipeline
/// starts from. Each vertex is a pair of doubles plus one command byte
/// (tuk_basics.h). Several paths can share one storage, separated by stop
/// entries; a path id is the vertex index at which a path begins.
///
/// Vertices live in blocks of 256: one allocation per block holds the 256
/// coordinate pairs followed by their 256 command bytes. Two tables of block
/// pointers (coordinates, commands) are the two halves of one allocation.
/// Memory only grows: remove_all keeps every block for reuse, so refilling a
/// storage up to its previous size allocates nothing.
#ifndef TUK_PATH_STORAGE_H
#define TUK_PATH_STORAGE_H

#include "tuk_basics.h"

namespace tuk
{
    /// A path of vertices with their commands, stored in blocks of 256 that only grow; a vertex source.
    class path_storage
    {
    public:
        /// Block geometry: 256 vertices per block.
        enum block_scale_e : unsigned
        {
            block_shift = 8,                 ///< log2 of the vertices per block
            block_size  = 1u << block_shift, ///< vertices per block
            block_mask  = block_size - 1,    ///< index of a vertex within its block
            block_pool  = 256 ///< fewest entries the block tables grow by; they double beyond it
        };

        /// An empty storage; it allocates at the first vertex.
        path_storage();
        /// A copy with storage of its own.
        path_storage(const path_storage& other);
        /// Assignment copies the vertices like copy_from (the memory of this
        /// storage is reused); without it a copy would share the blocks.
        path_storage& operator=(const path_storage& other);
        /// Frees every block.
        ~path_storage();

        /// Replaces the content by other's vertices.
        void copy_from(const path_storage& other);
        /// Empties the path; the blocks are kept.
        void remove_all()
        {
            vertex_count  = 0;
            read_position = 0;
        }

        // Appending.
        /// Appends the vertex (x, y) with its command cmd (a path command, with flags for cmd_end_poly).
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
        /// Starts a sub-path at (x, y).
        void move_to(double x, double y) { add_vertex(x, y, cmd_move_to); }
        /// A straight segment to (x, y).
        void line_to(double x, double y) { add_vertex(x, y, cmd_line_to); }
        /// Ends the sub-path with end_poly and flags (flag_close closes it).
        void end_poly(unsigned flags);
        /// Ends the current path with a stop command (unless it already ends so); returns the index the next path starts at, its path_id for rewind.
        unsigned start_new_path();
        /// Appends num points x0, y0, x1, y1, ...; a move_to first unless continue_path; then end_poly(end_flags) when end_flags is set.
        void add_poly(const double* vertices, unsigned num, bool continue_path, unsigned end_flags);

        // Curves: stored as their control points with cmd_curve3 /
        // cmd_curve4; the storage does not flatten them, and the stroker
        // and the rasterizer take them for polyline vertices: pass the path
        // through conv_curve to draw the curves (and the arcs of arc_to,
        // which are stored as curves too). The smooth forms reflect the
        // previous control point, the _rel forms are relative to the last
        // vertex.
        /// Quadratic curve to (x_to, y_to) over the control point (x_ctrl, y_ctrl), stored as its two points with cmd_curve3; conv_curve flattens it.
        void curve3(double x_ctrl, double y_ctrl, double x_to, double y_to);
        /// Smooth quadratic curve to (x_to, y_to): its control point is the previous curve's control point reflected in the last vertex, or the last vertex itself after a line.
        void curve3(double x_to, double y_to);
        /// curve3 with points relative to the last vertex.
        void curve3_rel(double dx_ctrl, double dy_ctrl, double dx_to, double dy_to);
        /// Smooth curve3 with the end point relative to the last vertex.
        void curve3_rel(double dx_to, double dy_to);
        /// Cubic curve to (x_to, y_to) over two control points.
        void curve4(double x_ctrl1, double y_ctrl1, double x_ctrl2, double y_ctrl2, double x_to, double y_to);
        /// Smooth cubic curve: its first control point is the previous control point reflected in the last vertex (the last vertex itself after a line).
        void curve4(double x_ctrl2, double y_ctrl2, double x_to, double y_to);
        /// curve4 with points relative to the last vertex.
        void curve4_rel(double dx_ctrl1, double dy_ctrl1, double dx_ctrl2, double dy_ctrl2, double dx_to,
                        double dy_to);
        /// Smooth curve4 with points relative to the last vertex.
        void curve4_rel(double dx_ctrl2, double dy_ctrl2, double dx_to, double dy_to);

        /// Elliptical arc to (x, y), SVG style (radii rx and ry, the x axis turned by angle radians, the large-arc and sweep flags), converted at once into cubic segments.
        /// Without a current point: a move_to to (x, y). Radii below 1e-30,
        /// or far too small to reach (x, y): a line_to. An end point on the
        /// current point: nothing. Non-finite arguments append at most 13
        /// vertices, some of them non-finite.
        void arc_to(double rx, double ry, double angle, bool large_arc, bool sweep, double x, double y);
        /// arc_to with the end point relative to the last vertex.
        void arc_rel(double rx, double ry, double angle, bool large_arc, bool sweep, double dx, double dy);

        // Random access. An index at or beyond size() reads as a stop
        // command at (0, 0) and writes nothing.
        /// The number of vertices stored, the stop commands between paths included.
        unsigned size() const { return vertex_count; }
        /// Vertex idx and its command; idx < size().
        unsigned vertex_at(unsigned idx, double* x, double* y) const
        {
            if(idx >= vertex_count)
            {
                *x = *y = 0.0;
                return cmd_stop;
            }
            return stored_vertex(idx, x, y);
        }
        /// The command of vertex idx; idx < size().
        unsigned command_at(unsigned idx) const
        {
            return idx < vertex_count ? stored_command(idx) : unsigned(cmd_stop);
        }
        /// Replaces the command of vertex idx; an index beyond the path changes nothing.
        void set_command(unsigned idx, unsigned cmd)
        {
            if(idx < vertex_count)
                command_blocks[idx >> block_shift][idx & block_mask] = static_cast<unsigned char>(cmd);
        }
        /// The last vertex and its command; cmd_stop when empty.
        unsigned last_vertex(double* x, double* y) const;
        /// The vertex before the last and its command; cmd_stop when there is none.
        unsigned previous_vertex(double* x, double* y) const;
        /// Adds the last vertex to (x, y), turning a relative point absolute.
        void make_absolute(double* x, double* y) const;

        // Vertex source.
        /// Starts reading at path_id, the index a path begins at (0 for the first; start_new_path returns the next).
        void rewind(unsigned path_id) { read_position = path_id; }
        /// The next vertex from the rewound position and its command; cmd_stop at the end.
        unsigned vertex(double* x, double* y)
        {
            if(read_position >= vertex_count) return cmd_stop;
            return stored_vertex(read_position++, x, y);
        }

        // Orientation and mirroring. reverse_polygon mirrors the vertices
        // start .. end (inclusive) and changes nothing unless
        // start < end < size(); arrange_orientations from a path_id at or
        // beyond size() changes nothing and returns size().
        /// The orientation (flag_ccw, flag_cw, or 0 for no area) of the polygon whose vertices run from idx to the next move_to, end_poly or stop, closed back to (xs, ys); returns the index where it ends.
        unsigned perceive_polygon_orientation(unsigned idx, double xs, double ys, unsigned* orientation);
        /// Reverses the order of vertices start .. end (inclusive).
        void reverse_polygon(unsigned start, unsigned end);
        /// Makes the polygons of the sub-path at path_id run in orientation (flag_cw or flag_ccw); returns the index after it.
        unsigned arrange_orientations(unsigned path_id, path_flags_e orientation);
        /// arrange_orientations for every sub-path.
        void arrange_orientations_all_paths(path_flags_e orientation);
        /// Mirrors every vertex about the vertical line at (x1 + x2) / 2.
        void flip_x(double x1, double x2);
        /// Mirrors every vertex about the horizontal line at (y1 + y2) / 2.
        void flip_y(double y1, double y2);

        /// Capacity, for checks that memory is reused.
        unsigned blocks_allocated() const { return block_count; }
        /// Entries of the block-pointer table.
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
