/// \file
/// The anti-aliased scanline rasterizer. Vertices in pixel coordinates
/// (doubles) become subpixel integers (256 per pixel, see tuk_raster_units.h),
/// contours are closed implicitly and optionally clipped against a box, and
/// every edge is walked through the pixel cells it crosses by outline_aa,
/// which records per cell a signed vertical extent (cover) and a signed
/// doubled area. After sorting, the sweep walks each pixel row from left to
/// right, turns the running cover and the cell areas into exact area
/// coverage and emits it through a fill rule and a gamma table into a
/// scanline container.
///
/// Coordinates outside the contract: a vertex whose x or y is NaN or
/// infinite is ignored (its command has no effect). A vertex given in pixels
/// (add_vertex, add_path) may lie anywhere, also beyond the 32-bit subpixel
/// range (about +-8.39 million pixels): an edge reaching more than 1024
/// pixels outside the window is cut there in doubles, so it crosses the
/// window where it truly runs. The subpixel calls (move_to, line_to) take
/// coordinates as they are.
///
/// Set the clip box to the target (for a renderer_base rb:
/// clip_box(rb.clip_x1(), rb.clip_y1(), rb.clip_x2() + 1, rb.clip_y2() + 1)).
/// Then the work of a shape is bounded by its part inside the target: one
/// vertex a billion pixels away costs a few cells along the target's edge.
/// Without it the rasterizer still stores only cells a 16-bit scanline can
/// show (columns and rows -32768 .. 32767), but an edge crossing that square
/// is walked through all of it, tens of thousands of cells for one stray
/// vertex. Pixels are never lost to the cell budget: a shape that needs more
/// cells than one pass may store is rendered in bands of rows, and a row that
/// needs more in bands of its columns (the sweep then hands that row out in
/// several parts, each with its own pixels).
#ifndef TUK_RASTERIZER_SCANLINE_AA_H
#define TUK_RASTERIZER_SCANLINE_AA_H

#include "tuk_basics.h"
#include "tuk_pod_array.h"
#include "tuk_raster_units.h"

#include <cassert>
#include <cmath>

namespace tuk
{
    namespace detail
    {
        // The rasterizer's two floating-point steps with a sum of a product,
        // compiled inside the library (tuk_rasterizer_arithmetic.cpp):
        // inline, a user's compiler could fuse them into one multiply-add,
        // and a clipped vertex or a gamma entry land one subpixel or one
        // level away.
        //
        // a + t * d, the product rounded first: a point where a segment
        // crosses a side of the clip box.
        double clip_point(double a, double t, double d);
        // truncate(v * mask + 0.5) saturated to 0 .. mask (NaN gives 0): the
        // gamma table's entry for the value v of the gamma function.
        int gamma_entry(double v, int mask);
    }

    /// One pixel's accumulated contribution.
    struct cell_aa
    {
        int x;     ///< pixel column
        int y;     ///< pixel row
        int cover; ///< sum of the vertical extents of the edge pieces in this pixel
        int area;  ///< sum of (fx1 + fx2) * extent: twice the area left of the pieces
    };

    /// Sorts num cell pointers from start by the cells' x (not stable).
    void qsort_cells(cell_aa** start, unsigned num);

    /// One pixel of the dense accumulator: the sums of its cells.
    struct dense_cell_aa
    {
        int cover; ///< sum of the covers of the pixel's cells
        int area;  ///< sum of their areas
    };

    /// Where the dense accumulator keeps a shape: its pixels row by row over
    /// the shape's box, and one occupancy bit per pixel (bit c % 64 of word
    /// c / 64 of the row's words stands for column x0 + c).
    struct dense_view
    {
        dense_cell_aa* cells;     ///< width pixels per row, from column x0 and row y0
        unsigned long long* bits; ///< words 64-bit words per row
        int x0;                   ///< column of the first pixel of a row
        int y0;                   ///< row of the first row
        unsigned width;           ///< pixels per row
        unsigned words;           ///< occupancy words per row
        dense_cell_aa* carry;     ///< null, or per pixel the multiples of 2^30 to add to its sums
        bool keep;                ///< the sweep reads without clearing
    };

    namespace detail
    {
        /// The index of the lowest set bit of a word that is not zero.
        inline unsigned lowest_bit(unsigned long long w)
        {
#if defined(__GNUC__) || defined(__clang__)
            return unsigned(__builtin_ctzll(w));
#else
            unsigned n = 0;
            while((w & 1u) == 0)
            {
                w >>= 1;
                ++n;
            }
            return n;
#endif
        }
    }

