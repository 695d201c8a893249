/// \file
/// Pixel format conversion between rendering buffers.
///
/// The window system shows, and the image decoder delivers, 32-bit pixels
/// whose bytes are B, G, R, A; a program may draw in any of the shell's pixel
/// formats. color_conv walks the rows two buffers have in common and hands each
/// pair of rows to a row copier, a stateless class chosen at compile time.
///
/// The template arguments of the copiers name byte positions inside a 4-byte
/// pixel: towards the 32-bit layout they say where each channel is written,
/// from the 32-bit layout they say where each channel is read. 16-bit words
/// are read and written as native integers: 5-5-5 keeps blue in bits 0..4,
/// green in bits 5..9, red in bits 10..14 and an alpha flag in bit 15; 5-6-5
/// keeps blue in bits 0..4, green in bits 5..10 and red in bits 11..15.
/// Narrowing is a right shift, widening a plain left shift (low bits zero).
#ifndef TUK_COLOR_CONV_H
#define TUK_COLOR_CONV_H

#include <cstdint>
#include <cstring>

namespace tuk
{
    /// Converts the common top-left rectangle of src into dst, row by row,
    /// through each buffer's own row table (so a bottom-up buffer converts
    /// correctly against a top-down one). Pixels of dst outside the common
    /// rectangle are left alone. RowBuffer is a row_ptr_cache.
    template <class RowBuffer, class CopyRow>
    void color_conv(RowBuffer* dst, const RowBuffer* src, CopyRow copy_row)
    {
        unsigned width  = src->width() < dst->width() ? src->width() : dst->width();
        unsigned height = src->height() < dst->height() ? src->height() : dst->height();
        if(width == 0) return;
        for(unsigned y = 0; y < height; ++y) { copy_row(dst->row(y), src->row(y), width); }
    }

    namespace detail
    {
        // 16-bit pixels need not be aligned in a byte row; memcpy reads and
        // writes them as native integers without alignment assumptions.
        inline unsigned read_word16(const unsigned char* p)
        {
            unsigned short w;
            std::memcpy(&w, p, sizeof(w));
            return w;
        }

        inline void write_word16(unsigned char* p, unsigned w)
        {
            unsigned short value = static_cast<unsigned short>(w);
            std::memcpy(p, &value, sizeof(value));
        }

        // Writes one 4-byte pixel, channel value vI at byte position pI. On a
        // little-endian machine the four bytes go out as one word: byte
        // stores through an unsigned char pointer may alias the source row,
        // so the compiler would otherwise keep them apart (and about three
        // times slower).
        inline void write_pixel32(unsigned char* p, int p1, std::uint32_t v1, int p2, std::uint32_t v2,
                                  int p3, std::uint32_t v3, int p4, std::uint32_t v4)
        {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            const std::uint32_t word = v1 << (8 * p1) | v2 << (8 * p2) | v3 << (8 * p3) | v4 << (8 * p4);
            std::memcpy(p, &word, sizeof(word));
#else
            p[p1] = static_cast<unsigned char>(v1);
            p[p2] = static_cast<unsigned char>(v2);
            p[p3] = static_cast<unsigned char>(v3);
            p[p4] = static_cast<unsigned char>(v4);
#endif
        }
    }

    /// Copies N bytes per pixel unchanged; the rows may overlap.
    template <unsigned N> class color_conv_same
    {
    public:
        /// Converts width pixels of one row from src to dst.
        void operator()(unsigned char* dst, const unsigned char* src, unsigned width) const
        {
            std::memmove(dst, src, static_cast<std::size_t>(width) * N);
        }
    };

    /// 4 bytes to 4 bytes: destination byte k takes source byte I(k+1).
    template <int I1, int I2, int I3, int I4> class color_conv_rgba32
    {
    public:
        /// Converts width pixels of one row from src to dst.
        void operator()(unsigned char* dst, const unsigned char* src, unsigned width) const
        {
            for(unsigned i = 0; i < width; ++i, dst += 4, src += 4)
            {
                detail::write_pixel32(dst, 0, src[I1], 1, src[I2], 2, src[I3], 3, src[I4]);
            }
        }
    };

