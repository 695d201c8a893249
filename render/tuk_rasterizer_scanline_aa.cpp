// The cell accumulator of the anti-aliased rasterizer (see
// tuk_cell_accumulator_p.h for its parts): the walk of each edge through
// the pixel cells it crosses, the keep filter, the block storage of the
// cells, their merge, the bands of rows and the sort by row and column. All
// coordinates in subpixel units (256 per pixel) unless they are pixels.
#include "tuk_rasterizer_scanline_aa.h"

#include "tuk_cell_accumulator_p.h"

#include <cassert>
#include <climits>
#include <cstring>

namespace tuk
{
    static_assert((-1 >> 1) == -1 && (-1ll >> 1) == -1ll,
                  "pixel indices rely on arithmetic right shifts of negative values");

    namespace detail
    {
        namespace
        {
            // The cell that no real walk starts in: cover and area zero, so it
            // is never stored.
            const cell_aa empty_cell = {0x7FFF, 0x7FFF, 0, 0};

            // Insertion: the element at i moves down past every larger x
            // (shifting them up rather than swapping, with its x in hand).
            inline void insertion_sort_cells(cell_aa** base, cell_aa** limit)
            {
                for(cell_aa** i = base + 1; i < limit; ++i)
                {
                    cell_aa* moving = *i;
                    const int x     = moving->x;
                    cell_aa** j     = i;
                    for(; j > base && (*(j - 1))->x > x; --j) *j = *(j - 1);
                    *j = moving;
                }
            }

            inline void swap_cells(cell_aa** a, cell_aa** b)
            {
                cell_aa* t = *a;
                *a         = *b;
                *b         = t;
            }
        }

        // ---- the cell store ---------------------------------------------------

        cell_store::~cell_store()
        {
            for(unsigned i = m_block_count; i > 0; --i) delete[] m_blocks[i - 1];
            delete[] m_blocks;
        }

        void cell_store::clear()
        {
            m_count      = 0;
            m_next_block = 0;
            m_min_x = m_min_y = empty_min;
            m_max_x = m_max_y = empty_max;
        }

        // The limit counts the blocks of this pass: blocks kept from an
        // earlier, larger pass are reused and must not make the store look
        // full.
        bool cell_store::next_block()
        {
            if(m_next_block >= m_block_limit) return false;
            if(m_next_block >= m_block_count)
            {
                if(m_block_count >= m_block_capacity)
                {
                    cell_aa** table = new cell_aa*[m_block_capacity + block_table_step];
                    if(m_blocks)
                    {
                        std::memcpy(table, m_blocks, m_block_capacity * sizeof(cell_aa*));
                        delete[] m_blocks;
                    }
                    m_blocks = table;
                    m_block_capacity += block_table_step;
                }
                m_blocks[m_block_count++] = new cell_aa[cells_per_block];
            }
            m_write = m_blocks[m_next_block++];
            return true;
        }

        // ---- the merge ----------------------------------------------------------

        namespace
        {
            // Stores the sums of one pixel's cells, in as many cells as their
            // size needs: no more than the cells they came from, as each
            // stored cell's area is below half the range of an int.
            void put_merged_cell(cell_store& store, int x, int y, long long cover, long long area)
            {
                const long long largest = INT_MAX;
                do {
                    long long part_area  = area > largest ? largest : (area < -largest ? -largest : area);
                    long long part_cover = cover > largest ? largest : (cover < -largest ? -largest : cover);
                    area -= part_area;
                    cover -= part_cover;
                    const bool stored = store.add({x, y, int(part_cover), int(part_area)});
                    assert(stored && "a merge never stores more cells than it read");
                    (void)stored;
                } while(area != 0 || cover != 0);
            }
        }

        // The budget is reached: the stored cells of each pixel become one
        // cell holding their sums. The sweep adds up the cells of a pixel
        // anyway, so the picture is the same; a long outline crossing the same
        // pixels again and again (a freehand line of millions of points) is
        // then bounded by the pixels it touches instead of going in bands,
        // each of which walks the whole outline again.
        bool merge_cells(cell_store& store, merge_scratch& m)
        {
            const unsigned stored = store.count();
            if(stored == 0) return false;
            const unsigned rows = store.rows(), columns = store.columns();
            // Merged only when the cells' box holds fewer pixels than half of
            // them, so that a merge always frees at least half of the budget: a
            // cell is then merged a bounded number of times, and shapes spread
            // over more pixels than the budget holds go in bands.
            if(static_cast<unsigned long long>(rows) * columns > stored / 2) return false;
            const int min_x = store.min_x(), min_y = store.min_y();

            // The cells by row, copied out of the blocks.
            m.row_starts.allocate(rows + 1, 0);
            std::memset(m.row_starts.data(), 0, (rows + 1) * sizeof(unsigned));
            store.for_each([&](const cell_aa* c) { ++m.row_starts[unsigned(c->y - min_y) + 1]; });
            for(unsigned r = 0; r < rows; ++r) m.row_starts[r + 1] += m.row_starts[r];
            m.cursor.allocate(rows, 0);
            std::memcpy(m.cursor.data(), m.row_starts.data(), rows * sizeof(unsigned));
            m.cells.allocate(stored, 0);
            store.for_each([&](const cell_aa* c) { m.cells[m.cursor[unsigned(c->y - min_y)]++] = *c; });

            // Each row summed by column, and written back from the first block.
            m.area.allocate(columns, 0);
            m.cover.allocate(columns, 0);
            m.touched.allocate(columns, 0);
            if(columns > m.cleared)
            {
                m.slot.allocate(columns, 0);
                std::memset(m.slot.data(), 0, columns * sizeof(unsigned));
                m.cleared = columns;
            }
            store.rewind();
            for(unsigned r = 0; r < rows; ++r)
            {
                unsigned touched = 0;
                for(unsigned i = m.row_starts[r], end = m.row_starts[r + 1]; i < end; ++i)
                {
                    const cell_aa& c = m.cells[i];
                    unsigned column  = unsigned(c.x - min_x);
                    if(m.slot[column] == 0)
                    {
                        m.touched[touched++] = column;
                        m.slot[column]       = touched;
                        m.area[column]       = 0;
                        m.cover[column]      = 0;
                    }
                    m.area[column] += c.area;
                    m.cover[column] += c.cover;
                }
                for(unsigned t = 0; t < touched; ++t)
                {
                    unsigned column = m.touched[t];
                    m.slot[column]  = 0;
                    put_merged_cell(store, min_x + int(column), min_y + int(r), m.cover[column],
                                    m.area[column]);
                }
            }
            assert(store.count() <= stored);
            return store.count() <= store.capacity() / 2;
        }

        // ---- the spill ----------------------------------------------------------

        void cell_spill::add(const cell_store& store)
        {
            if(store.count() == 0) return;
            if(count == 0)
            {
                min_x = store.min_x();
                min_y = store.min_y();
                max_x = store.max_x();
                max_y = store.max_y();
            }
            else
            {
                if(store.min_x() < min_x) min_x = store.min_x();
                if(store.min_y() < min_y) min_y = store.min_y();
                if(store.max_x() > max_x) max_x = store.max_x();
                if(store.max_y() > max_y) max_y = store.max_y();
            }
            // The first add takes the full store; the room it leaves is
            // for the one cell the walk still holds.
            const unsigned total = count + store.count();
            if(count == 0) unsorted.allocate(total + 8, 16);
            assert(total <= unsorted.size());
            cell_aa* out = unsorted.data() + count;
            store.for_each([&](const cell_aa* c) { *out++ = *c; });
            count = total;
        }

