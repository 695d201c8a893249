/// \file
/// Image sources: read access to the pixels of a rendering buffer in one of
/// the library's byte layouts, for the image pattern span generator. Each
/// source knows its layout (channel order, straight or premultiplied alpha,
/// one, three or four bytes a pixel) and answers a pixel as a straight rgba8
/// colour or as premultiplied channels on the common scale 0..65025
/// (255 * 255: a straight channel times its opacity, opacity times 255), so
/// that filters weigh colours by opacity without losing precision.
///
/// Callers pass only coordinates inside the buffer; the span generator
/// guarantees that for every transform.
#ifndef TUK_IMAGE_SOURCE_H
#define TUK_IMAGE_SOURCE_H

#include "tuk_color_rgba.h"
#include "tuk_premultiplied_span.h"
#include "tuk_rendering_buffer.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-pixel reads and sums of the image filters are small functions
// that the filter loops must inline to run at speed, which compilers do not
// always do by themselves inside the loops' lambdas.
#if defined(__GNUC__) || defined(__clang__)
/// Forces a small helper of the paints' inner loops inline.
#define TUK_PAINT_INLINE __attribute__((always_inline)) inline
#else
/// Forces a small helper of the paints' inner loops inline.
#define TUK_PAINT_INLINE inline
#endif

namespace tuk
{
    namespace detail
    {
        // round(v * 255 / a) for v, a <= 255 without a division:
        // ((510 v + a) * factor[a]) >> 26 with factor[a] = ceil(2^26 / (2 a)),
        // exact for every v and a (the numerator stays below 2^17).
        struct unpremultiply_factors
        {
            std::uint32_t factor[256];
            constexpr unpremultiply_factors() : factor()
            {
                for(unsigned a = 1; a < 256; ++a) factor[a] = ((1u << 26) + 2 * a - 1) / (2 * a);
            }
        };
        inline constexpr unpremultiply_factors unpremultiply_table{};

        // A premultiplied channel v of opacity a > 0 made straight, saturated.
        inline unsigned unpremultiply_channel(unsigned v, unsigned a)
        {
            const unsigned c = unsigned((std::uint64_t(510u * v + a) * unpremultiply_table.factor[a]) >> 26);
            return c > 255u ? 255u : c;
        }

        // The premultiplied channel v of opacity 0 < a < 255 as pixel()
        // makes it straight, times a again: a * unpremultiply_channel(v, a).
        TUK_PAINT_INLINE std::uint16_t repremultiply_channel(unsigned v, unsigned a, std::uint32_t factor)
        {
            unsigned c = unsigned((std::uint64_t(510u * v + a) * factor) >> 26);
            c          = c > 255u ? 255u : c;
            return static_cast<std::uint16_t>(c * a);
        }

        // repremultiply_channel(v, a) at [a * 256 + v] for every byte pair (0 for
        // a = 0, 255 v for a = 255), built at the first call; compiled inside the library.
        const std::uint16_t* repremultiply_table();
    }

    /// Premultiplied channels of one pixel on the scale 0..65025.
    struct premultiplied_pixel
    {
        unsigned r; ///< red times opacity, 0 .. 65025
        unsigned g; ///< green times opacity, 0 .. 65025
        unsigned b; ///< blue times opacity, 0 .. 65025
        unsigned a; ///< opacity times 255, 0 .. 65025
    };