    /// 5-5-5 word to 4 bytes; R, G, B, A are the destination positions.
    template <int R, int G, int B, int A> class color_conv_rgb555_rgba32
    {
    public:
        /// Converts width pixels of one row from src to dst.
        void operator()(unsigned char* dst, const unsigned char* src, unsigned width) const
        {
            for(unsigned i = 0; i < width; ++i, dst += 4, src += 2)
            {
                unsigned w = detail::read_word16(src);
                detail::write_pixel32(dst, R, ((w >> 10) & 0x1F) << 3, G, ((w >> 5) & 0x1F) << 3, B,
                                      (w & 0x1F) << 3, A, (w & 0x8000) ? 255 : 0);
            }
        }
    };

    /// 5-6-5 word to 4 bytes (opaque); R, G, B, A are the destination positions.
    template <int R, int G, int B, int A> class color_conv_rgb565_rgba32
    {
    public:
        /// Converts width pixels of one row from src to dst.
        void operator()(unsigned char* dst, const unsigned char* src, unsigned width) const
        {
            for(unsigned i = 0; i < width; ++i, dst += 4, src += 2)
            {
                unsigned w = detail::read_word16(src);
                detail::write_pixel32(dst, R, ((w >> 11) & 0x1F) << 3, G, ((w >> 5) & 0x3F) << 2, B,
                                      (w & 0x1F) << 3, A, 255);
            }
        }
    };

    /// 3 bytes read as R, G, B to 4 bytes (opaque); R, G, B, A are the
    /// destination positions.
    template <int R, int G, int B, int A> class color_conv_rgb24_rgba32
    {
    public:
        /// Converts width pixels of one row from src to dst.
        void operator()(unsigned char* dst, const unsigned char* src, unsigned width) const
        {
            for(unsigned i = 0; i < width; ++i, dst += 4, src += 3)
            {
                detail::write_pixel32(dst, R, src[0], G, src[1], B, src[2], A, 255);
            }
        }
    };

    /// 4 bytes to a 5-5-5 word; R, G, B, A are the source positions. The alpha
    /// flag is set from alpha >= 128.
    template <int R, int G, int B, int A> class color_conv_rgba32_rgb555
    {
    public:
        /// Converts width pixels of one row from src to dst.
        void operator()(unsigned char* dst, const unsigned char* src, unsigned width) const
        {
            for(unsigned i = 0; i < width; ++i, dst += 2, src += 4)
            {
                unsigned w = ((unsigned(src[R]) >> 3) << 10) | ((unsigned(src[G]) >> 3) << 5) |
                             (unsigned(src[B]) >> 3) | (src[A] >= 128 ? 0x8000u : 0u);
                detail::write_word16(dst, w);
            }
        }
    };

    /// 4 bytes to a 5-6-5 word, alpha dropped; R, G, B are the source positions.
    template <int R, int G, int B> class color_conv_rgba32_rgb565
    {
    public:
        /// Converts width pixels of one row from src to dst.
        void operator()(unsigned char* dst, const unsigned char* src, unsigned width) const
        {
            for(unsigned i = 0; i < width; ++i, dst += 2, src += 4)
            {
                unsigned w = ((unsigned(src[R]) >> 3) << 11) | ((unsigned(src[G]) >> 2) << 5) |
                             (unsigned(src[B]) >> 3);
                detail::write_word16(dst, w);
            }
        }
    };

    /// 4 bytes to 3 bytes written as R, G, B, alpha dropped; R, G, B are the
    /// source positions.
    template <int R, int G, int B> class color_conv_rgba32_rgb24
    {
    public:
        /// Converts width pixels of one row from src to dst.
        void operator()(unsigned char* dst, const unsigned char* src, unsigned width) const
        {
            for(unsigned i = 0; i < width; ++i, dst += 3, src += 4)
            {
                dst[0] = src[R];
                dst[1] = src[G];
                dst[2] = src[B];
            }
        }
    };
}

#endif