        void cell_spill::sort()
        {
            if(count == 0) return;
            const unsigned rows = unsigned(static_cast<long long>(max_y) - min_y + 1);
            row_starts.allocate(rows + 1, 0);
            std::memset(row_starts.data(), 0, (rows + 1) * sizeof(unsigned));
            for(unsigned i = 0; i < count; ++i) ++row_starts[unsigned(unsorted[i].y - min_y) + 1];
            for(unsigned r = 0; r < rows; ++r) row_starts[r + 1] += row_starts[r];
            cursor.allocate(rows, 0);
            std::memcpy(cursor.data(), row_starts.data(), rows * sizeof(unsigned));
            cells.allocate(count, 16);
            for(unsigned i = 0; i < count; ++i)
                cells[cursor[unsigned(unsorted[i].y - min_y)]++] = unsorted[i];
        }

        // ---- the cell sorter ----------------------------------------------------

        void cell_sorter::sort(const cell_store& store)
        {
            const unsigned count = store.count(), rows = store.rows();
            const int min_y = store.min_y();
            m_cells.allocate(count, 16);
            m_rows.allocate(rows, 16);
            std::memset(m_rows.data(), 0, rows * sizeof(outline_aa::sorted_y));

            // Histogram of the rows.
            store.for_each([&](const cell_aa* c) { ++m_rows[unsigned(c->y - min_y)].start; });

            // Prefix sums: each row's first index.
            unsigned running = 0;
            for(unsigned r = 0; r < rows; ++r)
            {
                unsigned v      = m_rows[r].start;
                m_rows[r].start = running;
                running += v;
            }

            // A dense outline (many cells in every row, few columns for its
            // cells, as a long stroke gives) is ordered by column first; its
            // rows then come out sorted by x without a comparison.
            if(store.columns() <= count * 2u && count >= rows * dense_cells_per_row)
            {
                distribute_by_column(store);
                return;
            }

            // Distribution of the cell pointers.
            store.for_each(
                [&](cell_aa* c)
                {
                    outline_aa::sorted_y& r    = m_rows[unsigned(c->y - min_y)];
                    m_cells[r.start + r.count] = c;
                    ++r.count;
                });

            for(unsigned r = 0; r < rows; ++r)
            {
                // Short rows, the common case of small shapes, are sorted here
                // rather than through a call that would come to the same loop.
                const outline_aa::sorted_y& row = m_rows[r];
                cell_aa** first                 = m_cells.data() + row.start;
                if(row.count > unsigned(insertion_sort_limit))
                    qsort_cells(first, row.count);
                else if(row.count > 1)
                    insertion_sort_cells(first, first + row.count);
            }
        }

        // Counting sort of the cells by column, then a stable distribution into
        // the rows, whose first indices sort has computed: every row ends up in
        // ascending x. The per-row quicksort would instead follow a pointer
        // into the cell blocks at each comparison, a cache miss on long rows.
        // Cells of equal x may come out in another order than the quicksort
        // gives, which the sweep cannot see: it sums them.
        void cell_sorter::distribute_by_column(const cell_store& store)
        {
            const unsigned columns = store.columns(), count = store.count();
            const int min_x = store.min_x(), min_y = store.min_y();
            m_column_starts.allocate(columns, 16);
            std::memset(m_column_starts.data(), 0, columns * sizeof(unsigned));
            store.for_each([&](const cell_aa* c) { ++m_column_starts[unsigned(c->x - min_x)]; });

            unsigned running = 0;
            for(unsigned c = 0; c < columns; ++c)
            {
                unsigned v         = m_column_starts[c];
                m_column_starts[c] = running;
                running += v;
            }

            m_by_column.allocate(count, 16);
            store.for_each(
                [&](cell_aa* c) {
                    m_by_column[m_column_starts[unsigned(c->x - min_x)]++] = {c->y, c};
                });

            for(unsigned k = 0; k < count; ++k)
            {
                outline_aa::sorted_y& r    = m_rows[unsigned(m_by_column[k].y - min_y)];
                m_cells[r.start + r.count] = m_by_column[k].cell;
                ++r.count;
            }
        }

        // ---- the band driver ----------------------------------------------------

        // Band height from an estimate of the cells: every row and every column
        // an edge crosses inside the window, plus one. It overestimates (a cell
        // shared by two steps counts twice), so the bands come out a little
        // fuller than their number suggests; a band that still runs out is cut
        // in halves.
        bool band_driver::plan(const pixel_box& window, unsigned cells_per_pass, const cell_spill& spill)
        {
            long long top = LLONG_MAX, bottom = LLONG_MIN, left = LLONG_MAX, right = LLONG_MIN;
            unsigned long long estimate = spill.count;
            if(spill.count)
            {
                // In subpixels, as the vertices are.
                top    = static_cast<long long>(spill.min_y) * subpixel_scale;
                bottom = static_cast<long long>(spill.max_y) * subpixel_scale;
                left   = static_cast<long long>(spill.min_x) * subpixel_scale;
                right  = static_cast<long long>(spill.max_x) * subpixel_scale;
            }
            const long long columns     = static_cast<long long>(window.x2()) - window.x1() + 2;
            const long long window_rows = static_cast<long long>(window.y2()) - window.y1() + 1;
            for(unsigned i = 0, n = m_vertices.size(); i < n; ++i)
            {
                const kept_vertex& v = m_vertices[i];
                if(v.y < top) top = v.y;
                if(v.y > bottom) bottom = v.y;
                if(v.x < left) left = v.x;
                if(v.x > right) right = v.x;
                if(v.move || i == 0) continue;
                const kept_vertex& u = m_vertices[i - 1];
                long long rows       = (static_cast<long long>(v.y > u.y ? v.y : u.y) >> subpixel_shift) -
                                 (static_cast<long long>(v.y > u.y ? u.y : v.y) >> subpixel_shift);
                long long cols = (static_cast<long long>(v.x > u.x ? v.x : u.x) >> subpixel_shift) -
                                 (static_cast<long long>(v.x > u.x ? u.x : v.x) >> subpixel_shift);
                if(rows > window_rows) rows = window_rows;
                if(cols > columns) cols = columns;
                estimate += static_cast<unsigned long long>(rows + cols + 1);
            }
            long long first_row = top >> subpixel_shift, last_row = bottom >> subpixel_shift;
            if(first_row < window.y1()) first_row = window.y1();
            if(last_row > window.y2()) last_row = window.y2();
            m_height = 0;
            if(first_row > last_row) return false;

            const unsigned long long per_band =
                static_cast<unsigned long long>(cells_per_pass) * band_fill_quarters / 4 + 1;
            const unsigned long long bands = estimate / per_band + 1;
            const unsigned long long rows  = static_cast<unsigned long long>(last_row - first_row + 1);
            m_height                       = int((rows + bands - 1) / bands);
            m_y1                           = int(first_row);
            m_end                          = int(last_row);
            m_left                         = int(left >> subpixel_shift);
            if(m_left < window.x1() - 1) m_left = window.x1() - 1;
            m_right = int(right >> subpixel_shift);
            if(m_right > window.x2()) m_right = window.x2();
            m_first_column = m_left < window.x1() ? window.x1() : m_left;
            m_width        = 0;
            assert(m_height >= 1 && m_y1 <= m_end);
            return true;
        }

