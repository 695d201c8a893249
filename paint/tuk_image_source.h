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
#include "tuk_rendering_buffer.h"

#include <cstdint>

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
        /// Reads rb, which must outlive the source.
        explicit image_source_rgba32(const row_ptr_cache<unsigned char>& rb) : m_rbuf(&rb) {}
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

    private:
        const unsigned char* at(int x, int y) const { return m_rbuf->row(unsigned(y)) + 4 * x; }
        const row_ptr_cache<unsigned char>* m_rbuf; // not owned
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

    private:
        const row_ptr_cache<unsigned char>* m_rbuf; // not owned
    };
}

#endif
