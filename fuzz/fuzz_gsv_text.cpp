// Fuzz target for the stroke-font text: arbitrary bytes as a font file given
// to load_font, and as the text drawn with it, stroked and rendered into a
// small B, G, R buffer.
//
// Input layout: byte 0 is the text length n (0 .. 255), the next n bytes
// are the text, the rest is the font file.
#include "tuk_basics.h"
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_gsv_text.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"
#include "tuk_vcgen_stroke.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
    const unsigned buffer_width  = 64;
    const unsigned buffer_height = 32;

    // One scratch file per process, for load_font to read.
    const std::string& font_path()
    {
        static const std::string path =
            (std::filesystem::temp_directory_path() /
             ("tuk_fuzz_font_" + std::to_string(std::uintptr_t(&buffer_width)) + ".bin"))
                .string();
        return path;
    }

    bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if(!f) return false;
        const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && ok;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if(size == 0) return 0;
    const std::size_t text_length = std::min<std::size_t>(data[0], size - 1);
    const std::string text(reinterpret_cast<const char*>(data + 1), text_length);
    const std::uint8_t* font    = data + 1 + text_length;
    const std::size_t font_size = size - 1 - text_length;

    // The check must agree with itself on the bytes in memory.
    tuk::gsv_text::font_is_valid(font, font_size);

    if(!write_file(font_path(), font, font_size)) return 0;
    tuk::gsv_text gsv;
    gsv.load_font(font_path().c_str());
    gsv.text(text.c_str());
    gsv.size(10.0, 0.0);
    gsv.line_space(1.0);
    gsv.start_point(1.0, buffer_height - 11.0);

    std::vector<unsigned char> pixels(buffer_width * buffer_height * 3, 255);
    tuk::row_ptr_cache<unsigned char> rbuf(pixels.data(), buffer_width, buffer_height, int(buffer_width * 3));
    using pixfmt_type = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
    pixfmt_type pixfmt(rbuf);
    tuk::renderer_base<pixfmt_type> base(pixfmt);
    tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt_type>> solid(base);
    solid.color(tuk::rgba8(0, 0, 0, 255));
    tuk::rasterizer_scanline_aa<1, 8> ras;
    tuk::scanline_p<unsigned char, short> sl;

    tuk::conv_adaptor_vcgen<tuk::gsv_text, tuk::vcgen_stroke, tuk::null_markers> stroke(gsv);
    stroke.vertex_generator().width(1.0);
    stroke.vertex_generator().line_join(tuk::join_round);
    stroke.vertex_generator().line_cap(tuk::cap_round);

    // Once with the loaded (or, when refused, the built-in) font, and once
    // with the centre lines only.
    ras.add_path(stroke);
    tuk::render_scanlines(ras, sl, solid);

    gsv.start_point(1.0, buffer_height - 11.0);
    gsv.rewind(0);
    unsigned long count = 0;
    double x, y;
    while(!tuk::is_stop_cmd(gsv.vertex(&x, &y))) ++count;
    (void)count;
    return 0;
}
