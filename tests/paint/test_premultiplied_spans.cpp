// Premultiplied colour spans from paint to pixel format: the same bytes as
// the straight colours they are made from, for every byte pair read from a
// source, every opacity, cover and destination byte in the blend, and whole
// pictures drawn through the paint renderer either way.
#include "tuk_image_source.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_premultiplied_span.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_scanline.h"
#include "tuk_renderer_scanline_aa.h"
#include "tuk_scanline_packed.h"
#include "tuk_span_allocator.h"
#include "tuk_span_image.h"
#include "tuk_trans_affine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    // A 256 x 256 four-byte image whose pixel (v, a) holds the opacity a
    // and the colour bytes v, 255 - v and v / 2 + 7 (so every pair of colour
    // byte and opacity occurs, also invalid premultiplied ones v > a).
    template <class Order> std::vector<unsigned char> every_pair_image()
    {
        std::vector<unsigned char> px(256 * 256 * 4);
        for(unsigned a = 0; a < 256; ++a)
            for(unsigned v = 0; v < 256; ++v)
            {
                unsigned char* p = &px[(a * 256 + v) * 4];
                p[Order::R]      = static_cast<unsigned char>(v);
                p[Order::G]      = static_cast<unsigned char>(255 - v);
                p[Order::B]      = static_cast<unsigned char>(v / 2 + 7);
                p[Order::A]      = static_cast<unsigned char>(a);
            }
        return px;
    }

    template <class Order, bool Premultiplied> void check_every_pair()
    {
        std::vector<unsigned char> px = every_pair_image<Order>();
        tuk::row_ptr_cache<unsigned char> rb(px.data(), 256, 256, 256 * 4);
        const tuk::image_source_rgba32<Order, Premultiplied> src(rb);
        unsigned wrong = 0;
        for(int a = 0; a < 256; ++a)
            for(int v = 0; v < 256; ++v)
            {
                const tuk::rgba8 c       = src.pixel(v, a);
                const tuk::rgba16_pre w  = src.premultiplied_wide(v, a);
                const unsigned expect[4] = {unsigned(c.r) * c.a, unsigned(c.g) * c.a, unsigned(c.b) * c.a,
                                            255u * c.a};
                const unsigned got[4]    = {w.r, w.g, w.b, w.a};
                for(int k = 0; k < 4; ++k)
                    if(got[k] != expect[k] && ++wrong < 5)
                        ADD_FAILURE() << "pixel v " << v << " a " << a << " channel " << k << ": " << got[k]
                                      << " instead of " << expect[k];
                // The wide colour gives its straight colour back exactly.
                const tuk::rgba8 back = tuk::straight_of(w);
                if(c.a && (back.r != c.r || back.g != c.g || back.b != c.b || back.a != c.a) && ++wrong < 5)
                    ADD_FAILURE() << "straight_of at v " << v << " a " << a;
            }
        EXPECT_EQ(wrong, 0u);
    }

    // Pixel bytes of a format after blending straight colours, and after
    // blending the same colours premultiplied.
    template <class PixFmt> struct twin_buffers
    {
        unsigned w, h;
        std::vector<unsigned char> a, b;
        tuk::row_ptr_cache<unsigned char> ra, rb;
        PixFmt fa, fb;
        twin_buffers(unsigned w_, unsigned h_, unsigned seed) :
                w(w_), h(h_), a(size_t(w_) * h_ * 4), b(a.size()), ra(a.data(), w_, h_, int(w_ * 4)),
                rb(b.data(), w_, h_, int(w_ * 4)), fa(ra), fb(rb)
        {
            std::mt19937 rng(seed);
            for(auto& v : a) v = static_cast<unsigned char>(rng());
            b = a;
        }
    };

    std::vector<tuk::rgba8> random_colours(std::mt19937& rng, unsigned n)
    {
        std::vector<tuk::rgba8> out(n);
        for(auto& c : out)
        {
            const unsigned kind = rng() % 5;
            const unsigned a    = kind == 0 ? 0 : kind == 1 ? 255 : 1 + rng() % 254;
            c                   = tuk::rgba8(rng() & 255, rng() & 255, rng() & 255, a);
        }
        return out;
    }

    template <class PixFmt> void check_format_spans(unsigned seed)
    {
        std::mt19937 rng(seed);
        twin_buffers<PixFmt> t(41, 1, seed);
        for(int round = 0; round < 3000; ++round)
        {
            const unsigned len                    = 1 + rng() % 37;
            const int x                           = int(rng() % (t.w - len + 1));
            const std::vector<tuk::rgba8> colours = random_colours(rng, len);
            std::vector<tuk::rgba16_pre> wide(len);
            for(unsigned i = 0; i < len; ++i) wide[i] = tuk::premultiply_wide(colours[i]);
            std::vector<unsigned char> covers(len);
            const unsigned pattern = rng() % 4;
            for(unsigned i = 0; i < len; ++i)
            {
                const unsigned r = rng() % 6;
                covers[i]        = static_cast<unsigned char>(pattern == 0 ? 255
                                                              : r < 3      ? 255
                                                              : r == 3     ? 0
                                                                           : rng() & 255);
            }
            const bool with_covers    = rng() % 3 != 0;
            const unsigned cover_kind = rng() % 3;
            const auto cover          = static_cast<unsigned char>(cover_kind == 0   ? 255
                                                                   : cover_kind == 1 ? 0
                                                                                     : 1 + rng() % 254);
            const unsigned char* cv   = with_covers ? covers.data() : nullptr;
            t.fa.blend_color_hspan(x, 0, len, colours.data(), cv, cover);
            t.fb.blend_premultiplied_hspan(x, 0, len, wide.data(), cv, cover);
            ASSERT_EQ(t.a, t.b) << "round " << round << " x " << x << " len " << len << " covers "
                                << with_covers << " cover " << unsigned(cover);
        }
    }

    // A generator that has only the straight generate(): the renderer then
    // takes the straight path.
    template <class Generator> struct straight_only
    {
        using color_type = tuk::rgba8;
        Generator* g;
        void generate(tuk::rgba8* span, int x, int y, unsigned len) { g->generate(span, x, y, len); }
    };

    static_assert(tuk::detail::generates_premultiplied<
                      tuk::span_image<tuk::image_source_rgba32<tuk::order_bgra, true>>>(0) &&
                      tuk::detail::blends_premultiplied<tuk::pixfmt_bgra32_pre>(0) &&
                      tuk::detail::blends_premultiplied<tuk::pixfmt_rgba32>(0),
                  "the pictures below compare the premultiplied path with the straight one");
    static_assert(
        !tuk::detail::generates_premultiplied<straight_only<tuk::span_image<tuk::image_source_gray8>>>(0),
        "the straight twin takes the straight path");

    template <class PixFmt, class Source>
    void check_pictures(const Source& src, tuk::image_filter filter, tuk::extend_mode extend,
                        const tuk::trans_affine& mtx)
    {
        constexpr unsigned w = 67, h = 53;
        twin_buffers<PixFmt> t(w, h, 99);
        tuk::renderer_base<PixFmt> ba(t.fa), bb(t.fb);
        tuk::span_image<Source> gen(src, mtx, filter, extend);
        straight_only<tuk::span_image<Source>> plain{&gen};
        tuk::span_allocator<tuk::rgba8> alloc;
        tuk::renderer_scanline_aa<tuk::renderer_base<PixFmt>, tuk::span_allocator<tuk::rgba8>,
                                  straight_only<tuk::span_image<Source>>>
            ren_a(ba, alloc, plain);
        tuk::renderer_scanline_aa<tuk::renderer_base<PixFmt>, tuk::span_allocator<tuk::rgba8>,
                                  tuk::span_image<Source>>
            ren_b(bb, alloc, gen);
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        // A shape with long full-cover stretches, partial edges, a hole, and
        // an edge past the buffer's right and top sides.
        ras.add_vertex(-3.3, -2.6, tuk::cmd_move_to);
        ras.add_vertex(w + 4.1, 1.7, tuk::cmd_line_to);
        ras.add_vertex(w - 9.35, h - 0.4, tuk::cmd_line_to);
        ras.add_vertex(2.2, h - 7.9, tuk::cmd_line_to);
        ras.close_polygon();
        ras.add_vertex(20.5, 20.25, tuk::cmd_move_to);
        ras.add_vertex(20.5, 31.75, tuk::cmd_line_to);
        ras.add_vertex(33.1, 31.75, tuk::cmd_line_to);
        ras.add_vertex(33.1, 20.25, tuk::cmd_line_to);
        ras.close_polygon();
        tuk::render_scanlines(ras, sl, ren_a);
        tuk::render_scanlines(ras, sl, ren_b);
        ASSERT_EQ(t.a, t.b);
    }
}

