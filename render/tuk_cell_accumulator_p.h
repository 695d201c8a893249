// The machinery behind outline_aa, private to the library. Edges come in
// as subpixel coordinates (256 per pixel) and leave as pixel cells sorted
// by row and column. The parts, in the order an edge meets them:
//
//   cell walk     steps each edge row by row and column by column through
//                 the pixels it crosses (one exact floor-division stepper,
//                 row_stepper, for rows and for columns) and sums cover and
//                 area of the pixel it is in: the current cell;
//   keep filter   decides for every finished cell whether it is stored,
//                 folded into the column left of the window, or dropped;
//   cell store    blocks of 4096 cells, reused from pass to pass, at most
//                 cell_block_limit() of them in one pass;
//   merge         when the store is full, the cells of each pixel summed
//                 into one (merge_cells), when that frees half the budget;
//   band driver   otherwise the shape goes in bands of rows: the driver
//                 keeps every vertex and walks them again per band;
//   cell sorter   orders the stored cells by row, then by column.
#ifndef TUK_CELL_ACCUMULATOR_P_H
#define TUK_CELL_ACCUMULATOR_P_H

#include "tuk_pod_array.h"
#include "tuk_raster_units.h"
#include "tuk_rasterizer_scanline_aa.h"

// The walk calls set_current_cell and add_current_cell for every pixel an
// edge passes through: they are inlined whatever the compiler's size
// heuristics would choose (a call there costs a tenth of a small fill).
#if defined(__GNUC__) || defined(__clang__)
#define TUK_WALK_INLINE inline __attribute__((always_inline))
#else
#define TUK_WALK_INLINE inline
#endif

namespace tuk
{
    namespace detail
    {
        // ---- the cell store ---------------------------------------------------

        // Blocks of cells_per_block cells that live until destruction; a pass
        // fills them from the first and may use at most limit() of them.
        class cell_store
        {
        public:
            static constexpr int empty_min = 0x7FFFFFFF; // bounds of no cell
            static constexpr int empty_max = -0x7FFFFFFF;

            cell_store()                             = default;
            cell_store(const cell_store&)            = delete;
            cell_store& operator=(const cell_store&) = delete;
            ~cell_store();

            // Forgets the cells and their bounds; the blocks are kept.
            void clear();
            void limit(unsigned blocks) { m_block_limit = blocks ? blocks : 1; }
            unsigned limit() const { return m_block_limit; }
            unsigned capacity() const { return m_block_limit * cells_per_block; }
            unsigned count() const { return m_count; }
            unsigned block_count() const { return m_block_count; }

            // Stores c; false when the pass has used all the blocks it may.
            bool add(const cell_aa& c)
            {
                if((m_count & cell_block_mask) == 0 && !next_block()) return false;
                *m_write++ = c;
                ++m_count;
                if(c.x < m_min_x) m_min_x = c.x;
                if(c.x > m_max_x) m_max_x = c.x;
                if(c.y < m_min_y) m_min_y = c.y;
                if(c.y > m_max_y) m_max_y = c.y;
                return true;
            }

            // Bounds of the stored cells, pixels (min > max while empty).
            int min_x() const { return m_min_x; }
            int min_y() const { return m_min_y; }
            int max_x() const { return m_max_x; }
            int max_y() const { return m_max_y; }
            // The columns the sweep runs an open cover to: a cell right of
            // the window is not stored, but its pixels would have been.
            void reach_right(int x)
            {
                if(m_max_x < x) m_max_x = x;
            }
            // Every band of a banded shape gets the same columns.
            void set_columns(int x1, int x2)
            {
                m_min_x = x1;
                m_max_x = x2;
            }
            unsigned rows() const { return unsigned(static_cast<long long>(m_max_y) - m_min_y + 1); }
            unsigned columns() const { return unsigned(static_cast<long long>(m_max_x) - m_min_x + 1); }

            // Calls f(cell) for every stored cell, block by block.
            template <class F> void for_each(F f) const
            {
                for(unsigned b = 0, n = used_blocks(); b < n; ++b)
                {
                    cell_aa* cell = m_blocks[b];
                    for(cell_aa* end = cell + cells_in_block(b); cell != end; ++cell) f(cell);
                }
            }

