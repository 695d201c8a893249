// Image patterns against the sampling formulas in double precision at every
// pixel centre: nearest names exactly the pixel the transform names,
// bilinear and bicubic stay within one level of the weighted sums of
// premultiplied colours, for every extend mode and source layout; and no
// transform, however singular or huge, makes the generator read outside
// the source.
#include "paint_test_util.h"

#include "tuk_image_source.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_span_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace paint_test;

namespace
{
    const unsigned dst_w = 41, dst_h = 27;
    const unsigned src_w = 7, src_h = 5; // small and unequal, so extends matter

    // A source of straight R, G, B, A bytes with values that vary in every
    // direction and include transparent, opaque and half-transparent pixels.
    struct source_image
    {
        std::vector<unsigned char> bytes;
        tuk::row_ptr_cache<unsigned char> rbuf;
        explicit source_image(bool premultiplied = false) : bytes(src_w * src_h * 4)
        {
            unsigned seed = 12345;
            for(unsigned i = 0; i < src_w * src_h; ++i)
            {
                unsigned char* p = &bytes[i * 4];
                for(int k = 0; k < 3; ++k)
                {
                    seed = seed * 1103515245u + 12345u;
                    p[k] = (unsigned char)(seed >> 16);
                }
                const unsigned char alphas[] = {255, 0, 128, 255, 37, 255, 200};
                p[3]                         = alphas[i % 7];
                if(premultiplied)
                    for(int k = 0; k < 3; ++k) p[k] = (unsigned char)((p[k] * p[3] + 127) / 255);
            }
            rbuf.attach(bytes.data(), src_w, src_h, int(src_w * 4));
        }
        colour_d straight(unsigned x, unsigned y, bool premultiplied) const
        {
            const unsigned char* p = &bytes[(y * src_w + x) * 4];
            const double a         = p[3] / 255.0;
            if(premultiplied)
                return a > 0 ? colour_d{p[0] / 255.0 / a, p[1] / 255.0 / a, p[2] / 255.0 / a, a}
                             : colour_d{0, 0, 0, 0};
            return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, a};
        }
    };

    // Counts every read outside the source it wraps.
    template <class Source> struct checked_source
    {
        const Source* source;
        mutable unsigned outside = 0;
        mutable unsigned reads   = 0;
        unsigned width() const { return source->width(); }
        unsigned height() const { return source->height(); }
        bool check(int x, int y) const
        {
            ++reads;
            if(x < 0 || y < 0 || unsigned(x) >= width() || unsigned(y) >= height())
            {
                ++outside;
                return false;
            }
            return true;
        }
        tuk::rgba8 pixel(int x, int y) const { return check(x, y) ? source->pixel(x, y) : tuk::rgba8(); }
        tuk::premultiplied_pixel premultiplied(int x, int y) const
        {
            return check(x, y) ? source->premultiplied(x, y) : tuk::premultiplied_pixel{0, 0, 0, 0};
        }
    };

    struct affine
    {
        double a, b, c, d, e, f;
    };
    const affine transforms[] = {
        {1, 0, 0, 1, 0, 0},
        {1, 0, 0, 1, 2.3, -1.6},
        {3.1, 0, 0, 2.2, 4.7, 1.3},
        {1.755, 0.959, -0.959, 1.755, 15.2, -3.1}, // rotation by 0.5 rad, scale 2
        {2.0, 0.0, 1.3, 1.7, 1.1, 0.4},            // shear
        {-2.6, 0, 0, 1.9, 30.3, 2.2},              // mirrored
        {0.45, 0.1, -0.05, 0.38, 3.3, 2.1},        // minified
        {0.09, 0.04, -0.03, 0.11, 1.2, 0.7},       // a step of more than the image a pixel
    };

    long long wrap(long long i, long long n, tuk::extend_mode e)
    {
        switch(e)
        {
            case tuk::extend_mode::pad: return i < 0 ? 0 : (i >= n ? n - 1 : i);
            case tuk::extend_mode::repeat: return ((i % n) + n) % n;
            case tuk::extend_mode::reflect:
            {
                long long m = ((i % (2 * n)) + 2 * n) % (2 * n);
                return m < n ? m : 2 * n - 1 - m;
            }
            default: return i >= 0 && i < n ? i : -1;
        }
    }

    double cubic(double d)
    {
        const double a = -0.5;
        d              = std::fabs(d);
        if(d <= 1) return ((a + 2) * d - (a + 3)) * d * d + 1;
        if(d < 2) return ((a * d - 5 * a) * d + 8 * a) * d - 4 * a;
        return 0;
    }

    // The filtered colour at image point (u, v), premultiplied sums of the
    // kernel's taps, clamped to a valid colour.
    colour_d reference(const source_image& img, bool pm_src, double u, double v, tuk::image_filter f,
                       tuk::extend_mode e)
    {
        if(f == tuk::image_filter::nearest)
        {
            long long x = wrap((long long)std::floor(u), src_w, e),
                      y = wrap((long long)std::floor(v), src_h, e);
            if(x < 0 || y < 0) return {0, 0, 0, 0};
            return img.straight(unsigned(x), unsigned(y), pm_src);
        }
        const double su = u - 0.5, sv = v - 0.5;
        const long long ix = (long long)std::floor(su), iy = (long long)std::floor(sv);
        const double fx = su - ix, fy = sv - iy;
        const int lo = f == tuk::image_filter::bilinear ? 0 : -1,
                  hi = f == tuk::image_filter::bilinear ? 1 : 2;
        double r = 0, g = 0, b = 0, a = 0;
        for(int j = lo; j <= hi; ++j)
            for(int i = lo; i <= hi; ++i)
            {
                const double w    = f == tuk::image_filter::bilinear ? (i ? fx : 1 - fx) * (j ? fy : 1 - fy)
                                                                     : cubic(i - fx) * cubic(j - fy);
                const long long x = wrap(ix + i, src_w, e), y = wrap(iy + j, src_h, e);
                if(x < 0 || y < 0) continue;
                const colour_d c = img.straight(unsigned(x), unsigned(y), pm_src);
                r += w * c.r * c.a;
                g += w * c.g * c.a;
                b += w * c.b * c.a;
                a += w * c.a;
            }
        a = std::fmin(std::fmax(a, 0.0), 1.0);
        if(a <= 0) return {0, 0, 0, 0};
        auto channel = [&](double v) { return std::fmin(std::fmax(v, 0.0), a) / a; };
        return {channel(r), channel(g), channel(b), a};
    }

    const char* filter_name(tuk::image_filter f)
    {
        return f == tuk::image_filter::nearest    ? "nearest"
               : f == tuk::image_filter::bilinear ? "bilinear"
                                                  : "bicubic";
    }
    const char* extend_name(tuk::extend_mode e)
    {
        switch(e)
        {
            case tuk::extend_mode::pad: return "pad";
            case tuk::extend_mode::repeat: return "repeat";
            case tuk::extend_mode::reflect: return "reflect";
            default: return "none";
        }
    }

    const tuk::image_filter filters[] = {tuk::image_filter::nearest, tuk::image_filter::bilinear,
                                         tuk::image_filter::bicubic};
    const tuk::extend_mode extends[]  = {tuk::extend_mode::pad, tuk::extend_mode::repeat,
                                         tuk::extend_mode::reflect, tuk::extend_mode::none};

    template <class Source>
    void check_against_formula(const source_image& img, bool pm_src, const Source& src)
    {
        std::vector<tuk::rgba8> row(dst_w);
        for(const affine& m : transforms)
            for(tuk::image_filter f : filters)
                for(tuk::extend_mode e : extends)
                {
                    checked_source<Source> checked{&src};
                    tuk::span_image<checked_source<Source>> gen(
                        checked, tuk::trans_affine(m.a, m.b, m.c, m.d, m.e, m.f), f, e);
                    double worst = 0;
                    std::string where;
                    for(unsigned y = 0; y < dst_h; ++y)
                    {
                        gen.generate(row.data(), 0, int(y), dst_w);
                        for(unsigned x = 0; x < dst_w; ++x)
                        {
                            const double det = m.a * m.d - m.b * m.c;
                            const double px = x + 0.5 - m.e, py = y + 0.5 - m.f;
                            const double u = (m.d * px - m.c * py) / det, v = (-m.b * px + m.a * py) / det;
                            // A point on a pixel edge may fall either way.
                            const double eu = f == tuk::image_filter::nearest ? u : u - 0.5;
                            const double ev = f == tuk::image_filter::nearest ? v : v - 0.5;
                            if(std::fabs(eu - std::round(eu)) < 1e-9 || std::fabs(ev - std::round(ev)) < 1e-9)
                                continue;
                            const colour_d want = reference(img, pm_src, u, v, f, e);
                            double err;
                            if(f == tuk::image_filter::nearest)
                                err = describe(row[x]) ==
                                              describe(tuk::rgba8(want.r * 255 + 0.5, want.g * 255 + 0.5,
                                                                  want.b * 255 + 0.5, want.a * 255 + 0.5))
                                          ? 0
                                          : 99;
                            else
                                err = level_error(row[x], want, 16.0);
                            if(err > worst)
                            {
                                worst = err;
                                where = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") got " +
                                        describe(row[x]) + " want " + describe(want);
                            }
                        }
                    }
                    EXPECT_LE(worst, 1.0) << filter_name(f) << " " << extend_name(e) << " transform "
                                          << (&m - transforms) << ": " << where;
                    EXPECT_EQ(checked.outside, 0u);
                }
    }
}

