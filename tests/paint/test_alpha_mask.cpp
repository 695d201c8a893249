// Clipping through an alpha mask: a clip path rendered into a gray8 buffer
// with the rasterizer; whatever is drawn through the mask adaptor (solid
// fills, runs, paints, copies) reaches each pixel with its cover times the
// mask's value there, within one level; outside the mask nothing is drawn;
// two clips intersect as the product of their masks.
#include "paint_test_util.h"

#include "tuk_alpha_mask.h"
#include "tuk_gradient_lut.h"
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
    const unsigned w = 45, h = 31;

    // A polygon approximating an ellipse (many chords), off centre.
    void add_ellipse(tuk::rasterizer_scanline_aa<>& ras, double cx, double cy, double rx, double ry)
    {
        ras.reset();
        for(int i = 0; i < 96; ++i)
        {
            const double a = 2 * 3.14159265358979323846 * i / 96;
            ras.add_vertex(cx + rx * std::cos(a), cy + ry * std::sin(a),
                           i ? tuk::cmd_line_to : tuk::cmd_move_to);
        }
        ras.close_polygon();
    }

    // A quadrilateral reaching beyond the right and top edges.
    void add_shape(tuk::rasterizer_scanline_aa<>& ras)
    {
        ras.reset();
        ras.add_vertex(3.3, 4.6, tuk::cmd_move_to);
        ras.add_vertex(52.1, -2.4, tuk::cmd_line_to);
        ras.add_vertex(41.8, 33.5, tuk::cmd_line_to);
        ras.add_vertex(8.9, 27.2, tuk::cmd_line_to);
        ras.close_polygon();
    }

    struct mask_buffer
    {
        std::vector<unsigned char> bytes;
        tuk::row_ptr_cache<unsigned char> rbuf;
        mask_buffer(unsigned mw, unsigned mh) : bytes(size_t(mw) * mh, 0)
        {
            rbuf.attach(bytes.data(), mw, mh, int(mw));
        }
        unsigned at(unsigned x, unsigned y) const { return bytes[size_t(y) * rbuf.width() + x]; }
    };

    // Renders the ellipse as a clip mask through the gray pixel format.
    void render_mask(mask_buffer& m, double cx, double cy, double rx, double ry)
    {
        tuk::pixfmt_gray8 pf(m.rbuf);
        tuk::renderer_base<tuk::pixfmt_gray8> base(pf);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<tuk::pixfmt_gray8>> solid(base);
        solid.color(tuk::gray8(255));
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        add_ellipse(ras, cx, cy, rx, ry);
        tuk::render_scanlines(ras, sl, solid);
    }

    using masked = tuk::pixfmt_amask_adaptor<colour_recorder, tuk::alpha_mask_gray8>;

    void expect_product(const colour_recorder& plain, const colour_recorder& clipped, const mask_buffer& m,
                        const char* what)
    {
        unsigned partial = 0;
        for(unsigned y = 0; y < h; ++y)
            for(unsigned x = 0; x < w; ++x)
            {
                const unsigned mv = x < m.rbuf.width() && y < m.rbuf.height() ? m.at(x, y) : 0;
                const double want = plain.cover(x, y) * mv / 255.0;
                ASSERT_LE(std::fabs(clipped.cover(x, y) - want), 0.5 + 1e-9)
                    << what << " at " << x << ", " << y << ": cover " << plain.cover(x, y) << " mask " << mv;
                if(mv > 0 && mv < 255 && plain.cover(x, y) > 0) ++partial;
            }
        EXPECT_GT(partial, 20u) << what; // the edges of the clip were exercised
    }
}

