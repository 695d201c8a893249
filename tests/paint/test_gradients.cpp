// Gradients against their defining formulas evaluated in double precision
// at every pixel centre: linear, two-point conical radial (focal point
// inside, on and outside the end circle) and conic, under several
// transforms and every extend mode, plus the degenerate gradients SVG
// specifies and the dither.
#include "paint_test_util.h"

#include "tuk_gradient_lut.h"
#include "tuk_span_gradient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace paint_test;

namespace
{
    const unsigned width = 41, height = 27; // unequal, odd

    // t at a point of gradient space, or nothing: false, with *near true
    // when the point lies so close to the edge of the defined region that
    // either answer is right.
    using reference_t = std::function<bool(double, double, double*, bool*)>;

    struct affine
    {
        double a, b, c, d, e, f; // x' = a x + c y + e, y' = b x + d y + f
    };

    void inverse_point(const affine& m, double x, double y, double* gx, double* gy)
    {
        const double det = m.a * m.d - m.b * m.c;
        const double px = x - m.e, py = y - m.f;
        *gx = (m.d * px - m.c * py) / det;
        *gy = (-m.b * px + m.a * py) / det;
    }

    double extend_t(double t, tuk::extend_mode e)
    {
        if(e == tuk::extend_mode::repeat) return t - std::floor(t);
        if(e == tuk::extend_mode::reflect)
        {
            double m = std::fmod(std::fabs(t), 2.0);
            return m > 1.0 ? 2.0 - m : m;
        }
        return t < 0 ? 0 : (t > 1 ? 1 : t);
    }