        bool band_driver::current(int& y1, int& y2) const
        {
            if(m_height == 0 || m_y1 > m_end) return false;
            y1 = m_y1;
            y2 = m_y2_current();
            assert(y1 <= y2 && y2 <= m_end);
            return true;
        }

        bool band_driver::current_columns(int& x1, int& x2) const
        {
            if(m_width == 0) return false;
            x1 = m_x1;
            x2 = m_x2_current();
            assert(x1 <= x2);
            return true;
        }

        bool band_driver::halve()
        {
            if(m_height > 1)
            {
                m_height /= 2;
                return true;
            }
            if(m_width == 0)
            {
                // The row's visible columns, in two bands to begin with.
                const long long columns = static_cast<long long>(m_right) - m_first_column + 1;
                if(columns < 2) return false;
                m_x1    = m_first_column;
                m_width = int((columns + 1) / 2);
                return true;
            }
            if(m_width <= 1) return false;
            m_width = (m_width + 1) / 2;
            return true;
        }

        // ---- the dense accumulator -----------------------------------------------

        void dense_accumulator::begin(int x0, int y0, unsigned width, unsigned height, bool keep)
        {
            clear();
            const unsigned words = (width + 63u) >> 6;
            const unsigned cells = width * height, bit_words = words * height;
            // Grown storage starts zero, as the storage between shapes is.
            if(cells > m_cells.capacity())
            {
                m_cells.allocate(cells, 0);
                std::memset(static_cast<void*>(m_cells.data()), 0, size_t(cells) * sizeof(dense_cell_aa));
            }
            if(bit_words > m_bits.capacity())
            {
                m_bits.allocate(bit_words, 0);
                std::memset(m_bits.data(), 0, size_t(bit_words) * sizeof(unsigned long long));
            }
            m_view  = {m_cells.data(), m_bits.data(), x0, y0, width, words, nullptr, keep};
            m_clean = false;
        }

        // A pixel's sum near the 32-bit range: the carry plane (zero, and
        // as large as the pixels) takes its multiples of 2^30.
        void dense_accumulator::carry(size_t at)
        {
            if(!m_view.carry)
            {
                if(m_carry.capacity() < m_cells.capacity())
                {
                    m_carry.allocate(m_cells.capacity(), 0);
                    std::memset(static_cast<void*>(m_carry.data()), 0,
                                size_t(m_carry.capacity()) * sizeof(dense_cell_aa));
                }
                m_view.carry = m_carry.data();
            }
            dense_cell_aa& low    = m_view.cells[at];
            dense_cell_aa& high   = m_view.carry[at];
            const int cover_carry = low.cover / int(carry_limit), area_carry = low.area / int(carry_limit);
            high.cover += cover_carry;
            high.area += area_carry;
            low.cover -= cover_carry * int(carry_limit);
            low.area -= area_carry * int(carry_limit);
        }

        void dense_accumulator::clear()
        {
            if(!m_clean && m_count)
            {
                for(int y = m_min_y; y <= m_max_y; ++y)
                {
                    const size_t row         = size_t(unsigned(y - m_view.y0));
                    unsigned long long* bits = m_view.bits + row * m_view.words;
                    dense_cell_aa* cells     = m_view.cells + row * m_view.width;
                    dense_cell_aa* carried   = m_view.carry ? m_view.carry + row * m_view.width : nullptr;
                    for(unsigned w = 0; w < m_view.words; ++w)
                    {
                        for(unsigned long long b = bits[w]; b; b &= b - 1)
                        {
                            const unsigned column = (w << 6) + lowest_bit(b);
                            cells[column]         = {0, 0};
                            if(carried) carried[column] = {0, 0};
                        }
                        bits[w] = 0;
                    }
                }
            }
            m_clean      = true;
            m_count      = 0;
            m_view.carry = nullptr;
            m_min_x = m_min_y = cell_store::empty_min;
            m_max_x = m_max_y = cell_store::empty_max;
        }

        bool dense_accumulator::covers_balanced() const
        {
            if(m_clean) return true;
            for(int y = m_min_y; y <= m_max_y; ++y)
            {
                const size_t row               = size_t(unsigned(y - m_view.y0));
                const unsigned long long* bits = m_view.bits + row * m_view.words;
                const dense_cell_aa* cells     = m_view.cells + row * m_view.width;
                long long sum                  = 0;
                for(unsigned w = 0; w < m_view.words; ++w)
                    for(unsigned long long b = bits[w]; b; b &= b - 1)
                    {
                        const size_t column = (w << 6) + lowest_bit(b);
                        sum += cells[column].cover;
                        if(m_view.carry) sum += m_view.carry[row * m_view.width + column].cover * (1ll << 30);
                    }
                if(sum) return false;
            }
            return true;
        }

        // ---- the dense walk --------------------------------------------------------

        void band_driver::advance()
        {
            if(m_width != 0)
            {
                const int last = m_x2_current();
                if(last < m_right)
                {
                    m_x1 = last + 1;
                    return;
                }
                // The row's last columns: on to the next row, in bands of rows.
                m_width = 0;
            }
            m_y1 = m_y2_current() + 1;
        }

        // ---- the accumulator ----------------------------------------------------

        cell_accumulator::cell_accumulator() :
                m_window(scanline_coord_min, scanline_coord_min, scanline_coord_max, scanline_coord_max),
                m_window_inside(to_subpixels(m_window)), m_largest_edge(largest_edge(m_window)),
                m_current(empty_cell)
        {
            keep_window();
        }

        void cell_accumulator::clear_cells()
        {
            m_store.clear();
            m_current       = empty_cell;
            m_sorted        = false;
            m_overflowed    = false;
            m_dropped_right = false;
            m_fold          = 0;
        }

        void cell_accumulator::reset()
        {
            clear_cells();
            m_keeping     = false;
            m_spill.count = 0;
            m_bands.clear_vertices();
            m_bands.stop();
            keep_window();
            m_dense_vertices.clear();
            m_dense_moves.clear();
            m_vx1 = m_vy1 = INT_MAX;
            m_vx2 = m_vy2 = INT_MIN;
            m_dense_edges = 0;
            m_collecting  = m_dense_allowed;
            m_dense_on    = false;
            m_unclipped   = false;
            m_in_window   = false;
        }

        void cell_accumulator::dense_sweep(bool on)
        {
            m_dense_allowed = on;
            reset();
        }

        // Whether a long shape may be walked into a window-sized dense accumulator.
        void cell_accumulator::window_fits_dense()
        {
            const unsigned long long pixels =
                static_cast<unsigned long long>(static_cast<long long>(m_window.x2()) - m_window.x1() + 1) *
                static_cast<unsigned long long>(static_cast<long long>(m_window.y2()) - m_window.y1() + 1);
            m_window_dense = pixels <= dense_pixel_limit && pixels <= 2ull * m_store.capacity();
        }

