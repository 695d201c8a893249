// Solid scanline rendering: render_scanlines drives a rasterizer's row
// sweep into a scanline and hands each finished row to a renderer;
// renderer_scanline_aa_solid draws a row's spans in one colour through a
// base renderer, which clips them to the buffer.
#ifndef TUK_RENDERER_SCANLINE_H
#define TUK_RENDERER_SCANLINE_H

namespace tuk
{
    template <class BaseRenderer> class renderer_scanline_aa_solid
    {
    public:
        using base_ren_type = BaseRenderer;
        using color_type    = typename BaseRenderer::color_type;

        explicit renderer_scanline_aa_solid(base_ren_type& ren) : ren_(&ren) {}

        void color(const color_type& c) { color_ = c; }
        const color_type& color() const { return color_; }

        template <class Scanline> void render(const Scanline& sl)
        {
            int y     = sl.y();
            auto span = sl.begin();
            for(unsigned n = sl.span_count(); n > 0; --n, ++span)
            {
                int x   = span->x;
                int len = span->len;
                if(len > 0)
                    ren_->blend_span(x, y, len, color_, span->covers);
                else
                    ren_->blend_run(x, y, x - len - 1, color_, *span->covers);
            }
        }

    private:
        base_ren_type* ren_; // not owned
        color_type color_;
    };

    template <class Rasterizer, class Scanline, class Renderer>
    void render_scanlines(Rasterizer& ras, Scanline& sl, Renderer& ren)
    {
        if(!ras.rewind_rows()) return;
        sl.reset(ras.min_x(), ras.max_x());
        while(ras.sweep_row(sl)) ren.render(sl);
    }
}

#endif
