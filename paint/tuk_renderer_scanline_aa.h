/// \file
/// The paint renderer: draws each span of a scanline in colours that a span
/// generator computes for its pixels (a gradient, an image, anything with
/// generate()), blending them with the span's covers into the base
/// renderer's pixel format. The span is first clipped to the base renderer's
/// clip box, so the generator only computes colours that are drawn and the
/// pixel format only sees pixels inside the buffer. The pixel format decides
/// how colours are blended (source over, or its compositing operator).
///
/// Where the generator also writes premultiplied colours
/// (generate_premultiplied(), tuk_premultiplied_span.h) and the pixel format
/// blends them (blend_premultiplied_hspan), the renderer hands them over so:
/// the same bytes, without unpremultiplying a premultiplied source only for
/// the format to premultiply it again.
#ifndef TUK_RENDERER_SCANLINE_AA_H
#define TUK_RENDERER_SCANLINE_AA_H

#include "tuk_pod_array.h"
#include "tuk_premultiplied_span.h"
#include "tuk_renderer_base.h"

#include <type_traits>
#include <utility>

namespace tuk
{
    namespace detail
    {
        // Whether a span generator writes premultiplied colours.
        template <class Generator>
        constexpr auto generates_premultiplied(int)
            -> decltype(std::declval<Generator&>().generate_premultiplied(static_cast<rgba16_pre*>(nullptr),
                                                                          0, 0, 0u),
                        true)
        {
            return true;
        }
        template <class Generator> constexpr bool generates_premultiplied(long) { return false; }

        // Whether a pixel format blends premultiplied colour spans.
        template <class PixFmt>
        constexpr auto blends_premultiplied(int)
            -> decltype(std::declval<PixFmt&>().blend_premultiplied_hspan(
                            0, 0, 0u, static_cast<const rgba16_pre*>(nullptr),
                            static_cast<const unsigned char*>(nullptr), static_cast<unsigned char>(0)),
                        true)
        {
            return true;
        }
        template <class PixFmt> constexpr bool blends_premultiplied(long) { return false; }
    }

    /// Draws scanlines in the colours of a span generator, through a base renderer's clip box.
    ///
    /// SpanAllocator: allocate(len) returns room for len colours (span_allocator).
    /// SpanGenerator: generate(colors, x, y, len) writes the straight colours of the
    /// pixels x .. x + len - 1 of row y, whose centres are (x + i + 0.5, y + 0.5).
    /// The pixel format of BaseRenderer offers blend_color_hspan. When the
    /// generator has generate_premultiplied() and the format
    /// blend_premultiplied_hspan(), those are used instead (colours in an
    /// array of the renderer's own, the allocator unused).
    template <class BaseRenderer, class SpanAllocator, class SpanGenerator> class renderer_scanline_aa
    {
    public:
        /// The base renderer drawn through.
        using base_ren_type = BaseRenderer;
        /// The allocator of the colour arrays.
        using alloc_type = SpanAllocator;
        /// The paint.
        using span_gen_type = SpanGenerator;
        /// The colour the generator writes.
        using color_type = typename SpanAllocator::color_type;
        /// The colour of the pixel format.
        using target_color_type = typename BaseRenderer::color_type;

        /// Draws through ren with colours from span_gen into arrays of alloc; all three must outlive the renderer.
        renderer_scanline_aa(base_ren_type& ren, alloc_type& alloc, span_gen_type& span_gen) :
                m_ren(&ren), m_alloc(&alloc), m_span_gen(&span_gen)
        {
        }

        /// Draws through ren from now on.
        void attach(base_ren_type& ren, alloc_type& alloc, span_gen_type& span_gen)
        {
            m_ren      = &ren;
            m_alloc    = &alloc;
            m_span_gen = &span_gen;
        }

        /// Blends every span of sl into row sl.y(): pixel i gets the generator's colour with its cover.
        template <class Scanline> void render(const Scanline& sl)
        {
            const int y = sl.y();
            if(y < m_ren->clip_y1() || y > m_ren->clip_y2()) return;
            auto span = sl.begin();
            for(unsigned n = sl.span_count(); n > 0; --n, ++span)
            {
                int x = span->x;
                int len;
                const unsigned char* covers = span->covers;
                const bool solid_cover      = span->len < 0;
                len                         = solid_cover ? -int(span->len) : int(span->len);
                // Clip to the box; a span with one cover keeps pointing at it.
                if(x < m_ren->clip_x1())
                {
                    const int skip = m_ren->clip_x1() - x;
                    if(skip >= len) continue;
                    len -= skip;
                    x += skip;
                    if(!solid_cover) covers += skip;
                }
                const int room = m_ren->clip_x2() - x + 1;
                if(len > room) len = room;
                if(len <= 0) continue;

                if constexpr(premultiplied_path)
                {
                    if(unsigned(len) > m_premultiplied.capacity())
                        m_premultiplied.capacity(((unsigned(len) + 255) >> 8) << 8, 0);
                    rgba16_pre* colors = m_premultiplied.data();
                    m_span_gen->generate_premultiplied(colors, x, y, unsigned(len));
                    m_ren->ren().blend_premultiplied_hspan(x, y, unsigned(len), colors,
                                                           solid_cover ? nullptr : covers, *covers);
                }
                else
                {
                    color_type* colors = m_alloc->allocate(unsigned(len));
                    m_span_gen->generate(colors, x, y, unsigned(len));
                    blend(x, y, unsigned(len), colors, solid_cover ? nullptr : covers, *covers);
                }
            }
        }

    private:
        // Premultiplied spans when both sides have them and the format takes the generator's colours.
        static constexpr bool premultiplied_path =
            std::is_same<color_type, rgba8>::value && std::is_same<target_color_type, rgba8>::value &&
            detail::generates_premultiplied<span_gen_type>(0) &&
            detail::blends_premultiplied<typename base_ren_type::pixfmt_type>(0);

        void blend(int x, int y, unsigned len, const color_type* colors, const unsigned char* covers,
                   unsigned char cover)
        {
            if constexpr(std::is_same<color_type, target_color_type>::value)
                m_ren->ren().blend_color_hspan(x, y, len, colors, covers, cover);
            else
            {
                if(len > m_converted.capacity()) m_converted.capacity(((len + 255) >> 8) << 8, 0);
                target_color_type* out = m_converted.data();
                for(unsigned i = 0; i < len; ++i) out[i] = convert_color<target_color_type>(colors[i]);
                m_ren->ren().blend_color_hspan(x, y, len, out, covers, cover);
            }
        }

        base_ren_type* m_ren;                     // not owned
        alloc_type* m_alloc;                      // not owned
        span_gen_type* m_span_gen;                // not owned
        pod_array<target_color_type> m_converted; // colours in the format's type, when it differs
        pod_array<rgba16_pre> m_premultiplied;    // premultiplied colours of a span
    };

    /// Renders the rasterizer's shape in the colours of span_gen through ren
    /// (a renderer made for this fill: keep a renderer_scanline_aa and call
    /// render_scanlines for fills into a format of another colour type).
    template <class Rasterizer, class Scanline, class BaseRenderer, class SpanAllocator, class SpanGenerator>
    void render_scanlines_aa(Rasterizer& ras, Scanline& sl, BaseRenderer& ren, SpanAllocator& alloc,
                             SpanGenerator& span_gen)
    {
        if(!ras.rewind_rows()) return;
        renderer_scanline_aa<BaseRenderer, SpanAllocator, SpanGenerator> paint(ren, alloc, span_gen);
        sl.reset(ras.min_x(), ras.max_x());
        while(ras.sweep_row(sl)) paint.render(sl);
    }
}

#endif
