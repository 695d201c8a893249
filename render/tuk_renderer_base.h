/// \file
/// The base renderer: clips runs and spans of pixels against an inclusive
/// box, (0, 0, width - 1, height - 1) of the pixel format, and hands what is
/// left to the pixel format. It is the layer that guarantees that only
/// pixels inside the buffer are written. It also brings whole pictures of
/// another pixel format in (copy_from, blend_from, blend_from_mask), colour
/// by colour through convert_color.
#ifndef TUK_RENDERER_BASE_H
#define TUK_RENDERER_BASE_H

#include "tuk_color_gray.h"
#include "tuk_color_rgba.h"

namespace tuk
{
    /// The colour c in another colour type: rgba8 and gray8 each to itself and to the other
    /// (a gray is the colour (v, v, v); a colour's gray is its luminance).
    template <class To, class From> To convert_color(const From& c);
    /// rgba8 as it is.
    template <> inline rgba8 convert_color<rgba8, rgba8>(const rgba8& c) { return c; }
    /// gray8 as it is.
    template <> inline gray8 convert_color<gray8, gray8>(const gray8& c) { return c; }
    /// The colour (v, v, v) with the gray's opacity.
    template <> inline rgba8 convert_color<rgba8, gray8>(const gray8& c) { return rgba8(c.v, c.v, c.v, c.a); }
    /// The luminance of c with its opacity.
    template <> inline gray8 convert_color<gray8, rgba8>(const rgba8& c) { return gray8(c); }

