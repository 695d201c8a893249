/// \file
/// render_ctrl: draws every path of a control, each in the control's colour
/// for it, in path order (later paths over earlier ones).
#ifndef TUK_RENDER_CTRL_H
#define TUK_RENDER_CTRL_H

#include "tuk_basics.h"
#include "tuk_renderer_scanline.h"

namespace tuk
{
    /// Draws every path of the control c, each in the control's colour for it, in path order.
    template <class Rasterizer, class Scanline, class Renderer, class Ctrl>
    void render_ctrl(Rasterizer& ras, Scanline& sl, Renderer& ren, Ctrl& c)
    {
        for(unsigned i = 0; i < c.num_paths(); ++i)
        {
            ras.reset();
            ras.add_path(c, i);
            ren.color(c.color(i));
            render_scanlines(ras, sl, ren);
        }
    }
}

#endif
