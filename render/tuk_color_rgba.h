/// \file
/// Colours: rgba_d, four doubles in 0..1 in which callers write colours, and
/// rgba8, four bytes (a = 255 opaque) in which pixels are blended.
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
        static unsigned char from_double(double v)
        {
            if(!(v > 0.0)) return 0; // also NaN
            if(v >= 1.0) return 255;
            return static_cast<unsigned char>(static_cast<unsigned>(v * 255.0 + 0.5));
        }
    };
}

#endif
