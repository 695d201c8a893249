// Fuzz target for text in outline fonts: arbitrary bytes as a font file
// opened from memory; when it opens, its first glyphs are read as outlines,
// a line of text is laid out with kerning and drawn into a small B, G, R
// buffer from the outlines and from cached coverage, unhinted and hinted,
// plain and sheared.
//
// Seeds: subsets of DejaVu Sans (free licence; its copyright and licence
// names are kept in each subset), with and without hinting instructions
// and a kerning table; the fuzzer's mutations take it from there.
#include "tuk_font_face.h"
#include "tuk_glyph_cache.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_render_text.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"
#include "tuk_text_line.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    const unsigned buffer_width  = 96;
    const unsigned buffer_height = 48;
    // Glyphs read by index: enough to reach past a small font's last one.
    const unsigned glyphs_read = 40;

    using pixfmt_type = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
    using base_type   = tuk::renderer_base<pixfmt_type>;

    void draw(tuk::font_face& face, bool coverage)
    {
        std::vector<unsigned char> pixels(buffer_width * buffer_height * 3, 255);
        tuk::row_ptr_cache<unsigned char> rbuf(pixels.data(), buffer_width, buffer_height,
                                               int(buffer_width * 3));
        pixfmt_type pixf(rbuf);
        base_type base(pixf);
        tuk::renderer_scanline_aa_solid<base_type> solid(base);
        solid.color(tuk::rgba8(0, 0, 0, 255));
        tuk::rasterizer_scanline_aa<> ras;
        ras.clip_box(0, 0, buffer_width, buffer_height);
        tuk::scanline_p<unsigned char, short> sl;

        tuk::glyph_cache cache(face);
        cache.cache_coverage(coverage);
        tuk::text_line line;
        tuk::render_text(ras, sl, solid, cache, line, "AVTo ag\xC3\xA9%\xEF\xBF\xBD", 2.0, 30.0);
        for(unsigned g = 0; g < glyphs_read && g < face.glyph_count(); ++g)
            tuk::render_glyph(ras, sl, solid, cache, g, 2.0 + (g % 8) * 11.25, 12.0 + (g / 8) * 9.0);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tuk::font_face face;
    if(!face.open_memory(data, size)) return 0;
    face.pixel_size(14.25);
    tuk::path_storage path;
    tuk::glyph_metrics metrics;
    for(unsigned g = 0; g < glyphs_read && g < face.glyph_count(); ++g) face.glyph_outline(g, path, &metrics);
    double dx = 0, dy = 0;
    face.kerning(face.glyph_index('A'), face.glyph_index('V'), &dx, &dy);
    draw(face, false);
    draw(face, true);
    face.hinting(true);
    face.transform(tuk::trans_affine(1.0, 0.0, 0.3, 1.0, 0.0, 0.0));
    draw(face, false);
    return 0;
}
