// What the rasterizer does with shapes that need more cells than its
// budget, with vertices far outside the target or not finite, and with
// paths that circle inside one pixel: no visible pixel is lost, the work
// stays bounded by what can be seen, and a pixel's area stays exact.
#include "alloc_counter.h"
#include "guarded_buffer.h"
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_path_storage.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_scanline_packed.h"
#include "tuk_vcgen_stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using rasterizer = tuk::rasterizer_scanline_aa<1, 8>;
    using scanline   = tuk::scanline_p<unsigned char, short>;
    using pixfmt     = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
    using base       = tuk::renderer_base<pixfmt>;
    using solid      = tuk::renderer_scanline_aa_solid<base>;

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double pi  = 3.14159265358979323846;

    struct point
    {
        double x, y;
    };
    using contour = std::vector<point>;

    void add_contour(rasterizer& ras, const contour& c)
    {
        for(size_t i = 0; i < c.size(); ++i)
            ras.add_vertex(c[i].x, c[i].y, i ? tuk::cmd_line_to : tuk::cmd_move_to);
        ras.add_vertex(0, 0, tuk::cmd_end_poly | tuk::flag_close);
    }

    struct picture_options
    {
        unsigned width = 300, height = 200;
        unsigned blocks = 0; // cell budget in blocks; 0: the default
        bool even_odd   = false;
        bool gamma      = false;
        bool clip       = false;
        bool solid      = false; // through render_solid instead of the scanline
        unsigned bands  = 0;     // out: bands rendered (through the scanline)
        unsigned parts  = 0;     // out: rows handed out again, in bands of columns
    };

    // Renders the contours in one colour over white and returns the B, G, R bytes.
    std::vector<unsigned char> picture(const std::vector<contour>& shape, picture_options& o)
    {
        tuk_test::guarded_buffer buf(o.width, o.height);
        pixfmt pf(buf.rbuf);
        base rb(pf);
        solid ren(rb);
        ren.color(tuk::rgba8(30, 90, 200, 230));
        rasterizer ras;
        if(o.blocks) ras.cell_block_limit(o.blocks);
        if(o.even_odd) ras.filling_rule(tuk::fill_rule_even_odd);
        if(o.gamma) ras.gamma([](double v) { return v * v; });
        if(o.clip) ras.clip_box(rb.clip_x1(), rb.clip_y1(), rb.clip_x2() + 1, rb.clip_y2() + 1);
        for(const auto& c : shape) add_contour(ras, c);
        scanline sl;
        o.bands = o.parts = 0;
        if(o.solid)
            tuk::render_scanlines(ras, sl, ren);
        else if(ras.rewind_rows())
        {
            sl.reset(ras.min_x(), ras.max_x());
            int band_end = ras.max_y(), last_y = ras.min_y() - 1;
            o.bands = 1;
            while(ras.sweep_row(sl))
            {
                if(sl.y() > band_end)
                {
                    ++o.bands;
                    band_end = ras.max_y();
                }
                if(sl.y() <= last_y) ++o.parts;
                last_y = sl.y();
                ren.render(sl);
            }
        }
        EXPECT_TRUE(buf.untouched_outside());
        std::vector<unsigned char> out;
        for(unsigned y = 0; y < o.height; ++y)
            out.insert(out.end(), buf.pixel(0, y), buf.pixel(0, y) + 3 * o.width);
        return out;
    }

    // Every vertical line of a hatch is a thin rectangle: about two cells per
    // row and line.
    std::vector<contour> hatch(double width, double height, double step)
    {
        std::vector<contour> out;
        for(double x = 1.3; x + 0.6 < width; x += step)
            out.push_back({{x, -0.5}, {x + 0.6, -0.5}, {x + 0.6, height + 0.5}, {x, height + 0.5}});
        return out;
    }

    contour star(point c, double inner, double outer, int points, double turn = 0)
    {
        contour s;
        for(int i = 0; i < 2 * points; ++i)
        {
            double a = turn + i * pi / points, r = i % 2 ? inner : outer;
            s.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
        return s;
    }

    // A zig-zag of thin strokes from top to bottom, as a hand drags a line.
    std::vector<contour> zigzag(double width, double height, int turns)
    {
        std::vector<contour> out;
        for(int i = 0; i < turns; ++i)
        {
            double x1 = width * (i % 2 ? 0.9 : 0.1), x2 = width * (i % 2 ? 0.1 : 0.9);
            double y1 = height * i / turns, y2 = height * (i + 1) / turns;
            out.push_back({{x1, y1}, {x2, y2}, {x2 + 0.8, y2 + 0.3}, {x1 + 0.8, y1 + 0.3}});
        }
        return out;
    }

    struct budget_case
    {
        const char* name;
        std::function<std::vector<contour>()> shape;
        bool even_odd, gamma, clip;
    };

    // A long outline crossing the same few pixels again and again (a
    // freehand line of millions of points over a small window) needs many
    // times the budget in cells but touches few pixels: its cells are merged
    // pixel by pixel instead of going in bands, each of which would walk the
    // whole outline again, and the picture is that of one unlimited pass.
    TEST(CellBudget, ManyCellsOverFewPixelsAreMergedInsteadOfBanded)
    {
        const struct
        {
            const char* name;
            bool even_odd, gamma, clip;
        } variants[] = {
            {"non-zero", false, false, false},
            {"even-odd, gamma", true, true, false},
            {"clipped", false, false, true},
        };
        std::vector<contour> shape;
        for(int i = 0; i < 400; ++i) shape.push_back(star({30.3 + 0.01 * i, 25.7}, 2, 9, 9, i * 0.037));
        for(const auto& v : variants)
        {
            picture_options one;
            one.even_odd                        = v.even_odd;
            one.gamma                           = v.gamma;
            one.clip                            = v.clip;
            std::vector<unsigned char> expected = picture(shape, one);
            for(unsigned blocks : {1u, 3u})
            {
                picture_options merged         = one;
                merged.blocks                  = blocks;
                std::vector<unsigned char> got = picture(shape, merged);
                EXPECT_EQ(merged.bands, 1u) << v.name << ", " << blocks << " blocks";
                EXPECT_TRUE(got == expected) << v.name << ", " << blocks << " blocks";
            }
        }
    }

    // 40,001 copies of one small square, even-odd: merged again and again,
    // the cells of a pixel on its edges hold sums far beyond the 32-bit
    // range (40,001 times up to 2 * 256 * 256), which the merge stores in
    // as many cells as they need; stored as one clamped cell, the pixels on
    // the square's edges came out wrong.
    TEST(CellBudget, RegressionMergedSumsBeyondThirtyTwoBitsKeepEveryPart)
    {
        // The far triangle makes the box too large for the dense
        // accumulator at one block (8,192 pixels), so the cells are merged.
        std::vector<contour> shape(40001, contour{{10.3, 10.6}, {14.8, 10.6}, {14.8, 13.1}, {10.3, 13.1}});
        shape.push_back({{590.2, 25.1}, {591.7, 25.4}, {590.9, 26.8}});
        picture_options one;
        one.width                           = 600;
        one.height                          = 30;
        one.even_odd                        = true;
        std::vector<unsigned char> expected = picture(shape, one);
        picture_options merged              = one;
        merged.blocks                       = 1;
        std::vector<unsigned char> got      = picture(shape, merged);
        EXPECT_EQ(merged.bands, 1u);
        EXPECT_TRUE(got == expected);
    }

    // A shape in bands continued with a line_to after its render: the
    // continued shape needs the bands again, from its first vertex. Walked
    // into the last band's cells instead, the second render painted 295 of
    // the 37,742 pixels the zig-zag covers.
    TEST(CellBudget, RegressionBandedShapeContinuedAfterItsRenderIsBandedAfresh)
    {
        auto render_twice = [](unsigned blocks)
        {
            tuk_test::guarded_buffer first(300, 200), second(300, 200);
            rasterizer ras;
            if(blocks) ras.cell_block_limit(blocks);
            ras.move_to(rasterizer::to_subpixel(5.5), rasterizer::to_subpixel(0.25));
            for(int i = 1; i <= 80; ++i)
                ras.line_to(rasterizer::to_subpixel(i % 2 ? 290.5 : 5.5), rasterizer::to_subpixel(i * 2.4));
            scanline sl;
            for(auto* buf : {&first, &second})
            {
                pixfmt pf(buf->rbuf);
                base rb(pf);
                solid ren(rb);
                ren.color(tuk::rgba8(0, 0, 0));
                tuk::render_scanlines(ras, sl, ren);
                // The pen stands at the contour's start: one more edge.
                ras.line_to(rasterizer::to_subpixel(297.5), rasterizer::to_subpixel(199.5));
            }
            unsigned painted = 0;
            for(unsigned y = 0; y < 200; ++y)
                for(unsigned x = 0; x < 300; ++x) painted += second.pixel(x, y)[0] != 255;
            return painted;
        };
        const unsigned expected = render_twice(0);
        EXPECT_GT(expected, 30000u);
        EXPECT_EQ(render_twice(1), expected);
    }

    // Every vertex was kept in case the shape went past the budget, 12 bytes
    // each: a line of 300,000 vertices over a small window, whose cells
    // the merge keeps within a budget of four 64 KB blocks, allocated 13 MB for them.
    // Vertices are kept only once a shape does go past the budget.
    TEST(CellBudget, RegressionNoVertexIsKeptWhileTheCellsFitTheBudget)
    {
        rasterizer ras;
        ras.cell_block_limit(4);
        ras.clip_box(0, 0, 64, 64);
        tuk_test::allocation_scope allocated;
        ras.move_to(rasterizer::to_subpixel(3.3), rasterizer::to_subpixel(4.1));
        for(int i = 0; i < 300000; ++i)
            ras.line_to(rasterizer::to_subpixel(3.3 + (i * 37 % 577) / 10.0),
                        rasterizer::to_subpixel(4.1 + (i * 53 % 571) / 10.0));
        ASSERT_TRUE(ras.rewind_rows());
        EXPECT_FALSE(ras.cells().banded());
        EXPECT_LT(allocated.bytes(), 2000000u);
    }

    // A shape rendered in bands because it needs more cells than the budget
    // gives exactly the picture of one pass: the bands' cells are those of
    // the whole walk.
    TEST(CellBudget, BandsGiveThePictureOfOnePass)
    {
        const budget_case cases[] = {
            {"hatch", [] { return hatch(300, 200, 3.1); }, false, false, false},
            {"hatch, clipped, gamma", [] { return hatch(340, 260, 2.3); }, false, true, true},
            {"star of 500 points",
             [] {
                 return std::vector<contour>{star({150, 100}, 20, 140, 500)};
             },
             false, false, false},
            {"star of 500 points, even-odd, clipped",
             [] {
                 return std::vector<contour>{star({170, 90}, 60, 190, 500)};
             },
             true, false, true},
            {"zig-zag drag", [] { return zigzag(300, 200, 60); }, false, false, false},
            {"300 overlapping stars, even-odd",
             []
             {
                 std::vector<contour> s;
                 for(int i = 0; i < 300; ++i) s.push_back(star({150, 100}, 30, 95, 7, i * 0.01));
                 return s;
             },
             true, true, false},
            // The estimate spreads the cells evenly over the rows; these
            // sit in ten rows, so a band holding them runs out and is cut.
            {"tall bar beside a dense hatch in ten rows",
             []
             {
                 std::vector<contour> s = {{{1, -30000}, {2.5, -30000}, {2.5, 30000}, {1, 30000}}};
                 for(int i = 0; i < 280; ++i)
                 {
                     double x = 5 + i * 0.9;
                     s.push_back({{x, 50.2}, {x + 0.4, 50.2}, {x + 0.4, 60.7}, {x, 60.7}});
                 }
                 return s;
             },
             false, false, false},
            {"star 200000 px across",
             [] {
                 return std::vector<contour>{star({150, 100}, 50, 100000, 20)};
             },
             false, false, false},
        };
        for(const auto& k : cases)
        {
            std::vector<contour> shape = k.shape();
            picture_options one;
            one.even_odd                        = k.even_odd;
            one.gamma                           = k.gamma;
            one.clip                            = k.clip;
            std::vector<unsigned char> expected = picture(shape, one);
            EXPECT_EQ(one.bands, 1u) << k.name;
            for(unsigned blocks : {1u, 3u})
            {
                picture_options banded         = one;
                banded.blocks                  = blocks;
                std::vector<unsigned char> got = picture(shape, banded);
                EXPECT_GT(banded.bands, 1u) << k.name << ", " << blocks << " blocks";
                EXPECT_TRUE(got == expected) << k.name << ", " << blocks << " blocks";
            }
        }
    }

    // However the rows divide into bands, the last band reaches the shape's
    // last row, also when it is a band of one row: hatches of five rows
    // that need from one to several budgets of cells. From 2,100 pixels on
    // a single row needs more than the budget and goes in bands of columns.
    TEST(CellBudget, BandsReachTheLastRowWhateverTheirHeight)
    {
        for(unsigned width = 300; width <= 4200; width += 300)
        {
            std::vector<contour> shape = hatch(width, 3, 0.9);
            picture_options one;
            one.width                           = width;
            one.height                          = 5;
            std::vector<unsigned char> expected = picture(shape, one);
            picture_options banded              = one;
            banded.blocks                       = 1;
            std::vector<unsigned char> got      = picture(shape, banded);
            EXPECT_TRUE(got == expected) << width << " wide, " << banded.bands << " bands";
        }
    }

    // A sawtooth along row `row`: teeth of `tooth` pixels that rise over
    // `rise` of them from y = row + 0.71 to row + 0.12 and fall over the
    // rest, on a base at row + 0.97, from x1 to x2.
    contour sawtooth(double x1, double x2, int row, double tooth, double rise)
    {
        contour c = {{x1, row + 0.97}};
        for(double x = x1; x + tooth <= x2; x += tooth)
        {
            c.push_back({x, row + 0.71});
            c.push_back({x + rise, row + 0.12});
        }
        c.push_back({x2, row + 0.71});
        c.push_back({x2, row + 0.97});
        return c;
    }

    // One pixel row that needs more cells than the whole budget: the row is
    // walked again in bands of its columns, and the picture is that of one
    // unlimited pass, through the scanline (which gets the row in parts)
    // and through the solid sweep. Cut off at the budget, the rest of the
    // row was painted one flat level where the teeth alternate.
    TEST(CellBudget, RegressionARowNeedingMoreThanTheBudgetGoesInBandsOfColumns)
    {
        struct row_case
        {
            const char* name;
            unsigned width, height;
            unsigned columns; // visible columns of the row that goes in bands of columns
            std::function<std::vector<contour>()> shape;
            bool even_odd, gamma, clip;
        };
        const row_case cases[] = {
            {"sawtooth of 4-pixel teeth across 40,000 x 1, clipped", 40000, 1, 40000,
             [] { return std::vector<contour>{sawtooth(0.3, 39999.6, 0, 4, 1.3)}; }, false, false, true},
            // Unclipped, the rasterizer's window ends at column 32,767: the
            // cells right of it are dropped and the last cover runs there.
            {"the same unclipped, even-odd, gamma", 40000, 1, 32768,
             [] { return std::vector<contour>{sawtooth(0.3, 39999.6, 0, 4, 1.3)}; }, true, true, false},
            // Beyond both sides of the clip box: cells left of the window
            // and cells dropped right of it, in the middle one of three rows.
            {"sawtooth past both sides of the window, between two bars, clipped, gamma", 30000, 3, 30000,
             []
             {
                 return std::vector<contour>{{{-20.5, 0.2}, {30010.5, 0.2}, {30010.5, 0.6}, {-20.5, 0.6}},
                                             sawtooth(-700.6, 30700.2, 1, 3.7, 2.9),
                                             {{-20.5, 2.4}, {29000.5, 2.4}, {29000.5, 2.8}, {-20.5, 2.8}}};
             },
             false, true, true},
            // Windings of 30: every band's cells merged, its folded cover
            // far beyond one pixel's. Wider than two pixels per cell of the
            // one-block budget, so that the row is not summed densely.
            {"30 overlapping sawteeth, even-odd", 9000, 1, 9000,
             []
             {
                 std::vector<contour> s;
                 for(int i = 0; i < 30; ++i) s.push_back(sawtooth(0.3 + 0.01 * i, 8999.6, 0, 4, 1.3));
                 return s;
             },
             true, false, false},
            {"30 overlapping sawteeth, non-zero, clipped", 9000, 1, 9000,
             []
             {
                 std::vector<contour> s;
                 for(int i = 0; i < 30; ++i) s.push_back(sawtooth(-3.3 - 0.01 * i, 9010.6, 0, 4, 2.1));
                 return s;
             },
             false, false, true},
            // Merged bands of a row whose cells run past the unclipped
            // window's right edge: a band's bounds must stay its own for
            // the merge, or the bands shrink to what fits unmerged.
            {"30 overlapping sawteeth across column 32,767, unclipped", 33000, 1, 32767 - 27000 + 1,
             []
             {
                 std::vector<contour> s;
                 for(int i = 0; i < 30; ++i) s.push_back(sawtooth(27000.4 + 0.01 * i, 32999.6, 0, 4, 2.1));
                 return s;
             },
             false, false, false},
        };
        for(const auto& k : cases)
        {
            std::vector<contour> shape = k.shape();
            picture_options one;
            one.width                           = k.width;
            one.height                          = k.height;
            one.even_odd                        = k.even_odd;
            one.gamma                           = k.gamma;
            one.clip                            = k.clip;
            std::vector<unsigned char> expected = picture(shape, one);
            EXPECT_EQ(one.parts, 0u) << k.name;
            for(bool solid : {false, true})
            {
                picture_options banded         = one;
                banded.blocks                  = 1;
                banded.solid                   = solid;
                std::vector<unsigned char> got = picture(shape, banded);
                if(!solid)
                {
                    // At most 8 W / budget + log2 W + 3 walks for the row
                    // (a band of a quarter of the budget's cells in columns
                    // never runs out), and each band a part of it.
                    const double bound = 8.0 * k.columns / 4096 + std::log2(double(k.columns)) + 3;
                    EXPECT_GT(banded.parts, 2u) << k.name;
                    EXPECT_LE(banded.parts + 1, bound) << k.name;
                }
                size_t wrong = 0;
                for(size_t i = 0; i < got.size(); ++i) wrong += got[i] != expected[i];
                EXPECT_EQ(wrong, 0u) << k.name << (solid ? ", solid" : ", scanline");
            }
        }
    }

    // The bands of columns reach the row's last column also when the band
    // before the last ends just short of it. With a budget of 4096 cells
    // (one block), a row of N = 2047 * 1100 + 1 columns whose first 2,199
    // hold three sawteeth is halved from ceil(N / 2) down to bands of
    // ceil(N / 2048) = 1100 columns, the first width whose dense band fits;
    // 2,047 bands of them end at column N - 2, just short of the last one,
    // which a bar across the row covers in part.
    TEST(CellBudget, BandsOfColumnsReachTheRowsLastColumn)
    {
        const unsigned n = 2047 * 1100 + 1;
        // A sawtooth gives about a cell per column: three of them over the
        // first 2,199 columns.
        const std::vector<contour> shape = {{{-1, 0.2}, {n - 0.4, 0.2}, {n - 0.4, 0.9}, {-1, 0.9}},
                                            sawtooth(-0.5, 2199.5, 0, 2, 0.7),
                                            sawtooth(-0.3, 2199.3, 0, 3, 1.1),
                                            sawtooth(-0.1, 2199.1, 0, 2.5, 1.9)};
        picture_options one;
        one.width                           = n + 5;
        one.height                          = 1;
        one.clip                            = true;
        std::vector<unsigned char> expected = picture(shape, one);
        picture_options banded              = one;
        banded.blocks                       = 1;
        std::vector<unsigned char> got      = picture(shape, banded);
        EXPECT_GT(banded.parts, 2000u);
        size_t wrong = 0;
        for(size_t i = 0; i < got.size(); ++i) wrong += got[i] != expected[i];
        EXPECT_EQ(wrong, 0u);
        EXPECT_NE(expected[3 * (n - 1)], 255); // the last column is painted
    }

    unsigned full_pixels(const std::vector<unsigned char>& bgr, unsigned char b, unsigned char g,
                         unsigned char r)
    {
        unsigned n = 0;
        for(size_t i = 0; i + 2 < bgr.size(); i += 3) n += bgr[i] == b && bgr[i + 1] == g && bgr[i + 2] == r;
        return n;
    }

    // The colour (30, 90, 200, 230) fully over white.
    const unsigned char full_b = 255 + (((200 - 255) * 230) >> 8);
    const unsigned char full_g = 255 + (((90 - 255) * 230) >> 8);
    const unsigned char full_r = 255 + (((30 - 255) * 230) >> 8);

    // A polygon covering a 100 x 100 buffer with one vertex millions of
    // pixels below it needed more cells than the budget and painted none of
    // the 10,000 pixels (with the vertex at 1e6, or with the clip box, all).
    TEST(CellBudget, RegressionFarVertexBelowTheBufferPaintsEveryPixel)
    {
        for(double far : {4e6, 1e6, 8.4e6, 1e300})
            for(bool clip : {false, true})
            {
                picture_options o;
                o.width = o.height         = 100;
                o.clip                     = clip;
                std::vector<contour> shape = {{{-1, -1}, {101, -1}, {101, 101}, {50, far}, {-1, 101}}};
                EXPECT_EQ(full_pixels(picture(shape, o), full_b, full_g, full_r), 10000u)
                    << far << (clip ? " clipped" : "");
            }
    }

    // A stroke a billion pixels wide painted nothing: its outline's cells far
    // outside the buffer used up the budget.
    TEST(CellBudget, RegressionStrokeOfWidthOneBillionPaintsTheBuffer)
    {
        using stroke = tuk::conv_adaptor_vcgen<tuk::path_storage, tuk::vcgen_stroke, tuk::null_markers>;
        for(bool clip : {false, true})
        {
            tuk::path_storage ps;
            ps.move_to(-20, 50);
            ps.line_to(120, 50);
            stroke s(ps);
            s.vertex_generator().width(1e9);
            tuk_test::guarded_buffer buf(100, 100);
            pixfmt pf(buf.rbuf);
            base rb(pf);
            solid ren(rb);
            ren.color(tuk::rgba8(0, 0, 0));
            rasterizer ras;
            if(clip) ras.clip_box(0, 0, 100, 100);
            ras.add_path(s);
            scanline sl;
            tuk::render_scanlines(ras, sl, ren);
            unsigned black = 0;
            for(unsigned y = 0; y < 100; ++y)
                for(unsigned x = 0; x < 100; ++x) black += buf.pixel(x, y)[0] == 0 && buf.pixel(x, y)[2] == 0;
            EXPECT_EQ(black, 10000u) << (clip ? "clipped" : "");
        }
    }

    // A 2000 x 2000 hatch needs about 8 million cells, twice the budget: the
    // cells beyond it were dropped and column 1990 stayed empty in every row.
    TEST(CellBudget, RegressionHatchOfEightMillionCellsReachesItsLastColumn)
    {
        std::vector<contour> shape = hatch(2000, 2000, 1.0);
        picture_options o;
        o.width = o.height             = 2000;
        std::vector<unsigned char> bgr = picture(shape, o);
        EXPECT_GT(o.bands, 1u);
        unsigned painted_rows = 0;
        for(unsigned y = 0; y < 2000; ++y) painted_rows += bgr[(size_t(y) * 2000 + 1990) * 3] != 255;
        EXPECT_EQ(painted_rows, 2000u);
    }

    // A triangle with one vertex a trillion pixels away: clamped coordinate
    // by coordinate, the vertex moved off its edges' lines, and 15,554 of
    // the 40,000 pixels came out wrong. Cut in doubles, the edges cross the
    // buffer where they run: as the same triangle cut off far below the
    // buffer by hand, up to a level of rounding.
    TEST(CellBudget, RegressionVertexBeyondTheSubpixelRangeKeepsItsEdgesStraight)
    {
        const point a = {10, 10}, b = {60, 10};
        const double cut_y = 5000;
        // The last two are so far that a crossing measured from them
        // would be several pixels off: the cut measures from the near end.
        for(point far : {point{1e9, 1e12}, point{5e16, 1e17}, point{1e17, 5e16}})
            for(bool clip : {false, true})
            {
                auto on_edge = [&](point from)
                {
                    double t = (cut_y - from.y) / (far.y - from.y);
                    return point{from.x + t * (far.x - from.x), cut_y};
                };
                picture_options o;
                o.width = o.height                  = 200;
                o.clip                              = clip;
                std::vector<unsigned char> got      = picture({{a, b, far}}, o);
                std::vector<unsigned char> expected = picture({{a, b, on_edge(b), on_edge(a)}}, o);
                unsigned wrong                      = 0;
                for(size_t i = 0; i < got.size(); ++i) wrong += std::abs(int(got[i]) - int(expected[i])) > 1;
                EXPECT_EQ(wrong, 0u) << far.x << (clip ? " clipped" : "");
            }
    }

    // One vertex that is not finite or lies far outside: with the clip box
    // the rasterizer stores only cells inside it, and without it only cells
    // inside what a 16-bit scanline column can hold; the pictures are those
    // of the clipped shape.
    TEST(CellBudget, FarOrNonFiniteVertexStoresOnlyVisibleCells)
    {
        const double far_values[] = {nan, inf, -inf, 1e300, -1e300, 3e9, -3e9, 1e20, 8.4e6};
        for(double v : far_values)
            for(int axis = 0; axis < 2; ++axis)
            {
                contour c                = {{10, 10}, {50, 12}, {40, 55}, {12, 40}};
                (axis ? c[2].y : c[2].x) = v;
                rasterizer clipped;
                clipped.clip_box(0, 0, 64, 64);
                add_contour(clipped, c);
                ASSERT_TRUE(clipped.rewind_rows());
                // Every stored cell inside the box; a few per row and column.
                EXPECT_GE(clipped.min_x(), 0);
                EXPECT_LE(clipped.max_x(), 64);
                EXPECT_GE(clipped.min_y(), 0);
                EXPECT_LE(clipped.max_y(), 64);
                EXPECT_LE(clipped.cells().cell_count(), 4u * 65 * 4) << v << " axis " << axis;

                rasterizer open;
                add_contour(open, c);
                ASSERT_TRUE(open.rewind_rows());
                EXPECT_GE(open.min_y(), tuk::scanline_coord_min);
                EXPECT_LE(open.max_y(), tuk::scanline_coord_max);
                EXPECT_GE(open.min_x(), tuk::scanline_coord_min - 1);
                EXPECT_LE(open.max_x(), tuk::scanline_coord_max);
                EXPECT_LE(open.cells().cell_count(), 4u * 65536 * 2) << v << " axis " << axis;
            }
    }

    // A contour circling inside one pixel n times: its cell's doubled area
    // grows by 2 * 240 * 240 each time and left the 32-bit range past about
    // 18,600 loops, after which the pixel came out wrong. Each loop covers 240 * 240 / 65536 of the pixel,
    // so n loops give a winding of n over that share: alpha n * 225 (exactly
    // 240 * 240 / 256), clamped under non-zero, folded by 512 under even-odd.
    TEST(CellBudget, RegressionPixelAreaStaysExactAfterTensOfThousandsOfLoops)
    {
        for(unsigned loops : {1u, 2u, 18000u, 20000u, 34374u, 34816u, 37283u, 74565u, 100001u})
            for(bool even_odd : {false, true})
            {
                rasterizer ras;
                if(even_odd) ras.filling_rule(tuk::fill_rule_even_odd);
                const double a = 10 + 8 / 256.0, b = 10 + 248 / 256.0;
                ras.move_to(rasterizer::to_subpixel(a), rasterizer::to_subpixel(a));
                for(unsigned i = 0; i < loops; ++i)
                {
                    ras.line_to(rasterizer::to_subpixel(b), rasterizer::to_subpixel(a));
                    ras.line_to(rasterizer::to_subpixel(b), rasterizer::to_subpixel(b));
                    ras.line_to(rasterizer::to_subpixel(a), rasterizer::to_subpixel(b));
                    ras.line_to(rasterizer::to_subpixel(a), rasterizer::to_subpixel(a));
                }
                unsigned long long c = 225ull * loops;
                unsigned expected    = 0;
                if(even_odd)
                {
                    c &= 511;
                    expected = unsigned(c > 256 ? 512 - c : c);
                    if(expected > 255) expected = 255;
                }
                else
                    expected = c > 255 ? 255 : unsigned(c);
                scanline sl;
                ASSERT_TRUE(ras.rewind_rows());
                sl.reset(ras.min_x(), ras.max_x());
                if(expected)
                {
                    ASSERT_TRUE(ras.sweep_row(sl)) << loops;
                    ASSERT_EQ(sl.span_count(), 1u);
                    EXPECT_EQ(sl.begin()->x, 10);
                    EXPECT_EQ(*sl.begin()->covers, expected)
                        << loops << (even_odd ? " even-odd" : " non-zero");
                }
                EXPECT_FALSE(ras.sweep_row(sl));
            }
    }
}

