/// \file
/// The 32-bit pixel formats: four 8-bit channels per pixel in one of four
/// byte orders, with straight or premultiplied alpha. A format is a byte
/// order (order_rgba, order_argb, order_abgr, order_bgra: where each channel
/// lies inside the pixel) plus a blender (the alpha convention); the
/// arithmetic is written once here and the eight formats are type names.
///
/// Colours handed in are always straight rgba8 (as the colour type of every
/// renderer); a premultiplied format premultiplies them on the way in and
/// pixel() gives them back straight. Covers are 0..255, 255 a fully covered
/// pixel. Source-over is exactly rounded: each channel is the formula in
/// double precision rounded to the nearest byte.
///
/// Pixel (x, y) occupies the four bytes at rbuf.row(y) + 4 * x; the pixel
/// format does no clipping (renderer_base does).
#ifndef TUK_PIXFMT_RGBA_H
#define TUK_PIXFMT_RGBA_H

#include "tuk_color_rgba.h"
#include "tuk_premultiplied_span.h"
#include "tuk_rendering_buffer.h"
#include "tuk_span_blend.h"

#include <cstdint>
#include <cstring>

namespace tuk
{
    /// Bytes R, G, B, A.
    struct order_rgba
    {
        enum
        {
            R = 0, ///< the red byte
            G = 1, ///< the green byte
            B = 2, ///< the blue byte
            A = 3  ///< the opacity byte
        };
    };
    /// Bytes A, R, G, B.
    struct order_argb
    {
        enum
        {
            A = 0, ///< the opacity byte
            R = 1, ///< the red byte
            G = 2, ///< the green byte
            B = 3  ///< the blue byte
        };
    };
    /// Bytes A, B, G, R.
    struct order_abgr
    {
        enum
        {
            A = 0, ///< the opacity byte
            B = 1, ///< the blue byte
            G = 2, ///< the green byte
            R = 3  ///< the red byte
        };
    };
    /// Bytes B, G, R, A (Cairo's ARGB32 and most window systems' pixels on a little-endian machine).
    struct order_bgra
    {
        enum
        {
            B = 0, ///< the blue byte
            G = 1, ///< the green byte
            R = 2, ///< the red byte
            A = 3  ///< the opacity byte
        };
    };

    /// Straight alpha: the pixel holds the colour and its opacity apart.
    template <class Order> struct blender_rgba
    {
        /// The colour blended.
        using color_type = rgba8;
        /// The byte order.
        using order_type = Order;
        /// True for formats that store premultiplied colour.
        static constexpr bool premultiplied = false;

        /// Source-over of c at cover (0..255), exactly rounded:
        /// a = as + ad (1 - as), C = (Cs as + Cd ad (1 - as)) / a, with as = c.a * cover.
        static void blend_pixel(unsigned char* p, const color_type& c, unsigned cover)
        {
            using namespace color_math;
            const std::uint64_t src = unsigned(c.a) * cover;        // source alpha, 1 = 255^2
            const std::uint64_t dst = p[Order::A] * (full_2 - src); // destination weight, 1 = 255^3
            const std::uint64_t sum = src * full + dst;             // result alpha, 1 = 255^3
            if(sum == 0) return;                                    // nothing on nothing
            const std::uint64_t half = sum / 2;
            p[Order::R]              = to_byte(unsigned((c.r * src * full + p[Order::R] * dst + half) / sum));
            p[Order::G]              = to_byte(unsigned((c.g * src * full + p[Order::G] * dst + half) / sum));
            p[Order::B]              = to_byte(unsigned((c.b * src * full + p[Order::B] * dst + half) / sum));
            p[Order::A]              = to_byte(div65025(unsigned(sum)));
        }
        /// Stores c as it is.
        static void copy_pixel(unsigned char* p, const color_type& c)
        {
            p[Order::R] = c.r;
            p[Order::G] = c.g;
            p[Order::B] = c.b;
            p[Order::A] = c.a;
        }
        /// The straight colour of a pixel.
        static color_type get_pixel(const unsigned char* p)
        {
            return color_type(p[Order::R], p[Order::G], p[Order::B], p[Order::A]);
        }
        /// blend_pixel of the straight colour c was made from (Cs as = c.r cover).
        static void blend_premultiplied_pixel(unsigned char* p, const rgba16_pre& c, unsigned cover)
        {
            using namespace color_math;
            const std::uint64_t src = std::uint64_t(c.a / 255u) * cover;
            const std::uint64_t dst = (full_2 - src) * p[Order::A];
            const std::uint64_t sum = src * full + dst;
            if(sum == 0) return;
            const std::uint64_t half = sum / 2;
            const std::uint64_t k    = std::uint64_t(cover) * full;
            p[Order::R]              = to_byte(unsigned((c.r * k + p[Order::R] * dst + half) / sum));
            p[Order::G]              = to_byte(unsigned((c.g * k + p[Order::G] * dst + half) / sum));
            p[Order::B]              = to_byte(unsigned((c.b * k + p[Order::B] * dst + half) / sum));
            p[Order::A]              = to_byte(div65025(unsigned(sum)));
        }
        /// Stores the opaque premultiplied c (opacity 65025) as copy_pixel stores its straight colour.
        static void copy_premultiplied_pixel(unsigned char* p, const rgba16_pre& c)
        {
            p[Order::R] = static_cast<unsigned char>(c.r / 255u);
            p[Order::G] = static_cast<unsigned char>(c.g / 255u);
            p[Order::B] = static_cast<unsigned char>(c.b / 255u);
            p[Order::A] = 255;
        }
    };