    reference_t linear_ref(double x1, double y1, double x2, double y2)
    {
        return [=](double x, double y, double* t, bool*)
        {
            const double dx = x2 - x1, dy = y2 - y1;
            *t = ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy);
            return true;
        };
    }

    // The largest t with r(t) >= 0 whose circle passes through the point,
    // from the plain quadratic formula in long double.
    reference_t radial_ref(double cx, double cy, double r, double fx, double fy, double fr)
    {
        return [=](double x, double y, double* t, bool* near)
        {
            using ld     = long double;
            const ld cdx = ld(cx) - fx, cdy = ld(cy) - fy, dr = ld(r) - fr;
            const ld pdx = ld(x) - fx, pdy = ld(y) - fy;
            const ld a     = cdx * cdx + cdy * cdy - dr * dr;
            const ld b     = pdx * cdx + pdy * cdy + ld(fr) * dr;
            const ld c     = pdx * pdx + pdy * pdy - ld(fr) * fr;
            const ld scale = cdx * cdx + cdy * cdy + dr * dr;
            std::vector<ld> roots;
            if(std::fabs(double(a)) <= 1e-12 * double(scale))
            {
                *near = std::fabs(double(b)) < 1e-9 * (1 + std::fabs(double(c)));
                if(b != 0) roots.push_back(c / (2 * b));
            }
            else
            {
                const ld disc = b * b - a * c;
                *near         = std::fabs(double(disc)) < 1e-9 * double(b * b + std::fabs(double(a * c)) + 1);
                if(disc >= 0)
                {
                    roots.push_back((b + std::sqrt(disc)) / a);
                    roots.push_back((b - std::sqrt(disc)) / a);
                }
            }
            bool found = false;
            ld best    = 0;
            for(ld root : roots)
            {
                const ld radius = fr + root * dr;
                if(std::fabs(double(radius)) < 1e-9) *near = true;
                if(radius >= 0 && (!found || root > best))
                {
                    best  = root;
                    found = true;
                }
            }
            *t = double(best);
            return found;
        };
    }

    reference_t conic_ref(double cx, double cy, double angle)
    {
        return [=](double x, double y, double* t, bool* near)
        {
            const double pi = 3.14159265358979323846;
            double turns    = (std::atan2(y - cy, x - cx) - angle) / (2 * pi);
            turns -= std::floor(turns);
            // the seam, where t jumps from 1 to 0
            *near = turns < 1e-9 || turns > 1 - 1e-9;
            *t    = turns;
            return true;
        };
    }

    const std::vector<stop_d> stops = {
        {0.0, {0.9, 0.1, 0.2, 1.0}},
        {0.3, {0.1, 0.8, 0.3, 0.5}},
        {0.75, {0.2, 0.3, 1.0, 1.0}},
        {1.0, {1.0, 0.9, 0.0, 0.8}},
    };

    void fill_lut(tuk::gradient_lut& lut, const std::vector<stop_d>& s, bool linear = false)
    {
        lut.remove_all();
        for(const stop_d& st : s)
            lut.add_color(st.offset, tuk::rgba_d(st.colour.r, st.colour.g, st.colour.b, st.colour.a));
        lut.linear_light(linear);
        lut.build();
    }

    const affine transforms[] = {
        {1, 0, 0, 1, 0, 0},                   // identity
        {2.5, 0, 0, 0.7, 3.25, -1.5},         // unequal scales, offset
        {0.825, 0.565, -0.565, 0.825, 20, 2}, // rotation by 0.6 rad
        {1.1, 0.0, 0.4, 0.9, -2, 1},          // shear
        {-1.3, 0, 0, 1, 40, 0},               // mirrored
    };
    const tuk::extend_mode extends[] = {tuk::extend_mode::pad, tuk::extend_mode::repeat,
                                        tuk::extend_mode::reflect};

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

    // Renders every pixel through gen.generate() and compares with the
    // reference; returns the largest error and counts the pixels checked.
    template <class Gen>
    double compare(Gen& gen, const affine& m, const reference_t& ref, tuk::extend_mode e,
                   const std::vector<stop_d>& s, bool linear, unsigned* checked, std::string* where)
    {
        std::vector<tuk::rgba8> row(width);
        double worst = 0;
        for(unsigned y = 0; y < height; ++y)
        {
            gen.generate(row.data(), 0, int(y), width);
            for(unsigned x = 0; x < width; ++x)
            {
                double gx, gy, t;
                bool near = false;
                inverse_point(m, x + 0.5, y + 0.5, &gx, &gy);
                colour_d want{0, 0, 0, 0};
                const bool defined = ref(gx, gy, &t, &near);
                if(near) continue;
                if(defined) want = stops_at(s, extend_t(t, e), linear);
                const double err = level_error(row[x], want, 1.0);
                ++*checked;
                if(err > worst)
                {
                    worst  = err;
                    *where = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") got " +
                             describe(row[x]) + " want " + describe(want) + " t " + std::to_string(t);
                }
            }
        }
        return worst;
    }

    tuk::trans_affine to_trans(const affine& m) { return tuk::trans_affine(m.a, m.b, m.c, m.d, m.e, m.f); }

    struct shape_case
    {
        const char* name;
        std::function<double(const affine&, tuk::extend_mode, const tuk::gradient_lut&, unsigned*,
                             std::string*)>
            run;
    };

    template <class Shape> shape_case make_case(const char* name, Shape shape, reference_t ref)
    {
        return {name, [=](const affine& m, tuk::extend_mode e, const tuk::gradient_lut& lut, unsigned* n,
                          std::string* where)
                {
                    tuk::span_gradient<Shape> gen(shape, lut, to_trans(m), e);
                    return compare(gen, m, ref, e, stops, lut.linear_light(), n, where);
                }};
    }

    // Gradient space is about 40 units wide: the shapes below spread their
    // t over several periods there, so repeat and reflect are exercised.
    std::vector<shape_case> shape_cases()
    {
        return {
            make_case("linear", tuk::gradient_linear(5.5, 3.25, 17, 9), linear_ref(5.5, 3.25, 17, 9)),
            make_case("linear vertical", tuk::gradient_linear(3, 20, 3, 8.5), linear_ref(3, 20, 3, 8.5)),
            make_case("radial centred", tuk::gradient_radial(20.5, 13, 9, 20.5, 13),
                      radial_ref(20.5, 13, 9, 20.5, 13, 0)),
            make_case("radial focal inside", tuk::gradient_radial(20, 14, 11, 15.5, 10.25),
                      radial_ref(20, 14, 11, 15.5, 10.25, 0)),
            make_case("radial focal radius", tuk::gradient_radial(22, 12, 12, 18, 14, 3),
                      radial_ref(22, 12, 12, 18, 14, 3)),
            make_case("radial focal on circle", tuk::gradient_radial(20, 13, 8, 28, 13),
                      radial_ref(20, 13, 8, 28, 13, 0)),
            make_case("radial focal outside", tuk::gradient_radial(18, 12, 5, 33, 18.5),
                      radial_ref(18, 12, 5, 33, 18.5, 0)),
            make_case("radial larger start circle", tuk::gradient_radial(14, 10, 3, 25, 15, 9),
                      radial_ref(14, 10, 3, 25, 15, 9)),
            make_case("conic", tuk::gradient_conic(19.25, 11.5, 0.7), conic_ref(19.25, 11.5, 0.7)),
            make_case("conic negative start", tuk::gradient_conic(7, 20, -2.5), conic_ref(7, 20, -2.5)),
        };
    }
}