namespace
{
    // ---- the dense accumulator --------------------------------------------

    // A scribble of n vertices inside 300 x 200, as a freehand line gives.
    contour scribble(int n)
    {
        contour c;
        for(int i = 0; i < n; ++i) c.push_back({3.3 + (i * 37 % 2897) / 10.0, 4.1 + (i * 53 % 1913) / 10.0});
        return c;
    }

    // A shape that fits the dense accumulator gives the picture the cells
    // give: the same shape with a budget of one block, whose 8,192 pixels
    // its box exceeds, goes through the cells (merged or in bands). Among
    // the cases 10,000 copies of one square under even-odd, whose pixels'
    // sums pass the 32-bit range and carry; and long scribbles in a clip
    // box, walked as they come into a window-sized accumulator.
    TEST(DenseAccumulator, GivesThePictureOfTheCells)
    {
        const budget_case cases[] = {
            {"star of 10 points",
             [] {
                 return std::vector<contour>{star({151.3, 97.6}, 40, 95, 10)};
             },
             false, false, false},
            {"300 overlapping stars, even-odd, gamma, clipped",
             []
             {
                 std::vector<contour> s;
                 for(int i = 0; i < 300; ++i) s.push_back(star({150, 100}, 30, 125, 7, i * 0.01));
                 return s;
             },
             true, true, true},
            {"10,000 squares, even-odd",
             []
             {
                 std::vector<contour> s(10000,
                                        contour{{10.3, 10.6}, {14.8, 10.6}, {14.8, 13.1}, {10.3, 13.1}});
                 s.push_back({{250.2, 190.1}, {251.7, 190.4}, {250.9, 191.8}});
                 return s;
             },
             true, false, false},
            {"10,000 squares, non-zero",
             []
             {
                 std::vector<contour> s(10000,
                                        contour{{10.3, 10.6}, {14.8, 10.6}, {14.8, 13.1}, {10.3, 13.1}});
                 s.push_back({{250.2, 190.1}, {251.7, 190.4}, {250.9, 191.8}});
                 return s;
             },
             false, false, false},
            {"scribble of 70,000 vertices, clipped", [] { return std::vector<contour>{scribble(70000)}; },
             false, false, true},
            {"scribble of 70,000 vertices, even-odd, clipped",
             [] { return std::vector<contour>{scribble(70000)}; }, true, false, true},
            {"scribble of 70,000 vertices", [] { return std::vector<contour>{scribble(70000)}; }, false,
             false, false},
            {"touching the right and bottom edges, clipped",
             [] {
                 return std::vector<contour>{{{120.5, 60.25}, {300, 80.75}, {300, 200}, {140.75, 200}}};
             },
             false, false, true},
        };
        for(const budget_case& c : cases)
        {
            const std::vector<contour> shape = c.shape();
            picture_options dense, cells;
            dense.even_odd = cells.even_odd = c.even_odd;
            dense.gamma = cells.gamma = c.gamma;
            dense.clip = cells.clip                   = c.clip;
            cells.blocks                              = 1;
            const std::vector<unsigned char> expected = picture(shape, cells);
            const std::vector<unsigned char> got      = picture(shape, dense);
            unsigned differ = 0, painted = 0;
            for(size_t i = 0; i < got.size(); ++i)
            {
                differ += got[i] != expected[i];
                painted += expected[i] != 255;
            }
            EXPECT_EQ(differ, 0u) << c.name;
            EXPECT_GT(painted, 30u) << c.name;
        }
    }