TEST(AlphaMask, SolidFillThroughTheMaskIsCoverTimesMask)
{
    mask_buffer m(w, h);
    render_mask(m, 21.3, 14.6, 17.2, 11.4);
    colour_recorder plain(w, h), clipped(w, h);
    tuk::alpha_mask_gray8 mask(m.rbuf);
    masked adaptor(clipped, mask);
    tuk::renderer_base<colour_recorder> base_plain(plain);
    tuk::renderer_base<masked> base_clipped(adaptor);
    tuk::rasterizer_scanline_aa<> ras;
    tuk::scanline_p<unsigned char, short> sl;
    tuk::renderer_scanline_aa_solid<tuk::renderer_base<colour_recorder>> solid_plain(base_plain);
    tuk::renderer_scanline_aa_solid<tuk::renderer_base<masked>> solid_clipped(base_clipped);
    solid_plain.color(tuk::rgba8(10, 20, 30));
    solid_clipped.color(tuk::rgba8(10, 20, 30));
    add_shape(ras);
    tuk::render_scanlines(ras, sl, solid_plain);
    add_shape(ras);
    tuk::render_scanlines(ras, sl, solid_clipped);
    EXPECT_EQ(clipped.problem(), "");
    expect_product(plain, clipped, m, "solid");
}

TEST(AlphaMask, PaintThroughTheMaskKeepsItsColoursAndMultipliesCovers)
{
    mask_buffer m(w, h);
    render_mask(m, 25.7, 13.2, 19.5, 12.8);
    colour_recorder plain(w, h), clipped(w, h);
    tuk::alpha_mask_gray8 mask(m.rbuf);
    masked adaptor(clipped, mask);
    tuk::renderer_base<colour_recorder> base_plain(plain);
    tuk::renderer_base<masked> base_clipped(adaptor);
    tuk::gradient_lut lut;
    lut.add_color(0, tuk::rgba_d(1, 0, 0));
    lut.add_color(1, tuk::rgba_d(0, 0, 1, 0.5));
    lut.build();
    tuk::span_gradient<tuk::gradient_conic> gen(tuk::gradient_conic(20, 15, 0.3), lut);
    tuk::span_allocator<tuk::rgba8> alloc;
    tuk::rasterizer_scanline_aa<> ras;
    tuk::scanline_p<unsigned char, short> sl;
    add_shape(ras);
    tuk::render_scanlines_aa(ras, sl, base_plain, alloc, gen);
    add_shape(ras);
    tuk::render_scanlines_aa(ras, sl, base_clipped, alloc, gen);
    expect_product(plain, clipped, m, "paint");
    for(unsigned y = 0; y < h; ++y)
        for(unsigned x = 0; x < w; ++x)
        {
            if(!clipped.cover(x, y)) continue;
            EXPECT_EQ(describe(clipped.colour(x, y)), describe(plain.colour(x, y)));
        }
}

TEST(AlphaMask, RunsCopiesAndColourCopiesAreClipped)
{
    // clear() copies runs, copy_color_hspan copies colours: through the
    // mask both become blends with the mask as cover.
    mask_buffer m(w - 6, h - 4); // smaller than the target: beyond it, clipped away
    render_mask(m, 20.2, 12.9, 22.5, 14.1);
    colour_recorder clipped(w, h);
    tuk::alpha_mask_gray8 mask(m.rbuf);
    masked adaptor(clipped, mask);
    tuk::renderer_base<masked> base(adaptor);
    base.clear(tuk::rgba8(5, 6, 7));
    for(unsigned y = 0; y < h; ++y)
        for(unsigned x = 0; x < w; ++x)
        {
            const unsigned want = x < m.rbuf.width() && y < m.rbuf.height() ? m.at(x, y) : 0;
            ASSERT_EQ(clipped.cover(x, y), want) << x << ", " << y;
        }
    std::vector<tuk::rgba8> colours(w, tuk::rgba8(1, 2, 3));
    adaptor.copy_color_hspan(0, 12, w, colours.data());
    adaptor.blend_run(0, 13, w, tuk::rgba8(1, 2, 3), 128);
    for(unsigned x = 0; x < w; ++x)
    {
        const unsigned mv = x < m.rbuf.width() ? m.at(x, 12) : 0;
        EXPECT_EQ(clipped.cover(x, 12), mv) << x;
        const unsigned mv13 = x < m.rbuf.width() ? m.at(x, 13) : 0;
        EXPECT_NEAR(clipped.cover(x, 13), 128 * mv13 / 255.0, 0.5 + 1e-9) << x;
    }
}

