/// \file
/// The base renderer: clips runs and spans of pixels against an inclusive
/// box, (0, 0, width - 1, height - 1) of the pixel format, and hands what is
/// left to the pixel format. It is the layer that guarantees that only
/// pixels inside the buffer are written.
#ifndef TUK_RENDERER_BASE_H
#define TUK_RENDERER_BASE_H

namespace tuk
{
    /// Clips runs and spans of pixels to the buffer and hands them to the pixel format.
    template <class PixFmt> class renderer_base
    {
    public:
        /// The pixel format written through.
        using pixfmt_type = PixFmt;
        /// The pixel format's colour type.
        using color_type = typename PixFmt::color_type;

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

    private:
        pixfmt_type* pixel_format; // not owned
        int m_clip_x1;             // inclusive clip box in pixels
        int m_clip_y1;
        int m_clip_x2;
        int m_clip_y2;
    };
}

#endif