    /// Premultiplied alpha: each colour channel holds colour times opacity.
    template <class Order> struct blender_rgba_pre
    {
        /// The colour blended (straight; premultiplied here).
        using color_type = rgba8;
        /// The byte order.
        using order_type = Order;
        /// True for formats that store premultiplied colour.
        static constexpr bool premultiplied = true;

        /// Source-over of the straight c at cover (0..255), exactly rounded:
        /// d = Cs as + d (1 - as) for every channel (Cs = 1 for alpha), as = c.a * cover.
        static void blend_pixel(unsigned char* p, const color_type& c, unsigned cover)
        {
            using namespace color_math;
            const unsigned src  = unsigned(c.a) * cover; // 1 = 255^2
            const unsigned keep = full_2 - src;
            p[Order::R]         = to_byte(div65025(c.r * src + p[Order::R] * keep));
            p[Order::G]         = to_byte(div65025(c.g * src + p[Order::G] * keep));
            p[Order::B]         = to_byte(div65025(c.b * src + p[Order::B] * keep));
            p[Order::A]         = to_byte(div65025(full * src + p[Order::A] * keep));
        }
        /// Stores c premultiplied.
        static void copy_pixel(unsigned char* p, const color_type& c)
        {
            using namespace color_math;
            p[Order::R] = to_byte(mul255(c.r, c.a));
            p[Order::G] = to_byte(mul255(c.g, c.a));
            p[Order::B] = to_byte(mul255(c.b, c.a));
            p[Order::A] = c.a;
        }
        /// The straight colour of a pixel (unpremultiplied, rounded).
        static color_type get_pixel(const unsigned char* p)
        {
            return unpremultiply(color_type(p[Order::R], p[Order::G], p[Order::B], p[Order::A]));
        }
        /// blend_pixel of the straight colour c was made from (Cs as = c.r cover).
        static void blend_premultiplied_pixel(unsigned char* p, const rgba16_pre& c, unsigned cover)
        {
            using namespace color_math;
            const unsigned keep = full_2 - (c.a / 255u) * cover;
            p[Order::R]         = to_byte(div65025(c.r * cover + p[Order::R] * keep));
            p[Order::G]         = to_byte(div65025(c.g * cover + p[Order::G] * keep));
            p[Order::B]         = to_byte(div65025(c.b * cover + p[Order::B] * keep));
            p[Order::A]         = to_byte(div65025(c.a * cover + p[Order::A] * keep));
        }
        /// Stores the opaque premultiplied c (opacity 65025) as copy_pixel stores its straight colour.
        static void copy_premultiplied_pixel(unsigned char* p, const rgba16_pre& c)
        {
            p[Order::R] = static_cast<unsigned char>(c.r / 255u);
            p[Order::G] = static_cast<unsigned char>(c.g / 255u);
            p[Order::B] = static_cast<unsigned char>(c.b / 255u);
            p[Order::A] = 255;
        }
    };

    namespace detail
    {
        // Blenders whose full-cover source-over is the mix of tuk_span_blend.h.
        template <class Blender> struct mixes_spans
        {
            static constexpr bool value = false;
        };
        template <class Order> struct mixes_spans<blender_rgba_pre<Order>>
        {
            static constexpr bool value = true;
        };

        // The rgba8 channel (0 r, 1 g, 2 b, 3 a) that lies in byte j of an Order pixel.
        template <class Order> constexpr int channel_at(int j)
        {
            return int(Order::R) == j ? 0 : int(Order::G) == j ? 1 : int(Order::B) == j ? 2 : 3;
        }

