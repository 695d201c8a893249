/// \file
/// The library's own elementary functions. Every angle, length and power that
/// reaches a pixel is computed through these instead of the C library's, so
/// that a picture does not depend on which C library the program runs on.
/// They are compiled once, inside the library, with the library's
/// floating-point settings; inline code in headers calls them rather than
/// std::sin and friends.
#ifndef TUK_MATH_H
#define TUK_MATH_H

namespace tuk
{
    namespace math
    {
        /// Sine of an angle in radians.
        double sin(double a);
        /// Cosine of an angle in radians.
        double cos(double a);
        /// Sine and cosine of one angle in radians, in one call.
        void sincos(double a, double* s, double* c);
        /// The angle of the vector (x, y) in radians, in [-pi, pi].
        double atan2(double y, double x);
        /// The arc cosine in radians, in [0, pi]; the argument is clamped to [-1, 1].
        double acos(double x);
        /// The arc sine in radians, in [-pi/2, pi/2]; the argument is clamped to [-1, 1].
        double asin(double x);
        /// e raised to x.
        double exp(double x);
        /// The natural logarithm of x.
        double log(double x);
        /// x raised to y.
        double pow(double x, double y);
        /// The length of (x, y) without overflow or underflow in between.
        double hypot(double x, double y);
    }
}

#endif
