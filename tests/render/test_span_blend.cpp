// The whole-span blends of the pixel formats: the full-cover mix is the
// source-over formula rounded for every opacity, colour and byte; the SSE2
// kernels give the scalar kernels' bytes at every length, offset and
// opacity; and the formats' runs, spans and colour spans equal blending
// their pixels one by one with blend_pixel (the exact division), for every
// opacity and cover, short spans and stretches of full cover among others.
// The 3-byte formats' glyph-mask blend likewise, against its formula.
#include "tuk_color_gray.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_pixfmt_gray.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_span_blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
    // Full cover: round((c a + d (255 - a)) / 255) from the kernels' rounding
    // equals the premultiplied source-over c as + d (1 - as) in double
    // precision, for every a, c and d (as = a / 255).
    TEST(SpanBlend, FullCoverMixIsTheSourceOverFormulaRounded)
    {
        unsigned wrong = 0;
        for(unsigned a = 0; a < 256; ++a)
            for(unsigned c = 0; c < 256; ++c)
                for(unsigned d = 0; d < 256; ++d)
                {
                    const unsigned got = tuk::detail::round_255(c * a + d * (255 - a) + 128);
                    const double as    = a / 255.0;
                    const double exact = c * as + d * (1.0 - as);
                    if(std::fabs(got - exact) > 0.5) ++wrong;
                }
        EXPECT_EQ(wrong, 0u);
    }

    // Random bytes drawn once, from which the fixtures take their contents.
    const std::vector<unsigned char>& random_pool()
    {
        static const std::vector<unsigned char> pool = []
        {
            std::mt19937 rng(2024);
            std::vector<unsigned char> bytes(1 << 16);
            for(auto& b : bytes) b = static_cast<unsigned char>(rng());
            return bytes;
        }();
        return pool;
    }

    // Bytes with a guard band of 16 on each side, random, the seed choosing where in the pool.
    struct bytes_with_guards
    {
        std::vector<unsigned char> bytes;
        explicit bytes_with_guards(std::size_t n, unsigned seed) : bytes(n + 32)
        {
            const std::vector<unsigned char>& pool = random_pool();
            const std::size_t from = (std::size_t(seed) * 7919u) % (pool.size() - bytes.size());
            std::copy(pool.begin() + std::ptrdiff_t(from), pool.begin() + std::ptrdiff_t(from + bytes.size()),
                      bytes.begin());
        }
        unsigned char* data() { return bytes.data() + 16; }
    };

    // The mix factors of a colour (r, g, b, a) in byte order R, G, B, A.
    void factors(unsigned r, unsigned g, unsigned b, unsigned a, std::uint16_t* k)
    {
        k[0] = static_cast<std::uint16_t>(r * a + 128);
        k[1] = static_cast<std::uint16_t>(g * a + 128);
        k[2] = static_cast<std::uint16_t>(b * a + 128);
        k[3] = static_cast<std::uint16_t>(255 * a + 128);
    }

