// Redrawing the same shapes with long-lived objects allocates nothing after
// the first frame: the cell blocks and sorted index of the rasterizer, the
// scanline's arrays and the path storage's blocks are all kept and reused.
// Counted by the test programs' replacement of the global operator new
// (alloc_counter.h).
#include "alloc_counter.h"
#include "guarded_buffer.h"
#include "tuk_path_storage.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_scanline_packed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using pixfmt = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
    using base   = tuk::renderer_base<pixfmt>;
    using solid  = tuk::renderer_scanline_aa_solid<base>;

    // One frame: a 1,000-point star, a 256-chord circle and a row of small
    // triangles, each drawn as a shape of its own from one path storage.
    void draw_frame(tuk::path_storage& path, tuk::rasterizer_scanline_aa<1, 8>& ras,
                    tuk::scanline_p<unsigned char, short>& sl, solid& ren, double scale)
    {
        path.remove_all();
        unsigned star = path.start_new_path();
        for(int i = 0; i < 1000; ++i)
        {
            double a = i * 6.283185307179586 / 1000, r = (i % 2 ? 190 : 60) * scale;
            if(i)
                path.line_to(400 + r * std::cos(a), 200 + r * std::sin(a));
            else
                path.move_to(400 + r * std::cos(a), 200 + r * std::sin(a));
        }
        path.end_poly(tuk::flag_close);
        unsigned circle = path.start_new_path();
        for(int i = 0; i < 256; ++i)
        {
            double a = i * 6.283185307179586 / 256;
            if(i)
                path.line_to(150 + 100 * scale * std::cos(a), 150 + 100 * scale * std::sin(a));
            else
                path.move_to(150 + 100 * scale * std::cos(a), 150 + 100 * scale * std::sin(a));
        }
        path.end_poly(tuk::flag_close);
        unsigned triangles = path.start_new_path();
        for(int i = 0; i < 50; ++i)
        {
            path.move_to(10 + i * 15.3, 380);
            path.line_to(20 + i * 15.3, 392.5);
            path.line_to(12 + i * 15.3, 398.25);
            path.end_poly(tuk::flag_close);
        }

        for(unsigned id : {star, circle, triangles})
        {
            ras.reset();
            ras.add_path(path, id);
            tuk::render_scanlines(ras, sl, ren);
        }
    }

    TEST(SteadyState, RedrawingTheSameShapesAllocatesNothingAfterTheFirstFrame)
    {
        tuk_test::guarded_buffer buf(800, 400);
        pixfmt pf(buf.rbuf);
        base rb(pf);
        solid ren(rb);
        ren.color(tuk::rgba8(20, 60, 180));
        tuk::path_storage path;
        tuk::rasterizer_scanline_aa<1, 8> ras;
        tuk::scanline_p<unsigned char, short> sl;

        std::size_t before = tuk_test::allocation_count();
        draw_frame(path, ras, sl, ren, 1.0);
        EXPECT_GT(tuk_test::allocation_count() - before, 0u); // the counter sees the first frame

        for(double scale : {1.0, 0.5, 1.0, 0.25})
        {
            before = tuk_test::allocation_count();
            rb.clear(tuk::rgba8(255, 255, 255));
            draw_frame(path, ras, sl, ren, scale);
            EXPECT_EQ(tuk_test::allocation_count() - before, 0u) << "scale " << scale;
        }
        buf.write_png("steady_state_frame.png");
        EXPECT_TRUE(buf.untouched_outside());
    }

    TEST(SteadyState, ReattachingKeepsTheRowTableUnlessTheHeightGrows)
    {
        std::vector<unsigned char> memory(300 * 12);
        tuk::row_ptr_cache<unsigned char> rb(memory.data(), 4, 300, 12);
        std::size_t before = tuk_test::allocation_count();
        rb.attach(memory.data(), 4, 100, -12);
        rb.attach(memory.data(), 2, 300, 12);
        EXPECT_EQ(tuk_test::allocation_count() - before, 0u);
        rb.attach(memory.data(), 1, 301, 11);
        EXPECT_EQ(tuk_test::allocation_count() - before, 1u);
    }

    TEST(SteadyState, ScanlineArraysAreKeptForNarrowerRanges)
    {
        tuk::scanline_p<unsigned char, short> sl;
        sl.reset(-100, 100);
        std::size_t before = tuk_test::allocation_count();
        sl.reset(0, 50);
        sl.reset(-100, 100);
        EXPECT_EQ(tuk_test::allocation_count() - before, 0u);
        sl.reset(-100, 101);
        EXPECT_EQ(tuk_test::allocation_count() - before, 2u); // covers and spans
    }
}
