// The cell accumulator of the anti-aliased rasterizer: the walk of each
// edge through the pixel cells it crosses, the block storage of the cells,
// and their sorting by row and column. All in subpixel units (256 per pixel).
#include "tuk_rasterizer_scanline_aa.h"

#include <cassert>
#include <climits>
#include <cstring>

namespace tuk
{
    static_assert((-1 >> 1) == -1 && (-1ll >> 1) == -1ll,
                  "pixel indices rely on arithmetic right shifts of negative values");

    namespace
    {
        // The cell that no real walk starts in: cover and area zero, so it is
        // never stored.
        const cell_aa empty_cell = {0x7FFF, 0x7FFF, 0, 0};

        const int empty_min = 0x7FFFFFFF;
        const int empty_max = -0x7FFFFFFF;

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

    outline_aa::outline_aa() :
            m_block_count(0), block_capacity(0), next_block(0), m_cell_count(0), blocks(nullptr),
            cell_write_ptr(nullptr), current_cell(empty_cell), pen_x(0), pen_y(0), m_min_x(empty_min),
            m_min_y(empty_min), m_max_x(empty_max), m_max_y(empty_max), m_sorted(false)
    {
    }

    outline_aa::~outline_aa()
    {
        for(unsigned i = m_block_count; i > 0; --i) delete[] blocks[i - 1];
        delete[] blocks;
    }

    void outline_aa::reset()
    {
        m_cell_count = 0;
        next_block   = 0;
        current_cell = empty_cell;
        m_sorted     = false;
        m_min_x = m_min_y = empty_min;
        m_max_x = m_max_y = empty_max;
    }

    void outline_aa::allocate_block()
    {
        if(next_block >= m_block_count)
        {
            if(m_block_count >= block_capacity)
            {
                cell_aa** table = new cell_aa*[block_capacity + block_table_step];
                if(blocks)
                {
                    std::memcpy(table, blocks, block_capacity * sizeof(cell_aa*));
                    delete[] blocks;
                }
                blocks = table;
                block_capacity += block_table_step;
            }
            blocks[m_block_count++] = new cell_aa[cells_per_block];
        }
        cell_write_ptr = blocks[next_block++];
    }

    // A fresh block is needed for the next cell: false when this pass has
    // used all it may. The limit counts the blocks of this pass: blocks kept
    // from an earlier, larger pass are reused and must not make the storage
    // look full.
    bool outline_aa::make_room_for_cell()
    {
        if(next_block >= max_blocks) return false;
        allocate_block();
        return true;
    }

    void outline_aa::move_to(int x, int y)
    {
        if(m_sorted) reset();
        set_current_cell(x >> subpixel_shift, y >> subpixel_shift);
        pen_x = x;
        pen_y = y;
    }

    void outline_aa::line_to(int x, int y)
    {
        render_line(pen_x, pen_y, x, y);
        pen_x    = x;
        pen_y    = y;
        m_sorted = false;
    }

    // The part of a segment inside pixel row ey: x1, x2 are subpixel x
    // coordinates, y1, y2 the heights of the ends within the row (0 .. 256).
    void outline_aa::render_row_segment(int ey, int x1, int y1, int x2, int y2)
    {
        int ex1 = x1 >> subpixel_shift;
        int ex2 = x2 >> subpixel_shift;
        int fx1 = x1 & subpixel_mask;
        int fx2 = x2 & subpixel_mask;

        if(y1 == y2)
        {
            set_current_cell(ex2, ey);
            return;
        }
        if(ex1 == ex2)
        {
            int delta = y2 - y1;
            current_cell.cover += delta;
            current_cell.area += (fx1 + fx2) * delta;
            return;
        }

        // The segment crosses columns: step from column to column with a
        // floor-division stepper, so that the heights at which the columns
        // are entered add up exactly to y2 - y1.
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
        int delta, mod;
        floor_divide(p, dx, delta, mod);
        current_cell.cover += delta;
        current_cell.area += (fx1 + first) * delta;

        ex1 += incr;
        set_current_cell(ex1, ey);
        y1 += delta;

        if(ex1 != ex2)
        {
            int lift, rem;
            floor_divide(subpixel_scale * (y2 - y1 + delta), dx, lift, rem);
            mod -= dx;
            while(ex1 != ex2)
            {
                delta = lift;
                mod += rem;
                if(mod >= 0)
                {
                    mod -= dx;
                    ++delta;
                }
                current_cell.cover += delta;
                current_cell.area += subpixel_scale * delta;
                y1 += delta;
                ex1 += incr;
                set_current_cell(ex1, ey);
            }
        }
        delta = y2 - y1;
        current_cell.cover += delta;
        current_cell.area += (fx2 + subpixel_scale - first) * delta;
    }

