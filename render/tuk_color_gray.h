/// \file
/// The gray colour: gray8, a value and an opacity of one byte each, the
/// colour type of the one-byte pixel format (alpha masks, gray pictures).
#ifndef TUK_COLOR_GRAY_H
#define TUK_COLOR_GRAY_H

#include "tuk_color_rgba.h"

namespace tuk
{
    /// A gray value and an opacity, 0 to 255 each (a = 255 opaque).
    struct gray8
    {
        unsigned char v = 0; ///< value: 0 black (or nothing, in a mask), 255 white (fully covered)
        unsigned char a = 0; ///< opacity: 255 opaque, 0 transparent

        /// Transparent black.
        gray8() = default;
        /// Each part keeps its low 8 bits.
        gray8(unsigned v_, unsigned a_ = 255) :
                v(static_cast<unsigned char>(v_)), a(static_cast<unsigned char>(a_))
        {
        }
        /// The luminance of c with weights 0.2126, 0.7152, 0.0722 (in 1/256ths:
        /// 54, 183, 19, which sum to 256 so white stays 255), opacity kept.
        explicit gray8(const rgba8& c) :
                v(static_cast<unsigned char>((54u * c.r + 183u * c.g + 19u * c.b + 128u) >> 8)), a(c.a)
        {
        }
    };
}

#endif