    /// Pixels of four bytes at the positions Order::R, G, B, A; Premultiplied: colour stored times opacity.
    template <class Order, bool Premultiplied> class image_source_rgba32
    {
    public:
        /// The byte order of a pixel.
        using order_type = Order;
        /// Whether the pixels hold premultiplied colour.
        static constexpr bool premultiplied_pixels = Premultiplied;

        /// Reads rb, which must outlive the source.
        explicit image_source_rgba32(const row_ptr_cache<unsigned char>& rb) :
                m_rbuf(&rb), m_wide(Premultiplied ? detail::repremultiply_table() : nullptr)
        {
        }
        /// Width in pixels.
        unsigned width() const { return m_rbuf->width(); }
        /// Height in pixels.
        unsigned height() const { return m_rbuf->height(); }

        /// The straight colour of pixel (x, y).
        TUK_PAINT_INLINE rgba8 pixel(int x, int y) const
        {
            const unsigned char* p = at(x, y);
            if(!Premultiplied) return rgba8(p[Order::R], p[Order::G], p[Order::B], p[Order::A]);
            const unsigned a = p[Order::A];
            if(a == 0) return rgba8(0, 0, 0, 0);
            if(a == 255) return rgba8(p[Order::R], p[Order::G], p[Order::B], 255);
            return rgba8(detail::unpremultiply_channel(p[Order::R], a),
                         detail::unpremultiply_channel(p[Order::G], a),
                         detail::unpremultiply_channel(p[Order::B], a), a);
        }

        /// The premultiplied channels of pixel (x, y) on the scale 0..65025.
        TUK_PAINT_INLINE premultiplied_pixel premultiplied(int x, int y) const
        {
            const unsigned char* p = at(x, y);
            const unsigned a       = p[Order::A];
            if(Premultiplied)
                return {unsigned(p[Order::R]) * 255u, unsigned(p[Order::G]) * 255u,
                        unsigned(p[Order::B]) * 255u, a * 255u};
            return {unsigned(p[Order::R]) * a, unsigned(p[Order::G]) * a, unsigned(p[Order::B]) * a,
                    a * 255u};
        }

        /// The channels of premultiplied() in pairs, each in a 32-bit half:
        /// red (low) with blue (high) in *rb, green with opacity in *ga.
        TUK_PAINT_INLINE void premultiplied_pairs(int x, int y, std::uint64_t* rb, std::uint64_t* ga) const
        {
            const unsigned char* p = at(x, y);
            const std::uint64_t a  = p[Order::A];
            if(Premultiplied)
            {
                *rb = ((std::uint64_t(p[Order::B]) << 32) | p[Order::R]) * 255u;
                *ga = ((a << 32) | p[Order::G]) * 255u;
            }
            else
            {
                *rb = ((std::uint64_t(p[Order::B]) << 32) | p[Order::R]) * a;
                *ga = ((std::uint64_t(255u) << 32) | p[Order::G]) * a;
            }
        }

        /// pixel() premultiplied on the scale 0..65025 (premultiply_wide(pixel(x, y))).
        TUK_PAINT_INLINE rgba16_pre premultiplied_wide(int x, int y) const
        {
            const unsigned char* p = at(x, y);
            const unsigned a       = p[Order::A];
            if(Premultiplied && a != 255)
            {
                // Made straight as pixel() does, times a again (a table row).
                const std::uint16_t* row = m_wide + a * 256;
                return {row[p[Order::R]], row[p[Order::G]], row[p[Order::B]],
                        static_cast<std::uint16_t>(255u * a)};
            }
#if defined(__SSE2__)
            // The four bytes as 16-bit lanes in the order r, g, b, a, times
            // 255 (opaque premultiplied) or times (a, a, a, 255) (straight).
            constexpr int perm = int(Order::R) | int(Order::G) << 2 | int(Order::B) << 4 | int(Order::A) << 6;
            std::uint32_t word;
            std::memcpy(&word, p, sizeof(word));
            const __m128i v = _mm_shufflelo_epi16(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128()), perm);
            __m128i factor = _mm_set1_epi16(255);
            if(!Premultiplied)
                factor = _mm_or_si128(
                    _mm_and_si128(_mm_shufflelo_epi16(v, 0xFF), _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1)),
                    _mm_set_epi16(0, 0, 0, 0, 255, 0, 0, 0));
            rgba16_pre out;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(&out), _mm_mullo_epi16(v, factor));
            return out;
#else
            const unsigned k = Premultiplied ? 255u : a;
            return {static_cast<std::uint16_t>(p[Order::R] * k), static_cast<std::uint16_t>(p[Order::G] * k),
                    static_cast<std::uint16_t>(p[Order::B] * k), static_cast<std::uint16_t>(255u * a)};
