// The conversion of a colour channel from 0..1 to a byte, compiled once
// inside the library (without fused multiply-adds): inline in a user's code,
// v * 255 + 0.5 fused into one rounding could give the neighbouring byte for
// a channel just below a half.
#include "tuk_color_rgba.h"

namespace tuk
{
    unsigned char rgba8::from_double(double v)
    {
        if(!(v > 0.0)) return 0; // also NaN
        if(v >= 1.0) return 255;
        return (unsigned char)(unsigned)(v * 255.0 + 0.5);
    }
}
