/// \file
/// text_line: one line of UTF-8 text laid out left to right in one face:
/// each code point's glyph, placed at the pen position, the pen moved on by
/// the glyph's advance and by the kerning between neighbouring glyphs.
/// Positions are pixels, y down, on the baseline given; with the identity
/// transform and a start on the 1/64 pixel grid every position stays on
/// that grid, as the advances and kerning are 26.6 values.
///
/// The decoder takes UTF-8 as the Unicode standard defines it: a byte
/// sequence that is no well-formed code point (a stray continuation byte,
/// an overlong form, a surrogate, a value past U+10FFFF, a sequence cut
/// short) becomes U+FFFD for its longest valid beginning, and decoding goes
/// on after it. Control characters (U+0000 .. U+001F, U+007F) place no
/// glyph and move the pen by nothing.
#ifndef TUK_TEXT_LINE_H
#define TUK_TEXT_LINE_H

#include "tuk_glyph_cache.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tuk
{
    /// The code point the replacement of malformed UTF-8 is.
    constexpr std::uint32_t replacement_character = 0xFFFD;

    /// Decodes the code point at *text (before end) and moves *text past it; U+FFFD for malformed bytes. text < end.
    std::uint32_t utf8_next(const char** text, const char* end);

    /// One glyph of a laid-out line.
    struct positioned_glyph
    {
        unsigned glyph; ///< glyph index in the face
        double x;       ///< pen position, pixels
        double y;       ///< baseline, pixels, y down
    };

    /// One line of text as glyphs at pen positions, left to right.
    class text_line
    {
    public:
        /// Lays out length bytes of UTF-8 from (x, y) on the baseline; replaces the previous line.
        void layout(glyph_cache& cache, const char* utf8, std::size_t length, double x, double y);
        /// Lays out a zero-terminated UTF-8 string.
        void layout(glyph_cache& cache, const char* utf8, double x, double y);

        /// Kerning between neighbours (on by default; a face without a kerning table has none).
        void kerning(bool on) { m_kerning = on; }
        /// True when kerning is applied.
        bool kerning() const { return m_kerning; }

        /// Glyphs placed.
        std::size_t size() const { return m_glyphs.size(); }
        /// The glyph i, i < size().
        const positioned_glyph& operator[](std::size_t i) const { return m_glyphs[i]; }
        /// The first glyph.
        const positioned_glyph* begin() const { return m_glyphs.data(); }
        /// Past the last glyph.
        const positioned_glyph* end() const { return m_glyphs.data() + m_glyphs.size(); }
        /// The pen after the last glyph: where the next text would go.
        double end_x() const { return m_end_x; }
        /// The pen's y after the last glyph (the baseline unless the transform turns it).
        double end_y() const { return m_end_y; }

    private:
        std::vector<positioned_glyph> m_glyphs; // grows only; layout() reuses it
        double m_end_x = 0.0;
        double m_end_y = 0.0;
        bool m_kerning = true;
    };
}

#endif
