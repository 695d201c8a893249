/// \file
/// Clipping to any shape: an alpha mask is an 8-bit buffer of one byte a
/// pixel (0: clipped away, 255: drawn in full), usually a gray8 buffer into
/// which the clip path was rendered with the rasterizer, so its edges are
/// anti-aliased. pixfmt_amask_adaptor wraps any pixel format and multiplies
/// every cover handed to it by the mask's value at that pixel, so whatever
/// is drawn through it (a solid fill, a paint, any compositing operator of
/// the format) is clipped to the mask. Pixels outside the mask's buffer are
/// clipped away. intersect_alpha_masks intersects two clips.
///
/// The product of a cover c and a mask value m is c * m / 255 rounded to
/// the nearest level; 255 leaves a cover unchanged, 0 removes it.
#ifndef TUK_ALPHA_MASK_H
#define TUK_ALPHA_MASK_H

#include "tuk_pod_array.h"
#include "tuk_rendering_buffer.h"

namespace tuk
{
    namespace detail
    {
        // c * m / 255 rounded to nearest, exactly, for c, m in 0..255.
        inline unsigned char multiply_cover(unsigned c, unsigned m)
        {
            const unsigned t = c * m + 128u;
            return static_cast<unsigned char>((t + (t >> 8)) >> 8);
        }
    }

    /// An 8-bit mask read from a buffer of one byte a pixel; outside the buffer it is 0.
    class alpha_mask_gray8
    {
    public:
        /// Reads rb, which must outlive the mask.
        explicit alpha_mask_gray8(const row_ptr_cache<unsigned char>& rb) : m_rbuf(&rb) {}

        /// Reads rb from now on.
        void attach(const row_ptr_cache<unsigned char>& rb) { m_rbuf = &rb; }

        /// The mask's value at pixel (x, y), 0 outside the buffer.
        unsigned char pixel(int x, int y) const
        {
            if(x < 0 || y < 0 || unsigned(x) >= m_rbuf->width() || unsigned(y) >= m_rbuf->height()) return 0;
            return m_rbuf->row(unsigned(y))[x];
        }

        /// Multiplies covers[i] by the mask at (x + i, y) for i < len.
        void combine_hspan(int x, int y, unsigned char* covers, unsigned len) const
        {
            const long long w = m_rbuf->width();
            if(y < 0 || unsigned(y) >= m_rbuf->height())
            {
                for(unsigned i = 0; i < len; ++i) covers[i] = 0;
                return;
            }
            const unsigned char* row = m_rbuf->row(unsigned(y));
            for(unsigned i = 0; i < len; ++i)
            {
                const long long px = static_cast<long long>(x) + i;
                covers[i]          = px >= 0 && px < w ? detail::multiply_cover(covers[i], row[px]) : 0;
            }
        }

        /// Writes into covers the mask at (x + i, y) times cover, for i < len.
        void fill_hspan(int x, int y, unsigned char* covers, unsigned len, unsigned char cover) const
        {
            for(unsigned i = 0; i < len; ++i) covers[i] = cover;
            combine_hspan(x, y, covers, len);
        }

    private:
        const row_ptr_cache<unsigned char>* m_rbuf; // not owned
    };

    /// A pixel format that draws through PixFmt with every cover multiplied by an AlphaMask.
    ///
    /// It offers what renderer_base, the solid scanline renderer and
    /// renderer_scanline_aa ask of a pixel format. A copy through the mask
    /// becomes a blend with the mask as cover, so the clip's anti-aliased edge
    /// stays soft.
    template <class PixFmt, class AlphaMask> class pixfmt_amask_adaptor
    {
    public:
        /// The pixel format drawn through.
        using pixfmt_type = PixFmt;
        /// The colour type of the pixel format.
        using color_type = typename PixFmt::color_type;
        /// A cover, 0 to 255.
        using cover_type = unsigned char;

        /// Draws into pf clipped by mask; both must outlive the adaptor.
        pixfmt_amask_adaptor(pixfmt_type& pf, const AlphaMask& mask) : m_pixf(&pf), m_mask(&mask) {}

        /// Width of the buffer in pixels.
        unsigned width() const { return m_pixf->width(); }
        /// Height of the buffer in pixels.
        unsigned height() const { return m_pixf->height(); }
        /// The pixel format drawn through.
        pixfmt_type& pixfmt() { return *m_pixf; }

        /// Writes c into len pixels from (x, y), as far as the mask lets it.
        void copy_run(int x, int y, unsigned len, const color_type& c)
        {
            m_mask->fill_hspan(x, y, covers(len), len, 255);
            m_pixf->blend_span(x, y, len, c, m_covers.data());
        }

        /// Blends c into len pixels from (x, y) with one cover times the mask.
        void blend_run(int x, int y, unsigned len, const color_type& c, cover_type cover)
        {
            m_mask->fill_hspan(x, y, covers(len), len, cover);
            m_pixf->blend_span(x, y, len, c, m_covers.data());
        }

        /// Blends c into len pixels from (x, y), pixel i with covers_in[i] times the mask.
        void blend_span(int x, int y, unsigned len, const color_type& c, const cover_type* covers_in)
        {
            cover_type* cv = covers(len);
            for(unsigned i = 0; i < len; ++i) cv[i] = covers_in[i];
            m_mask->combine_hspan(x, y, cv, len);
            m_pixf->blend_span(x, y, len, c, cv);
        }

        /// Blends colors[i] into pixel (x + i, y) with its cover (covers_in[i], or cover when covers_in is null) times the mask.
        void blend_color_hspan(int x, int y, unsigned len, const color_type* colors,
                               const cover_type* covers_in, cover_type cover)
        {
            cover_type* cv = covers(len);
            if(covers_in)
            {
                for(unsigned i = 0; i < len; ++i) cv[i] = covers_in[i];
                m_mask->combine_hspan(x, y, cv, len);
            }
            else
                m_mask->fill_hspan(x, y, cv, len, cover);
            m_pixf->blend_color_hspan(x, y, len, colors, cv, 255);
        }

        /// Writes colors[i] into pixel (x + i, y) as far as the mask lets it.
        void copy_color_hspan(int x, int y, unsigned len, const color_type* colors)
        {
            m_mask->fill_hspan(x, y, covers(len), len, 255);
            m_pixf->blend_color_hspan(x, y, len, colors, m_covers.data(), 255);
        }

    private:
        cover_type* covers(unsigned len)
        {
            if(len > m_covers.capacity()) m_covers.capacity(((len + 255) >> 8) << 8, 0);
            return m_covers.data();
        }

        pixfmt_type* m_pixf;            // not owned
        const AlphaMask* m_mask;        // not owned
        pod_array<cover_type> m_covers; // one span's covers; only grows
    };

    /// Intersects two clips: every pixel of dst becomes dst * src / 255
    /// (rounded); pixels of dst outside src become 0.
    inline void intersect_alpha_masks(row_ptr_cache<unsigned char>& dst,
                                      const row_ptr_cache<unsigned char>& src)
    {
        for(unsigned y = 0; y < dst.height(); ++y)
        {
            unsigned char* d = dst.row(y);
            if(y >= src.height())
            {
                for(unsigned x = 0; x < dst.width(); ++x) d[x] = 0;
                continue;
            }
            const unsigned char* s = src.row(y);
            for(unsigned x = 0; x < dst.width(); ++x)
                d[x] = x < src.width() ? detail::multiply_cover(d[x], s[x]) : 0;
        }
    }
}

#endif
