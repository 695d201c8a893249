/// \file
/// The 3-byte pixel format: reads and writes pixels of three 8-bit channels
/// in a component order (B, G, R for the frame buffer) and blends a colour
/// into them with a coverage value. Pixel (x, y) occupies the three bytes at
/// rbuf.row(y) + 3 * x; the pixel format does no clipping (renderer_base does).
/// pixfmt_bgr24 and pixfmt_rgb24 name the two orders; the 32-bit and gray
/// formats are in tuk_pixfmt_rgba.h and tuk_pixfmt_gray.h.
#ifndef TUK_PIXEL_FORMATS_RGB_H
#define TUK_PIXEL_FORMATS_RGB_H

#include "tuk_color_rgba.h"
#include "tuk_rendering_buffer.h"
#include "tuk_span_blend.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tuk
{
    /// Byte positions of the channels inside a pixel stored B, G, R.
    struct order_bgr
    {
        /// The byte of each channel.
        enum
        {
            B = 0, ///< byte of blue
            G = 1, ///< byte of green
            R = 2  ///< byte of red
        };
    };
    /// Byte positions of the channels inside a pixel stored R, G, B.
    struct order_rgb
    {
        /// The byte of each channel.
        enum
        {
            R = 0, ///< byte of red
            G = 1, ///< byte of green
            B = 2  ///< byte of blue
        };
    };

    /// Blends a colour into one 3-byte pixel whose channels lie as Order says.
    template <class ColorT, class Order> struct blender_rgb
    {
        /// The colour blended.
        using color_type = ColorT;
        /// The channel order.
        using order_type = Order;

        /// s = s + ((v - s) * alpha >> 8) per channel, alpha 0..255: the result
        /// lies between s and v and rounds toward negative infinity.
        static void blend_pixel(unsigned char* p, const color_type& c, unsigned alpha)
        {
            int a       = int(alpha);
            int r       = p[Order::R];
            int g       = p[Order::G];
            int b       = p[Order::B];
            p[Order::R] = static_cast<unsigned char>(r + (((int(c.r) - r) * a) >> 8));
            p[Order::G] = static_cast<unsigned char>(g + (((int(c.g) - g) * a) >> 8));
            p[Order::B] = static_cast<unsigned char>(b + (((int(c.b) - b) * a) >> 8));
        }
    };

    /// Reads, writes and blends pixels of three 8-bit channels; pixel (x, y) is the 3 bytes at row(y) + 3 x. No clipping.
    template <class Blender> class pixel_formats_rgb
    {
    public:
        /// The blender of one pixel.
        using blender_type = Blender;
        /// The colour type blended.
        using color_type = typename Blender::color_type;
        /// The channel order.
        using order_type = typename Blender::order_type;

        /// One cover, 0 (not covered) to 255 (fully covered).
        using cover_type = unsigned char;

        /// The size of a pixel.
        enum
        {
            pixel_bytes = 3 ///< bytes per pixel
        };

        /// Draws into rb, which must outlive the pixel format.
        explicit pixel_formats_rgb(row_ptr_cache<unsigned char>& rb) : rbuf(&rb) {}

        /// Width of the buffer in pixels.
        unsigned width() const { return rbuf->width(); }
        /// Height of the buffer in pixels.
        unsigned height() const { return rbuf->height(); }

        /// The buffer drawn into.
        row_ptr_cache<unsigned char>& buffer() const { return *rbuf; }

        /// The colour of pixel (x, y), opaque.
        color_type pixel(int x, int y) const
        {
            const unsigned char* p = pix_ptr(x, y);
            return color_type(p[order_type::R], p[order_type::G], p[order_type::B], 255);
        }
        /// Writes c into pixel (x, y); c.a plays no part.
        void copy_pixel(int x, int y, const color_type& c) { copy_pixel(pix_ptr(x, y), c); }
        /// Blends c into pixel (x, y) at cover (alpha = c.a * (cover + 1) / 256, as blend_span).
        void blend_pixel(int x, int y, const color_type& c, cover_type cover)
        {
            blend_color_hspan(x, y, 1, &c, nullptr, cover);
        }

        /// Writes c into len pixels; c.a plays no part.
        void copy_run(int x, int y, unsigned len, const color_type& c) { fill_pixels(pix_ptr(x, y), len, c); }

        /// Blends c into len pixels from (x, y) with one cover, 0 to 255 (alpha = c.a * (cover + 1) / 256).
        void blend_run(int x, int y, unsigned len, const color_type& c, unsigned char cover)
        {
            if(c.a == 0) return;
            unsigned char* p = pix_ptr(x, y);
            unsigned alpha   = (unsigned(c.a) * (unsigned(cover) + 1)) >> 8;
            if(alpha == 255)
            {
                fill_pixels(p, len, c);
                return;
            }
            // A local copy: stores through p cannot change it, so the
            // channels stay in registers.
            const color_type colour = c;
            for(unsigned i = 0; i < len; ++i, p += pixel_bytes) Blender::blend_pixel(p, colour, alpha);
        }

        /// Blends c into len pixels from (x, y), pixel i with covers[i], 0 to 255.
        void blend_span(int x, int y, unsigned len, const color_type& c, const unsigned char* covers)
        {
            if(c.a == 0) return;
            unsigned char* p = pix_ptr(x, y);
            // Spans of four pixels or more (glyph masks of larger text) go
            // through the SSE2 blend; shorter ones stay inline below.
            if constexpr(std::is_same<Blender, blender_rgb<rgba8, order_type>>::value)
                if(len >= 4)
                {
                    unsigned char pattern[pixel_bytes];
                    copy_pixel(pattern, c);
                    detail::blend_rgb_span(p, len, pattern, c.a, covers);
                    return;
                }
            const color_type colour = c;
            for(unsigned i = 0; i < len; ++i, p += pixel_bytes)
            {
                unsigned alpha = (unsigned(colour.a) * (unsigned(covers[i]) + 1)) >> 8;
                if(alpha == 255)
                    copy_pixel(p, colour);
                else
                    Blender::blend_pixel(p, colour, alpha);
            }
        }

        /// Blends colors[i] into pixel x + i of row y with covers[i] or, when
        /// covers is null, with cover for every pixel (alpha as blend_span).
        void blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const cover_type* covers,
                               cover_type cover)
        {
            unsigned char* p = pix_ptr(x, y);
            for(unsigned i = 0; i < len; ++i, p += pixel_bytes)
            {
                const color_type& c = colors[i];
                unsigned alpha      = (unsigned(c.a) * (unsigned(covers ? covers[i] : cover) + 1)) >> 8;
                if(alpha == 255)
                    copy_pixel(p, c);
                else if(alpha)
                    Blender::blend_pixel(p, c, alpha);
            }
        }

        /// Writes colors[i] into pixel x + i of row y; opacity plays no part.
        void copy_color_hspan(int x, int y, unsigned len, const color_type* colors)
        {
            unsigned char* p = pix_ptr(x, y);
            for(unsigned i = 0; i < len; ++i, p += pixel_bytes) copy_pixel(p, colors[i]);
        }

    private:
        unsigned char* pix_ptr(int x, int y) const { return rbuf->row(unsigned(y)) + x * pixel_bytes; }

        static void copy_pixel(unsigned char* p, const color_type& c)
        {
            p[order_type::R] = c.r;
            p[order_type::G] = c.g;
            p[order_type::B] = c.b;
        }

        // The opaque fill of a run, the most frequent write. Eight pixels
        // are 24 bytes: on a little-endian machine they go out as three
        // 64-bit words built in registers (a pattern assembled in memory with
        // byte stores and read back as wide words would stall every run).
        // Runs of 16 pixels or more store their first 16 pixels unaligned,
        // step to a 16-byte boundary, store 16 pixels as three aligned
        // 16-byte words at a time (unaligned wide stores split cache lines)
        // and end with the last 16 pixels unaligned; runs of 8 to 15 pixels
        // likewise with 8 pixels of 64-bit words. The stores that overlap
        // write the same bytes twice: no pixel is stepped one by one.
        static void fill_pixels(unsigned char* p, unsigned len, const color_type& c)
        {
            const color_type colour = c;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            if(len >= 8)
            {
                const std::uint64_t px = std::uint64_t(c.r) << (8 * order_type::R) |
                                         std::uint64_t(c.g) << (8 * order_type::G) |
                                         std::uint64_t(c.b) << (8 * order_type::B);
                const std::uint64_t w0 = px | px << 24 | px << 48;
                const std::uint64_t w1 = px >> 16 | px << 8 | px << 32 | px << 56;
                const std::uint64_t w2 = px >> 8 | px << 16 | px << 40;
#if defined(__SSE2__)
                if(len >= 16)
                {
                    const __m128i v0 = _mm_set_epi64x(static_cast<long long>(w1), static_cast<long long>(w0));
                    const __m128i v1 = _mm_set_epi64x(static_cast<long long>(w0), static_cast<long long>(w2));
                    const __m128i v2 = _mm_set_epi64x(static_cast<long long>(w2), static_cast<long long>(w1));
                    unsigned char* const end = p + std::size_t(len) * pixel_bytes;
                    store48(p, v0, v1, v2);
                    // 3 * 11 = 1 (mod 16): the pixels to step before p is aligned.
                    const unsigned lead =
                        unsigned((16 - (reinterpret_cast<std::uintptr_t>(p) & 15)) * 11) & 15;
                    len -= lead;
                    p += lead * pixel_bytes;
                    for(; len >= 16; len -= 16, p += 16 * pixel_bytes)
                    {
                        _mm_store_si128(reinterpret_cast<__m128i*>(p), v0);
                        _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), v1);
                        _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), v2);
                    }
                    if(len) store48(end - 16 * pixel_bytes, v0, v1, v2);
                    return;
                }