    namespace detail
    {
        class cell_accumulator;
    }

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
    /// When the cells reach the budget, the cells of each pixel are merged
    /// into one if that frees at least half of it (a long line over few
    /// pixels). Otherwise the shape is rendered in bands of rows: its cells
    /// so far are set aside by row and from then on every vertex is kept
    /// (no vertex is kept before); each band takes its rows of the cells set
    /// aside, walks the kept vertices again storing only that band's cells,
    /// and next_band() moves on; a band that runs out is cut in halves, and a
    /// single row that runs out goes in bands of columns. A band of columns
    /// holds what lies left of it as a cover without area at its first
    /// column and, unless it ends the row, a cover just right of it that
    /// brings the row's running cover back to zero. Pixels come out exactly
    /// as one unlimited pass would give them, band by band.
    ///
    /// With dense_sweep(true) (the rasterizer's setting) a shape of at most
    /// dense_vertex_limit vertices (dense_collect_limit when the window is
    /// too large for a window-sized dense accumulator) whose box lies in the
    /// window and holds at most dense_pixel_limit pixels (and no more than
    /// two per cell of the budget) goes instead into the dense accumulator
    /// at sort_cells: its
    /// cells summed per pixel over the box, no cell stored and none sorted
    /// (dense() is then true, cell_count() counts the cells summed, and the
    /// sweep reads dense_rows(), clearing each pixel as it reads it). A
    /// longer shape in a window that fits goes on into a window-sized dense
    /// accumulator as it comes, read without clearing. Other shapes take the
    /// cells and, past the budget, the bands.
    class outline_aa
    {
    public:
        /// Where one pixel row's cells lie in the sorted order.
        struct sorted_y
        {
            unsigned start; ///< index in sorted_cells of the row's first cell
            unsigned count; ///< cells in the row
        };

        /// An empty accumulator; its cell blocks are allocated as edges need them.
        outline_aa();
        outline_aa(const outline_aa&)            = delete;
        outline_aa& operator=(const outline_aa&) = delete;
        /// Frees the cell blocks.
        ~outline_aa();

        /// Forgets every cell and the current point; the blocks are kept.
        void reset();
        /// Starts an outline at (x, y), subpixel units (256 per pixel).
        void move_to(int x, int y);
        /// Adds the edge from the current point to (x, y), subpixel units, to the cells it crosses.
        void line_to(int x, int y);
        /// Orders the stored cells by row, then by x within a row.
        void sort_cells();

        /// Sets the visible pixel columns and rows, inclusive; forgets the shape.
        void window(int x1, int y1, int x2, int y2);
        /// Rightmost visible pixel column.
        int window_x2() const;

        /// Cell blocks one pass may use (at least 1); forgets the shape.
        void cell_block_limit(unsigned blocks);
        /// Cell blocks one pass may use.
        unsigned cell_block_limit() const;

        /// After sort_cells: true when the shape is rendered in bands of rows.
        bool banded() const;
        /// Walks and sorts the following non-empty band, false when there is
        /// none. Then min_y() .. max_y() are the band's rows and min_x() ..
        /// max_x() bound the columns of every band.
        bool next_band();
        /// After sort_cells or next_band: true when the bands that follow
        /// hold more columns of this band's row. A single row that needs more
        /// cells than one pass may store goes in bands of its columns, left to
        /// right, so that the sweep hands the row out in parts.
        bool row_continues() const;

        /// Cells stored in this pass.
        unsigned cell_count() const;
        /// Leftmost pixel column of the stored cells.
        int min_x() const;
        /// Top pixel row of the stored cells.
        int min_y() const;
        /// Rightmost pixel column of the stored cells.
        int max_x() const;
        /// Bottom pixel row of the stored cells.
        int max_y() const;
        /// True after sort_cells() until the next edge or reset.
        bool sorted() const;
        /// After sorting: true when every row's covers sum to zero, as they
        /// do for closed contours unless cells right of the window were
        /// dropped (then always true). For debug assertions.
        bool covers_balanced() const;

        /// For min_y() <= y <= max_y() after sorting.
        const sorted_y& row(int y) const { return m_row_index[unsigned(y - m_row_index_y)]; }
        /// The sorted cells, row by row (see row()).
        cell_aa* const* cells() const { return m_sorted_cells; }

        /// Blocks allocated so far; they survive reset() and are reused.
        unsigned block_count() const;

