/// \file
/// Units and fixed sizes of the anti-aliased rasterizer. Coordinates inside
/// the rasterizer are signed 32-bit integers in subpixel units, 256 per
/// pixel; the pixel of a coordinate v is v >> 8 (floor, also for negative v)
/// and its fraction v & 255, measured from the pixel's left or top edge.
#ifndef TUK_RASTER_UNITS_H
#define TUK_RASTER_UNITS_H

namespace tuk
{
    /// The subpixel unit of the rasterizer's coordinates.
    enum subpixel_e : int
    {
        subpixel_shift = 8,                   ///< bits of the fraction
        subpixel_scale = 1 << subpixel_shift, ///< subpixel units per pixel (256)
        subpixel_mask  = subpixel_scale - 1   ///< fraction of a coordinate (255)
    };

    /// The storage blocks of the rasterizer's cells.
    enum cell_block_e : unsigned
    {
        cell_block_shift = 12,                     ///< log2 of the cells per block
        cells_per_block  = 1u << cell_block_shift, ///< cells in one storage block (4096)
        cell_block_mask  = cells_per_block - 1,    ///< index of a cell within its block
        block_table_step = 256,                    ///< growth of the block-pointer table
        max_blocks       = 1024 ///< default of the blocks one pass may fill: 4,194,304 cells
    };

    /// Pixel columns a 16-bit scanline span can hold: without a clip box the
    /// rasterizer stores no cell outside this range, in columns or in rows.
    constexpr int scanline_coord_min = -32768;
    constexpr int scanline_coord_max = 32767; ///< the last column of that range

    /// A cell whose doubled area passes this size is stored and a new one
    /// begun in the same pixel: one edge adds at most 2^17 to a cell, so the
    /// 32-bit area never overflows, however often a path circles inside one
    /// pixel; the sweep sums cells of one pixel in 64 bits.
    constexpr int cell_area_flush_limit = 1 << 30;

    /// A banded shape aims to fill this share of the cell budget per band,
    /// in 1/4: the estimate of its cells counts every row and column its
    /// edges cross.
    constexpr unsigned band_fill_quarters = 3;

    /// A segment at least this wide (16384 pixels) is split in halves so that
    /// the products of the cell walk stay within 32 bits.
    constexpr int split_dx_limit = 0x400000;

    /// With a clip box whose window the dense accumulator can hold, a shape
    /// is collected for a dense accumulator over its own box up to this many
    /// vertices (8 bytes each until the sort); a longer one goes on into a
    /// window-sized dense accumulator as it comes.
    constexpr unsigned dense_vertex_limit = 1u << 16;
    /// Without one, a shape is collected up to this many vertices (4 MB);
    /// a longer one is walked into cells as it comes.
    constexpr unsigned dense_collect_limit = 1u << 19;
    /// The dense accumulator takes shapes whose box holds at most this many
    /// pixels (8 bytes and one bit each: 16.8 MB at the limit), and no more
    /// than two pixels per cell of the cell budget.
    constexpr unsigned long long dense_pixel_limit = 1ull << 21;
    /// What a raster_box measures in: whole pixels or subpixel units.
    enum class raster_unit
    {
        pixel,   ///< pixel columns and rows
        subpixel ///< subpixel units, subpixel_scale per pixel
    };

    /// A box of raster coordinates in one unit, both corners inclusive
    /// (x1 <= x2, y1 <= y2). The unit is part of the type, so that a pixel
    /// box cannot be compared with subpixel coordinates by mistake.
    template <raster_unit Unit> class raster_box
    {
    public:
        /// The box of the one coordinate (0, 0).
        raster_box() = default;
        /// The box from (x1, y1) to (x2, y2), inclusive; the corners are ordered.
        raster_box(int x1, int y1, int x2, int y2) :
                m_x1(x1 < x2 ? x1 : x2), m_y1(y1 < y2 ? y1 : y2),
                m_width(x1 < x2 ? unsigned(x2) - unsigned(x1) : unsigned(x1) - unsigned(x2)),
                m_height(y1 < y2 ? unsigned(y2) - unsigned(y1) : unsigned(y1) - unsigned(y2))
        {
        }

        /// Left edge, inclusive.
        int x1() const { return m_x1; }
        /// Top edge, inclusive.
        int y1() const { return m_y1; }
        /// Right edge, inclusive.
        int x2() const { return int(unsigned(m_x1) + m_width); }
        /// Bottom edge, inclusive.
        int y2() const { return int(unsigned(m_y1) + m_height); }

        /// True when x1() <= x <= x2() (one unsigned comparison).
        bool contains_x(int x) const { return unsigned(x) - unsigned(m_x1) <= m_width; }
        /// True when y1() <= y <= y2().
        bool contains_y(int y) const { return unsigned(y) - unsigned(m_y1) <= m_height; }
        /// True when (x, y) lies in the box.
        bool contains(int x, int y) const { return contains_x(x) && contains_y(y); }

    private:
        int m_x1 = 0, m_y1 = 0;             // top left corner
        unsigned m_width = 0, m_height = 0; // columns and rows less one
    };

    /// Pixel columns and rows, inclusive.
    using pixel_box = raster_box<raster_unit::pixel>;
    /// Subpixel coordinates, inclusive.
    using subpixel_box = raster_box<raster_unit::subpixel>;

    /// The subpixels of a pixel box (its first pixels' first subpixel to its
    /// last pixels' last), each coordinate clamped to +-(2^31 - 1).
    inline subpixel_box to_subpixels(const pixel_box& b)
    {
        auto clamp = [](long long v) {
            return int(v < -2147483647ll ? -2147483647ll : v > 2147483647ll ? 2147483647ll : v);
        };
        return subpixel_box(clamp(static_cast<long long>(b.x1()) * subpixel_scale),
                            clamp(static_cast<long long>(b.y1()) * subpixel_scale),
                            clamp((static_cast<long long>(b.x2()) + 1) * subpixel_scale - 1),
                            clamp((static_cast<long long>(b.y2()) + 1) * subpixel_scale - 1));
    }

    /// The pixels a subpixel box touches.
    inline pixel_box to_pixels(const subpixel_box& b)
    {
        return pixel_box(b.x1() >> subpixel_shift, b.y1() >> subpixel_shift, b.x2() >> subpixel_shift,
                         b.y2() >> subpixel_shift);
    }

    // Sorting cell pointers by x within a row.
    constexpr int sort_stack_pairs     = 40; ///< (base, limit) pairs; depth is at most log2(cells)
    constexpr int insertion_sort_limit = 9;  ///< shorter ranges are sorted by insertion
    /// From this many cells a row on average, cells are ordered by column first.
    constexpr unsigned dense_cells_per_row = 16;

    namespace detail
    {
        // The rasterizer's walks step along a line in exact floor divisions;
        // the cell walk, the dense walk and the bands' walk share this.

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
    } // namespace detail
}

#endif
