// The last stage: render_scanlines and the solid renderer, seen through a
// recording pixel format and through pictures with known colours at known
// places (written as PNGs to look at).
#include "exact_area.h"
#include "guarded_buffer.h"
#include "recording_pixfmt.h"
#include "tuk_color_rgba.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_scanline_packed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
    using rasterizer      = tuk::rasterizer_scanline_aa<1, 8>;
    using scanline        = tuk::scanline_p<unsigned char, short>;
    using pixfmt          = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
    using base            = tuk::renderer_base<pixfmt>;
    using solid           = tuk::renderer_scanline_aa_solid<base>;
    using recording_base  = tuk::renderer_base<tuk_test::recording_pixfmt>;
    using recording_solid = tuk::renderer_scanline_aa_solid<recording_base>;

    void add_polygon(rasterizer& ras, const tuk_test::contour& c)
    {
        for(size_t i = 0; i < c.size(); ++i)
            ras.add_vertex(c[i].x, c[i].y, i ? tuk::cmd_line_to : tuk::cmd_move_to);
        ras.add_vertex(0, 0, tuk::cmd_end_poly | tuk::flag_close);
    }

    tuk_test::contour rect(double x1, double y1, double x2, double y2)
    {
        return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    }

    // A scanline that counts what is done to it.
    struct counting_scanline : scanline
    {
        int resets = 0;
        void reset(int min_x, int max_x)
        {
            ++resets;
            scanline::reset(min_x, max_x);
        }
    };

    TEST(RenderScanlines, ShapeWithoutCellsRendersNothingAndLeavesTheScanlineAlone)
    {
        rasterizer ras;
        counting_scanline sl;
        tuk_test::recording_pixfmt pf(10, 10);
        recording_base rb(pf);
        recording_solid ren(rb);
        tuk::render_scanlines(ras, sl, ren);        // nothing at all
        add_polygon(ras, {{1, 1}, {5, 1}, {9, 1}}); // zero area, horizontal only
        tuk::render_scanlines(ras, sl, ren);
        EXPECT_EQ(sl.resets, 0);
        EXPECT_TRUE(pf.calls().empty());
    }

    TEST(RenderScanlines, RunsAndSpansReachThePixelFormatClippedWithTheirCovers)
    {
        // A half-pixel-shifted rectangle hanging over the left and right
        // edges of a 10 x 4 buffer: rows 1..2 have partial cells at x = -2
        // and x = 12 and a full run in between.
        rasterizer ras;
        scanline sl;
        tuk_test::recording_pixfmt pf(10, 4);
        recording_base rb(pf);
        recording_solid ren(rb);
        ren.color(tuk::rgba8(1, 2, 3));
        add_polygon(ras, rect(-2.5, 1, 12.5, 3));
        tuk::render_scanlines(ras, sl, ren);
        ASSERT_EQ(pf.problem(), "");
        ASSERT_EQ(pf.calls().size(), 2u); // the runs; both edge cells lie outside
        for(const auto& c : pf.calls())
        {
            EXPECT_EQ(c.kind, tuk_test::recorded_call::blend_run);
            EXPECT_EQ(c.x, 0);
            EXPECT_EQ(c.len, 10u);
            EXPECT_EQ(c.covers[0], 255u);
        }

        // Per-pixel spans starting left of the buffer lose their first covers.
        tuk_test::recording_pixfmt pf2(10, 4);
        recording_base rb2(pf2);
        recording_solid ren2(rb2);
        add_polygon(ras, {{-3, 0}, {3, 1}, {-3, 1}}); // a sliver: one cover per pixel
        tuk::render_scanlines(ras, sl, ren2);
        ASSERT_EQ(pf2.problem(), "");
        ASSERT_FALSE(pf2.calls().empty());
        const auto& first = pf2.calls().front();
        EXPECT_EQ(first.kind, tuk_test::recorded_call::blend_span);
        EXPECT_EQ(first.x, 0);
        EXPECT_EQ(first.len, 3u);
        // Pixel x of the sliver 0..1 high, x from -3 to 3: the covered part of
        // pixel x is the triangle's area in it.
        for(unsigned x = 0; x < 3; ++x)
        {
            double exact =
                256 * tuk_test::area_in_box({{-3, 0}, {3, 1}, {-3, 1}}, tuk_test::pixel_box(int(x), 0));
            EXPECT_NEAR(first.covers[x], exact, 3.5) << x;
        }
    }

    // Opaque colour: fully covered pixels hold it exactly, the blend of
    // partial pixels follows the cover, and outside nothing changes.
    TEST(RenderScanlines, PictureHasKnownColoursAtKnownPlaces)
    {
        for(bool bottom_up : {false, true})
        {
            tuk_test::guarded_buffer buf(80, 60, 255, bottom_up);
            pixfmt pf(buf.rbuf);
            base rb(pf);
            solid ren(rb);
            rasterizer ras;
            scanline sl;
            rb.clear(tuk::rgba_d(1, 1, 1));

            ren.color(tuk::rgba8(20, 60, 180));
            add_polygon(ras, rect(10.5, 10, 40, 30.5));
            tuk::render_scanlines(ras, sl, ren);

            // Translucent red over part of it, drawn with the same rasterizer
            // and scanline: the next move_to starts a new shape.
            ren.color(tuk::rgba_d(1, 0, 0, 0.5));
            add_polygon(ras, rect(30, 20, 70, 50));
            tuk::render_scanlines(ras, sl, ren);

            // A circle of radius 12 around (20, 45), as 64 chords.
            ren.color(tuk::rgba8(0, 120, 0));
            tuk_test::contour circle;
            for(int i = 0; i < 64; ++i)
            {
                double a = i * 6.283185307179586 / 64;
                circle.push_back({20 + 12 * std::cos(a), 45 + 12 * std::sin(a)});
            }
            add_polygon(ras, circle);
            tuk::render_scanlines(ras, sl, ren);

            buf.write_png(bottom_up ? "render_known_colours_bottom_up.png" : "render_known_colours.png");
            EXPECT_TRUE(buf.untouched_outside());

            auto bgr = [&](unsigned x, unsigned y)
            {
                const unsigned char* p = buf.pixel(x, y);
                return std::vector<int>{p[0], p[1], p[2]};
            };
            EXPECT_EQ(bgr(5, 5), (std::vector<int>{255, 255, 255}));
            EXPECT_EQ(bgr(20, 15), (std::vector<int>{180, 60, 20}));
            // Left edge at 10.5: cover 128, alpha (255 * 129) >> 8 = 128.
            auto blend = [](int s, int v, int alpha) { return s + (((v - s) * alpha) >> 8); };
            EXPECT_EQ(bgr(10, 15),
                      (std::vector<int>{blend(255, 180, 128), blend(255, 60, 128), blend(255, 20, 128)}));
            // Red at a = 128 over blue, and over white.
            EXPECT_EQ(bgr(35, 25),
                      (std::vector<int>{blend(180, 0, 128), blend(60, 0, 128), blend(20, 255, 128)}));
            EXPECT_EQ(bgr(60, 40), (std::vector<int>{blend(255, 0, 128), blend(255, 0, 128), 255}));
            EXPECT_EQ(bgr(20, 45), (std::vector<int>{0, 120, 0}));
            EXPECT_EQ(bgr(20, 58), (std::vector<int>{255, 255, 255}));
        }
    }

    // Random polygons drawn in opaque black on white: every pixel's value
    // follows from the exact area through the cover-to-alpha and blend rules.
    TEST(RenderScanlines, BlendedPixelsFollowTheExactArea)
    {
        std::mt19937 rng(4);
        tuk_test::guarded_buffer buf(64, 48);
        pixfmt pf(buf.rbuf);
        base rb(pf);
        solid ren(rb);
        ren.color(tuk::rgba8(0, 0, 0));
        rasterizer ras;
        scanline sl;
        for(int k = 0; k < 30; ++k)
        {
            rb.clear(tuk::rgba8(255, 255, 255));
            tuk_test::contour c =
                tuk_test::random_star_polygon(rng, 32.3, 24.6, 11, 5, 30); // crosses the borders
            add_polygon(ras, c);
            tuk::render_scanlines(ras, sl, ren);
            ASSERT_TRUE(buf.untouched_outside());
            for(unsigned y = 0; y < 48; ++y)
                for(unsigned x = 0; x < 64; ++x)
                {
                    double area = tuk_test::area_in_box(c, tuk_test::pixel_box(int(x), int(y)));
                    double length =
                        tuk_test::boundary_length_in_box(c, tuk_test::pixel_box(int(x), int(y), 4.0 / 256));
                    double slack = 1.0 + (2.0 + std::sqrt(2.0)) * length;
                    // value = 255 - (255 * alpha >> 8), alpha = (255 * (cover + 1)) >> 8:
                    // monotonic in cover, so bound it by the covers at both ends.
                    auto value = [](double cover_d)
                    {
                        int cover = int(std::max(0.0, std::min(255.0, std::floor(cover_d))));
                        int alpha = (255 * (cover + 1)) >> 8;
                        return alpha == 255 ? 0 : 255 + ((-255 * alpha) >> 8);
                    };
                    double exact = std::min(255.0, 256 * area);
                    int lo = value(exact + slack), hi = value(std::ceil(exact - slack));
                    int v = buf.pixel(x, y)[1];
                    ASSERT_GE(v, lo) << k << ": " << x << "," << y;
                    ASSERT_LE(v, hi) << k << ": " << x << "," << y;
                }
        }
        buf.write_png("render_random_polygon.png");
    }

    // render_scanlines with the solid renderer sweeps straight into the base
    // renderer; the scanline sweep, which every other renderer uses, must
    // give the same pixels: random polygons under both fill rules, with and
    // without a gamma table, a clip box, a budget that forces bands, and
    // gamma[0] > 0, which paints the gaps between cells too.
    TEST(RenderScanlines, DirectSweepPaintsWhatTheScanlineSweepPaints)
    {
        std::mt19937 rng(77);
        auto uniform = [&](double lo, double hi)
        { return std::uniform_real_distribution<double>(lo, hi)(rng); };
        for(int k = 0; k < 300; ++k)
        {
            const unsigned w = 90 + unsigned(k % 7) * 13, h = 70 + unsigned(k % 5) * 11;
            tuk_test::guarded_buffer direct(w, h), swept(w, h);
            pixfmt pf_direct(direct.rbuf), pf_swept(swept.rbuf);
            base rb_direct(pf_direct), rb_swept(pf_swept);
            solid ren_direct(rb_direct), ren_swept(rb_swept);
            const tuk::rgba8 colour(uint8_t(k * 37), uint8_t(k * 11), uint8_t(200 - k % 90),
                                    k % 3 ? 255 : 140);
            ren_direct.color(colour);
            ren_swept.color(colour);
            rasterizer ras_direct, ras_swept;
            const double box[4] = {uniform(-5, 20), uniform(-5, 20), uniform(50, w + 9), uniform(40, h + 9)};
            for(rasterizer* ras : {&ras_direct, &ras_swept})
            {
                if(k % 4 == 1) ras->clip_box(box[0], box[1], box[2], box[3]);
                if(k % 3 == 1) ras->filling_rule(tuk::fill_rule_even_odd);
                if(k % 5 == 2) ras->gamma([](double v) { return std::sqrt(v); });
                if(k % 5 == 3) ras->gamma([](double v) { return 0.02 + 0.98 * v; });
                if(k % 6 == 5) ras->cell_block_limit(1);
            }
            tuk_test::contour c;
            const int n = 3 + k % 40 * (k % 8 == 7 ? 20 : 1);
            for(int i = 0; i < n; ++i) c.push_back({uniform(-20, w + 20), uniform(-20, h + 20)});
            add_polygon(ras_direct, c);
            add_polygon(ras_swept, c);
            scanline sl;
            tuk::render_scanlines(ras_direct, sl, ren_direct);
            if(ras_swept.rewind_rows())
            {
                sl.reset(ras_swept.min_x(), ras_swept.max_x());
                while(ras_swept.sweep_row(sl)) ren_swept.render(sl);
            }
            ASSERT_TRUE(direct.bytes == swept.bytes) << "case " << k;
        }
    }
}

