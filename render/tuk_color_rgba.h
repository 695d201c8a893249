/// \file
/// Colours: rgba_d, four doubles in 0..1 in which callers write colours, and
/// rgba8, four bytes (a = 255 opaque) in which pixels are blended. An rgba8
/// handed to a renderer is straight (not premultiplied) in every pixel
/// format; the premultiplied formats premultiply it themselves. The byte
/// arithmetic every format shares (products of two bytes scaled back to a
/// byte, exactly rounded) is in color_math below.
#ifndef TUK_COLOR_RGBA_H
#define TUK_COLOR_RGBA_H

namespace tuk
{
    /// A colour of four doubles, each 0 to 1, in which callers write colours.
    struct rgba_d
    {
        double r = 0.0; ///< red, 0 to 1
        double g = 0.0; ///< green, 0 to 1
        double b = 0.0; ///< blue, 0 to 1
        double a = 0.0; ///< opacity: 1 opaque, 0 transparent

        /// Transparent black, (0, 0, 0, 0).
        rgba_d() = default;
        /// The colour (r_, g_, b_) with opacity a_, each 0 to 1.
        rgba_d(double r_, double g_, double b_, double a_ = 1.0) : r(r_), g(g_), b(b_), a(a_) {}
    };

    /// A colour of four bytes, 0 to 255 each, in which pixels are blended.
    struct rgba8
    {
        unsigned char r = 0; ///< red, 0 to 255
        unsigned char g = 0; ///< green, 0 to 255
        unsigned char b = 0; ///< blue, 0 to 255
        unsigned char a = 0; ///< opacity: 255 opaque, 0 transparent

        /// Transparent black, (0, 0, 0, 0).
        rgba8() = default;

        /// Each channel keeps its low 8 bits.
        rgba8(unsigned r_, unsigned g_, unsigned b_, unsigned a_ = 255) :
                r(static_cast<unsigned char>(r_)), g(static_cast<unsigned char>(g_)),
                b(static_cast<unsigned char>(b_)), a(static_cast<unsigned char>(a_))
        {
        }

        /// Channel by channel truncate(v * 255 + 0.5). A channel outside 0..1
        /// saturates to 0 or 255 and NaN gives 0: converting such values
        /// literally would wrap around or, far outside, be undefined.
        rgba8(const rgba_d& c) :
                r(from_double(c.r)), g(from_double(c.g)), b(from_double(c.b)), a(from_double(c.a))
        {
        }

        /// One channel 0..1 as a byte: truncate(v * 255 + 0.5), saturated, NaN 0.
        /// Compiled inside the library, so that no user's flags fuse v * 255 + 0.5.
        static unsigned char from_double(double v);
    };

    /// Exactly rounded byte arithmetic shared by the pixel formats.
    namespace color_math
    {
        /// The byte 255 stands for 1: a coverage times an opacity is at most 255 * 255.
        constexpr unsigned full   = 255;
        constexpr unsigned full_2 = full * full; ///< 1 in the product of two bytes
        constexpr unsigned half_2 = full_2 / 2;  ///< 65025 is odd: no quotient ends in one half

        /// round(a * b / 255) for a, b in 0..255.
        constexpr unsigned mul255(unsigned a, unsigned b)
        {
            const unsigned t = a * b + 128;
            return (t + (t >> 8)) >> 8;
        }
        /// round(v / 65025) for v in 0..255 * 65025: a sum of products of three bytes back to a byte.
        constexpr unsigned div65025(unsigned v) { return (v + half_2) / full_2; }
        /// round(v * 255 / a) saturated to 255, for a in 1..255: a premultiplied channel made straight.
        constexpr unsigned div_alpha(unsigned v, unsigned a)
        {
            const unsigned q = (v * full + a / 2) / a;
            return q > full ? full : q;
        }
        /// A byte from a value taken through bytes.
        constexpr unsigned char to_byte(unsigned v) { return static_cast<unsigned char>(v); }
    }

    /// The premultiplied form of a straight colour: each channel times a, rounded.
    inline rgba8 premultiply(const rgba8& c)
    {
        using namespace color_math;
        return rgba8(mul255(c.r, c.a), mul255(c.g, c.a), mul255(c.b, c.a), c.a);
    }

    /// The straight form of a premultiplied colour (channels above a saturate;
    /// a = 0 gives transparent black). premultiply(unpremultiply(p)) == p for
    /// every valid premultiplied p (channels at most a).
    inline rgba8 unpremultiply(const rgba8& p)
    {
        using namespace color_math;
        if(p.a == 0) return rgba8(0, 0, 0, 0);
        return rgba8(div_alpha(p.r, p.a), div_alpha(p.g, p.a), div_alpha(p.b, p.a), p.a);
    }
}

#endif
