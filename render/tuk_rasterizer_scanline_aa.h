// The anti-aliased scanline rasterizer. Vertices in pixel coordinates
// (doubles) become subpixel integers (256 per pixel, see tuk_raster_units.h),
// contours are closed implicitly and optionally clipped against a box, and
// every edge is walked through the pixel cells it crosses by outline_aa,
// which records per cell a signed vertical extent (cover) and a signed
// doubled area. After sorting, the sweep walks each pixel row from left to
// right, turns the running cover and the cell areas into exact area
// coverage and emits it through a fill rule and a gamma table into a
// scanline container.
//
// Coordinates outside the contract: a vertex whose x or y is NaN or
// infinite is ignored (its command has no effect), and a coordinate beyond
// the 32-bit subpixel range, about +-8.39 million pixels, is clamped to
// +-(2^31 - 1) subpixel units.
//
// Set the clip box to the target (for a renderer_base rb:
// clip_box(rb.clip_x1(), rb.clip_y1(), rb.clip_x2() + 1, rb.clip_y2() + 1)).
// Then the work of a shape is bounded by its part inside the target: one
// vertex a billion pixels away costs a few cells along the target's edge.
// Without it the rasterizer still stores only cells a 16-bit scanline can
// show (columns and rows -32768 .. 32767), but an edge crossing that square
// is walked through all of it, tens of thousands of cells for one stray
// vertex. Pixels are never lost to the cell budget: a shape that needs more
// cells than one pass may store is rendered in bands of rows.
#ifndef TUK_RASTERIZER_SCANLINE_AA_H
#define TUK_RASTERIZER_SCANLINE_AA_H

#include "tuk_basics.h"
#include "tuk_pod_array.h"
#include "tuk_raster_units.h"

#include <cmath>

namespace tuk
{
    /// One pixel's accumulated contribution.
    struct cell_aa
    {
        int x;     ///< pixel column
        int y;     ///< pixel row
        int cover; ///< sum of the vertical extents of the edge pieces in this pixel
        int area;  ///< sum of (fx1 + fx2) * extent: twice the area left of the pieces
    };

    // Sorts num cell pointers from start by the cells' x (not stable).
    void qsort_cells(cell_aa** start, unsigned num);

    /// The cell accumulator: edges in, cells sorted by row and x out. Cells
    /// live in blocks of 4096 that are kept and reused by later passes; at
    /// most cell_block_limit() blocks (by default 1024, 4,194,304 cells) are
    /// used in one pass. sort_cells stores the current cell and leaves it
    /// current but empty, so a line_to that continues the outline after a
    /// render does not store its contribution again.
    ///
    /// Only cells inside the window (pixel columns and rows, by default what
    /// a 16-bit scanline column can hold, -32768 .. 32767) are stored: a cell
    /// right of it or above or below it can never be seen and is dropped, a
    /// cell left of it is kept in the column just left of the window, where
    /// only its cover still counts. Edges wholly outside cost no walk: those
    /// left of the window become one vertical edge there.
    ///
    /// Every vertex is also kept. A shape that needs more cells than the
    /// budget is rendered in bands of rows: the kept vertices are walked
    /// again for each band, storing only that band's cells, and
    /// next_band() moves on. Cells come out exactly as one unlimited pass
    /// would give them, band by band.
    class outline_aa
    {
    public:
        /// Where one pixel row's cells lie in the sorted order.
        struct sorted_y
        {
            unsigned start; ///< index in sorted_cells of the row's first cell
            unsigned count; ///< cells in the row
        };

        outline_aa();
        outline_aa(const outline_aa&)            = delete;
        outline_aa& operator=(const outline_aa&) = delete;
        ~outline_aa();

        /// Forgets every cell and the current point; the blocks are kept.
        void reset();
        /// Starts an outline at (x, y), subpixel units (256 per pixel).
        void move_to(int x, int y);
        /// Adds the edge from the current point to (x, y), subpixel units, to the cells it crosses.
        void line_to(int x, int y)
        {
            if(m_vertices.size() == 0) keep_pen_as_start();
            m_vertices.push_back({x, y, 0u});
            // A banded shape that goes on after its render is banded afresh.
            if(m_band_height) m_overflowed = true;
            walk_line(x, y);
            m_sorted = false;
        }
        /// Orders the stored cells by row, then by x within a row.
        void sort_cells();