TEST(PremultipliedSpans, EverySourcePairReadsAsItsStraightColourPremultiplied)
{
    check_every_pair<tuk::order_rgba, true>();
    check_every_pair<tuk::order_bgra, true>();
    check_every_pair<tuk::order_argb, true>();
    check_every_pair<tuk::order_abgr, false>();
    check_every_pair<tuk::order_bgra, false>();
}

TEST(PremultipliedSpans, OpaqueSourcesReadAsTheirColoursTimes255)
{
    std::vector<unsigned char> px(256 * 3);
    for(unsigned i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>(i * 7 + i / 256);
    tuk::row_ptr_cache<unsigned char> rb3(px.data(), 256, 1, 256 * 3), rb1(px.data(), 256 * 3, 1, 256 * 3);
    const tuk::image_source_rgb24<tuk::order_bgr> s3(rb3);
    const tuk::image_source_gray8 s1(rb1);
    for(int x = 0; x < 256; ++x)
    {
        const tuk::rgba16_pre w = s3.premultiplied_wide(x, 0), e = tuk::premultiply_wide(s3.pixel(x, 0));
        EXPECT_TRUE(w.r == e.r && w.g == e.g && w.b == e.b && w.a == 65025) << x;
        const tuk::rgba16_pre g = s1.premultiplied_wide(x, 0);
        EXPECT_TRUE(g.r == px[size_t(x)] * 255u && g.g == g.r && g.b == g.r && g.a == 65025) << x;
    }
}

// The full-cover mix of premultiplied colours against the straight mix, for
// every opacity, colour byte and destination byte (16.7 million pixels; runs
// of 256 destination bytes, so the four-pixel steps and the single tail
// pixels both see every case).
TEST(PremultipliedSpans, FullCoverMixEqualsTheStraightMixForEveryByteTriple)
{
    std::vector<tuk::rgba8> straight(255);
    std::vector<tuk::rgba16_pre> wide(255);
    std::vector<unsigned char> d1(255 * 4), d2(255 * 4);
    unsigned wrong = 0;
    for(unsigned a = 0; a < 256; ++a)
        for(unsigned c = 0; c < 256; ++c)
        {
            for(unsigned i = 0; i < 255; ++i)
            {
                // Channels differ, so a lane moved to the wrong byte shows.
                straight[i] = tuk::rgba8(c, 255 - c, (c + 85) & 255, a);
                wide[i]     = tuk::premultiply_wide(straight[i]);
                for(unsigned k = 0; k < 4; ++k)
                    d1[i * 4 + k] = static_cast<unsigned char>((i + 64 * k) & 255);
            }
            d2 = d1;
            tuk::detail::mix_colors<tuk::order_bgra>(d1.data(), straight.data(), 255);
            tuk::detail::mix_premultiplied<tuk::order_bgra>(d2.data(), wide.data(), 255);
            if(d1 != d2 && ++wrong < 5) ADD_FAILURE() << "a " << a << " c " << c;
        }
    EXPECT_EQ(wrong, 0u);
}

#if defined(__SSE2__)
TEST(PremultipliedSpans, Sse2MixEqualsTheScalarMix)
{
    std::mt19937 rng(7);
    for(int round = 0; round < 2000; ++round)
    {
        const unsigned n = 1 + rng() % 17, offset = rng() % 16;
        std::vector<tuk::rgba16_pre> wide(n + 1);
        for(auto& w : wide)
        {
            const unsigned a = rng() % 3 == 0 ? (rng() % 2) * 255 : rng() % 256;
            w                = tuk::premultiply_wide(tuk::rgba8(rng() & 255, rng() & 255, rng() & 255, a));
        }
        std::vector<unsigned char> d1(16 + 4 * n + 8), d2;
        for(auto& v : d1) v = static_cast<unsigned char>(rng());
        d2 = d1;
        // Colours one element in, so that they are not 16-byte aligned either.
        static const unsigned pos[4] = {2, 1, 0, 3}; // order_bgra
        tuk::detail::mix_premultiplied_scalar(d1.data() + offset, wide.data() + 1, n, pos);
        tuk::detail::mix_premultiplied_sse2<2 | 1 << 2 | 0 << 4 | 3 << 6>(d2.data() + offset, wide.data() + 1,
                                                                          n, pos);
        ASSERT_EQ(d1, d2) << "round " << round << " n " << n;
    }
}
#endif

TEST(PremultipliedSpans, EveryRgbaFormatBlendsThemAsTheStraightColours)
{
    check_format_spans<tuk::pixfmt_rgba32_pre>(1);
    check_format_spans<tuk::pixfmt_argb32_pre>(2);
    check_format_spans<tuk::pixfmt_abgr32_pre>(3);
    check_format_spans<tuk::pixfmt_bgra32_pre>(4);
    check_format_spans<tuk::pixfmt_rgba32>(5);
    check_format_spans<tuk::pixfmt_argb32>(6);
    check_format_spans<tuk::pixfmt_abgr32>(7);
    check_format_spans<tuk::pixfmt_bgra32>(8);
}

TEST(PremultipliedSpans, PatternPicturesAreTheSameBytesEitherWay)
{
    // A premultiplied source with opaque, transparent and partly
    // transparent pixels (colour bytes up to the opacity), 13 x 11.
    constexpr unsigned iw = 13, ih = 11;
    std::vector<unsigned char> px(iw * ih * 4);
    std::mt19937 rng(5);
    for(unsigned i = 0; i < iw * ih; ++i)
    {
        const unsigned kind = rng() % 4;
        const unsigned a    = kind == 0 ? 0 : kind == 1 ? 255 : 1 + rng() % 254;
        unsigned char* p    = &px[i * 4];
        for(int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(a ? rng() % (a + 1) : 0);
        p[3] = static_cast<unsigned char>(a);
    }
    tuk::row_ptr_cache<unsigned char> rb(px.data(), iw, ih, int(iw * 4));
    const tuk::image_source_rgba32<tuk::order_bgra, true> pre(rb);
    const tuk::image_source_rgba32<tuk::order_rgba, false> straight(rb);
    const tuk::trans_affine transforms[] = {
        tuk::trans_affine(),
        tuk::trans_affine(1, 0, 0, 1, 3.25, -1.75),   // translation
        tuk::trans_affine(2.5, 0, 0, 1.75, 1.1, 0.3), // axis scales
        tuk::trans_affine(std::cos(0.3) * 1.1, std::sin(0.3) * 1.1, -std::sin(0.3) * 1.1, std::cos(0.3) * 1.1,
                          7.5,
                          -2.0),                               // rotation as the benchmark's
        tuk::trans_affine(-0.8, 0.45, -0.3, -1.3, 40.0, 50.0), // mirrored, both steps negative
        tuk::trans_affine(0.31, -0.07, 0.05, 0.29, 2.0, 1.0),  // minified: steps beyond a pixel
    };
    const tuk::image_filter filters[] = {tuk::image_filter::nearest, tuk::image_filter::bilinear,
                                         tuk::image_filter::bicubic};
    const tuk::extend_mode extends[]  = {tuk::extend_mode::pad, tuk::extend_mode::repeat,
                                         tuk::extend_mode::reflect, tuk::extend_mode::none};
    for(const auto& m : transforms)
        for(auto f : filters)
            for(auto e : extends)
            {
                SCOPED_TRACE(testing::Message()
                             << "filter " << int(f) << " extend " << int(e) << " e " << m.e);
                check_pictures<tuk::pixfmt_bgra32_pre>(pre, f, e, m);
                check_pictures<tuk::pixfmt_rgba32>(pre, f, e, m);
                check_pictures<tuk::pixfmt_argb32_pre>(straight, f, e, m);
            }
}

// Nearest under repeat with steps in both axes walks stretches that stay
// inside one period of the image: each pixel is still the one under its
// centre, through every wrap, forwards and backwards.
TEST(PremultipliedSpans, NearestRepeatUnderRotationNamesThePixelThroughEveryWrap)
{
    constexpr unsigned iw = 7, ih = 5;
    std::vector<unsigned char> px(iw * ih * 4);
    for(unsigned i = 0; i < iw * ih; ++i)
    {
        px[i * 4 + 0] = static_cast<unsigned char>(i);
        px[i * 4 + 1] = static_cast<unsigned char>(3 * i);
        px[i * 4 + 2] = static_cast<unsigned char>(5 * i);
        px[i * 4 + 3] = 255;
    }
    tuk::row_ptr_cache<unsigned char> rb(px.data(), iw, ih, int(iw * 4));
    const tuk::image_source_rgba32<tuk::order_rgba, true> src(rb);
    const double angles[] = {0.37, -0.61, 2.9, -2.2};
    for(double angle : angles)
    {
        const double c = std::cos(angle), s = std::sin(angle);
        const tuk::trans_affine m(c * 0.9, s * 0.9, -s * 0.9, c * 0.9, 3.3, 2.7);
        tuk::trans_affine inv = m;
        inv.invert();
        tuk::span_image<tuk::image_source_rgba32<tuk::order_rgba, true>> gen(
            src, m, tuk::image_filter::nearest, tuk::extend_mode::repeat);
        std::vector<tuk::rgba16_pre> span(150);
        for(int y = -20; y < 20; y += 3)
        {
            gen.generate_premultiplied(span.data(), -40, y, 150);
            for(int i = 0; i < 150; ++i)
            {
                double u = -40 + i + 0.5, v = y + 0.5;
                const double px = u, py = v;
                u = inv.a * px + inv.c * py + inv.e;
                v = inv.b * px + inv.d * py + inv.f;
                // Far from any pixel edge for these angles and rows? Skip the ones near.
                const double fu = u - std::floor(u), fv = v - std::floor(v);
                if(fu < 1e-6 || fu > 1 - 1e-6 || fv < 1e-6 || fv > 1 - 1e-6) continue;
                const long long ix = ((long long)std::floor(u) % iw + iw) % iw;
                const long long iy = ((long long)std::floor(v) % ih + ih) % ih;
                const unsigned k   = unsigned(iy * iw + ix);
                ASSERT_EQ(span[size_t(i)].r, (k & 255) * 255u)
                    << "angle " << angle << " y " << y << " i " << i;
                ASSERT_EQ(span[size_t(i)].g, ((3 * k) & 255) * 255u);
            }
        }
    }
}

namespace
{
    // A source that reads only through premultiplied(): the span generator
    // weighs its samples with the plain integer code.
    template <class Source> struct plain_source
    {
        const Source* s;
        unsigned width() const { return s->width(); }
        unsigned height() const { return s->height(); }
        tuk::rgba8 pixel(int x, int y) const { return s->pixel(x, y); }
        tuk::premultiplied_pixel premultiplied(int x, int y) const { return s->premultiplied(x, y); }
    };

    template <class Order, bool Premultiplied> void check_bilinear_weighing(unsigned seed)
    {
        // Extreme bytes (0, 255, colour above opacity) beside random ones.
        constexpr unsigned iw = 9, ih = 7;
        std::vector<unsigned char> px(iw * ih * 4);
        std::mt19937 rng(seed);
        const unsigned char extremes[] = {0, 255, 1, 254};
        for(auto& v : px) v = rng() % 3 == 0 ? extremes[rng() % 4] : static_cast<unsigned char>(rng());
        // Odd seeds: opaque pixels of small colour bytes, so that the sums
        // of half weights fall on the roundings' ties.
        if(seed % 2)
            for(unsigned i = 0; i < iw * ih; ++i)
            {
                for(int k = 0; k < 4; ++k)
                    px[i * 4 + unsigned(k)] =
                        static_cast<unsigned char>(rng() % 2 ? rng() % 4 : 252 + rng() % 4);
                px[i * 4 + Order::A] = 255;
            }
        tuk::row_ptr_cache<unsigned char> rb(px.data(), iw, ih, int(iw * 4));
        using source = tuk::image_source_rgba32<Order, Premultiplied>;
        const source src(rb);
        const plain_source<source> plain{&src};
        // Steps of 1/4099 of a pixel and of 0.999 walk every weight from 0 to
        // 4095 along x and y, beside an asymmetric rotation.
        const tuk::trans_affine transforms[] = {
            tuk::trans_affine(4099.0, 0, 0, 3.0 / 0.999, -4099.0 * 2.3, 0.4),
            tuk::trans_affine(0.999, 0.0004, -0.0003, 4099.0 / 7.0, 0.37, -1.1),
            tuk::trans_affine(0.83, 0.41, -0.29, 1.17, 2.6, -0.7),
            // Weights of exactly one half (the sums' rounding ties) and quarters.
            tuk::trans_affine(1, 0, 0, 1, 0.5, -1.5),
            tuk::trans_affine(2, 0, 0, 4, 0.25, 0.75),
        };
        const tuk::extend_mode extends[] = {tuk::extend_mode::pad, tuk::extend_mode::repeat,
                                            tuk::extend_mode::reflect, tuk::extend_mode::none};
        std::vector<tuk::rgba8> a(200), b(200);
        std::vector<tuk::rgba16_pre> wa(200), wb(200);
        for(const auto& m : transforms)
            for(auto e : extends)
            {
                tuk::span_image<source> fast(src, m, tuk::image_filter::bilinear, e);
                tuk::span_image<plain_source<source>> slow(plain, m, tuk::image_filter::bilinear, e);
                for(int y = -3; y < 12; ++y)
                {
                    fast.generate(a.data(), -30, y, 200);
                    slow.generate(b.data(), -30, y, 200);
                    for(unsigned i = 0; i < 200; ++i)
                        ASSERT_TRUE(a[i].r == b[i].r && a[i].g == b[i].g && a[i].b == b[i].b &&
                                    a[i].a == b[i].a)
                            << "extend " << int(e) << " y " << y << " i " << i;
                    fast.generate_premultiplied(wa.data(), -30, y, 200);
                    slow.generate_premultiplied(wb.data(), -30, y, 200);
                    for(unsigned i = 0; i < 200; ++i)
                        ASSERT_TRUE(wa[i].r == wb[i].r && wa[i].g == wb[i].g && wa[i].b == wb[i].b &&
                                    wa[i].a == wb[i].a)
                            << "premultiplied, extend " << int(e) << " y " << y << " i " << i;
                }
            }
    }
}

// The SSE2 weighing of four-byte sources (where the machine has it) against
// the plain integer weighing, in every byte order, straight and premultiplied.
TEST(PremultipliedSpans, BilinearWeighingOfFourByteSourcesEqualsThePlainSums)
{
    check_bilinear_weighing<tuk::order_rgba, true>(1);
    check_bilinear_weighing<tuk::order_argb, true>(2);
    check_bilinear_weighing<tuk::order_abgr, false>(3);
    check_bilinear_weighing<tuk::order_bgra, false>(4);
    check_bilinear_weighing<tuk::order_bgra, true>(5);
    check_bilinear_weighing<tuk::order_rgba, false>(6);
}

// Bilinear under repeat walks stretches inside one period and weighs the
// last column and row apart: the same bytes as a larger image made of the
// small one's tiles, sampled with pad where no wrap is needed. The inverse
// transforms are dyadic with determinant 1, so that a shift by whole tiles
// moves every sample point exactly.
TEST(PremultipliedSpans, BilinearRepeatEqualsATiledImageWithoutWraps)
{
    constexpr unsigned iw = 5, ih = 3, tiles_x = 9, tiles_y = 13;
    constexpr unsigned bw = iw * tiles_x, bh = ih * tiles_y;
    std::vector<unsigned char> small(iw * ih * 4), big(bw * bh * 4);
    std::mt19937 rng(11);
    for(unsigned i = 0; i < iw * ih; ++i)
    {
        const unsigned a = i % 3 == 0 ? 255 : rng() % 256;
        for(int k = 0; k < 3; ++k)
            small[i * 4 + unsigned(k)] = static_cast<unsigned char>(a ? rng() % (a + 1) : 0);
        small[i * 4 + 3] = static_cast<unsigned char>(a);
    }
    for(unsigned y = 0; y < bh; ++y)
        for(unsigned x = 0; x < bw; ++x)
            std::memcpy(&big[(y * bw + x) * 4], &small[((y % ih) * iw + x % iw) * 4], 4);
    tuk::row_ptr_cache<unsigned char> rs(small.data(), iw, ih, int(iw * 4)),
        rb(big.data(), bw, bh, int(bw * 4));
    using source = tuk::image_source_rgba32<tuk::order_bgra, true>;
    const source ss(rs), sb(rb);
    // Pixel space to image space, forwards and mirrored (steps of both signs).
    const tuk::trans_affine inverses[] = {
        tuk::trans_affine(1.125, -0.25, -0.5, 1.0, 0.75, -0.375),
        tuk::trans_affine(-1.125, 0.25, 0.5, -1.0, 20.25, 9.5),
        tuk::trans_affine(0.5, 0.25, -1.0, 1.5, 3.0, -7.0),
        // Points whose rounded weight carries them onto a column's or row's
        // start exactly (weight 0): the last column begins a stretch there.
        tuk::trans_affine(1.0, 0.0, 0.0, 1.0, -1.0 / 8192, -1.0 / 8192),
    };
    std::vector<tuk::rgba16_pre> a(120), b(120);
    for(const auto& inv : inverses)
    {
        tuk::trans_affine shifted = inv;
        shifted.e += 4.0 * iw; // four tiles in, so that the points stay inside the big image
        shifted.f += 6.0 * ih;
        tuk::trans_affine m = inv, mb = shifted;
        m.invert();
        mb.invert();
        tuk::span_image<source> rep(ss, m, tuk::image_filter::bilinear, tuk::extend_mode::repeat);
        tuk::span_image<source> tiled(sb, mb, tuk::image_filter::bilinear, tuk::extend_mode::pad);
        unsigned compared = 0;
        for(int y = -8; y < 8; ++y)
            for(unsigned len : {120u, 7u})
            {
                rep.generate_premultiplied(a.data(), -10, y, len);
                tiled.generate_premultiplied(b.data(), -10, y, len);
                for(unsigned i = 0; i < len; ++i)
                {
                    const double px = -10 + int(i) + 0.5, py = y + 0.5;
                    const double u = shifted.a * px + shifted.c * py + shifted.e - 0.5;
                    const double v = shifted.b * px + shifted.d * py + shifted.f - 0.5;
                    if(u < 0.0 || v < 0.0 || u >= bw - 1.0 || v >= bh - 1.0) continue; // pad would act
                    ++compared;
                    ASSERT_TRUE(a[i].r == b[i].r && a[i].g == b[i].g && a[i].b == b[i].b && a[i].a == b[i].a)
                        << "inverse " << inv.a << " y " << y << " i " << i << " len " << len;
                }
            }
        EXPECT_GT(compared, 500u);
    }
}