    /// Clips runs and spans of pixels to the buffer and hands them to the pixel format.
    template <class PixFmt> class renderer_base
    {
    public:
        /// The pixel format written through.
        using pixfmt_type = PixFmt;
        /// The pixel format's colour type.
        using color_type = typename PixFmt::color_type;
        /// The pixel format's cover type, 0..255.
        using cover_type = unsigned char;

        /// Writes through pf, clipped to its whole area; pf must outlive the renderer.
        explicit renderer_base(pixfmt_type& pf) :
                pixel_format(&pf), m_clip_x1(0), m_clip_y1(0), m_clip_x2(int(pf.width()) - 1),
                m_clip_y2(int(pf.height()) - 1)
        {
        }

        /// The pixel format.
        pixfmt_type& ren() { return *pixel_format; }
        /// Width of the buffer in pixels.
        unsigned width() const { return pixel_format->width(); }
        /// Height of the buffer in pixels.
        unsigned height() const { return pixel_format->height(); }

        /// Left edge of the clip box, inclusive, in pixels.
        int clip_x1() const { return m_clip_x1; }
        /// Top edge of the clip box (row 0 side), inclusive, in pixels.
        int clip_y1() const { return m_clip_y1; }
        /// Right edge of the clip box, inclusive, in pixels.
        int clip_x2() const { return m_clip_x2; }
        /// Bottom edge of the clip box, inclusive, in pixels.
        int clip_y2() const { return m_clip_y2; }

        /// Narrows the clip box to x1..x2, y1..y2 (inclusive, ends in either
        /// order) within the buffer; false, with nothing left to draw, when they miss it.
        bool clip_box(int x1, int y1, int x2, int y2)
        {
            if(x1 > x2) swap(x1, x2);
            if(y1 > y2) swap(y1, y2);
            const int right = int(width()) - 1, bottom = int(height()) - 1;
            m_clip_x1 = x1 < 0 ? 0 : x1;
            m_clip_y1 = y1 < 0 ? 0 : y1;
            m_clip_x2 = x2 > right ? right : x2;
            m_clip_y2 = y2 > bottom ? bottom : y2;
            if(m_clip_x1 <= m_clip_x2 && m_clip_y1 <= m_clip_y2) return true;
            m_clip_x1 = m_clip_y1 = 1; // an empty box
            m_clip_x2 = m_clip_y2 = 0;
            return false;
        }
        /// Whether (x, y) lies inside the clip box.
        bool inbox(int x, int y) const
        {
            return x >= m_clip_x1 && y >= m_clip_y1 && x <= m_clip_x2 && y <= m_clip_y2;
        }

        /// The colour of pixel (x, y); color_type() outside the clip box.
        color_type pixel(int x, int y) const
        {
            return inbox(x, y) ? pixel_format->pixel(x, y) : color_type();
        }
        /// Writes c into pixel (x, y) when it lies inside the clip box.
        void copy_pixel(int x, int y, const color_type& c)
        {
            if(inbox(x, y)) pixel_format->copy_pixel(x, y, c);
        }
        /// Blends c into pixel (x, y) at cover (0..255) when it lies inside the clip box.
        void blend_pixel(int x, int y, const color_type& c, cover_type cover)
        {
            if(inbox(x, y)) pixel_format->blend_pixel(x, y, c, cover);
        }

        /// Writes color into every pixel; the clip box is not consulted.
        void clear(const color_type& color)
        {
            unsigned w = pixel_format->width();
            if(w == 0) return;
            unsigned h = pixel_format->height();
            for(unsigned y = 0; y < h; ++y) pixel_format->copy_run(0, int(y), w, color);
        }

        /// The inclusive run x1..x2 of row y (ends in either order).
        void blend_run(int x1, int y, int x2, const color_type& c, unsigned char cover)
        {
            if(x1 > x2)
            {
                int t = x1;
                x1    = x2;
                x2    = t;
            }
            if(y > m_clip_y2 || y < m_clip_y1) return;
            if(x1 > m_clip_x2 || x2 < m_clip_x1) return;
            if(x1 < m_clip_x1) x1 = m_clip_x1;
            if(x2 > m_clip_x2) x2 = m_clip_x2;
            pixel_format->blend_run(x1, y, unsigned(x2 - x1 + 1), c, cover);
        }

        /// The run x .. x + len - 1 of row y with one cover per pixel.
        void blend_span(int x, int y, int len, const color_type& c, const unsigned char* covers)
        {
            if(y > m_clip_y2 || y < m_clip_y1) return;
            if(x < m_clip_x1)
            {
                int d = m_clip_x1 - x;
                len -= d;
                if(len <= 0) return;
                covers += d;
                x = m_clip_x1;
            }
            int room = m_clip_x2 - x + 1; // x >= clip_x1 here, so this cannot overflow
            if(len > room)
            {
                len = room;
                if(len <= 0) return;
            }
            pixel_format->blend_span(x, y, unsigned(len), c, covers);
        }

        /// Blends colors[i] into pixel x + i of row y with covers[i] or, when
        /// covers is null, with cover for every pixel; clipped.
        void blend_color_hspan(int x, int y, int len, const color_type* colors, const cover_type* covers,
                               cover_type cover)
        {
            int skip = clip_hspan(x, y, len);
            if(skip < 0) return;
            pixel_format->blend_color_hspan(x, y, unsigned(len), colors + skip,
                                            covers ? covers + skip : covers, cover);
        }

        /// Writes colors[i] into pixel x + i of row y; clipped.
        void copy_color_hspan(int x, int y, int len, const color_type* colors)
        {
            int skip = clip_hspan(x, y, len);
            if(skip < 0) return;
            pixel_format->copy_color_hspan(x, y, unsigned(len), colors + skip);
        }

        /// Writes the pixels of src, converted to this format's colours, with
        /// src's pixel (0, 0) at (dx, dy); clipped.
        template <class SrcPixFmt> void copy_from(const SrcPixFmt& src, int dx = 0, int dy = 0)
        {
            transfer(src, dx, dy,
                     [this](int x, int y, int n, const color_type* colors)
                     { pixel_format->copy_color_hspan(x, y, unsigned(n), colors); });
        }

        /// Blends the pixels of src, converted to this format's colours, with
        /// src's pixel (0, 0) at (dx, dy) and one cover for all; clipped.
        template <class SrcPixFmt>
        void blend_from(const SrcPixFmt& src, int dx = 0, int dy = 0, cover_type cover = 255)
        {
            if(cover == 0) return;
            transfer(src, dx, dy,
                     [this, cover](int x, int y, int n, const color_type* colors)
                     { pixel_format->blend_color_hspan(x, y, unsigned(n), colors, nullptr, cover); });
        }

        /// Blends c through a mask: the gray pixel format mask's value at each
        /// pixel is the cover of c there (mask pixel (0, 0) at (dx, dy)); clipped.
        template <class MaskPixFmt>
        void blend_from_mask(const MaskPixFmt& mask, const color_type& c, int dx = 0, int dy = 0)
        {
            int x1, y1, x2, y2;
            if(!placed_rect(mask, dx, dy, x1, y1, x2, y2)) return;
            constexpr int chunk = 64;
            cover_type covers[chunk];
            for(int y = y1; y <= y2; ++y)
                for(int x = x1; x <= x2; x += chunk)
                {
                    const int n = x2 - x + 1 < chunk ? x2 - x + 1 : chunk;
                    for(int i = 0; i < n; ++i) covers[i] = mask.pixel(x + i - dx, y - dy).v;
                    pixel_format->blend_span(x, y, unsigned(n), c, covers);
                }
        }

    private:
        static void swap(int& a, int& b)
        {
            int t = a;
            a     = b;
            b     = t;
        }

        // Clips the span x .. x + len - 1 of row y: how many pixels were cut
        // from its left, or -1 when nothing is left.
        int clip_hspan(int& x, int y, int& len) const
        {
            if(y > m_clip_y2 || y < m_clip_y1 || len <= 0) return -1;
            int skip = 0;
            if(x < m_clip_x1)
            {
                skip = m_clip_x1 - x;
                if(skip >= len) return -1;
                len -= skip;
                x = m_clip_x1;
            }
            if(x > m_clip_x2) return -1;
            const int space = m_clip_x2 - x + 1;
            if(len > space) len = space;
            return skip;
        }

        // Narrows x1..x2, y1..y2 to the clip box; false when nothing is left.
        bool clip_rect(int& x1, int& y1, int& x2, int& y2) const
        {
            x1 = x1 > m_clip_x1 ? x1 : m_clip_x1;
            y1 = y1 > m_clip_y1 ? y1 : m_clip_y1;
            x2 = x2 < m_clip_x2 ? x2 : m_clip_x2;
            y2 = y2 < m_clip_y2 ? y2 : m_clip_y2;
            return x1 <= x2 && y1 <= y2;
        }

        // The pixels of a picture placed at (dx, dy) inside the clip box
        // (its far edges computed wide: dx + width may pass INT_MAX).
        template <class Picture>
        bool placed_rect(const Picture& picture, int dx, int dy, int& x1, int& y1, int& x2, int& y2) const
        {
            if(picture.width() == 0 || picture.height() == 0) return false;
            const long long right  = static_cast<long long>(dx) + picture.width() - 1;
            const long long bottom = static_cast<long long>(dy) + picture.height() - 1;
            x1                     = dx;
            y1                     = dy;
            x2                     = right > m_clip_x2 ? m_clip_x2 : int(right);
            y2                     = bottom > m_clip_y2 ? m_clip_y2 : int(bottom);
            return clip_rect(x1, y1, x2, y2);
        }

        // Hands the clipped part of src to put in chunks of converted colours.
        template <class SrcPixFmt, class Put> void transfer(const SrcPixFmt& src, int dx, int dy, Put put)
        {
            int x1, y1, x2, y2;
            if(!placed_rect(src, dx, dy, x1, y1, x2, y2)) return;
            constexpr int chunk = 64; // colours converted at once, on the stack
            color_type colors[chunk];
            for(int y = y1; y <= y2; ++y)
                for(int x = x1; x <= x2; x += chunk)
                {
                    const int n = x2 - x + 1 < chunk ? x2 - x + 1 : chunk;
                    for(int i = 0; i < n; ++i)
                        colors[i] = convert_color<color_type>(src.pixel(x + i - dx, y - dy));
                    put(x, y, n, colors);
                }
        }

        pixfmt_type* pixel_format; // not owned
        int m_clip_x1;             // inclusive clip box in pixels
        int m_clip_y1;
        int m_clip_x2;
        int m_clip_y2;
    };
}

#endif
