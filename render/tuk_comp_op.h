/// \file
/// Compositing operators: the Porter-Duff operators, plus, and the blend
/// modes of W3C Compositing and Blending Level 1, on premultiplied
/// colour. Each operator is a small struct whose apply() takes a source and a
/// destination pixel of premultiplied bytes and gives the result as bytes
/// times 255 (products of two bytes, 255 * 255 = 1), so that the coverage
/// step after it rounds only once: at coverage c the stored byte is
/// round(dst + c (op - dst)).
///
/// With premultiplied source s (opacity sa) and destination d (opacity da):
/// a Porter-Duff operator is s Fa + d Fb; a blend mode is
/// s (1 - da) + d (1 - sa) + sa da B(d / da, s / sa) with opacity
/// sa + da - sa da, where sa da B is written in premultiplied terms. All
/// arithmetic is in integers (64-bit where products of four bytes meet), so
/// the bytes are the same on every machine; the one square root (soft light)
/// is std::sqrt, which is exactly rounded everywhere.
#ifndef TUK_COMP_OP_H
#define TUK_COMP_OP_H

#include <cmath>
#include <cstdint>

namespace tuk
{
    /// The compositing operators, Porter-Duff first, then plus, then the blend modes.
    enum comp_op_e
    {
        comp_op_clear,       ///< nothing: transparent black
        comp_op_src,         ///< the source replaces the destination
        comp_op_dst,         ///< the destination is kept
        comp_op_src_over,    ///< source over destination (the default)
        comp_op_dst_over,    ///< destination over source
        comp_op_src_in,      ///< source where the destination is
        comp_op_dst_in,      ///< destination where the source is
        comp_op_src_out,     ///< source where the destination is not
        comp_op_dst_out,     ///< destination where the source is not
        comp_op_src_atop,    ///< source inside the destination, over it
        comp_op_dst_atop,    ///< destination inside the source, over it
        comp_op_xor,         ///< source and destination where the other is not
        comp_op_plus,        ///< the sum, saturated (lighter)
        comp_op_multiply,    ///< product of the colours
        comp_op_screen,      ///< complement of the product of the complements
        comp_op_overlay,     ///< multiply or screen by the destination's colour
        comp_op_darken,      ///< the darker colour per channel
        comp_op_lighten,     ///< the lighter colour per channel
        comp_op_color_dodge, ///< brightens the destination by the source
        comp_op_color_burn,  ///< darkens the destination by the source
        comp_op_hard_light,  ///< multiply or screen by the source's colour
        comp_op_soft_light,  ///< darkens or lightens softly by the source's colour
        comp_op_difference,  ///< absolute difference of the colours
        comp_op_exclusion,   ///< like difference, with lower contrast
        comp_op_hue,         ///< the source's hue, the destination's saturation and luminosity
        comp_op_saturation,  ///< the source's saturation, the destination's hue and luminosity
        comp_op_color,       ///< the source's hue and saturation, the destination's luminosity
        comp_op_luminosity,  ///< the source's luminosity, the destination's hue and saturation
        end_of_comp_op_e     ///< the number of operators
    };

    /// The operators' arithmetic, shared by the compositing pixel formats.
    namespace comp_math
    {
        /// A premultiplied pixel, bytes 0..255, channels at most a.
        struct pixel
        {
            unsigned r; ///< red times opacity, 0..a
            unsigned g; ///< green times opacity, 0..a
            unsigned b; ///< blue times opacity, 0..a
            unsigned a; ///< opacity, 0..255
        };
        /// A result in bytes times 255 (65025 = 1), channels at most a.
        struct wide
        {
            unsigned r; ///< red, 0..a
            unsigned g; ///< green, 0..a
            unsigned b; ///< blue, 0..a
            unsigned a; ///< opacity, 0..65025
        };

        constexpr unsigned one = 255; ///< the byte that stands for 1

        /// round(n / d) for d > 0, n of either sign.
        constexpr std::int64_t div_round(std::int64_t n, std::int64_t d)
        {
            return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
        }

        /// Opacity of every blend mode (and of source-over): sa + da - sa da.
        constexpr unsigned union_alpha(const pixel& s, const pixel& d)
        {
            return s.a * one + d.a * (one - s.a);
        }

        /// A separable blend mode from its term sa da B(Cb, Cs) per channel, f(s, d, sa, da).
        template <class F> wide separable(const pixel& s, const pixel& d, F f)
        {
            auto ch = [&](unsigned sc, unsigned dc)
            {
                const std::int64_t v =
                    std::int64_t(sc) * (one - d.a) + std::int64_t(dc) * (one - s.a) +
                    f(std::int64_t(sc), std::int64_t(dc), std::int64_t(s.a), std::int64_t(d.a));
                return v;
            };
            const unsigned a = union_alpha(s, d);
            auto clamp = [a](std::int64_t v) { return v < 0 ? 0u : v > std::int64_t(a) ? a : unsigned(v); };
            return {clamp(ch(s.r, d.r)), clamp(ch(s.g, d.g)), clamp(ch(s.b, d.b)), a};
        }

