// Fuzz target for the SVG path-data parser: arbitrary bytes as path data,
// parsed into a path, checked against the parser's promises (the offset
// within the string, the whole string on success, a one-line message),
// then drawn through the whole path pipeline (curves flattened, dashed,
// stroked, filled) into a small buffer.
#include "tuk_conv_curve.h"
#include "tuk_conv_dash.h"
#include "tuk_conv_stroke.h"
#include "tuk_conv_transform.h"
#include "tuk_path_storage.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"
#include "tuk_svg_path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    const unsigned buffer_width  = 48;
    const unsigned buffer_height = 32;
    // Longest input drawn: every curve may flatten to thousands of points.
    const std::size_t drawn_length = 512;

    template <class Source> void draw(Source& source)
    {
        std::vector<unsigned char> pixels(buffer_width * buffer_height * 3, 255);
        tuk::row_ptr_cache<unsigned char> rbuf(pixels.data(), buffer_width, buffer_height,
                                               int(buffer_width * 3));
        using pixfmt_type = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
        pixfmt_type pixfmt(rbuf);
        tuk::renderer_base<pixfmt_type> base(pixfmt);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt_type>> solid(base);
        solid.color(tuk::rgba8(0, 0, 0, 255));
        tuk::rasterizer_scanline_aa<1, 8> ras;
        tuk::scanline_p<unsigned char, short> sl;
        ras.add_path(source);
        tuk::render_scanlines(ras, sl, solid);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size); // stops at an inner NUL
    const std::size_t length = std::strlen(text.c_str());
    tuk::path_storage path;
    const tuk::svg_path_result result = tuk::parse_svg_path(text.c_str(), path);
    if(result.offset > length) std::abort();
    if(result && result.offset != length) std::abort();
    if(!result.message || (result ? result.message[0] != '\0' : result.message[0] == '\0')) std::abort();
    if(std::strchr(result.message, '\n')) std::abort();
    if(length > drawn_length) return 0;

    // Parsing again appends the same vertices.
    tuk::path_storage twice;
    tuk::parse_svg_path(text.c_str(), twice);
    tuk::parse_svg_path(text.c_str(), twice);
    if(twice.size() != 2 * path.size()) std::abort();

    tuk::trans_affine matrix = tuk::affine_scaling(0.5, 0.5);
    tuk::conv_transform<tuk::path_storage> transformed(path, matrix);
    tuk::conv_curve<tuk::conv_transform<tuk::path_storage>> curve(transformed);
    curve.angle_tolerance(0.2);
    draw(curve);
    tuk::conv_dash<tuk::conv_curve<tuk::conv_transform<tuk::path_storage>>> dash(curve);
    dash.add_dash(3.0, 1.5);
    dash.add_dash(0.0, 2.0);
    tuk::conv_stroke<tuk::conv_dash<tuk::conv_curve<tuk::conv_transform<tuk::path_storage>>>> stroke(dash);
    stroke.width(1.5);
    stroke.line_cap(tuk::cap_round);
    stroke.line_join(tuk::join_round);
    draw(stroke);
    return 0;
}