            // Forgets the cells but keeps their bounds: the merge writes the
            // same pixels back.
            void rewind()
            {
                m_count      = 0;
                m_next_block = 0;
            }

        private:
            bool next_block();
            unsigned used_blocks() const { return (m_count + cell_block_mask) >> cell_block_shift; }
            unsigned cells_in_block(unsigned block) const
            {
                unsigned n = m_count - (block << cell_block_shift);
                return n < cells_per_block ? n : unsigned(cells_per_block);
            }

            cell_aa** m_blocks        = nullptr; // table of m_block_capacity entries
            cell_aa* m_write          = nullptr; // next free cell of the current block
            unsigned m_block_count    = 0;       // blocks allocated
            unsigned m_block_capacity = 0;       // entries of the block table
            unsigned m_next_block     = 0;       // next block this pass fills
            unsigned m_count          = 0;       // cells stored in this pass
            unsigned m_block_limit    = max_blocks;
            int m_min_x = empty_min, m_min_y = empty_min, m_max_x = empty_max, m_max_y = empty_max;
        };

        // ---- the merge ----------------------------------------------------------

        // Scratch of merge_cells; grows only.
        struct merge_scratch
        {
            pod_array<cell_aa> cells;       // the stored cells, by row
            pod_array<unsigned> row_starts; // first index of each row, then the end
            pod_array<unsigned> cursor;     // next free index of each row while placing
            pod_array<long long> area;      // one row's sums by column
            pod_array<long long> cover;
            pod_array<unsigned> touched; // columns touched in the current row
            pod_array<unsigned> slot;    // 1 + index in touched, 0 when untouched; kept zero
            unsigned cleared = 0;        // entries of slot known to be zero
        };

        // The cells of each pixel of a full store summed into as few cells as
        // their sums need. False, with the store untouched, when the cells'
        // box holds more pixels than half the cells; false after merging when
        // less than half of the budget is left.
        bool merge_cells(cell_store& store, merge_scratch& scratch);

        // ---- the cell sorter ----------------------------------------------------

        // The stored cells ordered by row, then by column within a row.
        class cell_sorter
        {
        public:
            void sort(const cell_store& store);
            const outline_aa::sorted_y* rows() const { return m_rows.data(); }
            cell_aa* const* cells() const { return m_cells.data(); }

        private:
            void distribute_by_column(const cell_store& store);

            struct row_and_cell
            {
                int y;
                cell_aa* cell;
            };
            pod_array<cell_aa*> m_cells;
            pod_array<outline_aa::sorted_y> m_rows;
            pod_array<unsigned> m_column_starts; // scratch of the column-first order
            pod_array<row_and_cell> m_by_column;
        };

        // ---- the spill ----------------------------------------------------------

        // The cells of a shape stored before it outgrew the budget, by row:
        // at most one budget of cells, paid for only by shapes that go in
        // bands.
        struct cell_spill
        {
            unsigned count = 0;             // cells held
            int min_x = 0, min_y = 0;       // their bounds, pixels
            int max_x = 0, max_y = 0;       //
            bool dropped_right = false;     // a cell right of the window was dropped before
            pod_array<cell_aa> cells;       // by row after sort()
            pod_array<cell_aa> unsorted;    // as they came
            pod_array<unsigned> row_starts; // first index of each row in cells, then the end
            pod_array<unsigned> cursor;     // scratch of sort()

            void add(const cell_store& store);
            void sort();
            // Calls f(cell) for every cell of rows y1 .. y2.
            template <class F> void for_rows(int y1, int y2, F f) const
            {
                if(count == 0 || y2 < min_y || y1 > max_y) return;
                const unsigned first = y1 > min_y ? unsigned(y1 - min_y) : 0u;
                const unsigned last  = unsigned((y2 < max_y ? y2 : max_y) - min_y);
                for(unsigned i = row_starts[first], end = row_starts[last + 1]; i < end; ++i) f(cells[i]);
            }
        };

        // ---- the band driver ----------------------------------------------------

        // A vertex kept for the bands, subpixel units.
        struct kept_vertex
        {
            int x, y;
            unsigned move; // 1 for a move_to
        };