        /// A colour of three channels scaled by 100 (so that luminosity, with
        /// weights 0.30, 0.59, 0.11, stays exact to 1/100 of a unit).
        struct rgb100
        {
            std::int64_t c[3]; ///< red, green, blue
        };

        /// Luminosity 0.30 r + 0.59 g + 0.11 b, rounded.
        inline std::int64_t lum(const rgb100& v)
        {
            return div_round(30 * v.c[0] + 59 * v.c[1] + 11 * v.c[2], 100);
        }
        /// Saturation: largest channel minus smallest.
        inline std::int64_t sat(const rgb100& v)
        {
            std::int64_t hi = v.c[0], lo = v.c[0];
            for(int i = 1; i < 3; ++i)
            {
                if(v.c[i] > hi) hi = v.c[i];
                if(v.c[i] < lo) lo = v.c[i];
            }
            return hi - lo;
        }
        /// Brings the channels into 0..bound keeping the luminosity (ClipColor with 1 = bound).
        inline rgb100 clip_color(rgb100 v, std::int64_t bound)
        {
            const std::int64_t l = lum(v);
            std::int64_t lo = v.c[0], hi = v.c[0];
            for(int i = 1; i < 3; ++i)
            {
                if(v.c[i] > hi) hi = v.c[i];
                if(v.c[i] < lo) lo = v.c[i];
            }
            if(lo < 0 && l > lo)
                for(auto& c : v.c) c = l + div_round((c - l) * l, l - lo);
            if(hi > bound && hi > l)
                for(auto& c : v.c) c = l + div_round((c - l) * (bound - l), hi - l);
            return v;
        }
        /// The colour v moved to luminosity l, clipped into 0..bound (SetLum).
        inline rgb100 set_lum(rgb100 v, std::int64_t l, std::int64_t bound)
        {
            const std::int64_t shift = l - lum(v);
            for(auto& c : v.c) c += shift;
            return clip_color(v, bound);
        }
        /// The colour v with saturation s, hue kept (SetSat).
        inline rgb100 set_sat(rgb100 v, std::int64_t s)
        {
            int hi = 0, lo = 0;
            for(int i = 1; i < 3; ++i)
            {
                if(v.c[i] > v.c[hi]) hi = i;
                if(v.c[i] < v.c[lo]) lo = i;
            }
            if(hi == lo) // all three equal
            {
                v.c[0] = v.c[1] = v.c[2] = 0;
                return v;
            }
            const int mid        = 3 - hi - lo;
            const std::int64_t r = v.c[hi] - v.c[lo];
            v.c[mid]             = div_round((v.c[mid] - v.c[lo]) * s, r);
            v.c[hi]              = s;
            v.c[lo]              = 0;
            return v;
        }

        /// A non-separable blend mode: B gives sa da B(Cb, Cs) from the source
        /// and destination colours scaled to sa da (S = s da, D = d sa) and
        /// the bound sa da, all times 100.
        template <class B> wide non_separable(const pixel& s, const pixel& d, B blend)
        {
            const rgb100 src{{100 * std::int64_t(s.r) * d.a, 100 * std::int64_t(s.g) * d.a,
                              100 * std::int64_t(s.b) * d.a}};
            const rgb100 dst{{100 * std::int64_t(d.r) * s.a, 100 * std::int64_t(d.g) * s.a,
                              100 * std::int64_t(d.b) * s.a}};
            const std::int64_t bound = 100 * std::int64_t(s.a) * d.a;
            const rgb100 f           = blend(src, dst, bound);
            const unsigned a         = union_alpha(s, d);
            auto ch                  = [&](unsigned sc, unsigned dc, std::int64_t fc)
            {
                const std::int64_t v =
                    std::int64_t(sc) * (one - d.a) + std::int64_t(dc) * (one - s.a) + div_round(fc, 100);
                return v < 0 ? 0u : v > std::int64_t(a) ? a : unsigned(v);
            };
            return {ch(s.r, d.r, f.c[0]), ch(s.g, d.g, f.c[1]), ch(s.b, d.b, f.c[2]), a};
        }

        /// Porter-Duff: s Fa + d Fb with the factors given in bytes.
        inline wide porter_duff(const pixel& s, const pixel& d, unsigned fa, unsigned fb)
        {
            return {s.r * fa + d.r * fb, s.g * fa + d.g * fb, s.b * fa + d.b * fb, s.a * fa + d.a * fb};
        }
    }