TEST(AlphaMask, TwoClipsIntersectAsTheProductOfTheirMasks)
{
    // b is narrower and shorter than a, and a reaches beyond b's right and
    // bottom edges: there the intersection is empty.
    mask_buffer a(w, h), b(w - 20, h - 2);
    render_mask(a, 16.4, 15.1, 14.2, 15.3);
    render_mask(b, 28.8, 15.9, 13.7, 13.1);
    mask_buffer product(w, h);
    product.bytes = a.bytes;
    intersect_alpha_masks(product.rbuf, b.rbuf);
    unsigned both = 0, outside_b = 0;
    for(unsigned y = 0; y < h; ++y)
        for(unsigned x = 0; x < w; ++x)
        {
            const unsigned bv = x < b.rbuf.width() && y < b.rbuf.height() ? b.at(x, y) : 0;
            outside_b += bv == 0 && a.at(x, y) > 0;
            EXPECT_NEAR(product.at(x, y), a.at(x, y) * bv / 255.0, 0.5 + 1e-9) << x << ", " << y;
            both += product.at(x, y) == 255;
        }
    EXPECT_GT(both, 30u);      // the lens where both are full
    EXPECT_GT(outside_b, 30u); // a's pixels beyond b's buffer, cleared
    // Drawn through the intersection, a full cover shows the product.
    colour_recorder clipped(w, h);
    tuk::alpha_mask_gray8 mask(product.rbuf);
    masked adaptor(clipped, mask);
    tuk::renderer_base<masked> base(adaptor);
    base.clear(tuk::rgba8(0, 0, 0));
    for(unsigned y = 0; y < h; ++y)
        for(unsigned x = 0; x < w; ++x) EXPECT_EQ(clipped.cover(x, y), product.at(x, y));
}

TEST(AlphaMask, MaskProductIsExactlyRounded)
{
    for(unsigned c = 0; c < 256; ++c)
        for(unsigned mv = 0; mv < 256; ++mv)
            ASSERT_EQ(tuk::detail::multiply_cover(c, mv), unsigned(std::floor(c * mv / 255.0 + 0.5)))
                << c << " " << mv;
}

TEST(AlphaMask, ClippedGradientIntoAPremultipliedBuffer)
{
    mask_buffer m(w, h);
    render_mask(m, 22.1, 15.3, 18.4, 10.2);
    std::vector<unsigned char> px(w * h * 4, 0);
    tuk::row_ptr_cache<unsigned char> rb(px.data(), w, h, int(w * 4));
    tuk::pixfmt_bgra32_pre pf(rb);
    tuk::alpha_mask_gray8 mask(m.rbuf);
    tuk::pixfmt_amask_adaptor<tuk::pixfmt_bgra32_pre, tuk::alpha_mask_gray8> adaptor(pf, mask);
    tuk::renderer_base<decltype(adaptor)> base(adaptor);
    tuk::gradient_lut lut;
    lut.add_color(0, tuk::rgba_d(1, 1, 0));
    lut.add_color(1, tuk::rgba_d(0, 1, 1));
    lut.build();
    tuk::span_gradient<tuk::gradient_linear> gen(tuk::gradient_linear(0, 0, 45, 0), lut);
    tuk::span_allocator<tuk::rgba8> alloc;
    tuk::rasterizer_scanline_aa<> ras;
    tuk::scanline_p<unsigned char, short> sl;
    ras.reset();
    ras.add_vertex(-1, -1, tuk::cmd_move_to);
    ras.add_vertex(50, -1, tuk::cmd_line_to);
    ras.add_vertex(50, 40, tuk::cmd_line_to);
    ras.add_vertex(-1, 40, tuk::cmd_line_to);
    ras.close_polygon();
    tuk::render_scanlines_aa(ras, sl, base, alloc, gen);
    for(unsigned y = 0; y < h; ++y)
    {
        std::vector<tuk::rgba8> row(w);
        gen.generate(row.data(), 0, int(y), w);
        for(unsigned x = 0; x < w; ++x)
        {
            const unsigned char* p = &px[(y * w + x) * 4];
            const double k         = m.at(x, y) / 255.0;
            EXPECT_NEAR(p[3], 255 * k, 0.5 + 1e-9) << x << ", " << y;
            EXPECT_NEAR(p[2], row[x].r * k, 0.5 + 1e-9) << x << ", " << y;
            EXPECT_NEAR(p[0], row[x].b * k, 0.5 + 1e-9) << x << ", " << y;
        }
    }
}