        void cell_accumulator::window(const pixel_box& w)
        {
            m_window        = w;
            m_window_inside = to_subpixels(w);
            m_largest_edge  = largest_edge(w);
            window_fits_dense();
            reset();
        }

        // The whole window kept, as between bands.
        void cell_accumulator::keep_window()
        {
            m_keep        = m_window;
            m_keep_inside = m_window_inside;
            m_column_band = false;
        }

        void cell_accumulator::cell_block_limit(unsigned blocks)
        {
            m_store.limit(blocks);
            window_fits_dense();
            reset();
        }

        void cell_accumulator::keep_rows(int y1, int y2)
        {
            m_keep        = pixel_box(m_window.x1(), y1, m_window.x2(), y2);
            m_keep_inside = to_subpixels(m_keep);
            m_column_band = false;
        }

        // ---- the bands of columns -----------------------------------------------

        // A band of columns x1 .. x2 of row y. What lies left of it reaches
        // its pixels only through the running cover: those cells are summed
        // in m_fold and stored as one cover at x1 (no area), which gives
        // pixel x1 and the pixels right of it what the cells gave them.
        // Cells right of it are dropped, and close_column_band ends the
        // cover there.
        void cell_accumulator::keep_columns(int y, int x1, int x2)
        {
            m_keep        = pixel_box(x1, y, x2, y);
            m_keep_inside = to_subpixels(m_keep);
            m_column_band = true;
        }

        // A cell of the band's row outside its columns.
        void cell_accumulator::fold_outside_columns(const cell_aa& c)
        {
            if(c.x < m_keep.x1())
                m_fold += c.cover;
            else if(c.x > m_window.x2())
                m_dropped_right = true;
        }

        // A cell set aside before the bands, through the same filter as the walk's.
        void cell_accumulator::keep_spilled_cell(const cell_aa& c)
        {
            if(!m_column_band || m_keep.contains_x(c.x))
                store_cell(c);
            else
                fold_outside_columns(c);
        }

        // The folded cover goes in at the band's first column; a band that
        // is not the row's last ends with a cover that brings the running
        // cover back to zero just right of it, so that the sweep paints
        // nothing beyond: the next band paints those pixels.
        void cell_accumulator::close_column_band()
        {
            const int y = m_keep.y1();
            store_cover(m_keep.x1(), y, m_fold);
            if(m_keep.x2() >= m_bands.last_column()) return;
            long long running = 0;
            m_store.for_each([&running](const cell_aa* c) { running += c->cover; });
            store_cover(m_keep.x2() + 1, y, -running);
        }

        // A cover without area at (x, y), in as many cells as its size needs.
        void cell_accumulator::store_cover(int x, int y, long long cover)
        {
            while(cover != 0 && !m_overflowed)
            {
                const long long part = cover > INT_MAX ? INT_MAX : cover < -INT_MAX ? -INT_MAX : cover;
                store_cell({x, y, int(part), 0});
                cover -= part;
            }
        }

        // A cell right of the window is not stored: the sweep runs a cover
        // still open there to the window's edge. A band of columns keeps
        // its bounds within its columns, which the merge needs; its right
        // end comes from the band driver.
        void cell_accumulator::drop_right()
        {
            if(!m_column_band) m_store.reach_right(m_window.x2());
            m_dropped_right = true;
        }

        // ---- the keep filter ----------------------------------------------------

        // Stores the current cell if it holds anything: inside the kept box
        // as it is, else as add_cell_outside decides.
        TUK_WALK_INLINE void cell_accumulator::add_current_cell()
        {
            if((m_current.area | m_current.cover) == 0) return;
            // The dense walk adds to its pixels itself: the current cell stays empty.
            assert(!m_dense_on);
            if(!m_keep.contains(m_current.x, m_current.y))
            {
                add_cell_outside();
                return;
            }
            store_cell(m_current);
        }

        // A full store is merged; when that does not free enough, nothing
        // more is stored in this pass and the shape goes in bands.
        inline void cell_accumulator::store_cell(const cell_aa& c)
        {
            if(m_store.add(c)) return;
            if(merge_cells(m_store, m_merge) && m_store.add(c)) return;
            // Before the bands every edge is walked only into room for all
            // of its cells; only a band's walk may run out.
            assert(m_keeping);
            m_overflowed = true;
        }

        // A cell outside the rows or columns kept: one left of the window still
        // gives the pixels right of it its cover, so it is kept in the column
        // just left of the window; the others can never be seen.
        void cell_accumulator::add_cell_outside()
        {
            if(!m_keep.contains_y(m_current.y)) return;
            if(m_column_band)
            {
                fold_outside_columns(m_current);
                return;
            }
            if(m_current.x > m_window.x2())
            {
                // Its cover would have reached only pixels right of the window.
                drop_right();
                return;
            }
            cell_aa folded = m_current;
            folded.x       = m_window.x1() - 1;
            store_cell(folded);
        }

        // The current cell is stored and starts empty, staying current.
        void cell_accumulator::flush_current_cell()
        {
            add_current_cell();
            m_current.cover = 0;
            m_current.area  = 0;
        }

        // ---- the walk -------------------------------------------------------------

        TUK_WALK_INLINE void cell_accumulator::move_to(int x, int y)
        {
            if(m_sorted) reset();
            if(m_collecting)
            {
                collect(x, y, true);
                return;
            }
            cell_move_to(x, y);
        }

        void cell_accumulator::cell_move_to(int x, int y)
        {
            if(m_keeping) m_bands.keep(x, y, true);
            move_to_cell_of(x, y);
        }

        TUK_WALK_INLINE void cell_accumulator::line_to(int x, int y)
        {
            if(m_collecting)
            {
                collect(x, y, false);
                m_sorted = false;
                return;
            }
            // A long shape walked into the window-sized dense accumulator as
            // it comes has no budget and no bands: its edge goes straight to
            // the dense walk. (A collected shape goes on being collected,
            // also after its render walked it.)
            if(m_dense_on)
            {
                assert(!m_keeping && !m_bands.active());
                walk_dense_edge(m_pen_x, m_pen_y, x, y);
                m_pen_x  = x;
                m_pen_y  = y;
                m_sorted = false;
                return;
            }
            cell_line_to(x, y);
        }

        void cell_accumulator::cell_line_to(int x, int y)
        {
            // Until the shape outgrows the budget no vertex is kept: an edge
            // is walked only when the store has room for every cell it can
            // give, so that the cells stored are those of whole edges.
            if(!m_keeping && !m_dense_on && m_store.count() + m_largest_edge > m_store.capacity() &&
               !room_for_edge(x, y))
                begin_bands();
            if(m_keeping) m_bands.keep(x, y, false);
            // A banded shape that goes on after its render is banded afresh.
            if(m_bands.active()) m_overflowed = true;
            walk_line(x, y);
            m_sorted = false;
        }

        // ---- the dense path --------------------------------------------------------