TEST(Gradient, EveryShapeTransformAndExtendWithinOneLevelOfTheFormula)
{
    tuk::gradient_lut lut;
    fill_lut(lut, stops);
    for(const shape_case& sc : shape_cases())
        for(const affine& m : transforms)
            for(tuk::extend_mode e : extends)
            {
                unsigned checked = 0;
                std::string where;
                const double err = sc.run(m, e, lut, &checked, &where);
                EXPECT_LE(err, 1.0) << sc.name << ", " << extend_name(e) << ", transform "
                                    << (&m - transforms) << ": " << where;
                EXPECT_GT(checked, width * height * 9 / 10) << sc.name;
            }
}

TEST(Gradient, LinearLightInterpolation)
{
    tuk::gradient_lut lut;
    fill_lut(lut, stops, true);
    EXPECT_TRUE(lut.linear_light());
    for(const shape_case& sc : shape_cases())
    {
        unsigned checked = 0;
        std::string where;
        const double err = sc.run(transforms[2], tuk::extend_mode::reflect, lut, &checked, &where);
        // Encoding back to sRGB is steep near black: there one step of the
        // table moves a channel by up to half a level more.
        EXPECT_LE(err, 1.5) << sc.name << ": " << where;
    }
    // Half way from black to white in linear light is not the sRGB middle grey.
    tuk::gradient_lut bw;
    fill_lut(bw, {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}}, true);
    tuk::span_gradient<tuk::gradient_linear> gen(tuk::gradient_linear(0, 0, 2, 0), bw);
    tuk::rgba8 c;
    gen.generate(&c, 0, 0, 1); // t = 0.25
    EXPECT_NEAR(c.r, 255 * linear_to_srgb(0.25), 1.0);
}

TEST(Gradient, TransformWhoseProductsCancelInASumIsNotSingular)
{
    // (1, 1, -1, 1): a turn by 45 degrees scaled by sqrt 2, determinant
    // a d - b c = 2, where a d + b c would be 0. Gradient space point
    // ((x + y) / 2, (y - x) / 2); at the centre of pixel (3, 0), t = 0.2.
    tuk::gradient_lut lut;
    fill_lut(lut, {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}});
    tuk::span_gradient<tuk::gradient_linear> gen(tuk::gradient_linear(0, 0, 10, 0), lut,
                                                 tuk::trans_affine(1, 1, -1, 1, 0, 0));
    EXPECT_EQ(gen.coverage(), tuk::gradient_coverage::normal);
    tuk::rgba8 row[4];
    gen.generate(row, 0, 0, 4);
    EXPECT_EQ(row[3].a, 255);
    EXPECT_NEAR(row[3].r, 0.8 * 255, 1.0);
    EXPECT_NEAR(row[3].b, 0.2 * 255, 1.0);
}

