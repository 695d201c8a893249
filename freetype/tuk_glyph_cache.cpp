// glyph_cache: the outlines read once per glyph and face generation.
#include "tuk_glyph_cache.h"

namespace tuk
{
    glyph_cache::glyph_cache(font_face& face) : m_face(&face), m_reads(0) {}

    glyph_cache::~glyph_cache()
    {
        for(cached_glyph* g : m_glyphs) delete g;
    }

    void glyph_cache::clear()
    {
        for(cached_glyph* g : m_glyphs)
            if(g) g->read = false;
    }

    const cached_glyph* glyph_cache::glyph(unsigned index)
    {
        if(index >= m_face->glyph_count()) return nullptr;
        if(index >= m_glyphs.size()) m_glyphs.resize(index + 1, nullptr);
        cached_glyph*& slot = m_glyphs[index];
        if(!slot) slot = new cached_glyph;
        if(slot->read && slot->generation == m_face->generation()) return slot;
        slot->loaded     = m_face->glyph_outline(index, slot->outline, &slot->metrics);
        slot->generation = m_face->generation();
        slot->read       = true;
        ++m_reads;
        return slot;
    }
}