// A row that needs more cells than the rasterizer's budget is handed out in
// parts, one per band of its columns. The mask rendered that way and a
// gradient painted that way through it give the bytes of one unlimited
// pass: sawteeth across 9,001 pixels, each row needing more than three
// times the one-block budget of 4096 cells.
TEST(AlphaMask, RowsInBandsOfColumnsMaskAndPaintAsOnePass)
{
    const unsigned bw = 9001, bh = 2;
    // Teeth of `tooth` pixels rising over `rise` of them between y = low and y = high.
    auto add_sawtooth =
        [](tuk::rasterizer_scanline_aa<>& ras, double tooth, double rise, double low, double high)
    {
        ras.reset();
        ras.add_vertex(-2.6, 1.93, tuk::cmd_move_to);
        for(double x = -2.6; x < 9004; x += tooth)
        {
            ras.add_vertex(x, low, tuk::cmd_line_to);
            ras.add_vertex(x + rise, high, tuk::cmd_line_to);
        }
        ras.add_vertex(9004, 1.93, tuk::cmd_line_to);
        ras.close_polygon();
    };
    auto draw = [&](unsigned blocks)
    {
        mask_buffer m(bw, bh);
        {
            tuk::pixfmt_gray8 pf(m.rbuf);
            tuk::renderer_base<tuk::pixfmt_gray8> base(pf);
            tuk::renderer_scanline_aa_solid<tuk::renderer_base<tuk::pixfmt_gray8>> solid(base);
            solid.color(tuk::gray8(255));
            tuk::rasterizer_scanline_aa<> ras;
            if(blocks) ras.cell_block_limit(blocks);
            tuk::scanline_p<unsigned char, short> sl;
            add_sawtooth(ras, 3.7, 1.1, 1.45, 0.35);
            tuk::render_scanlines(ras, sl, solid);
        }
        std::vector<unsigned char> px(size_t(bw) * bh * 4, 0);
        tuk::row_ptr_cache<unsigned char> rb(px.data(), bw, bh, int(bw * 4));
        tuk::pixfmt_bgra32_pre pf(rb);
        tuk::alpha_mask_gray8 mask(m.rbuf);
        tuk::pixfmt_amask_adaptor<tuk::pixfmt_bgra32_pre, tuk::alpha_mask_gray8> adaptor(pf, mask);
        tuk::renderer_base<decltype(adaptor)> base(adaptor);
        tuk::gradient_lut lut;
        lut.add_color(0, tuk::rgba_d(1, 0.8, 0));
        lut.add_color(1, tuk::rgba_d(0, 0.3, 1, 0.6));
        lut.build();
        tuk::span_gradient<tuk::gradient_linear> gen(tuk::gradient_linear(0, 0, 9001, 2), lut);
        tuk::span_allocator<tuk::rgba8> alloc;
        tuk::rasterizer_scanline_aa<> ras;
        if(blocks) ras.cell_block_limit(blocks);
        tuk::scanline_p<unsigned char, short> sl;
        add_sawtooth(ras, 4.3, 2.9, 0.2, 1.7);
        tuk::render_scanlines_aa(ras, sl, base, alloc, gen);
        return px;
    };
    const std::vector<unsigned char> one_pass = draw(0), in_bands = draw(1);
    unsigned partial = 0, wrong = 0;
    for(size_t i = 3; i < one_pass.size(); i += 4) partial += one_pass[i] > 0 && one_pass[i] < 150;
    for(size_t i = 0; i < one_pass.size(); ++i) wrong += one_pass[i] != in_bands[i];
    EXPECT_GT(partial, bw / 2); // the teeth of both shapes cross both rows
    EXPECT_EQ(wrong, 0u);
}