#endif
                unsigned char* const end = p + std::size_t(len) * pixel_bytes;
                for(; len >= 8; len -= 8, p += 8 * pixel_bytes) store24(p, w0, w1, w2);
                if(len) store24(end - 8 * pixel_bytes, w0, w1, w2);
                return;
            }
#endif
            for(; len; --len, p += pixel_bytes) copy_pixel(p, colour);
        }

        // Eight pixels of the fill's pattern.
        static void store24(unsigned char* p, std::uint64_t w0, std::uint64_t w1, std::uint64_t w2)
        {
            std::memcpy(p, &w0, 8);
            std::memcpy(p + 8, &w1, 8);
            std::memcpy(p + 16, &w2, 8);
        }
#if defined(__SSE2__)
        // Sixteen pixels of the fill's pattern, unaligned.
        static void store48(unsigned char* p, __m128i v0, __m128i v1, __m128i v2)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), v1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), v2);
        }
#endif

        row_ptr_cache<unsigned char>* rbuf; // not owned
    };

    /// Bytes B, G, R: the frame buffer's format.
    using pixfmt_bgr24 = pixel_formats_rgb<blender_rgb<rgba8, order_bgr>>;
    /// Bytes R, G, B.
    using pixfmt_rgb24 = pixel_formats_rgb<blender_rgb<rgba8, order_rgb>>;
}

#endif