        /// Sets the visible pixel columns and rows, inclusive; forgets the shape.
        void window(int x1, int y1, int x2, int y2);
        /// Rightmost visible pixel column.
        int window_x2() const { return m_window_x2; }

        /// Cell blocks one pass may use (at least 1); forgets the shape.
        void cell_block_limit(unsigned blocks);
        /// Cell blocks one pass may use.
        unsigned cell_block_limit() const { return m_block_limit; }

        /// After sort_cells: true when the shape is rendered in bands of rows.
        bool banded() const { return m_band_height != 0; }
        /// Walks and sorts the following non-empty band, false when there is
        /// none. Then min_y() .. max_y() are the band's rows and min_x() ..
        /// max_x() bound the columns of every band.
        bool next_band();

        /// Cells stored in this pass.
        unsigned cell_count() const { return m_cell_count; }
        /// Leftmost pixel column of the stored cells.
        int min_x() const { return m_min_x; }
        /// Top pixel row of the stored cells.
        int min_y() const { return m_min_y; }
        /// Rightmost pixel column of the stored cells.
        int max_x() const { return m_max_x; }
        /// Bottom pixel row of the stored cells.
        int max_y() const { return m_max_y; }
        /// True after sort_cells() until the next edge or reset.
        bool sorted() const { return m_sorted; }

        /// For min_y() <= y <= max_y() after sorting.
        const sorted_y& row(int y) const { return m_sorted_rows[unsigned(y - m_min_y)]; }
        /// The sorted cells, row by row (see row()).
        cell_aa* const* cells() const { return m_sorted_cells.data(); }

        /// Blocks allocated so far; they survive reset() and are reused.
        unsigned block_count() const { return m_block_count; }

    private:
        struct kept_vertex
        {
            int x, y;      // subpixel units
            unsigned move; // 1 for a move_to
        };

        void allocate_block();
        bool make_room_for_cell();
        bool merge_stored_cells();
        void put_merged_cell(int x, int y, long long cover, long long area);
        unsigned used_blocks() const { return (m_cell_count + cell_block_mask) >> cell_block_shift; }
        unsigned cells_in_block(unsigned block) const;
        unsigned column_count() const { return unsigned((long long)m_max_x - m_min_x + 1); }
        // Calls f(cell) for every stored cell, block by block.
        template <class F> void for_each_cell(F f)
        {
            for(unsigned b = 0, n = used_blocks(); b < n; ++b)
            {
                cell_aa* cell = m_blocks[b];
                for(cell_aa* end = cell + cells_in_block(b); cell != end; ++cell) f(cell);
            }
        }
        void sort_stored_cells();
        void distribute_by_column();
        void clear_cells();
        void keep_rows(int y1, int y2);
        void walk_kept_vertices();
        void plan_bands();
        bool render_band();
        void move_to_cell_of(int x, int y);
        void keep_pen_as_start();
        void store_large_area();
        void walk_line(int x, int y)
        {
            // Past the budget nothing more is stored in this pass: the bands
            // walk the kept vertices again.
            if(!m_overflowed)
            {
                if(unsigned(m_current_cell.area) + unsigned(cell_area_flush_limit) >
                   2u * unsigned(cell_area_flush_limit))
                    store_large_area();
                render_line(m_pen_x, m_pen_y, x, y);
            }
            m_pen_x = x;
            m_pen_y = y;
        }