TEST(ImagePattern, StraightSourceEveryFilterExtendAndTransform)
{
    source_image img(false);
    tuk::image_source_rgba32<tuk::order_rgba, false> src(img.rbuf);
    check_against_formula(img, false, src);
}

TEST(ImagePattern, PremultipliedSourceEveryFilterExtendAndTransform)
{
    source_image img(true);
    tuk::image_source_rgba32<tuk::order_rgba, true> src(img.rbuf);
    check_against_formula(img, true, src);
}

TEST(ImagePattern, NearestNamesThePixelUnderTheCentre)
{
    // Scale 3 with offset 1.25: destination pixel x shows source pixel
    // floor((x + 0.5 - 1.25) / 3); before the image and after it, none is transparent.
    source_image img;
    tuk::image_source_rgba32<tuk::order_rgba, false> src(img.rbuf);
    tuk::span_image<decltype(src)> gen(src, tuk::trans_affine(3, 0, 0, 3, 1.25, 0),
                                       tuk::image_filter::nearest, tuk::extend_mode::none);
    std::vector<tuk::rgba8> row(dst_w);
    gen.generate(row.data(), 0, 4, dst_w); // row 4: source row 1
    for(unsigned x = 0; x < dst_w; ++x)
    {
        const double u = (x + 0.5 - 1.25) / 3;
        if(u < 0 || u >= src_w)
            EXPECT_EQ(row[x].a, 0) << x;
        else
        {
            const unsigned char* p = &img.bytes[(1 * src_w + unsigned(u)) * 4];
            EXPECT_EQ(describe(row[x]), describe(tuk::rgba8(p[0], p[1], p[2], p[3]))) << x;
        }
    }
}

