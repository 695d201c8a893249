// The 24-bit, 32-bit and gray pixel formats: where each channel lies, the
// source-over arithmetic against its formula in double precision, the
// premultiplied round trip, colour spans, and drawing through the
// renderers and the direct solid sweep.
#include "tuk_color_gray.h"
#include "tuk_color_rgba.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_pixfmt_gray.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_scanline_packed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
    using rasterizer = tuk::rasterizer_scanline_aa<1, 8>;
    using scanline   = tuk::scanline_p<unsigned char, short>;

    // A picture of w x h pixels of pixel_bytes each, rows padded by 3 bytes
    // that must stay at their marker.
    struct picture
    {
        // The value differs from the fills 0 and 200 used below. Whatever the fill, a write past
        // the end of a row shows up once it puts another value into the padding.
        static constexpr unsigned char marker = 0x5A;
        // stride counts bytes, not pixels: a 5-pixel row of 3 bytes each takes 5 * 3 + 3 = 18.
        // These members must stay declared before bytes, because members are initialised in
        // declaration order and the vector's size is computed from stride.
        unsigned width, height, pixel_bytes, stride;
        std::vector<unsigned char> bytes;
        // Refers to the storage of bytes, so the vector must not be resized or reallocated once
        // the constructor has attached it.
        tuk::row_ptr_cache<unsigned char> rbuf;

        picture(unsigned w, unsigned h, unsigned bytes_per_pixel, unsigned char fill = 0) :
                width(w), height(h), pixel_bytes(bytes_per_pixel), stride(w * bytes_per_pixel + 3),
                bytes(size_t(stride) * h, marker)
        {
            // The vector starts out full of markers and this loop overwrites just the pixel part
            // of each row, which leaves the last 3 bytes of the row as padding.
            for(unsigned y = 0; y < h; ++y)
                for(unsigned i = 0; i < w * pixel_bytes; ++i) bytes[y * stride + i] = fill;
            rbuf.attach(bytes.data(), w, h, int(stride));
        }
        const unsigned char* at(unsigned x, unsigned y) const
        {
            // Computed from the vector and not through rbuf or a pixel format, so tests can look
            // at raw bytes without relying on the code they check. In a 5-pixel-wide picture of
            // 3-byte pixels, at(3, 1) is byte 18 + 9 = 27.
            return bytes.data() + y * stride + x * pixel_bytes;
        }
        bool padding_untouched() const
        {
            for(unsigned y = 0; y < height; ++y)
                for(unsigned i = width * pixel_bytes; i < stride; ++i)
                    if(bytes[y * stride + i] != marker) return false;
            return true;
        }
    };

    // Every layout: a colour of known channels written at (3, 1) of a 5 x 3
    // picture must put exactly these bytes at byte 4 * 3 of row 1.
    template <class PixFmt> struct layout_case
    {
        using pixfmt = PixFmt;
    };

    // The four channel values differ from one another both straight and premultiplied, so two
    // swapped channels cannot pass unnoticed. Premultiplied red is 200 * 128 / 255 = 100.4, stored
    // as 100; green 50.2 becomes 50 and blue 25.1 becomes 25.
    const tuk::rgba8 known(200, 100, 50, 128); // premultiplied: 100, 50, 25

    // Writes the known colour once, returns the raw bytes of that pixel in memory order, and
    // checks on the way that the other 14 pixels and the padding kept their values. The caller
    // passes pixel_bytes, which must match the format's real pixel size.
    template <class PixFmt> std::vector<unsigned> bytes_written(unsigned pixel_bytes)
    {
        picture pic(5, 3, pixel_bytes, 0);
        PixFmt pf(pic.rbuf);
        pf.copy_pixel(3, 1, known);
        std::vector<unsigned> out(pic.at(3, 1), pic.at(3, 1) + pixel_bytes);
        // Nothing else changed.
        for(unsigned y = 0; y < 3; ++y)
            for(unsigned x = 0; x < 5; ++x)
            {
                if(x == 3 && y == 1) continue;
                for(unsigned i = 0; i < pixel_bytes; ++i) EXPECT_EQ(pic.at(x, y)[i], 0) << x << "," << y;
            }
        EXPECT_TRUE(pic.padding_untouched());
        return out;
    }

    TEST(PixelFormats, EveryLayoutPutsEachChannelInItsByte)
    {
        using v = std::vector<unsigned>;
        // The 24-bit layouts have no byte for opacity, and copying does not blend: the straight
        // channels 200, 100, 50 are stored although the colour is half transparent.
        EXPECT_EQ(bytes_written<tuk::pixfmt_bgr24>(3), (v{50, 100, 200}));
        EXPECT_EQ(bytes_written<tuk::pixfmt_rgb24>(3), (v{200, 100, 50}));
        EXPECT_EQ(bytes_written<tuk::pixfmt_rgba32>(4), (v{200, 100, 50, 128}));
        EXPECT_EQ(bytes_written<tuk::pixfmt_argb32>(4), (v{128, 200, 100, 50}));
        EXPECT_EQ(bytes_written<tuk::pixfmt_abgr32>(4), (v{128, 50, 100, 200}));
        EXPECT_EQ(bytes_written<tuk::pixfmt_bgra32>(4), (v{50, 100, 200, 128}));
        // From here on the stored channels are the ones scaled by opacity, while the opacity byte
        // itself stays 128.
        EXPECT_EQ(bytes_written<tuk::pixfmt_rgba32_pre>(4), (v{100, 50, 25, 128}));
        EXPECT_EQ(bytes_written<tuk::pixfmt_argb32_pre>(4), (v{128, 100, 50, 25}));
        EXPECT_EQ(bytes_written<tuk::pixfmt_abgr32_pre>(4), (v{128, 25, 50, 100}));
        EXPECT_EQ(bytes_written<tuk::pixfmt_bgra32_pre>(4), (v{25, 50, 100, 128}));
    }

    TEST(PixelFormats, Bgra32PreHoldsTheNativeWordOfAPremultipliedArgbPixel)
    {
        // Cairo's ARGB32 is one 32-bit word A << 24 | R << 16 | G << 8 | B
        // in native byte order; on a little-endian machine that is B, G, R, A.
        std::uint32_t word = 0;
        // The word's own four bytes serve as a picture of one pixel. Reaching them through
        // unsigned char pointers is allowed by the aliasing rules.
        tuk::row_ptr_cache<unsigned char> rb(reinterpret_cast<unsigned char*>(&word), 1, 1, 4);
        tuk::pixfmt_bgra32_pre pf(rb);
        pf.copy_pixel(0, 0, known);
        const unsigned char bytes[4] = {25, 50, 100, 128};
        // The byte order in memory is checked on every machine; the value of the word depends on
        // endianness and is therefore compared just on little-endian targets.
        EXPECT_EQ(std::memcmp(&word, bytes, 4), 0);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        EXPECT_EQ(word, 128u << 24 | 100u << 16 | 50u << 8 | 25u);
#endif
    }

    // Reading a pixel undoes what storing it did, as far as the format kept the information:
    // premultiplied formats divide by the opacity again, and formats without an opacity byte
    // report 255.
    TEST(PixelFormats, PixelGivesBackTheStraightColour)
    {
        picture a(2, 2, 4), b(2, 2, 4), c(2, 2, 3), g(2, 2, 1);
        tuk::pixfmt_argb32 straight(a.rbuf);
        tuk::pixfmt_abgr32_pre pre(b.rbuf);
        tuk::pixfmt_rgb24 rgb(c.rbuf);
        tuk::pixfmt_gray8 gray(g.rbuf);
        straight.copy_pixel(1, 0, known);
        pre.copy_pixel(1, 0, known);
        rgb.copy_pixel(1, 0, known);
        // The opacity 10 is neither stored nor multiplied in, so the checks below expect value 77
        // with opacity 255.
        gray.copy_pixel(1, 0, tuk::gray8(77, 10));
        auto same = [](tuk::rgba8 p, unsigned r, unsigned gr, unsigned bl, unsigned al)
        {
            EXPECT_EQ(p.r, r);
            EXPECT_EQ(p.g, gr);
            EXPECT_EQ(p.b, bl);
            EXPECT_EQ(p.a, al);
        };
        same(straight.pixel(1, 0), 200, 100, 50, 128);
        // Red lost its fraction when 100.4 was stored as 100, hence 199 and not 200. Green and
        // blue happen to recover: 50 * 255 / 128 = 99.6 gives 100, and 25 * 255 / 128 = 49.8 gives
        // 50.
        same(pre.pixel(1, 0), 199, 100, 50, 128); // 100 * 255 / 128 = 199.2
        same(rgb.pixel(1, 0), 200, 100, 50, 255);
        EXPECT_EQ(gray.pixel(1, 0).v, 77);
        EXPECT_EQ(gray.pixel(1, 0).a, 255);
        same(straight.pixel(0, 0), 0, 0, 0, 0);
    }

    TEST(ColorMath, ProductsOfBytesAreExactlyRounded)
    {
        for(unsigned a = 0; a < 256; ++a)
            for(unsigned b = 0; b < 256; ++b)
            {
                // The divisor 255 is odd, so a quotient never lies exactly halfway between two
                // integers. Nearest rounding therefore has one answer, and lround's treatment of
                // halves plays no part.
                ASSERT_EQ(tuk::color_math::mul255(a, b), unsigned(std::lround(a * b / 255.0)))
                    << a << " " << b;
                // Adding a moves the argument off plain multiples of 255. The largest argument is
                // 255 * 255 * 255 + 255 = 16581630, which fits in 32 bits and must still give 255.
                ASSERT_EQ(tuk::color_math::div65025(a * b * 255 + a),
                          unsigned(std::lround((a * b * 255.0 + a) / 65025.0)));
            }
    }

    // The round trip is exact because dividing by the opacity stretches the scale. The rounding
    // error of at most 0.5 is multiplied by a / 255 on the way back, so it cannot reach the next
    // integer. For example, 100 at opacity 128 becomes 199, and 199 * 128 / 255 = 99.9 returns to
    // 100.
    TEST(ColorMath, UnpremultiplyThenPremultiplyGivesEveryPremultipliedColourBack)
    {
        for(unsigned a = 0; a < 256; ++a)
            for(unsigned c = 0; c <= a; ++c)
            {
                // With c running from 0 to a, none of c, c / 2 and a - c exceeds a, so each colour
                // is a valid premultiplied one. At a = 0 this is the all-zero colour.
                const tuk::rgba8 p(c, c / 2, a - c, a);
                const tuk::rgba8 q = tuk::premultiply(tuk::unpremultiply(p));
                ASSERT_EQ(q.r, p.r) << a << " " << c;
                ASSERT_EQ(q.g, p.g);
                ASSERT_EQ(q.b, p.b);
                ASSERT_EQ(q.a, p.a);
            }
        // A channel above its opacity (not a valid premultiplied colour)
        // saturates instead of wrapping around.
        EXPECT_EQ(tuk::unpremultiply(tuk::rgba8(200, 0, 100, 100)).r, 255);
        EXPECT_EQ(tuk::unpremultiply(tuk::rgba8(200, 0, 100, 100)).b, 255);
        // Zero opacity has no colour to recover; the result is 0, with no division by zero.
        EXPECT_EQ(tuk::unpremultiply(tuk::rgba8(7, 7, 7, 0)).r, 0);
        // Straight colours survive up to the precision a leaves them.
        for(unsigned a = 1; a < 256; ++a)
            for(unsigned c = 0; c < 256; ++c)
            {
                const tuk::rgba8 s = tuk::unpremultiply(tuk::premultiply(tuk::rgba8(c, c, c, a)));
                // Premultiplying can be off by 0.5, which the division enlarges by 255 / a to
                // 127.5 / a; the second rounding adds up to 0.5. At a = 255 the bound is 1, while
                // at a = 1 it is 128, as hardly any colour is left to recover.
                ASSERT_LE(std::fabs(double(s.r) - double(c)), 127.5 / a + 0.5) << a << " " << c;
            }
    }

    // Source-over in double precision on straight colours (the picture's
    // truth): the result's straight colour and opacity.
    struct straight_d
    {
        double r, g, b, a;
    };
    // The reference the straight formats are measured against. Inputs and result use the byte
    // scale 0 to 255, but the result stays unrounded. The cover scales the source's opacity and
    // leaves its colour alone.
    straight_d over_straight(const tuk::rgba8& s, unsigned cover, const straight_d& d)
    {
        const double as = s.a / 255.0 * cover / 255.0, ad = d.a / 255.0;
        const double ao = as + ad * (1 - as);
        // With both opacities zero there is nothing to divide by, so the destination keeps its
        // channels. The formats are held to this too, since the caller compares the colour of
        // fully transparent results as well.
        if(ao == 0) return d;
        // The channels are weighted by opacity and divided by the total opacity to make them
        // straight again. Over a fully transparent destination this gives exactly the source
        // colour; red 200 at opacity 128 over opaque 0 gives 200 * 0.502 = 100.4.
        auto ch = [&](double cs, double cd) { return (cs * as + cd * ad * (1 - as)) / ao; };
        return {ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), ao * 255.0};
    }

    // Pixels on a grid of opacities, with channels different per channel.
    std::vector<tuk::rgba8> grid_colours()
    {
        std::vector<tuk::rgba8> out;
        // Both ends of the range, their close neighbours and values around the middle. With six
        // colours for each opacity the grid has 60 colours.
        const unsigned alphas[] = {0, 1, 2, 17, 64, 127, 128, 200, 254, 255};
        // The fixed seed makes the generator deliver the same sequence on every run.
        std::mt19937 rng(1717);
        for(unsigned a : alphas)
            for(int k = 0; k < 6; ++k) out.push_back(tuk::rgba8(rng() & 255, rng() & 255, rng() & 255, a));
        return out;
    }

    // Blends every grid colour over every other and itself at five covers, 60 * 60 * 5 = 18000
    // blends per format, and compares the pixel read back with over_straight. Cover 0 is left to
    // check_spans.
    template <class PixFmt> void check_straight_over()
    {
        const auto colours      = grid_colours();
        const unsigned covers[] = {1, 37, 128, 254, 255};
        double worst            = 0;
        for(const auto& dst : colours)
            for(const auto& src : colours)
                for(unsigned cover : covers)
                {
                    unsigned char px[4];
                    tuk::row_ptr_cache<unsigned char> rb(px, 1, 1, 4);
                    PixFmt pf(rb);
                    // px is uninitialised, so this copy has to come before the blend, which reads
                    // the destination.
                    pf.copy_pixel(0, 0, dst);
                    pf.blend_pixel(0, 0, src, tuk::color_math::to_byte(cover));
                    const tuk::rgba8 got  = pf.pixel(0, 0);
                    const straight_d want = over_straight(
                        src, cover, {double(dst.r), double(dst.g), double(dst.b), double(dst.a)});
                    const double e =
                        std::fmax(std::fmax(std::fabs(got.r - want.r), std::fabs(got.g - want.g)),
                                  std::fmax(std::fabs(got.b - want.b), std::fabs(got.a - want.a)));
                    if(e > worst) worst = e;
                    // Half a step is the best a stored byte can do, so this demands one correct
                    // rounding at the end; rounding in the middle of the calculation could go
                    // beyond it. The 1e-9 absorbs the noise of the double arithmetic.
                    ASSERT_LE(e, 0.5 + 1e-9)
                        << "src a " << int(src.a) << " dst a " << int(dst.a) << " cover " << cover;
                }
        EXPECT_GT(worst, 0.0); // the grid did reach rounding
    }

    TEST(PixelFormats, StraightSourceOverIsTheFormulaRounded)
    {
        check_straight_over<tuk::pixfmt_rgba32>();
        check_straight_over<tuk::pixfmt_argb32>();
        check_straight_over<tuk::pixfmt_abgr32>();
        check_straight_over<tuk::pixfmt_bgra32>();
    }

    // Premultiplied: each stored byte is the premultiplied formula rounded.
    template <class PixFmt> void check_premultiplied_over()
    {
        using order             = typename PixFmt::order_type;
        const auto colours      = grid_colours();
        const unsigned covers[] = {1, 37, 128, 254, 255};
        for(const auto& dst : colours)
            for(const auto& src : colours)
                for(unsigned cover : covers)
                {
                    unsigned char px[4];
                    tuk::row_ptr_cache<unsigned char> rb(px, 1, 1, 4);
                    PixFmt pf(rb);
                    pf.copy_pixel(0, 0, dst);
                    // The destination is taken from the stored bytes and not from dst. The
                    // rounding done by copy_pixel is thus part of the input, and the tolerance
                    // covers the blend alone.
                    const double d[4] = {double(px[order::R]), double(px[order::G]), double(px[order::B]),
                                         double(px[order::A])};
                    pf.blend_pixel(0, 0, src, tuk::color_math::to_byte(cover));
                    const double as   = src.a / 255.0 * cover / 255.0;
                    // The source premultiplied by opacity and cover together. The expected byte is
                    // then s + d * (1 - as) for colour and opacity alike, with no division.
                    const double s[4] = {src.r * as, src.g * as, src.b * as, 255.0 * as};
                    // Byte positions listed in the sequence R, G, B, A, matching s and d, so one
                    // loop serves all four layouts.
                    const int at[4]   = {order::R, order::G, order::B, order::A};
                    for(int i = 0; i < 4; ++i)
                        ASSERT_LE(std::fabs(px[at[i]] - (s[i] + d[i] * (1 - as))), 0.5 + 1e-9)
                            << "channel " << i << " src a " << int(src.a) << " dst a " << int(dst.a)
                            << " cover " << cover;
                    // A channel above its opacity is not a valid premultiplied colour. Rounding
                    // must not break this, or later reads would saturate.
                    ASSERT_LE(px[order::R], px[order::A]);
                    ASSERT_LE(px[order::G], px[order::A]);
                    ASSERT_LE(px[order::B], px[order::A]);
                    // Over an opaque pixel, the straight format's result.
                    if(dst.a == 255)
                    {
                        // Over an opaque pixel the result stays opaque, so its premultiplied and
                        // straight channels coincide and the two formulas can be compared
                        // directly.
                        const straight_d want =
                            over_straight(src, cover, {double(dst.r), double(dst.g), double(dst.b), 255.0});
                        ASSERT_LE(std::fabs(pf.pixel(0, 0).r - want.r), 1.0);
                    }
                }
    }

    TEST(PixelFormats, PremultipliedSourceOverIsTheFormulaRounded)
    {
        check_premultiplied_over<tuk::pixfmt_rgba32_pre>();
        check_premultiplied_over<tuk::pixfmt_argb32_pre>();
        check_premultiplied_over<tuk::pixfmt_abgr32_pre>();
        check_premultiplied_over<tuk::pixfmt_bgra32_pre>();
    }

    TEST(PixelFormats, GraySourceOverIsTheFormulaRounded)
    {
        // Steps of 15 and 17 both divide 255, so the loops reach black and white exactly.
        for(unsigned d = 0; d < 256; d += 15)
            for(unsigned v = 0; v < 256; v += 17)
                for(unsigned a : {0u, 1u, 100u, 255u})
                    for(unsigned cover : {1u, 99u, 255u})
                    {
                        unsigned char px = tuk::color_math::to_byte(d);
                        tuk::row_ptr_cache<unsigned char> rb(&px, 1, 1, 1);
                        tuk::pixfmt_gray8 pf(rb);
                        pf.blend_pixel(0, 0, tuk::gray8(v, a), tuk::color_math::to_byte(cover));
                        const double as = a / 255.0 * cover / 255.0;
                        // A gray pixel stores no opacity and counts as an opaque background, which
                        // reduces source-over to a plain mix of v and d.
                        ASSERT_LE(std::fabs(px - (v * as + d * (1 - as))), 0.5 + 1e-9);
                    }
        EXPECT_EQ(tuk::gray8(tuk::rgba8(255, 255, 255)).v, 255);
        EXPECT_EQ(tuk::gray8(tuk::rgba8(0, 255, 0)).v, 182); // 0.7152 * 255 = 182.4
        EXPECT_EQ(tuk::gray8(tuk::rgba8(255, 0, 0, 9)).a, 9);
    }

    // The span calls of every format: run, span, colour span with and without
    // covers, each equal to blending pixel by pixel, and cover 0 leaves a pixel alone.
    template <class PixFmt> void check_spans(unsigned pixel_bytes, const typename PixFmt::color_type* colours)
    {
        using color                   = typename PixFmt::color_type;
        const unsigned char covers[7] = {0, 255, 128, 1, 255, 0, 77};
        // This entry has opacity 170 in both tables, so rows 0 and 1 truly mix with the
        // background.
        const color c                 = colours[2];
        // The spans cover columns 1 to 7 of 9, leaving a free column on either side to reveal a
        // span that starts early or runs on.
        picture expected(9, 5, pixel_bytes, 90), got(9, 5, pixel_bytes, 90);
        PixFmt e(expected.rbuf), g(got.rbuf);
        for(unsigned i = 0; i < 7; ++i)
        {
            e.blend_pixel(int(i + 1), 0, c, covers[i]);
            e.blend_pixel(int(i + 1), 1, c, 200);
            e.blend_pixel(int(i + 1), 2, colours[i], covers[i]);
            e.blend_pixel(int(i + 1), 3, colours[i], 99);
            e.copy_pixel(int(i + 1), 4, colours[i]);
        }
        g.blend_span(1, 0, 7, c, covers);
        g.blend_run(1, 1, 7, c, 200);
        g.blend_color_hspan(1, 2, 7, colours, covers, 33); // cover ignored with covers
        g.blend_color_hspan(1, 3, 7, colours, nullptr, 99);
        // Copying replaces pixels without blending, so the entry with opacity 0 is written too and
        // does not leave the background in place.
        g.copy_color_hspan(1, 4, 7, colours);
        EXPECT_EQ(got.bytes, expected.bytes);
        EXPECT_TRUE(got.padding_untouched());
        for(unsigned i = 0; i < pixel_bytes; ++i)
        {
            EXPECT_EQ(got.at(1, 0)[i], 90); // cover 0
            EXPECT_EQ(got.at(0, 2)[i], 90); // left of the span
            EXPECT_EQ(got.at(8, 2)[i], 90); // right of it
        }
    }

    // Paired with the covers in check_spans, the table brings together an opaque colour with cover
    // 0, a transparent one with cover 255, an opaque one with cover 1, and partial opacity with
    // partial cover.
    const tuk::rgba8 span_colours[7] = {{10, 20, 30, 255}, {200, 10, 90, 0}, {40, 250, 120, 170},
                                        {1, 2, 3, 255},    {90, 90, 9, 9},   {255, 255, 255, 254},
                                        {0, 128, 255, 128}};
    // The same opacities in the same places as in span_colours, so the gray format meets the same
    // combinations.
    const tuk::gray8 span_grays[7]   = {{10, 255}, {200, 0},   {40, 170}, {1, 255},
                                        {90, 9},   {255, 254}, {128, 128}};

    TEST(PixelFormats, SpansBlendAsTheirPixelsOneByOne)
    {
        check_spans<tuk::pixfmt_bgr24>(3, span_colours);
        check_spans<tuk::pixfmt_rgb24>(3, span_colours);
        check_spans<tuk::pixfmt_rgba32>(4, span_colours);
        check_spans<tuk::pixfmt_argb32>(4, span_colours);
        check_spans<tuk::pixfmt_abgr32>(4, span_colours);
        check_spans<tuk::pixfmt_bgra32>(4, span_colours);
        check_spans<tuk::pixfmt_rgba32_pre>(4, span_colours);
        check_spans<tuk::pixfmt_argb32_pre>(4, span_colours);
        check_spans<tuk::pixfmt_abgr32_pre>(4, span_colours);
        check_spans<tuk::pixfmt_bgra32_pre>(4, span_colours);
        check_spans<tuk::pixfmt_gray8>(1, span_grays);
    }

    // The first point starts the outline, the rest extend it with lines, and the final command
    // closes it back to the first point, so callers do not repeat that point.
    void add_polygon(rasterizer& ras, std::initializer_list<std::pair<double, double>> points)
    {
        bool first = true;
        for(auto& p : points)
        {
            ras.add_vertex(p.first, p.second, first ? tuk::cmd_move_to : tuk::cmd_line_to);
            first = false;
        }
        ras.add_vertex(0, 0, tuk::cmd_end_poly | tuk::flag_close);
    }

    // A triangle drawn through renderer_scanline_aa_solid twice: by
    // render_scanlines with a scanline the direct sweep does not take (a
    // wrapper type) and by the direct sweep; the bytes must agree, the
    // inside must be the colour and the outside untouched.
    template <class Scanline> struct other_scanline : Scanline
    {
    };

    template <class PixFmt>
    void check_rendering(unsigned pixel_bytes, const typename PixFmt::color_type& colour)
    {
        using base  = tuk::renderer_base<PixFmt>;
        using solid = tuk::renderer_scanline_aa_solid<base>;
        picture direct(23, 17, pixel_bytes, 0), swept(23, 17, pixel_bytes, 0);
        PixFmt pf_direct(direct.rbuf), pf_swept(swept.rbuf);
        base rb_direct(pf_direct), rb_swept(pf_swept);
        solid ren_direct(rb_direct), ren_swept(rb_swept);
        ren_direct.color(colour);
        ren_swept.color(colour);
        rasterizer ras;
        scanline sl;
        // Derives everything from scanline and adds nothing. Only its type differs, and that is
        // what steers the second render_scanlines call away from the direct sweep.
        other_scanline<scanline> osl;
        // Reaching past the right and top edges.
        add_polygon(ras, {{2.3, 16.5}, {30.0, -4.0}, {12.7, 14.2}});
        tuk::render_scanlines(ras, sl, ren_direct);
        // The outline is fed again for the second pass and must not pile up on the first one.
        // Edges counted twice would change the covers of the border pixels, and the two pictures
        // would differ.
        add_polygon(ras, {{2.3, 16.5}, {30.0, -4.0}, {12.7, 14.2}});
        tuk::render_scanlines(ras, osl, ren_swept);
        EXPECT_EQ(direct.bytes, swept.bytes);
        EXPECT_TRUE(direct.padding_untouched());
        // Deep inside: (18, 5); outside: (2, 2).
        const auto inside  = pf_direct.pixel(18, 5);
        const auto outside = pf_direct.pixel(2, 2);
        EXPECT_EQ(tuk::convert_color<tuk::rgba8>(inside).r, tuk::convert_color<tuk::rgba8>(colour).r);
        EXPECT_EQ(tuk::convert_color<tuk::rgba8>(outside).r, 0);
    }

    TEST(PixelFormats, EveryFormatRendersThroughTheSolidRendererAndTheDirectSweepAlike)
    {
        const tuk::rgba8 c(230, 40, 90, 255);
        check_rendering<tuk::pixfmt_bgr24>(3, c);
        check_rendering<tuk::pixfmt_rgb24>(3, c);
        check_rendering<tuk::pixfmt_rgba32>(4, c);
        check_rendering<tuk::pixfmt_argb32>(4, c);
        check_rendering<tuk::pixfmt_abgr32>(4, c);
        check_rendering<tuk::pixfmt_bgra32>(4, c);
        check_rendering<tuk::pixfmt_rgba32_pre>(4, c);
        check_rendering<tuk::pixfmt_argb32_pre>(4, c);
        check_rendering<tuk::pixfmt_abgr32_pre>(4, c);
        check_rendering<tuk::pixfmt_bgra32_pre>(4, c);
        check_rendering<tuk::pixfmt_gray8>(1, tuk::gray8(230));
        // A translucent colour over an empty background. Red is stored as 230 * 100 / 255 = 90.2,
        // so 90, and reading gives 90 * 255 / 100 = 229.5, which has to round up to match 230.
        check_rendering<tuk::pixfmt_rgba32_pre>(4, tuk::rgba8(230, 40, 90, 100));
    }

    TEST(RendererBase, ColourSpansAreClippedWithTheirCovers)
    {
        picture pic(6, 3, 4, 0);
        tuk::pixfmt_rgba32 pf(pic.rbuf);
        tuk::renderer_base<tuk::pixfmt_rgba32> rb(pf);
        tuk::rgba8 colours[10];
        unsigned char covers[10];
        for(unsigned i = 0; i < 10; ++i)
        {
            // Red encodes the index, so a pixel tells which entry of the span landed on it. The
            // largest value, 9 * 20 = 180, fits in a byte.
            colours[i] = tuk::rgba8(i * 20, 0, 0, 255);
            covers[i]  = 255;
        }
        // Cutting off the left end must advance the colour pointer by the same 3 entries. Entry 9
        // would land at x = 6 and is dropped on the right.
        rb.blend_color_hspan(-3, 1, 10, colours, covers, 0); // pixels 3..8 of the span land at 0..5
        for(unsigned x = 0; x < 6; ++x) EXPECT_EQ(pf.pixel(int(x), 1).r, (x + 3) * 20);
        rb.copy_color_hspan(4, 0, 10, colours); // only 4 and 5
        EXPECT_EQ(pf.pixel(4, 0).r, 0);
        EXPECT_EQ(pf.pixel(5, 0).r, 20);
        EXPECT_EQ(pf.pixel(3, 0).a, 0);
        rb.blend_color_hspan(0, 3, 10, colours, nullptr, 255); // below the buffer
        // Ten pixels from -10 end at x = -1, just left of the picture; the next call starts at x =
        // 6, just right of it.
        rb.blend_color_hspan(-10, 2, 10, colours, nullptr, 255);
        rb.copy_color_hspan(6, 2, 1, colours);
        // Opacity is checked here and not red, because entry 0 has red 0 and could not be told
        // from an untouched pixel by red.
        for(unsigned x = 0; x < 6; ++x) EXPECT_EQ(pf.pixel(int(x), 2).a, 0);
        EXPECT_TRUE(pic.padding_untouched());

        // Box corners are inclusive, so columns 1 and 2 stay open. The box may reach below the
        // picture's last row 2 and still be accepted.
        ASSERT_TRUE(rb.clip_box(1, 0, 2, 5));
        rb.copy_color_hspan(0, 2, 5, colours);
        EXPECT_EQ(pf.pixel(0, 2).a, 0);
        EXPECT_EQ(pf.pixel(1, 2).r, 20);
        EXPECT_EQ(pf.pixel(2, 2).r, 40);
        EXPECT_EQ(pf.pixel(3, 2).a, 0);
        // The buffer does hold an opaque pixel there, with red 120 from the first span, but
        // reading through the renderer respects the box.
        EXPECT_EQ(rb.pixel(3, 1).a, 0); // outside the box: no colour
        // A box entirely outside the picture is refused, and from then on nothing is drawn: the
        // copy that follows must leave pixel (0, 0) empty.
        EXPECT_FALSE(rb.clip_box(7, 0, 9, 1));
        rb.copy_pixel(0, 0, colours[1]);
        EXPECT_EQ(pf.pixel(0, 0).a, 0);
    }

    TEST(RendererBase, CopyAndBlendBetweenFormats)
    {
        // A straight RGBA picture, 3 x 2, brought into B, G, R at (2, 1)
        // and into premultiplied B, G, R, A.
        picture src(3, 2, 4, 0);
        tuk::pixfmt_rgba32 pf_src(src.rbuf);
        pf_src.copy_pixel(0, 0, tuk::rgba8(255, 0, 0, 255));
        pf_src.copy_pixel(2, 1, tuk::rgba8(0, 0, 255, 128));
        picture rgb(6, 4, 3, 200);
        tuk::pixfmt_bgr24 pf_rgb(rgb.rbuf);
        tuk::renderer_base<tuk::pixfmt_bgr24> rb_rgb(pf_rgb);
        // Source pixel (x, y) lands at (x + 2, y + 1): opaque red goes to (2, 1) and the
        // half-transparent blue from (2, 1) to (4, 2).
        rb_rgb.blend_from(pf_src, 2, 1);
        EXPECT_EQ(pf_rgb.pixel(2, 1).r, 255);
        EXPECT_EQ(pf_rgb.pixel(2, 1).g, 0);
        EXPECT_EQ(pf_rgb.pixel(3, 1).r, 200); // transparent source pixel
        // 200 + (255 - 200) * 128 / 256 = 227.5, and the lower byte 227 is expected. Dividing by
        // 255 instead would give 227.6 and round to 228.
        EXPECT_EQ(pf_rgb.pixel(4, 2).b, 227); // half blue over 200
        EXPECT_EQ(pf_rgb.pixel(4, 2).r, 100); // 200 - 200 * 128 / 256
        EXPECT_EQ(pf_rgb.pixel(1, 1).r, 200);
        EXPECT_EQ(pf_rgb.pixel(5, 1).r, 200); // right of the picture
        EXPECT_EQ(pf_rgb.pixel(2, 3).r, 200); // below it

        picture pre(2, 2, 4, 0);
        tuk::pixfmt_bgra32_pre pf_pre(pre.rbuf);
        tuk::renderer_base<tuk::pixfmt_bgra32_pre> rb_pre(pf_pre);
        rb_pre.copy_from(pf_src, -1, -1); // only the source's (1..2, 1) lands, at (0..1, 0)
        EXPECT_EQ(pre.at(1, 0)[0], 128);  // blue premultiplied by 128
        EXPECT_EQ(pre.at(1, 0)[3], 128);
        // The source has two rows and is shifted up by one, so nothing reaches row 1.
        EXPECT_EQ(pre.at(0, 1)[3], 0);
        EXPECT_TRUE(pre.padding_untouched());

        // A gray mask as covers of one colour, and as a gray picture.
        picture mask(4, 1, 1, 0);
        tuk::pixfmt_gray8 pf_mask(mask.rbuf);
        const unsigned char values[4] = {0, 64, 255, 128};
        for(int x = 0; x < 4; ++x) pf_mask.copy_pixel(x, 0, tuk::gray8(values[x]));
        picture target(4, 1, 4, 0);
        tuk::pixfmt_rgba32_pre pf_target(target.rbuf);
        tuk::renderer_base<tuk::pixfmt_rgba32_pre> rb_target(pf_target);
        // Each mask value acts as the cover of the one green colour. Mask column x lands at x + 1,
        // so value 0 leaves column 1 empty, 64 gives green 255 * 64 / 255 = 64, and the fourth
        // value falls off the right edge.
        rb_target.blend_from_mask(pf_mask, tuk::rgba8(0, 255, 0, 255), 1, 0);
        EXPECT_EQ(target.at(1, 0)[3], 0);
        EXPECT_EQ(target.at(2, 0)[1], 64);
        EXPECT_EQ(target.at(3, 0)[1], 255);
        EXPECT_EQ(target.at(3, 0)[0], 0);
        // Copying from gray spreads the one value over red, green and blue, here into columns 0 to
        // 3 of the bottom row.
        rb_rgb.copy_from(pf_mask, 0, 3);
        EXPECT_EQ(pf_rgb.pixel(1, 3).r, 64);
        EXPECT_EQ(pf_rgb.pixel(1, 3).b, 64);
        EXPECT_EQ(pf_rgb.pixel(3, 3).g, 128);
        EXPECT_EQ(pf_rgb.pixel(4, 3).g, 200); // right of the mask: left alone
        // Far offsets do not overflow.
        rb_rgb.copy_from(pf_mask, 2147483647 - 1, 0);
        rb_rgb.copy_from(pf_mask, -2147483647, -2147483647);
        EXPECT_TRUE(rgb.padding_untouched());
    }
}
