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
    /// The library's elementary functions: the same bits on every compiler,
    /// processor and the browser.
    ///
    /// Each is a fixed sequence of IEEE double operations (additions,
    /// multiplications, divisions and square roots, all correctly rounded)
    /// compiled inside the library without contraction into fused
    /// multiply-adds, so its result does not depend on the C library, the
    /// compiler, its optimisation level or the processor. Every result lies
    /// within 1 ulp of the exact value (measured against long double over
    /// each whole domain; the tests print the largest errors, between 0.5
    /// and 0.8 ulp); they are not always the correctly rounded value, and so
    /// need not equal the C library's in the last bit.
    ///
    /// NaN arguments give NaN except where the C standard's annex F says
    /// otherwise (pow(x, 0) and pow(1, y) are 1, hypot of an infinity is
    /// infinite); infinities and zeros behave as that annex says, including
    /// the signs of zero results and atan2's quadrants. asin and acos clamp
    /// their argument to [-1, 1] instead of returning NaN outside it.
    ///
    /// They need double arithmetic evaluated in double: on 32-bit x86 the
    /// library must be built for SSE2 (-msse2 -mfpmath=sse); the x87 unit's
    /// extended precision is refused at compile time.
    namespace math
    {
        /// Sine of an angle in radians; NaN for infinities. Exact argument
        /// reduction for every finite angle.
        double sin(double a);
        /// Cosine of an angle in radians; NaN for infinities.
        double cos(double a);
        /// Sine and cosine of one angle in radians, in one call; the same
        /// bits as sin(a) and cos(a).
        void sincos(double a, double* s, double* c);
        /// The angle of the vector (x, y) in radians, in [-pi, pi].
        double atan2(double y, double x);
        /// The arc cosine in radians, in [0, pi]; the argument is clamped to [-1, 1].
        double acos(double x);
        /// The arc sine in radians, in [-pi/2, pi/2]; the argument is clamped to [-1, 1].
        double asin(double x);
        /// e raised to x: 0 below -745.2, infinity above 709.8.
        double exp(double x);
        /// The natural logarithm of x: -infinity for 0, NaN below 0.
        double log(double x);
        /// x raised to y, for negative x only at whole y.
        double pow(double x, double y);
        /// The length of (x, y) without overflow or underflow in between.
        double hypot(double x, double y);
    }
}

#endif