        // Stores the current cell if it holds anything (inline: it runs
        // once for every pixel an edge passes through).
        void add_current_cell()
        {
            if((m_current_cell.area | m_current_cell.cover) == 0) return;
            if(unsigned(m_current_cell.x) - unsigned(m_keep_x1) > m_keep_width ||
               unsigned(m_current_cell.y) - unsigned(m_keep_y1) > m_keep_height)
            {
                add_cell_outside();
                return;
            }
            store_cell(m_current_cell);
        }
        void store_cell(const cell_aa& c)
        {
            if((m_cell_count & cell_block_mask) == 0 && !make_room_for_cell()) return;
            *m_cell_write_ptr++ = c;
            ++m_cell_count;
            if(c.x < m_min_x) m_min_x = c.x;
            if(c.x > m_max_x) m_max_x = c.x;
            if(c.y < m_min_y) m_min_y = c.y;
            if(c.y > m_max_y) m_max_y = c.y;
        }
        void add_cell_outside();
        void set_current_cell(int ex, int ey)
        {
            if(m_current_cell.x != ex || m_current_cell.y != ey)
            {
                add_current_cell();
                m_current_cell.x     = ex;
                m_current_cell.y     = ey;
                m_current_cell.cover = 0;
                m_current_cell.area  = 0;
            }
        }
        void render_row_segment(int ey, int x1, int y1, int x2, int y2);
        // The common edge, inside the kept box and narrow enough for the
        // 32-bit walk, goes straight to it.
        void render_line(int x1, int y1, int x2, int y2)
        {
            const long long dx = (long long)x2 - x1;
            if(unsigned(x1) - unsigned(m_inside_x1) <= m_inside_width &&
               unsigned(x2) - unsigned(m_inside_x1) <= m_inside_width &&
               unsigned(y1) - unsigned(m_inside_y1) <= m_inside_height &&
               unsigned(y2) - unsigned(m_inside_y1) <= m_inside_height && dx < split_dx_limit &&
               dx > -split_dx_limit)
                render_rows(x1, y1, x2, y2);
            else
                render_line_outside(x1, y1, x2, y2);
        }
        void render_line_outside(int x1, int y1, int x2, int y2);
        void render_rows(int x1, int y1, int x2, int y2);
        void render_rows_kept(int x1, int y1, int x2, int y2);
        void render_vertical(int x, int y1, int y2);
        void render_vertical_kept(int x, int y1, int y2);

        unsigned m_block_count;    // cell blocks allocated; they live until destruction
        unsigned m_block_capacity; // entries in the block-pointer table
        unsigned m_next_block;     // next block to fill in this pass
        unsigned m_cell_count;     // cells stored in this pass
        unsigned m_block_limit;    // blocks one pass may fill
        cell_aa** m_blocks;
        cell_aa* m_cell_write_ptr;
        pod_array<cell_aa*> m_sorted_cells;
        pod_array<sorted_y> m_sorted_rows;
        // Scratch of the column-first ordering of dense outlines; grows only.
        struct row_and_cell
        {
            int y;
            cell_aa* cell;
        };
        pod_array<unsigned> m_column_starts;
        pod_array<row_and_cell> m_by_column;
        pod_vector<kept_vertex> m_vertices; // every vertex of the shape, for the bands
        // Scratch of merging the cells of one pixel when the budget is
        // reached; grows only.
        pod_array<cell_aa> m_merge_cells;       // the stored cells, by row
        pod_array<unsigned> m_merge_row_starts; // first index of each row, then the end
        pod_array<unsigned> m_merge_cursor;     // next free index of each row while placing
        pod_array<long long> m_merge_area;      // one row's sums by column
        pod_array<long long> m_merge_cover;
        pod_array<unsigned> m_merge_touched;      // columns touched in the current row
        cell_aa m_current_cell;                   // accumulating, not stored yet
        int m_pen_x, m_pen_y;                     // current point, subpixel units
        int m_min_x, m_min_y, m_max_x, m_max_y;   // bounds of the stored cells, pixels
        int m_window_x1, m_window_y1;             // visible pixels, inclusive
        int m_window_x2, m_window_y2;             //
        int m_keep_x1, m_keep_y1;                 // cells stored in this pass: the window
        unsigned m_keep_width, m_keep_height;     // or a band of it; sizes less one
        int m_inside_x1, m_inside_y1;             // the kept box in subpixels
        unsigned m_inside_width, m_inside_height; // its sizes less one
        int m_band_y1;                            // first row of the current band
        int m_band_height;                        // rows per band; 0: not banded
        int m_bands_end;                          // last row of the shape in the window
        int m_band_left, m_band_right;            // columns any band may hold cells in
        bool m_overflowed;                        // this pass ran out of blocks
        // 1 + index in m_merge_touched of a column touched in the row being
        // merged, 0 otherwise; all 0 between merges, for the first
        // m_merge_cleared columns.
        pod_array<unsigned> m_merge_slot;
        unsigned m_merge_cleared;
        bool m_sorted;
    };

