/// \file
/// Drawing text: the glyphs of a text_line filled into any renderer that
/// takes scanlines (the solid renderer, a paint's renderer) over any pixel
/// format. Each glyph's outline is moved to its pen position, its curves
/// flattened at the cache's approximation scale (add_glyph_outline), and
/// filled by the rasterizer given, with its clip box, gamma and fill rule; glyphs are
/// blended one after the other, as a font's overlapping glyphs are.
///
/// With the cache's coverage on, a glyph is drawn from its cached coverage
/// instead: the pen position is rounded to 1/64 pixel, the coverage for
/// that fraction of a pixel is made once (linear, non-zero), and each draw
/// copies its spans to their place. Glyphs larger than the cache's size
/// limit are always drawn from their outline.
///
///     tuk::font_face face;
///     face.open("DejaVuSans.ttf");
///     face.pixel_size(16);
///     tuk::glyph_cache cache(face);
///     tuk::text_line line;
///     line.layout(cache, "Hello, world", 10, 30);
///     tuk::render_text(ras, sl, solid_renderer, cache, line);
#ifndef TUK_RENDER_TEXT_H
#define TUK_RENDER_TEXT_H

#include "tuk_basics.h"
#include "tuk_glyph_cache.h"
#include "tuk_glyph_flattener.h"
#include "tuk_path_storage.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_renderer_scanline.h"
#include "tuk_span_blend.h"
#include "tuk_text_line.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace tuk
{
    namespace detail
    {
        // Part of one row of cached coverage moved to its pixel, read by a
        // scanline renderer as it reads a rasterizer's scanline. A row with
        // more spans than the view holds is handed on in several parts.
        class coverage_scanline
        {
        public:
            enum : unsigned
            {
                capacity = 64 // spans per part
            };
            struct span
            {
                int x;                       // first pixel column
                int len;                     // > 0: a cover each; < 0: -len pixels, one cover
                const unsigned char* covers; // their covers
            };
            using const_iterator = const span*;
            using cover_type     = unsigned char;

            int y() const { return m_y; }
            unsigned span_count() const { return m_count; }
            const span* begin() const { return m_spans; }

            // Hands every row of coverage, moved by (dx, dy) pixels, to ren.
            template <class Renderer> void render(const glyph_coverage& c, int dx, int dy, Renderer& ren)
            {
                for(const coverage_row& row : c.rows)
                {
                    m_y                          = row.y + dy;
                    m_count                      = 0;
                    const coverage_span* source  = c.spans.data() + row.first_span;
                    const coverage_span* the_end = source + row.span_count;
                    for(; source != the_end; ++source)
                    {
                        m_spans[m_count++] = {source->x + dx, source->len,
                                              c.covers.data() + source->cover_offset};
                        if(m_count == capacity)
                        {
                            ren.render(*this);
                            m_count = 0;
                        }
                    }
                    if(m_count) ren.render(*this);
                }
            }

        private:
            span m_spans[capacity];
            unsigned m_count = 0;
            int m_y          = 0;
        };

        // The rows and columns a renderer shows, when it can say: the solid
        // renderer's base renderer clips to its box; other renderers clip
        // as they draw, and their coverage is handed over whole.
        template <class Renderer> bool visible_box(Renderer&, int*, int*, int*, int*) { return false; }
        template <class BaseRenderer>
        bool visible_box(renderer_scanline_aa_solid<BaseRenderer>& ren, int* x1, int* y1, int* x2, int* y2)
        {
            *x1 = ren.base_renderer().clip_x1();
            *y1 = ren.base_renderer().clip_y1();
            *x2 = ren.base_renderer().clip_x2();
            *y2 = ren.base_renderer().clip_y2();
            return true;
        }

        // Cached coverage moved by (dx, dy) pixels straight into the solid
        // renderer's pixel format, when it lies wholly inside the base
        // renderer's clip box: what the base renderer would blend, without
        // its clipping of every span. Other renderers take the scanlines.
        template <class Renderer> bool blend_inside(Renderer&, const glyph_coverage&, int, int)
        {
            return false;
        }

        // Pixel formats whose blend of a colour at cover 0 leaves the pixel
        // as it is take the coverage's pieces: a row of a small glyph in one
        // call, its covers read from one block of memory.
        template <class PixelFormat> struct blends_pieces
        {
            static constexpr bool value = false;
        };
        template <class Order> struct blends_pieces<pixel_formats_rgb<blender_rgb<rgba8, Order>>>
        {
            static constexpr bool value = true;
        };

        template <class BaseRenderer>
        bool blend_inside(renderer_scanline_aa_solid<BaseRenderer>& ren, const glyph_coverage& c, int dx,
                          int dy)
        {
            BaseRenderer& base       = ren.base_renderer();
            auto& pixels             = base.ren();
            constexpr bool by_pieces = blends_pieces<typename std::decay<decltype(pixels)>::type>::value;
            // The padding of the pieces, blended at cover 0, stays inside the clip box too.
            const int right = by_pieces ? c.pieces_max_x : c.max_x;
            if(c.min_x + dx < base.clip_x1() || right + dx > base.clip_x2() ||
               c.min_y + dy < base.clip_y1() || c.max_y + dy > base.clip_y2())
                return false;
            const auto colour = ren.color();
            if constexpr(by_pieces)
            {
                // What the format's blend_span does, its tests made once per
                // glyph: the colour's bytes in the format's order, and each
                // piece of covers straight to the 3-byte formats' kernel.
                if(colour.a == 0) return true;
                using order = typename std::decay<decltype(pixels)>::type::order_type;
                unsigned char pattern[3];
                pattern[order::R]              = colour.r;
                pattern[order::G]              = colour.g;
                pattern[order::B]              = colour.b;
                auto& rows                     = pixels.buffer();
                const unsigned char* at        = c.pieces.data();
                const unsigned char* const end = at + c.pieces.size();
                while(at != end)
                {
                    coverage_piece piece;
                    std::memcpy(&piece, at, sizeof piece);
                    at += sizeof piece;
                    if(piece.len > 0)
                    {
                        unsigned char* p = rows.row(unsigned(piece.y + dy)) + (piece.x + dx) * 3;
                        detail::blend_rgb_span(p, unsigned(piece.len), pattern, colour.a, at);
                        at += piece.len;
                    }
                    else
                        pixels.blend_run(piece.x + dx, piece.y + dy, unsigned(-piece.len), colour, *at++);
                }
                return true;
            }
            for(const coverage_row& row : c.rows)
            {
                const int y                  = row.y + dy;
                const coverage_span* span    = c.spans.data() + row.first_span;
                const coverage_span* the_end = span + row.span_count;
                for(; span != the_end; ++span)
                {
                    const unsigned char* covers = c.covers.data() + span->cover_offset;
                    if(span->len > 0)
                        pixels.blend_span(span->x + dx, y, unsigned(span->len), colour, covers);
                    else
                        pixels.blend_run(span->x + dx, y, unsigned(-span->len), colour, *covers);
                }
            }
            return true;
        }

        // A rasterizer's front for outlines known to lie near the pixels it
        // shows: each point goes in as subpixels, as add_vertex converts a
        // point inside its far box, without the tests add_vertex makes on
        // every point for coordinates that are not finite or far away.
        // The points lie within 2^20 pixels (fits_subpixels: the glyph's
        // bounds hold every point of its outline, and its curves keep inside
        // their points), far inside what to_subpixel clamps to: their
        // subpixels are its truncation toward zero, without the clamp.
        template <class Rasterizer> struct subpixel_front
        {
            Rasterizer* ras;
            static int subpixel(double v) { return static_cast<int>(v * double(subpixel_scale)); }
            void add_vertex(double x, double y, unsigned cmd)
            {
                if(is_move_to_cmd(cmd))
                    ras->move_to(subpixel(x), subpixel(y));
                else if(is_vertex_cmd(cmd))
                    ras->line_to(subpixel(x), subpixel(y));
                else if(is_close_cmd(cmd))
                    ras->close_polygon();
            }
        };

        // Whether a glyph's points, with the pen at (x, y), may go in as
        // subpixels: finite, far inside the range a subpixel holds, and no
        // larger than the margin of the rasterizer's far box (1,024 pixels
        // around what it shows), so that a glyph of which any part shows
        // lies wholly inside that box, where add_vertex converts each point
        // as it is; a glyph that shows nothing gives no pixel either way.
        inline bool fits_subpixels(const glyph_metrics& m, double x, double y)
        {
            const double near = 1 << 20, largest = 512.0;
            return m.x1 + x > -near && m.x2 + x < near && m.y1 + y > -near && m.y2 + y < near &&
                   m.x2 - m.x1 <= largest && m.y2 - m.y1 <= largest;
        }

        // floor(v) for |v| < 2^62, without a call of the C library's floor
        // on processors that have no instruction for it.
        inline long long floor_to_integer(double v)
        {
            const long long t = static_cast<long long>(v); // towards zero
            return static_cast<double>(t) > v ? t - 1 : t;
        }

        // Pen positions this far from the origin are drawn from the outline:
        // their 1/64 steps leave the range the coverage's offsets are kept in.
        constexpr double coverage_position_limit = 1e9;
    }

    /// Draws one glyph with its pen at (x, y), pixels: from the cache's coverage when that is on, else its outline filled by ras.
    template <class Rasterizer, class Scanline, class Renderer>
    void render_glyph(Rasterizer& ras, Scanline& sl, Renderer& ren, glyph_cache& cache, unsigned glyph,
                      double x, double y)
    {
        if(cache.cache_coverage() && std::fabs(x) < detail::coverage_position_limit &&
           std::fabs(y) < detail::coverage_position_limit)
        {
            // The pen to the nearest 1/64 pixel: a whole pixel and a phase.
            const long long px = detail::floor_to_integer(x * coverage_phases + 0.5);
            const long long py = detail::floor_to_integer(y * coverage_phases + 0.5);
            const int phase_x = int(px & (coverage_phases - 1)), phase_y = int(py & (coverage_phases - 1));
            const int ix = int((px - phase_x) / coverage_phases), iy = int((py - phase_y) / coverage_phases);
            const glyph_coverage* c = cache.coverage(glyph, phase_x, phase_y);
            if(c)
            {
                if(c->pieces.empty()) return;
                int x1, y1, x2, y2;
                // A glyph wholly outside what the renderer shows costs no span.
                if(detail::visible_box(ren, &x1, &y1, &x2, &y2) &&
                   (c->max_x + ix < x1 || c->min_x + ix > x2 || c->max_y + iy < y1 || c->min_y + iy > y2))
                    return;
                if(detail::blend_inside(ren, *c, ix, iy)) return;
                detail::coverage_scanline view;
                view.render(*c, ix, iy, ren);
                return;
            }
        }
        const cached_glyph* g = cache.glyph(glyph);
        if(!g || g->outline.size() == 0) return;
        ras.reset();
        if(detail::fits_subpixels(g->metrics, x, y))
        {
            detail::subpixel_front<Rasterizer> front{&ras};
            add_glyph_outline(front, g->outline, x, y, cache.approximation_scale());
        }
        else
            add_glyph_outline(ras, g->outline, x, y, cache.approximation_scale());
        render_scanlines(ras, sl, ren);
    }

    /// Draws every glyph of a laid-out line, in order, through ren.
    template <class Rasterizer, class Scanline, class Renderer>
    void render_text(Rasterizer& ras, Scanline& sl, Renderer& ren, glyph_cache& cache, const text_line& line)
    {
        for(const positioned_glyph& g : line) render_glyph(ras, sl, ren, cache, g.glyph, g.x, g.y);
    }

    /// Lays out utf8 from (x, y) into line and draws it; returns the pen's x after the text.
    template <class Rasterizer, class Scanline, class Renderer>
    double render_text(Rasterizer& ras, Scanline& sl, Renderer& ren, glyph_cache& cache, text_line& line,
                       const char* utf8, double x, double y)
    {
        line.layout(cache, utf8, x, y);
        render_text(ras, sl, ren, cache, line);
        return line.end_x();
    }
}

#endif