    void outline_aa::render_line(int x1, int y1, int x2, int y2)
    {
        // Wide segments are split so that the products below stay within 32
        // bits; so are segments whose height does not fit in 32 bits (only
        // possible near the ends of the coordinate range). The midpoint is
        // taken in 64 bits, where x1 + x2 cannot overflow.
        long long wide_dx = (long long)x2 - x1;
        long long wide_dy = (long long)y2 - y1;
        if(wide_dx >= split_dx_limit || wide_dx <= -split_dx_limit || wide_dy > INT_MAX || wide_dy < -INT_MAX)
        {
            int cx = int(((long long)x1 + x2) >> 1);
            int cy = int(((long long)y1 + y2) >> 1);
            render_line(x1, y1, cx, cy);
            render_line(cx, cy, x2, y2);
            return;
        }

        int dx  = int(wide_dx);
        int dy  = int(wide_dy);
        int ey1 = y1 >> subpixel_shift;
        int ey2 = y2 >> subpixel_shift;
        int fy1 = y1 & subpixel_mask;
        int fy2 = y2 & subpixel_mask;

        if(ey1 == ey2)
        {
            render_row_segment(ey1, x1, fy1, x2, fy2);
            return;
        }

        int incr = 1;
        if(dx == 0)
        {
            // A vertical segment: one column of cells, every inner row fully crossed.
            int ex     = x1 >> subpixel_shift;
            int two_fx = 2 * (x1 & subpixel_mask);
            int first  = subpixel_scale;
            if(dy < 0)
            {
                first = 0;
                incr  = -1;
            }
            int delta = first - fy1;
            current_cell.cover += delta;
            current_cell.area += two_fx * delta;

            ey1 += incr;
            set_current_cell(ex, ey1);

            delta    = first + first - subpixel_scale;
            int area = two_fx * delta;
            while(ey1 != ey2)
            {
                current_cell.cover = delta;
                current_cell.area  = area;
                ey1 += incr;
                set_current_cell(ex, ey1);
            }
            delta = fy2 - subpixel_scale + first;
            current_cell.cover += delta;
            current_cell.area += two_fx * delta;
            return;
        }

        // The general segment: step from row to row with a floor-division
        // stepper for the x at which each row is entered.
        int p     = (subpixel_scale - fy1) * dx;
        int first = subpixel_scale;
        if(dy < 0)
        {
            p     = fy1 * dx;
            first = 0;
            incr  = -1;
            dy    = -dy;
        }
        int delta, mod;
        floor_divide(p, dy, delta, mod);

        int x_from = x1 + delta;
        render_row_segment(ey1, x1, fy1, x_from, first);

        ey1 += incr;
        set_current_cell(x_from >> subpixel_shift, ey1);

        if(ey1 != ey2)
        {
            int lift, rem;
            floor_divide(subpixel_scale * dx, dy, lift, rem);
            mod -= dy;
            while(ey1 != ey2)
            {
                delta = lift;
                mod += rem;
                if(mod >= 0)
                {
                    mod -= dy;
                    ++delta;
                }
                int x_to = x_from + delta;
                render_row_segment(ey1, x_from, subpixel_scale - first, x_to, first);
                x_from = x_to;
                ey1 += incr;
                set_current_cell(x_from >> subpixel_shift, ey1);
            }
        }
        render_row_segment(ey1, x_from, subpixel_scale - first, x2, fy2);
    }

