/// \file
/// Solid scanline rendering: render_scanlines drives a rasterizer's row
/// sweep into a scanline and hands each finished row to a renderer;
/// renderer_scanline_aa_solid draws a row's spans in one colour through a
/// base renderer, which clips them to the buffer. The most common pairing,
/// the anti-aliasing rasterizer into the solid renderer over a base
/// renderer, skips the scanline: the rasterizer sweeps its rows straight
/// into the base renderer, with the same pixels as a result.
#ifndef TUK_RENDERER_SCANLINE_H
#define TUK_RENDERER_SCANLINE_H

#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_scanline_packed.h"

namespace tuk
{
    /// Draws the spans of a scanline in one colour through a base renderer, which clips them.
    template <class BaseRenderer> class renderer_scanline_aa_solid
    {
    public:
        /// The base renderer drawn through.
        using base_ren_type = BaseRenderer;
        /// The colour type of the base renderer.
        using color_type = typename BaseRenderer::color_type;

        /// Draws through ren, which must outlive this renderer.
        explicit renderer_scanline_aa_solid(base_ren_type& ren) : m_ren(&ren) {}

        /// Sets the colour of the following spans.
        void color(const color_type& c) { m_color = c; }
        /// The colour of the spans.
        const color_type& color() const { return m_color; }
        /// The base renderer drawn through.
        base_ren_type& base_renderer() { return *m_ren; }

        /// Blends every span of sl into row sl.y(), each pixel with its cover (0..255) times the colour's opacity.
        template <class Scanline> void render(const Scanline& sl)
        {
            int y     = sl.y();
            auto span = sl.begin();
            for(unsigned n = sl.span_count(); n > 0; --n, ++span)
            {
                int x   = span->x;
                int len = span->len;
                if(len > 0)
                    m_ren->blend_span(x, y, len, m_color, span->covers);
                else
                    m_ren->blend_run(x, y, x - len - 1, m_color, *span->covers);
            }
        }

    private:
        base_ren_type* m_ren; // not owned
        color_type m_color;
    };

    /// Renders the rasterizer's shape: sweeps every row of it into sl and hands each to ren.render()
    /// (a row needing more cells than the rasterizer's budget in several parts, each pixel once).
    template <class Rasterizer, class Scanline, class Renderer>
    void render_scanlines(Rasterizer& ras, Scanline& sl, Renderer& ren)
    {
        if(!ras.rewind_rows()) return;
        sl.reset(ras.min_x(), ras.max_x());
        while(ras.sweep_row(sl)) ren.render(sl);
    }

    /// Renders the rasterizer's shape in the solid renderer's colour straight
    /// into its base renderer; the scanline is not needed.
    template <unsigned XScale, class CoverT, class CoordT, class PixFmt>
    void render_scanlines(rasterizer_scanline_aa<XScale, 8>& ras, scanline_p<CoverT, CoordT>&,
                          renderer_scanline_aa_solid<renderer_base<PixFmt>>& ren)
    {
        ras.render_solid(ren.base_renderer(), ren.color());
    }
}

#endif