        // The bands of rows of a shape that needs more cells than the budget:
        // the vertices it re-reads for each band, and where the bands are. A
        // single row that still needs more goes in bands of columns, left to
        // right: a band of columns whose cells run out is halved, and one of
        // at most a quarter of the budget's cells in columns never runs out
        // (the merge), so a row of W columns takes at most about 8 W /
        // budget + log2 W + 3 walks.
        class band_driver
        {
        public:
            void clear_vertices() { m_vertices.clear(); }
            void keep(int x, int y, bool move) { m_vertices.push_back({x, y, move ? 1u : 0u}); }
            const pod_vector<kept_vertex>& vertices() const { return m_vertices; }

            bool active() const { return m_height != 0; }
            void stop()
            {
                m_height = 0;
                m_width  = 0;
            }
            // Plans bands over the window's rows the spill and the vertices reach, each
            // meant to fill three quarters of cells_per_pass; false (and no
            // band) when they reach none of them.
            bool plan(const pixel_box& window, unsigned cells_per_pass, const cell_spill& spill);
            // The rows of the band to walk next; false when none is left.
            bool current(int& y1, int& y2) const;
            // For a band of columns of one row, its columns (else false).
            bool current_columns(int& x1, int& x2) const;
            // The band ran out of cells: its height is halved; a band of one
            // row goes in bands of columns, whose width is halved. False when
            // it is one row and one column already.
            bool halve();
            // On to the band after the current one: the next columns of the
            // row, or the rows after the band.
            void advance();
            // After advance(): the next band holds more columns of the row.
            bool row_continues() const { return m_width != 0; }
            // The last column of a row in bands of columns.
            int last_column() const { return m_right; }
            int left() const { return m_left; }   // columns of every band
            int right() const { return m_right; } //

        private:
            int m_y2_current() const
            {
                long long last = static_cast<long long>(m_y1) + m_height - 1;
                return int(last > m_end ? m_end : last);
            }
            int m_x2_current() const
            {
                long long last = static_cast<long long>(m_x1) + m_width - 1;
                return int(last > m_right ? m_right : last);
            }

            pod_vector<kept_vertex> m_vertices; // every vertex of the shape
            int m_y1           = 0;             // first row of the current band
            int m_height       = 0;             // rows per band; 0 when not banded
            int m_end          = 0;             // last row of the last band
            int m_left         = 0;             // columns every band reports
            int m_right        = 0;
            int m_first_column = 0; // first visible column of the bands of columns
            int m_x1           = 0; // first column of the current band of columns
            int m_width        = 0; // columns per band; 0 when the band is of whole rows
        };

        // ---- the dense accumulator -----------------------------------------------

        // The cells of a shape summed in place, one dense_cell_aa per pixel
        // of its box, plus one occupancy bit per pixel: the sweep visits the
        // set bits only (a find-first-set over 64-bit words) and clears each
        // pixel as it reads it, so that its cost follows the pixels touched,
        // not the box. No cell is stored or sorted. The storage only grows;
        // between shapes it is all zero.
        class dense_accumulator
        {
        public:
            // Prepares the box of width x height pixels from (x0, y0); what an
            // earlier shape left is cleared first. With keep, the sweep reads
            // without clearing (the shape stays until the next begin).
            void begin(int x0, int y0, unsigned width, unsigned height, bool keep);
            // The pixels the shape may touch (its vertices' box, which holds
            // every cell it adds): the rows the sweep visits.
            void bounds(int x1, int y1, int x2, int y2)
            {
                m_min_x = x1;
                m_min_y = y1;
                m_max_x = x2;
                m_max_y = y2;
            }
            // The sweep has read (and so cleared) every row.
            void swept()
            {
                if(!m_view.keep) m_clean = true;
            }
            // Zeroes whatever the last shape left.
            void clear();

            const dense_view& view() const { return m_view; }
            unsigned count() const { return m_count; }
            int min_x() const { return m_min_x; }
            int min_y() const { return m_min_y; }
            int max_x() const { return m_max_x; }
            int max_y() const { return m_max_y; }
            // Every row's covers sum to zero (for debug assertions).
            bool covers_balanced() const;

            static constexpr unsigned carry_limit = 1u << 30;
            // The pixel at index at of the box carries its multiples of 2^30.
            void carry(size_t at);
            // The dense walk adds cells itself and counts them here.
            void counted(unsigned cells) { m_count += cells; }

