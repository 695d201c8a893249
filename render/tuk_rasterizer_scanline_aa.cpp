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
            m_block_count(0), m_block_capacity(0), m_next_block(0), m_cell_count(0),
            m_block_limit(max_blocks), m_blocks(nullptr), m_cell_write_ptr(nullptr),
            m_current_cell(empty_cell), m_pen_x(0), m_pen_y(0), m_min_x(empty_min), m_min_y(empty_min),
            m_max_x(empty_max), m_max_y(empty_max), m_window_x1(scanline_coord_min),
            m_window_y1(scanline_coord_min), m_window_x2(scanline_coord_max), m_window_y2(scanline_coord_max),
            m_keep_x1(0), m_keep_y1(0), m_keep_width(0), m_keep_height(0), m_inside_x1(0), m_inside_y1(0),
            m_inside_width(0), m_inside_height(0), m_band_y1(0), m_band_height(0), m_bands_end(0),
            m_band_left(0), m_band_right(0), m_overflowed(false), m_merge_cleared(0), m_sorted(false)
    {
        keep_rows(m_window_y1, m_window_y2);
    }

    outline_aa::~outline_aa()
    {
        for(unsigned i = m_block_count; i > 0; --i) delete[] m_blocks[i - 1];
        delete[] m_blocks;
    }

    void outline_aa::clear_cells()
    {
        m_cell_count   = 0;
        m_next_block   = 0;
        m_current_cell = empty_cell;
        m_sorted       = false;
        m_overflowed   = false;
        m_min_x = m_min_y = empty_min;
        m_max_x = m_max_y = empty_max;
    }

    void outline_aa::reset()
    {
        clear_cells();
        m_vertices.clear();
        m_band_height = 0;
        keep_rows(m_window_y1, m_window_y2);
    }

    void outline_aa::window(int x1, int y1, int x2, int y2)
    {
        m_window_x1 = x1 < x2 ? x1 : x2;
        m_window_x2 = x1 < x2 ? x2 : x1;
        m_window_y1 = y1 < y2 ? y1 : y2;
        m_window_y2 = y1 < y2 ? y2 : y1;
        reset();
    }

    void outline_aa::cell_block_limit(unsigned blocks)
    {
        m_block_limit = blocks ? blocks : 1;
        reset();
    }

    void outline_aa::keep_rows(int y1, int y2)
    {
        m_keep_x1     = m_window_x1;
        m_keep_width  = unsigned(m_window_x2) - unsigned(m_window_x1);
        m_keep_y1     = y1;
        m_keep_height = unsigned(y2) - unsigned(y1);
        // The same box in subpixels, within the 32-bit range.
        auto clamp     = [](long long v) { return int(v < -INT_MAX ? -INT_MAX : v > INT_MAX ? INT_MAX : v); };
        const int left = clamp((long long)m_window_x1 * subpixel_scale);
        const int right  = clamp(((long long)m_window_x2 + 1) * subpixel_scale - 1);
        const int top    = clamp((long long)y1 * subpixel_scale);
        const int bottom = clamp(((long long)y2 + 1) * subpixel_scale - 1);
        m_inside_x1      = left;
        m_inside_width   = unsigned(right) - unsigned(left);
        m_inside_y1      = top;
        m_inside_height  = unsigned(bottom) - unsigned(top);
    }

    void outline_aa::allocate_block()
    {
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
        m_cell_write_ptr = m_blocks[m_next_block++];
    }

    // A fresh block is needed for the next cell: false when this pass has
    // used all it may, and the shape then goes in bands. The limit counts
    // the blocks of this pass: blocks kept from an earlier, larger pass are
    // reused and must not make the storage look full.
    bool outline_aa::make_room_for_cell()
    {
        if(m_next_block >= m_block_limit)
        {
            if(merge_stored_cells()) return true;
            m_overflowed = true;
            return false;
        }
        allocate_block();
        return true;
    }

    // The budget is reached: the stored cells of each pixel become one
    // cell holding their sums. The sweep adds up the cells of a pixel
    // anyway, so the picture is the same; a long outline crossing the same
    // pixels again and again (a freehand line of millions of points) is
    // then bounded by the pixels it touches instead of going in bands, each
    // of which walks the whole outline again. False when merging would
    // leave less than half of the budget free: the shape then goes in bands.
    bool outline_aa::merge_stored_cells()
    {
        const unsigned stored = m_cell_count;
        if(stored == 0) return false;
        const unsigned rows    = unsigned((long long)m_max_y - m_min_y + 1);
        const unsigned columns = unsigned((long long)m_max_x - m_min_x + 1);
        // Merged only when the cells' box holds fewer pixels than half of
        // them, so that a merge always frees at least half of the budget: a
        // cell is then merged a bounded number of times, and shapes spread
        // over more pixels than the budget holds go in bands as before.
        if((unsigned long long)rows * columns > stored / 2) return false;

        // The cells by row, copied out of the blocks.
        m_merge_row_starts.allocate(rows + 1, 0);
        std::memset(m_merge_row_starts.data(), 0, (rows + 1) * sizeof(unsigned));
        for_each_cell([&](const cell_aa* c) { ++m_merge_row_starts[unsigned(c->y - m_min_y) + 1]; });
        for(unsigned r = 0; r < rows; ++r) m_merge_row_starts[r + 1] += m_merge_row_starts[r];
        m_merge_cursor.allocate(rows, 0);
        std::memcpy(m_merge_cursor.data(), m_merge_row_starts.data(), rows * sizeof(unsigned));
        m_merge_cells.allocate(stored, 0);
        for_each_cell([&](const cell_aa* c)
                      { m_merge_cells[m_merge_cursor[unsigned(c->y - m_min_y)]++] = *c; });

        // Each row summed by column, and written back from the first block.
        m_merge_area.allocate(columns, 0);
        m_merge_cover.allocate(columns, 0);
        m_merge_touched.allocate(columns, 0);
        if(columns > m_merge_cleared)
        {
            m_merge_slot.allocate(columns, 0);
            std::memset(m_merge_slot.data(), 0, columns * sizeof(unsigned));
            m_merge_cleared = columns;
        }
        m_cell_count = 0;
        m_next_block = 0;
        for(unsigned r = 0; r < rows; ++r)
        {
            unsigned touched = 0;
            for(unsigned i = m_merge_row_starts[r], end = m_merge_row_starts[r + 1]; i < end; ++i)
            {
                const cell_aa& c = m_merge_cells[i];
                unsigned column  = unsigned(c.x - m_min_x);
                if(m_merge_slot[column] == 0)
                {
                    m_merge_touched[touched++] = column;
                    m_merge_slot[column]       = touched;
                    m_merge_area[column]       = 0;
                    m_merge_cover[column]      = 0;
                }
                m_merge_area[column] += c.area;
                m_merge_cover[column] += c.cover;
            }
            for(unsigned t = 0; t < touched; ++t)
            {
                unsigned column      = m_merge_touched[t];
                m_merge_slot[column] = 0;
                put_merged_cell(m_min_x + int(column), m_min_y + int(r), m_merge_cover[column],
                                m_merge_area[column]);
            }
        }
        if(m_cell_count > m_block_limit * cells_per_block / 2) return false;
        if((m_cell_count & cell_block_mask) == 0) allocate_block();
        return true;
    }

    // Stores the sums of one pixel's cells, in as many cells as their size
    // needs: no more than the cells they came from, as each stored cell's
    // area is below half the range of an int.
    void outline_aa::put_merged_cell(int x, int y, long long cover, long long area)
    {
        const long long largest = INT_MAX;
        do {
            long long part_area  = area > largest ? largest : (area < -largest ? -largest : area);
            long long part_cover = cover > largest ? largest : (cover < -largest ? -largest : cover);
            area -= part_area;
            cover -= part_cover;
            if((m_cell_count & cell_block_mask) == 0) allocate_block();
            cell_aa& c = *m_cell_write_ptr++;
            c.x        = x;
            c.y        = y;
            c.cover    = int(part_cover);
            c.area     = int(part_area);
            ++m_cell_count;
        } while(area != 0 || cover != 0);
    }

    // A cell outside the rows or columns kept: one left of the window still
    // gives the pixels right of it its cover, so it is kept in the column
    // just left of the window; the others can never be seen.
    void outline_aa::add_cell_outside()
    {
        if(unsigned(m_current_cell.y) - unsigned(m_keep_y1) > m_keep_height) return;
        if(m_current_cell.x > m_window_x2)
        {
            // Its cover would have reached only pixels right of the window;
            // the sweep runs what is still open there to the window's edge.
            if(m_max_x < m_window_x2) m_max_x = m_window_x2;
            return;
        }
        cell_aa folded = m_current_cell;
        folded.x       = m_window_x1 - 1;
        store_cell(folded);
    }

    void outline_aa::move_to(int x, int y)
    {
        if(m_sorted) reset();
        m_vertices.push_back({x, y, 1u});
        move_to_cell_of(x, y);
    }

    // A line from where the pen stands: the walk of a band starts there.
    void outline_aa::keep_pen_as_start()
    {
        m_vertices.push_back({m_pen_x, m_pen_y, 1u});
        move_to_cell_of(m_pen_x, m_pen_y);
    }

    void outline_aa::move_to_cell_of(int x, int y)
    {
        set_current_cell(x >> subpixel_shift, y >> subpixel_shift);
        m_pen_x = x;
        m_pen_y = y;
    }

    void outline_aa::store_large_area()
    {
        add_current_cell();
        m_current_cell.cover = 0;
        m_current_cell.area  = 0;
    }

    void outline_aa::walk_kept_vertices()
    {
        clear_cells();
        for(unsigned i = 0, n = m_vertices.size(); i < n; ++i)
        {
            const kept_vertex& v = m_vertices[i];
            if(v.move)
                move_to_cell_of(v.x, v.y);
            else
                walk_line(v.x, v.y);
        }
        add_current_cell();
        m_current_cell.cover = 0;
        m_current_cell.area  = 0;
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
            m_current_cell.cover += delta;
            m_current_cell.area += (fx1 + fx2) * delta;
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
        m_current_cell.cover += delta;
        m_current_cell.area += (fx1 + first) * delta;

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
                m_current_cell.cover += delta;
                m_current_cell.area += subpixel_scale * delta;
                y1 += delta;
                ex1 += incr;
                set_current_cell(ex1, ey);
            }
        }
        delta = y2 - y1;
        m_current_cell.cover += delta;
        m_current_cell.area += (fx2 + subpixel_scale - first) * delta;
    }

    void outline_aa::render_line_outside(int x1, int y1, int x2, int y2)
    {
        // Edges that cannot reach a kept cell cost no walk. In 64 bits: the
        // window's edges in subpixels may lie beyond the 32-bit range.
        const long long keep_top    = (long long)m_keep_y1 * subpixel_scale;
        const long long keep_bottom = ((long long)m_keep_y1 + m_keep_height + 1) * subpixel_scale;
        const int low_y             = y1 < y2 ? y1 : y2;
        const int high_y            = y1 < y2 ? y2 : y1;
        const int low_x             = x1 < x2 ? x1 : x2;
        const int high_x            = x1 < x2 ? x2 : x1;
        if(high_y <= keep_top || low_y >= keep_bottom)
        {
            set_current_cell(x2 >> subpixel_shift, y2 >> subpixel_shift);
            return;
        }
        if(low_x >= ((long long)m_window_x2 + 1) * subpixel_scale)
        {
            // Right of the window: only pixels beyond its edge would see it.
            if(m_max_x < m_window_x2) m_max_x = m_window_x2;
            set_current_cell(x2 >> subpixel_shift, y2 >> subpixel_shift);
            return;
        }
        if(high_x < (long long)m_window_x1 * subpixel_scale)
        {
            // Left of the window only its cover row by row counts: the same
            // rise as a vertical edge in the column left of the window,
            // clipped to the rows kept (exact for a vertical edge).
            const long long left = ((long long)m_window_x1 - 1) * subpixel_scale;
            render_vertical_kept(left < -INT_MAX ? -INT_MAX : int(left), y1, y2);
            set_current_cell(x2 >> subpixel_shift, y2 >> subpixel_shift);
            return;
        }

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
        const int ey1 = y1 >> subpixel_shift, ey2 = y2 >> subpixel_shift;
        if(unsigned(ey1) - unsigned(m_keep_y1) <= m_keep_height &&
           unsigned(ey2) - unsigned(m_keep_y1) <= m_keep_height)
            render_rows(x1, y1, x2, y2);
        else if(x1 == x2)
        {
            render_vertical_kept(x1, y1, y2);
            set_current_cell(x2 >> subpixel_shift, ey2);
        }
        else
            // Rows outside those kept (a band, or the window's) are stepped over.
            render_rows_kept(x1, y1, x2, y2);
    }

    // A vertical edge at x clipped to the rows kept, which for a vertical
    // edge leaves every kept row's cells as the whole edge gives them. The
    // current cell moves to its start; it ends in the cell of its clipped end.
    void outline_aa::render_vertical_kept(int x, int y1, int y2)
    {
        const long long keep_top    = (long long)m_keep_y1 * subpixel_scale;
        const long long keep_bottom = ((long long)m_keep_y1 + m_keep_height + 1) * subpixel_scale;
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
            render_vertical(x, int(from), int(from + step));
            from += step;
        }
    }

    // A vertical segment: one column of cells, every inner row fully crossed.
    inline void outline_aa::render_vertical(int x, int y1, int y2)
    {
        int ex     = x >> subpixel_shift;
        int two_fx = 2 * (x & subpixel_mask);
        int ey1    = y1 >> subpixel_shift;
        int ey2    = y2 >> subpixel_shift;
        int fy1    = y1 & subpixel_mask;
        int fy2    = y2 & subpixel_mask;
        if(ey1 == ey2)
        {
            m_current_cell.cover += y2 - y1;
            m_current_cell.area += two_fx * (y2 - y1);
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
        m_current_cell.cover += delta;
        m_current_cell.area += two_fx * delta;

        ey1 += incr;
        set_current_cell(ex, ey1);

        delta    = first + first - subpixel_scale;
        int area = two_fx * delta;
        while(ey1 != ey2)
        {
            m_current_cell.cover = delta;
            m_current_cell.area  = area;
            ey1 += incr;
            set_current_cell(ex, ey1);
        }
        delta = fy2 - subpixel_scale + first;
        m_current_cell.cover += delta;
        m_current_cell.area += two_fx * delta;
    }

    // A segment of 32-bit width and height from row to row, every row kept.
    void outline_aa::render_rows(int x1, int y1, int x2, int y2)
    {
        int dx  = x2 - x1;
        int dy  = y2 - y1;
        int ey1 = y1 >> subpixel_shift;
        int ey2 = y2 >> subpixel_shift;
        int fy1 = y1 & subpixel_mask;
        int fy2 = y2 & subpixel_mask;

        if(ey1 == ey2)
        {
            render_row_segment(ey1, x1, fy1, x2, fy2);
            return;
        }

        if(dx == 0)
        {
            render_vertical(x1, y1, y2);
            return;
        }

        // The general segment: step from row to row with a floor-division
        // stepper for the x at which each row is entered.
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

    // The general segment of render_rows when some of its rows are not
    // kept: the same stepper, but the rows before the kept ones are skipped
    // in one step (the stepper's state after k rows has a closed form) and
    // the walk stops after the last kept row, so the cells of the kept rows
    // are those of the whole walk.
    void outline_aa::render_rows_kept(int x1, int y1, int x2, int y2)
    {
        int dx  = x2 - x1;
        int dy  = y2 - y1;
        int ey1 = y1 >> subpixel_shift;
        int ey2 = y2 >> subpixel_shift;
        int fy1 = y1 & subpixel_mask;
        int fy2 = y2 & subpixel_mask;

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
        const long long rows     = incr > 0 ? (long long)ey2 - ey1 : (long long)ey1 - ey2;
        const long long keep_top = m_keep_y1, keep_end = (long long)m_keep_y1 + m_keep_height;
        long long lowest  = incr > 0 ? keep_top - ey1 : ey1 - keep_end;
        long long highest = incr > 0 ? keep_end - ey1 : ey1 - keep_top;
        if(lowest < 0) lowest = 0;
        if(highest > rows) highest = rows;
        if(lowest > highest)
        {
            set_current_cell(x2 >> subpixel_shift, ey2);
            return;
        }

        int delta, mod;
        floor_divide(p, dy, delta, mod);
        int x_from = x1 + delta;
        if(lowest == 0) render_row_segment(ey1, x1, fy1, x_from, first);

        int row = ey1 + incr;
        if(rows > 1)
        {
            int lift, rem;
            floor_divide(subpixel_scale * dx, dy, lift, rem);
            // Inner rows 1 .. lowest - 1 are skipped: after k steps the
            // remainder has gained k * rem, and every dy of it one unit.
            long long skip = lowest > 1 ? lowest - 1 : 0;
            if(skip > rows - 1) skip = rows - 1;
            if(skip)
            {
                long long gained = mod + skip * rem;
                x_from           = int(x_from + skip * lift + gained / dy);
                mod              = int(gained % dy);
                row              = int(row + incr * skip);
            }
            mod -= dy;
            set_current_cell(x_from >> subpixel_shift, row);
            const long long last_inner = highest < rows - 1 ? highest : rows - 1;
            for(long long i = 1 + skip; i <= last_inner; ++i)
            {
                delta = lift;
                mod += rem;
                if(mod >= 0)
                {
                    mod -= dy;
                    ++delta;
                }
                int x_to = x_from + delta;
                render_row_segment(row, x_from, subpixel_scale - first, x_to, first);
                x_from = x_to;
                row += incr;
                set_current_cell(x_from >> subpixel_shift, row);
            }
        }
        else
            set_current_cell(x_from >> subpixel_shift, row);
        if(highest == rows)
            render_row_segment(ey2, x_from, subpixel_scale - first, x2, fy2);
        else
            set_current_cell(x2 >> subpixel_shift, ey2);
    }

    void outline_aa::sort_cells()
    {
        if(m_sorted) return;

        add_current_cell();
        // The flushed contribution is stored now; the cell stays current (the
        // walk may continue from the pen with a line_to) but starts empty, so
        // that it cannot be stored a second time.
        m_current_cell.cover = 0;
        m_current_cell.area  = 0;

        if(m_overflowed)
        {
            plan_bands();
            return;
        }
        if(m_cell_count == 0) return;
        sort_stored_cells();
        m_sorted = true;
    }

    // Band height from an estimate of the cells: every row and every column
    // an edge crosses inside the window, plus one. It overestimates (a cell
    // shared by two steps counts twice), so the bands come out a little
    // fuller than their number suggests; a band that still runs out is cut
    // in halves.
    void outline_aa::plan_bands()
    {
        long long top = LLONG_MAX, bottom = LLONG_MIN, left = LLONG_MAX, right = LLONG_MIN;
        unsigned long long estimate = 0;
        const long long columns     = (long long)m_window_x2 - m_window_x1 + 2;
        for(unsigned i = 0, n = m_vertices.size(); i < n; ++i)
        {
            const kept_vertex& v = m_vertices[i];
            if(v.y < top) top = v.y;
            if(v.y > bottom) bottom = v.y;
            if(v.x < left) left = v.x;
            if(v.x > right) right = v.x;
            if(v.move || i == 0) continue;
            const kept_vertex& u = m_vertices[i - 1];
            long long rows       = ((long long)(v.y > u.y ? v.y : u.y) >> subpixel_shift) -
                             ((long long)(v.y > u.y ? u.y : v.y) >> subpixel_shift);
            long long cols = ((long long)(v.x > u.x ? v.x : u.x) >> subpixel_shift) -
                             ((long long)(v.x > u.x ? u.x : v.x) >> subpixel_shift);
            if(rows > (long long)m_window_y2 - m_window_y1 + 1)
                rows = (long long)m_window_y2 - m_window_y1 + 1;
            if(cols > columns) cols = columns;
            estimate += (unsigned long long)(rows + cols + 1);
        }
        long long first_row = top >> subpixel_shift, last_row = bottom >> subpixel_shift;
        if(first_row < m_window_y1) first_row = m_window_y1;
        if(last_row > m_window_y2) last_row = m_window_y2;
        clear_cells();
        m_band_height = 0;
        if(first_row > last_row)
        {
            m_sorted = true;
            return;
        }

        const unsigned long long per_band =
            (unsigned long long)m_block_limit * cells_per_block * band_fill_quarters / 4 + 1;
        const unsigned long long bands = estimate / per_band + 1;
        const unsigned long long rows  = (unsigned long long)(last_row - first_row + 1);
        m_band_height                  = int((rows + bands - 1) / bands);
        m_band_y1                      = int(first_row);
        m_bands_end                    = int(last_row);
        m_band_left                    = int(left >> subpixel_shift);
        if(m_band_left < m_window_x1 - 1) m_band_left = m_window_x1 - 1;
        m_band_right = int(right >> subpixel_shift);
        if(m_band_right > m_window_x2) m_band_right = m_window_x2;
        next_band();
    }

    bool outline_aa::next_band()
    {
        if(m_band_height == 0) return false;
        while(m_band_y1 <= m_bands_end)
        {
            long long last = (long long)m_band_y1 + m_band_height - 1;
            if(last > m_bands_end) last = m_bands_end;
            keep_rows(m_band_y1, int(last));
            walk_kept_vertices();
            // A band that runs out is cut in halves; a single row that runs
            // out keeps what fits.
            if(m_overflowed && m_band_height > 1)
            {
                m_band_height /= 2;
                continue;
            }
            m_overflowed = false;
            m_band_y1    = int(last) + 1;
            if(m_cell_count == 0) continue;
            sort_stored_cells();
            // Every band's scanline fits what any band may hold.
            m_min_x  = m_band_left;
            m_max_x  = m_band_right;
            m_sorted = true;
            return true;
        }
        clear_cells();
        keep_rows(m_window_y1, m_window_y2);
        m_sorted = true;
        return false;
    }

    void outline_aa::sort_stored_cells()
    {
        m_sorted_cells.allocate(m_cell_count, 16);
        unsigned rows = unsigned((long long)m_max_y - m_min_y + 1);
        m_sorted_rows.allocate(rows, 16);
        std::memset(m_sorted_rows.data(), 0, rows * sizeof(sorted_y));

        // Histogram of the rows.
        for_each_cell([&](const cell_aa* c) { ++m_sorted_rows[unsigned(c->y - m_min_y)].start; });

        // Prefix sums: each row's first index.
        unsigned running = 0;
        for(unsigned r = 0; r < rows; ++r)
        {
            unsigned v             = m_sorted_rows[r].start;
            m_sorted_rows[r].start = running;
            running += v;
        }

        // A dense outline (many cells in every row, few columns for its
        // cells, as a long stroke gives) is ordered by column first; its rows
        // then come out sorted by x without a comparison.
        if(column_count() <= m_cell_count * 2u && m_cell_count >= rows * dense_cells_per_row)
        {
            distribute_by_column();
            return;
        }

        // Distribution of the cell pointers.
        for_each_cell(
            [&](cell_aa* c)
            {
                sorted_y& r                       = m_sorted_rows[unsigned(c->y - m_min_y)];
                m_sorted_cells[r.start + r.count] = c;
                ++r.count;
            });

        for(unsigned r = 0; r < rows; ++r)
        {
            // Short rows, the common case of small shapes, are sorted here
            // rather than through a call that would come to the same loop.
            const sorted_y& row = m_sorted_rows[r];
            cell_aa** first     = m_sorted_cells.data() + row.start;
            if(row.count > unsigned(insertion_sort_limit))
                qsort_cells(first, row.count);
            else if(row.count > 1)
                insertion_sort_cells(first, first + row.count);
        }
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
        const unsigned columns = column_count();
        m_column_starts.allocate(columns, 16);
        std::memset(m_column_starts.data(), 0, columns * sizeof(unsigned));
        for_each_cell([&](const cell_aa* c) { ++m_column_starts[unsigned(c->x - m_min_x)]; });

        unsigned running = 0;
        for(unsigned c = 0; c < columns; ++c)
        {
            unsigned v         = m_column_starts[c];
            m_column_starts[c] = running;
            running += v;
        }

        m_by_column.allocate(m_cell_count, 16);
        for_each_cell(
            [&](cell_aa* c) {
                m_by_column[m_column_starts[unsigned(c->x - m_min_x)]++] = {c->y, c};
            });

        for(unsigned k = 0; k < m_cell_count; ++k)
        {
            sorted_y& r                       = m_sorted_rows[unsigned(m_by_column[k].y - m_min_y)];
            m_sorted_cells[r.start + r.count] = m_by_column[k].cell;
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
