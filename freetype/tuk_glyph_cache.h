// glyph_cache: the glyphs of one font_face kept once they are read, so that
// drawing a glyph the second time costs no FreeType call. Each glyph's
// outline is kept as path_storage in the face's size and transform (pixels,
// y down, pen at the origin), with its metrics.
//
// The cache follows its face: after a change of font, size, transform or
// hinting (font_face::generation() moves) every glyph is read again on its
// next use. Memory only grows: a stale glyph keeps its path_storage blocks
// for the next outline.
#ifndef TUK_GLYPH_CACHE_H
#define TUK_GLYPH_CACHE_H

#include "tuk_font_face.h"
#include "tuk_path_storage.h"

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

    /// The glyphs of one face, each read from FreeType once per size, transform and hinting.
    class glyph_cache
    {
    public:
        /// A cache of face's glyphs; face must outlive it.
        explicit glyph_cache(font_face& face);
        glyph_cache(const glyph_cache&)            = delete;
        glyph_cache& operator=(const glyph_cache&) = delete;
        ~glyph_cache();

        /// The face read from.
        font_face& face() { return *m_face; }
        /// The glyph with index glyph, read on first use; null for an index beyond the face's glyphs.
        /// A glyph that does not load is kept with loaded = false and an empty outline.
        const cached_glyph* glyph(unsigned glyph);
        /// The glyph index of a code point (the face's own map, not cached).
        unsigned glyph_index(std::uint32_t code_point) const { return m_face->glyph_index(code_point); }

        /// Marks every glyph stale; their memory is kept for the next reads.
        void clear();
        /// Glyphs read from the face since the cache was made: a measure of the cache's misses.
        unsigned long glyph_reads() const { return m_reads; }

    private:
        font_face* m_face;                   // not owned
        std::vector<cached_glyph*> m_glyphs; // by glyph index; null until first use
        unsigned long m_reads;
    };
}

#endif