        private:
            pod_array<dense_cell_aa> m_cells;
            pod_array<dense_cell_aa> m_carry; // multiples of 2^30, zero between shapes
            pod_array<unsigned long long> m_bits;
            dense_view m_view{};
            unsigned m_count = 0; // cells added
            int m_min_x = cell_store::empty_min, m_min_y = cell_store::empty_min;
            int m_max_x = cell_store::empty_max, m_max_y = cell_store::empty_max;
            bool m_clean = true; // every pixel, carry and bit is zero
        };

        // ---- the dense walk --------------------------------------------------------

        // The walk of edges inside the dense accumulator's box: the steps
        // of the cell walk (the same stepper, the same pieces, the same
        // halving of wide edges), each piece added straight to its pixel
        // instead of through a current cell. A pixel's sums are the cells'
        // sums, so the picture is the same.
        //
        // Coordinates are taken relative to the box's first pixel, so that
        // a piece's column is its pixel index in the row; the row's pixels
        // and occupancy words are held in two pointers that step from row
        // to row. A row the edge crosses inside one column (a steep edge)
        // is one piece, added without the column walk.
        class dense_walker
        {
        public:
            // A shape of fewer edges than this cannot bring a pixel's sums
            // to the carry limit: a piece adds at most 511 * 256 < 2^17 to
            // an area (and 256 to a cover), and one edge at most two pieces
            // to a pixel (only the halves of a wide edge, each wider than a
            // pixel, meet in one), so 2^11 edges add less than 2^29, half
            // the limit. Its walk skips the test.
            static constexpr unsigned unchecked_edge_limit = 1u << 11;

            // Walks into acc's box from now on.
            void start(dense_accumulator& acc)
            {
                m_acc    = &acc;
                m_view   = acc.view();
                m_base_x = m_view.x0 * subpixel_scale;
                m_base_y = m_view.y0 * subpixel_scale;
                m_count  = 0;
            }
            // The pieces added so far go to the accumulator's count.
            void hand_count()
            {
                if(m_acc) m_acc->counted(m_count);
                m_count = 0;
            }

            // An edge whose ends lie in the box. With Checked false the
            // shape has fewer than unchecked_edge_limit edges.
            template <bool Checked = true> TUK_WALK_INLINE void edge(int x1, int y1, int x2, int y2)
            {
                x1 -= m_base_x;
                x2 -= m_base_x;
                y1 -= m_base_y;
                y2 -= m_base_y;
                // An edge inside one pixel: one piece.
                if(((x1 ^ x2) | (y1 ^ y2)) >> subpixel_shift == 0)
                {
                    const unsigned row = unsigned(y1 >> subpixel_shift);
                    const int fx1 = x1 & subpixel_mask, fx2 = x2 & subpixel_mask, delta = y2 - y1;
                    add<Checked>(m_view.cells + size_t(row) * m_view.width,
                                 m_view.bits + size_t(row) * m_view.words, x1 >> subpixel_shift, delta,
                                 (fx1 + fx2) * delta);
                    return;
                }
                const long long dx = static_cast<long long>(x2) - x1;
                if(dx >= split_dx_limit || dx <= -split_dx_limit)
                    wide<Checked>(x1, y1, x2, y2);
                else
                    rows<Checked>(x1, y1, x2, y2);
            }

        private:
            template <bool Checked> void wide(int x1, int y1, int x2, int y2)
            {
                const long long dx = static_cast<long long>(x2) - x1;
                if(dx >= split_dx_limit || dx <= -split_dx_limit)
                {
                    const int cx = int((static_cast<long long>(x1) + x2) >> 1);
                    const int cy = int((static_cast<long long>(y1) + y2) >> 1);
                    wide<Checked>(x1, y1, cx, cy);
                    wide<Checked>(cx, cy, x2, y2);
                    return;
                }
                rows<Checked>(x1, y1, x2, y2);
            }