    /// Which points are inside: non-zero winding, or an odd number of crossings.
    enum fill_rule_e
    {
        fill_rule_non_zero = 0,
        fill_rule_even_odd = 1
    };

    /// Turns contours given in pixels into exact area coverage, row by row, for the scanline renderers (AA_Shift: bits of the output coverage).
    template <unsigned XScale = 1, unsigned AA_Shift = 8> class rasterizer_scanline_aa
    {
        enum status_e
        {
            contour_none   = 0, // no start point yet
            contour_open   = 1, // a start point, maybe edges; closes back to it
            contour_closed = 2  // closed; the pen sits at the start point
        };

    public:
        /// Coverage levels of the output: aa_num alpha values 0 to aa_mask.
        enum aa_scale_e : int
        {
            aa_shift = AA_Shift,
            aa_num   = 1 << aa_shift, // alpha values 0 .. aa_mask
            aa_mask  = aa_num - 1,
            aa_2num  = aa_num * 2, // even-odd folding period
            aa_2mask = aa_2num - 1
        };

        rasterizer_scanline_aa()
        {
            for(int i = 0; i < aa_num; ++i) m_gamma[i] = i;
        }

        /// Forgets the shape.
        void reset()
        {
            outline.reset();
            status = contour_none;
        }

        /// Chooses non-zero or even-odd filling for the next sweep.
        void filling_rule(fill_rule_e rule) { fill_rule = rule; }
        /// The fill rule.
        fill_rule_e filling_rule() const { return fill_rule; }

        /// Loads the gamma table from a function of coverage 0..1 to 0..1.
        template <class GammaF> void gamma(const GammaF& f)
        {
            for(int i = 0; i < aa_num; ++i)
            {
                double v   = f(double(i) / aa_mask) * aa_mask + 0.5;
                m_gamma[i] = !(v > 0.0) ? 0 : v >= aa_mask ? int(aa_mask) : int(v);
            }
            m_gamma_identity = true;
            for(int i = 0; i < aa_num; ++i) m_gamma_identity = m_gamma_identity && m_gamma[i] == i;
        }
        /// The gamma table's alpha for a coverage 0 to aa_mask.
        int gamma_at(unsigned cover) const { return m_gamma[cover & aa_mask]; }

        /// Clips every following segment to the inclusive box, given in pixels.
        void clip_box(double x1, double y1, double x2, double y2)
        {
            reset();
            clip_x1  = to_subpixel(x1 < x2 ? x1 : x2);
            clip_x2  = to_subpixel(x1 < x2 ? x2 : x1);
            clip_y1  = to_subpixel(y1 < y2 ? y1 : y2);
            clip_y2  = to_subpixel(y1 < y2 ? y2 : y1);
            clipping = true;
            outline.window(clip_x1 >> subpixel_shift, clip_y1 >> subpixel_shift, clip_x2 >> subpixel_shift,
                           clip_y2 >> subpixel_shift);
        }
        /// Stops clipping; forgets the shape.
        void reset_clipping()
        {
            reset();
            clipping = false;
            outline.window(scanline_coord_min, scanline_coord_min, scanline_coord_max, scanline_coord_max);
        }

        /// Cell blocks of 4096 one pass may use before a shape goes in bands
        /// of rows (by default 1024); forgets the shape.
        void cell_block_limit(unsigned blocks) { outline.cell_block_limit(blocks); }

        /// Rewinds the vertex source to path_id and adds every vertex it
        /// hands out, until it returns stop. Curve vertices (cmd_curve3,
        /// cmd_curve4) count as polygon vertices here: pass a path with
        /// curves or arcs through conv_curve first to fill the curves.
        template <class VertexSource> void add_path(VertexSource& source, unsigned path_id = 0)
        {
            source.rewind(path_id);
            double x, y;
            unsigned cmd;
            while(!is_stop_cmd(cmd = source.vertex(&x, &y))) add_vertex(x, y, cmd);
        }

        /// Adds one vertex in pixels with its path command (move_to, line_to or end_poly with close).
        void add_vertex(double x, double y, unsigned cmd)
        {
            if(is_close_cmd(cmd))
            {
                close_polygon();
                return;
            }
            if(!is_vertex_cmd(cmd)) return;
            if(!std::isfinite(x) || !std::isfinite(y)) return;
            if(is_move_to_cmd(cmd))
                move_to(to_subpixel(x), to_subpixel(y));
            else
                line_to(to_subpixel(x), to_subpixel(y));
        }

        /// Starts a contour at (x, y), subpixel units; closes the previous one.
        void move_to(int x, int y)
        {
            if(!clipping)
            {
                move_to_no_clip(x, y);
                return;
            }
            if(outline.sorted()) reset();
            if(status == contour_open) close_polygon();
            clip_start_x = prev_x = x;
            clip_start_y = prev_y = y;
            status                = contour_none;
            prev_flags            = clipping_flags(x, y);
            if(prev_flags == 0) move_to_no_clip(x, y);
        }

        /// Adds an edge to (x, y), subpixel units, clipped when a clip box is set.
        void line_to(int x, int y)
        {
            if(clipping)
                clip_segment(x, y);
            else
                line_to_no_clip(x, y);
        }

        /// Closes the contour back to its start point.
        void close_polygon()
        {
            if(clipping) clip_segment(clip_start_x, clip_start_y);
            close_polygon_no_clip();
        }

        /// move_to without clipping, subpixel units.
        void move_to_no_clip(int x, int y)
        {
            if(status == contour_open) close_polygon_no_clip();
            outline.move_to(x, y);
            start_x = x;
            start_y = y;
            status  = contour_open;
        }

        /// line_to without clipping, subpixel units.
        void line_to_no_clip(int x, int y)
        {
            if(status == contour_none) return;
            outline.line_to(x, y);
            status = contour_open;
        }

        /// close_polygon without clipping.
        void close_polygon_no_clip()
        {
            if(status != contour_open) return;
            outline.line_to(start_x, start_y);
            status = contour_closed;
        }

        /// Adds the edge from the last point to (x, y), subpixel units, clipped to the clip box.
        void clip_segment(int x, int y);

        /// Leftmost pixel column of the shape's cells.
        int min_x() const { return outline.min_x(); }
        /// Top pixel row of the shape's cells.
        int min_y() const { return outline.min_y(); }
        /// Rightmost pixel column of the shape's cells.
        int max_x() const { return outline.max_x(); }
        /// Bottom pixel row of the shape's cells.
        int max_y() const { return outline.max_y(); }
        /// The cell accumulator.
        const outline_aa& cells() const { return outline; }

        /// Closes the contour and sorts the cells for the sweep; false when the shape covers nothing.
        bool rewind_rows()
        {
            close_polygon();
            outline.sort_cells();
            if(outline.cell_count() == 0) return false;
            current_row = outline.min_y();
            return true;
        }

        /// Coverage to alpha. The argument is 64-bit: the sums of many cells
        /// of one row may leave the 32-bit range (thousands of overlapping
        /// contours), and in 32 bits they would overflow.
        unsigned alpha_from_area(long long a) const
        {
            return fill_rule == fill_rule_even_odd ? alpha_as<true, true>(a) : alpha_as<false, true>(a);
        }

        /// Coverage to alpha with the fill rule and the gamma table chosen
        /// once for a whole shape: alpha_from_area without its tests.
        template <bool EvenOdd, bool Gamma> unsigned alpha_as(long long a) const
        {
            long long c = a >> (subpixel_shift * 2 + 1 - aa_shift); // floor(a / 512)
            if(c < 0) c = -c;
            if(EvenOdd)
            {
                c &= aa_2mask;
                if(c > aa_num) c = aa_2num - c;
            }
            if(c > aa_mask) c = aa_mask;
            return Gamma ? unsigned(m_gamma[c]) : unsigned(c);
        }

        /// Sweeps the whole shape straight into a base renderer in one colour
        /// (what render_scanlines with the solid renderer draws, pixel for
        /// pixel, without a scanline in between).
        template <class BaseRenderer>
        void render_solid(BaseRenderer& ren, const typename BaseRenderer::color_type& c)
        {
            if(!rewind_rows()) return;
            const bool even_odd = fill_rule == fill_rule_even_odd;
            if(even_odd)
            {
                if(m_gamma_identity)
                    render_solid_as<true, false>(ren, c);
                else
                    render_solid_as<true, true>(ren, c);
            }
            else
            {
                if(m_gamma_identity)
                    render_solid_as<false, false>(ren, c);
                else
                    render_solid_as<false, true>(ren, c);
            }
        }

        /// Produces the next non-empty row into sl; false when there is none.
        template <class Scanline> bool sweep_row(Scanline& sl)
        {
            scanline_sink<Scanline> sink{sl};
            for(;;)
            {
                if(current_row > outline.max_y())
                {
                    if(!outline.next_band()) return false;
                    current_row = outline.min_y();
                }
                sl.reset_spans();
                if(fill_rule == fill_rule_even_odd)
                {
                    if(m_gamma_identity)
                        sweep_cells<true, false>(current_row, sink);
                    else
                        sweep_cells<true, true>(current_row, sink);
                }
                else
                {
                    if(m_gamma_identity)
                        sweep_cells<false, false>(current_row, sink);
                    else
                        sweep_cells<false, true>(current_row, sink);
                }
                ++current_row;
                if(sl.span_count())
                {
                    sl.set_y(current_row - 1);
                    return true;
                }
            }
        }

        /// Pixel coordinate to subpixel units, truncated toward zero and
        /// clamped to the 32-bit range (v must be finite).
        static int to_subpixel(double v) { return truncate_clamped(v * double(subpixel_scale)); }

        /// Truncation toward zero into +-(2^31 - 1); NaN gives 0.
        static int truncate_clamped(double s)
        {
            if(s >= 2147483647.0) return 2147483647;
            if(s <= -2147483647.0) return -2147483647;
            if(s != s) return 0;
            return int(s);
        }

    private:
        // One row's cells, summed per pixel, as alpha values: sink.cell(x,
        // alpha) for a pixel with its own coverage, sink.run(x, len, alpha)
        // for the pixels between cells, which share the running cover.
        template <bool EvenOdd, bool Gamma, class Sink> void sweep_cells(int y, Sink& sink) const
        {
            // A full-height winding in the units of area: a fully covered
            // pixel has area 2 * 256 * 256 = cover 256 * 512.
            constexpr long long cover_to_area = 2 * subpixel_scale;
            const outline_aa::sorted_y& r     = outline.row(y);
            cell_aa* const* cell              = outline.cells() + r.start;
            unsigned left                     = r.count;
            long long cover                   = 0;
            while(left)
            {
                const cell_aa* c = *cell;
                int x            = c->x;
                long long area   = c->area;
                cover += c->cover;
                ++cell;
                --left;
                while(left && (*cell)->x == x)
                {
                    area += (*cell)->area;
                    cover += (*cell)->cover;
                    ++cell;
                    --left;
                }
                if(area)
                {
                    unsigned alpha = alpha_as<EvenOdd, Gamma>(cover * cover_to_area - area);
                    if(alpha) sink.cell(x, alpha);
                    ++x;
                }
                if(!left)
                {
                    // Cells right of the window are not stored: a cover
                    // still open runs to the window's right edge.
                    if(cover && x <= outline.max_x())
                    {
                        unsigned alpha = alpha_as<EvenOdd, Gamma>(cover * cover_to_area);
                        if(alpha) sink.run(x, unsigned(outline.max_x() - x + 1), alpha);
                    }
                    break;
                }
                int nx = (*cell)->x;
                if(nx > x)
                {
                    unsigned alpha = alpha_as<EvenOdd, Gamma>(cover * cover_to_area);
                    if(alpha) sink.run(x, unsigned(nx - x), alpha);
                }
            }
        }

        template <class Scanline> struct scanline_sink
        {
            Scanline& sl;
            void cell(int x, unsigned alpha) { sl.add_cell(x, alpha); }
            void run(int x, unsigned len, unsigned alpha) { sl.add_span(x, len, alpha); }
        };

        // Into a base renderer: runs at once, the covers of adjacent cell
        // pixels gathered into one span, as the scanline would gather them.
        template <class BaseRenderer> struct renderer_sink
        {
            BaseRenderer& ren;
            const typename BaseRenderer::color_type& colour;
            unsigned char* covers;
            int y;
            int span_x        = 0;
            unsigned span_len = 0;

            void cell(int x, unsigned alpha)
            {
                if(span_len && span_x + int(span_len) == x)
                {
                    covers[span_len++] = (unsigned char)alpha;
                    return;
                }
                flush();
                span_x    = x;
                covers[0] = (unsigned char)alpha;
                span_len  = 1;
            }
            void run(int x, unsigned len, unsigned alpha)
            {
                flush();
                ren.blend_run(x, y, x + int(len) - 1, colour, (unsigned char)alpha);
            }
            void flush()
            {
                if(span_len) ren.blend_span(span_x, y, int(span_len), colour, covers);
                span_len = 0;
            }
        };

        // The pixel format behind a base renderer, for a band that lies
        // inside the clip box: the same calls without the clipping.
        template <class PixFmt> struct unclipped
        {
            using color_type = typename PixFmt::color_type;
            PixFmt& pf;
            void blend_run(int x1, int y, int x2, const typename PixFmt::color_type& c, unsigned char cover)
            {
                pf.blend_run(x1, y, unsigned(x2 - x1 + 1), c, cover);
            }
            void blend_span(int x, int y, int len, const typename PixFmt::color_type& c,
                            const unsigned char* covers)
            {
                pf.blend_span(x, y, unsigned(len), c, covers);
            }
        };

        template <bool EvenOdd, bool Gamma, class Target>
        void render_rows_into(Target& target, const typename Target::color_type& colour, int first_row,
                              int last_row)
        {
            renderer_sink<Target> sink{target, colour, m_covers.data(), 0};
            for(int y = first_row; y <= last_row; ++y)
            {
                sink.y = y;
                sweep_cells<EvenOdd, Gamma>(y, sink);
                sink.flush();
            }
        }

        template <bool EvenOdd, bool Gamma, class BaseRenderer>
        void render_solid_as(BaseRenderer& ren, const typename BaseRenderer::color_type& colour)
        {
            using pixfmt_type  = typename BaseRenderer::pixfmt_type;
            const int clip_top = ren.clip_y1(), clip_bottom = ren.clip_y2();
            for(;;)
            {
                m_covers.capacity(unsigned((long long)outline.max_x() - outline.min_x() + 2), 16);
                const int first_row = outline.min_y() > clip_top ? outline.min_y() : clip_top;
                const int last_row  = outline.max_y() < clip_bottom ? outline.max_y() : clip_bottom;
                // Columns are clipped once for the whole band when they can be.
                if(outline.min_x() >= ren.clip_x1() && outline.max_x() <= ren.clip_x2())
                {
                    unclipped<pixfmt_type> target{ren.ren()};
                    render_rows_into<EvenOdd, Gamma>(target, colour, first_row, last_row);
                }
                else
                    render_rows_into<EvenOdd, Gamma>(ren, colour, first_row, last_row);
                // Bands come top to bottom: none after one reaching past the box.
                if(outline.max_y() >= clip_bottom || !outline.next_band()) break;
            }
            current_row = outline.max_y() + 1;
        }

        unsigned clipping_flags(int x, int y) const
        {
            return unsigned(x > clip_x2) | (unsigned(y > clip_y2) << 1) | (unsigned(x < clip_x1) << 2) |
                   (unsigned(y < clip_y1) << 3);
        }

        void emit(int x, int y)
        {
            if(status == contour_none)
                move_to_no_clip(x, y);
            else
                line_to_no_clip(x, y);
        }
        void emit(double x, double y) { emit(truncate_clamped(x), truncate_clamped(y)); }

        outline_aa outline;
        int m_gamma[aa_num];
        bool m_gamma_identity = true;      // m_gamma[i] == i for every i
        pod_array<unsigned char> m_covers; // covers of one row's span in render_solid
        fill_rule_e fill_rule = fill_rule_non_zero;
        int start_x = 0, start_y = 0;           // first point of the open contour
        int clip_start_x = 0, clip_start_y = 0; // the same before clipping
        int prev_x = 0, prev_y = 0;             // previous vertex before clipping
        unsigned prev_flags = 0;                // clipping_flags of the previous vertex
        status_e status     = contour_none;
        int clip_x1 = 0, clip_y1 = 0, clip_x2 = 0, clip_y2 = 0; // inclusive, subpixel units
        bool clipping   = false;
        int current_row = 0; // next row the sweep produces
    };

