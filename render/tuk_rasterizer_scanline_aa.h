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
// +-(2^31 - 1) subpixel units. Any finite input therefore renders in
// bounded time and memory; at most 4,194,304 cells are stored per shape and
// further cells are dropped silently.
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
    /// most 1024 blocks (4,194,304 cells) are used in one pass, and cells
    /// beyond that are dropped silently. sort_cells stores the current cell
    /// and leaves it current but empty, so a line_to that continues the
    /// outline after a render does not store its contribution again.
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
        void line_to(int x, int y);
        /// Orders the stored cells by row, then by x within a row.
        void sort_cells();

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
        const sorted_y& row(int y) const { return sorted_rows[unsigned(y - m_min_y)]; }
        /// The sorted cells, row by row (see row()).
        cell_aa* const* cells() const { return sorted_cells.data(); }

        /// Blocks allocated so far; they survive reset() and are reused.
        unsigned block_count() const { return m_block_count; }

    private:
        void allocate_block();
        bool make_room_for_cell();
        unsigned cells_in_block(unsigned block) const;
        void distribute_by_column();
        // Stores the current cell if it holds anything (inline: it runs
        // once for every pixel an edge passes through).
        void add_current_cell()
        {
            if((current_cell.area | current_cell.cover) == 0) return;
            if((m_cell_count & cell_block_mask) == 0 && !make_room_for_cell()) return;
            *cell_write_ptr++ = current_cell;
            ++m_cell_count;
            if(current_cell.x < m_min_x) m_min_x = current_cell.x;
            if(current_cell.x > m_max_x) m_max_x = current_cell.x;
            if(current_cell.y < m_min_y) m_min_y = current_cell.y;
            if(current_cell.y > m_max_y) m_max_y = current_cell.y;
        }
        void set_current_cell(int ex, int ey)
        {
            if(current_cell.x != ex || current_cell.y != ey)
            {
                add_current_cell();
                current_cell.x     = ex;
                current_cell.y     = ey;
                current_cell.cover = 0;
                current_cell.area  = 0;
            }
        }
        void render_row_segment(int ey, int x1, int y1, int x2, int y2);
        void render_line(int x1, int y1, int x2, int y2);

        unsigned m_block_count;  // cell blocks allocated; they live until destruction
        unsigned block_capacity; // entries in the block-pointer table
        unsigned next_block;     // next block to fill in this pass
        unsigned m_cell_count;   // cells stored in this pass
        cell_aa** blocks;
        cell_aa* cell_write_ptr;
        pod_array<cell_aa*> sorted_cells;
        pod_array<sorted_y> sorted_rows;
        // Scratch of the column-first ordering of dense outlines; grows only.
        struct row_and_cell
        {
            int y;
            cell_aa* cell;
        };
        pod_array<unsigned> column_starts;
        pod_array<row_and_cell> by_column;
        cell_aa current_cell;                   // accumulating, not stored yet
        int pen_x, pen_y;                       // current point, subpixel units
        int m_min_x, m_min_y, m_max_x, m_max_y; // bounds of the stored cells, pixels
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
        }
        /// Stops clipping; forgets the shape.
        void reset_clipping()
        {
            reset();
            clipping = false;
        }

        /// Rewinds the vertex source to path_id and adds every vertex it
        /// hands out, until it returns stop.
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
            long long c = a >> (subpixel_shift * 2 + 1 - aa_shift); // floor(a / 512)
            if(c < 0) c = -c;
            if(fill_rule == fill_rule_even_odd)
            {
                c &= aa_2mask;
                if(c > aa_num) c = aa_2num - c;
            }
            if(c > aa_mask) c = aa_mask;
            return unsigned(m_gamma[c]);
        }

        /// Produces the next non-empty row into sl; false when there is none.
        template <class Scanline> bool sweep_row(Scanline& sl)
        {
            // A full-height winding in the units of area: a fully covered
            // pixel has area 2 * 256 * 256 = cover 256 * 512.
            constexpr long long cover_to_area = 2 * subpixel_scale;
            for(;;)
            {
                if(current_row > outline.max_y()) return false;
                sl.reset_spans();
                const outline_aa::sorted_y& r = outline.row(current_row);
                cell_aa* const* cell          = outline.cells() + r.start;
                unsigned left                 = r.count;
                long long cover               = 0;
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
                        unsigned alpha = alpha_from_area(cover * cover_to_area - area);
                        if(alpha) sl.add_cell(x, alpha);
                        ++x;
                    }
                    if(!left) break;
                    int nx = (*cell)->x;
                    if(nx > x)
                    {
                        unsigned alpha = alpha_from_area(cover * cover_to_area);
                        if(alpha) sl.add_span(x, unsigned(nx - x), alpha);
                    }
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
