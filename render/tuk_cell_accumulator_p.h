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

        // ---- the row stepper ----------------------------------------------------

        // Quotient and remainder of p / d rounded toward negative infinity
        // (d > 0), so that the remainder lies in 0 .. d - 1.
        inline void floor_divide(int p, int d, int& quotient, int& remainder)
        {
            quotient  = p / d;
            remainder = p % d;
            if(remainder < 0)
            {
                --quotient;
                remainder += d;
            }
        }

        // The exact steps of a line: a first step of first / den, then steps
        // of each / den, whose remainders are carried from step to step so
        // that the steps add up exactly (floor division throughout). One
        // stepper serves rows (x per row) and columns (height per column).
        class row_stepper
        {
        public:
            // The first step, floor(first / den).
            int start(int first, int den)
            {
                int q;
                m_den = den;
                floor_divide(first, den, q, m_mod);
                return q;
            }
            // Every following step divides each by the same den.
            void steps_of(int each)
            {
                floor_divide(each, m_den, m_lift, m_rem);
                m_mod -= m_den;
            }
            int next()
            {
                int delta = m_lift;
                m_mod += m_rem;
                if(m_mod >= 0)
                {
                    m_mod -= m_den;
                    ++delta;
                }
                return delta;
            }
            // The sum of the next k steps, in one: after k steps the
            // remainder has gained k * rem, and every den of it one unit.
            long long skip(long long k)
            {
                const long long gained = static_cast<long long>(m_mod) + m_den + k * m_rem;
                m_mod                  = int(gained % m_den) - m_den;
                return k * m_lift + gained / m_den;
            }

        private:
            int m_den = 1, m_mod = 0, m_lift = 0, m_rem = 0;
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

            bool banded() const { return m_bands.active(); }
            bool row_continues() const { return m_bands.row_continues(); }
            bool sorted() const { return m_sorted; }
            const cell_store& store() const { return m_store; }
            const cell_sorter& sorter() const { return m_sorter; }
            // Every sorted row's covers sum to zero, as they do for closed
            // contours when no cell was dropped right of the window.
            bool covers_balanced() const;

        private:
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