TEST(ImagePattern, OtherLayoutsReadAsTheirColours)
{
    // The same picture stored as B, G, R bytes and as gray bytes samples to
    // the same colours as its R, G, B, A form with opaque pixels.
    const unsigned char rgb[] = {10, 20, 30, 200, 100, 0, 5, 250, 128};
    std::vector<unsigned char> bgr(9), rgba(12), gray(3);
    for(int i = 0; i < 3; ++i)
    {
        bgr[i * 3 + 0] = rgb[i * 3 + 2];
        bgr[i * 3 + 1] = rgb[i * 3 + 1];
        bgr[i * 3 + 2] = rgb[i * 3 + 0];
        for(int k = 0; k < 3; ++k) rgba[i * 4 + k] = rgb[i * 3 + k];
        rgba[i * 4 + 3] = 255;
        gray[i]         = rgb[i * 3 + 1];
    }
    tuk::row_ptr_cache<unsigned char> rb_bgr(bgr.data(), 3, 1, 9), rb_rgba(rgba.data(), 3, 1, 12),
        rb_gray(gray.data(), 3, 1, 3);
    tuk::image_source_rgb24<tuk::order_bgr> s_bgr(rb_bgr);
    tuk::image_source_rgba32<tuk::order_rgba, false> s_rgba(rb_rgba);
    tuk::image_source_gray8 s_gray(rb_gray);
    const tuk::trans_affine m(2.7, 0.3, -0.4, 1.9, 0.6, 0.2);
    for(tuk::image_filter f : filters)
    {
        tuk::span_image<decltype(s_bgr)> g_bgr(s_bgr, m, f, tuk::extend_mode::reflect);
        tuk::span_image<decltype(s_rgba)> g_rgba(s_rgba, m, f, tuk::extend_mode::reflect);
        tuk::span_image<decltype(s_gray)> g_gray(s_gray, m, f, tuk::extend_mode::reflect);
        tuk::rgba8 a[12], b[12], c[12];
        g_bgr.generate(a, 0, 1, 12);
        g_rgba.generate(b, 0, 1, 12);
        g_gray.generate(c, 0, 1, 12);
        for(int i = 0; i < 12; ++i)
        {
            EXPECT_EQ(describe(a[i]), describe(b[i])) << filter_name(f) << " " << i;
            EXPECT_EQ(c[i].r, c[i].g);
            EXPECT_EQ(c[i].g, b[i].g) << filter_name(f) << " " << i;
        }
    }
}