        /// Lets sort_cells put a shape that fits into the dense accumulator
        /// (off by default: row() and cells() then always hold the cells);
        /// forgets the shape.
        void dense_sweep(bool on);
        /// After sort_cells: true when the shape is in the dense accumulator.
        bool dense() const { return m_dense; }
        /// The dense accumulator's pixels, when dense().
        const dense_view& dense_rows() const { return m_dense_view; }
        /// The sweep has read every row of the dense accumulator (and so
        /// cleared it); a later sort walks the shape into it again.
        void dense_swept();
        /// A vertex the rasterizer did not clip comes next. The shape then
        /// never goes to the window-sized dense accumulator, whose walk
        /// needs every vertex inside the window; returns true when it is
        /// already there (a long shape in a clip box), so that the vertex
        /// must be clipped.
        bool unclipped_vertex();
        /// Moves the pen to (x, y), subpixel units, without an edge and
        /// without starting a contour, for a shape that is being walked into
        /// the window-sized dense accumulator (a long shape in a clip box):
        /// its pixels are integer sums, the same whatever the order of its
        /// edges. False, and nothing done, for any other shape (collected,
        /// in cells or bands, or sorted).
        bool jump_pen(int x, int y);

    private:
        void refresh_sorted();

        detail::cell_accumulator* m_cells;        // the walk, the store, the bands, the sort
        const sorted_y* m_row_index    = nullptr; // after a sort: the rows from m_row_index_y
        int m_row_index_y              = 0;       //
        cell_aa* const* m_sorted_cells = nullptr; //
        dense_view m_dense_view{};                // after a sort into the dense accumulator
        bool m_dense = false;                     //
    };

    /// Which points are inside: non-zero winding, or an odd number of crossings.
    enum fill_rule_e
    {
        fill_rule_non_zero = 0, ///< inside where the winding number is not zero
        fill_rule_even_odd = 1  ///< inside where the winding number is odd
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
            aa_shift = AA_Shift,      ///< bits of a coverage value
            aa_num   = 1 << aa_shift, ///< coverage values 0 .. aa_mask
            aa_mask  = aa_num - 1,    ///< full coverage
            aa_2num  = aa_num * 2,    ///< even-odd folding period
            aa_2mask = aa_2num - 1    ///< mask of the folding period
        };

        /// An empty rasterizer: no clip box, non-zero fill, linear gamma.
        rasterizer_scanline_aa()
        {
            for(int i = 0; i < aa_num; ++i) m_gamma[i] = i;
            outline.dense_sweep(true);
        }

        /// Forgets the shape.
        void reset()
        {
            outline.reset();
            m_far.open = false;
            status     = contour_none;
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
                m_gamma[i] = detail::gamma_entry(f(double(i) / double(aa_mask)), aa_mask);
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
            m_clip   = subpixel_box(to_subpixel(x1), to_subpixel(y1), to_subpixel(x2), to_subpixel(y2));
            clipping = true;
            const pixel_box pixels = to_pixels(m_clip);
            outline.window(pixels.x1(), pixels.y1(), pixels.x2(), pixels.y2());
            m_far.box(pixels);
        }
        /// Stops clipping; forgets the shape.
        void reset_clipping()
        {
            reset();
            clipping = false;
            outline.window(scanline_coord_min, scanline_coord_min, scanline_coord_max, scanline_coord_max);
            m_far.box(
                pixel_box(scanline_coord_min, scanline_coord_min, scanline_coord_max, scanline_coord_max));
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
            {
                far_move_to(x, y);
                return;
            }
            // The common vertex, converted, lies well inside the far box, as
            // its predecessor did: the test in integers is enough.
            const int sx = to_subpixel(x), sy = to_subpixel(y);
            if(m_far.prev_flags == 0 && m_far.inner.contains(sx, sy))
            {
                m_far.prev_x = x;
                m_far.prev_y = y;
                line_to(sx, sy);
                return;
            }
            const unsigned flags = m_far.flags(x, y), from_flags = m_far.prev_flags;
            const double from_x = m_far.prev_x, from_y = m_far.prev_y;
            m_far.prev_x     = x;
            m_far.prev_y     = y;
            m_far.prev_flags = flags;
            // The common edge, inside the far box, is converted as it is.
            if((flags | from_flags) == 0 || !m_far.open)
                line_to(sx, sy);
            else
                cut_far_piece(from_x, from_y, from_flags, x, y, flags, 0);
        }

        /// Starts a contour at (x, y), subpixel units; closes the previous one.
        void move_to(int x, int y)
        {
            close_far_contour();
            m_far.open = false;
            move_to_subpixels(x, y);
        }