    // The dense accumulator is read like the cells: a shape rendered again
    // gives its picture again, and one continued with a line_to after its
    // render is drawn whole, for a short shape (walked afresh at every sort)
    // and for a long one in a clip box (kept in the window-sized
    // accumulator until the next shape).
    TEST(DenseAccumulator, AShapeRenderedAgainOrContinuedIsDrawnWhole)
    {
        for(int vertices : {40, 70000})
        {
            auto render_three = [vertices](unsigned blocks)
            {
                std::vector<std::vector<unsigned char>> out;
                tuk_test::guarded_buffer bufs[3] = {{300, 200}, {300, 200}, {300, 200}};
                rasterizer ras;
                if(blocks) ras.cell_block_limit(blocks);
                ras.clip_box(0, 0, 300, 200);
                const contour c = scribble(vertices);
                add_contour(ras, c);
                scanline sl;
                for(int k = 0; k < 3; ++k)
                {
                    pixfmt pf(bufs[k].rbuf);
                    base rb(pf);
                    solid ren(rb);
                    ren.color(tuk::rgba8(0, 0, 0));
                    tuk::render_scanlines(ras, sl, ren);
                    // The second render draws the shape again; the third its
                    // continuation, a triangle from the pen at the start.
                    if(k == 1)
                    {
                        ras.line_to(rasterizer::to_subpixel(297.5), rasterizer::to_subpixel(2.5));
                        ras.line_to(rasterizer::to_subpixel(290.25), rasterizer::to_subpixel(180.5));
                    }
                    std::vector<unsigned char> bytes;
                    for(unsigned y = 0; y < 200; ++y)
                        bytes.insert(bytes.end(), bufs[k].pixel(0, y), bufs[k].pixel(0, y) + 900);
                    out.push_back(bytes);
                }
                return out;
            };
            // Through the cells: the window's 60,501 pixels exceed two per cell of seven blocks.
            const auto expected = render_three(7);
            const auto got      = render_three(0);
            EXPECT_EQ(expected[0], expected[1]);
            EXPECT_NE(expected[1], expected[2]);
            for(int k = 0; k < 3; ++k) EXPECT_EQ(got[k] == expected[k], true) << vertices << " render " << k;
        }
    }
}

