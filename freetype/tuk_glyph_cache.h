/// \file
/// glyph_cache: the glyphs of one font_face kept once they are read, so that
/// drawing a glyph the second time costs no FreeType call. Each glyph's
/// outline is kept as path_storage in the face's size and transform (pixels,
/// y down, pen at the origin), with its metrics.
///
/// With cache_coverage(true) the cache also keeps what the rasterizer made
/// of a glyph: its coverage per pixel, for each position of the pen within a
/// pixel to the nearest 1/64 (the grid of the layout's advances), so that a
/// glyph drawn again at the same fraction of a pixel costs a copy of its
/// spans. Coverage is linear (no gamma) under the non-zero rule, and its
/// curves are flattened at the cache's approximation scale.
///
/// The cache follows its face: after a change of font, size, transform or
/// hinting (font_face::generation() moves) every glyph is read again on its
/// next use. Memory only grows, up to a budget for the coverage: a stale
/// glyph keeps its path_storage blocks and span arrays for the next one.
#ifndef TUK_GLYPH_CACHE_H
#define TUK_GLYPH_CACHE_H

#include "tuk_font_face.h"
#include "tuk_path_storage.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_scanline_packed.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tuk
{
    /// One glyph as the cache keeps it.
    struct cached_glyph
    {
        path_storage outline;        ///< pixels, y down, pen at the origin; curves as cmd_curve3 / cmd_curve4
        glyph_metrics metrics;       ///< advance and bounds
        unsigned generation = 0;     ///< the face's generation the outline was read in
        bool read           = false; ///< true once read in that generation; clear() resets it
        bool loaded         = false; ///< false when the glyph failed to load (it then draws nothing)
    };

    /// The default approximation scale of glyph outlines: curves kept within
    /// 0.25 / 128 = 1/512 pixel. An edge moved by d pixels changes a pixel's
    /// coverage by up to 255 d levels; at 1/512 the coverage of 99.9 % of a
    /// text's pixels stays within 2 levels of the exact area of the curves.
    constexpr double text_approximation_scale = 128.0;

    /// The pen's position within a pixel is kept to 1/64 pixel by the coverage cache.
    constexpr int coverage_phases = 64;

    /// One run of a glyph's cached coverage, relative to the pixel of the pen.
    struct coverage_span
    {
        int x;                 ///< first pixel column, relative to the pen's pixel
        int len;               ///< > 0: pixels with a cover each; < 0: -len pixels sharing one cover
        unsigned cover_offset; ///< index of its first cover in glyph_coverage::covers
    };

    /// One pixel row of a glyph's cached coverage.
    struct coverage_row
    {
        int y;               ///< pixel row, relative to the pen's pixel
        unsigned first_span; ///< index in glyph_coverage::spans
        unsigned span_count; ///< spans in the row
    };

    /// The head of one piece of glyph_coverage::pieces; its covers follow it.
    struct coverage_piece
    {
        int x;   ///< first pixel column, relative to the pen's pixel
        int y;   ///< pixel row, relative to the pen's pixel
        int len; ///< > 0: len covers follow; < 0: one cover follows, for -len pixels
    };

    /// A glyph's coverage at one pen position within a pixel, row by row.
    struct glyph_coverage
    {
        /// The same covers in one array, for pixel formats whose blend leaves
        /// a pixel of no cover as it is: pieces (coverage_piece, then its
        /// covers, packed with no gap) in the order of the rows, where the
        /// spans of a row closer than 16 pixels are one piece with the
        /// pixels between them at cover 0, and runs of 16 pixels or more
        /// stay runs; a piece of covers three pixels or longer is padded
        /// with covers of 0 to a multiple of four pixels where that does not
        /// reach the row's next piece. A short glyph's row
        /// is then one blend, and drawing a glyph reads one block of memory.
        std::vector<unsigned char> pieces;
        int min_x        = 0; ///< leftmost column of the spans, relative to the pen's pixel
        int max_x        = 0; ///< rightmost column of the spans, relative to the pen's pixel
        int pieces_max_x = 0; ///< rightmost column of the pieces, their padding included (at least max_x)
        int min_y        = 0; ///< top row of the spans, relative to the pen's pixel
        int max_y        = 0; ///< bottom row of the spans, relative to the pen's pixel
        std::vector<coverage_row> rows;    ///< the rows with spans, top to bottom
        std::vector<coverage_span> spans;  ///< every row's spans, left to right
        std::vector<unsigned char> covers; ///< the spans' covers, 0 .. 255

        /// Bytes the arrays hold.
        std::size_t bytes() const
        {
            return rows.capacity() * sizeof(coverage_row) + spans.capacity() * sizeof(coverage_span) +
                   covers.capacity() + pieces.capacity();
        }
    };

    /// The glyphs of one face, each read from FreeType once per size, transform and hinting.
    class glyph_cache
    {
    public:
        /// A cache of face's glyphs; face must outlive it.
        explicit glyph_cache(font_face& face);
        glyph_cache(const glyph_cache&)            = delete;
        glyph_cache& operator=(const glyph_cache&) = delete;
        /// Frees the cached outlines and coverage.
        ~glyph_cache();

        /// The face read from.
        font_face& face() { return *m_face; }
        /// The glyph with index glyph, read on first use; null for an index beyond the face's glyphs.
        /// A glyph that does not load is kept with loaded = false and an empty outline.
        const cached_glyph* glyph(unsigned glyph);
        /// The glyph index of a code point (the face's own map, not cached).
        unsigned glyph_index(std::uint32_t code_point) const { return m_face->glyph_index(code_point); }

        /// Marks every glyph and coverage stale; their memory is kept for the next reads.
        void clear();
        /// Glyphs read from the face since the cache was made: a measure of the cache's misses.
        unsigned long glyph_reads() const { return m_reads; }

        /// Curves are flattened within 0.25 / scale pixels (by default text_approximation_scale); drops the coverage.
        void approximation_scale(double scale);
        /// The approximation scale of glyph curves.
        double approximation_scale() const { return m_approximation_scale; }

        /// Keeps glyph coverage for drawing (off by default: every draw rasterizes the outline).
        void cache_coverage(bool on) { m_cache_coverage = on; }
        /// True when coverage is cached.
        bool cache_coverage() const { return m_cache_coverage; }
        /// Largest width or height, in pixels, of a glyph whose coverage is cached (by default 256); larger ones are drawn from the outline.
        void coverage_size_limit(double pixels);
        /// Bytes the coverage may take (by default 16 MiB); past it every coverage is dropped and its memory reused.
        void coverage_budget(std::size_t bytes) { m_coverage_budget = bytes; }
        /// The glyph's coverage with the pen at (phase_x, phase_y) / 64 pixels right of and below a pixel's corner,
        /// phases 0 .. 63; null when the glyph does not load or is larger than the size limit.
        const glyph_coverage* coverage(unsigned glyph, int phase_x, int phase_y)
        {
            // A coverage drawn before is found in one slot of a direct-mapped
            // table, without the map's hashing and chains; the table holds
            // only coverage of the face's present generation.
            if(unsigned(phase_x) < unsigned(coverage_phases) &&
               unsigned(phase_y) < unsigned(coverage_phases) &&
               m_coverage_generation == m_face->generation() && !m_direct.empty())
            {
                const std::uint64_t key = coverage_key(glyph, phase_x, phase_y);
                const direct_slot* set  = m_direct.data() + 2 * direct_set(key);
                if(set[0].key == key && set[0].coverage) return set[0].coverage;
                if(set[1].key == key && set[1].coverage) return set[1].coverage;
            }
            return find_coverage(glyph, phase_x, phase_y);
        }
        /// Coverages made since the cache was made: a measure of the coverage cache's misses.
        unsigned long coverage_renders() const { return m_coverage_renders; }
        /// Bytes the cached coverage holds now.
        std::size_t coverage_bytes() const { return m_coverage_bytes; }

    private:
        // One entry of the direct-mapped table of coverage drawn before.
        struct direct_slot
        {
            std::uint64_t key        = 0;
            glyph_coverage* coverage = nullptr;
        };
        enum : unsigned
        {
            direct_bits = 11 // 2,048 sets of two slots
        };
        static std::uint64_t coverage_key(unsigned glyph, int phase_x, int phase_y)
        {
            return std::uint64_t(glyph) << 12 | std::uint64_t(phase_y) << 6 | std::uint64_t(phase_x);
        }
        // The key's set of slots: the top bits of a multiplicative hash
        // (neighbouring glyphs and phases spread over the table).
        static std::size_t direct_set(std::uint64_t key)
        {
            return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - direct_bits));
        }

        const glyph_coverage* find_coverage(unsigned glyph, int phase_x, int phase_y);
        void remember(std::uint64_t key, glyph_coverage* c);
        static void pack_pieces(glyph_coverage& c);
        void drop_coverage();
        void render_coverage(const cached_glyph& g, double dx, double dy, glyph_coverage& out);
        static void append_span(glyph_coverage& out, unsigned row_first, int x, int len,
                                const unsigned char* covers);

        font_face* m_face;                   // not owned
        std::vector<cached_glyph*> m_glyphs; // by glyph index; null until first use
        unsigned long m_reads;
        double m_approximation_scale;

        bool m_cache_coverage;
        double m_coverage_size_limit; // pixels
        std::size_t m_coverage_budget;
        std::size_t m_coverage_bytes;
        unsigned long m_coverage_renders;
        unsigned m_coverage_generation; // face generation the coverage belongs to
        // Key: glyph << 12 | phase_y << 6 | phase_x. Dropped entries wait in
        // the spare list with their arrays for the next ones.
        std::unordered_map<std::uint64_t, glyph_coverage*> m_coverage;
        std::vector<glyph_coverage*> m_spare_coverage;
        std::vector<direct_slot> m_direct; // 2 << direct_bits slots once coverage is asked for
        rasterizer_scanline_aa<1, 8> m_rasterizer;
        scanline_p<unsigned char, int> m_scanline;
    };
}

#endif