        /// move_to in subpixels after the cut of far edges.
        void move_to_subpixels(int x, int y)
        {
            if(!clipping)
            {
                open_contour(x, y);
                return;
            }
            if(outline.sorted()) reset();
            if(status == contour_open) close_subpixel_polygon();
            clip_start_x = prev_x = x;
            clip_start_y = prev_y = y;
            status                = contour_none;
            prev_flags            = clipping_flags(x, y);
            if(prev_flags == 0) open_contour(x, y);
        }

        /// Adds an edge to (x, y), subpixel units, clipped when a clip box is set.
        void line_to(int x, int y)
        {
            if(!clipping)
            {
                add_edge(x, y);
                return;
            }
            // Inside the clip box after a vertex inside it: nothing to clip.
            if(prev_flags == 0 && status == contour_open && m_clip.contains(x, y))
            {
                prev_x = x;
                prev_y = y;
                outline.line_to(x, y);
                return;
            }
            clip_segment(x, y);
        }

        /// Closes the contour back to its start point.
        void close_polygon()
        {
            close_far_contour();
            close_subpixel_polygon();
        }

        /// close_polygon after the cut of far edges.
        void close_subpixel_polygon()
        {
            if(clipping) clip_segment(clip_start_x, clip_start_y);
            close_contour();
        }

        /// move_to without clipping, subpixel units. The caller keeps the
        /// vertices where the cells may go; with a clip box set, a shape
        /// that has already gone past dense_vertex_limit vertices inside it
        /// takes its further vertices through the clip.
        void move_to_no_clip(int x, int y)
        {
            if(outline.unclipped_vertex())
                move_to_subpixels(x, y);
            else
                open_contour(x, y);
        }

        /// line_to without clipping, subpixel units (see move_to_no_clip).
        void line_to_no_clip(int x, int y)
        {
            if(outline.unclipped_vertex())
                line_to(x, y);
            else
                add_edge(x, y);
        }

        /// close_polygon without clipping (see move_to_no_clip).
        void close_polygon_no_clip()
        {
            if(outline.unclipped_vertex())
                close_subpixel_polygon();
            else
                close_contour();
        }