    /// One operator per comp_op_e: apply(s, d) is the result in bytes times 255.
    template <comp_op_e Op> struct comp_op_rgba;

    /// Transparent black.
    template <> struct comp_op_rgba<comp_op_clear>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel&, const comp_math::pixel&)
        {
            return {0, 0, 0, 0};
        }
    };
    /// Fa = 1, Fb = 0.
    template <> struct comp_op_rgba<comp_op_src>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, comp_math::one, 0);
        }
    };
    /// Fa = 0, Fb = 1.
    template <> struct comp_op_rgba<comp_op_dst>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, 0, comp_math::one);
        }
    };
    /// Fa = 1, Fb = 1 - sa.
    template <> struct comp_op_rgba<comp_op_src_over>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, comp_math::one, comp_math::one - s.a);
        }
    };
    /// Fa = 1 - da, Fb = 1.
    template <> struct comp_op_rgba<comp_op_dst_over>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, comp_math::one - d.a, comp_math::one);
        }
    };
    /// Fa = da, Fb = 0.
    template <> struct comp_op_rgba<comp_op_src_in>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, d.a, 0);
        }
    };
    /// Fa = 0, Fb = sa.
    template <> struct comp_op_rgba<comp_op_dst_in>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, 0, s.a);
        }
    };
    /// Fa = 1 - da, Fb = 0.
    template <> struct comp_op_rgba<comp_op_src_out>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, comp_math::one - d.a, 0);
        }
    };
    /// Fa = 0, Fb = 1 - sa.
    template <> struct comp_op_rgba<comp_op_dst_out>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, 0, comp_math::one - s.a);
        }
    };
    /// Fa = da, Fb = 1 - sa.
    template <> struct comp_op_rgba<comp_op_src_atop>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, d.a, comp_math::one - s.a);
        }
    };
    /// Fa = 1 - da, Fb = sa.
    template <> struct comp_op_rgba<comp_op_dst_atop>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, comp_math::one - d.a, s.a);
        }
    };
    /// Fa = 1 - da, Fb = 1 - sa.
    template <> struct comp_op_rgba<comp_op_xor>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::porter_duff(s, d, comp_math::one - d.a, comp_math::one - s.a);
        }
    };
    /// min(s + d, 1) per channel.
    template <> struct comp_op_rgba<comp_op_plus>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            auto sum = [](unsigned a, unsigned b)
            { return (a + b > comp_math::one ? comp_math::one : a + b) * comp_math::one; };
            return {sum(s.r, d.r), sum(s.g, d.g), sum(s.b, d.b), sum(s.a, d.a)};
        }
    };
    /// B = Cs Cb.
    template <> struct comp_op_rgba<comp_op_multiply>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(
                s, d, [](std::int64_t sc, std::int64_t dc, std::int64_t, std::int64_t) { return sc * dc; });
        }
    };
    /// B = Cs + Cb - Cs Cb.
    template <> struct comp_op_rgba<comp_op_screen>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(s, d,
                                        [](std::int64_t sc, std::int64_t dc, std::int64_t sa, std::int64_t da)
                                        { return sc * da + dc * sa - sc * dc; });
        }
    };
    /// Hard light with source and destination exchanged.
    template <> struct comp_op_rgba<comp_op_overlay>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(
                s, d,
                [](std::int64_t sc, std::int64_t dc, std::int64_t sa, std::int64_t da)
                { return 2 * dc <= da ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc); });
        }
    };
    /// B = min(Cs, Cb).
    template <> struct comp_op_rgba<comp_op_darken>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(s, d,
                                        [](std::int64_t sc, std::int64_t dc, std::int64_t sa, std::int64_t da)
                                        { return sc * da < dc * sa ? sc * da : dc * sa; });
        }
    };
    /// B = max(Cs, Cb).
    template <> struct comp_op_rgba<comp_op_lighten>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(s, d,
                                        [](std::int64_t sc, std::int64_t dc, std::int64_t sa, std::int64_t da)
                                        { return sc * da > dc * sa ? sc * da : dc * sa; });
        }
    };
    /// B = 0 if Cb = 0, 1 if Cs = 1, else min(1, Cb / (1 - Cs)).
    template <> struct comp_op_rgba<comp_op_color_dodge>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(s, d,
                                        [](std::int64_t sc, std::int64_t dc, std::int64_t sa, std::int64_t da)
                                        {
                                            if(dc == 0) return std::int64_t(0);
                                            if(sc >= sa) return sa * da;
                                            const std::int64_t q =
                                                comp_math::div_round(dc * sa * sa, sa - sc);
                                            return q < sa * da ? q : sa * da;
                                        });
        }
    };
    /// B = 1 if Cb = 1, 0 if Cs = 0, else 1 - min(1, (1 - Cb) / Cs).
    template <> struct comp_op_rgba<comp_op_color_burn>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(s, d,
                                        [](std::int64_t sc, std::int64_t dc, std::int64_t sa, std::int64_t da)
                                        {
                                            if(dc >= da) return sa * da;
                                            if(sc == 0) return std::int64_t(0);
                                            const std::int64_t q =
                                                comp_math::div_round((da - dc) * sa * sa, sc);
                                            return q < sa * da ? sa * da - q : std::int64_t(0);
                                        });
        }
    };
    /// B = multiply(Cb, 2 Cs) if Cs <= 1/2, else screen(Cb, 2 Cs - 1).
    template <> struct comp_op_rgba<comp_op_hard_light>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(
                s, d,
                [](std::int64_t sc, std::int64_t dc, std::int64_t sa, std::int64_t da)
                { return 2 * sc <= sa ? 2 * sc * dc : sa * da - 2 * (da - dc) * (sa - sc); });
        }
    };
    /// B = Cb - (1 - 2 Cs) Cb (1 - Cb) if Cs <= 1/2, else Cb + (2 Cs - 1) (D(Cb) - Cb),
    /// D(x) = ((16 x - 12) x + 4) x for x <= 1/4, else sqrt(x).
    template <> struct comp_op_rgba<comp_op_soft_light>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(
                s, d,
                [](std::int64_t sc, std::int64_t dc, std::int64_t sa, std::int64_t da)
                {
                    if(da == 0) return std::int64_t(0); // dc = 0 too: B is multiplied by da
                    if(2 * sc <= sa)
                        return sa * dc - comp_math::div_round((sa - 2 * sc) * dc * (da - dc), da);
                    if(4 * dc <= da)
                    {
                        // da D(Cb) - dc = dc (16 dc^2 - 12 dc da + 4 da^2) / da^2 - dc
                        const std::int64_t n =
                            dc * (16 * dc * dc - 12 * dc * da + 4 * da * da) - dc * da * da;
                        return sa * dc + comp_math::div_round((2 * sc - sa) * n, da * da);
                    }
                    // da sqrt(Cb) = sqrt(dc da), taken in 1/4096 units.
                    const std::int64_t root = std::llround(std::sqrt(double(dc * da)) * 4096.0);
                    return sa * dc + comp_math::div_round((2 * sc - sa) * (root - 4096 * dc), 4096);
                });
        }
    };
    /// B = |Cs - Cb|.
    template <> struct comp_op_rgba<comp_op_difference>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(s, d,
                                        [](std::int64_t sc, std::int64_t dc, std::int64_t sa, std::int64_t da)
                                        {
                                            const std::int64_t v = sc * da - dc * sa;
                                            return v < 0 ? -v : v;
                                        });
        }
    };
    /// B = Cs + Cb - 2 Cs Cb.
    template <> struct comp_op_rgba<comp_op_exclusion>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            return comp_math::separable(s, d,
                                        [](std::int64_t sc, std::int64_t dc, std::int64_t sa, std::int64_t da)
                                        { return sc * da + dc * sa - 2 * sc * dc; });
        }
    };
    /// B = SetLum(SetSat(Cs, Sat(Cb)), Lum(Cb)).
    template <> struct comp_op_rgba<comp_op_hue>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            using namespace comp_math;
            return non_separable(s, d,
                                 [](const rgb100& cs, const rgb100& cb, std::int64_t bound)
                                 { return set_lum(set_sat(cs, sat(cb)), lum(cb), bound); });
        }
    };
    /// B = SetLum(SetSat(Cb, Sat(Cs)), Lum(Cb)).
    template <> struct comp_op_rgba<comp_op_saturation>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            using namespace comp_math;
            return non_separable(s, d,
                                 [](const rgb100& cs, const rgb100& cb, std::int64_t bound)
                                 { return set_lum(set_sat(cb, sat(cs)), lum(cb), bound); });
        }
    };
    /// B = SetLum(Cs, Lum(Cb)).
    template <> struct comp_op_rgba<comp_op_color>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            using namespace comp_math;
            return non_separable(s, d,
                                 [](const rgb100& cs, const rgb100& cb, std::int64_t bound)
                                 { return set_lum(cs, lum(cb), bound); });
        }
    };
    /// B = SetLum(Cb, Lum(Cs)).
    template <> struct comp_op_rgba<comp_op_luminosity>
    {
        /// The result.
        static comp_math::wide apply(const comp_math::pixel& s, const comp_math::pixel& d)
        {
            using namespace comp_math;
            return non_separable(s, d,
                                 [](const rgb100& cs, const rgb100& cb, std::int64_t bound)
                                 { return set_lum(cb, lum(cs), bound); });
        }
    };
}

#endif