namespace
{
    // A long shape in a clip box stays in the window-sized accumulator
    // after its render: the next shape must find every pixel of it cleared.
    TEST(DenseAccumulator, TheNextShapeStartsFromClearedPixels)
    {
        auto triangle_picture = [](rasterizer& ras)
        {
            tuk_test::guarded_buffer buf(300, 200);
            pixfmt pf(buf.rbuf);
            base rb(pf);
            solid ren(rb);
            ren.color(tuk::rgba8(0, 0, 0));
            add_contour(ras, {{20.5, 10.25}, {280.75, 40.5}, {150.25, 190.5}});
            scanline sl;
            tuk::render_scanlines(ras, sl, ren);
            std::vector<unsigned char> bytes;
            for(unsigned y = 0; y < 200; ++y)
                bytes.insert(bytes.end(), buf.pixel(0, y), buf.pixel(0, y) + 900);
            return bytes;
        };
        rasterizer fresh;
        fresh.clip_box(0, 0, 300, 200);
        const std::vector<unsigned char> expected = triangle_picture(fresh);

        rasterizer used;
        used.clip_box(0, 0, 300, 200);
        add_contour(used, scribble(70000));
        tuk_test::guarded_buffer first(300, 200);
        pixfmt pf(first.rbuf);
        base rb(pf);
        solid ren(rb);
        ren.color(tuk::rgba8(0, 0, 0));
        scanline sl;
        tuk::render_scanlines(used, sl, ren);
        used.reset();
        EXPECT_EQ(triangle_picture(used) == expected, true);
    }
}

