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

    // Sorting cell pointers by x within a row.
    constexpr int sort_stack_pairs     = 40; ///< (base, limit) pairs; depth is at most log2(cells)
    constexpr int insertion_sort_limit = 9;  ///< shorter ranges are sorted by insertion
    /// From this many cells a row on average, cells are ordered by column first.
    constexpr unsigned dense_cells_per_row = 16;
}

#endif
