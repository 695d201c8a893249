// Fuzz target for the stroker: arbitrary polylines, widths, joins, caps and
// limits through conv_adaptor_vcgen / vcgen_stroke, rendered into a small
// B, G, R buffer. Also feeds the same vertices through arc_to and the
// curve operations of path_storage first when asked to.
//
// Input layout:
//   byte 0      cap, any value (also outside the enumerators)
//   byte 1      join, any value
//   byte 2      inner join, any value
//   byte 3      flags: bit 0 raw doubles for the settings, bit 1 raw doubles
//               for the coordinates, bit 2 add arcs, bit 3 close sub-paths
//   settings    width, miter limit, approximation scale, shorten: four raw
//               doubles (flag bit 0) or four bytes scaled to small values
//   records     command byte, then x and y: raw doubles (flag bit 1) or
//               signed 16-bit values in 1/16 pixel
#include "tuk_basics.h"
#include "tuk_color_rgba.h"
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_path_storage.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"
#include "tuk_vcgen_stroke.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    const unsigned buffer_width  = 64;
    const unsigned buffer_height = 64;
    // Keeps one input's work bounded: round joins can take 4096 points each.
    const unsigned max_records = 512;

    struct reader
    {
        const std::uint8_t* data;
        std::size_t size;

        bool has(std::size_t n) const { return size >= n; }
        std::uint8_t byte()
        {
            if(!has(1)) return 0;
            const std::uint8_t b = *data;
            ++data;
            --size;
            return b;
        }
        double raw_double()
        {
            double v = 0;
            if(!has(sizeof v)) return v;
            std::memcpy(&v, data, sizeof v);
            data += sizeof v;
            size -= sizeof v;
            return v;
        }
        double fixed16()
        {
            if(!has(2)) return 0;
            const std::int16_t v = std::int16_t(data[0] | (data[1] << 8));
            data += 2;
            size -= 2;
            return v / 16.0;
        }
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tuk;
    reader in{data, size};
    if(!in.has(4)) return 0;

    const line_cap_e cap         = static_cast<line_cap_e>(std::int8_t(in.byte()));
    const line_join_e join       = static_cast<line_join_e>(std::int8_t(in.byte()));
    const line_join_e inner_join = static_cast<line_join_e>(std::int8_t(in.byte()));
    const unsigned flags         = in.byte();

    double width, miter_limit, scale, shorten;
    if(flags & 1)
    {
        width       = in.raw_double();
        miter_limit = in.raw_double();
        scale       = in.raw_double();
        shorten     = in.raw_double();
    }
    else
    {
        width       = in.byte() / 8.0;
        miter_limit = in.byte() / 16.0;
        scale       = in.byte() / 32.0;
        shorten     = in.byte() / 4.0;
    }

    path_storage ps;
    for(unsigned n = 0; n < max_records && in.has(1); ++n)
    {
        const unsigned cmd = in.byte();
        double x, y;
        if(flags & 2)
        {
            x = in.raw_double();
            y = in.raw_double();
        }
        else
        {
            x = in.fixed16();
            y = in.fixed16();
        }
        if((flags & 4) && (cmd & 0x80))
        {
            // An SVG arc from the current point, radii and rotation taken
            // from the coordinates.
            ps.arc_to(x * 0.5, y * 0.25, x - y, cmd & 1, cmd & 2, y, x);
            continue;
        }
        if((flags & 8) && is_end_poly_cmd(cmd))
            ps.end_poly(flag_close);
        else
            ps.add_vertex(x, y, cmd);
    }

    conv_adaptor_vcgen<path_storage, vcgen_stroke, null_markers> stroke(ps);
    vcgen_stroke& gen = stroke.vertex_generator();
    gen.width(width);
    gen.line_cap(cap);
    gen.line_join(join);
    gen.inner_join(inner_join);
    gen.miter_limit(miter_limit);
    gen.approximation_scale(scale);
    gen.shorten(shorten);

    std::vector<unsigned char> pixels(buffer_width * buffer_height * 3, 255);
    row_ptr_cache<unsigned char> rbuf(pixels.data(), buffer_width, buffer_height, -int(buffer_width * 3));
    typedef pixel_formats_rgb<blender_rgb<rgba8, order_bgr>> pixfmt;
    pixfmt pf(rbuf);
    renderer_base<pixfmt> base(pf);
    renderer_scanline_aa_solid<renderer_base<pixfmt>> solid(base);
    solid.color(rgba8(20, 40, 200, 180));

    // Clipped to the buffer as a drawing program does: huge widths give
    // outlines millions of pixels across, and the stroker, not the walk of
    // such edges, is what this target exercises.
    rasterizer_scanline_aa<1, 8> ras;
    ras.clip_box(0, 0, buffer_width, buffer_height);
    scanline_p<unsigned char, short> sl;
    ras.add_path(stroke);
    render_scanlines(ras, sl, solid);

    // A second pass over the same converter, as a redraw makes it.
    stroke.rewind(0);
    double x, y;
    while(!is_stop_cmd(stroke.vertex(&x, &y))) {}
    return 0;
}