#endif
        }

        /// The four bytes of pixel (x, y).
        const unsigned char* pixel_bytes(int x, int y) const { return at(x, y); }

    private:
        const unsigned char* at(int x, int y) const { return m_rbuf->row(unsigned(y)) + 4 * x; }
        const row_ptr_cache<unsigned char>* m_rbuf; // not owned
        const std::uint16_t* m_wide;                // repremultiply_table() for premultiplied pixels
    };

    /// Opaque pixels of three bytes at the positions Order::R, G, B.
    template <class Order> class image_source_rgb24
    {
    public:
        /// Reads rb, which must outlive the source.
        explicit image_source_rgb24(const row_ptr_cache<unsigned char>& rb) : m_rbuf(&rb) {}
        /// Width in pixels.
        unsigned width() const { return m_rbuf->width(); }
        /// Height in pixels.
        unsigned height() const { return m_rbuf->height(); }

        /// The colour of pixel (x, y), opaque.
        TUK_PAINT_INLINE rgba8 pixel(int x, int y) const
        {
            const unsigned char* p = at(x, y);
            return rgba8(p[Order::R], p[Order::G], p[Order::B], 255);
        }
        /// The channels of pixel (x, y) on the scale 0..65025.
        TUK_PAINT_INLINE premultiplied_pixel premultiplied(int x, int y) const
        {
            const unsigned char* p = at(x, y);
            return {unsigned(p[Order::R]) * 255u, unsigned(p[Order::G]) * 255u, unsigned(p[Order::B]) * 255u,
                    65025u};
        }
        /// The channels of premultiplied() in pairs, each in a 32-bit half:
        /// red (low) with blue (high) in *rb, green with opacity in *ga.
        TUK_PAINT_INLINE void premultiplied_pairs(int x, int y, std::uint64_t* rb, std::uint64_t* ga) const
        {
            const unsigned char* p = at(x, y);
            *rb                    = ((std::uint64_t(p[Order::B]) << 32) | p[Order::R]) * 255u;
            *ga                    = ((std::uint64_t(255u) << 32) | p[Order::G]) * 255u;
        }

        /// pixel() premultiplied on the scale 0..65025.
        TUK_PAINT_INLINE rgba16_pre premultiplied_wide(int x, int y) const
        {
            const unsigned char* p = at(x, y);
            return {static_cast<std::uint16_t>(p[Order::R] * 255u),
                    static_cast<std::uint16_t>(p[Order::G] * 255u),
                    static_cast<std::uint16_t>(p[Order::B] * 255u), 65025};
        }

    private:
        const unsigned char* at(int x, int y) const { return m_rbuf->row(unsigned(y)) + 3 * x; }
        const row_ptr_cache<unsigned char>* m_rbuf; // not owned
    };

    /// Opaque grey pixels of one byte (grey g reads as the colour g, g, g).
    class image_source_gray8
    {
    public:
        /// Reads rb, which must outlive the source.
        explicit image_source_gray8(const row_ptr_cache<unsigned char>& rb) : m_rbuf(&rb) {}
        /// Width in pixels.
        unsigned width() const { return m_rbuf->width(); }
        /// Height in pixels.
        unsigned height() const { return m_rbuf->height(); }

        /// The grey of pixel (x, y) as an opaque colour.
        TUK_PAINT_INLINE rgba8 pixel(int x, int y) const
        {
            const unsigned v = m_rbuf->row(unsigned(y))[x];
            return rgba8(v, v, v, 255);
        }
        /// The channels of pixel (x, y) on the scale 0..65025.
        TUK_PAINT_INLINE premultiplied_pixel premultiplied(int x, int y) const
        {
            const unsigned v = unsigned(m_rbuf->row(unsigned(y))[x]) * 255u;
            return {v, v, v, 65025u};
        }
        /// The channels of premultiplied() in pairs, each in a 32-bit half:
        /// red (low) with blue (high) in *rb, green with opacity in *ga.
        TUK_PAINT_INLINE void premultiplied_pairs(int x, int y, std::uint64_t* rb, std::uint64_t* ga) const
        {
            const std::uint64_t v = m_rbuf->row(unsigned(y))[x];
            *rb                   = ((v << 32) | v) * 255u;
            *ga                   = ((std::uint64_t(255u) << 32) | v) * 255u;
        }

        /// pixel() premultiplied on the scale 0..65025.
        TUK_PAINT_INLINE rgba16_pre premultiplied_wide(int x, int y) const
        {
            const auto v = static_cast<std::uint16_t>(m_rbuf->row(unsigned(y))[x] * 255u);
            return {v, v, v, 65025};
        }

    private:
        const row_ptr_cache<unsigned char>* m_rbuf; // not owned
    };
}

#endif