namespace
{
    // A rectangle's outline traced in n steps a side, from its top left
    // corner clockwise.
    contour traced_rectangle(double x1, double y1, double x2, double y2, int n)
    {
        contour c;
        const point corners[] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
        for(int side = 0; side < 4; ++side)
        {
            const point a = corners[side], b = corners[(side + 1) % 4];
            for(int i = 0; i < n; ++i) c.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
        }
        return c;
    }

    // A long shape in a clip box is walked edge by edge into the
    // window-sized accumulator. A rectangle whose sides are cut into tiny
    // steps has exactly the sums of its four edges (pieces of a vertical
    // edge add up to the edge, horizontal ones add nothing), so it must
    // give the picture of the four-vertex rectangle, which is collected and
    // walked at the sort instead; the rectangle crosses the clip box's top
    // and right edges, where the clip cuts every step. Several long
    // scribbles, the second of which crosses the switch to the window
    // accumulator and the last crosses the top and right edges, give the
    // picture the cells give.
    TEST(DenseAccumulator, ALongShapeWalkedAsItComesGivesThePictureOfItsCollectedTwin)
    {
        const double x1 = 20.25, y1 = -15.5, x2 = 340.5, y2 = 170.125;
        for(bool even_odd : {false, true})
            for(bool solid : {false, true})
            {
                picture_options o;
                o.even_odd = even_odd;
                o.solid    = solid;
                o.clip     = true;
                const std::vector<unsigned char> expected =
                    picture({{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}}, o);
                const std::vector<unsigned char> got = picture({traced_rectangle(x1, y1, x2, y2, 20000)}, o);
                EXPECT_EQ(got == expected, true) << even_odd << solid;
                // Known places: white left of the rectangle and below it, the
                // colour inside, a three-quarter pixel on its left edge and
                // an eighth of a pixel along its bottom.
                auto at = [&got](unsigned x, unsigned y) { return got[3 * (y * 300 + x)]; };
                EXPECT_EQ(at(19, 100), 255);
                EXPECT_EQ(at(100, 171), 255);
                EXPECT_LT(at(299, 0), at(20, 100));
                EXPECT_LT(at(20, 100), at(100, 170));
                EXPECT_LT(at(100, 170), 255);
                EXPECT_EQ(at(299, 0), at(150, 169));
            }

        auto shifted = [](int n, double dx, double dy)
        {
            contour c = scribble(n);
            for(point& p : c)
            {
                p.x += dx;
                p.y += dy;
            }
            return c;
        };
        const std::vector<contour> scribbles = {shifted(40000, 0, 0), shifted(40000, -7.375, 5.5),
                                                shifted(30000, 41.625, -23.25)};
        for(bool even_odd : {false, true})
        {
            picture_options dense, cells;
            dense.even_odd = cells.even_odd = even_odd;
            dense.clip = cells.clip                   = true;
            cells.blocks                              = 1;
            const std::vector<unsigned char> expected = picture(scribbles, cells);
            EXPECT_EQ(picture(scribbles, dense) == expected, true) << even_odd;
        }
    }
}