TEST(ImagePattern, TransparentPixelsAddNoColourToTheirNeighbours)
{
    // Opaque red beside transparent green (0, 255, 0, 0): half way, the
    // bilinear sample is red at half opacity, never a red-green mix.
    unsigned char px[] = {255, 0, 0, 255, 0, 255, 0, 0};
    tuk::row_ptr_cache<unsigned char> rb(px, 2, 1, 8);
    tuk::image_source_rgba32<tuk::order_rgba, false> src(rb);
    tuk::span_image<decltype(src)> gen(src, tuk::trans_affine(), tuk::image_filter::bilinear,
                                       tuk::extend_mode::pad);
    tuk::rgba8 c;
    tuk::trans_affine half(1, 0, 0, 1, 0.5, 0); // pixel 1's centre lies between the two source centres
    gen.transform(half);
    gen.generate(&c, 1, 0, 1);
    EXPECT_EQ(describe(c), describe(tuk::rgba8(255, 0, 0, 128)));
}

TEST(ImagePattern, NoReadOutsideTheSourceForAnyTransform)
{
    source_image img;
    tuk::image_source_rgba32<tuk::order_rgba, false> src(img.rbuf);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct hostile
    {
        const char* name;
        tuk::trans_affine m;
        bool singular; // draws nothing at all
    };
    const hostile cases[] = {
        {"zero", tuk::trans_affine(0, 0, 0, 0, 0, 0), true},
        {"rank one", tuk::trans_affine(1, 2, 2, 4, 3, 3), true},
        {"NaN entry", tuk::trans_affine(nan, 0, 0, 1, 0, 0), true},
        {"infinite translation", tuk::trans_affine(1, 0, 0, 1, inf, 0), true},
        {"tiny scale", tuk::trans_affine(1e-300, 0, 0, 1e-300, 0, 0), true},
        {"huge scale", tuk::trans_affine(1e300, 0, 0, 1e300, 0, 0), false},
        {"huge translation", tuk::trans_affine(1, 0, 0, 1, 1e19, -3e18), false},
        {"near singular", tuk::trans_affine(1, 1, 1, 1 + 1e-15, 0, 0), false},
        {"huge rotation", tuk::trans_affine(1e-200, 1e-200, -1e-200, 1e-200, 5, 5), false},
        {"overflowing inverse", tuk::trans_affine(1e-160, 0, 0, 1e-160, 1e150, 0), false},
    };
    std::vector<tuk::rgba8> row(dst_w);
    for(const hostile& h : cases)
        for(tuk::image_filter f : filters)
            for(tuk::extend_mode e : extends)
            {
                checked_source<decltype(src)> checked{&src};
                tuk::span_image<checked_source<decltype(src)>> gen(checked, h.m, f, e);
                for(int y : {0, 13, 26, -5, 1 << 30})
                {
                    gen.generate(row.data(), y == 13 ? -(1 << 30) : 0, y, dst_w);
                    if(!h.singular) continue;
                    for(const tuk::rgba8& c : row) ASSERT_EQ(c.a, 0) << h.name;
                }
                EXPECT_EQ(checked.outside, 0u) << h.name << " " << filter_name(f) << " " << extend_name(e);
            }
    // An empty source is never read.
    tuk::row_ptr_cache<unsigned char> empty(img.bytes.data(), 0, 3, 0);
    tuk::image_source_rgba32<tuk::order_rgba, false> none(empty);
    checked_source<decltype(none)> checked{&none};
    tuk::span_image<decltype(checked)> gen(checked, tuk::trans_affine(), tuk::image_filter::bicubic);
    gen.generate(row.data(), 0, 0, dst_w);
    EXPECT_EQ(checked.reads, 0u);
    EXPECT_EQ(row[0].a, 0);
}