TEST(Gradient, PremultipliedInterpolationKeepsTheColourOfAnOpaqueStop)
{
    // From opaque red to transparent blue: mixed premultiplied, the colour
    // stays red all the way and only the opacity falls (mixed straight, it
    // would turn purple).
    tuk::gradient_lut lut;
    fill_lut(lut, {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0}}});
    tuk::span_gradient<tuk::gradient_linear> gen(tuk::gradient_linear(0, 0, 10, 0), lut);
    tuk::rgba8 row[10];
    gen.generate(row, 0, 0, 10);
    for(unsigned x = 0; x < 9; ++x)
    {
        EXPECT_EQ(row[x].r, 255) << x;
        EXPECT_EQ(row[x].b, 0) << x;
        EXPECT_NEAR(row[x].a, 255 * (1 - (x + 0.5) / 10), 1.0) << x;
    }
}

TEST(Gradient, HardStopSwitchesColourAtItsOffset)
{
    // Two stops at 0.5: below it the first colour, from it on the second;
    // only the pixels within one table step of the edge may fall either way.
    const std::vector<stop_d> hard = {
        {0, {1, 0, 0, 1}}, {0.5, {1, 0, 0, 1}}, {0.5, {0, 0, 1, 1}}, {1, {0, 0, 1, 1}}};
    tuk::gradient_lut lut;
    fill_lut(lut, hard);
    tuk::span_gradient<tuk::gradient_linear> gen(tuk::gradient_linear(0.3, 0, 30.3, 0), lut);
    tuk::rgba8 row[31];
    gen.generate(row, 0, 0, 31);
    for(unsigned x = 0; x < 31; ++x)
    {
        const double t = (x + 0.5 - 0.3) / 30;
        if(std::fabs(t - 0.5) < 1.0 / (tuk::gradient_lut::size - 1)) continue;
        EXPECT_EQ(row[x].r, t < 0.5 ? 255 : 0) << x;
        EXPECT_EQ(row[x].b, t < 0.5 ? 0 : 255) << x;
    }
}

TEST(Gradient, StopsOutOfOrderAreRaisedAsSvgSays)
{
    // The stop at 0.2 after one at 0.6 is taken at 0.6: a hard edge there.
    tuk::gradient_lut lut;
    lut.add_color(-0.5, tuk::rgba_d(1, 0, 0)); // clamped to 0
    lut.add_color(0.6, tuk::rgba_d(0, 1, 0));
    lut.add_color(0.2, tuk::rgba_d(0, 0, 1));
    lut.add_color(1.7, tuk::rgba_d(0, 0, 1)); // clamped to 1
    lut.build();
    tuk::span_gradient<tuk::gradient_linear> gen(tuk::gradient_linear(0, 0, 100, 0), lut);
    tuk::rgba8 row[100];
    gen.generate(row, 0, 0, 100);
    EXPECT_NEAR(row[29].g, 255 * 29.5 / 60, 1.0); // red to green below 0.6
    EXPECT_NEAR(row[29].r, 255 * (1 - 29.5 / 60), 1.0);
    EXPECT_EQ(row[61].b, 255); // blue from 0.6 on
    EXPECT_EQ(row[61].g, 0);
}

namespace
{
    struct degenerate_case
    {
        const char* name;
        std::function<void(tuk::rgba8*, const tuk::gradient_lut&)> draw; // writes width pixels of row 3
        tuk::rgba8 want;
    };
}