namespace
{
    // A buffer wider than the 16-bit span lengths, with the clip box set to
    // it: the scanline (columns as ints) draws every pixel the solid sweep
    // draws, columns from 32,768 on included, byte for byte.
    TEST(RenderScanlines, TheScanlineDrawsWhatTheSolidSweepDrawsOnAWideBuffer)
    {
        const unsigned width = 40000, height = 3;
        const tuk_test::contour shape = {{100.3, 0.2}, {39900.7, 0.9}, {39950.2, 2.8}, {98.5, 2.6}};
        tuk_test::guarded_buffer direct(width, height), swept(width, height);
        pixfmt pf_direct(direct.rbuf), pf_swept(swept.rbuf);
        base rb_direct(pf_direct), rb_swept(pf_swept);
        solid ren_direct(rb_direct), ren_swept(rb_swept);
        ren_direct.color(tuk::rgba8(200, 100, 50));
        ren_swept.color(tuk::rgba8(200, 100, 50));
        rasterizer ras_direct, ras_swept;
        for(rasterizer* ras : {&ras_direct, &ras_swept})
        {
            ras->clip_box(0, 0, width, height); // the buffer, beyond the 16-bit columns
            add_polygon(*ras, shape);
        }
        scanline sl;
        tuk::render_scanlines(ras_direct, sl, ren_direct); // straight into the base renderer
        ASSERT_TRUE(ras_swept.rewind_rows());
        sl.reset(ras_swept.min_x(), ras_swept.max_x());
        while(ras_swept.sweep_row(sl)) ren_swept.render(sl);
        // The far right of the shape is painted (red 200 over white), and
        // both buffers are the same byte for byte.
        EXPECT_EQ(direct.rbuf.row(1)[39800 * 3 + 2], 200);
        size_t first_difference = 0;
        while(first_difference < direct.bytes.size() &&
              direct.bytes[first_difference] == swept.bytes[first_difference])
            ++first_difference;
        EXPECT_EQ(first_difference, direct.bytes.size()) << "byte " << first_difference;
    }
}