TEST(ImagePattern, FarFromTheOriginThePointsStepInDoublesAndNameTheSamePixels)
{
    // Three billion pixels to the left: beyond the fixed-point range, the
    // points are walked in doubles; their floors (of negative values) must
    // still name the pixel repeat and reflect say.
    source_image img;
    tuk::image_source_rgba32<tuk::order_rgba, false> src(img.rbuf);
    const double far = 3.0e9 + 0.3;
    for(tuk::extend_mode e : {tuk::extend_mode::repeat, tuk::extend_mode::reflect})
    {
        tuk::span_image<decltype(src)> gen(src, tuk::trans_affine(1, 0, 0, 1, far, 0),
                                           tuk::image_filter::nearest, e);
        std::vector<tuk::rgba8> row(dst_w);
        gen.generate(row.data(), 0, 2, dst_w);
        for(unsigned x = 0; x < dst_w; ++x)
        {
            const double u         = (x + 0.5) - far;
            const long long ix     = wrap((long long)std::floor(u), src_w, e);
            const unsigned char* p = &img.bytes[(2 * src_w + unsigned(ix)) * 4];
            EXPECT_EQ(describe(row[x]), describe(tuk::rgba8(p[0], p[1], p[2], p[3])))
                << extend_name(e) << " " << x;
        }
    }
}