TEST(Gradient, DegenerateGradientsPaintWhatSvgSpecifies)
{
    tuk::gradient_lut lut;
    fill_lut(lut, stops);
    const tuk::rgba8 last(255, 230, 0, 204); // the last stop, (1, 0.9, 0, 0.8)
    const tuk::rgba8 none(0, 0, 0, 0);
    auto linear = [](tuk::gradient_linear g, tuk::trans_affine m = tuk::trans_affine())
    {
        return [=](tuk::rgba8* row, const tuk::gradient_lut& l)
        {
            tuk::span_gradient<tuk::gradient_linear> gen(g, l, m);
            gen.generate(row, 0, 3, width);
        };
    };
    auto radial = [](tuk::gradient_radial g, tuk::trans_affine m = tuk::trans_affine())
    {
        return [=](tuk::rgba8* row, const tuk::gradient_lut& l)
        {
            tuk::span_gradient<tuk::gradient_radial> gen(g, l, m, tuk::extend_mode::repeat);
            gen.generate(row, 0, 3, width);
        };
    };
    const double nan              = std::numeric_limits<double>::quiet_NaN();
    const double inf              = std::numeric_limits<double>::infinity();
    const degenerate_case cases[] = {
        {"linear of zero length", linear(tuk::gradient_linear(5, 3, 5, 3)), last},
        {"radial of zero radius", radial(tuk::gradient_radial(5, 3, 0, 4, 3)), last},
        {"radial, both radii zero", radial(tuk::gradient_radial(5, 3, 0, 5, 3, 0)), last},
        {"radial of identical circles", radial(tuk::gradient_radial(5, 3, 4, 5, 3, 4)), none},
        {"radial of negative radius", radial(tuk::gradient_radial(5, 3, -4, 5, 3)), none},
        {"linear with NaN end", linear(tuk::gradient_linear(0, 0, nan, 3)), none},
        {"radial with infinite centre", radial(tuk::gradient_radial(inf, 3, 4, 5, 3)), none},
        {"linear, singular transform",
         linear(tuk::gradient_linear(0, 0, 9, 3), tuk::trans_affine(1, 2, 2, 4, 0, 0)), none},
        {"linear, transform of zero scale",
         linear(tuk::gradient_linear(0, 0, 9, 3), tuk::trans_affine(0, 0, 0, 0, 3, 3)), none},
        {"radial, transform of 1e-300 scale",
         radial(tuk::gradient_radial(5, 3, 4, 5, 3), tuk::trans_affine(1e-300, 0, 0, 1e-300, 0, 0)), none},
    };
    for(const degenerate_case& dc : cases)
    {
        std::vector<tuk::rgba8> row(width, tuk::rgba8(1, 2, 3, 4));
        dc.draw(row.data(), lut);
        for(unsigned x = 0; x < width; ++x)
        {
            ASSERT_EQ(describe(row[x]), describe(dc.want)) << dc.name << " at " << x;
        }
    }
}

TEST(Gradient, NoStopPaintsNothingAndOneStopPaintsItsColour)
{
    tuk::gradient_lut lut;
    lut.build();
    tuk::span_gradient<tuk::gradient_conic> gen(tuk::gradient_conic(3, 3), lut);
    tuk::rgba8 row[8];
    gen.generate(row, 0, 0, 8);
    for(const tuk::rgba8& c : row) EXPECT_EQ(c.a, 0);
    lut.add_color(0.3, tuk::rgba_d(0.2, 0.4, 0.6, 0.5));
    lut.build();
    gen.generate(row, 0, 0, 8);
    for(const tuk::rgba8& c : row) EXPECT_EQ(describe(c), describe(tuk::rgba8(51, 102, 153, 128)));
}

TEST(Gradient, HugeAndTinyCoordinatesGiveColoursOfTheTable)
{
    // Far beyond any period, repeat and reflect have no phase left and show
    // t = 0; pad shows an end. Nothing is NaN or out of the table.
    tuk::gradient_lut lut;
    fill_lut(lut, {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}});
    const tuk::extend_mode modes[] = {tuk::extend_mode::pad, tuk::extend_mode::repeat,
                                      tuk::extend_mode::reflect};
    for(tuk::extend_mode e : modes)
    {
        tuk::span_gradient<tuk::gradient_linear> gen(tuk::gradient_linear(0, 0, 1e-200, 0), lut,
                                                     tuk::trans_affine(1e150, 0, 0, 1e150, 0, 0), e);
        tuk::rgba8 row[4];
        gen.generate(row, 1000000, 5, 4);
        for(const tuk::rgba8& c : row)
        {
            EXPECT_EQ(c.a, 255) << extend_name(e);
            EXPECT_EQ(c.r + c.b, 255) << extend_name(e);
        }
    }
}

