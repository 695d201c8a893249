// The rendering buffer, colours, the B, G, R pixel format and the base
// renderer's clipping, checked through the bytes they leave in memory.
#include "guarded_buffer.h"
#include "tuk_color_rgba.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_renderer_base.h"
#include "tuk_rendering_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    using pixfmt = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
    using base   = tuk::renderer_base<pixfmt>;

    using tuk_test::guarded_buffer;

    TEST(RowPtrCache, PositiveStrideRowsRunTopDown)
    {
        // The stride of 10 is larger than the width of 3, so a row table built from the width
        // instead of the stride would already fail at row 1.
        unsigned char memory[4 * 10];
        tuk::row_ptr_cache<unsigned char> rb(memory, 3, 4, 10);
        for(unsigned y = 0; y < 4; ++y) EXPECT_EQ(rb.row(y), memory + 10 * y);
        EXPECT_EQ(rb.buffer(), memory);
        EXPECT_EQ(rb.width(), 3u);
        EXPECT_EQ(rb.height(), 4u);
        EXPECT_EQ(rb.stride(), 10);
    }

    TEST(RowPtrCache, NegativeStrideMakesRowZeroTheLastRowInMemory)
    {
        unsigned char memory[4 * 10];
        // The buffer pointer stays at the lowest address whatever the sign of the stride. Row 0
        // therefore starts (4 - 1) * 10 = 30 bytes in, and each later row lies 10 bytes lower,
        // until row 3 lands on memory itself.
        tuk::row_ptr_cache<unsigned char> rb(memory, 3, 4, -10);
        EXPECT_EQ(rb.row(0), memory + 30);
        EXPECT_EQ(rb.row(3), memory);
    }

    TEST(RowPtrCache, DefaultIsEmptyAndZeroHeightAttachIsHarmless)
    {
        tuk::row_ptr_cache<unsigned char> rb;
        EXPECT_EQ(rb.buffer(), nullptr);
        EXPECT_EQ(rb.height(), 0u);
        unsigned char memory[8];
        // With no rows there is no last row from which a negative stride could start, so attach
        // must cope with a height of 0.
        rb.attach(memory, 2, 0, -6);
        EXPECT_EQ(rb.height(), 0u);
    }

    TEST(RowPtrCache, ReattachKeepsALargerTableAndRebuildsRows)
    {
        std::vector<unsigned char> big(100 * 4), small(10 * 4);
        tuk::row_ptr_cache<unsigned char> rb(big.data(), 1, 100, 4);
        unsigned char* row0_big = rb.row(0);
        // Both the height and the sign of the stride change here, so row pointers left over from
        // the first attach would show. Row 0 moves to 9 * 4 = 36 bytes into small, and row 9 is
        // its first byte.
        rb.attach(small.data(), 1, 10, -4);
        EXPECT_NE(rb.row(0), row0_big);
        EXPECT_EQ(rb.row(0), small.data() + 36);
        EXPECT_EQ(rb.row(9), small.data());
        rb.attach(big.data(), 1, 100, 4); // larger again: a new table
        EXPECT_EQ(rb.row(99), big.data() + 396);
    }

    TEST(RowPtrCache, CopyFromCopiesTheCommonPartOnly)
    {
        // The two buffers share 3 rows of 4 bytes: the smaller height and the smaller stride
        // without its sign. The widths of 2 and 1 don't limit the copy, since 4 bytes of each row
        // are expected to arrive.
        std::vector<unsigned char> a(3 * 8, 1), b(5 * 4, 2);
        tuk::row_ptr_cache<unsigned char> dst(a.data(), 2, 3, 8);
        tuk::row_ptr_cache<unsigned char> src(b.data(), 1, 5, -4);
        // Filling through row() numbers the source rows as the cache sees them. As src has a
        // negative stride, its row 0 is the last one in b, and the copy must follow that order,
        // not the order in memory.
        for(unsigned y = 0; y < 5; ++y)
            for(unsigned i = 0; i < 4; ++i) src.row(y)[i] = (unsigned char)(10 * y + i);
        dst.copy_from(src);
        for(unsigned y = 0; y < 3; ++y)
        {
            for(unsigned i = 0; i < 4; ++i) EXPECT_EQ(dst.row(y)[i], 10 * y + i);
            // Bytes 4 to 7 of each row lie past the source's stride and keep the 1 that a was
            // filled with.
            for(unsigned i = 4; i < 8; ++i) EXPECT_EQ(dst.row(y)[i], 1);
        }
    }

    TEST(Rgba, DefaultsAndByteConstructor)
    {
        tuk::rgba8 c(1, 2, 3);
        EXPECT_EQ(c.a, 255);
        EXPECT_EQ(tuk::rgba_d(0.1, 0.2, 0.3).a, 1.0);
        // The integer constructor keeps the low eight bits: 263 becomes 7 and 300 becomes 300 -
        // 256 = 44. It doesn't saturate, unlike the conversion from doubles tested below.
        tuk::rgba8 wrapped(256 + 7, 0, 0, 300);
        EXPECT_EQ(wrapped.r, 7);
        EXPECT_EQ(wrapped.a, 44);
    }

    TEST(Rgba, ConversionFromDoubleRoundsHalfUp)
    {
        // Each expectation is v * 255 + 0.5 cut to an integer. For 0.5 that is 127.5 + 0.5 = 128,
        // and the last entries sit around the halves: 0.49 + 0.5 gives 0, while 0.5 + 0.5 gives 1.
        struct
        {
            double v;
            int expected;
        } cases[] = {
            {1.0, 255},       {0.5, 128},       {0.8, 204},        {0.4, 102},           {0.0, 0},
            {1.0 / 255.0, 1}, {0.5 / 255.0, 1}, {0.49 / 255.0, 0}, {254.5 / 255.0, 255},
        };
        for(const auto& k : cases)
        {
            EXPECT_EQ(tuk::rgba8(tuk::rgba_d(k.v, k.v, k.v, k.v)).r, k.expected) << k.v;
        }
        tuk::rgba8 c = tuk::rgba_d(0.8, 0, 0, 0.4);
        EXPECT_EQ(c.r, 204);
        EXPECT_EQ(c.g, 0);
        EXPECT_EQ(c.b, 0);
        EXPECT_EQ(c.a, 102);
    }

    // Channels outside 0..1 saturate: 1.01 gives 255 (a plain conversion of
    // 1.01 * 255 + 0.5 would wrap 258 around to 2), and NaN, 1e300 and the
    // infinities, which no conversion to a byte can represent, give 0 or 255.
    TEST(Rgba, NanOrOutOfRangeDoubleChannelSaturates)
    {
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        struct
        {
            double v;
            int expected;
        } cases[] = {
            {nan, 0},    {-nan, 0},  {inf, 255}, {-inf, 0}, {1e300, 255},        {-1e300, 0},
            {1.01, 255}, {2.0, 255}, {-0.01, 0}, {-1.0, 0}, {4294967296.0, 255},
        };
        for(const auto& k : cases)
        {
            // Green stays at 0.5 while the other channels take the extreme value, which shows that
            // channels are limited one by one and that a bad one doesn't disturb its neighbour.
            tuk::rgba8 c = tuk::rgba_d(k.v, 0.5, k.v, k.v);
            EXPECT_EQ(c.r, k.expected) << k.v;
            EXPECT_EQ(c.g, 128);
            EXPECT_EQ(c.b, k.expected);
            EXPECT_EQ(c.a, k.expected);
        }
    }

    // The blend of one channel: s + floor((v - s) * alpha / 256), between s and v.
    TEST(BlenderRgb, ChannelBlendFloorsTowardNegativeInfinityAndStaysBetween)
    {
        // The steps of 3 and 5 both divide 255, so s and v reach 0 and 255. Alpha ends at 252, as
        // 7 doesn't divide 255.
        for(int s = 0; s < 256; s += 3)
            for(int v = 0; v < 256; v += 5)
                for(unsigned alpha = 0; alpha < 256; alpha += 7)
                {
                    unsigned char p[3] = {(unsigned char)s, (unsigned char)s, (unsigned char)s};
                    tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>::blend_pixel(p, tuk::rgba8(v, v, v, 255),
                                                                              alpha);
                    // The floor is taken in double because integer division in C++ truncates
                    // toward zero and would be one too high for a falling channel with a
                    // remainder.
                    int expected = s + int(std::floor((v - s) * double(alpha) / 256.0));
                    ASSERT_EQ(p[0], expected) << s << " " << v << " " << alpha;
                    ASSERT_EQ(p[1], expected);
                    ASSERT_EQ(p[2], expected);
                    // Flooring can't overshoot v, because alpha is below 256. With v - s = -1 and
                    // alpha 7 the step is floor(-0.027) = -1, which lands exactly on v.
                    ASSERT_GE(p[0], std::min(s, v));
                    ASSERT_LE(p[0], std::max(s, v));
                }
        // From 201 to 100 at alpha 128 the change is -50.5, floored to -51, giving 150. From 100
        // to 201 it is 50.5, floored to 50, also giving 150. Truncation would leave the first at
        // 151.
        unsigned char down[3] = {201, 201, 201}, up[3] = {100, 100, 100};
        tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>::blend_pixel(down, tuk::rgba8(100, 100, 100), 128);
        tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>::blend_pixel(up, tuk::rgba8(201, 201, 201), 128);
        EXPECT_EQ(down[0], 150);
        EXPECT_EQ(up[0], 150);
    }

    TEST(PixelFormatsRgb, ChannelsAreStoredBlueGreenRed)
    {
        guarded_buffer buf(4, 2, 0);
        pixfmt pf(buf.rbuf);
        EXPECT_EQ(pf.width(), 4u);
        EXPECT_EQ(pf.height(), 2u);
        // The pixel format takes a start, a row and a length, so this writes columns 1 and 2.
        // Columns 0 and 3 are checked below as the neighbours that must keep their 0.
        pf.copy_run(1, 1, 2, tuk::rgba8(10, 20, 30, 0)); // a plays no part in a copy
        for(unsigned x = 1; x <= 2; ++x)
        {
            EXPECT_EQ(buf.pixel(x, 1)[0], 30);
            EXPECT_EQ(buf.pixel(x, 1)[1], 20);
            EXPECT_EQ(buf.pixel(x, 1)[2], 10);
        }
        EXPECT_EQ(buf.pixel(0, 1)[0], 0);
        EXPECT_EQ(buf.pixel(3, 1)[0], 0);
        EXPECT_TRUE(buf.untouched_outside());
    }

    TEST(PixelFormatsRgb, CoverAndColourAlphaGiveTheBlendAlpha)
    {
        // alpha = (c.a * (cover + 1)) >> 8; the opaque case copies.
        struct
        {
            // With the background at 100 and the colour at 200, the expected red is 100 + (100 *
            // alpha >> 8). For a = 200 and cover = 100, alpha is 20200 >> 8 = 78, and 7800 >> 8 =
            // 30 makes the red 130.
            unsigned a, cover;
            int expected_red;
        } cases[] = {
            {255, 255, 200}, // copy
            {255, 254, 100 + (100 * 254 >> 8)},
            {255, 0, 100}, // alpha 0: unchanged
            {0, 255, 100}, // c.a 0: unchanged whatever the cover
            {128, 255, 100 + (100 * 128 >> 8)},
            {200, 100, 100 + (100 * ((200 * 101) >> 8) >> 8)},
        };
        for(const auto& k : cases)
        {
            guarded_buffer run(3, 1, 100), span(3, 1, 100);
            pixfmt pr(run.rbuf), ps(span.rbuf);
            tuk::rgba8 c(200, 200, 200, k.a);
            // The run takes one cover for its whole length and the span an array of equal covers.
            // Both must give the same bytes, although they are separate calls.
            pr.blend_run(0, 0, 3, c, (unsigned char)k.cover);
            unsigned char covers[3] = {(unsigned char)k.cover, (unsigned char)k.cover,
                                       (unsigned char)k.cover};
            ps.blend_span(0, 0, 3, c, covers);
            for(unsigned x = 0; x < 3; ++x)
            {
                EXPECT_EQ(run.pixel(x, 0)[2], k.expected_red) << k.a << " " << k.cover;
                EXPECT_EQ(span.pixel(x, 0)[2], k.expected_red) << k.a << " " << k.cover;
            }
        }
    }

    TEST(PixelFormatsRgb, BlendSpanUsesOneCoverPerPixel)
    {
        guarded_buffer buf(4, 1, 0);
        pixfmt pf(buf.rbuf);
        const unsigned char covers[3] = {255, 127, 0};
        // covers[0] belongs to the span's first pixel, column 1, not to column 0 of the buffer.
        pf.blend_span(1, 0, 3, tuk::rgba8(0, 0, 255), covers);
        EXPECT_EQ(buf.pixel(0, 0)[0], 0);
        EXPECT_EQ(buf.pixel(1, 0)[0], 255);
        EXPECT_EQ(buf.pixel(2, 0)[0], 126); // alpha (255 * 128) >> 8 = 127, then 255 * 127 >> 8
        EXPECT_EQ(buf.pixel(3, 0)[0], 0);
    }

    TEST(RendererBase, ClearFillsEveryPixelEvenWithTransparentColour)
    {
        guarded_buffer buf(5, 3, 0, true);
        pixfmt pf(buf.rbuf);
        base rb(pf);
        // Blending a colour of opacity 0 would leave the pixels as they were, so clear has to
        // copy.
        rb.clear(tuk::rgba8(1, 2, 3, 0));
        for(unsigned y = 0; y < 3; ++y)
            for(unsigned x = 0; x < 5; ++x)
            {
                EXPECT_EQ(buf.pixel(x, y)[0], 3);
                EXPECT_EQ(buf.pixel(x, y)[2], 1);
            }
        EXPECT_TRUE(buf.untouched_outside());
        // The clip box includes its last column and row: width 5 gives 4 and height 3 gives 2.
        EXPECT_EQ(rb.clip_x2(), 4);
        EXPECT_EQ(rb.clip_y2(), 2);
    }

    TEST(RendererBase, ZeroWidthBufferDrawsNothing)
    {
        guarded_buffer buf(0, 3);
        pixfmt pf(buf.rbuf);
        base rb(pf);
        // The inclusive right edge of a zero-width buffer is 0 - 1 = -1. It lies left of column 0,
        // so the box holds no column and the calls below must write nothing, even though they
        // cross column 0 in a valid row.
        EXPECT_EQ(rb.clip_x2(), -1);
        rb.clear(tuk::rgba8(0, 0, 0));
        rb.blend_run(-5, 1, 5, tuk::rgba8(0, 0, 0), 255);
        const unsigned char covers[4] = {255, 255, 255, 255};
        rb.blend_span(-1, 1, 4, tuk::rgba8(0, 0, 0), covers);
        EXPECT_TRUE(buf.untouched_outside());
    }

    // Runs and spans in every relation to the box; the expectation is a
    // per-pixel reference that clips by testing each pixel on its own.
    TEST(RendererBase, RunsAndSpansAreClippedToTheBufferWithTheirCovers)
    {
        const unsigned w = 6, h = 4;
        struct
        {
            // Unlike the pixel format, the base renderer takes both end columns, inclusive and in
            // either order. The cases cover reversed ends, runs cut on one or both sides, runs
            // wholly outside on each of the four sides, and a single pixel in the last column.
            int x1, y, x2;
        } runs[] = {
            {1, 1, 3},   {3, 1, 1}, {-4, 2, 2}, {4, 0, 9}, {-3, 3, 10},
            {-5, 0, -1}, {6, 0, 8}, {0, -1, 5}, {0, 4, 5}, {5, 2, 5},
        };
        for(const auto& k : runs)
        {
            guarded_buffer buf(w, h, 0);
            pixfmt pf(buf.rbuf);
            base rb(pf);
            rb.blend_run(k.x1, k.y, k.x2, tuk::rgba8(200, 0, 0), 255);
            int lo = std::min(k.x1, k.x2), hi = std::max(k.x1, k.x2);
            for(unsigned y = 0; y < h; ++y)
                for(unsigned x = 0; x < w; ++x)
                {
                    // The casts to int matter: compared as unsigned, a negative end such as -4
                    // would become a huge number and exclude pixels that belong to the run.
                    bool in = int(y) == k.y && int(x) >= lo && int(x) <= hi;
                    EXPECT_EQ(buf.pixel(x, y)[2], in ? 200 : 0) << k.x1 << " " << k.x2 << " " << x;
                }
            EXPECT_TRUE(buf.untouched_outside());
        }

        unsigned char covers[20];
        // The covers fall from 255 to 84 in steps of 9, all different, so a span clipped on the
        // left without moving its cover pointer gives wrong bytes.
        for(int i = 0; i < 20; ++i) covers[i] = (unsigned char)(255 - 9 * i);
        struct
        {
            int x, y, len;
        } spans[] = {
            {0, 0, 6}, {-3, 1, 5},   {-3, 1, 3}, {-3, 1, 2}, {4, 2, 7},
            {6, 2, 3}, {-10, 3, 20}, {2, -1, 3}, {2, 4, 3},  {5, 0, 1},
        };
        for(const auto& k : spans)
        {
            guarded_buffer buf(w, h, 0);
            pixfmt pf(buf.rbuf);
            base rb(pf);
            rb.blend_span(k.x, k.y, k.len, tuk::rgba8(255, 0, 0), covers);
            for(unsigned y = 0; y < h; ++y)
                for(unsigned x = 0; x < w; ++x)
                {
                    // The cover index counts from the unclipped start. For the span at -3 with
                    // length 5, column 0 takes covers[3] = 228 and column 1 takes covers[4] = 219.
                    int i        = int(x) - k.x;
                    bool in      = int(y) == k.y && i >= 0 && i < k.len;
                    int expected = 0;
                    // Cover 228 gives alpha 255 * 229 >> 8 = 228 and then red 255 * 228 >> 8 =
                    // 227. Cover 255 is set apart because the formula would give 254, while an
                    // opaque pixel is copied as 255.
                    if(in)
                        expected = covers[i] == 255 ? 255 : (255 * int((255u * (covers[i] + 1u)) >> 8)) >> 8;
                    EXPECT_EQ(buf.pixel(x, y)[2], expected) << k.x << " " << k.len << " " << x;
                }
            EXPECT_TRUE(buf.untouched_outside());
        }
    }

    // Opaque runs are written several pixels at a time, long ones in
    // aligned 16-byte words after stepping to the boundary: every length and
    // start (16 starts give every position against a 16-byte boundary) must
    // give exactly the colour inside the run and nothing beside it.
    TEST(PixelFormatsRgb, OpaqueRunsOfEveryLengthWriteExactlyTheirPixels)
    {
        // The three channels differ from each other and from the 0xEE background, so a fill
        // pattern shifted by a byte is noticed.
        const tuk::rgba8 colour(0x11, 0x22, 0x33);
        // Pixels are 3 bytes long and 3 shares no factor with 16, which is why 16 successive
        // starts reach all 16 offsets.
        for(unsigned start = 0; start < 16; ++start)
        {
            for(unsigned len = 1; len <= 100; ++len)
            {
                // The longest run ends at column 15 + 100 = 115, so at least 5 pixels of the row
                // remain to the right to catch a write past the end.
                guarded_buffer buf(120, 1, 0xEE);
                pixfmt pf(buf.rbuf);
                pf.blend_run(int(start), 0, len, colour, 255);
                for(unsigned x = 0; x < 120; ++x)
                {
                    const unsigned char* p = buf.pixel(x, 0);
                    const bool inside      = x >= start && x < start + len;
                    // ASSERT ends the test at the first wrong byte. With 1600 runs of 120 pixels
                    // checked, EXPECT could flood the log.
                    ASSERT_EQ(p[0], inside ? 0x33 : 0xEE)
                        << "start " << start << " len " << len << " x " << x;
                    ASSERT_EQ(p[1], inside ? 0x22 : 0xEE)
                        << "start " << start << " len " << len << " x " << x;
                    ASSERT_EQ(p[2], inside ? 0x11 : 0xEE)
                        << "start " << start << " len " << len << " x " << x;
                }
                ASSERT_TRUE(buf.untouched_outside());
            }
        }
    }
}