        // Pixels p[0..n) of a premultiplied Order format: source-over of the
        // straight colors[i] under full cover.
        template <class Order> inline void mix_colors(unsigned char* p, const rgba8* colors, std::size_t n)
        {
            static const unsigned pos[4] = {unsigned(Order::R), unsigned(Order::G), unsigned(Order::B),
                                            unsigned(Order::A)};
#if defined(__SSE2__)
            constexpr int perm = channel_at<Order>(0) | channel_at<Order>(1) << 2 |
                                 channel_at<Order>(2) << 4 | channel_at<Order>(3) << 6;
            mix_colors_sse2<perm, int(Order::A)>(p, colors, n, pos);
#else
            mix_colors_scalar(p, colors, n, pos);
#endif
        }

        // mix_colors of the straight colours the premultiplied colors[i] were made from.
        template <class Order>
        inline void mix_premultiplied(unsigned char* p, const rgba16_pre* colors, std::size_t n)
        {
            static const unsigned pos[4] = {unsigned(Order::R), unsigned(Order::G), unsigned(Order::B),
                                            unsigned(Order::A)};
#if defined(__SSE2__)
            constexpr int perm = channel_at<Order>(0) | channel_at<Order>(1) << 2 |
                                 channel_at<Order>(2) << 4 | channel_at<Order>(3) << 6;
            mix_premultiplied_sse2<perm>(p, colors, n, pos);
#else
            mix_premultiplied_scalar(p, colors, n, pos);
#endif
        }
    }