TEST(Gradient, DitherStaysWithinOneLevelAndKeepsTheMean)
{
    // A gradient so shallow that 16 pixels share a level's fraction.
    tuk::gradient_lut lut;
    fill_lut(lut, {{0, {0.2, 0.4, 0.6, 1}}, {1, {0.21, 0.41, 0.61, 1}}});
    tuk::span_gradient<tuk::gradient_linear> plain(tuk::gradient_linear(0, 0, 400, 0), lut);
    tuk::span_gradient<tuk::gradient_linear> dithered(tuk::gradient_linear(0, 0, 400, 0), lut,
                                                      tuk::trans_affine(), tuk::extend_mode::pad, true);
    std::vector<tuk::rgba8> a(400), b(400);
    double sum_exact = 0, sum_dither = 0;
    bool any_differs = false;
    for(int y = 0; y < 4; ++y)
    {
        plain.generate(a.data(), 0, y, 400);
        dithered.generate(b.data(), 0, y, 400);
        for(unsigned x = 0; x < 400; ++x)
        {
            const double exact = 255 * (0.2 + 0.01 * (x + 0.5) / 400);
            EXPECT_LE(std::fabs(b[x].r - exact), 1.0) << x;
            sum_exact += exact;
            sum_dither += b[x].r;
            any_differs |= a[x].r != b[x].r;
        }
    }
    EXPECT_TRUE(any_differs);
    EXPECT_NEAR(sum_dither / 1600, sum_exact / 1600, 0.05);
}

TEST(GradientTable, EntriesAtAndBeyondTheStops)
{
    // Entry i holds t = i / 4095. Before the first stop, its colour; after
    // the last, the last's; at a hard stop's exact offset, the later colour.
    tuk::gradient_lut lut;
    lut.add_color(0.3, tuk::rgba_d(1, 0, 0));
    lut.add_color(1.0 / 3.0, tuk::rgba_d(0, 1, 0)); // entry 1365 exactly
    lut.add_color(1.0 / 3.0, tuk::rgba_d(0, 0, 1));
    lut.add_color(0.7, tuk::rgba_d(1, 1, 1));
    lut.build();
    const tuk::rgba8* c = lut.colors();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(describe(c[0]), describe(tuk::rgba8(255, 0, 0)));
    EXPECT_EQ(describe(c[1228]), describe(tuk::rgba8(255, 0, 0))); // t = 0.29988
    EXPECT_EQ(describe(c[1365]), describe(tuk::rgba8(0, 0, 255)));
    EXPECT_EQ(describe(c[4095]), describe(tuk::rgba8(255, 255, 255)));
    // A hard stop at 0: the later colour from t = 0 on.
    lut.remove_all();
    lut.add_color(0, tuk::rgba_d(1, 0, 0));
    lut.add_color(0, tuk::rgba_d(0, 0, 1));
    lut.add_color(1, tuk::rgba_d(0, 0, 1));
    lut.build();
    EXPECT_EQ(describe(lut.colors()[0]), describe(tuk::rgba8(0, 0, 255)));
}

