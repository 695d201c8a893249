// text_line: the UTF-8 decoder and the left-to-right layout.
#include "tuk_text_line.h"

#include <cstring>

namespace tuk
{
    std::uint32_t utf8_next(const char** text, const char* end)
    {
        // Read as unsigned bytes: where plain char is signed, bytes from 0x80 up would be negative
        // and fail the range tests below.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(*text);
        const unsigned char* e = reinterpret_cast<const unsigned char*>(end);
        // The lead byte is consumed before any test, so each call moves at least one byte on and
        // layout's loop ends even on malformed text.
        const unsigned lead    = *p++;
        *text                  = reinterpret_cast<const char*>(p);
        if(lead < 0x80) return lead;

        // The length of the sequence and the range its second byte must lie
        // in: that range is what excludes overlong forms (E0, F0), the
        // surrogates (ED) and values past U+10FFFF (F4).
        unsigned length;
        unsigned low = 0x80, high = 0xBF;
        std::uint32_t value;
        if(lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            value  = lead & 0x1Fu;
        }
        else if(lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            value  = lead & 0x0Fu;
            if(lead == 0xE0) low = 0xA0;
            if(lead == 0xED) high = 0x9F;
        }
        else if(lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            value  = lead & 0x07u;
            if(lead == 0xF0) low = 0x90;
            if(lead == 0xF4) high = 0x8F;
        }
        else
            return replacement_character; // C0, C1, F5..FF or a stray continuation byte

        for(unsigned i = 1; i < length; ++i)
        {
            // The end is tested before the byte is read. A byte that doesn't fit stays unconsumed
            // and leads the next call: E2 82 41 gives U+FFFD, then 'A'.
            if(p == e || *p < low || *p > high) return replacement_character; // the valid part is consumed
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
            // = 0xE9.
            value = (value << 6) | (*p & 0x3Fu);
            ++p;
            *text = reinterpret_cast<const char*>(p);
            // Only the second byte has a narrowed range; later ones may be anything in 80..BF.
            low   = 0x80;
            high  = 0xBF;
        }
        return value;
    }

    void text_line::layout(glyph_cache& cache, const char* utf8, double x, double y)
    {
        layout(cache, utf8, utf8 ? std::strlen(utf8) : 0, x, y);
    }

    void text_line::layout(glyph_cache& cache, const char* utf8, std::size_t length, double x, double y)
    {
        // Reset before the null test, so null text leaves an empty line with its end at (x, y).
        m_glyphs.clear();
        m_end_x = x;
        m_end_y = y;
        if(!utf8) return;
        const char* end    = utf8 + length;
        const bool kern    = m_kerning && cache.face().has_kerning();
        bool have_previous = false;
        unsigned previous  = 0;
        for(const char* p = utf8; p < end;)
        {
            const std::uint32_t code_point = utf8_next(&p, end);
            // previous is kept, so glyphs on either side of a control character still kern as a
            // pair.
            if(code_point < 0x20 || code_point == 0x7F) continue;
            const unsigned glyph = cache.glyph_index(code_point);
            // Must come before the push, which records the pen as this glyph's position.
            if(kern && have_previous) cache.face().kerning(previous, glyph, &m_end_x, &m_end_y);
            m_glyphs.push_back({glyph, m_end_x, m_end_y});
            const cached_glyph* g = cache.glyph(glyph);
            // Without a cached glyph the entry stays in the line, but the pen doesn't advance.
            if(g)
            {
                m_end_x += g->metrics.advance_x;
                m_end_y += g->metrics.advance_y;
            }
            previous      = glyph;
            have_previous = true;
        }
    }
}