    /// Reads, writes and blends 4-byte pixels; pixel (x, y) is the 4 bytes at row(y) + 4 x. No clipping.
    template <class Blender> class pixfmt_alpha_blend_rgba
    {
    public:
        /// The blender of one pixel.
        using blender_type = Blender;
        /// The colour type handed in and out: straight rgba8.
        using color_type = typename Blender::color_type;
        /// The byte order.
        using order_type = typename Blender::order_type;
        /// One cover, 0 (not covered) to 255 (fully covered).
        using cover_type = unsigned char;

        /// The size of a pixel.
        enum
        {
            pixel_bytes = 4 ///< bytes per pixel
        };

        /// Draws into rb, which must outlive the pixel format.
        explicit pixfmt_alpha_blend_rgba(row_ptr_cache<unsigned char>& rb) : rbuf(&rb) {}

        /// Width of the buffer in pixels.
        unsigned width() const { return rbuf->width(); }
        /// Height of the buffer in pixels.
        unsigned height() const { return rbuf->height(); }
        /// The buffer drawn into.
        row_ptr_cache<unsigned char>& buffer() const { return *rbuf; }

        /// The straight colour of pixel (x, y).
        color_type pixel(int x, int y) const { return Blender::get_pixel(pix_ptr(x, y)); }
        /// Writes c into pixel (x, y).
        void copy_pixel(int x, int y, const color_type& c) { Blender::copy_pixel(pix_ptr(x, y), c); }
        /// Blends c into pixel (x, y) at cover (0..255).
        void blend_pixel(int x, int y, const color_type& c, cover_type cover)
        {
            if(c.a && cover) Blender::blend_pixel(pix_ptr(x, y), c, cover);
        }

        /// Writes c, opacity included, into len pixels from (x, y).
        void copy_run(int x, int y, unsigned len, const color_type& c) { fill_pixels(pix_ptr(x, y), len, c); }

        /// Blends c into len pixels from (x, y) with one cover, 0 to 255.
        void blend_run(int x, int y, unsigned len, const color_type& c, cover_type cover)
        {
            if(c.a == 0 || cover == 0) return;
            unsigned char* p = pix_ptr(x, y);
            if((c.a & cover) == 255)
            {
                fill_pixels(p, len, c);
                return;
            }
            if constexpr(detail::mixes_spans<Blender>::value)
            {
                if(cover == 255)
                {
                    std::uint16_t k[4];
                    mix_factors(c, k);
                    detail::mix_run(p, std::size_t(len) * pixel_bytes, k, 255u - c.a);
                    return;
                }
                if(len >= 4)
                {
                    // One partial cover: the exact division, four pixels at a time.
                    const unsigned s = unsigned(c.a) * cover;
                    std::uint32_t k[4];
                    k[order_type::R] = c.r * s + color_math::half_2;
                    k[order_type::G] = c.g * s + color_math::half_2;
                    k[order_type::B] = c.b * s + color_math::half_2;
                    k[order_type::A] = color_math::full * s + color_math::half_2;
                    detail::cover_run(p, len, k, color_math::full_2 - s);
                    return;
                }
            }
            const color_type colour = c; // not reloaded after each store through p
            for(unsigned i = 0; i < len; ++i, p += pixel_bytes) Blender::blend_pixel(p, colour, cover);
        }

        /// Blends c into len pixels from (x, y), pixel i with covers[i], 0 to 255.
        void blend_span(int x, int y, unsigned len, const color_type& c, const cover_type* covers)
        {
            if(c.a == 0) return;
            unsigned char* p = pix_ptr(x, y);
            if constexpr(detail::mixes_spans<Blender>::value)
            {
                // A shape's edge pixels come one by one: blended where they
                // are, the stretches of longer spans apart.
                if(len == 1)
                {
                    const color_type colour = c; // not reloaded after each store through p
                    if(covers[0]) Blender::blend_pixel(p, colour, covers[0]);
                    return;
                }
                blend_stretches(p, len, c, covers);
                return;
            }
            const color_type colour = c;
            for(unsigned i = 0; i < len; ++i, p += pixel_bytes)
            {
                const unsigned cover = covers[i];
                if((colour.a & cover) == 255)
                    Blender::copy_pixel(p, colour);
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
            if constexpr(detail::mixes_spans<Blender>::value)
            {
                if(!covers)
                {
                    if(cover == 255)
                    {
                        detail::mix_colors<order_type>(p, colors, len);
                        return;
                    }
                    if(cover == 0) return;
                }
                else
                {
                    // Stretches of full cover are mixed at once.
                    for(unsigned i = 0; i < len;)
                    {
                        const unsigned k = covers[i];
                        if(k == 255)
                        {
                            unsigned j = i + 1;
                            while(j < len && covers[j] == 255) ++j;
                            detail::mix_colors<order_type>(p + i * pixel_bytes, colors + i, j - i);
                            i = j;
                            continue;
                        }
                        if(k && colors[i].a) Blender::blend_pixel(p + i * pixel_bytes, colors[i], k);
                        ++i;
                    }
                    return;
                }
            }
            for(unsigned i = 0; i < len; ++i, p += pixel_bytes)
            {
                const unsigned k    = covers ? covers[i] : cover;
                const color_type& c = colors[i];
                if((c.a & k) == 255)
                    Blender::copy_pixel(p, c);
                else if(c.a && k)
                    Blender::blend_pixel(p, c, k);
            }
        }

        /// Blends the premultiplied colors[i] (see tuk_premultiplied_span.h)
        /// into pixel x + i of row y with covers[i] or, when covers is null,
        /// with cover for every pixel: the very bytes blend_color_hspan gives
        /// the straight colours they were made from.
        void blend_premultiplied_hspan(int x, int y, unsigned len, const rgba16_pre* colors,
                                       const cover_type* covers, cover_type cover)
        {
            unsigned char* p = pix_ptr(x, y);
            if constexpr(detail::mixes_spans<Blender>::value)
            {
                if(!covers)
                {
                    if(cover == 255)
                    {
                        detail::mix_premultiplied<order_type>(p, colors, len);
                        return;
                    }
                    if(cover == 0) return;
                    for(unsigned i = 0; i < len; ++i, p += pixel_bytes)
                        if(colors[i].a) Blender::blend_premultiplied_pixel(p, colors[i], cover);
                    return;
                }
                // Stretches of full cover are mixed at once.
                for(unsigned i = 0; i < len;)
                {
                    const unsigned k = covers[i];
                    if(k == 255)
                    {
                        unsigned j = i + 1;
                        while(j < len && covers[j] == 255) ++j;
                        detail::mix_premultiplied<order_type>(p + i * pixel_bytes, colors + i, j - i);
                        i = j;
                        continue;
                    }
                    if(k && colors[i].a)
                        Blender::blend_premultiplied_pixel(p + i * pixel_bytes, colors[i], k);
                    ++i;
                }
            }
            else
                for(unsigned i = 0; i < len; ++i, p += pixel_bytes)
                {
                    const unsigned k    = covers ? covers[i] : cover;
                    const rgba16_pre& c = colors[i];
                    if(c.a == color_math::full_2 && k == 255)
                        Blender::copy_premultiplied_pixel(p, c);
                    else if(c.a && k)
                        Blender::blend_premultiplied_pixel(p, c, k);
                }
        }

        /// Writes colors[i] into pixel x + i of row y.
        void copy_color_hspan(int x, int y, unsigned len, const color_type* colors)
        {
            unsigned char* p = pix_ptr(x, y);
            for(unsigned i = 0; i < len; ++i, p += pixel_bytes) Blender::copy_pixel(p, colors[i]);
        }

    private:
        unsigned char* pix_ptr(int x, int y) const { return rbuf->row(unsigned(y)) + x * pixel_bytes; }

        // blend_span of the premultiplied formats: stretches of full cover
        // are filled or mixed as runs (the mix factors made at the first).
        [[gnu::noinline]] static void blend_stretches(unsigned char* p, unsigned len, const color_type& c,
                                                      const cover_type* covers)
        {
            const color_type colour = c;
            std::uint16_t k[4];
            bool factors        = false;
            const unsigned keep = 255u - colour.a;
            for(unsigned i = 0; i < len;)
            {
                const unsigned cover = covers[i];
                if(cover == 255)
                {
                    unsigned j = i + 1;
                    while(j < len && covers[j] == 255) ++j;
                    if(keep == 0)
                        fill_pixels(p + i * pixel_bytes, j - i, colour);
                    else
                    {
                        if(!factors) mix_factors(colour, k);
                        factors = true;
                        detail::mix_run(p + i * pixel_bytes, std::size_t(j - i) * pixel_bytes, k, keep);
                    }
                    i = j;
                    continue;
                }
                if(cover) Blender::blend_pixel(p + i * pixel_bytes, colour, cover);
                ++i;
            }
        }

        // The pixel is built once and stored as one 32-bit word per pixel
        // (with SSE2 four pixels a store, the last four of a run of four or
        // more stored over the ones before them when the run is no multiple of four).
        static void fill_pixels(unsigned char* p, unsigned len, const color_type& c)
        {
            unsigned char pattern[pixel_bytes];
            Blender::copy_pixel(pattern, c);
            std::uint32_t word;
            std::memcpy(&word, pattern, pixel_bytes);
#if defined(__SSE2__)
            if(len >= 4)
            {
                const __m128i four       = _mm_set1_epi32(static_cast<int>(word));
                unsigned char* const end = p + std::size_t(len) * pixel_bytes;
                for(; len >= 4; len -= 4, p += 4 * pixel_bytes)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
                if(len) _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 4 * pixel_bytes), four);
                return;
            }
#endif
            for(; len; --len, p += pixel_bytes) std::memcpy(p, &word, pixel_bytes);
        }

