// Text in an outline font beside the built-in stroke font: a paragraph set
// in a TrueType or OpenType font read by FreeType (tuk_freetype), word-
// wrapped to the picture's width, and the same paragraph in the stroke
// font below it, rendered into a 560 x 280 B, G, R buffer and written out
// as a PNG file.
//
//     outline_text FONT_FILE [output.png]
//
// Any installed font does: DejaVu Sans (Debian's fonts-dejavu-core) is what
// the gallery's picture shows.
#include "tuk_png.h"

#include <tuk/tuk.h>
#include <tuk_font_face.h>
#include <tuk_glyph_cache.h>
#include <tuk_render_text.h>
#include <tuk_text_line.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    const unsigned width = 560, height = 280;
    const double margin = 16.0;

    const char* paragraph = "Glyphs of an outline font are quadratic or cubic curves. tuk flattens them "
                            "within 1/512 of a pixel and fills them with its exact-area rasterizer, so "
                            "\xE2\x80\x9C"
                            "fine\xE2\x80\x9D, \xC3\xA6sthetic and na\xC3\xAFve text look as "
                            "the font's designer drew them: AVATAR, Tokyo, 0123456789.";

    using pixfmt_type = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
    using base_type   = tuk::renderer_base<pixfmt_type>;

    // The words of text that fit between the margins from byte start on:
    // the end of the last word that does.
    std::size_t line_end(tuk::glyph_cache& cache, tuk::text_line& line, const std::string& text,
                         std::size_t start)
    {
        std::size_t end = start;
        for(;;)
        {
            std::size_t next = text.find(' ', end + 1);
            if(next == std::string::npos) next = text.size();
            line.layout(cache, text.data() + start, next - start, margin, 0.0);
            if(line.end_x() > width - margin && end > start) return end;
            if(next == text.size()) return next;
            end = next;
        }
    }
}

int main(int argc, char** argv)
{
    if(argc < 2)
    {
        std::fprintf(stderr, "usage: outline_text FONT_FILE [output.png]\n");
        return 2;
    }
    const char* file_name = argc > 2 ? argv[2] : "outline_text.png";

    std::vector<unsigned char> pixels(width * height * 3);
    tuk::row_ptr_cache<unsigned char> buffer(pixels.data(), width, height, int(width * 3));
    pixfmt_type pixf(buffer);
    base_type base(pixf);
    tuk::renderer_scanline_aa_solid<base_type> renderer(base);
    tuk::rasterizer_scanline_aa<1, 8> rasterizer;
    tuk::scanline_p<unsigned char, short> scanline;
    rasterizer.clip_box(0, 0, width, height);
    base.clear(tuk::rgba8(255, 255, 255));

    // The outline font: one face, one size, its glyphs cached as they are used.
    tuk::font_face face;
    if(!face.open(argv[1]))
    {
        std::fprintf(stderr, "outline_text: %s\n", face.error());
        return 1;
    }
    tuk::glyph_cache cache(face);
    tuk::text_line line;

    face.pixel_size(40.0);
    renderer.color(tuk::rgba8(200, 60, 40));
    tuk::render_text(rasterizer, scanline, renderer, cache, line, "Text", margin, 50.0);
    face.pixel_size(15.0);
    renderer.color(tuk::rgba8(40, 40, 40));
    const std::string label = std::string(face.family_name()) + ", 15 pixels, unhinted";
    tuk::render_text(rasterizer, scanline, renderer, cache, line, label.c_str(), 130.0, 50.0);

    const std::string text = paragraph;
    double baseline        = 80.0;
    for(std::size_t start = 0; start < text.size();)
    {
        const std::size_t end = line_end(cache, line, text, start);
        line.layout(cache, text.data() + start, end - start, margin, baseline);
        tuk::render_text(rasterizer, scanline, renderer, cache, line);
        baseline += std::ceil(face.line_height());
        start = end + 1;
    }

    // The same paragraph in the stroke font, which knows ASCII only, broken
    // at the same width by its own measure.
    renderer.color(tuk::rgba8(0, 90, 160));
    const char* stroke_lines[] = {"Glyphs of an outline font are quadratic or cubic curves.",
                                  "tuk flattens them within 1/512 of a pixel and fills them",
                                  "with its exact-area rasterizer, so \"fine\", aesthetic and",
                                  "naive text look as the font's designer drew them: AVATAR,",
                                  "Tokyo, 0123456789.                 (the built-in stroke font)"};
    baseline += 12.0;
    for(const char* s : stroke_lines)
    {
        tuk::gsv_text letters;
        letters.flip(true);
        letters.size(10.5);
        letters.start_point(margin, baseline);
        letters.text(s);
        tuk::conv_adaptor_vcgen<tuk::gsv_text, tuk::vcgen_stroke, tuk::null_markers> outline(letters);
        outline.vertex_generator().width(1.1);
        outline.vertex_generator().line_join(tuk::join_round);
        outline.vertex_generator().line_cap(tuk::cap_round);
        rasterizer.reset();
        rasterizer.add_path(outline);
        tuk::render_scanlines(rasterizer, scanline, renderer);
        baseline += 19.0;
    }

    const tuk::png_result written = tuk::write_png(file_name, buffer, tuk::pf_bgr24);
    if(!written)
    {
        std::fprintf(stderr, "outline_text: %s\n", written.message.c_str());
        return 1;
    }
    return 0;
}
