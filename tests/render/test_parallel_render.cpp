// Rendering a scene in bands of rows on several threads gives, byte for
// byte, the picture of one rasterizer clipped to the target drawing the same
// shapes in the same order: at 1, 2, 3, 4 and 8 threads, for any number of
// bands, with both fill rules, a gamma table, translucent shapes overlapping
// in painting order, band edges falling inside shapes and on vertices, and
// shapes leaving the target or reaching far beyond it, shapes on band
// boundaries, tiny and huge shapes, sums past 32 bits and edges the walk
// halves.
#include "alloc_counter.h"
#include "png_io.h"
#include "tuk_parallel_render.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_scanline_packed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
    using pixfmt_bgr = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;

    // A target of odd size, so that a band height or a column count that is
    // off by one shows.
    constexpr unsigned target_width = 301, target_height = 203;

    struct vertex
    {
        double x, y;
        unsigned cmd;
    };

    // One shape as it goes to the rasterizer: its vertices and commands.
    struct shape
    {
        std::vector<vertex> vertices;
        tuk::rgba8 colour;
        tuk::fill_rule_e rule;
    };

    struct scene_case
    {
        const char* name;
        std::vector<shape> shapes;
        bool gamma;
    };

    double uniform(std::mt19937& random, double lo, double hi)
    {
        return lo + (hi - lo) * (double(random()) / 4294967296.0);
    }

    // A polygon of n vertices at random angles and radii around (cx, cy):
    // self-intersecting often, so that the fill rules differ.
    shape random_polygon(std::mt19937& random, double cx, double cy, double radius, unsigned n)
    {
        shape s;
        for(unsigned i = 0; i < n; ++i)
        {
            const double a = uniform(random, 0, 6.283185307179586), r = uniform(random, 0.2, 1.0) * radius;
            s.vertices.push_back(
                {cx + r * std::cos(a), cy + r * std::sin(a), i ? tuk::cmd_line_to : tuk::cmd_move_to});
        }
        s.vertices.push_back({0, 0, tuk::cmd_end_poly | tuk::flag_close});
        s.colour = tuk::rgba8(unsigned(random() % 256), unsigned(random() % 256), unsigned(random() % 256),
                              unsigned(60 + random() % 196));
        s.rule   = random() % 2 ? tuk::fill_rule_even_odd : tuk::fill_rule_non_zero;
        return s;
    }

    std::vector<shape> random_shapes(unsigned count, std::uint32_t seed, double margin)
    {
        std::mt19937 random(seed);
        std::vector<shape> shapes;
        for(unsigned i = 0; i < count; ++i)
        {
            double radius   = uniform(random, 3, 90);
            const double cx = uniform(random, -margin, target_width + margin);
            const double cy = uniform(random, -margin, target_height + margin);
            // A negative margin keeps every shape inside the target.
            if(margin < 0) radius = std::min({radius, cx, cy, target_width - cx, target_height - cy});
            shapes.push_back(random_polygon(random, cx, cy, radius, 3 + unsigned(random() % 9)));
        }
        return shapes;
    }

    // Shapes that test the edges of the method: a tall thin sliver through
    // every band, horizontal edges on band boundaries (rows 64 and 128 are
    // boundaries of several band counts), vertices exactly on them, two
    // contours in one shape winding opposite ways, a contour continued
    // after its close, an open contour, a shape touching the right and bottom
    // edges, one leaving the target on every side, one with a vertex a
    // billion pixels away, and a non-finite vertex.
    std::vector<shape> edge_cases()
    {
        using tuk::cmd_line_to;
        using tuk::cmd_move_to;
        const unsigned close      = tuk::cmd_end_poly | tuk::flag_close;
        const tuk::fill_rule_e nz = tuk::fill_rule_non_zero, eo = tuk::fill_rule_even_odd;
        std::vector<shape> s;
        s.push_back({{{150.3, 0.0, cmd_move_to},
                      {152.9, 203.0, cmd_line_to},
                      {149.1, 101.7, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(200, 30, 40, 255),
                     nz});
        s.push_back({{{10.25, 64.0, cmd_move_to},
                      {290.5, 64.0, cmd_line_to},
                      {280.75, 128.0, cmd_line_to},
                      {20.5, 128.0, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(20, 160, 40, 120),
                     nz});
        s.push_back({{{40.6, 20.3, cmd_move_to},
                      {260.2, 30.9, cmd_line_to},
                      {230.4, 190.1, cmd_line_to},
                      {50.7, 170.8, cmd_line_to},
                      {0, 0, close},
                      {80.1, 60.2, cmd_move_to},
                      {90.3, 150.6, cmd_line_to},
                      {200.9, 140.4, cmd_line_to},
                      {190.2, 70.7, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(30, 40, 220, 140),
                     nz});
        s.push_back({{{40.6, 20.3, cmd_move_to},
                      {260.2, 30.9, cmd_line_to},
                      {230.4, 190.1, cmd_line_to},
                      {50.7, 170.8, cmd_line_to},
                      {0, 0, close},
                      {80.1, 60.2, cmd_move_to},
                      {200.9, 140.4, cmd_line_to},
                      {90.3, 150.6, cmd_line_to},
                      {190.2, 70.7, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(220, 200, 20, 110),
                     eo});
        s.push_back({{{100.5, 100.5, cmd_move_to},
                      {130.25, 110.0, cmd_line_to},
                      {120.0, 180.75, cmd_line_to},
                      {0, 0, close},
                      {60.0, 190.0, cmd_line_to},
                      {70.5, 150.25, cmd_line_to}},
                     tuk::rgba8(90, 10, 90, 200),
                     nz});
        s.push_back({{{250.0, 150.0, cmd_move_to},
                      {301.0, 160.5, cmd_line_to},
                      {301.0, 203.0, cmd_line_to},
                      {240.5, 203.0, cmd_line_to}},
                     tuk::rgba8(0, 120, 120, 230),
                     nz});
        s.push_back({{{-30.5, -20.25, cmd_move_to},
                      {340.75, 40.5, cmd_line_to},
                      {290.25, 250.5, cmd_line_to},
                      {-10.5, 230.75, cmd_line_to},
                      {150.5, 101.25, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(250, 120, 10, 90),
                     eo});
        s.push_back({{{12.3, 30.7, cmd_move_to},
                      {80.4, 25.1, cmd_line_to},
                      {1e9, 3e9, cmd_line_to},
                      {std::nan(""), 5.0, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(10, 10, 10, 160),
                     nz});
        s.push_back({{{-1e7, 100.5, cmd_move_to},
                      {70.4, 95.1, cmd_line_to},
                      {60.3, 140.2, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(100, 200, 255, 170),
                     nz});
        // A far vertex between near ones, and one just beyond the
        // rasterizer's cut box (1024 pixels out) but well inside 2048.
        s.push_back({{{200.2, 20.6, cmd_move_to},
                      {280.4, 40.3, cmd_line_to},
                      {5e6, -3e6, cmd_line_to},
                      {270.1, 120.9, cmd_line_to},
                      {210.7, 150.2, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(160, 60, 200, 150),
                     eo});
        s.push_back({{{30.3, 160.6, cmd_move_to},
                      {-1500.5, 180.25, cmd_line_to},
                      {90.7, 199.4, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(40, 200, 90, 180),
                     nz});
        return s;
    }

    // Triangles with vertices less than a pixel outside the target on every
    // side: the single rasterizer clips them, so they are no shapes inside.
    std::vector<shape> just_outside()
    {
        std::mt19937 random(31337);
        std::vector<shape> shapes;
        for(unsigned i = 0; i < 24; ++i)
        {
            shape s;
            for(unsigned k = 0; k < 3; ++k)
            {
                const double x = uniform(random, -0.95, target_width + 0.95);
                const double y = uniform(random, -0.95, target_height + 0.95);
                s.vertices.push_back({x, y, k ? tuk::cmd_line_to : tuk::cmd_move_to});
            }
            // One vertex on a side, the others anywhere.
            vertex& v = s.vertices[i % 3];
            switch(i % 4)
            {
                case 0: v.x = -uniform(random, 0.05, 0.95); break;
                case 1: v.y = -uniform(random, 0.05, 0.95); break;
                case 2: v.x = target_width + uniform(random, 0.05, 0.95); break;
                default: v.y = target_height + uniform(random, 0.05, 0.95); break;
            }
            s.vertices.push_back({0, 0, tuk::cmd_end_poly | tuk::flag_close});
            s.colour = tuk::rgba8(unsigned(random() % 256), unsigned(random() % 256), 90, 110);
            s.rule   = tuk::fill_rule_non_zero;
            shapes.push_back(s);
        }
        return shapes;
    }

    // Triangles with one vertex 1,100 to 2,000 pixels outside a side, where
    // the single rasterizer cuts the edges in doubles before it clips them.
    std::vector<shape> beyond_the_cut_box()
    {
        std::mt19937 random(8086);
        std::vector<shape> shapes;
        for(unsigned i = 0; i < 60; ++i)
        {
            shape s;
            for(unsigned k = 0; k < 3; ++k)
                s.vertices.push_back({uniform(random, 5, target_width - 5),
                                      uniform(random, 5, target_height - 5),
                                      k ? tuk::cmd_line_to : tuk::cmd_move_to});
            vertex& v          = s.vertices[i % 3];
            const double reach = uniform(random, 1100, 2000);
            switch(i % 4)
            {
                case 0: v.x = -reach; break;
                case 1: v.y = -reach; break;
                case 2: v.x = target_width + reach; break;
                default: v.y = target_height + reach; break;
            }
            s.vertices.push_back({0, 0, tuk::cmd_end_poly | tuk::flag_close});
            s.colour = tuk::rgba8(70, unsigned(random() % 256), unsigned(random() % 256), 90);
            s.rule   = tuk::fill_rule_even_odd;
            shapes.push_back(s);
        }
        return shapes;
    }

    std::vector<scene_case> cases()
    {
        std::vector<scene_case> c;
        c.push_back({"beyond_the_cut_box", beyond_the_cut_box(), false});
        c.push_back({"just_outside", just_outside(), false});
        c.push_back({"random_inside", random_shapes(60, 20261221, -5), false});
        c.push_back({"random_across_edges", random_shapes(60, 424242, 60), false});
        c.push_back({"random_gamma", random_shapes(40, 777, 30), true});
        c.push_back({"edge_cases", edge_cases(), false});
        c.push_back({"edge_cases_gamma", edge_cases(), true});
        return c;
    }

    // x^1.5, the gamma of every case with gamma.
    double gamma_curve(double v) { return v * std::sqrt(v); }

    std::vector<unsigned char> blank(unsigned bytes_per_pixel)
    {
        return std::vector<unsigned char>(size_t(target_width) * target_height * bytes_per_pixel, 235);
    }

    // The picture of one rasterizer clipped to the target, shape by shape,
    // through the scanline renderer: the reference.
    template <class PixFmt> std::vector<unsigned char> reference_picture(const scene_case& c, unsigned bpp)
    {
        std::vector<unsigned char> bytes = blank(bpp);
        tuk::row_ptr_cache<unsigned char> rbuf(bytes.data(), target_width, target_height,
                                               int(target_width * bpp));
        PixFmt pf(rbuf);
        tuk::renderer_base<PixFmt> rb(pf);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<PixFmt>> ren(rb);
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        if(c.gamma) ras.gamma(gamma_curve);
        ras.clip_box(0, 0, target_width, target_height);
        for(const shape& s : c.shapes)
        {
            ras.reset();
            ras.filling_rule(s.rule);
            for(const vertex& v : s.vertices) ras.add_vertex(v.x, v.y, v.cmd);
            ren.color(s.colour);
            tuk::render_scanlines(ras, sl, ren);
        }
        return bytes;
    }

    void record(const scene_case& c, tuk::scene<tuk::rgba8>& sc)
    {
        sc.reset();
        if(c.gamma)
            sc.gamma(gamma_curve);
        else
            sc.gamma([](double v) { return v; });
        for(const shape& s : c.shapes)
        {
            sc.begin_shape(s.colour, s.rule);
            for(const vertex& v : s.vertices) sc.add_vertex(v.x, v.y, v.cmd);
        }
    }

    template <class PixFmt, class Executor>
    std::vector<unsigned char> banded_picture(const scene_case& c, unsigned bpp, Executor& ex, unsigned bands)
    {
        std::vector<unsigned char> bytes = blank(bpp);
        tuk::row_ptr_cache<unsigned char> rbuf(bytes.data(), target_width, target_height,
                                               int(target_width * bpp));
        tuk::scene<tuk::rgba8> sc(target_width, target_height);
        record(c, sc);
        tuk::band_renderer<PixFmt> renderer;
        renderer.band_count(bands);
        renderer.render(sc, rbuf, ex);
        return bytes;
    }

    unsigned long differing_pixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                                   unsigned bpp)
    {
        unsigned long n = 0;
        for(size_t i = 0; i < a.size(); i += bpp)
            for(unsigned k = 0; k < bpp; ++k)
                if(a[i + k] != b[i + k])
                {
                    ++n;
                    break;
                }
        return n;
    }

    void save_on_failure(const std::string& name, const std::vector<unsigned char>& got,
                         const std::vector<unsigned char>& expected)
    {
        const std::string dir = TUK_TEST_OUTPUT_DIR;
        tuk_test::write_bgr24_png(dir + "/parallel_" + name + "_actual.png", got.data(), target_width,
                                  target_height, int(target_width * 3), false);
        tuk_test::write_bgr24_png(dir + "/parallel_" + name + "_expected.png", expected.data(), target_width,
                                  target_height, int(target_width * 3), false);
    }

    TEST(ParallelRender, EveryThreadAndBandCountGivesTheSingleRasterizersBytes)
    {
        for(const scene_case& c : cases())
        {
            const std::vector<unsigned char> expected = reference_picture<pixfmt_bgr>(c, 3);
            // The reference is no blank picture.
            ASSERT_GT(differing_pixels(expected, blank(3), 3), 5000u) << c.name;
            for(unsigned threads : {1u, 2u, 3u, 4u, 8u})
            {
                tuk::thread_pool pool(threads);
                for(unsigned bands : {1u, 2u, 3u, 7u, 16u, 64u, target_height})
                {
                    const std::vector<unsigned char> got = banded_picture<pixfmt_bgr>(c, 3, pool, bands);
                    const unsigned long wrong            = differing_pixels(got, expected, 3);
                    EXPECT_EQ(wrong, 0u) << c.name << ", " << threads << " threads, " << bands << " bands";
                    if(wrong)
                        save_on_failure(std::string(c.name) + "_" + std::to_string(bands), got, expected);
                }
            }
        }
    }

    // A budget of one block of cells makes the larger shapes of a band go
    // through the rasterizer's own merge and bands: still the same bytes.
    TEST(ParallelRender, SmallCellBudgetPerBandGivesTheSameBytes)
    {
        std::vector<shape> dense;
        for(int copy = 0; copy < 3; ++copy)
        {
            std::vector<shape> more = random_shapes(40, 99u + unsigned(copy), 20);
            dense.insert(dense.end(), more.begin(), more.end());
        }
        // A long zig-zag over every row: thousands of cells in each band.
        shape zig;
        for(int i = 0; i <= 400; ++i)
            zig.vertices.push_back(
                {3.5 + (i % 2) * 290.25, 1.0 + i * 0.5, i ? tuk::cmd_line_to : tuk::cmd_move_to});
        zig.colour = tuk::rgba8(10, 90, 30, 150);
        zig.rule   = tuk::fill_rule_even_odd;
        dense.push_back(zig);
        const scene_case c{"dense", dense, true};
        const std::vector<unsigned char> expected = reference_picture<pixfmt_bgr>(c, 3);
        std::vector<unsigned char> bytes          = blank(3);
        tuk::row_ptr_cache<unsigned char> rbuf(bytes.data(), target_width, target_height,
                                               int(target_width * 3));
        tuk::scene<tuk::rgba8> sc(target_width, target_height);
        record(c, sc);
        tuk::band_renderer<pixfmt_bgr> renderer;
        renderer.band_count(4);
        renderer.cell_block_limit(1);
        tuk::thread_pool pool(4);
        renderer.render(sc, rbuf, pool);
        EXPECT_EQ(differing_pixels(bytes, expected, 3), 0u);
    }

    TEST(ParallelRender, PremultipliedFourByteTargetGivesTheSameBytes)
    {
        for(const scene_case& c : cases())
        {
            const std::vector<unsigned char> expected = reference_picture<tuk::pixfmt_bgra32_pre>(c, 4);
            tuk::thread_pool pool(3);
            const std::vector<unsigned char> got = banded_picture<tuk::pixfmt_bgra32_pre>(c, 4, pool, 9);
            EXPECT_EQ(differing_pixels(got, expected, 4), 0u) << c.name;
        }
    }

    // Banding by the rasterizer's clip box instead: a clip box ending inside
    // shapes restarts their edges' walk at rounded crossing points, and the
    // rows along the cut come out different. This is why the bands keep the
    // edges whole; the test keeps the reason measured.
    TEST(ParallelRender, ClippingEachBandsRowsWouldNotGiveTheSamePicture)
    {
        const scene_case c                  = cases()[2];
        std::vector<unsigned char> expected = reference_picture<pixfmt_bgr>(c, 3);
        std::vector<unsigned char> clipped  = blank(3);
        tuk::row_ptr_cache<unsigned char> rbuf(clipped.data(), target_width, target_height,
                                               int(target_width * 3));
        pixfmt_bgr pf(rbuf);
        tuk::renderer_base<pixfmt_bgr> rb(pf);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt_bgr>> ren(rb);
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        const unsigned band_rows = 13;
        for(unsigned top = 0; top < target_height; top += band_rows)
        {
            const unsigned bottom = top + band_rows < target_height ? top + band_rows : target_height;
            rb.clip_box(0, int(top), int(target_width) - 1, int(bottom) - 1);
            for(const shape& s : c.shapes)
            {
                ras.clip_box(0, top, target_width, bottom);
                ras.filling_rule(s.rule);
                for(const vertex& v : s.vertices) ras.add_vertex(v.x, v.y, v.cmd);
                ren.color(s.colour);
                tuk::render_scanlines(ras, sl, ren);
            }
        }
        EXPECT_GT(differing_pixels(clipped, expected, 3), 0u);
    }

    TEST(ParallelRender, ThreadPoolCallsEveryIndexOnce)
    {
        for(unsigned threads : {1u, 2u, 3u, 8u})
        {
            tuk::thread_pool pool(threads);
            EXPECT_EQ(pool.threads(), threads);
            for(unsigned count : {0u, 1u, 2u, 7u, 1000u})
            {
                std::vector<std::atomic<unsigned>> calls(count);
                for(auto& n : calls) n = 0;
                for(int repeat = 0; repeat < 3; ++repeat) pool.run(count, [&](unsigned i) { ++calls[i]; });
                for(unsigned i = 0; i < count; ++i)
                    EXPECT_EQ(calls[i].load(), 3u) << threads << " threads, index " << i << " of " << count;
            }
        }
    }

    // The bands run at the same time: a pool of four threads lets four calls
    // wait for each other (with one thread this would never return).
    TEST(ParallelRender, ThreadPoolRunsCallsAtTheSameTime)
    {
        tuk::thread_pool pool(4);
        std::atomic<unsigned> arrived{0};
        pool.run(4,
                 [&](unsigned)
                 {
                     ++arrived;
                     while(arrived.load() < 4) std::this_thread::yield();
                 });
        EXPECT_EQ(arrived.load(), 4u);
    }

    TEST(ParallelRender, SerialExecutorGivesTheSameBytesAndARedrawAllocatesNothing)
    {
        const scene_case c                        = cases()[3];
        const std::vector<unsigned char> expected = reference_picture<pixfmt_bgr>(c, 3);
        std::vector<unsigned char> bytes          = blank(3);
        tuk::row_ptr_cache<unsigned char> rbuf(bytes.data(), target_width, target_height,
                                               int(target_width * 3));
        tuk::scene<tuk::rgba8> sc(target_width, target_height);
        tuk::band_renderer<pixfmt_bgr> renderer;
        renderer.band_count(5);
        tuk::serial_executor serial;
        record(c, sc);
        renderer.render(sc, rbuf, serial);
        EXPECT_EQ(differing_pixels(bytes, expected, 3), 0u);
        std::fill(bytes.begin(), bytes.end(), 235);
        tuk_test::allocation_scope scope;
        record(c, sc);
        renderer.render(sc, rbuf, serial);
        EXPECT_EQ(scope.count(), 0u);
        EXPECT_EQ(differing_pixels(bytes, expected, 3), 0u);
    }
}

namespace
{
    // Every thread count and band count of the lists against the single
    // rasterizer; the number of pixels that differ, summed.
    unsigned long banded_differences(const scene_case& c, std::initializer_list<unsigned> thread_counts,
                                     std::initializer_list<unsigned> band_counts)
    {
        const std::vector<unsigned char> expected = reference_picture<pixfmt_bgr>(c, 3);
        unsigned long wrong                       = 0;
        for(unsigned threads : thread_counts)
        {
            tuk::thread_pool pool(threads);
            for(unsigned bands : band_counts)
            {
                const std::vector<unsigned char> got = banded_picture<pixfmt_bgr>(c, 3, pool, bands);
                const unsigned long n                = differing_pixels(got, expected, 3);
                EXPECT_EQ(n, 0u) << c.name << ", " << threads << " threads, " << bands << " bands";
                wrong += n;
            }
        }
        return wrong;
    }

    // Vertices on the rows where bands of 8 rows meet (203 rows in 26 bands
    // of 8), and one subpixel (1/256 pixel) above and below them: edges that
    // start, end or turn exactly on a band's first or last subpixel row,
    // horizontal edges along a boundary, vertical ones from one boundary to
    // another, and long shallow edges that cross many boundaries.
    std::vector<shape> on_band_boundaries()
    {
        std::mt19937 random(2718);
        std::vector<shape> shapes;
        const double sub = 1.0 / 256;
        for(unsigned i = 0; i < 48; ++i)
        {
            shape s;
            for(unsigned k = 0; k < 4; ++k)
            {
                const double row    = 8.0 * double(random() % 26);
                const double offset = (i + k) % 3 == 0 ? 0.0 : ((i + k) % 3 == 1 ? -sub : sub);
                double y            = row + offset;
                if(y < 0) y = 0;
                if(y > target_height) y = target_height;
                // Every fourth shape has a vertical edge (same x twice).
                const double x = (i % 4 == 0 && k == 1) ? s.vertices[0].x : uniform(random, 0, target_width);
                s.vertices.push_back({x, y, k ? tuk::cmd_line_to : tuk::cmd_move_to});
            }
            s.vertices.push_back({0, 0, tuk::cmd_end_poly | tuk::flag_close});
            s.colour = tuk::rgba8(unsigned(random() % 256), 40, unsigned(random() % 256), 130);
            s.rule   = i % 2 ? tuk::fill_rule_even_odd : tuk::fill_rule_non_zero;
            shapes.push_back(s);
        }
        // A strip whose top and bottom edges lie on boundaries 16 and 104,
        // with sides that cross every boundary between them.
        shapes.push_back({{{20.0, 16.0, tuk::cmd_move_to},
                           {281.5, 16.0, tuk::cmd_line_to},
                           {270.25, 104.0, tuk::cmd_line_to},
                           {9.75, 104.0, tuk::cmd_line_to},
                           {0, 0, tuk::cmd_end_poly | tuk::flag_close}},
                          tuk::rgba8(0, 0, 0, 90),
                          tuk::fill_rule_non_zero});
        return shapes;
    }

    TEST(ParallelRender, ShapesOnBandBoundariesGiveTheSameBytes)
    {
        const scene_case c{"band_boundaries", on_band_boundaries(), false};
        EXPECT_EQ(banded_differences(c, {1u, 3u, 8u}, {26u, 13u, 52u, 203u, 7u}), 0u);
    }

    // Shapes inside one pixel, inside one subpixel, of no area, a contour of
    // one vertex, and shapes covering the whole target (one of them wound
    // the other way): the smallest and largest a band sees.
    TEST(ParallelRender, TinyAndHugeShapesGiveTheSameBytes)
    {
        std::vector<shape> s;
        const unsigned close = tuk::cmd_end_poly | tuk::flag_close;
        using tuk::cmd_line_to;
        using tuk::cmd_move_to;
        s.push_back({{{0.0, 0.0, cmd_move_to},
                      {301.0, 0.0, cmd_line_to},
                      {301.0, 203.0, cmd_line_to},
                      {0.0, 203.0, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(200, 100, 50, 120),
                     tuk::fill_rule_non_zero});
        s.push_back({{{0.5, 202.75, cmd_move_to},
                      {300.25, 202.5, cmd_line_to},
                      {299.75, 0.25, cmd_line_to},
                      {0, 0, close}},
                     tuk::rgba8(20, 100, 250, 150),
                     tuk::fill_rule_even_odd});
        for(unsigned i = 0; i < 40; ++i)
        {
            const double x = 3.0 + 7.3 * i, y = 2.0 + 4.9 * i;
            s.push_back({{{x + 0.1, y + 0.2, cmd_move_to},
                          {x + 0.9, y + 0.3, cmd_line_to},
                          {x + 0.4, y + 0.95, cmd_line_to},
                          {0, 0, close}},
                         tuk::rgba8(0, 0, 0, 255),
                         tuk::fill_rule_non_zero});
            s.push_back({{{x + 2.001, y + 0.5, cmd_move_to},
                          {x + 2.003, y + 0.502, cmd_line_to},
                          {x + 2.002, y + 0.503, cmd_line_to},
                          {0, 0, close}},
                         tuk::rgba8(255, 0, 0, 255),
                         tuk::fill_rule_non_zero});
            s.push_back({{{x + 4.0, y + 1.0, cmd_move_to},
                          {x + 5.0, y + 2.0, cmd_line_to},
                          {x + 6.0, y + 3.0, cmd_line_to},
                          {0, 0, close}},
                         tuk::rgba8(0, 255, 0, 255),
                         tuk::fill_rule_non_zero});
            s.push_back(
                {{{x + 1.5, y + 3.5, cmd_move_to}}, tuk::rgba8(0, 0, 255, 255), tuk::fill_rule_non_zero});
        }
        const scene_case c{"tiny_and_huge", s, true};
        EXPECT_EQ(banded_differences(c, {1u, 2u, 4u, 8u}, {1u, 5u, 64u, 203u}), 0u);
    }

    // 2^18 + 1 copies of one small triangle in one shape. The even-odd
    // alpha of a pixel is floor(A / 512) mod 512 of its area sum A, and
    // (2^18 + 1) A leaves that unchanged: the picture of a single copy. With
    // non-zero every pixel the copy touches with more than 1/2^18 of its
    // area is full. A pixel of the edge sums 2^18 + 1 pieces of up to 2^17
    // of area, past the 32-bit range, so the band's sums must be wider.
    TEST(ParallelRender, ManyStackedContoursGiveThePictureOfOne)
    {
        const unsigned close  = tuk::cmd_end_poly | tuk::flag_close;
        const unsigned copies = (1u << 18) + 1;
        const vertex tri[3]   = {
              {20.3, 10.6, tuk::cmd_move_to}, {33.9, 14.2, tuk::cmd_line_to}, {24.4, 19.7, tuk::cmd_line_to}};
        for(tuk::fill_rule_e rule : {tuk::fill_rule_even_odd, tuk::fill_rule_non_zero})
        {
            shape many{{}, tuk::rgba8(10, 120, 200, 255), rule};
            for(unsigned copy = 0; copy < copies; ++copy)
            {
                many.vertices.insert(many.vertices.end(), tri, tri + 3);
                many.vertices.push_back({0, 0, close});
            }
            shape one{{tri[0], tri[1], tri[2], {0, 0, close}}, many.colour, rule};
            const scene_case stacked{"stacked", {many}, false};
            tuk::thread_pool pool(3);
            const std::vector<unsigned char> got = banded_picture<pixfmt_bgr>(stacked, 3, pool, 101);
            if(rule == tuk::fill_rule_even_odd)
            {
                const scene_case single{"one", {one}, false};
                EXPECT_EQ(differing_pixels(got, reference_picture<pixfmt_bgr>(single, 3), 3), 0u);
            }
            else
            {
                EXPECT_EQ(differing_pixels(got, reference_picture<pixfmt_bgr>(stacked, 3), 3), 0u);
                // A pixel of the edge is full: the winding is 2^18 + 1.
                for(int x : {21, 33})
                {
                    const size_t at = (size_t(x == 21 ? 10 : 14) * target_width + size_t(x)) * 3;
                    EXPECT_EQ(got[at + 0], 200) << x;
                    EXPECT_EQ(got[at + 1], 120) << x;
                    EXPECT_EQ(got[at + 2], 10) << x;
                }
            }
        }
    }

    // A target wider than 16,384 pixels: an edge that wide is walked in
    // halves by the rasterizer, and so by the bands.
    TEST(ParallelRender, EdgesWiderThanTheWalksLimitAreHalvedAlike)
    {
        const unsigned width = 17000, height                                      = 24;
        std::vector<unsigned char> expected(size_t(width) * height * 3, 235), got = expected;
        tuk::row_ptr_cache<unsigned char> ref_buf(expected.data(), width, height, int(width * 3)),
            got_buf(got.data(), width, height, int(width * 3));
        tuk::scene<tuk::rgba8> sc(width, height);
        const double tri[2][6] = {{3.3, 1.7, 16999.6, 20.9, 12.2, 23.4},
                                  {16990.1, 0.4, 8.8, 11.3, 16000.7, 23.9}};
        for(const auto& t : tri)
        {
            sc.begin_shape(tuk::rgba8(40, 200, 90, 160));
            sc.add_vertex(t[0], t[1], tuk::cmd_move_to);
            sc.add_vertex(t[2], t[3], tuk::cmd_line_to);
            sc.add_vertex(t[4], t[5], tuk::cmd_line_to);
        }
        // Thin slivers from one end of the target to the other, wound both
        // ways: where a half's end is rounded the rows of the midpoint
        // differ from an unhalved walk.
        std::mt19937 random(1618);
        for(unsigned i = 0; i < 80; ++i)
        {
            const double left = uniform(random, 0.5, 300), right = uniform(random, 16700, 16999.5);
            const double y1 = uniform(random, 0, 24), y2 = uniform(random, 0, 24),
                         y3 = uniform(random, 0, 24);
            sc.begin_shape(tuk::rgba8(unsigned(random() % 256), 60, 200, 140),
                           i % 2 ? tuk::fill_rule_even_odd : tuk::fill_rule_non_zero);
            if(i % 2)
            {
                sc.add_vertex(right, y1, tuk::cmd_move_to);
                sc.add_vertex(left, y2, tuk::cmd_line_to);
                sc.add_vertex(uniform(random, 8000, 9000), y3, tuk::cmd_line_to);
            }
            else
            {
                sc.add_vertex(left, y1, tuk::cmd_move_to);
                sc.add_vertex(right, y2, tuk::cmd_line_to);
                sc.add_vertex(uniform(random, 8000, 9000), y3, tuk::cmd_line_to);
            }
        }
        pixfmt_bgr pf(ref_buf);
        tuk::renderer_base<pixfmt_bgr> rb(pf);
        tuk::rasterizer_scanline_aa<> ras;
        ras.clip_box(0, 0, width, height);
        for(unsigned i = 0; i < sc.shape_count(); ++i)
        {
            ras.reset();
            ras.filling_rule(sc.rule(i));
            sc.add_shape_to(i, ras);
            ras.render_solid(rb, sc.colour(i));
        }
        tuk::thread_pool pool(3);
        tuk::band_renderer<pixfmt_bgr> renderer;
        renderer.band_count(5);
        renderer.render(sc, got_buf, pool);
        EXPECT_EQ(got, expected);
        EXPECT_NE(expected, std::vector<unsigned char>(expected.size(), 235));
    }

    // add_shape_to hands a rasterizer what add_vertex would: the single
    // rasterizer fed the recorded shapes gives the reference picture, far
    // vertices and clipped ones included.
    TEST(ParallelRender, ARecordedShapeAddedToARasterizerGivesItsPicture)
    {
        for(const scene_case& c : cases())
        {
            const std::vector<unsigned char> expected = reference_picture<pixfmt_bgr>(c, 3);
            std::vector<unsigned char> bytes          = blank(3);
            tuk::row_ptr_cache<unsigned char> rbuf(bytes.data(), target_width, target_height,
                                                   int(target_width * 3));
            tuk::scene<tuk::rgba8> sc(target_width, target_height);
            record(c, sc);
            pixfmt_bgr pf(rbuf);
            tuk::renderer_base<pixfmt_bgr> rb(pf);
            tuk::rasterizer_scanline_aa<> ras;
            if(c.gamma) ras.gamma(gamma_curve);
            ras.clip_box(0, 0, target_width, target_height);
            for(unsigned i = 0; i < sc.shape_count(); ++i)
            {
                ras.reset();
                ras.filling_rule(sc.rule(i));
                sc.add_shape_to(i, ras);
                ras.render_solid(rb, sc.colour(i));
            }
            EXPECT_EQ(differing_pixels(bytes, expected, 3), 0u) << c.name;
        }
    }

    // One renderer for frames of other sizes and band counts: the band
    // accumulators it keeps are laid out anew each frame and must hold
    // nothing of the last one.
    TEST(ParallelRender, ARendererReusedForOtherSizesAndBandCountsGivesTheSameBytes)
    {
        tuk::band_renderer<pixfmt_bgr> renderer;
        tuk::thread_pool pool(2);
        const std::vector<scene_case> all = cases();
        const unsigned band_counts[]      = {7, 64, 3, 203, 1, 16, 40};
        for(size_t i = 0; i < all.size(); ++i)
        {
            const scene_case& c                       = all[i];
            const std::vector<unsigned char> expected = reference_picture<pixfmt_bgr>(c, 3);
            // A target narrower than the scene every other frame: the
            // shapes past its right edge are clipped by it.
            const unsigned width             = i % 2 ? target_width : target_width - 37;
            std::vector<unsigned char> bytes = blank(3);
            tuk::row_ptr_cache<unsigned char> rbuf(bytes.data(), width, target_height, int(target_width * 3));
            tuk::scene<tuk::rgba8> sc(width, target_height);
            record(c, sc);
            renderer.band_count(band_counts[i]);
            renderer.render(sc, rbuf, pool);
            if(width == target_width)
                EXPECT_EQ(differing_pixels(bytes, expected, 3), 0u) << c.name;
            else
            {
                // Against the single rasterizer clipped to the narrower target.
                std::vector<unsigned char> narrow = blank(3);
                tuk::row_ptr_cache<unsigned char> nbuf(narrow.data(), width, target_height,
                                                       int(target_width * 3));
                pixfmt_bgr pf(nbuf);
                tuk::renderer_base<pixfmt_bgr> rb(pf);
                tuk::rasterizer_scanline_aa<> ras;
                if(c.gamma) ras.gamma(gamma_curve);
                ras.clip_box(0, 0, width, target_height);
                for(const shape& s : c.shapes)
                {
                    ras.reset();
                    ras.filling_rule(s.rule);
                    for(const vertex& v : s.vertices) ras.add_vertex(v.x, v.y, v.cmd);
                    ras.render_solid(rb, s.colour);
                }
                EXPECT_EQ(differing_pixels(bytes, narrow, 3), 0u) << c.name << " at width " << width;
            }
        }
    }
}