        // The mix factors of c under full cover, by byte: c_j a + 128, and 255 a + 128 for opacity.
        static void mix_factors(const color_type& c, std::uint16_t* k)
        {
            const unsigned a = c.a;
            k[order_type::R] = static_cast<std::uint16_t>(c.r * a + 128);
            k[order_type::G] = static_cast<std::uint16_t>(c.g * a + 128);
            k[order_type::B] = static_cast<std::uint16_t>(c.b * a + 128);
            k[order_type::A] = static_cast<std::uint16_t>(255 * a + 128);
        }

        row_ptr_cache<unsigned char>* rbuf; // not owned
    };

    /// Straight R, G, B, A bytes.
    using pixfmt_rgba32 = pixfmt_alpha_blend_rgba<blender_rgba<order_rgba>>;
    /// Straight A, R, G, B bytes.
    using pixfmt_argb32 = pixfmt_alpha_blend_rgba<blender_rgba<order_argb>>;
    /// Straight A, B, G, R bytes.
    using pixfmt_abgr32 = pixfmt_alpha_blend_rgba<blender_rgba<order_abgr>>;
    /// Straight B, G, R, A bytes.
    using pixfmt_bgra32 = pixfmt_alpha_blend_rgba<blender_rgba<order_bgra>>;

    /// Premultiplied R, G, B, A bytes.
    using pixfmt_rgba32_pre = pixfmt_alpha_blend_rgba<blender_rgba_pre<order_rgba>>;
    /// Premultiplied A, R, G, B bytes.
    using pixfmt_argb32_pre = pixfmt_alpha_blend_rgba<blender_rgba_pre<order_argb>>;
    /// Premultiplied A, B, G, R bytes.
    using pixfmt_abgr32_pre = pixfmt_alpha_blend_rgba<blender_rgba_pre<order_abgr>>;
    /// Premultiplied B, G, R, A bytes: Cairo's ARGB32 and most window systems' pixels on little-endian machines.
    using pixfmt_bgra32_pre = pixfmt_alpha_blend_rgba<blender_rgba_pre<order_bgra>>;
}

#endif
