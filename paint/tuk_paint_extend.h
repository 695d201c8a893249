/// \file
/// Extend modes of the paints: what a gradient shows beyond its ends and an
/// image beyond its edges; and the paints' shared floating-point steps.
#ifndef TUK_PAINT_EXTEND_H
#define TUK_PAINT_EXTEND_H

namespace tuk
{
    /// What a paint shows outside its own extent.
    enum class extend_mode
    {
        pad,     ///< the nearest end (gradient) or edge pixel (image) continues outward
        repeat,  ///< the paint repeats with its period
        reflect, ///< the paint repeats mirrored every other period
        none     ///< transparent outside (images only; a gradient treats it as pad)
    };

    namespace detail
    {
        // The paints' floating-point steps with a sum of products, compiled
        // inside the library (tuk_paint_arithmetic.cpp): inline, a user's
        // compiler could fuse them into multiply-adds, and a pixel whose
        // table index or sample point lies on a rounding boundary would take
        // the neighbouring colour on one machine and not on another.
        //
        // a * b + c, the product rounded first.
        double product_plus(double a, double b, double c);
        // a * b + c * d + e, each product rounded, summed from the left.
        double products_plus(double a, double b, double c, double d, double e);
        // a * b - c * d, each product rounded.
        double product_difference(double a, double b, double c, double d);
    }
}

#endif