TEST(ImagePattern, PremultipliedPixelsReadBackExactlyRounded)
{
    // Every premultiplied channel v <= a for every opacity a: the straight
    // colour is round(v * 255 / a).
    std::vector<unsigned char> px(256 * 255 * 4, 0);
    for(unsigned a = 1; a < 256; ++a)
        for(unsigned v = 0; v <= a; ++v)
        {
            unsigned char* p = &px[((a - 1) * 256 + v) * 4];
            p[0] = p[1] = p[2] = (unsigned char)v;
            p[3]               = (unsigned char)a;
        }
    tuk::row_ptr_cache<unsigned char> rb(px.data(), 256, 255, 256 * 4);
    tuk::image_source_rgba32<tuk::order_rgba, true> src(rb);
    for(unsigned a = 1; a < 256; ++a)
        for(unsigned v = 0; v <= a; ++v)
            ASSERT_EQ(src.pixel(int(v), int(a - 1)).r, unsigned(std::floor(v * 255.0 / a + 0.5)))
                << v << " / " << a;
}

namespace
{
    // A source that answers only the interface every source has (size, pixel,
    // premultiplied), so the generator reads it one pixel at a time.
    template <class Source> struct plain_source
    {
        const Source* source;
        unsigned width() const { return source->width(); }
        unsigned height() const { return source->height(); }
        tuk::rgba8 pixel(int x, int y) const { return source->pixel(x, y); }
        tuk::premultiplied_pixel premultiplied(int x, int y) const { return source->premultiplied(x, y); }
    };

    // Every filter and extend under transforms that take the generator's
    // shortcuts (whole-pixel translation, one source row per destination
    // row, axis-aligned scales, mirrors) and ones that do not: the library
    // source, read by the generator in its own way, gives the very bytes of
    // the same source read pixel by pixel.
    template <class Source> void expect_same_as_plain(const Source& src, const char* layout)
    {
        const affine cases[] = {
            {1, 0, 0, 1, 0, 0},
            {1, 0, 0, 1, 3, -2},
            {1, 0, 0, 1, -2.75, 1.5},
            {1, 0, 0, 1, 0.5, 0},
            {2.5, 0, 0, 0.75, 1.3, 0.2},
            {-1, 0, 0, 1, 20, 0},
            {1, 0, 0, -1.5, 2.2, 9.1},
            {0.6, 0.35, -0.2, 1.4, 3, -1},
            {1.755, 0.959, -0.959, 1.755, 15.2, -3.1},
            {0.3, 0, 0, 0.45, -7, 2.5},
        };
        plain_source<Source> plain{&src};
        for(const affine& t : cases)
            for(tuk::image_filter f : filters)
                for(tuk::extend_mode e : extends)
                {
                    const tuk::trans_affine m(t.a, t.b, t.c, t.d, t.e, t.f);
                    tuk::span_image<Source> direct(src, m, f, e);
                    tuk::span_image<plain_source<Source>> through(plain, m, f, e);
                    // Spans longer than the generator's chunk of 64 pixels, from
                    // left of the image to far right of it.
                    std::vector<tuk::rgba8> a(150), b(150);
                    for(int y = -3; y < 12; ++y)
                    {
                        direct.generate(a.data(), -20, y, 150);
                        through.generate(b.data(), -20, y, 150);
                        for(unsigned x = 0; x < 150; ++x)
                            ASSERT_EQ(describe(a[x]), describe(b[x]))
                                << layout << " " << filter_name(f) << " " << extend_name(e) << " transform ("
                                << t.a << " " << t.b << " " << t.c << " " << t.d << " " << t.e << " " << t.f
                                << ") at " << x - 20 << ", " << y;
                    }
                }
    }
}

TEST(ImagePattern, LibrarySourcesSampleAsTheirPixelsReadOneByOne)
{
    source_image straight(false), premultiplied(true);
    const tuk::image_source_rgba32<tuk::order_rgba, false> s_straight(straight.rbuf);
    const tuk::image_source_rgba32<tuk::order_argb, true> s_premultiplied(premultiplied.rbuf);
    expect_same_as_plain(s_straight, "rgba straight");
    expect_same_as_plain(s_premultiplied, "argb premultiplied");
    tuk::row_ptr_cache<unsigned char> rb3(straight.bytes.data(), src_w, src_h - 1, int(src_w * 3) + 1);
    tuk::row_ptr_cache<unsigned char> rb1(straight.bytes.data(), src_w + 2, src_h, int(src_w + 2));
    expect_same_as_plain(tuk::image_source_rgb24<tuk::order_bgr>(rb3), "bgr");
    expect_same_as_plain(tuk::image_source_gray8(rb1), "gray");
}