TEST(GradientTable, AStopBelowAnEarlierOneIsRaisedToIt)
{
    // Stops 0 red, 0.6 green, 0.2 blue, 1 white: the blue stop counts at
    // 0.6, so at t = 0.8 the colour is half way from blue to white (taken at
    // 0.2 it would be three quarters of the way).
    tuk::gradient_lut lut;
    lut.add_color(0, tuk::rgba_d(1, 0, 0));
    lut.add_color(0.6, tuk::rgba_d(0, 1, 0));
    lut.add_color(0.2, tuk::rgba_d(0, 0, 1));
    lut.add_color(1, tuk::rgba_d(1, 1, 1));
    lut.build();
    const tuk::rgba8& c = lut.colors()[3276]; // t = 0.8
    EXPECT_NEAR(c.r, 127.5, 1.0);
    EXPECT_EQ(c.b, 255);
}

namespace
{
    // A shape of the user's own making that forwards to a library shape:
    // span_gradient colours it pixel by pixel through parameter().
    template <class Shape> struct forwarded_shape
    {
        Shape shape;
        tuk::gradient_coverage prepare() { return shape.prepare(); }
        bool parameter(double x, double y, double* t) const { return shape.parameter(x, y, t); }
    };

    template <class Shape> void expect_rows_as_pixel_by_pixel(const Shape& shape, const char* name)
    {
        tuk::gradient_lut lut;
        fill_lut(lut, stops);
        for(const affine& t : transforms)
            for(tuk::extend_mode e : extends)
                for(bool dither : {false, true})
                {
                    const tuk::trans_affine m(t.a, t.b, t.c, t.d, t.e, t.f);
                    tuk::span_gradient<Shape> rows(shape, lut, m, e, dither);
                    tuk::span_gradient<forwarded_shape<Shape>> pixels(forwarded_shape<Shape>{shape}, lut, m,
                                                                      e, dither);
                    // Longer than a chunk of 64, starting at odd places.
                    std::vector<tuk::rgba8> a(150), b(150);
                    for(int y = -5; y < 40; y += 3)
                    {
                        rows.generate(a.data(), -37 + y, y, 150);
                        pixels.generate(b.data(), -37 + y, y, 150);
                        for(unsigned x = 0; x < 150; ++x)
                            ASSERT_EQ(describe(a[x]), describe(b[x]))
                                << name << " " << extend_name(e) << (dither ? " dithered" : "")
                                << " transform (" << t.a << " " << t.b << " " << t.c << " " << t.d << ") at "
                                << x << ", " << y;
                    }
                }
    }
}

TEST(Gradient, RowsGiveTheColoursOfTheParameterAtEachPixel)
{
    // The library's radial and conic rows are computed in one call; a shape
    // of the user's own is coloured pixel by pixel. Both give the same bytes,
    // inside and outside a cone, on every extend, with and without dither.
    expect_rows_as_pixel_by_pixel(tuk::gradient_radial(20, 12, 15, 26, 9, 2), "radial focal inside");
    expect_rows_as_pixel_by_pixel(tuk::gradient_radial(20, 12, 9, 35, 6, 3), "radial focal outside");
    expect_rows_as_pixel_by_pixel(tuk::gradient_radial(20, 12, 10, 30, 12, 0), "radial focal on the circle");
    expect_rows_as_pixel_by_pixel(tuk::gradient_conic(17.25, 11.5, 0.8), "conic");
    // Centred on a pixel centre with t = 0 straight up: the rows and columns
    // through the centre, the centre itself and the diagonals are where a
    // cheaper angle would round to the neighbouring entry or turn over.
    expect_rows_as_pixel_by_pixel(tuk::gradient_conic(20.5, 13.5, -1.5707963267948966), "conic on a centre");
    expect_rows_as_pixel_by_pixel(tuk::gradient_conic(0, 0, 3.141592653589793), "conic at the origin");
}