        // A vertex of a shape that may go to the dense accumulator is only
        // noted (with the box of them all) until the sort; a shape of more
        // vertices than the limit is walked into cells from here on.
        TUK_WALK_INLINE void cell_accumulator::collect(int x, int y, bool move)
        {
            // The window-sized accumulator takes only vertices the
            // rasterizer's clip put in the window or on its right and
            // bottom edges.
            const bool window = m_window_dense && !m_unclipped;
            if(m_dense_vertices.size() >= (window ? dense_vertex_limit : dense_collect_limit))
            {
                if(window && m_window_inside.contains(m_vx1, m_vy1) &&
                   m_window_inside.contains(m_vx2 - 1, m_vy2 - 1))
                    enter_window_dense();
                else
                    leave_dense();
                if(move)
                    cell_move_to(x, y);
                else
                    cell_line_to(x, y);
                return;
            }
            // An edge without a start point starts at the pen, as in the walk.
            if(!move && m_dense_vertices.size() == 0)
            {
                m_dense_moves.push_back(0);
                m_dense_vertices.push_back({m_pen_x, m_pen_y});
                m_vx1 = m_vx2 = m_pen_x;
                m_vy1 = m_vy2 = m_pen_y;
            }
            if(move)
                m_dense_moves.push_back(m_dense_vertices.size());
            else
                ++m_dense_edges;
            m_dense_vertices.push_back({x, y});
            if(x < m_vx1) m_vx1 = x;
            if(x > m_vx2) m_vx2 = x;
            if(y < m_vy1) m_vy1 = y;
            if(y > m_vy2) m_vy2 = y;
        }

        // The shape's box lies in the window (so that no cell is folded or
        // dropped) and fits the dense accumulator's limits.
        bool cell_accumulator::fits_dense() const
        {
            if(m_dense_edges == 0) return false;
            const int x1 = m_vx1 >> subpixel_shift, y1 = m_vy1 >> subpixel_shift;
            const int x2 = m_vx2 >> subpixel_shift, y2 = m_vy2 >> subpixel_shift;
            if(!m_window.contains(x1, y1) || !m_window.contains(x2, y2)) return false;
            const unsigned long long columns =
                static_cast<unsigned long long>(static_cast<long long>(x2) - x1 + 1);
            const unsigned long long rows =
                static_cast<unsigned long long>(static_cast<long long>(y2) - y1 + 1);
            const unsigned long long pixels = columns * rows;
            return pixels <= dense_pixel_limit && pixels <= 2ull * m_store.capacity();
        }

        // The collected shape walked into the dense accumulator over its box.
        void cell_accumulator::walk_dense()
        {
            clear_cells();
            const int x1 = m_vx1 >> subpixel_shift, y1 = m_vy1 >> subpixel_shift;
            m_dense.begin(x1, y1, unsigned((m_vx2 >> subpixel_shift) - x1 + 1),
                          unsigned((m_vy2 >> subpixel_shift) - y1 + 1), false);
            m_dense.bounds(x1, y1, m_vx2 >> subpixel_shift, m_vy2 >> subpixel_shift);
            m_walker.start(m_dense);
            m_dense_on = true;
            walk_collected();
            flush_current_cell();
            m_walker.hand_count();
        }

        void cell_accumulator::walk_collected()
        {
            if(m_dense_edges < dense_walker::unchecked_edge_limit)
                walk_collected_as<false>();
            else
                walk_collected_as<true>();
        }

        // The collected vertices into the dense accumulator, the pen held
        // here: a move only moves it.
        template <bool Checked> void cell_accumulator::walk_collected_as()
        {
            assert(m_dense_on);
            const unsigned n = m_dense_vertices.size(), move_count = m_dense_moves.size();
            if(n == 0) return;
            const dense_vertex* const v = &m_dense_vertices[0];
            const unsigned* const moves = move_count ? &m_dense_moves[0] : nullptr;
            unsigned next_move = 0, i = 0;
            int pen_x = m_pen_x, pen_y = m_pen_y;
            while(i < n)
            {
                // The edges up to the next move.
                const unsigned end = next_move < move_count ? moves[next_move] : n;
                for(; i < end; ++i)
                {
                    m_walker.edge<Checked>(pen_x, pen_y, v[i].x, v[i].y);
                    pen_x = v[i].x;
                    pen_y = v[i].y;
                }
                if(i == n) break;
                ++next_move;
                pen_x = v[i].x;
                pen_y = v[i].y;
                move_to_cell_of(pen_x, pen_y);
                ++i;
            }
            m_pen_x = pen_x;
            m_pen_y = pen_y;
        }

        // A long shape in a window that fits the dense accumulator (a clip
        // box): it is walked into a window-sized one as it comes, keeping
        // neither vertices nor cells, and stays there until the next shape
        // (the sweep reads it without clearing, as it reads cells).
        void cell_accumulator::enter_window_dense()
        {
            m_collecting = false;
            clear_cells();
            m_dense.begin(m_window.x1(), m_window.y1(), unsigned(m_window.x2() - m_window.x1() + 1),
                          unsigned(m_window.y2() - m_window.y1() + 1), true);
            // What the shape may yet touch: the whole window.
            m_dense.bounds(m_window.x1(), m_window.y1(), m_window.x2(), m_window.y2());
            m_walker.start(m_dense);
            m_dense_on  = true;
            m_in_window = true;
            walk_collected();
            m_dense_vertices.clear();
            m_dense_moves.clear();
        }

        // The shape goes to the cells: what was collected is walked there.
        void cell_accumulator::leave_dense()
        {
            m_collecting = false;
            m_dense_on   = false;
            clear_cells();
            unsigned next_move = 0;
            for(unsigned i = 0, n = m_dense_vertices.size(); i < n; ++i)
            {
                const dense_vertex& v = m_dense_vertices[i];
                if(next_move < m_dense_moves.size() && m_dense_moves[next_move] == i)
                {
                    ++next_move;
                    cell_move_to(v.x, v.y);
                }
                else
                    cell_line_to(v.x, v.y);
            }
            m_dense_vertices.clear();
            m_dense_moves.clear();
        }

        // Whether the store has room for the cells of the edge from the pen
        // to (x, y): a cell is stored when the walk leaves it, at most once
        // per row and column crossed within the kept box; and a cell holds
        // something only where the edge rises, so a row stores at most one
        // cell more than its subpixels of height. Plus the cell it starts
        // in, a flushed cell and the halves of a split. A store short of
        // room is merged first.
        bool cell_accumulator::room_for_edge(int x, int y)
        {
            long long height = static_cast<long long>(y) - m_pen_y;
            long long rows   = (static_cast<long long>(y) >> subpixel_shift) - (m_pen_y >> subpixel_shift);
            long long cols   = (static_cast<long long>(x) >> subpixel_shift) - (m_pen_x >> subpixel_shift);
            if(height < 0) height = -height;
            if(rows < 0) rows = -rows;
            if(cols < 0) cols = -cols;
            const long long most_rows = static_cast<long long>(m_keep.y2()) - m_keep.y1() + 1;
            const long long most_cols = static_cast<long long>(m_window.x2()) - m_window.x1() + 2;
            if(rows > most_rows) rows = most_rows;
            if(cols > most_cols) cols = most_cols;
            if(height < cols) cols = height;
            const unsigned long long need = static_cast<unsigned long long>(rows + cols + 4);
            if(m_store.count() + need <= m_store.capacity()) return true;
            return merge_cells(m_store, m_merge) && m_store.count() + need <= m_store.capacity();
        }