TEST(ImagePattern, NearestUnderTranslationsAndAxisScalesNamesThePixel)
{
    // Whole- and part-pixel translations and axis-aligned scales (the row
    // copy and one-row cases): destination pixel (x, y) shows the source
    // pixel floor((x + 0.5 - e) / a), floor((y + 0.5 - f) / d), wrapped by
    // repeat; the offsets keep every centre off a source pixel's edge.
    source_image img;
    tuk::image_source_rgba32<tuk::order_rgba, false> src(img.rbuf);
    const affine cases[] = {{1, 0, 0, 1, 0, 0},      {1, 0, 0, 1, 4, -3},    {1, 0, 0, 1, -10.25, 2.25},
                            {2, 0, 0, 1, 1.25, 0.3}, {0.5, 0, 0, 3, 0.1, 1}, {-1, 0, 0, 1, 6.75, 0}};
    for(const affine& t : cases)
    {
        tuk::span_image<decltype(src)> gen(src, tuk::trans_affine(t.a, 0, 0, t.d, t.e, t.f),
                                           tuk::image_filter::nearest, tuk::extend_mode::repeat);
        std::vector<tuk::rgba8> row(100);
        for(int y = -2; y < 9; ++y)
        {
            gen.generate(row.data(), -13, y, 100);
            for(int i = 0; i < 100; ++i)
            {
                const double u = (-13 + i + 0.5 - t.e) / t.a, v = (y + 0.5 - t.f) / t.d;
                const int sx = int(std::floor(u)) % int(src_w), sy = int(std::floor(v)) % int(src_h);
                const unsigned px      = unsigned(sx < 0 ? sx + int(src_w) : sx),
                               py      = unsigned(sy < 0 ? sy + int(src_h) : sy);
                const unsigned char* p = &img.bytes[(py * src_w + px) * 4];
                ASSERT_EQ(describe(row[i]), describe(tuk::rgba8(p[0], p[1], p[2], p[3])))
                    << "transform " << t.a << " " << t.d << " " << t.e << " " << t.f << " at " << -13 + i
                    << ", " << y;
            }
        }
    }
}

TEST(ImagePattern, RepeatWalkWrapsAtTheExactEndOfAPeriod)
{
    // x' = 2x + 0.5, y' = -x + 2y + 0.3: the inverse steps half a source
    // pixel across and a quarter down a pixel, exactly, so that the point of
    // every other pixel lands exactly on a whole source column, and on the
    // image's width itself: there the repeat walk must be back at column 0,
    // not read column 7 of a 7-pixel row.
    source_image img;
    tuk::image_source_rgba32<tuk::order_rgba, false> src(img.rbuf);
    checked_source<decltype(src)> checked{&src};
    const tuk::trans_affine m(2, -1, 0, 2, 0.5, 0.3);
    tuk::trans_affine inverse = m;
    inverse.invert();
    tuk::span_image<decltype(checked)> gen(checked, m, tuk::image_filter::nearest, tuk::extend_mode::repeat);
    std::vector<tuk::rgba8> row(60);
    for(int y = -4; y < 6; ++y)
    {
        gen.generate(row.data(), -9, y, 60);
        for(int i = 0; i < 60; ++i)
        {
            const double px = -9 + i + 0.5, py = y + 0.5;
            const double u = inverse.a * px + inverse.c * py + inverse.e;
            const double v = inverse.b * px + inverse.d * py + inverse.f;
            const int sx = int(std::floor(u)) % int(src_w), sy = int(std::floor(v)) % int(src_h);
            const unsigned cx      = unsigned(sx < 0 ? sx + int(src_w) : sx),
                           cy      = unsigned(sy < 0 ? sy + int(src_h) : sy);
            const unsigned char* p = &img.bytes[(cy * src_w + cx) * 4];
            ASSERT_EQ(describe(row[unsigned(i)]), describe(tuk::rgba8(p[0], p[1], p[2], p[3])))
                << "at " << -9 + i << ", " << y << " (source point " << u << ", " << v << ")";
        }
    }
    EXPECT_EQ(checked.outside, 0u);
}

