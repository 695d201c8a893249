/// \file
/// The one-byte pixel format: one gray value per pixel, for alpha masks and
/// gray pictures. Colours are gray8 (value and opacity); source-over is
/// exactly rounded, d = v as + d (1 - as) with as = a * cover / 255^2. Pixel
/// (x, y) is the byte at rbuf.row(y) + x; the pixel format does no clipping
/// (renderer_base does).
#ifndef TUK_PIXFMT_GRAY_H
#define TUK_PIXFMT_GRAY_H

#include "tuk_color_gray.h"
#include "tuk_rendering_buffer.h"
#include "tuk_span_blend.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tuk
{
    /// The one channel of a gray pixel.
    struct order_gray
    {
        enum
        {
            V = 0 ///< the value byte
        };
    };

    /// Blends a gray colour into one byte.
    struct blender_gray
    {
        /// The colour blended.
        using color_type = gray8;
        /// The channel order.
        using order_type = order_gray;

        /// Source-over of c at cover (0..255), exactly rounded.
        static void blend_pixel(unsigned char* p, const color_type& c, unsigned cover)
        {
            using namespace color_math;
            const unsigned src = unsigned(c.a) * cover;
            *p                 = to_byte(div65025(c.v * src + *p * (full_2 - src)));
        }
    };

    /// Reads, writes and blends one-byte gray pixels; pixel (x, y) is the byte at row(y) + x. No clipping.
    template <class Blender> class pixfmt_alpha_blend_gray
    {
    public:
        /// The blender of one pixel.
        using blender_type = Blender;
        /// The colour type: gray8.
        using color_type = typename Blender::color_type;
        /// The channel order.
        using order_type = typename Blender::order_type;
        /// One cover, 0 (not covered) to 255 (fully covered).
        using cover_type = unsigned char;

        /// The size of a pixel.
        enum
        {
            pixel_bytes = 1 ///< bytes per pixel
        };

        /// Draws into rb, which must outlive the pixel format.
        explicit pixfmt_alpha_blend_gray(row_ptr_cache<unsigned char>& rb) : rbuf(&rb) {}

        /// Width of the buffer in pixels.
        unsigned width() const { return rbuf->width(); }
        /// Height of the buffer in pixels.
        unsigned height() const { return rbuf->height(); }
        /// The buffer drawn into.
        row_ptr_cache<unsigned char>& buffer() const { return *rbuf; }

        /// The value of pixel (x, y), opaque.
        color_type pixel(int x, int y) const { return color_type(*pix_ptr(x, y), 255); }
        /// Writes c.v into pixel (x, y).
        void copy_pixel(int x, int y, const color_type& c) { *pix_ptr(x, y) = c.v; }
        /// Blends c into pixel (x, y) at cover (0..255).
        void blend_pixel(int x, int y, const color_type& c, cover_type cover)
        {
            if(c.a && cover) Blender::blend_pixel(pix_ptr(x, y), c, cover);
        }

        /// Writes c.v into len pixels; c.a plays no part.
        void copy_run(int x, int y, unsigned len, const color_type& c)
        {
            std::memset(pix_ptr(x, y), c.v, len);
        }

        /// Blends c into len pixels from (x, y) with one cover, 0 to 255.
        void blend_run(int x, int y, unsigned len, const color_type& c, cover_type cover)
        {
            if(c.a == 0 || cover == 0) return;
            if((c.a & cover) == 255)
            {
                copy_run(x, y, len, c);
                return;
            }
            unsigned char* p = pix_ptr(x, y);
            if constexpr(mixes)
                if(cover == 255)
                {
                    const std::uint16_t k     = mix_factor(c);
                    const std::uint16_t ks[4] = {k, k, k, k};
                    detail::mix_run(p, len, ks, 255u - c.a);
                    return;
                }
            const color_type colour = c;
            for(unsigned i = 0; i < len; ++i, ++p) Blender::blend_pixel(p, colour, cover);
        }

        /// Blends c into len pixels from (x, y), pixel i with covers[i], 0 to 255.
        void blend_span(int x, int y, unsigned len, const color_type& c, const cover_type* covers)
        {
            if(c.a == 0) return;
            unsigned char* p        = pix_ptr(x, y);
            const color_type colour = c;
            if constexpr(mixes)
            {
                // Stretches of full cover are filled or mixed as runs.
                const std::uint16_t k     = mix_factor(colour);
                const std::uint16_t ks[4] = {k, k, k, k};
                const unsigned keep       = 255u - colour.a;
                for(unsigned i = 0; i < len;)
                {
                    const unsigned cover = covers[i];
                    if(cover == 255)
                    {
                        unsigned j = i + 1;
                        while(j < len && covers[j] == 255) ++j;
                        if(keep == 0)
                            std::memset(p + i, colour.v, j - i);
                        else
                            detail::mix_run(p + i, j - i, ks, keep);
                        i = j;
                        continue;
                    }
                    if(cover) Blender::blend_pixel(p + i, colour, cover);
                    ++i;
                }
                return;
            }
            for(unsigned i = 0; i < len; ++i, ++p)
            {
                const unsigned cover = covers[i];
                if((colour.a & cover) == 255)
                    *p = colour.v;
                else if(cover)
                    Blender::blend_pixel(p, colour, cover);
            }
        }

        /// Blends colors[i] into pixel x + i of row y with covers[i] or, when
        /// covers is null, with cover for every pixel.
        void blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const cover_type* covers,
                               cover_type cover)
        {
            unsigned char* p = pix_ptr(x, y);
            for(unsigned i = 0; i < len; ++i, ++p)
            {
                const unsigned k    = covers ? covers[i] : cover;
                const color_type& c = colors[i];
                if((c.a & k) == 255)
                    *p = c.v;
                else if(c.a && k)
                    Blender::blend_pixel(p, c, k);
            }
        }

        /// Writes colors[i].v into pixel x + i of row y.
        void copy_color_hspan(int x, int y, unsigned len, const color_type* colors)
        {
            unsigned char* p = pix_ptr(x, y);
            for(unsigned i = 0; i < len; ++i) p[i] = colors[i].v;
        }

    private:
        unsigned char* pix_ptr(int x, int y) const { return rbuf->row(unsigned(y)) + x; }

        // The gray source-over under full cover is the mix of tuk_span_blend.h.
        static constexpr bool mixes = std::is_same<Blender, blender_gray>::value;
        // Its factor: v a + 128.
        static std::uint16_t mix_factor(const color_type& c)
        {
            return static_cast<std::uint16_t>(c.v * c.a + 128);
        }

        row_ptr_cache<unsigned char>* rbuf; // not owned
    };

    /// One gray byte per pixel.
    using pixfmt_gray8 = pixfmt_alpha_blend_gray<blender_gray>;
}

#endif