        // The most cells one edge can store in the window (see room_for_edge).
        unsigned long long cell_accumulator::largest_edge(const pixel_box& w)
        {
            return static_cast<unsigned long long>(static_cast<long long>(w.y2()) - w.y1() + 1) +
                   static_cast<unsigned long long>(static_cast<long long>(w.x2()) - w.x1() + 2) + 4;
        }

        // The shape needs more cells than the budget: its cells so far go to
        // the spill, sorted by row, and from the pen on every vertex is
        // kept. Each band then takes its rows of the spill and walks the
        // kept vertices.
        void cell_accumulator::begin_bands()
        {
            m_spill.count = 0;
            spill_store();
            // The current cell goes through the keep filter into the empty store.
            flush_current_cell();
            spill_store();
            m_spill.dropped_right = m_dropped_right;
            m_spill.sort();
            m_keeping = true;
            m_bands.clear_vertices();
            m_bands.keep(m_pen_x, m_pen_y, true);
            m_overflowed = true;
        }

        // The stored cells appended to the spill; the store is emptied.
        void cell_accumulator::spill_store()
        {
            m_spill.add(m_store);
            m_store.clear();
        }

        void cell_accumulator::move_to_cell_of(int x, int y)
        {
            set_current_cell(x >> subpixel_shift, y >> subpixel_shift);
            m_pen_x = x;
            m_pen_y = y;
        }

        inline void cell_accumulator::walk_line(int x, int y)
        {
            // Past the budget nothing more is stored in this pass: the bands
            // walk the kept vertices again.
            if(m_dense_on)
                walk_dense_edge(m_pen_x, m_pen_y, x, y);
            else if(!m_overflowed)
            {
                // A cell whose area nears the flush limit is stored and begun
                // again, so that its 32-bit area cannot overflow.
                if(unsigned(m_current.area) + unsigned(cell_area_flush_limit) >
                   2u * unsigned(cell_area_flush_limit))
                    flush_current_cell();
                walk_edge(m_pen_x, m_pen_y, x, y);
            }
            m_pen_x = x;
            m_pen_y = y;
        }

        // The common edge, inside the kept box and narrow enough for the
        // 32-bit walk, goes straight to it.
        inline void cell_accumulator::walk_edge(int x1, int y1, int x2, int y2)
        {
            const long long dx = static_cast<long long>(x2) - x1;
            if(m_keep_inside.contains(x1, y1) && m_keep_inside.contains(x2, y2) && dx < split_dx_limit &&
               dx > -split_dx_limit)
                walk_rows<true>(x1, y1, x2, y2);
            else
                walk_edge_outside(x1, y1, x2, y2);
        }

        void cell_accumulator::walk_edge_outside(int x1, int y1, int x2, int y2)
        {
            // Edges that cannot reach a kept cell cost no walk. In 64 bits: the
            // window's edges in subpixels may lie beyond the 32-bit range.
            const long long keep_top    = static_cast<long long>(m_keep.y1()) * subpixel_scale;
            const long long keep_bottom = (static_cast<long long>(m_keep.y2()) + 1) * subpixel_scale;
            const int low_y             = y1 < y2 ? y1 : y2;
            const int high_y            = y1 < y2 ? y2 : y1;
            const int low_x             = x1 < x2 ? x1 : x2;
            const int high_x            = x1 < x2 ? x2 : x1;
            if(high_y <= keep_top || low_y >= keep_bottom)
            {
                set_current_cell(x2 >> subpixel_shift, y2 >> subpixel_shift);
                return;
            }
            if(low_x >= (static_cast<long long>(m_window.x2()) + 1) * subpixel_scale)
            {
                // Right of the window: only pixels beyond its edge would see it.
                drop_right();
                set_current_cell(x2 >> subpixel_shift, y2 >> subpixel_shift);
                return;
            }
            if(high_x < static_cast<long long>(m_window.x1()) * subpixel_scale)
            {
                // Left of the window only its cover row by row counts: the same
                // rise as a vertical edge in the column left of the window,
                // clipped to the rows kept (exact for a vertical edge).
                const long long left = (static_cast<long long>(m_window.x1()) - 1) * subpixel_scale;
                walk_vertical_kept(left < -INT_MAX ? -INT_MAX : int(left), y1, y2);
                set_current_cell(x2 >> subpixel_shift, y2 >> subpixel_shift);
                return;
            }

            // Wide segments are split so that the products of the walk stay
            // within 32 bits; so are segments whose height does not fit in 32
            // bits (only possible near the ends of the coordinate range). The
            // midpoint is taken in 64 bits, where x1 + x2 cannot overflow.
            const long long wide_dx = static_cast<long long>(x2) - x1;
            const long long wide_dy = static_cast<long long>(y2) - y1;
            if(wide_dx >= split_dx_limit || wide_dx <= -split_dx_limit || wide_dy > INT_MAX ||
               wide_dy < -INT_MAX)
            {
                const int cx = int((static_cast<long long>(x1) + x2) >> 1);
                const int cy = int((static_cast<long long>(y1) + y2) >> 1);
                walk_edge(x1, y1, cx, cy);
                walk_edge(cx, cy, x2, y2);
                return;
            }
            const int ey2 = y2 >> subpixel_shift;
            if(m_keep.contains_y(y1 >> subpixel_shift) && m_keep.contains_y(ey2))
                walk_rows<true>(x1, y1, x2, y2);
            else if(x1 == x2)
            {
                walk_vertical_kept(x1, y1, y2);
                set_current_cell(x2 >> subpixel_shift, ey2);
            }
            else
                // Rows outside those kept (a band, or the window's) are stepped over.
                walk_rows<false>(x1, y1, x2, y2);
        }

        // A vertical edge at x clipped to the rows kept, which for a vertical
        // edge leaves every kept row's cells as the whole edge gives them. The
        // current cell moves to its start; it ends in the cell of its clipped
        // end.
        void cell_accumulator::walk_vertical_kept(int x, int y1, int y2)
        {
            const long long keep_top    = static_cast<long long>(m_keep.y1()) * subpixel_scale;
            const long long keep_bottom = (static_cast<long long>(m_keep.y2()) + 1) * subpixel_scale;
            long long from              = y1 < keep_top ? keep_top : y1 > keep_bottom ? keep_bottom : y1;
            long long to                = y2 < keep_top ? keep_top : y2 > keep_bottom ? keep_bottom : y2;
            set_current_cell(x >> subpixel_shift, int(from >> subpixel_shift));
            // A window taller than the 32-bit height goes in pieces.
            while(from != to)
            {
                long long step       = to - from;
                const long long most = INT_MAX & ~subpixel_mask;
                if(step > most) step = most;
                if(step < -most) step = -most;
                walk_vertical(x, int(from), int(from + step));
                from += step;
            }
        }