TEST(Gradient, ConicIndexOnTheEdgeBetweenTwoEntriesAsThePixelByPixelAngle)
{
    // Start angles chosen so that a pixel's table position t * 4095 + 0.5,
    // as the shape computes it, lies within 1e-9 of a whole number: there a
    // cheaper angle, off by a few units in the last place, would truncate to
    // the neighbouring entry; the row must take the entry the shape's own
    // angle names. Directions of every octant, none along an axis.
    tuk::gradient_lut lut; // a stop at every entry, neighbours of other colours
    for(unsigned i = 0; i < tuk::gradient_lut::size; ++i)
        lut.add_color(double(i) / double(tuk::gradient_lut::size - 1),
                      tuk::rgba_d(i % 2, (i / 2) % 2, (i / 4) % 2, 1));
    lut.build();
    const double two_pi = 6.283185307179586476925286766559;
    unsigned tried      = 0;
    for(int k = 0; k < 64; ++k)
    {
        const int px = 11 + (k * 7) % 23 - 11, py = 5 + (k * 5) % 13 - 6; // from the centre pixel (30, 20)
        if(px == 0 || py == 0) continue;
        // The direction's angle in turns, and a start that puts the position
        // at entry 100 + 13 k's lower edge.
        const double dx = px, dy = py;
        const double turns = tuk::math::atan2(dy, dx) / two_pi;
        const double want  = (100.0 + 13.0 * k - 0.5) / 4095.0;
        double start       = turns - want;
        start -= std::floor(start);
        tuk::gradient_conic shape(30.5, 20.5, start * two_pi);
        shape.prepare();
        double t;
        shape.parameter(30.5 + dx, 20.5 + dy, &t);
        const double position = t * 4095.0 + 0.5;
        if(std::fabs(position - std::floor(position + 0.5)) > 1e-9) continue; // the start's rounding moved it
        ++tried;
        tuk::span_gradient<tuk::gradient_conic> rows(shape, lut);
        tuk::span_gradient<forwarded_shape<tuk::gradient_conic>> pixels(
            forwarded_shape<tuk::gradient_conic>{shape}, lut);
        tuk::rgba8 a, b;
        rows.generate(&a, 30 + px, 20 + py, 1);
        pixels.generate(&b, 30 + px, 20 + py, 1);
        EXPECT_EQ(describe(a), describe(b)) << "direction " << px << ", " << py;
    }
    EXPECT_GE(tried, 20u);
}

TEST(Gradient, ConicIndexWhereTheTurnWrapsAsThePixelByPixelAngle)
{
    // Start angles along a pixel's own direction, so that its t lies within
    // a few units in the last place of 0, on either side: below, the turn
    // wraps to the table's last entry, above it is the first. The row must
    // take the side the shape's own angle takes.
    tuk::gradient_lut lut; // first and last entries of other colours
    lut.add_color(0, tuk::rgba_d(0, 0, 0, 1));
    lut.add_color(0.5, tuk::rgba_d(0.5, 0.2, 0.9, 1));
    lut.add_color(1, tuk::rgba_d(1, 1, 1, 1));
    lut.build();
    const double two_pi = 6.283185307179586476925286766559;
    unsigned below = 0, above = 0;
    for(int k = 0; k < 200; ++k)
    {
        const int px = (k * 7) % 29 - 14, py = (k * 11) % 23 - 11;
        if(px == 0 && py == 0) continue;
        const double turns = tuk::math::atan2(double(py), double(px)) / two_pi;
        tuk::gradient_conic shape(30.5, 20.5, (turns - std::floor(turns)) * two_pi);
        shape.prepare();
        double t;
        shape.parameter(30.5 + px, 20.5 + py, &t);
        if(t > 0.5)
            ++below; // wrapped: just below a whole turn
        else
            ++above;
        tuk::span_gradient<tuk::gradient_conic> rows(shape, lut);
        tuk::span_gradient<forwarded_shape<tuk::gradient_conic>> pixels(
            forwarded_shape<tuk::gradient_conic>{shape}, lut);
        tuk::rgba8 a, b;
        rows.generate(&a, 30 + px, 20 + py, 1);
        pixels.generate(&b, 30 + px, 20 + py, 1);
        EXPECT_EQ(describe(a), describe(b)) << "direction " << px << ", " << py << " t " << t;
    }
    EXPECT_GT(below, 0u);
    EXPECT_GT(above, 0u);
}
