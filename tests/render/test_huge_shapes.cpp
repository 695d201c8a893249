// Shapes far larger than the buffer: a polygon 200,000 pixels across drawn
// into 800 x 400 must be right inside the buffer (checked against the exact
// area of each pixel), write nothing outside it, and stay bounded when it
// needs more cells than one shape may store.
#include "exact_area.h"
#include "guarded_buffer.h"
#include "recording_pixfmt.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_scanline_packed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
    using rasterizer     = tuk::rasterizer_scanline_aa<1, 8>;
    using scanline       = tuk::scanline_p<unsigned char, short>;
    using pixfmt         = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
    using recording_base = tuk::renderer_base<tuk_test::recording_pixfmt>;

    const unsigned width = 800, height = 400;

    void add_polygon(rasterizer& ras, const tuk_test::contour& c)
    {
        for(size_t i = 0; i < c.size(); ++i)
            ras.add_vertex(c[i].x, c[i].y, i ? tuk::cmd_line_to : tuk::cmd_move_to);
    }

    struct huge_case
    {
        const char* name;
        tuk_test::contour shape;
    };

    // Shapes with cells beyond column 32767 and runs longer than 32767
    // pixels, more than the scanline's 16-bit spans hold: they must paint
    // exactly the pixels inside the buffer that they cover, and nothing
    // wrapped around into it.
    const huge_case huge_cases[] = {
        // 200,000 pixels across; its long edge crosses the buffer from the
        // left border to the bottom one, and the covered runs left of that
        // edge are about 100,000 pixels long.
        {"triangle 200000 px across", {{-99000.3, -50000.7}, {100000.6, 51000.2}, {-100000.0, 150000.0}}},
        // Entirely right of column 65536: wrapped, it landed on columns 100..200.
        {"rectangle beyond column 65536",
         {{65636.5, 10.25}, {65736.5, 10.25}, {65736.5, 300.75}, {65636.5, 300.75}}},
        // A band from far left into the buffer: runs of about 40,700 pixels.
        {"band from column -40000", {{-40000.3, 50.5}, {760.6, 50.5}, {760.6, 60.2}, {-40000.3, 60.2}}},
        // Edge cells from column -70000 to 70000 in every row of the buffer.
        {"shallow diagonal through the buffer",
         {{-70000.0, -150.0}, {70000.0, 550.0}, {70000.0, 900.0}, {-70000.0, 900.0}}},
    };

    TEST(HugeShapes, RenderExactlyInsideTheBufferWithoutWritingOutside)
    {
        for(const auto& k : huge_cases)
        {
            rasterizer ras;
            scanline sl;
            tuk_test::recording_pixfmt pf(width, height, false);
            recording_base rb(pf);
            tuk::renderer_scanline_aa_solid<recording_base> ren(rb);
            add_polygon(ras, k.shape);
            tuk::render_scanlines(ras, sl, ren);
            ASSERT_EQ(pf.problem(), "") << k.name;

            double worst = 0;
            for(unsigned y = 0; y < height; ++y)
                for(unsigned x = 0; x < width; ++x)
                {
                    double exact = std::min(
                        255.0, 256 * tuk_test::area_in_box(k.shape, tuk_test::pixel_box(int(x), int(y))));
                    double length = tuk_test::boundary_length_in_box(
                        k.shape, tuk_test::pixel_box(int(x), int(y), 4.0 / 256));
                    double error = std::fabs(pf.cover(x, y) - exact);
                    ASSERT_LT(error, 1.0 + (2.0 + std::sqrt(2.0)) * length)
                        << k.name << ": pixel " << x << "," << y << " cover " << pf.cover(x, y) << " exact "
                        << exact;
                    ASSERT_LE(pf.writes(x, y), 1u) << k.name << ": pixel " << x << "," << y;
                    worst = std::max(worst, error);
                }
            std::printf("%s: largest error %.3f alpha\n", k.name, worst);
        }
    }

    TEST(HugeShapes, PictureOfTheHugeTriangleStaysInsideTheBuffer)
    {
        tuk_test::guarded_buffer buf(width, height);
        pixfmt pf(buf.rbuf);
        tuk::renderer_base<pixfmt> rb(pf);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt>> ren(rb);
        rasterizer ras;
        scanline sl;
        ren.color(tuk::rgba8(20, 60, 180));
        add_polygon(ras, huge_cases[0].shape);
        tuk::render_scanlines(ras, sl, ren);
        ren.color(tuk::rgba_d(0.9, 0.2, 0.1, 0.7));
        add_polygon(ras, huge_cases[3].shape);
        tuk::render_scanlines(ras, sl, ren);
        EXPECT_TRUE(buf.untouched_outside());
        buf.write_png("huge_shapes.png");
        // Inside both: the translucent red (a = 179) over the blue; inside the
        // band only: red over white; above both: white.
        const unsigned char* both = buf.pixel(20, 390);
        EXPECT_EQ(both[0], 180 + (((26 - 180) * 179) >> 8));
        EXPECT_EQ(both[2], 20 + (((230 - 20) * 179) >> 8));
        const unsigned char* band = buf.pixel(700, 390);
        EXPECT_EQ(band[0], 255 + (((26 - 255) * 179) >> 8));
        const unsigned char* outside = buf.pixel(790, 10);
        EXPECT_EQ(outside[0], 255);
        EXPECT_EQ(outside[2], 255);
    }

    // A star 200,000 pixels across with long spikes, through a budget of two
    // blocks: it goes in bands, nothing is written outside the buffer, and
    // the next shape through the same rasterizer is complete.
    TEST(HugeShapes, HugeStarInBandsAndTheNextShapeIsComplete)
    {
        tuk_test::contour star;
        for(int i = 0; i < 40; ++i)
        {
            double a = i * 6.283185307179586 / 40, r = i % 2 ? 100000.0 : 50.0;
            star.push_back({400 + r * std::cos(a), 200 + r * std::sin(a)});
        }
        tuk_test::guarded_buffer buf(width, height);
        pixfmt pf(buf.rbuf);
        tuk::renderer_base<pixfmt> rb(pf);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt>> ren(rb);
        ren.color(tuk::rgba8(0, 0, 0));
        rasterizer ras;
        ras.cell_block_limit(2);
        scanline sl;
        add_polygon(ras, star);
        tuk::render_scanlines(ras, sl, ren);
        EXPECT_TRUE(ras.cells().banded());
        EXPECT_LE(ras.cells().cell_count(), 2 * tuk::cells_per_block);
        EXPECT_TRUE(buf.untouched_outside());
        buf.write_png("huge_star_at_the_cell_limit.png");

        tuk_test::recording_pixfmt rec(width, height, false);
        recording_base rrb(rec);
        tuk::renderer_scanline_aa_solid<recording_base> rren(rrb);
        add_polygon(ras, huge_cases[0].shape);
        tuk::render_scanlines(ras, sl, rren);
        EXPECT_EQ(rec.problem(), "");
        EXPECT_EQ(rec.cover(20, 390), 255u);
        EXPECT_EQ(rec.cover(790, 10), 0u);
    }
}