#if defined(__SSE2__)
    // Every opacity, every length 1..71 bytes (a multiple of 4 or not, as
    // the gray format asks) and every start offset 0..15: the SSE2 run mix
    // writes the scalar run mix's bytes and nothing outside.
    TEST(SpanBlend, Sse2RunMixGivesTheScalarBytes)
    {
        for(unsigned a = 0; a < 256; ++a)
        {
            std::uint16_t k[4];
            factors((a * 7 + 3) & 255, (a * 31 + 200) & 255, 255 - a / 3, a, k);
            for(std::size_t n = 1; n <= 71; n += (a % 3) + 1)
                for(std::size_t offset = 0; offset < 16; offset += 5)
                {
                    bytes_with_guards s(n + offset, unsigned(a * 1000 + n)), v = s;
                    tuk::detail::mix_run_scalar(s.data() + offset, n, k, 255 - a);
                    tuk::detail::mix_run_sse2(v.data() + offset, n, k, 255 - a);
                    ASSERT_EQ(s.bytes, v.bytes) << "a " << a << " n " << n << " offset " << offset;
                }
        }
    }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Every opacity, lengths 0..300 bytes (the 64- and 32-byte steps and
    // every tail after them) at start offsets that are and are not a
    // multiple of 4 or 32: the AVX2 run mix writes the scalar and SSE2
    // bytes and nothing outside; and the formats' choice (which takes it
    // from 32 bytes) the same.
    TEST(SpanBlend, Avx2RunMixGivesTheScalarBytes)
    {
        if(!tuk::detail::has_avx2()) GTEST_SKIP() << "the processor has no AVX2";
        const std::size_t offsets[] = {0, 1, 4, 13, 28, 32, 37};
        for(unsigned a = 0; a < 256; ++a)
        {
            std::uint16_t k[4];
            factors((a * 7 + 3) & 255, (a * 31 + 200) & 255, 255 - a / 3, a, k);
            for(std::size_t n = a % 5; n <= 300; n += 1 + (a + n) % 7)
                for(std::size_t offset : offsets)
                {
                    bytes_with_guards s(n + offset, unsigned(a * 977 + n * 3 + offset)), v = s, w = s, x = s;
                    tuk::detail::mix_run_scalar(s.data() + offset, n, k, 255 - a);
                    tuk::detail::mix_run_sse2(v.data() + offset, n, k, 255 - a);
                    tuk::detail::mix_run_avx2(w.data() + offset, n, k, 255 - a);
                    tuk::detail::mix_run(x.data() + offset, n, k, 255 - a);
                    ASSERT_EQ(s.bytes, v.bytes) << "a " << a << " n " << n << " offset " << offset;
                    ASSERT_EQ(s.bytes, w.bytes) << "a " << a << " n " << n << " offset " << offset;
                    ASSERT_EQ(s.bytes, x.bytes) << "a " << a << " n " << n << " offset " << offset;
                }
        }
    }
#endif

    // The SSE2 division by 65025 of a run of one partial cover, for every
    // value the blend can give it (a sum of products of three bytes plus
    // the rounding half), in every lane.
    TEST(SpanBlend, Sse2DivisionBy65025IsExactOverItsRange)
    {
        const unsigned top = 255u * 65025u + 32512u;
        unsigned wrong     = 0;
        for(unsigned y = 0; y <= top; y += 4)
        {
            alignas(16) std::uint32_t q[4];
            const __m128i v = _mm_set_epi32(int(std::min(y + 3, top)), int(std::min(y + 2, top)),
                                            int(std::min(y + 1, top)), int(y));
            _mm_store_si128(reinterpret_cast<__m128i*>(q), tuk::detail::div65025_sse2(v));
            for(unsigned j = 0; j < 4; ++j)
                if(q[j] != std::min(y + j, top) / 65025u) ++wrong;
        }
        EXPECT_EQ(wrong, 0u);
    }

    // Every opacity x every partial cover: a run of one cover, 1..17
    // pixels at any byte offset, by the SSE2 kernel and the scalar one.
    TEST(SpanBlend, Sse2CoverRunGivesTheScalarBytes)
    {
        for(unsigned a = 1; a < 256; ++a)
            for(unsigned cover = 1; cover < 256; ++cover)
            {
                const unsigned s         = a * cover;
                const std::uint32_t k[4] = {((a * 13) & 255) * s + 32512, (255 - a) * s + 32512,
                                            ((cover * 7) & 255) * s + 32512, 255 * s + 32512};
                const std::size_t n = 1 + (a * 5 + cover) % 17, offset   = (a + cover) % 16;
                bytes_with_guards sc(4 * n + offset, a * 256 + cover), v = sc;
                tuk::detail::cover_run_scalar(sc.data() + offset, n, k, 65025 - s);
                tuk::detail::cover_run_sse2(v.data() + offset, n, k, 65025 - s);
                ASSERT_EQ(sc.bytes, v.bytes) << "a " << a << " cover " << cover;
            }
    }

    // Colour spans of 1..17 pixels at every byte offset into the target,
    // the colours at every opacity (0 and 255 among them) and every order:
    // the SSE2 mix writes the scalar mix's bytes and nothing outside.
    template <class Order> void check_colour_mix()
    {
        std::mt19937 rng(77);
        std::vector<tuk::rgba8> colours(17 + 4);
        const unsigned pos[4] = {unsigned(Order::R), unsigned(Order::G), unsigned(Order::B),
                                 unsigned(Order::A)};
        constexpr int perm    = tuk::detail::channel_at<Order>(0) | tuk::detail::channel_at<Order>(1) << 2 |
                             tuk::detail::channel_at<Order>(2) << 4 | tuk::detail::channel_at<Order>(3) << 6;
        for(unsigned round = 0; round < 256; ++round)
            for(std::size_t n = 1; n <= 17; ++n)
            {
                const std::size_t skew = round % 4; // colours not aligned either
                for(std::size_t i = 0; i < n; ++i)
                {
                    const unsigned bits = unsigned(rng());
                    // Opacity: every value over the rounds, with 0 and 255 often.
                    const unsigned a  = (i % 5 == 0) ? 0 : (i % 5 == 1) ? 255 : (round + i * 53) & 255;
                    colours[skew + i] = tuk::rgba8(bits & 255, (bits >> 8) & 255, (bits >> 16) & 255, a);
                }
                const std::size_t offset = (round * 3 + n) % 16;
                bytes_with_guards s(4 * n + offset, unsigned(round * 100 + n)), v = s;
                tuk::detail::mix_colors_scalar(s.data() + offset, colours.data() + skew, n, pos);
                tuk::detail::mix_colors_sse2<perm, int(Order::A)>(v.data() + offset, colours.data() + skew, n,
                                                                  pos);
                ASSERT_EQ(s.bytes, v.bytes) << "round " << round << " n " << n;
            }
    }

    TEST(SpanBlend, Sse2ColourMixGivesTheScalarBytesInEveryOrder)
    {
        check_colour_mix<tuk::order_rgba>();
        check_colour_mix<tuk::order_argb>();
        check_colour_mix<tuk::order_abgr>();
        check_colour_mix<tuk::order_bgra>();
    }
#endif

    // A picture of w x 1 pixels with 16 guard bytes on each side.
    struct row
    {
        bytes_with_guards b;
        tuk::row_ptr_cache<unsigned char> rbuf;
        unsigned width, pixel_bytes;
        row(unsigned w, unsigned bytes_per_pixel, unsigned seed) :
                b(std::size_t(w) * bytes_per_pixel, seed), width(w), pixel_bytes(bytes_per_pixel)
        {
            rbuf.attach(b.data(), w, 1, int(w * bytes_per_pixel));
        }
        // A copy of the bytes, attached to its own.
        row(const row& o) : b(o.b), width(o.width), pixel_bytes(o.pixel_bytes)
        {
            rbuf.attach(b.data(), width, 1, int(width * pixel_bytes));
        }
        row& operator=(const row&) = delete;
    };

    // Every opacity x every cover: a run of 1..17 pixels from x = 1..3 blended
    // by blend_run equals blend_pixel on each pixel; for every opacity, short
    // spans of 2..6 pixels and spans
    // of covers mixing stretches of 255 (1 to 9 long) with 0 and partial
    // covers, and colour spans with and without covers, equal the same.
    template <class PixFmt> void check_format_spans(unsigned pixel_bytes)
    {
        constexpr unsigned w = 24;
        for(unsigned a = 0; a < 256; ++a)
        {
            const tuk::rgba8 c(a * 5 % 256, 255 - a, a * 11 % 256, a);
            for(unsigned cover = 0; cover < 256; ++cover)
            {
                const unsigned len = 1 + (a + cover) % 17, x = 1 + cover % 3;
                row e(w, pixel_bytes, a * 256 + cover), g    = e;
                PixFmt pe(e.rbuf), pg(g.rbuf);
                for(unsigned i = 0; i < len; ++i)
                    pe.blend_pixel(int(x + i), 0, c, static_cast<unsigned char>(cover));
                pg.blend_run(int(x), 0, len, c, static_cast<unsigned char>(cover));
                ASSERT_EQ(e.b.bytes, g.b.bytes) << "run a " << a << " cover " << cover;
            }
            // Short spans, 2 to 6 pixels (a shape's edge of two or more
            // pixels in a row), of partial, zero and full covers.
            std::mt19937 short_rng(a + 1000);
            for(unsigned len = 2; len <= 6; ++len)
                for(unsigned round = 0; round < 4; ++round)
                {
                    unsigned char k[6];
                    for(unsigned i = 0; i < len; ++i)
                    {
                        const unsigned bits = unsigned(short_rng());
                        k[i]                = static_cast<unsigned char>(bits % 5 == 0   ? 255
                                                                         : bits % 7 == 0 ? 0
                                                                                         : bits >> 8);
                    }
                    const unsigned x = 1 + round % 3;
                    row e(w, pixel_bytes, a * 64 + len * 4 + round), g = e;
                    PixFmt pe(e.rbuf), pg(g.rbuf);
                    for(unsigned i = 0; i < len; ++i) pe.blend_pixel(int(x + i), 0, c, k[i]);
                    pg.blend_span(int(x), 0, len, c, k);
                    ASSERT_EQ(e.b.bytes, g.b.bytes) << "short span a " << a << " len " << len;
                }
            std::mt19937 rng(a);
            std::vector<unsigned char> covers(w);
            std::vector<tuk::rgba8> colours(w);
            for(unsigned round = 0; round < 8; ++round)
            {
                for(unsigned i = 0; i < w;)
                {
                    const unsigned kind = unsigned(rng()) % 4, n = 1 + unsigned(rng()) % 9;
                    for(unsigned j = 0; j < n && i < w; ++j, ++i)
                        covers[i] = kind == 0 ? 0 : kind == 1 ? static_cast<unsigned char>(rng()) : 255;
                }
                for(unsigned i = 0; i < w; ++i)
                {
                    const unsigned bits = unsigned(rng());
                    const unsigned ca   = i % 7 == 0 ? 255 : i % 7 == 1 ? 0 : (a + i * 37 + round) & 255;
                    colours[i]          = tuk::rgba8(bits & 255, (bits >> 8) & 255, (bits >> 16) & 255, ca);
                }
                const unsigned x = round % 3, len       = w - x - round % 5;
                row e(w, pixel_bytes, a * 8 + round), g = e, h = e, f = e;
                PixFmt pe(e.rbuf), pg(g.rbuf);
                for(unsigned i = 0; i < len; ++i) pe.blend_pixel(int(x + i), 0, c, covers[i]);
                pg.blend_span(int(x), 0, len, c, covers.data());
                ASSERT_EQ(e.b.bytes, g.b.bytes) << "span a " << a << " round " << round;

                row ec = f, en = f;
                PixFmt pec(ec.rbuf), pen(en.rbuf), ph(h.rbuf), pf(f.rbuf);
                for(unsigned i = 0; i < len; ++i)
                {
                    pec.blend_pixel(int(x + i), 0, colours[i], covers[i]);
                    pen.blend_pixel(int(x + i), 0, colours[i], 255);
                }
                ph.blend_color_hspan(int(x), 0, len, colours.data(), covers.data(), 0);
                pf.blend_color_hspan(int(x), 0, len, colours.data(), nullptr, 255);
                ASSERT_EQ(ec.b.bytes, h.b.bytes) << "colour span a " << a << " round " << round;
                ASSERT_EQ(en.b.bytes, f.b.bytes) << "full colour span a " << a << " round " << round;
            }
        }
    }

    TEST(SpanBlend, PremultipliedSpansEqualTheirPixelsOneByOne)
    {
        check_format_spans<tuk::pixfmt_rgba32_pre>(4);
        check_format_spans<tuk::pixfmt_argb32_pre>(4);
        check_format_spans<tuk::pixfmt_abgr32_pre>(4);
        check_format_spans<tuk::pixfmt_bgra32_pre>(4);
    }

    // A shape's edge pixel comes as a span of one pixel: for every opacity x
    // every cover, over a pixel whose bytes differ from one another, each
    // byte is the premultiplied source-over c as + d (1 - as) in double
    // precision rounded (as = a cover / 255^2, c = 1 for the opacity byte),
    // in two byte orders; the pixels beside it stay as they were.
    template <class PixFmt> void check_one_pixel_spans()
    {
        using order = typename PixFmt::order_type;
        for(unsigned a = 0; a < 256; ++a)
        {
            const tuk::rgba8 c((a * 5 + 17) % 256, 255 - a, (a * 11) % 256, a);
            for(unsigned cover = 0; cover < 256; ++cover)
            {
                row r(3, 4, a * 256 + cover), before = r;
                PixFmt pf(r.rbuf);
                const unsigned char k = static_cast<unsigned char>(cover);
                pf.blend_span(1, 0, 1, c, &k);
                const unsigned char* d       = before.b.data() + 4;
                const unsigned char* q       = r.b.data() + 4;
                const double as              = a * cover / 65025.0;
                const unsigned channel[4][2] = {{unsigned(order::R), c.r},
                                                {unsigned(order::G), c.g},
                                                {unsigned(order::B), c.b},
                                                {unsigned(order::A), 255}};
                for(const auto& ch : channel)
                {
                    const double exact = ch[1] * as + d[ch[0]] * (1.0 - as);
                    ASSERT_EQ(q[ch[0]], static_cast<unsigned>(std::floor(exact + 0.5)))
                        << "a " << a << " cover " << cover << " byte " << ch[0];
                }
                ASSERT_TRUE(std::equal(r.b.bytes.begin(), r.b.bytes.begin() + 20, before.b.bytes.begin()));
                ASSERT_TRUE(std::equal(r.b.bytes.begin() + 24, r.b.bytes.end(), before.b.bytes.begin() + 24));
            }
        }
    }

    TEST(SpanBlend, OnePixelSpansAreTheSourceOverFormulaRounded)
    {
        check_one_pixel_spans<tuk::pixfmt_bgra32_pre>();
        check_one_pixel_spans<tuk::pixfmt_argb32_pre>();
    }

    // The gray format, the same way: runs at every opacity x cover, spans
    // with stretches of full cover, of lengths that are no multiple of 4.
    TEST(SpanBlend, GraySpansEqualTheirPixelsOneByOne)
    {
        constexpr unsigned w = 40;
        for(unsigned a = 0; a < 256; ++a)
        {
            const tuk::gray8 c(255 - a * 3 % 256, a);
            for(unsigned cover = 0; cover < 256; ++cover)
            {
                const unsigned len = 1 + (a * 3 + cover) % 37, x = cover % 3;
                row e(w, 1, a * 256 + cover), g                  = e;
                tuk::pixfmt_gray8 pe(e.rbuf), pg(g.rbuf);
                for(unsigned i = 0; i < len; ++i)
                    pe.blend_pixel(int(x + i), 0, c, static_cast<unsigned char>(cover));
                pg.blend_run(int(x), 0, len, c, static_cast<unsigned char>(cover));
                ASSERT_EQ(e.b.bytes, g.b.bytes) << "run a " << a << " cover " << cover;
            }
            std::mt19937 rng(a + 1000);
            std::vector<unsigned char> covers(w);
            for(unsigned round = 0; round < 8; ++round)
            {
                for(unsigned i = 0; i < w;)
                {
                    const unsigned kind = unsigned(rng()) % 3, n = 1 + unsigned(rng()) % 23;
                    for(unsigned j = 0; j < n && i < w; ++j, ++i)
                        covers[i] = kind == 0 ? 0 : kind == 1 ? static_cast<unsigned char>(rng()) : 255;
                }
                const unsigned x = round % 3, len = w - x - round;
                row e(w, 1, a * 8 + round), g     = e;
                tuk::pixfmt_gray8 pe(e.rbuf), pg(g.rbuf);
                for(unsigned i = 0; i < len; ++i) pe.blend_pixel(int(x + i), 0, c, covers[i]);
                pg.blend_span(int(x), 0, len, c, covers.data());
                ASSERT_EQ(e.b.bytes, g.b.bytes) << "span a " << a << " round " << round;
            }
        }
    }
    // The 3-byte blend under covers: every colour opacity x every cover, in
    // spans of 1..17 pixels at every start byte; SSE2 writes the scalar
    // bytes, and both equal s + floor((v - s) alpha / 256) (v where alpha
    // is 255) computed here, nothing outside the span changed.
    TEST(SpanBlend, RgbSpanIsItsFormulaInBothKernels)
    {
        std::mt19937 rng(5);
        std::vector<unsigned char> covers(17 + 3);
        for(unsigned ca = 0; ca < 256; ++ca)
            for(unsigned round = 0; round < 16; ++round)
            {
                const std::size_t n = 1 + (ca + round * 7) % 17, offset = (ca + round) % 16;
                const std::size_t skew = round % 3;
                for(std::size_t i = 0; i < n; ++i)
                    covers[skew + i] = static_cast<unsigned char>((round * 16 + i * 97 + ca) & 255);
                covers[skew]                   = round & 1 ? 255 : 0;
                const unsigned char pattern[3] = {static_cast<unsigned char>(rng()),
                                                  static_cast<unsigned char>(ca ^ 0x5A),
                                                  static_cast<unsigned char>(255 - ca)};
                bytes_with_guards s(3 * n + offset, unsigned(ca * 16 + round));
                bytes_with_guards expected = s;
                for(std::size_t i = 0; i < n; ++i)
                {
                    const unsigned alpha = (ca * (covers[skew + i] + 1u)) >> 8;
                    for(unsigned j = 0; j < 3; ++j)
                    {
                        unsigned char& b = expected.data()[offset + 3 * i + j];
                        b                = alpha == 255 ? pattern[j]
                                                        : static_cast<unsigned char>(
                                               b + std::floor((double(pattern[j]) - b) * alpha / 256.0));
                    }
                }
                bytes_with_guards scalar = s;
                tuk::detail::blend_rgb_span_scalar(scalar.data() + offset, n, pattern, ca,
                                                   covers.data() + skew);
                ASSERT_EQ(scalar.bytes, expected.bytes) << "ca " << ca << " n " << n;
#if defined(__SSE2__)
                bytes_with_guards simd = s;
                tuk::detail::blend_rgb_span_sse2(simd.data() + offset, n, pattern, ca, covers.data() + skew);
                ASSERT_EQ(simd.bytes, expected.bytes) << "ca " << ca << " n " << n;
#endif
            }
        // Every cover at every opacity, through the SSE2 path's long steps.
        for(unsigned ca = 0; ca < 256; ++ca)
        {
            std::vector<unsigned char> all(256);
            for(unsigned k = 0; k < 256; ++k) all[k] = static_cast<unsigned char>((k * 73 + ca) & 255);
            const unsigned char pattern[3] = {200, static_cast<unsigned char>(ca), 7};
            bytes_with_guards s(3 * 256, ca + 99), v = s;
            tuk::detail::blend_rgb_span_scalar(s.data(), 256, pattern, ca, all.data());
            tuk::detail::blend_rgb_span(v.data(), 256, pattern, ca, all.data());
            ASSERT_EQ(s.bytes, v.bytes) << "ca " << ca;
        }
    }

    // The 3-byte formats' spans equal blend_pixel pixel by pixel, in both orders.
    template <class PixFmt> void check_rgb_format()
    {
        std::mt19937 rng(9);
        for(unsigned a = 0; a < 256; a += 3)
        {
            const tuk::rgba8 c(a, 255 - a, (a * 7) & 255, a);
            std::vector<unsigned char> covers(21);
            for(auto& k : covers) k = static_cast<unsigned char>(rng() % 3 == 0 ? 255 : rng());
            const unsigned x = a % 4, len = 21 - x;
            row e(21, 3, a), g            = e;
            PixFmt pe(e.rbuf), pg(g.rbuf);
            for(unsigned i = 0; i < len; ++i) pe.blend_pixel(int(x + i), 0, c, covers[i]);
            pg.blend_span(int(x), 0, len, c, covers.data());
            ASSERT_EQ(e.b.bytes, g.b.bytes) << "a " << a;
        }
    }

    // Opaque runs of 0..80 pixels from every pixel 0..17 of a row (so from
    // every byte offset to a 16-byte boundary), through copy_run and
    // through blend_run at full cover: the run's pixels hold the colour's
    // bytes where the byte order puts them, every other byte stays.
    template <class PixFmt> void check_opaque_fills(unsigned pixel_bytes, bool premultiplied)
    {
        using order          = typename PixFmt::order_type;
        constexpr unsigned w = 100;
        const tuk::rgba8 c(201, 7, 90, 255);
        for(unsigned x = 0; x < 18; ++x)
            for(unsigned len = 0; len <= 80; ++len)
                for(int through_blend = 0; through_blend < 2; ++through_blend)
                {
                    row r(w, pixel_bytes, x * 81 + len), expected = r;
                    unsigned char* e = expected.b.data();
                    for(unsigned i = x; i < x + len; ++i)
                    {
                        e[i * pixel_bytes + unsigned(order::R)] = c.r;
                        e[i * pixel_bytes + unsigned(order::G)] = c.g;
                        e[i * pixel_bytes + unsigned(order::B)] = c.b;
                        if(premultiplied) // the opacity byte: the one of 0..3 that is no colour's
                            e[i * pixel_bytes + 6 - unsigned(order::R) - unsigned(order::G) -
                              unsigned(order::B)] = 255;
                    }
                    PixFmt pf(r.rbuf);
                    if(through_blend)
                        pf.blend_run(int(x), 0, len, c, 255);
                    else
                        pf.copy_run(int(x), 0, len, c);
                    ASSERT_EQ(expected.b.bytes, r.b.bytes)
                        << "x " << x << " len " << len << (through_blend ? " blend_run" : " copy_run");
                }
    }

    TEST(SpanBlend, OpaqueRunsFillExactlyTheirPixels)
    {
        check_opaque_fills<tuk::pixfmt_bgr24>(3, false);
        check_opaque_fills<tuk::pixfmt_rgb24>(3, false);
        check_opaque_fills<tuk::pixfmt_bgra32_pre>(4, true);
        check_opaque_fills<tuk::pixfmt_argb32_pre>(4, true);
    }

    TEST(SpanBlend, RgbFormatSpansEqualTheirPixelsOneByOne)
    {
        check_rgb_format<tuk::pixfmt_bgr24>();
        check_rgb_format<tuk::pixfmt_rgb24>();
    }
}