    // Liang-Barsky clipping of the segment from the previous vertex to (x, y),
    // in doubles; the visible part goes on as move_to / line_to.
    template <unsigned XScale, unsigned AA_Shift>
    void rasterizer_scanline_aa<XScale, AA_Shift>::clip_segment(int x, int y)
    {
        unsigned flags = clipping_flags(x, y);
        if(flags == prev_flags)
        {
            if(flags == 0) emit(x, y);
        }
        else
        {
            double x1 = prev_x, y1 = prev_y, x2 = x, y2 = y;
            double bx1 = clip_x1, by1 = clip_y1, bx2 = clip_x2, by2 = clip_y2;
            // In doubles the differences are exact; in 32 bits they could overflow.
            double dx = x2 - x1;
            double dy = y2 - y1;
            if(dx == 0.0) dx = x1 > bx1 ? -1e-30 : 1e-30;
            if(dy == 0.0) dy = y1 > by1 ? -1e-30 : 1e-30;
            double xin, xout, yin, yout;
            if(dx > 0.0)
            {
                xin  = bx1;
                xout = bx2;
            }
            else
            {
                xin  = bx2;
                xout = bx1;
            }
            if(dy > 0.0)
            {
                yin  = by1;
                yout = by2;
            }
            else
            {
                yin  = by2;
                yout = by1;
            }
            double tinx = (xin - x1) / dx;
            double tiny = (yin - y1) / dy;
            double tin1, tin2;
            if(tinx < tiny)
            {
                tin1 = tinx;
                tin2 = tiny;
            }
            else
            {
                tin1 = tiny;
                tin2 = tinx;
            }
            if(tin1 <= 1.0)
            {
                if(tin1 > 0.0) emit(xin, yin);
                if(tin2 <= 1.0)
                {
                    double toutx = (xout - x1) / dx;
                    double touty = (yout - y1) / dy;
                    double tout1 = toutx < touty ? toutx : touty;
                    if(tin2 > 0.0 || tout1 > 0.0)
                    {
                        if(tin2 <= tout1)
                        {
                            if(tin2 > 0.0)
                            {
                                if(tinx > tiny)
                                    emit(xin, y1 + tinx * dy);
                                else
                                    emit(x1 + tiny * dx, yin);
                            }
                            if(tout1 < 1.0)
                            {
                                if(toutx < touty)
                                    emit(xout, y1 + toutx * dy);
                                else
                                    emit(x1 + touty * dx, yout);
                            }
                            else { emit(x, y); }
                        }
                        else
                        {
                            if(tinx > tiny)
                                emit(xin, yout);
                            else
                                emit(xout, yin);
                        }
                    }
                }
            }
        }
        prev_flags = flags;
        prev_x     = x;
        prev_y     = y;
    }
}

#endif
