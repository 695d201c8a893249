// Fuzz target for the paints: random gradients (linear, radial, conic:
// stops, extend mode, dither, linear light, shape parameters and transform
// as raw doubles), image patterns (a small source of random size and
// bytes in one of the source layouts, any filter, extend mode and raw
// transform) and an optional clip mask, rendered into a buffer of random
// size in one of three pixel formats. An image read outside its source
// aborts, so the sanitizers and the fuzzer see it.
//
// Input layout:
//   byte 0      paint: 0 linear, 1 radial, 2 conic, 3 image (mod 4)
//   byte 1      extend mode (mod 4), byte 2 filter (mod 3)
//   byte 3      flags: bit 0 dither, bit 1 linear light, bit 2 clip mask,
//               bits 3-4 target format (rgba pre, rgba, gray, bgra pre),
//               bits 5-6 source layout (rgba straight, rgba pre, rgb, gray)
//   byte 4, 5   target width and height, 1 + value % 64
//   byte 6, 7   source width and height, value % 17 (0 allowed)
//   6 doubles   the paint's transform
//   6 doubles   the shape's parameters
//   byte        number of stops (mod 9), then per stop a double offset and
//               four colour bytes
//   the rest    source bytes, then polygon vertices as pairs of doubles
#include "tuk_alpha_mask.h"
#include "tuk_gradient_lut.h"
#include "tuk_image_source.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_pixfmt_gray.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_renderer_scanline_aa.h"
#include "tuk_scanline_packed.h"
#include "tuk_span_allocator.h"
#include "tuk_span_gradient.h"
#include "tuk_span_image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
    struct reader
    {
        const std::uint8_t* data;
        size_t size;
        size_t at = 0;
        std::uint8_t byte() { return at < size ? data[at++] : 0; }
        double real()
        {
            double v = 0;
            if(at + sizeof v <= size) std::memcpy(&v, data + at, sizeof v);
            at += sizeof v;
            return v;
        }
        bool done() const { return at >= size; }
    };

    // Aborts on a read outside the source.
    template <class Source> struct checked_source
    {
        const Source* source;
        unsigned width() const { return source->width(); }
        unsigned height() const { return source->height(); }
        void check(int x, int y) const
        {
            if(x < 0 || y < 0 || unsigned(x) >= width() || unsigned(y) >= height()) std::abort();
        }
        tuk::rgba8 pixel(int x, int y) const
        {
            check(x, y);
            return source->pixel(x, y);
        }
        tuk::premultiplied_pixel premultiplied(int x, int y) const
        {
            check(x, y);
            return source->premultiplied(x, y);
        }
    };

    struct scene
    {
        unsigned paint, extend, filter, flags;
        tuk::trans_affine mtx;
        double shape[6];
    };

    template <class Base, class Generator>
    void draw(Base& base, tuk::rasterizer_scanline_aa<>& ras, Generator& gen)
    {
        tuk::scanline_p<unsigned char, short> sl;
        tuk::span_allocator<tuk::rgba8> alloc;
        tuk::render_scanlines_aa(ras, sl, base, alloc, gen);
    }

    template <class Base>
    void draw_paint(Base& base, tuk::rasterizer_scanline_aa<>& ras, const scene& s,
                    const tuk::gradient_lut& lut, const std::vector<unsigned char>& source_bytes, unsigned sw,
                    unsigned sh)
    {
        const tuk::extend_mode extend = tuk::extend_mode(s.extend);
        const bool dither             = s.flags & 1;
        const double* p               = s.shape;
        switch(s.paint)
        {
            case 0:
            {
                tuk::span_gradient<tuk::gradient_linear> g(tuk::gradient_linear(p[0], p[1], p[2], p[3]), lut,
                                                           s.mtx, extend, dither);
                draw(base, ras, g);
                return;
            }
            case 1:
            {
                tuk::span_gradient<tuk::gradient_radial> g(
                    tuk::gradient_radial(p[0], p[1], p[2], p[3], p[4], p[5]), lut, s.mtx, extend, dither);
                draw(base, ras, g);
                return;
            }
            case 2:
            {
                tuk::span_gradient<tuk::gradient_conic> g(tuk::gradient_conic(p[0], p[1], p[2]), lut, s.mtx,
                                                          extend, dither);
                draw(base, ras, g);
                return;
            }
            default: break;
        }
        const unsigned layout = (s.flags >> 5) & 3;
        const unsigned bpp    = layout < 2 ? 4 : (layout == 2 ? 3 : 1);
        tuk::row_ptr_cache<unsigned char> rb(const_cast<unsigned char*>(source_bytes.data()), sw, sh,
                                             int(sw * bpp));
        const tuk::image_filter filter = tuk::image_filter(s.filter);
        auto run                       = [&](const auto& src)
        {
            using source_type = std::remove_cv_t<std::remove_reference_t<decltype(src)>>;
            checked_source<source_type> checked{&src};
            tuk::span_image<checked_source<source_type>> g(checked, s.mtx, filter, extend);
            draw(base, ras, g);
        };
        switch(layout)
        {
            case 0: run(tuk::image_source_rgba32<tuk::order_rgba, false>(rb)); break;
            case 1: run(tuk::image_source_rgba32<tuk::order_argb, true>(rb)); break;
            case 2: run(tuk::image_source_rgb24<tuk::order_bgr>(rb)); break;
            default: run(tuk::image_source_gray8(rb)); break;
        }
    }

    template <class PixFmt>
    void render(tuk::row_ptr_cache<unsigned char>& rb, tuk::rasterizer_scanline_aa<>& ras, const scene& s,
                const tuk::gradient_lut& lut, const std::vector<unsigned char>& source, unsigned sw,
                unsigned sh, tuk::row_ptr_cache<unsigned char>& mask_rb)
    {
        PixFmt pf(rb);
        if(s.flags & 4)
        {
            tuk::alpha_mask_gray8 mask(mask_rb);
            tuk::pixfmt_amask_adaptor<PixFmt, tuk::alpha_mask_gray8> clipped(pf, mask);
            tuk::renderer_base<decltype(clipped)> base(clipped);
            draw_paint(base, ras, s, lut, source, sw, sh);
            return;
        }
        tuk::renderer_base<PixFmt> base(pf);
        draw_paint(base, ras, s, lut, source, sw, sh);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    reader in{data, size};
    scene s;
    s.paint           = in.byte() % 4;
    s.extend          = in.byte() % 4;
    s.filter          = in.byte() % 3;
    s.flags           = in.byte();
    const unsigned w  = 1 + in.byte() % 64u;
    const unsigned h  = 1 + in.byte() % 64u;
    const unsigned sw = in.byte() % 17u;
    const unsigned sh = in.byte() % 17u;
    double m[6];
    for(double& v : m) v = in.real();
    s.mtx = tuk::trans_affine(m[0], m[1], m[2], m[3], m[4], m[5]);
    for(double& v : s.shape) v = in.real();

    tuk::gradient_lut lut;
    const unsigned stops = in.byte() % 9u;
    for(unsigned i = 0; i < stops; ++i)
    {
        const double offset = in.real();
        const unsigned r = in.byte(), g = in.byte(), b = in.byte(), a = in.byte();
        lut.add_color(offset, tuk::rgba_d(r / 255.0, g / 255.0, b / 255.0, a / 255.0));
    }
    lut.linear_light(s.flags & 2);
    lut.build();

    const unsigned layout = (s.flags >> 5) & 3;
    const unsigned bpp    = layout < 2 ? 4 : (layout == 2 ? 3 : 1);
    std::vector<unsigned char> source(size_t(sw) * sh * bpp + 1);
    for(unsigned char& c : source) c = in.byte();

    // The clip: a disc-like mask of the target's size from the same bytes.
    std::vector<unsigned char> mask(size_t(w) * h);
    for(size_t i = 0; i < mask.size(); ++i) mask[i] = (unsigned char)(i * 37 + data[i % (size ? size : 1)]);
    tuk::row_ptr_cache<unsigned char> mask_rb(mask.data(), w, h, int(w));

    tuk::rasterizer_scanline_aa<> ras;
    unsigned vertices = 0;
    while(!in.done() && vertices < 64)
    {
        const double x = in.real(), y = in.real();
        ras.add_vertex(x, y, vertices ? tuk::cmd_line_to : tuk::cmd_move_to);
        ++vertices;
    }
    if(vertices < 3)
    {
        // The whole buffer.
        ras.reset();
        ras.add_vertex(-1, -1, tuk::cmd_move_to);
        ras.add_vertex(w + 1.0, -1, tuk::cmd_line_to);
        ras.add_vertex(w + 1.0, h + 1.0, tuk::cmd_line_to);
        ras.add_vertex(-1, h + 1.0, tuk::cmd_line_to);
    }
    ras.close_polygon();

    const unsigned format = (s.flags >> 3) & 3;
    const unsigned tbpp   = format == 2 ? 1 : 4;
    std::vector<unsigned char> target(size_t(w) * h * tbpp, 0x5A);
    tuk::row_ptr_cache<unsigned char> rb(target.data(), w, h, int(w * tbpp));
    switch(format)
    {
        case 0: render<tuk::pixfmt_rgba32_pre>(rb, ras, s, lut, source, sw, sh, mask_rb); break;
        case 1: render<tuk::pixfmt_rgba32>(rb, ras, s, lut, source, sw, sh, mask_rb); break;
        case 2: render<tuk::pixfmt_gray8>(rb, ras, s, lut, source, sw, sh, mask_rb); break;
        default: render<tuk::pixfmt_bgra32_pre>(rb, ras, s, lut, source, sw, sh, mask_rb); break;
    }
    return 0;
}
