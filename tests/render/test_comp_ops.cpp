// The compositing operators against the W3C Compositing and Blending
// formulas computed in double precision on straight colour, over a grid of
// opacities and partial coverage, and against Cairo's operators on the same
// premultiplied pixels; then through the renderers, the direct solid sweep
// and every byte order.
#include "tuk_color_rgba.h"
#include "tuk_comp_op.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_pixfmt_rgba_comp.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_scanline_packed.h"

#include <gtest/gtest.h>

#if TUK_TEST_CAIRO
#include <cairo.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
    // Indexed by the numeric value of comp_op_e, so the order must follow the enumeration exactly.
    // The names appear only in failure messages and the printed tables. An operator added to the
    // enumeration without a name here would leave a null entry, which the std::string built from
    // it in the tests can't accept.
    const char* const op_names[tuk::end_of_comp_op_e] = {
        "clear",      "src",        "dst",       "src_over", "dst_over",    "src_in",     "dst_in",
        "src_out",    "dst_out",    "src_atop",  "dst_atop", "xor",         "plus",       "multiply",
        "screen",     "overlay",    "darken",    "lighten",  "color_dodge", "color_burn", "hard_light",
        "soft_light", "difference", "exclusion", "hue",      "saturation",  "color",      "luminosity"};

    // ---- the reference: W3C formulas on straight colour in doubles --------
    struct rgb
    {
        double r, g, b;
    };
    // The weights add up to 1, so a grey has its own value as luminosity, and adding d to all
    // three channels moves the result by exactly d. set_lum depends on that.
    double lum(const rgb& c) { return 0.3 * c.r + 0.59 * c.g + 0.11 * c.b; }
    // Brings an out-of-range colour back into 0..1 by pulling the channels towards its luminosity,
    // which stays the same. For {1.2, 0.5, 0.5} the luminosity is 0.71 and the factor 0.29 / 0.49,
    // giving about {1, 0.586, 0.586}, again 0.71.
    rgb clip_color(rgb c)
    {
        const double l = lum(c), n = std::min({c.r, c.g, c.b}), x = std::max({c.r, c.g, c.b});
        // Scales the distance from l. With l and l - n the lowest channel lands on 0; with 1 - l
        // and x - l the highest lands on 1.
        auto f = [&](double v, double scale, double den) { return l + (v - l) * scale / den; };
        // l, n and x are taken once, before either adjustment. That is enough here: a colour from
        // set_lum spans at most 1 between its channels, so it can't stick out at both ends. With l
        // inside 0..1 both divisors are positive whenever their branch runs.
        if(n < 0) c = {f(c.r, l, l - n), f(c.g, l, l - n), f(c.b, l, l - n)};
        if(x > 1) c = {f(c.r, 1 - l, x - l), f(c.g, 1 - l, x - l), f(c.b, 1 - l, x - l)};
        return c;
    }
    // Shifts every channel by the same amount to reach luminosity l, then lets clip_color repair
    // what left 0..1. The shift keeps the differences between channels; clipping may shrink them.
    rgb set_lum(const rgb& c, double l)
    {
        const double d = l - lum(c);
        return clip_color({c.r + d, c.g + d, c.b + d});
    }
    double sat(const rgb& c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }
    // Stretches the channels so that the smallest becomes 0 and the largest s, with the middle one
    // in proportion. For {0.2, 0.6, 0.4} and s = 0.8 the middle is 0.2 * 0.8 / 0.4 = 0.4 and the
    // result {0, 0.8, 0.4}.
    rgb set_sat(rgb c, double s)
    {
        // Sorts pointers into the local copy, not the values, so each result is written back to
        // the channel it came from.
        double* v[3] = {&c.r, &c.g, &c.b};
        std::stable_sort(v, v + 3, [](double* a, double* b) { return *a < *b; });
        // A grey has no spread to divide by and becomes black whatever s is. In the other branch
        // the middle channel has to be computed first, since it needs the old smallest and largest
        // values that the later assignments overwrite.
        if(*v[2] > *v[0])
        {
            *v[1] = (*v[1] - *v[0]) * s / (*v[2] - *v[0]);
            *v[2] = s;
        }
        else
            *v[1] = *v[2] = 0;
        *v[0] = 0;
        return c;
    }

    // The blend function of one channel, with cs the source and cb the backdrop, both straight and
    // in 0..1. Opacity plays no part here; reference() weighs the result. Operators without a
    // per-channel formula fall to the default, and reference() handles those itself.
    double separable(tuk::comp_op_e op, double cs, double cb)
    {
        switch(op)
        {
            case tuk::comp_op_multiply: return cs * cb;
            case tuk::comp_op_screen: return cs + cb - cs * cb;
            // Overlay is hard light with the arguments exchanged, so the backdrop picks the
            // branch: cs = 0.6 over cb = 0.25 gives 0.6 * 2 * 0.25 = 0.3.
            case tuk::comp_op_overlay: return separable(tuk::comp_op_hard_light, cb, cs);
            case tuk::comp_op_darken: return std::min(cs, cb);
            case tuk::comp_op_lighten: return std::max(cs, cb);
            case tuk::comp_op_color_dodge:
                // The order of the two tests matters: a black backdrop stays black even under a
                // white source, where both conditions hold. Past them 1 - cs is positive, so the
                // division is defined.
                if(cb == 0) return 0;
                if(cs >= 1) return 1;
                return std::min(1.0, cb / (1 - cs));
            case tuk::comp_op_color_burn:
                // The mirror of dodge: a white backdrop stays white even under a black source, and
                // only then does a zero source give 0 instead of dividing by it. For cs = 0.5 and
                // cb = 0.8 the result is 1 - 0.2 / 0.5 = 0.6.
                if(cb >= 1) return 1;
                if(cs <= 0) return 0;
                return 1 - std::min(1.0, (1 - cb) / cs);
            case tuk::comp_op_hard_light:
                // The two halves meet at cs = 0.5, where both give cb: the product is cb * 1, and
                // screen with 0 leaves cb as it is.
                return cs <= 0.5 ? cb * 2 * cs : separable(tuk::comp_op_screen, 2 * cs - 1, cb);
            case tuk::comp_op_soft_light:
            {
                if(cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
                // The polynomial and the square root join at cb = 0.25, where both are 0.5. At cs
                // = 0.5 the factor 2 * cs - 1 is 0, so the two source branches also agree, on cb
                // unchanged.
                const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
                return cb + (2 * cs - 1) * (d - cb);
            }
            case tuk::comp_op_difference: return std::fabs(cs - cb);
            case tuk::comp_op_exclusion: return cs + cb - 2 * cs * cb;
            default: return 0;
        }
    }

    // A premultiplied pixel, 0..255 doubles.
    struct pre
    {
        double r, g, b, a;
    };

    // The operator's result on premultiplied pixels given as bytes.
    pre reference(tuk::comp_op_e op, const pre& s255, const pre& d255)
    {
        const double as = s255.a / 255, ab = d255.a / 255;
        // A fully transparent pixel has no colour to recover, and black stands in to avoid 0 / 0.
        // The choice can't reach the result, because every term using this colour is multiplied by
        // its zero opacity.
        const rgb cs = as > 0 ? rgb{s255.r / s255.a, s255.g / s255.a, s255.b / s255.a} : rgb{0, 0, 0};
        const rgb cb = ab > 0 ? rgb{d255.r / d255.a, d255.g / d255.a, d255.b / d255.a} : rgb{0, 0, 0};
        // fa and fb are the shares of source and destination that the operator keeps; the final
        // return adds the two weighted colours. Clear leaves both at 0. Source-over at as = 0.5
        // keeps the whole source and half of the destination.
        double fa = 0, fb = 0;
        switch(op)
        {
            case tuk::comp_op_clear: break;
            case tuk::comp_op_src: fa = 1; break;
            case tuk::comp_op_dst: fb = 1; break;
            case tuk::comp_op_src_over: fa = 1, fb = 1 - as; break;
            case tuk::comp_op_dst_over: fa = 1 - ab, fb = 1; break;
            case tuk::comp_op_src_in: fa = ab; break;
            case tuk::comp_op_dst_in: fb = as; break;
            case tuk::comp_op_src_out: fa = 1 - ab; break;
            case tuk::comp_op_dst_out: fb = 1 - as; break;
            case tuk::comp_op_src_atop: fa = ab, fb = 1 - as; break;
            case tuk::comp_op_dst_atop: fa = 1 - ab, fb = as; break;
            case tuk::comp_op_xor: fa = 1 - ab, fb = 1 - as; break;
            // Plus has to saturate, so it adds the premultiplied channels directly and returns at
            // once: 200 + 100 gives 255.
            case tuk::comp_op_plus:
                return {std::min(255.0, s255.r + d255.r), std::min(255.0, s255.g + d255.g),
                        std::min(255.0, s255.b + d255.b), std::min(255.0, s255.a + d255.a)};
            default:
            {
                rgb b;
                switch(op)
                {
                    // In these four operators set_lum comes last, because set_sat changes the
                    // luminosity as a side effect. Hue starts from the source colour and takes
                    // saturation and luminosity from the backdrop; saturation starts from the
                    // backdrop and takes only the saturation of the source.
                    case tuk::comp_op_hue: b = set_lum(set_sat(cs, sat(cb)), lum(cb)); break;
                    case tuk::comp_op_saturation: b = set_lum(set_sat(cb, sat(cs)), lum(cb)); break;
                    case tuk::comp_op_color: b = set_lum(cs, lum(cb)); break;
                    case tuk::comp_op_luminosity: b = set_lum(cb, lum(cs)); break;
                    default:
                        b = {separable(op, cs.r, cb.r), separable(op, cs.g, cb.g), separable(op, cs.b, cb.b)};
                }
                // Adds three parts: source alone, the overlap carrying the blended colour, and
                // destination alone. With as = ab = 0.5 each part weighs 0.25, and the resulting
                // alpha is 255 * 0.75 = 191.25.
                auto ch = [&](double s, double d, double bl)
                { return 255 * (as * (1 - ab) * s + as * ab * bl + (1 - as) * ab * d); };
                return {ch(cs.r, cb.r, b.r), ch(cs.g, cb.g, b.g), ch(cs.b, cb.b, b.b),
                        255 * (as + ab - as * ab)};
            }
        }
        return {255 * (as * fa * cs.r + ab * fb * cb.r), 255 * (as * fa * cs.g + ab * fb * cb.g),
                255 * (as * fa * cs.b + ab * fb * cb.b), 255 * (as * fa + ab * fb)};
    }

    // Straight colours over a grid of opacities: black, white, and random
    // channels (so that premultiplied channels reach 0 and the opacity).
    std::vector<tuk::rgba8> grid()
    {
        // Both ends of the range and their neighbours, where rounding and division are most
        // delicate, plus values around the middle. Six colours for each of the 11 opacities make
        // 66 entries.
        const unsigned alphas[] = {0, 1, 3, 32, 64, 127, 128, 191, 224, 254, 255};
        // The fixed seed makes each call return the same list within a build, so a failure can be
        // repeated.
        std::mt19937 rng(2017);
        std::vector<tuk::rgba8> out;
        for(unsigned a : alphas)
        {
            out.push_back(tuk::rgba8(0, 0, 0, a));
            out.push_back(tuk::rgba8(255, 255, 255, a));
            out.push_back(tuk::rgba8(255, 0, 128, a));
            for(int k = 0; k < 3; ++k) out.push_back(tuk::rgba8(rng() & 255, rng() & 255, rng() & 255, a));
        }
        return out;
    }

    // Composes src into a pixel holding dst (both straight, premultiplied
    // by the format) at cover; returns the premultiplied bytes before and after.
    struct composed
    {
        pre before, after;
    };
    // One pixel in its own buffer. The "before" copy has to be read between copy_pixel and
    // blend_pixel, as it holds the destination after premultiplying and rounding, which is what
    // the operator really starts from. Bytes are read in r, g, b, a order, matching the format
    // used.
    composed compose(tuk::comp_op_e op, const tuk::rgba8& src, const tuk::rgba8& dst, unsigned cover)
    {
        unsigned char px[4];
        tuk::row_ptr_cache<unsigned char> rb(px, 1, 1, 4);
        tuk::pixfmt_rgba32_pre_comp pf(rb, op);
        pf.copy_pixel(0, 0, dst);
        const pre before{double(px[0]), double(px[1]), double(px[2]), double(px[3])};
        pf.blend_pixel(0, 0, src, static_cast<unsigned char>(cover));
        return {before, {double(px[0]), double(px[1]), double(px[2]), double(px[3])}};
    }

    // Uses the library's own rounded premultiply so that the reference starts from bytes. At
    // opacity 3 a channel can only be 0 to 3, and the error of that step would otherwise be
    // charged to the operator.
    pre premultiplied(const tuk::rgba8& c)
    {
        const tuk::rgba8 p = tuk::premultiply(c);
        return {double(p.r), double(p.g), double(p.b), double(p.a)};
    }

    // Composes every source over every destination at every cover, 66 * 66 * 5 = 21780 pixels per
    // operator, and compares all four channels with the unrounded reference.
    TEST(CompOps, EveryOperatorIsItsFormulaOverAGridOfOpacitiesAndCovers)
    {
        const auto colours      = grid();
        const unsigned covers[] = {255, 254, 128, 77, 1};
        std::string worst_table;
        for(int o = 0; o < tuk::end_of_comp_op_e; ++o)
        {
            const auto op = tuk::comp_op_e(o);
            double worst  = 0;
            for(const auto& src : colours)
                for(const auto& dst : colours)
                    for(unsigned cover : covers)
                    {
                        const composed got   = compose(op, src, dst, cover);
                        const pre s          = premultiplied(src);
                        const pre v          = reference(op, s, got.before);
                        const double c       = cover / 255.0;
                        // Partial cover moves the pixel from its old value towards the operator's
                        // full result by c. From 200 to a result of 0 at cover 128 this gives 200
                        // - 200 * 128 / 255, about 99.6, so a stored 100 is off by 0.4.
                        const double want[4] = {
                            got.before.r + c * (v.r - got.before.r), got.before.g + c * (v.g - got.before.g),
                            got.before.b + c * (v.b - got.before.b), got.before.a + c * (v.a - got.before.a)};
                        const double have[4] = {got.after.r, got.after.g, got.after.b, got.after.a};
                        for(int i = 0; i < 4; ++i)
                        {
                            const double e = std::fabs(have[i] - want[i]);
                            worst          = std::max(worst, e);
                            // The assertion ends the test at the first pixel more than one level
                            // off and prints its inputs. The tighter limit on worst, checked after
                            // the loops, only records a failure and lets the other operators run.
                            // It tells the two groups apart by enumeration order, so the blend
                            // modes must come after plus.
                            ASSERT_LE(e, 1.0)
                                << op_names[o] << " channel " << i << " src " << int(src.r) << ","
                                << int(src.g) << "," << int(src.b) << "," << int(src.a) << " dst "
                                << int(dst.r) << "," << int(dst.g) << "," << int(dst.b) << "," << int(dst.a)
                                << " cover " << cover << ": " << have[i] << " for " << want[i];
                        }
                        // Premultiplied stays premultiplied.
                        ASSERT_LE(std::max({got.after.r, got.after.g, got.after.b}), got.after.a)
                            << op_names[o];
                    }
            // Porter-Duff operators and plus are exactly rounded; the blend
            // modes' divisions and square root round a little before the end.
            EXPECT_LE(worst, o <= tuk::comp_op_plus ? 0.5 + 1e-9 : 0.51) << op_names[o];
            worst_table += std::string(op_names[o]) + " " + std::to_string(worst) + "\n";
        }
        // The table goes into the test report as well as to the console. It is reached only if no
        // assertion above ended the test.
        RecordProperty("worst", worst_table);
        std::printf("largest difference from the formula per operator:\n%s", worst_table.c_str());
    }

    // Clear and source replace the destination outright, so an operator applied without regard to
    // cover would wipe pixels that the shape doesn't touch. Each blending entry point used here
    // must leave the bytes identical.
    TEST(CompOps, CoverZeroLeavesEveryPixelAloneEvenForClearAndSource)
    {
        for(int o = 0; o < tuk::end_of_comp_op_e; ++o)
        {
            unsigned char px[4 * 4];
            tuk::row_ptr_cache<unsigned char> rb(px, 4, 1, 16);
            tuk::pixfmt_bgra32_pre_comp pf(rb, tuk::comp_op_e(o));
            for(int x = 0; x < 4; ++x) pf.copy_pixel(x, 0, tuk::rgba8(10, 20, 30, 40));
            // Taken after copy_pixel, so it holds the premultiplied bytes and not the straight
            // colour.
            unsigned char before[16];
            std::memcpy(before, px, 16);
            const unsigned char covers[4] = {0, 0, 0, 0};
            const tuk::rgba8 colours[4]   = {{1, 2, 3, 4}, {0, 0, 0, 0}, {255, 255, 255, 255}, {9, 9, 9, 9}};
            pf.blend_run(0, 0, 4, tuk::rgba8(200, 0, 0, 255), 0);
            pf.blend_span(0, 0, 4, tuk::rgba8(0, 0, 0, 0), covers);
            // Zero cover is given in two ways: as a list of zeros, where the trailing 255 must not
            // override it, and in the next call as a null list with a single cover of 0 for the
            // whole run.
            pf.blend_color_hspan(0, 0, 4, colours, covers, 255);
            pf.blend_color_hspan(0, 0, 4, colours, nullptr, 0);
            pf.blend_pixel(2, 0, colours[2], 0);
            EXPECT_EQ(std::memcmp(px, before, 16), 0) << op_names[o];
        }
    }

    TEST(CompOps, TransparentSourceStillActsWhereItCovers)
    {
        // src and clear with a transparent colour clear the covered pixels;
        // dst_in with it empties them; source-over leaves them.
        struct expectation
        {
            tuk::comp_op_e op;
            // Follows from the shares in reference() with as = 0. Source and clear produce alpha
            // 0, and dst_in keeps the share as, which is 0. The other three keep 1 - as = 1 of the
            // destination, hence 200.
            unsigned alpha_after;
        } cases[] = {{tuk::comp_op_src, 0},        {tuk::comp_op_clear, 0},     {tuk::comp_op_dst_in, 0},
                     {tuk::comp_op_src_over, 200}, {tuk::comp_op_dst_out, 200}, {tuk::comp_op_xor, 200}};
        for(const auto& e : cases)
        {
            unsigned char px[4 * 3];
            tuk::row_ptr_cache<unsigned char> rb(px, 3, 1, 12);
            tuk::pixfmt_argb32_pre_comp pf(rb, e.op);
            tuk::renderer_base<tuk::pixfmt_argb32_pre_comp> ren(pf);
            // Fills the row while e.op is already set. The neighbour checks expect alpha 200 for
            // every case, so the fill has to store the colour whatever the operator.
            ren.clear(tuk::rgba8(90, 80, 70, 200));
            ren.blend_run(1, 0, 1, tuk::rgba8(255, 255, 255, 0), 255);
            // This format stores alpha first, so bytes 0, 4 and 8 are the alphas of the three
            // pixels, and only the middle one was blended.
            EXPECT_EQ(px[4], e.alpha_after) << op_names[e.op];
            EXPECT_EQ(px[0], 200) << op_names[e.op]; // neighbours untouched
            EXPECT_EQ(px[8], 200) << op_names[e.op];
        }
    }

    TEST(CompOps, SourceOverMatchesThePlainPremultipliedFormat)
    {
        // The plain format rounds source-over once from the straight colour;
        // the operator format premultiplies the source first and rounds the
        // coverage step after the operator: at most 1 apart.
        const auto colours = grid();
        for(const auto& src : colours)
            for(const auto& dst : colours)
                for(unsigned cover : {255u, 100u})
                {
                    unsigned char a[4], b[4];
                    tuk::row_ptr_cache<unsigned char> ra(a, 1, 1, 4), rb(b, 1, 1, 4);
                    tuk::pixfmt_rgba32_pre plain(ra);
                    // No operator is passed, so the comparison also depends on source-over being
                    // the default.
                    tuk::pixfmt_rgba32_pre_comp comp(rb);
                    plain.copy_pixel(0, 0, dst);
                    comp.copy_pixel(0, 0, dst);
                    plain.blend_pixel(0, 0, src, static_cast<unsigned char>(cover));
                    comp.blend_pixel(0, 0, src, static_cast<unsigned char>(cover));
                    for(int i = 0; i < 4; ++i) { ASSERT_LE(std::abs(int(a[i]) - int(b[i])), 1); }
                }
    }

    TEST(CompOps, OperatorOutsideTheEnumerationIsSourceOver)
    {
        unsigned char px[4] = {0, 0, 0, 0};
        tuk::row_ptr_cache<unsigned char> rb(px, 1, 1, 4);
        // One value above the range goes through the constructor and one below it through the
        // setter, so both ways in are checked. The valid operator set last shows that the fallback
        // doesn't stick.
        tuk::pixfmt_rgba32_pre_comp pf(rb, tuk::comp_op_e(999));
        EXPECT_EQ(pf.comp_op(), tuk::comp_op_src_over);
        pf.comp_op(tuk::comp_op_e(-1));
        EXPECT_EQ(pf.comp_op(), tuk::comp_op_src_over);
        pf.comp_op(tuk::comp_op_xor);
        EXPECT_EQ(pf.comp_op(), tuk::comp_op_xor);
    }

    // ---- through the renderers and every byte order ------------------------
    using rasterizer = tuk::rasterizer_scanline_aa<1, 8>;
    using scanline   = tuk::scanline_p<unsigned char, short>;

    // Adds nothing to its base but a distinct type. Rendering code chosen for the exact scanline
    // type is therefore not chosen for this one, while the spans are stored the same way.
    template <class Scanline> struct other_scanline : Scanline
    {
    };

    // Draws two overlapping shapes on a transparent 24 by 20 picture and returns the raw bytes in
    // the order of PixFmt. The flag only decides which scanline type carries the second shape, so
    // both settings must give the same picture.
    template <class PixFmt> std::vector<unsigned char> draw_circle_over_square(tuk::comp_op_e op, bool direct)
    {
        using base  = tuk::renderer_base<PixFmt>;
        using solid = tuk::renderer_scanline_aa_solid<base>;
        std::vector<unsigned char> bytes(24 * 20 * 4, 0);
        tuk::row_ptr_cache<unsigned char> rb(bytes.data(), 24, 20, 24 * 4);
        PixFmt pf(rb);
        // The operator is changed on pf after the renderers are built over it, so the drawing
        // relies on them going through this very object.
        base ren_base(pf);
        solid ren(ren_base);
        rasterizer ras;
        // The destination: a square, source-over.
        pf.comp_op(tuk::comp_op_src_over);
        // The half-pixel corners give edge pixels a cover of one half and corner pixels one
        // quarter, so the destination already has partly transparent pixels.
        ras.add_vertex(2.5, 2.5, tuk::cmd_move_to);
        ras.add_vertex(14.5, 2.5, tuk::cmd_line_to);
        ras.add_vertex(14.5, 14.5, tuk::cmd_line_to);
        ras.add_vertex(2.5, 14.5, tuk::cmd_line_to);
        ren.color(tuk::rgba8(20, 60, 230, 210));
        scanline sl;
        tuk::render_scanlines(ras, sl, ren);
        // The source: a circle drawn with the operator, reaching the right edge.
        pf.comp_op(op);
        // A 64-sided outline centred at (15.3, 12.1) with radii 9 and 7. It spans x from 6.3 to
        // 24.3, crossing the right border at 24, and overlaps the square, so the picture has
        // pixels with source only, destination only, both and neither.
        for(int i = 0; i < 64; ++i)
        {
            const double t = i * 6.283185307179586 / 64;
            ras.add_vertex(15.3 + 9 * std::cos(t), 12.1 + 7 * std::sin(t),
                           i ? tuk::cmd_line_to : tuk::cmd_move_to);
        }
        ren.color(tuk::rgba8(240, 90, 10, 170));
        if(direct)
            tuk::render_scanlines(ras, sl, ren);
        else
        {
            other_scanline<scanline> osl;
            tuk::render_scanlines(ras, osl, ren);
        }
        return bytes;
    }

    TEST(CompOps, DirectSweepAndScanlineAgreeAndByteOrdersHoldTheSameColours)
    {
        for(int o = 0; o < tuk::end_of_comp_op_e; ++o)
        {
            const auto op          = tuk::comp_op_e(o);
            const auto rgba_direct = draw_circle_over_square<tuk::pixfmt_rgba32_pre_comp>(op, true);
            const auto rgba_swept  = draw_circle_over_square<tuk::pixfmt_rgba32_pre_comp>(op, false);
            // Exact equality, with no tolerance: the two paths must hand the same covers to the
            // same blending code.
            EXPECT_EQ(rgba_direct, rgba_swept) << op_names[o];
            const auto argb = draw_circle_over_square<tuk::pixfmt_argb32_pre_comp>(op, true);
            const auto abgr = draw_circle_over_square<tuk::pixfmt_abgr32_pre_comp>(op, true);
            const auto bgra = draw_circle_over_square<tuk::pixfmt_bgra32_pre_comp>(op, true);
            for(size_t i = 0; i < rgba_direct.size(); i += 4)
            {
                // p holds r, g, b, a. The other pictures are compared through their own positions:
                // alpha first and then red in argb, alpha first and then blue in abgr, blue first
                // and alpha last in bgra.
                const unsigned char* p = &rgba_direct[i];
                ASSERT_EQ(argb[i + 0], p[3]);
                ASSERT_EQ(argb[i + 1], p[0]);
                ASSERT_EQ(argb[i + 3], p[2]);
                ASSERT_EQ(abgr[i + 0], p[3]);
                ASSERT_EQ(abgr[i + 1], p[2]);
                ASSERT_EQ(abgr[i + 3], p[0]);
                ASSERT_EQ(bgra[i + 0], p[2]);
                ASSERT_EQ(bgra[i + 2], p[0]);
                ASSERT_EQ(bgra[i + 3], p[3]);
            }
            // Outside both shapes nothing was touched, for every operator:
            // pixel (22, 1) lies right of the square and above the circle.
            const size_t far = (1 * 24 + 22) * 4;
            // The buffer starts at zero, so a nonzero alpha here would mean that something was
            // drawn outside the shapes.
            EXPECT_EQ(rgba_direct[far + 3], 0) << op_names[o];
        }
        // Source-over through the operator format is the plain format's
        // picture within one level.
        struct plain_as_comp : tuk::pixfmt_rgba32_pre
        {
            using tuk::pixfmt_rgba32_pre::pixfmt_rgba32_pre;
            // draw_circle_over_square sets an operator on its format, which the plain one lacks.
            // This setter satisfies the template and ignores its argument, so the type is only
            // meaningful when source-over is requested.
            void comp_op(tuk::comp_op_e) {}
        };
        const auto plain = draw_circle_over_square<plain_as_comp>(tuk::comp_op_src_over, true);
        const auto comp  = draw_circle_over_square<tuk::pixfmt_rgba32_pre_comp>(tuk::comp_op_src_over, true);
        for(size_t i = 0; i < plain.size(); ++i) ASSERT_LE(std::abs(int(plain[i]) - int(comp[i])), 1) << i;
    }

#if TUK_TEST_CAIRO
    cairo_operator_t cairo_op(tuk::comp_op_e op)
    {
        // Indexed by the enumeration value, in the same order as op_names, and to be kept in step
        // with it. An entry left out at the end would become zero, which is Cairo's clear
        // operator.
        const cairo_operator_t table[tuk::end_of_comp_op_e] = {
            CAIRO_OPERATOR_CLEAR,       CAIRO_OPERATOR_SOURCE,
            CAIRO_OPERATOR_DEST,        CAIRO_OPERATOR_OVER,
            CAIRO_OPERATOR_DEST_OVER,   CAIRO_OPERATOR_IN,
            CAIRO_OPERATOR_DEST_IN,     CAIRO_OPERATOR_OUT,
            CAIRO_OPERATOR_DEST_OUT,    CAIRO_OPERATOR_ATOP,
            CAIRO_OPERATOR_DEST_ATOP,   CAIRO_OPERATOR_XOR,
            CAIRO_OPERATOR_ADD,         CAIRO_OPERATOR_MULTIPLY,
            CAIRO_OPERATOR_SCREEN,      CAIRO_OPERATOR_OVERLAY,
            CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,
            CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
            CAIRO_OPERATOR_HARD_LIGHT,  CAIRO_OPERATOR_SOFT_LIGHT,
            CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
            CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION,
            CAIRO_OPERATOR_HSL_COLOR,   CAIRO_OPERATOR_HSL_LUMINOSITY};
        return table[op];
    }

    // Every operator on the whole grid at full cover, in one row of pixels
    // per destination: Cairo paints a row of sources over a row of
    // destinations, tuk composes the same premultiplied bytes.
    TEST(CompOps, EveryOperatorAgreesWithCairoOnTheSamePremultipliedPixels)
    {
        const auto colours = grid();
        const int n        = int(colours.size());
        // Both round to bytes in steps of their own: one level apart at most.
        std::string table;
        for(int o = 0; o < tuk::end_of_comp_op_e; ++o)
        {
            const auto op        = tuk::comp_op_e(o);
            // Column x holds source x and row y holds destination y, so one paint covers all 66 *
            // 66 pairs. Both surfaces are created anew for each operator and released at the end
            // of the loop body.
            cairo_surface_t* src = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n);
            cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n);
            std::vector<unsigned char> ours(size_t(n) * n * 4);
            tuk::row_ptr_cache<unsigned char> rb(ours.data(), unsigned(n), unsigned(n), n * 4);
            tuk::pixfmt_bgra32_pre_comp pf(rb, op);
            // Cairo requires a flush before its pixels are touched directly, and a mark_dirty
            // after they are changed, so that it doesn't work from stale contents.
            cairo_surface_flush(src);
            cairo_surface_flush(dst);
            unsigned char* sp = cairo_image_surface_get_data(src);
            unsigned char* dp = cairo_image_surface_get_data(dst);
            // Cairo chooses its own row length, so its rows are addressed by stride, while ours is
            // packed at n * 4 bytes. One stride serves both surfaces because they share format and
            // width.
            const int stride  = cairo_image_surface_get_stride(src);
            for(int y = 0; y < n; ++y)
                for(int x = 0; x < n; ++x)
                {
                    // Native 32-bit words A R G B: tuk's B, G, R, A on this machine.
                    tuk::row_ptr_cache<unsigned char> one_s(sp + y * stride + 4 * x, 1, 1, 4);
                    tuk::row_ptr_cache<unsigned char> one_d(dp + y * stride + 4 * x, 1, 1, 4);
                    // The library's plain format writes Cairo's inputs too, so both sides start
                    // from the same premultiply rounding and differ only in the operator.
                    tuk::pixfmt_bgra32_pre(one_s).copy_pixel(0, 0, colours[size_t(x)]);
                    tuk::pixfmt_bgra32_pre(one_d).copy_pixel(0, 0, colours[size_t(y)]);
                    pf.copy_pixel(x, y, colours[size_t(y)]);
                }
            cairo_surface_mark_dirty(src);
            cairo_surface_mark_dirty(dst);
            // Takes the straight colours, with a null cover list and a cover of 255, and blends a
            // whole row of sources over the destination of that row.
            for(int y = 0; y < n; ++y) pf.blend_color_hspan(0, y, unsigned(n), colours.data(), nullptr, 255);
            cairo_t* cr = cairo_create(dst);
            cairo_set_operator(cr, cairo_op(op));
            cairo_set_source_surface(cr, src, 0, 0);
            cairo_paint(cr);
            // The context is finished and the surface flushed before dp is read again, so the
            // painted result has reached memory.
            cairo_destroy(cr);
            cairo_surface_flush(dst);
            int worst = 0;
            for(int y = 0; y < n; ++y)
                for(int x = 0; x < n; ++x)
                    for(int i = 0; i < 4; ++i)
                    {
                        // dp belongs to the surface, so this comparison has to come before dst is
                        // destroyed. The expectation comes after both releases and doesn't end the
                        // test, so every operator gets its line in the table.
                        const int theirs = dp[y * stride + 4 * x + i];
                        const int mine   = ours[size_t(y * n + x) * 4 + size_t(i)];
                        worst            = std::max(worst, std::abs(theirs - mine));
                    }
            cairo_surface_destroy(src);
            cairo_surface_destroy(dst);
            EXPECT_LE(worst, 1) << op_names[o];
            table += std::string(op_names[o]) + " " + std::to_string(worst) + "\n";
        }
        RecordProperty("cairo", table);
        std::printf("largest difference from Cairo per operator:\n%s", table.c_str());
    }
#else
    // Keeps the same test name in builds without Cairo, so it shows up as skipped instead of
    // disappearing from the results.
    TEST(CompOps, EveryOperatorAgreesWithCairoOnTheSamePremultipliedPixels)
    {
        GTEST_SKIP() << "built without Cairo";
    }
#endif
}