            // The piece (cover, area) of the pixel in column ex of the row
            // whose pixels and words these are.
            template <bool Checked>
            TUK_WALK_INLINE void add(dense_cell_aa* cells, unsigned long long* bits, int ex, int cover,
                                     int area)
            {
                if((cover | area) == 0) return;
                const unsigned column = unsigned(ex);
                dense_cell_aa& d      = cells[column];
                d.cover += cover;
                d.area += area;
                if(Checked && ((unsigned(d.area) + dense_accumulator::carry_limit) |
                               (unsigned(d.cover) + dense_accumulator::carry_limit)) >=
                                  2u * dense_accumulator::carry_limit)
                    m_acc->carry(size_t(&d - m_acc->view().cells));
                bits[column >> 6] |= 1ull << (column & 63u);
                ++m_count;
            }

            // walk_rows<true> of the cell walk, box-relative.
            template <bool Checked> void rows(int x1, int y1, int x2, int y2)
            {
                const int dx             = x2 - x1;
                int dy                   = y2 - y1;
                const int ey1            = y1 >> subpixel_shift;
                const int ey2            = y2 >> subpixel_shift;
                const int fy1            = y1 & subpixel_mask;
                const int fy2            = y2 & subpixel_mask;
                dense_cell_aa* cells     = m_view.cells + size_t(unsigned(ey1)) * m_view.width;
                unsigned long long* bits = m_view.bits + size_t(unsigned(ey1)) * m_view.words;
                if(ey1 == ey2)
                {
                    row<Checked>(cells, bits, x1, fy1, x2, fy2);
                    return;
                }
                int first                = subpixel_scale;
                std::ptrdiff_t cell_step = std::ptrdiff_t(m_view.width);
                std::ptrdiff_t bit_step  = std::ptrdiff_t(m_view.words);
                int ey_left              = ey2 - ey1 - 1; // inner rows
                if(dy < 0)
                {
                    first     = 0;
                    cell_step = -cell_step;
                    bit_step  = -bit_step;
                    ey_left   = ey1 - ey2 - 1;
                }
                if(dx == 0)
                {
                    // One column, every inner row fully crossed.
                    const int ex     = x1 >> subpixel_shift;
                    const int two_fx = 2 * (x1 & subpixel_mask);
                    int delta        = first - fy1;
                    add<Checked>(cells, bits, ex, delta, two_fx * delta);
                    delta          = first + first - subpixel_scale;
                    const int area = two_fx * delta;
                    for(; ey_left; --ey_left)
                    {
                        cells += cell_step;
                        bits += bit_step;
                        add<Checked>(cells, bits, ex, delta, area);
                    }
                    cells += cell_step;
                    bits += bit_step;
                    delta = fy2 - subpixel_scale + first;
                    add<Checked>(cells, bits, ex, delta, two_fx * delta);
                    return;
                }
                int p = (subpixel_scale - fy1) * dx;
                if(dy < 0)
                {
                    p  = fy1 * dx;
                    dy = -dy;
                }
                row_stepper step;
                int x_from = x1 + step.start(p, dy);
                row<Checked>(cells, bits, x1, fy1, x_from, first);
                if(ey_left)
                {
                    step.steps_of(subpixel_scale * dx);
                    // A fully crossed row: its piece's height, the same for all.
                    const int delta = first + first - subpixel_scale;
                    do {
                        const int x_to = x_from + step.next();
                        cells += cell_step;
                        bits += bit_step;
                        if(((x_from ^ x_to) >> subpixel_shift) == 0)
                            add<Checked>(cells, bits, x_from >> subpixel_shift, delta,
                                         ((x_from & subpixel_mask) + (x_to & subpixel_mask)) * delta);
                        else
                            columns<Checked>(cells, bits, x_from, subpixel_scale - first, x_to, first);
                        x_from = x_to;
                    } while(--ey_left);
                }
                cells += cell_step;
                bits += bit_step;
                row<Checked>(cells, bits, x_from, subpixel_scale - first, x2, fy2);
            }

            // walk_row of the cell walk, in the row whose pixels and words these are.
            template <bool Checked>
            TUK_WALK_INLINE void row(dense_cell_aa* cells, unsigned long long* bits, int x1, int y1, int x2,
                                     int y2)
            {
                if(y1 == y2) return;
                if(((x1 ^ x2) >> subpixel_shift) == 0)
                {
                    const int delta = y2 - y1;
                    add<Checked>(cells, bits, x1 >> subpixel_shift, delta,
                                 ((x1 & subpixel_mask) + (x2 & subpixel_mask)) * delta);
                    return;
                }
                columns<Checked>(cells, bits, x1, y1, x2, y2);
            }