        // A vertical segment: one column of cells, every inner row fully
        // crossed, so no stepper is needed.
        inline void cell_accumulator::walk_vertical(int x, int y1, int y2)
        {
            const int ex     = x >> subpixel_shift;
            const int two_fx = 2 * (x & subpixel_mask);
            int ey1          = y1 >> subpixel_shift;
            const int ey2    = y2 >> subpixel_shift;
            const int fy1    = y1 & subpixel_mask;
            const int fy2    = y2 & subpixel_mask;
            if(ey1 == ey2)
            {
                m_current.cover += y2 - y1;
                m_current.area += two_fx * (y2 - y1);
                return;
            }
            int first = subpixel_scale;
            int incr  = 1;
            if(y2 < y1)
            {
                first = 0;
                incr  = -1;
            }
            int delta = first - fy1;
            m_current.cover += delta;
            m_current.area += two_fx * delta;

            ey1 += incr;
            set_current_cell(ex, ey1);

            delta          = first + first - subpixel_scale;
            const int area = two_fx * delta;
            while(ey1 != ey2)
            {
                m_current.cover = delta;
                m_current.area  = area;
                ey1 += incr;
                set_current_cell(ex, ey1);
            }
            delta = fy2 - subpixel_scale + first;
            m_current.cover += delta;
            m_current.area += two_fx * delta;
        }

        // A segment of 32-bit width and height from row to row: the stepper
        // gives the x at which each row is entered, and each row's piece goes
        // to walk_row. With EveryRowKept false some rows are not kept: those
        // before the kept ones are skipped in one step and the walk stops
        // after the last kept row, so the cells of the kept rows are those of
        // the whole walk.
        template <bool EveryRowKept> void cell_accumulator::walk_rows(int x1, int y1, int x2, int y2)
        {
            const int dx  = x2 - x1;
            int dy        = y2 - y1;
            const int ey1 = y1 >> subpixel_shift;
            const int ey2 = y2 >> subpixel_shift;
            const int fy1 = y1 & subpixel_mask;
            const int fy2 = y2 & subpixel_mask;
            if(EveryRowKept)
            {
                if(ey1 == ey2)
                {
                    walk_row(ey1, x1, fy1, x2, fy2);
                    return;
                }
                if(dx == 0)
                {
                    walk_vertical(x1, y1, y2);
                    return;
                }
            }

            int p     = (subpixel_scale - fy1) * dx;
            int first = subpixel_scale;
            int incr  = 1;
            if(dy < 0)
            {
                p     = fy1 * dx;
                first = 0;
                incr  = -1;
                dy    = -dy;
            }
            // Rows in walking order are ey1 + incr * i for i = 0 .. rows; those
            // kept are i = lowest .. highest.
            const long long rows =
                incr > 0 ? static_cast<long long>(ey2) - ey1 : static_cast<long long>(ey1) - ey2;
            long long lowest = 0, highest = rows;
            if(!EveryRowKept)
            {
                const long long keep_top = m_keep.y1(), keep_end = m_keep.y2();
                lowest  = incr > 0 ? keep_top - ey1 : ey1 - keep_end;
                highest = incr > 0 ? keep_end - ey1 : ey1 - keep_top;
                if(lowest < 0) lowest = 0;
                if(highest > rows) highest = rows;
                if(lowest > highest)
                {
                    set_current_cell(x2 >> subpixel_shift, ey2);
                    return;
                }
            }

            row_stepper step;
            int x_from = x1 + step.start(p, dy);
            if(lowest == 0) walk_row(ey1, x1, fy1, x_from, first);

            int row = ey1 + incr;
            if(EveryRowKept)
            {
                // The same steps as below, counted by the row alone.
                set_current_cell(x_from >> subpixel_shift, row);
                if(row != ey2)
                {
                    step.steps_of(subpixel_scale * dx);
                    do {
                        const int x_to = x_from + step.next();
                        walk_row(row, x_from, subpixel_scale - first, x_to, first);
                        x_from = x_to;
                        row += incr;
                        set_current_cell(x_from >> subpixel_shift, row);
                    } while(row != ey2);
                }
                walk_row(ey2, x_from, subpixel_scale - first, x2, fy2);
                return;
            }
            if(rows > 1)
            {
                step.steps_of(subpixel_scale * dx);
                long long i = 1;
                if(lowest > 1)
                {
                    // Inner rows 1 .. lowest - 1 are stepped over at once.
                    const long long skip = lowest - 1 < rows - 1 ? lowest - 1 : rows - 1;
                    x_from               = int(x_from + step.skip(skip));
                    row                  = int(row + incr * skip);
                    i += skip;
                }
                set_current_cell(x_from >> subpixel_shift, row);
                const long long last_inner = highest < rows - 1 ? highest : rows - 1;
                for(; i <= last_inner; ++i)
                {
                    const int x_to = x_from + step.next();
                    walk_row(row, x_from, subpixel_scale - first, x_to, first);
                    x_from = x_to;
                    row += incr;
                    set_current_cell(x_from >> subpixel_shift, row);
                }
            }
            else
                set_current_cell(x_from >> subpixel_shift, row);
            if(highest == rows)
                walk_row(ey2, x_from, subpixel_scale - first, x2, fy2);
            else
                set_current_cell(x2 >> subpixel_shift, ey2);
        }

        // The part of a segment inside pixel row ey: x1, x2 are subpixel x
        // coordinates, y1, y2 the heights of the ends within the row (0 ..
        // 256). The stepper gives the height at which each column is entered.
        void cell_accumulator::walk_row(int ey, int x1, int y1, int x2, int y2)
        {
            assert(y1 >= 0 && y1 <= subpixel_scale && y2 >= 0 && y2 <= subpixel_scale);
            int ex1       = x1 >> subpixel_shift;
            const int ex2 = x2 >> subpixel_shift;
            const int fx1 = x1 & subpixel_mask;
            const int fx2 = x2 & subpixel_mask;

            if(y1 == y2)
            {
                set_current_cell(ex2, ey);
                return;
            }
            if(ex1 == ex2)
            {
                const int delta = y2 - y1;
                m_current.cover += delta;
                m_current.area += (fx1 + fx2) * delta;
                return;
            }

            int dx = x2 - x1;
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
            m_current.cover += delta;
            m_current.area += (fx1 + first) * delta;

            ex1 += incr;
            set_current_cell(ex1, ey);
            y1 += delta;

            if(ex1 != ex2)
            {
                step.steps_of(subpixel_scale * (y2 - y1 + delta));
                while(ex1 != ex2)
                {
                    delta = step.next();
                    m_current.cover += delta;
                    m_current.area += subpixel_scale * delta;
                    y1 += delta;
                    ex1 += incr;
                    set_current_cell(ex1, ey);
                }
            }
            delta = y2 - y1;
            m_current.cover += delta;
            m_current.area += (fx2 + subpixel_scale - first) * delta;
        }

        // ---- sorting and the bands ---------------------------------------------

