// The rasterizer's floating-point steps that must not depend on the
// flags of the program that includes its header: compiled here once,
// without fused multiply-adds.
#include "tuk_rasterizer_scanline_aa.h"

namespace tuk
{
    namespace detail
    {
        double clip_point(double a, double t, double d) { return a + t * d; }

        int gamma_entry(double v, int mask)
        {
            const double level = v * mask + 0.5;
            return !(level > 0.0) ? 0 : level >= mask ? mask : int(level);
        }
    }
}