            // The part of walk_row for a row that crosses columns (inlined:
            // the call's register saves cost a third of a two-column row).
            template <bool Checked>
            TUK_WALK_INLINE void columns(dense_cell_aa* cells, unsigned long long* bits, int x1, int y1,
                                         int x2, int y2)
            {
                int ex1       = x1 >> subpixel_shift;
                const int ex2 = x2 >> subpixel_shift;
                const int fx1 = x1 & subpixel_mask;
                const int fx2 = x2 & subpixel_mask;
                int dx        = x2 - x1;
                int p, first, incr;
                if(dx >= 0)
                {
                    p     = (subpixel_scale - fx1) * (y2 - y1);
                    first = subpixel_scale;
                    incr  = 1;
                }
                else
                {
                    p     = fx1 * (y2 - y1);
                    first = 0;
                    incr  = -1;
                    dx    = -dx;
                }
                row_stepper step;
                int delta = step.start(p, dx);
                add<Checked>(cells, bits, ex1, delta, (fx1 + first) * delta);
                ex1 += incr;
                y1 += delta;
                if(ex1 != ex2)
                {
                    step.steps_of(subpixel_scale * (y2 - y1 + delta));
                    while(ex1 != ex2)
                    {
                        delta = step.next();
                        add<Checked>(cells, bits, ex1, delta, subpixel_scale * delta);
                        y1 += delta;
                        ex1 += incr;
                    }
                }
                delta = y2 - y1;
                add<Checked>(cells, bits, ex2, delta, (fx2 + subpixel_scale - first) * delta);
            }

            dense_accumulator* m_acc = nullptr;
            dense_view m_view{};
            int m_base_x = 0, m_base_y = 0; // the box's first pixel, subpixels
            unsigned m_count = 0;
        };

        // A vertex of a shape that may yet go to the dense accumulator.
        struct dense_vertex
        {
            int x, y;
        };

        // ---- the accumulator ----------------------------------------------------

        // The walk, the keep filter and the parts above, driven by outline_aa.
        class cell_accumulator
        {
        public:
            cell_accumulator();

            void reset();
            void window(const pixel_box& w);
            const pixel_box& window() const { return m_window; }
            void cell_block_limit(unsigned blocks);
            unsigned cell_block_limit() const { return m_store.limit(); }

            TUK_WALK_INLINE void move_to(int x, int y);
            TUK_WALK_INLINE void line_to(int x, int y);
            void sort_cells();
            bool next_band();
            // Shapes that fit go to the dense accumulator; forgets the shape.
            void dense_sweep(bool on);
            // After a sort: the shape is in the dense accumulator.
            bool dense_on() const { return m_dense_on; }
            const dense_accumulator& dense() const { return m_dense; }
            void dense_swept() { m_dense.swept(); }
            // A vertex that was not clipped comes next: the shape stays out
            // of the window-sized accumulator; true when it is there already.
            bool unclipped_vertex()
            {
                m_unclipped = true;
                return m_in_window;
            }
            // The pen moved to (x, y) without an edge, as the walk of an edge
            // ending there would leave it, for a shape walked into the
            // window-sized dense accumulator as it comes (whose integer sums
            // do not depend on the order of its edges); false, and nothing
            // done, for any other shape.
            bool jump_pen(int x, int y)
            {
                if(!m_in_window || m_collecting || m_sorted) return false;
                m_pen_x = x;
                m_pen_y = y;
                return true;
            }
            // Bounds and count of what the sort left: the dense
            // accumulator's or the store's.
            unsigned count() const { return m_dense_on ? m_dense.count() : m_store.count(); }
            int min_x() const { return m_dense_on ? m_dense.min_x() : m_store.min_x(); }
            int min_y() const { return m_dense_on ? m_dense.min_y() : m_store.min_y(); }
            int max_x() const { return m_dense_on ? m_dense.max_x() : m_store.max_x(); }
            int max_y() const { return m_dense_on ? m_dense.max_y() : m_store.max_y(); }

            bool banded() const { return m_bands.active(); }
            bool row_continues() const { return m_bands.row_continues(); }
            bool sorted() const { return m_sorted; }
            const cell_store& store() const { return m_store; }
            const cell_sorter& sorter() const { return m_sorter; }
            // Every sorted row's covers sum to zero, as they do for closed
            // contours when no cell was dropped right of the window.
            bool covers_balanced() const;

