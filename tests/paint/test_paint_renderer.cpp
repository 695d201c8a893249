// The paint renderer: every pixel a shape covers receives the generator's
// colour for that pixel with the rasterizer's cover for it, nothing outside
// the clip box is generated or written, real pixel formats of both colour
// types blend the paint as their formula says, and a kept renderer
// allocates nothing once warmed up.
#include "paint_test_util.h"

#include "alloc_counter.h"
#include "tuk_gradient_lut.h"
#include "tuk_path_storage.h"
#include "tuk_pixfmt_gray.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_renderer_scanline_aa.h"
#include "tuk_scanline_packed.h"
#include "tuk_span_allocator.h"
#include "tuk_span_gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace paint_test;

namespace
{
    // A generator whose colour names its pixel, and which notes every pixel
    // it was asked for.
    struct coordinate_paint
    {
        using color_type = tuk::rgba8;
        // Flat list, two entries for each pixel, so readers step by two and take the y from the
        // entry after the x.
        std::vector<int> asked; // x, y pairs
        // Fills the span from x rightwards on row y and logs each pixel before the caller can drop
        // it, so pixels generated in vain show up in the list as well.
        void generate(tuk::rgba8* span, int x, int y, unsigned len)
        {
            for(unsigned i = 0; i < len; ++i)
            {
                // The masks wrap to a byte, so x = -1 would give red 255. Inside the 40 by 24
                // buffers nothing wraps and each pixel has a colour of its own.
                span[i] = tuk::rgba8(unsigned(x + int(i)) & 255u, unsigned(y) & 255u, 77, 200);
                asked.push_back(x + int(i));
                asked.push_back(y);
            }
        }
    };

    // A triangle reaching past the left, right and top edges, with a solid
    // run in its middle rows and anti-aliased edges.
    void add_shape(tuk::rasterizer_scanline_aa<>& ras, double shift = 0)
    {
        // Drops the previous outline, so that one rasterizer can serve several drawings in a row.
        ras.reset();
        // The lowest vertex, at y 25.6, also lies below a buffer of 24 rows, so the bottom edge
        // clips the shape too.
        ras.add_vertex(-6.3 + shift, 2.2, tuk::cmd_move_to);
        ras.add_vertex(47.7 + shift, -3.1, tuk::cmd_line_to);
        ras.add_vertex(20.4 + shift, 25.6, tuk::cmd_line_to);
        ras.close_polygon();
    }
}

// The solid renderer draws the same triangle into a second recorder, and its covers are the
// reference for those of the paint renderer.
TEST(PaintRenderer, EveryCoveredPixelGetsItsColourWithItsCover)
{
    const unsigned w = 40, h = 24;
    colour_recorder solid_target(w, h), paint_target(w, h);
    tuk::renderer_base<colour_recorder> solid_base(solid_target), paint_base(paint_target);
    tuk::rasterizer_scanline_aa<> ras;
    tuk::scanline_p<unsigned char, short> sl;

    add_shape(ras);
    tuk::renderer_scanline_aa_solid<tuk::renderer_base<colour_recorder>> solid(solid_base);
    solid.color(tuk::rgba8(1, 2, 3, 255));
    tuk::render_scanlines(ras, sl, solid);

    add_shape(ras);
    coordinate_paint paint;
    tuk::span_allocator<tuk::rgba8> alloc;
    tuk::render_scanlines_aa(ras, sl, paint_base, alloc, paint);

    EXPECT_EQ(paint_target.problem(), "");
    unsigned covered = 0;
    for(unsigned y = 0; y < h; ++y)
        for(unsigned x = 0; x < w; ++x)
        {
            // Compared before the uncovered pixels are skipped, so a pixel painted where the solid
            // shape has none fails here.
            ASSERT_EQ(paint_target.cover(x, y), solid_target.cover(x, y)) << x << ", " << y;
            if(!solid_target.cover(x, y)) continue;
            ++covered;
            EXPECT_EQ(describe(paint_target.colour(x, y)), describe(tuk::rgba8(x, y, 77, 200)));
        }
    // Keeps the test from passing on an almost empty drawing, where the loop above would have
    // compared few colours.
    EXPECT_GT(covered, 300u);
    // Only pixels inside the buffer were asked for, each once.
    std::vector<int> count(w * h, 0);
    for(size_t i = 0; i < paint.asked.size(); i += 2)
    {
        const int x = paint.asked[i], y = paint.asked[i + 1];
        // Must stop the test before the count below is indexed: a negative or too large coordinate
        // would miss the vector or hit another pixel's entry. For example, (3, 2) maps to 2 * 40 +
        // 3 = 83.
        ASSERT_TRUE(x >= 0 && y >= 0 && x < int(w) && y < int(h)) << x << ", " << y;
        ++count[size_t(y) * w + unsigned(x)];
    }
    // Zero is allowed, since pixels outside the shape need not be asked for. A missing covered
    // pixel would already have failed the colour comparison.
    for(int c : count) EXPECT_LE(c, 1);
}