        void cell_accumulator::sort_cells()
        {
            // A collected shape is walked afresh at every sort: the sweep of
            // the last one has cleared the dense accumulator.
            if(m_collecting)
            {
                if(fits_dense())
                {
                    walk_dense();
                    m_sorted = true;
                    return;
                }
                leave_dense();
            }
            if(m_sorted) return;
            // No room left for the current cell: the store goes to the spill.
            if(!m_keeping && m_store.count() >= m_store.capacity()) begin_bands();
            // The flushed contribution is stored now; the cell stays current
            // (the walk may continue from the pen with a line_to) but starts
            // empty, so that it cannot be stored a second time.
            flush_current_cell();
            if(m_dense_on)
            {
                m_walker.hand_count();
                m_sorted = true;
                return;
            }

            if(m_overflowed)
            {
                plan_bands();
                return;
            }
            if(m_store.count() == 0) return;
            sort_stored_cells();
            m_sorted = true;
        }

        void cell_accumulator::sort_stored_cells() { m_sorter.sort(m_store); }

        bool cell_accumulator::covers_balanced() const
        {
            if(m_dense_on) return m_dense.covers_balanced();
            if(m_dropped_right || m_store.count() == 0) return true;
            const outline_aa::sorted_y* rows = m_sorter.rows();
            for(unsigned r = 0, n = m_store.rows(); r < n; ++r)
            {
                long long sum = 0;
                for(unsigned i = 0; i < rows[r].count; ++i) sum += m_sorter.cells()[rows[r].start + i]->cover;
                if(sum != 0) return false;
            }
            return true;
        }

        // The cells of the kept rows: the spill's, then the kept vertices'.
        void cell_accumulator::walk_kept_vertices()
        {
            clear_cells();
            if(m_spill.count)
            {
                m_dropped_right = m_spill.dropped_right;
                m_spill.for_rows(m_keep.y1(), m_keep.y2(),
                                 [this](const cell_aa& c)
                                 {
                                     if(!m_overflowed) keep_spilled_cell(c);
                                 });
            }
            const pod_vector<kept_vertex>& vertices = m_bands.vertices();
            for(unsigned i = 0, n = vertices.size(); i < n; ++i)
            {
                const kept_vertex& v = vertices[i];
                if(v.move)
                    move_to_cell_of(v.x, v.y);
                else
                    walk_line(v.x, v.y);
            }
            flush_current_cell();
            if(m_column_band) close_column_band();
        }

        void cell_accumulator::plan_bands()
        {
            clear_cells();
            if(!m_bands.plan(m_window, m_store.capacity(), m_spill))
            {
                m_sorted = true;
                return;
            }
            next_band();
        }

        bool cell_accumulator::next_band()
        {
            if(!m_bands.active()) return false;
            int y1, y2, x1, x2;
            while(m_bands.current(y1, y2))
            {
                if(m_bands.current_columns(x1, x2))
                    keep_columns(y1, x1, x2);
                else
                    keep_rows(y1, y2);
                walk_kept_vertices();
                // A band that runs out is cut in halves, a single row into
                // bands of columns; a single column that runs out (which the
                // merge does not let happen) keeps what fits.
                if(m_overflowed && m_bands.halve()) continue;
                m_overflowed = false;
                m_bands.advance();
                if(m_store.count() == 0) continue;
                sort_stored_cells();
                // Every band's scanline fits what any band may hold.
                m_store.set_columns(m_bands.left(), m_bands.right());
                m_sorted = true;
                return true;
            }
            clear_cells();
            keep_window();
            m_sorted = true;
            return false;
        }
    }

    // ---- outline_aa ---------------------------------------------------------------

    outline_aa::outline_aa() : m_cells(new detail::cell_accumulator) {}

    outline_aa::~outline_aa() { delete m_cells; }

    void outline_aa::reset() { m_cells->reset(); }
    void outline_aa::move_to(int x, int y) { m_cells->move_to(x, y); }
    void outline_aa::line_to(int x, int y) { m_cells->line_to(x, y); }
    bool outline_aa::unclipped_vertex() { return m_cells->unclipped_vertex(); }
    bool outline_aa::jump_pen(int x, int y) { return m_cells->jump_pen(x, y); }

    void outline_aa::sort_cells()
    {
        m_cells->sort_cells();
        refresh_sorted();
    }

    bool outline_aa::next_band()
    {
        const bool more = m_cells->next_band();
        refresh_sorted();
        return more;
    }

    // What row() and cells() read, after a sort.
    void outline_aa::refresh_sorted()
    {
        m_row_index    = m_cells->sorter().rows();
        m_row_index_y  = m_cells->store().min_y();
        m_sorted_cells = m_cells->sorter().cells();
        m_dense        = m_cells->dense_on();
        m_dense_view   = m_cells->dense().view();
    }

    void outline_aa::dense_sweep(bool on) { m_cells->dense_sweep(on); }
    void outline_aa::dense_swept() { m_cells->dense_swept(); }

    void outline_aa::window(int x1, int y1, int x2, int y2) { m_cells->window(pixel_box(x1, y1, x2, y2)); }

    int outline_aa::window_x2() const { return m_cells->window().x2(); }

    void outline_aa::cell_block_limit(unsigned blocks) { m_cells->cell_block_limit(blocks); }

    unsigned outline_aa::cell_block_limit() const { return m_cells->cell_block_limit(); }
    bool outline_aa::banded() const { return m_cells->banded(); }
    unsigned outline_aa::cell_count() const { return m_cells->count(); }
    int outline_aa::min_x() const { return m_cells->min_x(); }
    int outline_aa::min_y() const { return m_cells->min_y(); }
    int outline_aa::max_x() const { return m_cells->max_x(); }
    int outline_aa::max_y() const { return m_cells->max_y(); }
    bool outline_aa::row_continues() const { return m_cells->row_continues(); }
    unsigned outline_aa::block_count() const { return m_cells->store().block_count(); }
    bool outline_aa::sorted() const { return m_cells->sorted(); }
    bool outline_aa::covers_balanced() const { return !m_cells->sorted() || m_cells->covers_balanced(); }

    void qsort_cells(cell_aa** start, unsigned num)
    {
        cell_aa** stack[sort_stack_pairs * 2];
        cell_aa*** top  = stack;
        cell_aa** base  = start;
        cell_aa** limit = start + num;

        for(;;)
        {
            long len = long(limit - base);
            if(len > insertion_sort_limit)
            {
                // Median of three as the pivot, moved to base.
                detail::swap_cells(base + len / 2, base);
                cell_aa** i = base + 1;
                cell_aa** j = limit - 1;
                if((*j)->x < (*i)->x) detail::swap_cells(i, j);
                if((*base)->x < (*i)->x) detail::swap_cells(base, i);
                if((*j)->x < (*base)->x) detail::swap_cells(base, j);

                const int v = (*base)->x;
                for(;;)
                {
                    do ++i;
                    while((*i)->x < v);
                    do --j;
                    while(v < (*j)->x);
                    if(i > j) break;
                    detail::swap_cells(i, j);
                }
                detail::swap_cells(base, j);

                // Push the larger part, sort the smaller one next.
                if(j - base > limit - i)
                {
                    top[0] = base;
                    top[1] = j;
                    base   = i;
                }
                else
                {
                    top[0] = i;
                    top[1] = limit;
                    limit  = j;
                }
                top += 2;
                assert(top <= stack + sort_stack_pairs * 2);
            }
            else
            {
                detail::insertion_sort_cells(base, limit);
                if(top == stack) break;
                top -= 2;
                base  = top[0];
                limit = top[1];
            }
        }
    }
}