namespace
{
    // A shape continued with a line_to after its render and then given
    // another contour is still one shape: the new contour's move_to must not
    // take the continued shape for a rendered one and start afresh. For a
    // short shape (collected) and a long one in a clip box (walked as it
    // comes into the window-sized accumulator), against the cells.
    TEST(DenseAccumulator, AShapeContinuedAfterItsRenderKeepsItsContoursWhenAnotherBegins)
    {
        for(int vertices : {40, 70000})
        {
            auto render_twice = [vertices](unsigned blocks)
            {
                tuk_test::guarded_buffer first(300, 200), second(300, 200);
                rasterizer ras;
                if(blocks) ras.cell_block_limit(blocks);
                ras.clip_box(0, 0, 300, 200);
                add_contour(ras, scribble(vertices));
                scanline sl;
                {
                    pixfmt pf(first.rbuf);
                    base rb(pf);
                    solid ren(rb);
                    ren.color(tuk::rgba8(0, 0, 0));
                    tuk::render_scanlines(ras, sl, ren);
                }
                ras.line_to(rasterizer::to_subpixel(297.5), rasterizer::to_subpixel(2.5));
                ras.line_to(rasterizer::to_subpixel(290.25), rasterizer::to_subpixel(180.5));
                add_contour(ras, {{150.5, 20.25}, {40.75, 190.5}, {260.25, 170.75}});
                pixfmt pf(second.rbuf);
                base rb(pf);
                solid ren(rb);
                ren.color(tuk::rgba8(0, 0, 0));
                tuk::render_scanlines(ras, sl, ren);
                std::vector<unsigned char> bytes;
                for(unsigned y = 0; y < 200; ++y)
                    bytes.insert(bytes.end(), second.pixel(0, y), second.pixel(0, y) + 900);
                return bytes;
            };
            // Through the cells: the window's 60,501 pixels exceed two per cell of seven blocks.
            const std::vector<unsigned char> expected = render_twice(7);
            EXPECT_EQ(render_twice(0) == expected, true) << vertices;
        }
    }
}