TEST(ImagePattern, NearestRowCopyInsideAWideImage)
{
    // A 40 x 3 image under whole- and part-pixel translations: spans that lie
    // inside its row are copied, one ending on its last column exactly, one
    // running past it; every pixel is the source pixel floor(x + 0.5 - e)
    // of row floor(y + 0.5 - f), and nothing outside the image is read.
    const unsigned wide = 40, rows = 3;
    std::vector<unsigned char> bytes(wide * rows * 4);
    for(unsigned i = 0; i < wide * rows; ++i)
        for(unsigned k = 0; k < 4; ++k)
            bytes[i * 4 + k] = (unsigned char)((i * 37 + k * 71 + (i >> 3)) & 255);
    tuk::row_ptr_cache<unsigned char> rb(bytes.data(), wide, rows, int(wide * 4));
    tuk::image_source_rgba32<tuk::order_rgba, false> src(rb);
    checked_source<decltype(src)> checked{&src};
    struct span_case
    {
        double e, f;
        int x, y;
        unsigned len;
    };
    const span_case cases[] = {
        {3, 0, 3, 1, 37},     // from column 0 to the last column exactly
        {3, 0, 10, 2, 30},    // columns 7 .. 36
        {-4.25, 1, 0, 1, 36}, // part pixel: columns 4 .. 39
        {0, 0, 0, 0, 41},     // one past the row: wrapped or cut, not copied
        {0.5, -1, 5, 0, 20},  // centres on a column's edge: the right one
    };
    for(tuk::extend_mode e : {tuk::extend_mode::pad, tuk::extend_mode::repeat, tuk::extend_mode::none})
        for(const span_case& c : cases)
        {
            tuk::span_image<decltype(checked)> gen(checked, tuk::trans_affine(1, 0, 0, 1, c.e, c.f),
                                                   tuk::image_filter::nearest, e);
            std::vector<tuk::rgba8> row(c.len);
            gen.generate(row.data(), c.x, c.y, c.len);
            for(unsigned i = 0; i < c.len; ++i)
            {
                int sx = int(std::floor(c.x + int(i) + 0.5 - c.e)), sy = int(std::floor(c.y + 0.5 - c.f));
                const bool inside = sx >= 0 && sx < int(wide) && sy >= 0 && sy < int(rows);
                if(e == tuk::extend_mode::none && !inside)
                {
                    EXPECT_EQ(row[i].a, 0) << c.x + int(i);
                    continue;
                }
                if(e == tuk::extend_mode::pad)
                {
                    sx = sx < 0 ? 0 : sx >= int(wide) ? int(wide) - 1 : sx;
                    sy = sy < 0 ? 0 : sy >= int(rows) ? int(rows) - 1 : sy;
                }
                else
                {
                    sx = ((sx % int(wide)) + int(wide)) % int(wide);
                    sy = ((sy % int(rows)) + int(rows)) % int(rows);
                }
                const unsigned char* p = &bytes[(unsigned(sy) * wide + unsigned(sx)) * 4];
                ASSERT_EQ(describe(row[i]), describe(tuk::rgba8(p[0], p[1], p[2], p[3])))
                    << "translation " << c.e << ", " << c.f << " at " << c.x + int(i) << ", " << c.y;
            }
        }
    EXPECT_EQ(checked.outside, 0u);
}
