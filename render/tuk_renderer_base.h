// The base renderer: clips runs and spans of pixels against an inclusive
// box, (0, 0, width - 1, height - 1) of the pixel format, and hands what is
// left to the pixel format. It is the layer that guarantees that only
// pixels inside the buffer are written.
#ifndef TUK_RENDERER_BASE_H
#define TUK_RENDERER_BASE_H

namespace tuk
{
    template <class PixFmt> class renderer_base
    {
    public:
        using pixfmt_type = PixFmt;
        using color_type  = typename PixFmt::color_type;

        explicit renderer_base(pixfmt_type& pf) :
                pixel_format(&pf), clip_x1_(0), clip_y1_(0), clip_x2_(int(pf.width()) - 1),
                clip_y2_(int(pf.height()) - 1)
        {
        }

        pixfmt_type& ren() { return *pixel_format; }
        unsigned width() const { return pixel_format->width(); }
        unsigned height() const { return pixel_format->height(); }

        int clip_x1() const { return clip_x1_; }
        int clip_y1() const { return clip_y1_; }
        int clip_x2() const { return clip_x2_; }
        int clip_y2() const { return clip_y2_; }

        // Writes color into every pixel; the clip box is not consulted.
        void clear(const color_type& color)
        {
            unsigned w = pixel_format->width();
            if(w == 0) return;
            unsigned h = pixel_format->height();
            for(unsigned y = 0; y < h; ++y) pixel_format->copy_run(0, int(y), w, color);
        }

        // The inclusive run x1..x2 of row y (ends in either order).
        void blend_run(int x1, int y, int x2, const color_type& c, unsigned char cover)
        {
            if(x1 > x2)
            {
                int t = x1;
                x1    = x2;
                x2    = t;
            }
            if(y > clip_y2_ || y < clip_y1_) return;
            if(x1 > clip_x2_ || x2 < clip_x1_) return;
            if(x1 < clip_x1_) x1 = clip_x1_;
            if(x2 > clip_x2_) x2 = clip_x2_;
            pixel_format->blend_run(x1, y, unsigned(x2 - x1 + 1), c, cover);
        }

        // The run x .. x + len - 1 of row y with one cover per pixel.
        void blend_span(int x, int y, int len, const color_type& c, const unsigned char* covers)
        {
            if(y > clip_y2_ || y < clip_y1_) return;
            if(x < clip_x1_)
            {
                int d = clip_x1_ - x;
                len -= d;
                if(len <= 0) return;
                covers += d;
                x = clip_x1_;
            }
            int room = clip_x2_ - x + 1; // x >= clip_x1 here, so this cannot overflow
            if(len > room)
            {
                len = room;
                if(len <= 0) return;
            }
            pixel_format->blend_span(x, y, unsigned(len), c, covers);
        }

    private:
        pixfmt_type* pixel_format; // not owned
        int clip_x1_;              // inclusive clip box in pixels
        int clip_y1_;
        int clip_x2_;
        int clip_y2_;
    };
}

#endif