namespace
{
    // Vertices handed over without the rasterizer's clip while a clip box is
    // set (the banded renderer does so) may lie anywhere: a long shape of
    // them must stay out of the window-sized accumulator, whose walk needs
    // them inside the window, and give the pixels of the same vertices
    // without a clip box, cut by the renderer's clip. Once a long shape is
    // in that accumulator, further unclipped vertices go through the clip:
    // the picture is that of clipping them all.
    TEST(DenseAccumulator, UnclippedVerticesInAClipBoxAreWalkedWhereTheyLie)
    {
        // A scribble reaching past every side of the 300 x 200 buffer.
        auto wide_scribble = [](int n)
        {
            contour c;
            for(int i = 0; i < n; ++i)
                c.push_back({-60.3 + (i * 37 % 4101) / 10.0, -40.6 + (i * 53 % 2803) / 10.0});
            return c;
        };
        auto subpixel = [](double v) { return rasterizer::to_subpixel(v); };
        enum feed_kind
        {
            unclipped,
            clipped,
            clipped_then_unclipped
        };
        // The boxes are the buffer's inner part, or with whole the buffer.
        auto picture_of = [&](const contour& c, bool clip_box, feed_kind feed, bool whole = false)
        {
            tuk_test::guarded_buffer buf(300, 200);
            pixfmt pf(buf.rbuf);
            base rb(pf);
            if(!whole) rb.clip_box(20, 10, 249, 179);
            solid ren(rb);
            ren.color(tuk::rgba8(0, 0, 0));
            rasterizer ras;
            if(clip_box) whole ? ras.clip_box(0, 0, 300, 200) : ras.clip_box(20, 10, 250, 180);
            for(size_t i = 0; i < c.size(); ++i)
            {
                const int x = subpixel(c[i].x), y = subpixel(c[i].y);
                const bool through_clip = feed == clipped || (feed == clipped_then_unclipped && i < 70000);
                if(through_clip)
                    i == 0 ? ras.move_to(x, y) : ras.line_to(x, y);
                else
                    i == 0 ? ras.move_to_no_clip(x, y) : ras.line_to_no_clip(x, y);
            }
            if(feed == clipped)
                ras.close_polygon();
            else
                ras.close_polygon_no_clip();
            scanline sl;
            tuk::render_scanlines(ras, sl, ren);
            std::vector<unsigned char> bytes;
            for(unsigned y = 0; y < 200; ++y)
                bytes.insert(bytes.end(), buf.pixel(0, y), buf.pixel(0, y) + 900);
            return bytes;
        };
        const contour wide                        = wide_scribble(70000);
        const std::vector<unsigned char> expected = picture_of(wide, false, unclipped);
        size_t painted                            = 0;
        for(unsigned char b : expected) painted += b != 255;
        EXPECT_GT(painted, 10000u);
        EXPECT_EQ(picture_of(wide, true, unclipped) == expected, true);

        // 70,000 vertices inside the clip box, then 300 anywhere: given
        // unclipped, they are walked where they lie (not cut at the box,
        // which would round the cuts), and through the clip after those
        // 70,000 went into the window-sized accumulator.
        contour inside = scribble(70000), tail = wide_scribble(300);
        inside.insert(inside.end(), tail.begin(), tail.end());
        EXPECT_EQ(picture_of(inside, true, unclipped, true) == picture_of(inside, false, unclipped, true),
                  true);
        EXPECT_EQ(picture_of(inside, true, clipped_then_unclipped, true) ==
                      picture_of(inside, true, clipped, true),
                  true);
    }
}