        /// Moves the pen to (x, y), in pixels, without an edge, leaving the
        /// contour open with its start point unchanged: the state of the clip
        /// and of the cut of far edges is set to what an edge ending at
        /// (x, y) leaves, so that the edges that follow are walked exactly as
        /// they would be after such an edge. It takes effect only where that
        /// is so and where the order of edges cannot change a pixel: with a
        /// clip box set, (x, y) inside it, a contour open (with a point
        /// inside the window already gone on), and the
        /// shape in the window-sized dense accumulator, whose pixels are
        /// integer sums (see outline_aa). Otherwise it returns false and
        /// does nothing.
        ///
        /// A stroke can so hand out the two sides of a long line in one pass
        /// (one side as it goes, the other in chunks, each walked backwards
        /// after a jump) and give the pixels of its one closed outline: every
        /// edge is still one of that outline's, from the same point to the
        /// same point. Jumping to the pen's own point, after an edge that
        /// ended inside the clip box, changes nothing and tells whether a
        /// jump away and back is possible.
        bool jump_to(double x, double y)
        {
            if(!clipping || status != contour_open || (m_far.open && !m_far.emitted)) return false;
            if(!std::isfinite(x) || !std::isfinite(y) || m_far.flags(x, y) != 0) return false;
            const int sx = to_subpixel(x), sy = to_subpixel(y);
            if(clipping_flags(sx, sy) != 0 || !outline.jump_pen(sx, sy)) return false;
            m_far.prev_x     = x;
            m_far.prev_y     = y;
            m_far.prev_flags = 0;
            prev_x           = sx;
            prev_y           = sy;
            prev_flags       = 0;
            return true;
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
            // Closed contours leave every row's covers summing to zero.
            assert(outline.covers_balanced());
            if(outline.cell_count() == 0) return false;
            current_row   = outline.min_y();
            m_sweep_right = outline.max_x();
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
        /// A row that needs more cells than one pass may store comes in
        /// several parts, left to right, each holding its own pixels: the
        /// same sl.y() again.
        template <class Scanline> bool sweep_row(Scanline& sl)
        {
            scanline_sink<Scanline> sink{sl};
            for(;;)
            {
                if(current_row > outline.max_y())
                {
                    if(outline.dense())
                    {
                        outline.dense_swept();
                        return false;
                    }
                    if(!outline.next_band()) return false;
                    assert(outline.covers_balanced());
                    current_row   = outline.min_y();
                    m_sweep_right = outline.max_x();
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
            if(std::isnan(s)) return 0;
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
            if(outline.dense())
            {
                sweep_dense<EvenOdd, Gamma>(y, sink);
                return;
            }
            const outline_aa::sorted_y& r = outline.row(y);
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
                    unsigned alpha = alpha_as<EvenOdd, Gamma>(cover * cover_to_area - area);
                    if(alpha) sink.cell(x, alpha);
                    ++x;
                }
                if(!left)
                {
                    // Cells right of the window are not stored: a cover
                    // still open runs to the window's right edge.
                    if(cover && x <= m_sweep_right)
                    {
                        unsigned alpha = alpha_as<EvenOdd, Gamma>(cover * cover_to_area);
                        if(alpha) sink.run(x, unsigned(m_sweep_right - x + 1), alpha);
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

        // The same for a row of the dense accumulator: its pixels in the
        // order of their occupancy bits, each cleared as it is read.
        template <bool EvenOdd, bool Gamma, class Sink> void sweep_dense(int y, Sink& sink) const
        {
            const dense_view& d = outline.dense_rows();
            if(d.carry || d.keep)
                sweep_dense_as<EvenOdd, Gamma, true>(y, sink);
            else
                sweep_dense_as<EvenOdd, Gamma, false>(y, sink);
        }

        // Without Rare, no carry plane and every pixel cleared. The view is
        // copied: the sink's stores could otherwise alias its fields.
        template <bool EvenOdd, bool Gamma, bool Rare, class Sink>
        void sweep_dense_as(int y, Sink& sink) const
        {
            constexpr long long cover_to_area  = 2 * subpixel_scale;
            const dense_view d                 = outline.dense_rows();
            const size_t row                   = size_t(unsigned(y - d.y0));
            dense_cell_aa* const pixels        = d.cells + row * d.width;
            dense_cell_aa* const carried       = Rare && d.carry ? d.carry + row * d.width : nullptr;
            const bool keep                    = Rare && d.keep;
            unsigned long long* const row_bits = d.bits + row * d.words;
            const int x0                       = d.x0;
            long long cover                    = 0;
            int x = 0x7FFFFFFF; // the first pixel after the last one swept (none yet)
            for(unsigned w = 0, words = d.words; w < words; ++w)
            {
                unsigned long long b = row_bits[w];
                if(!b) continue;
                if(!keep) row_bits[w] = 0;
                do {
                    const unsigned column = (w << 6) + detail::lowest_bit(b);
                    b &= b - 1;
                    dense_cell_aa& c = pixels[column];
                    const int cx     = x0 + int(column);
                    if(cx > x)
                    {
                        unsigned alpha = alpha_as<EvenOdd, Gamma>(cover * cover_to_area);
                        if(alpha) sink.run(x, unsigned(cx - x), alpha);
                    }
                    cover += c.cover;
                    long long area = c.area;
                    if(Rare && carried)
                    {
                        dense_cell_aa& high = carried[column];
                        cover += high.cover * (1ll << 30);
                        area += high.area * (1ll << 30);
                        if(!keep) high = {0, 0};
                    }
                    if(!keep) c = {0, 0};
                    x = cx;
                    if(area)
                    {
                        unsigned alpha = alpha_as<EvenOdd, Gamma>(cover * cover_to_area - area);
                        if(alpha) sink.cell(cx, alpha);
                        ++x;
                    }
                } while(b);
            }
            if(cover && x <= m_sweep_right)
            {
                unsigned alpha = alpha_as<EvenOdd, Gamma>(cover * cover_to_area);
                if(alpha) sink.run(x, unsigned(m_sweep_right - x + 1), alpha);
            }
        }

        // Discards what it is given: the rows of the dense accumulator
        // outside a renderer's clip box are swept only to clear them.
        struct no_sink
        {
            void cell(int, unsigned) {}
            void run(int, unsigned, unsigned) {}
            void flush() {}
        };

        template <class Scanline> struct scanline_sink
        {
            Scanline& sl;
            void cell(int x, unsigned alpha) { sl.add_cell(x, alpha); }
            void run(int x, unsigned len, unsigned alpha) { sl.add_span(x, len, alpha); }
        };

        // Into a base renderer: runs at once, the covers of adjacent cell
        // pixels gathered into one span, as the scanline would gather them.
        // Its calls are inlined whatever the compiler's size heuristics
        // would choose: a call there costs a third of a small fill.
        template <class BaseRenderer> struct renderer_sink
        {
            BaseRenderer& ren;
            const typename BaseRenderer::color_type& colour;
            unsigned char* covers;
            int y;
            int span_x        = 0;
            unsigned span_len = 0;

            [[gnu::always_inline]] inline void cell(int x, unsigned alpha)
            {
                if(span_len && span_x + int(span_len) == x)
                {
                    covers[span_len++] = static_cast<unsigned char>(alpha);
                    return;
                }
                flush();
                span_x    = x;
                covers[0] = static_cast<unsigned char>(alpha);
                span_len  = 1;
            }
            [[gnu::always_inline]] inline void run(int x, unsigned len, unsigned alpha)
            {
                flush();
                ren.blend_run(x, y, x + int(len) - 1, colour, static_cast<unsigned char>(alpha));
            }
            [[gnu::always_inline]] inline void flush()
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
            if(outline.dense())
            {
                // Every row is swept, those outside the clip box only to clear them.
                no_sink none;
                const int top = outline.min_y(), bottom = outline.max_y();
                for(int y = top; y <= bottom && y < clip_top; ++y) sweep_dense<EvenOdd, Gamma>(y, none);
                for(int y = clip_bottom + 1 > top ? clip_bottom + 1 : top; y <= bottom; ++y)
                    sweep_dense<EvenOdd, Gamma>(y, none);
            }
            for(;;)
            {
                m_sweep_right = outline.max_x();
                m_covers.capacity(unsigned(static_cast<long long>(m_sweep_right) - outline.min_x() + 2), 16);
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
                // Bands come top to bottom: none after one reaching past the box
                // but the other columns of its last row.
                if(outline.max_y() > clip_bottom ||
                   (outline.max_y() == clip_bottom && !outline.row_continues()) || !outline.next_band())
                    break;
                assert(outline.covers_balanced());
            }
            if(outline.dense()) outline.dense_swept();
            current_row = outline.max_y() + 1;
        }

        // The outline's own move_to, line_to and close, for vertices that
        // are clipped already or need no clip.
        void open_contour(int x, int y)
        {
            if(status == contour_open) close_contour();
            outline.move_to(x, y);
            start_x = x;
            start_y = y;
            status  = contour_open;
        }
        void add_edge(int x, int y)
        {
            if(status == contour_none) return;
            outline.line_to(x, y);
            status = contour_open;
        }
        void close_contour()
        {
            if(status != contour_open) return;
            outline.line_to(start_x, start_y);
            status = contour_closed;
        }

        unsigned clipping_flags(int x, int y) const
        {
            return unsigned(x > m_clip.x2()) | (unsigned(y > m_clip.y2()) << 1) |
                   (unsigned(x < m_clip.x1()) << 2) | (unsigned(y < m_clip.y1()) << 3);
        }

        void emit(int x, int y)
        {
            if(status == contour_none)
                open_contour(x, y);
            else
                add_edge(x, y);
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
        subpixel_box m_clip; // the clip box

        // Edges with an end far outside the window are cut in doubles
        // against this box before they are converted to subpixels, so that
        // no coordinate is clamped: a clamped vertex would bend the edge
        // where it crosses the window. The box is the window (the clip box,
        // or the columns and rows a 16-bit scanline holds) with a margin.
        struct far_cut
        {
            double x1 = 0, y1 = 0, x2 = 0, y2 = 0; // pixels
            subpixel_box inner;                    // the subpixels whose points lie strictly inside the box
            double start_x = 0, start_y = 0;       // the contour's first point, uncut
            double prev_x = 0, prev_y = 0;         // the previous point, uncut
            unsigned start_flags = 0, prev_flags = 0;
            bool open    = false; // a contour was started through add_vertex
            bool emitted = false; // a point of it has gone on

            void box(const pixel_box& window)
            {
                // Far enough for the rounding of a cut point to subpixels to
                // stay invisible in the window, near enough for every
                // coordinate of the box to convert exactly.
                const double margin = 1024.0, limit = 8388000.0;
                auto clamp = [limit](double v) { return v < -limit ? -limit : v > limit ? limit : v; };
                x1         = clamp(window.x1() - margin);
                y1         = clamp(window.y1() - margin);
                x2         = clamp(window.x2() + 1.0 + margin);
                y2         = clamp(window.y2() + 1.0 + margin);
                // A subpixel s holds the points of s .. s + 1 (or s - 1 .. s
                // below zero), which lie strictly inside when s lies one unit
                // inside the box's corners (integers of at most 2^31 - 1).
                const double scale = double(subpixel_scale);
                inner = subpixel_box(int(x1 * scale) + 1, int(y1 * scale) + 1, int(x2 * scale) - 1,
                                     int(y2 * scale) - 1);
            }
            unsigned flags(double x, double y) const
            {
                return unsigned(x > x2) | (unsigned(y > y2) << 1) | (unsigned(x < x1) << 2) |
                       (unsigned(y < y1) << 3);
            }
        };
        far_cut m_far = make_far_cut();
        static far_cut make_far_cut()
        {
            far_cut f;
            f.box(pixel_box(scanline_coord_min, scanline_coord_min, scanline_coord_max, scanline_coord_max));
            return f;
        }
        void far_move_to(double x, double y);
        void close_far_contour();
        void cut_far_piece(double x1, double y1, unsigned flags1, double x2, double y2, unsigned flags2,
                           unsigned depth);
        void emit_far(double x, double y);
        // A piece waiting for its cut while the one before it is halved.
        struct far_piece
        {
            double x1, y1, x2, y2;
            unsigned flags1, flags2, depth;
        };
        static constexpr unsigned far_cut_depth = 1100; // binary orders of magnitude of a double, and some
        pod_array<far_piece> m_far_stack;
        template <bool NearEnd, class Emit>
        static void cut_segment(double x1, double y1, double x2, double y2, bool same_x, bool same_y,
                                double bx1, double by1, double bx2, double by2, Emit emit_point);
        bool clipping     = false;
        int current_row   = 0; // next row the sweep produces
        int m_sweep_right = 0; // a cover still open at a row's end runs to this column
    };

    // Liang-Barsky clipping of the segment from the previous vertex to (x, y),
    // in doubles; the visible part goes on as move_to / line_to.
    template <unsigned XScale, unsigned AA_Shift>
    void rasterizer_scanline_aa<XScale, AA_Shift>::clip_segment(int x, int y)
    {
        const unsigned flags = clipping_flags(x, y), from_flags = prev_flags;
        const int from_x = prev_x, from_y = prev_y;
        prev_flags = flags;
        prev_x     = x;
        prev_y     = y;
        // Both ends beyond the same edges: inside, or nothing of it shows.
        if(flags == from_flags)
        {
            if(flags == 0) emit(x, y);
            return;
        }
        cut_segment<false>(from_x, from_y, x, y, x == from_x, y == from_y, m_clip.x1(), m_clip.y1(),
                           m_clip.x2(), m_clip.y2(), [this](double px, double py) { emit(px, py); });
    }

    // The segment from (x1, y1) to (x2, y2), whose ends lie in different
    // regions around the box (bx1, by1) - (bx2, by2), as the points of its
    // path through the box: a part outside becomes its projection on the
    // box's edges (a corner where it passes a corner), so that a clipped
    // contour stays closed and keeps the winding of every point inside.
    // same_x, same_y: the segment is vertical, horizontal. With NearEnd a
    // crossing is measured from the end nearer to it, so that an end far
    // away (1e12) costs no precision where the segment crosses the box.
    template <unsigned XScale, unsigned AA_Shift>
    template <bool NearEnd, class Emit>
    void rasterizer_scanline_aa<XScale, AA_Shift>::cut_segment(double x1, double y1, double x2, double y2,
                                                               bool same_x, bool same_y, double bx1,
                                                               double by1, double bx2, double by2,
                                                               Emit emit_point)
    {
        // In doubles the differences are exact; in 32 bits they could overflow.
        double dx = x2 - x1, dy = y2 - y1;
        if(same_x) dx = x1 > bx1 ? -1e-30 : 1e-30;
        if(same_y) dy = y1 > by1 ? -1e-30 : 1e-30;
        // The edges the segment enters and leaves the box through, per axis.
        const double xin = dx > 0.0 ? bx1 : bx2, xout = dx > 0.0 ? bx2 : bx1;
        const double yin = dy > 0.0 ? by1 : by2, yout = dy > 0.0 ? by2 : by1;
        const double tinx = (xin - x1) / dx, tiny = (yin - y1) / dy;
        const double tin1 = tinx < tiny ? tinx : tiny, tin2 = tinx < tiny ? tiny : tinx;
        if(tin1 > 1.0) return;
        if(tin1 > 0.0) emit_point(xin, yin);
        if(tin2 > 1.0) return;
        const double toutx = (xout - x1) / dx, touty = (yout - y1) / dy;
        const double tout1 = toutx < touty ? toutx : touty;
        // The segment's y where it crosses the vertical line at bx, and its x at the horizontal line at by.
        auto y_at = [&](double bx, double t)
        {
            if(NearEnd && std::fabs(x2 - bx) < std::fabs(bx - x1))
                return detail::clip_point(y2, -((x2 - bx) / dx), dy);
            return detail::clip_point(y1, t, dy);
        };
        auto x_at = [&](double by, double t)
        {
            if(NearEnd && std::fabs(y2 - by) < std::fabs(by - y1))
                return detail::clip_point(x2, -((y2 - by) / dy), dx);
            return detail::clip_point(x1, t, dx);
        };
        if(tin2 <= 0.0 && tout1 <= 0.0) return;
        if(tin2 > tout1)
        {
            // It passes outside a corner: the corner stands for it.
            if(tinx > tiny)
                emit_point(xin, yout);
            else
                emit_point(xout, yin);
            return;
        }
        if(tin2 > 0.0)
        {
            if(tinx > tiny)
                emit_point(xin, y_at(xin, tinx));
            else
                emit_point(x_at(yin, tiny), yin);
        }
        if(tout1 >= 1.0)
        {
            emit_point(x2, y2);
            return;
        }
        if(toutx < touty)
            emit_point(xout, y_at(xout, toutx));
        else
            emit_point(x_at(yout, touty), yout);
    }

    template <unsigned XScale, unsigned AA_Shift>
    void rasterizer_scanline_aa<XScale, AA_Shift>::far_move_to(double x, double y)
    {
        close_far_contour();
        m_far.open    = true;
        m_far.start_x = m_far.prev_x = x;
        m_far.start_y = m_far.prev_y = y;
        m_far.start_flags = m_far.prev_flags = m_far.flags(x, y);
        m_far.emitted                        = m_far.prev_flags == 0;
        // A start far outside is emitted with the first piece of the contour.
        if(m_far.emitted) move_to_subpixels(to_subpixel(x), to_subpixel(y));
    }

    // A piece of an edge with an end outside the far box. When both ends
    // are outside and beyond no common edge, the piece may pass through the
    // box, and where it does is the difference of two far coordinates: it is
    // halved (the midpoint is as exact as the ends) until every piece has
    // an end inside or lies beyond one edge, first halves first. Halving
    // stops after as many levels as a double has binary orders of
    // magnitude; the right halves wait on a stack of that depth.
    template <unsigned XScale, unsigned AA_Shift>
    void rasterizer_scanline_aa<XScale, AA_Shift>::cut_far_piece(double x1, double y1, unsigned flags1,
                                                                 double x2, double y2, unsigned flags2,
                                                                 unsigned depth)
    {
        unsigned waiting = 0;
        for(;;)
        {
            if(flags1 == flags2)
            {
                // Beyond the same edges: projected, it adds nothing.
                if(flags1 == 0) emit_far(x2, y2);
            }
            else if(flags1 && flags2 && (flags1 & flags2) == 0 && depth < far_cut_depth)
            {
                if(m_far_stack.size() == 0) m_far_stack.allocate(far_cut_depth, 0);
                const double mx = 0.5 * x1 + 0.5 * x2, my = 0.5 * y1 + 0.5 * y2;
                const unsigned middle  = m_far.flags(mx, my);
                m_far_stack[waiting++] = {mx, my, x2, y2, middle, flags2, depth + 1};
                x2                     = mx;
                y2                     = my;
                flags2                 = middle;
                ++depth;
                continue;
            }
            else
                cut_segment<true>(x1, y1, x2, y2, !(x1 < x2 || x1 > x2), !(y1 < y2 || y1 > y2), m_far.x1,
                                  m_far.y1, m_far.x2, m_far.y2,
                                  [this](double px, double py) { emit_far(px, py); });
            if(waiting == 0) return;
            const far_piece& next = m_far_stack[--waiting];
            x1                    = next.x1;
            y1                    = next.y1;
            x2                    = next.x2;
            y2                    = next.y2;
            flags1                = next.flags1;
            flags2                = next.flags2;
            depth                 = next.depth;
        }
    }

    // A point of the cut path goes on in subpixels; the first one of a
    // contour that started outside begins it.
    template <unsigned XScale, unsigned AA_Shift>
    void rasterizer_scanline_aa<XScale, AA_Shift>::emit_far(double x, double y)
    {
        const int sx = to_subpixel(x), sy = to_subpixel(y);
        if(m_far.emitted)
            line_to(sx, sy);
        else
            move_to_subpixels(sx, sy);
        m_far.emitted = true;
    }

    // A contour with an end outside the far box is closed by the cut too:
    // its closing edge may cross the window.
    template <unsigned XScale, unsigned AA_Shift>
    void rasterizer_scanline_aa<XScale, AA_Shift>::close_far_contour()
    {
        if(!m_far.open || (m_far.prev_flags | m_far.start_flags) == 0) return;
        add_vertex(m_far.start_x, m_far.start_y, cmd_line_to);
    }
}

#endif