TEST(PaintRenderer, ClipBoxLimitsWhatIsGenerated)
{
    const unsigned w = 40, h = 24;
    colour_recorder target(w, h);
    tuk::renderer_base<colour_recorder> base(target);
    // Both corners belong to the box: columns 7 to 31 and rows 3 to 17, which makes 25 by 15
    // pixels.
    ASSERT_TRUE(base.clip_box(7, 3, 31, 17));
    tuk::rasterizer_scanline_aa<> ras;
    tuk::scanline_p<unsigned char, short> sl;
    add_shape(ras);
    coordinate_paint paint;
    tuk::span_allocator<tuk::rgba8> alloc;
    tuk::render_scanlines_aa(ras, sl, base, alloc, paint);
    // With an empty list the bounds loop below would check nothing and still pass.
    ASSERT_FALSE(paint.asked.empty());
    for(size_t i = 0; i < paint.asked.size(); i += 2)
    {
        EXPECT_GE(paint.asked[i], 7);
        EXPECT_LE(paint.asked[i], 31);
        EXPECT_GE(paint.asked[i + 1], 3);
        EXPECT_LE(paint.asked[i + 1], 17);
    }
    for(unsigned y = 0; y < h; ++y)
        for(unsigned x = 0; x < w; ++x)
        {
            if(x >= 7 && x <= 31 && y >= 3 && y <= 17) continue;
            EXPECT_EQ(target.cover(x, y), 0u) << x << ", " << y;
        }
}