        private:
            // ---- the dense path
            TUK_WALK_INLINE void collect(int x, int y, bool move);
            bool fits_dense() const;
            void walk_dense();
            void walk_collected();
            template <bool Checked> void walk_collected_as();
            void leave_dense();
            void enter_window_dense();
            void window_fits_dense();
            void cell_move_to(int x, int y);
            void cell_line_to(int x, int y);

            // ---- the keep filter
            void keep_rows(int y1, int y2);
            bool room_for_edge(int x, int y);
            static unsigned long long largest_edge(const pixel_box& w);
            void begin_bands();
            void spill_store();
            void keep_window();
            TUK_WALK_INLINE void add_current_cell();
            void add_cell_outside();
            void store_cell(const cell_aa& c);
            TUK_WALK_INLINE void set_current_cell(int ex, int ey)
            {
                if(m_current.x == ex && m_current.y == ey) return;
                add_current_cell();
                m_current = {ex, ey, 0, 0};
            }
            void flush_current_cell();

            // ---- the walk
            void move_to_cell_of(int x, int y);
            void walk_line(int x, int y);
            void walk_edge(int x1, int y1, int x2, int y2);
            void walk_edge_outside(int x1, int y1, int x2, int y2);
            template <bool EveryRowKept> void walk_rows(int x1, int y1, int x2, int y2);
            void walk_row(int ey, int x1, int y1, int x2, int y2);
            void walk_vertical(int x, int y1, int y2);
            void walk_vertical_kept(int x, int y1, int y2);
            TUK_WALK_INLINE void walk_dense_edge(int x1, int y1, int x2, int y2)
            {
                m_walker.edge(x1, y1, x2, y2);
            }

            // ---- the bands of columns
            void keep_columns(int y, int x1, int x2);
            void fold_outside_columns(const cell_aa& c);
            void keep_spilled_cell(const cell_aa& c);
            void close_column_band();
            void store_cover(int x, int y, long long cover);
            void drop_right();

            // ---- the bands
            void clear_cells();
            void walk_kept_vertices();
            void plan_bands();
            void sort_stored_cells();

            dense_accumulator m_dense;
            dense_walker m_walker;
            pod_vector<dense_vertex> m_dense_vertices;      // the shape while it may go dense
            pod_vector<unsigned> m_dense_moves;             // indices of its move_to vertices
            pod_array<int> m_row_edges;                     // scratch of rows_within_edge_limit
            int m_vx1 = 0, m_vy1 = 0, m_vx2 = 0, m_vy2 = 0; // the vertices' box, subpixels
            unsigned m_dense_edges = 0;                     // line_to vertices collected
            bool m_window_dense    = false; // a long shape may go to a window-sized dense accumulator
            bool m_dense_allowed   = false; // dense_sweep(true)
            bool m_collecting      = false; // vertices are collected, nothing walked
            bool m_dense_on        = false; // cells go to (and are in) m_dense
            bool m_unclipped       = false; // a vertex came in without the rasterizer's clip
            bool m_in_window       = false; // the shape is in the window-sized accumulator
            cell_store m_store;
            merge_scratch m_merge;
            cell_sorter m_sorter;
            band_driver m_bands;
            cell_spill m_spill;
            pixel_box m_window;                // visible pixels
            subpixel_box m_window_inside;      // the same in subpixels
            unsigned long long m_largest_edge; // cells one edge may store in the window
            pixel_box m_keep;                  // cells stored in this pass: the window, or a band of its rows
            subpixel_box m_keep_inside;        // m_keep in subpixels: edges inside it need no test
            cell_aa m_current;                 // accumulating, not stored yet
            int m_pen_x = 0, m_pen_y = 0;
            bool m_overflowed    = false; // the store is full: the shape needs bands
            bool m_keeping       = false; // vertices are kept (and the spill holds the cells before them)
            bool m_sorted        = false;
            bool m_dropped_right = false; // a cell right of the window was dropped (covers_balanced)
            bool m_column_band   = false; // m_keep is a band of columns of one row
            long long m_fold     = 0;     // covers of the band's row left of its columns
        };
    }
}

#endif
