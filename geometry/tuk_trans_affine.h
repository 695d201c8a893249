/// \file
/// trans_affine: a 2-D affine matrix of six doubles in the order of the SVG
/// transform matrix(a b c d e f). A point (x, y) maps to
///     x' = a*x + c*y + e,   y' = b*x + d*y + f.
/// multiply(m) composes "this, then m": the matrix on the left acts first.
/// Nothing checks for singular matrices; inverting one gives infinities or
/// NaNs under IEEE arithmetic.
#ifndef TUK_TRANS_AFFINE_H
#define TUK_TRANS_AFFINE_H

#include "tuk_math.h"

#include <cmath>

namespace tuk
{
    /// A 2-D affine matrix (a b c d e f): x' = a x + c y + e, y' = b x + d y + f.
    class trans_affine
    {
    public:
        /// Default tolerance of is_identity and is_equal.
        static constexpr double default_epsilon = 1e-14;

        /// The identity.
        trans_affine() : a(1.0), b(0.0), c(0.0), d(1.0), e(0.0), f(0.0) {}
        /// The matrix (a_ b_ c_ d_ e_ f_).
        trans_affine(double a_, double b_, double c_, double d_, double e_, double f_) :
                a(a_), b(b_), c(c_), d(d_), e(e_), f(f_)
        {
        }

        /// Parallelograms are three consecutive corners (x0, y0, x1, y1, x2, y2);
        /// the fourth corner is (x0 + x2 - x1, y0 + y2 - y1).
        const trans_affine& parl_to_parl(const double* src, const double* dst);
        /// The matrix mapping the rectangle (x1, y1)-(x2, y2) onto the parallelogram parl.
        const trans_affine& rect_to_parl(double x1, double y1, double x2, double y2, const double* parl);
        /// The matrix mapping the parallelogram parl onto the rectangle (x1, y1)-(x2, y2).
        const trans_affine& parl_to_rect(const double* parl, double x1, double y1, double x2, double y2);

        /// Composes this, then m.
        const trans_affine& multiply(const trans_affine& m);
        /// Replaces the matrix by its inverse.
        const trans_affine& invert();
        /// Mirrors x after the mapping (x' becomes -x').
        const trans_affine& flip_x();
        /// Mirrors y after the mapping (y' becomes -y').
        const trans_affine& flip_y();
        /// Back to the identity.
        const trans_affine& reset();

        // apply and apply_inverse are compiled inside the library: inline in
        // a user's code, a * x + c * y + e could be fused into multiply-adds
        // by the user's compiler, and the point would move by an ulp.
        /// Maps the point (x, y) in place.
        void apply(double* x, double* y) const;
        /// The point that apply() maps onto (x, y); the matrix is not changed.
        void apply_inverse(double* x, double* y) const;

        /// Strict comparisons: with epsilon 0 nothing is ever equal.
        bool is_identity(double epsilon = default_epsilon) const;
        /// True when every coefficient is within epsilon of m's.
        bool is_equal(const trans_affine& m, double epsilon = default_epsilon) const;

        /// Angle of the mapped x axis, in (-pi, pi].
        double rotation() const;
        /// Maps (*dx, *dy) with the rotation taken out; pass (0, 0) for the
        /// translation itself.
        void translation(double* dx, double* dy) const;
        /// Scale factors with the rotation taken out; the values passed in are
        /// not read.
        void scaling(double* sx, double* sy) const;

        double a; ///< factor of x in x'
        double b; ///< factor of x in y'
        double c; ///< factor of y in x'
        double d; ///< factor of y in y'
        double e; ///< translation in x
        double f; ///< translation in y
    };

    /// The matrix that scales x by sx and y by sy.
    inline trans_affine affine_scaling(double sx, double sy)
    {
        return trans_affine(sx, 0.0, 0.0, sy, 0.0, 0.0);
    }

    /// The matrix that moves every point by (tx, ty).
    inline trans_affine affine_translation(double tx, double ty)
    {
        return trans_affine(1.0, 0.0, 0.0, 1.0, tx, ty);
    }

    /// Counter-clockwise for y up; angle in radians.
    inline trans_affine affine_rotation(double angle)
    {
        const double ca = tuk::math::cos(angle);
        const double sa = tuk::math::sin(angle);
        return trans_affine(ca, sa, -sa, ca, 0.0, 0.0);
    }
}

#endif