TEST(PaintRenderer, GradientIntoPremultipliedAndGrayFormats)
{
    // Over transparent black, a premultiplied pixel is the colour times
    // opacity times cover; a gray pixel over black is the luminance times
    // opacity times cover.
    const unsigned w = 40, h = 24;
    // The zero bytes matter: the destination adds nothing to the blend, so the expected values
    // need only the paint and the cover.
    std::vector<unsigned char> rgba(w * h * 4, 0), gray(w * h, 0);
    tuk::row_ptr_cache<unsigned char> rb_rgba(rgba.data(), w, h, int(w * 4)),
        rb_gray(gray.data(), w, h, int(w));
    tuk::pixfmt_rgba32_pre pf_rgba(rb_rgba);
    tuk::pixfmt_gray8 pf_gray(rb_gray);
    tuk::renderer_base<tuk::pixfmt_rgba32_pre> base_rgba(pf_rgba);
    tuk::renderer_base<tuk::pixfmt_gray8> base_gray(pf_gray);
    colour_recorder covers(w, h);
    tuk::renderer_base<colour_recorder> base_covers(covers);

    tuk::gradient_lut lut;
    lut.add_color(0, tuk::rgba_d(0.9, 0.2, 0.1, 0.7));
    lut.add_color(1, tuk::rgba_d(0.1, 0.6, 1.0, 1.0));
    lut.build();
    tuk::span_gradient<tuk::gradient_linear> gen(tuk::gradient_linear(3, 2, 35, 20), lut);
    tuk::span_allocator<tuk::rgba8> alloc;
    tuk::rasterizer_scanline_aa<> ras;
    tuk::scanline_p<unsigned char, short> sl;
    add_shape(ras);
    tuk::render_scanlines_aa(ras, sl, base_rgba, alloc, gen);
    add_shape(ras);
    tuk::render_scanlines_aa(ras, sl, base_gray, alloc, gen);
    add_shape(ras);
    // The third drawing only records the covers, which the formulas below take as their input.
    tuk::render_scanlines_aa(ras, sl, base_covers, alloc, gen);

    for(unsigned y = 0; y < h; ++y)
    {
        std::vector<tuk::rgba8> row(w);
        // Generates the whole row from x = 0, while the renderer may start its spans elsewhere, so
        // the comparison also needs colours that depend on the pixel and not on the span's start.
        gen.generate(row.data(), 0, int(y), w);
        for(unsigned x = 0; x < w; ++x)
        {
            const double k         = covers.cover(x, y) / 255.0;
            const tuk::rgba8& c    = row[x];
            const unsigned char* p = &rgba[(y * w + x) * 4];
            // With opacity 204 and cover 128, a is 0.8 * 128 / 255, about 0.4016. A red of 200
            // then expects 80.3, so 80 passes and 81 fails.
            const double a         = c.a / 255.0 * k;
            // Half a unit admits only the nearest byte, and the tiny extra term absorbs
            // floating-point error at ties. Rounding twice on the way could exceed it.
            EXPECT_NEAR(p[0], c.r * a, 0.5 + 1e-9) << x << ", " << y;
            EXPECT_NEAR(p[1], c.g * a, 0.5 + 1e-9);
            EXPECT_NEAR(p[2], c.b * a, 0.5 + 1e-9);
            EXPECT_NEAR(p[3], 255 * a, 0.5 + 1e-9);
            // The luminance comes from the library's own conversion, so this checks the blend and
            // not the weights of the channels.
            const double lum = tuk::gray8(c).v;
            EXPECT_NEAR(gray[y * w + x], lum * a, 0.5 + 1e-9) << x << ", " << y;
        }
    }
}

TEST(PaintRenderer, AKeptRendererAllocatesNothingOnceWarm)
{
    const unsigned w = 64, h = 48;
    std::vector<unsigned char> gray(w * h, 0);
    tuk::row_ptr_cache<unsigned char> rb(gray.data(), w, h, int(w));
    tuk::pixfmt_gray8 pf(rb);
    tuk::renderer_base<tuk::pixfmt_gray8> base(pf);
    tuk::gradient_lut lut;
    lut.add_color(0, tuk::rgba_d(0, 0, 0));
    lut.add_color(1, tuk::rgba_d(1, 1, 1));
    lut.build();
    using gen_type = tuk::span_gradient<tuk::gradient_radial>;
    gen_type gen(tuk::gradient_radial(30, 20, 25, 22, 18), lut);
    tuk::span_allocator<tuk::rgba8> alloc;
    tuk::renderer_scanline_aa<tuk::renderer_base<tuk::pixfmt_gray8>, tuk::span_allocator<tuk::rgba8>,
                              gen_type>
        ren(base, alloc, gen);
    tuk::rasterizer_scanline_aa<> ras;
    tuk::scanline_p<unsigned char, short> sl;
    // The warm-up triangle runs from x 3.7 to 57.7, inside the 64 columns. The later shifts of 0
    // to 4 are whole pixels too, but leave its left corner outside the buffer, so they need no
    // longer spans than this one.
    add_shape(ras, 10);
    tuk::render_scanlines(ras, sl, ren);
    // Opened only after the warm-up, so the first growth of the buffers is not counted.
    tuk_test::allocation_scope scope;
    for(int i = 0; i < 5; ++i)
    {
        // Building the outline is inside the counted scope, so the rasterizer must reuse its
        // storage after a reset, just as the scanline and the span allocator must.
        add_shape(ras, i);
        tuk::render_scanlines(ras, sl, ren);
    }
    EXPECT_EQ(scope.count(), 0u);
}