    void outline_aa::sort_cells()
    {
        if(m_sorted) return;

        add_current_cell();
        // The flushed contribution is stored now; the cell stays current (the
        // walk may continue from the pen with a line_to) but starts empty, so
        // that it cannot be stored a second time.
        current_cell.cover = 0;
        current_cell.area  = 0;

        if(m_cell_count == 0) return;

        sorted_cells.allocate(m_cell_count, 16);
        unsigned rows = unsigned((long long)m_max_y - m_min_y + 1);
        sorted_rows.allocate(rows, 16);
        std::memset(sorted_rows.data(), 0, rows * sizeof(sorted_y));

        const unsigned used_blocks = (m_cell_count + cell_block_mask) >> cell_block_shift;

        // Histogram of the rows.
        for(unsigned b = 0; b < used_blocks; ++b)
        {
            const cell_aa* cell = blocks[b];
            for(unsigned i = 0, n = cells_in_block(b); i < n; ++i)
            {
                ++sorted_rows[unsigned(cell[i].y - m_min_y)].start;
            }
        }

        // Prefix sums: each row's first index.
        unsigned running = 0;
        for(unsigned r = 0; r < rows; ++r)
        {
            unsigned v           = sorted_rows[r].start;
            sorted_rows[r].start = running;
            running += v;
        }

        // A dense outline (many cells in every row, few columns for its
        // cells, as a long stroke gives) is ordered by column first; its rows
        // then come out sorted by x without a comparison.
        const unsigned columns = unsigned((long long)m_max_x - m_min_x + 1);
        if(columns <= m_cell_count * 2u && m_cell_count >= rows * dense_cells_per_row)
        {
            distribute_by_column();
            m_sorted = true;
            return;
        }

        // Distribution of the cell pointers.
        for(unsigned b = 0; b < used_blocks; ++b)
        {
            cell_aa* cell = blocks[b];
            for(unsigned i = 0, n = cells_in_block(b); i < n; ++i)
            {
                sorted_y& r                     = sorted_rows[unsigned(cell[i].y - m_min_y)];
                sorted_cells[r.start + r.count] = cell + i;
                ++r.count;
            }
        }

        for(unsigned r = 0; r < rows; ++r)
        {
            // Short rows, the common case of small shapes, are sorted here
            // rather than through a call that would come to the same loop.
            const sorted_y& row = sorted_rows[r];
            cell_aa** first     = sorted_cells.data() + row.start;
            if(row.count > unsigned(insertion_sort_limit))
                qsort_cells(first, row.count);
            else if(row.count > 1)
                insertion_sort_cells(first, first + row.count);
        }
        m_sorted = true;
    }

    unsigned outline_aa::cells_in_block(unsigned block) const
    {
        unsigned stored_before = block << cell_block_shift;
        unsigned n             = m_cell_count - stored_before;
        return n < cells_per_block ? n : unsigned(cells_per_block);
    }

    // Counting sort of the cells by column, then a stable distribution into
    // the rows, whose first indices sort_cells has computed: every row ends
    // up in ascending x. The per-row quicksort would instead follow a
    // pointer into the cell blocks at each comparison, a cache miss on long
    // rows. Cells of equal x may come out in another order than the
    // quicksort gives, which the sweep cannot see: it sums them.
    void outline_aa::distribute_by_column()
    {
        const unsigned columns     = unsigned((long long)m_max_x - m_min_x + 1);
        const unsigned used_blocks = (m_cell_count + cell_block_mask) >> cell_block_shift;

        column_starts.allocate(columns, 16);
        std::memset(column_starts.data(), 0, columns * sizeof(unsigned));
        for(unsigned b = 0; b < used_blocks; ++b)
        {
            const cell_aa* cell = blocks[b];
            for(unsigned i = 0, n = cells_in_block(b); i < n; ++i)
            {
                ++column_starts[unsigned(cell[i].x - m_min_x)];
            }
        }

        unsigned running = 0;
        for(unsigned c = 0; c < columns; ++c)
        {
            unsigned v       = column_starts[c];
            column_starts[c] = running;
            running += v;
        }

        by_column.allocate(m_cell_count, 16);
        for(unsigned b = 0; b < used_blocks; ++b)
        {
            cell_aa* cell = blocks[b];
            for(unsigned i = 0, n = cells_in_block(b); i < n; ++i)
            {
                by_column[column_starts[unsigned(cell[i].x - m_min_x)]++] = {cell[i].y, cell + i};
            }
        }

        for(unsigned k = 0; k < m_cell_count; ++k)
        {
            sorted_y& r                     = sorted_rows[unsigned(by_column[k].y - m_min_y)];
            sorted_cells[r.start + r.count] = by_column[k].cell;
            ++r.count;
        }
    }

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
                swap_cells(base + len / 2, base);
                cell_aa** i = base + 1;
                cell_aa** j = limit - 1;
                if((*j)->x < (*i)->x) swap_cells(i, j);
                if((*base)->x < (*i)->x) swap_cells(base, i);
                if((*j)->x < (*base)->x) swap_cells(base, j);

                const int v = (*base)->x;
                for(;;)
                {
                    do ++i;
                    while((*i)->x < v);
                    do --j;
                    while(v < (*j)->x);
                    if(i > j) break;
                    swap_cells(i, j);
                }
                swap_cells(base, j);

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
                insertion_sort_cells(base, limit);
                if(top == stack) break;
                top -= 2;
                base  = top[0];
                limit = top[1];
            }
        }
    }
}
