// trans_affine: composition, inversion, parallelogram mappings and the
// decomposition into rotation, scaling and translation.
#include "tuk_trans_affine.h"

#include <cmath>

namespace tuk
{
    void trans_affine::apply(double* x, double* y) const
    {
        // The old x is kept because *x is overwritten before the line for y needs it.
        const double x0 = *x;
        *x              = a * x0 + c * *y + e;
        *y              = b * x0 + d * *y + f;
    }

    // Undoes the steps of apply in reverse: takes off the translation first, then applies the
    // inverse of the 2x2 part. A zero determinant makes k infinite.
    void trans_affine::apply_inverse(double* x, double* y) const
    {
        const double k = 1.0 / (a * d - b * c);
        const double p = (*x - e) * k;
        const double q = (*y - f) * k;
        *x             = d * p - c * q;
        *y             = a * q - b * p;
    }

    namespace
    {
        // The matrix that takes (0,0), (1,0), (0,1) to the three corners.
        trans_affine unit_to_parl(const double* p)
        {
            // The first two pairs are the edges from corner 0 to corners 1 and 2, so the matrix is
            // singular when the three corners lie on one line.
            return trans_affine(p[2] - p[0], p[3] - p[1], p[4] - p[0], p[5] - p[1], p[0], p[1]);
        }
    }

    const trans_affine& trans_affine::parl_to_parl(const double* src, const double* dst)
    {
        *this = unit_to_parl(src);
        // Inverted, the matrix takes the source corners back to (0,0), (1,0), (0,1), and the
        // product then carries these on to the destination corners.
        invert();
        multiply(unit_to_parl(dst));
        return *this;
    }

    const trans_affine& trans_affine::rect_to_parl(double x1, double y1, double x2, double y2,
                                                   const double* parl)
    {
        // Corners run (x1, y1), (x2, y1), (x2, y2), and parl must list its corners in the matching
        // order. Zero width or height makes this source singular.
        const double src[6] = {x1, y1, x2, y1, x2, y2};
        return parl_to_parl(src, parl);
    }

    const trans_affine& trans_affine::parl_to_rect(const double* parl, double x1, double y1, double x2,
                                                   double y2)
    {
        const double dst[6] = {x1, y1, x2, y1, x2, y2};
        return parl_to_parl(parl, dst);
    }

    const trans_affine& trans_affine::multiply(const trans_affine& m)
    {
        // All six results are computed before the assignment, so m may be this same matrix.
        const double na = a * m.a + b * m.c;
        const double nb = a * m.b + b * m.d;
        const double nc = c * m.a + d * m.c;
        const double nd = c * m.b + d * m.d;
        const double ne = e * m.a + f * m.c + m.e;
        const double nf = e * m.b + f * m.d + m.f;
        *this           = trans_affine(na, nb, nc, nd, ne, nf);
        return *this;
    }

    const trans_affine& trans_affine::invert()
    {
        const double k  = 1.0 / (a * d - b * c);
        const double na = d * k;
        const double nd = a * k;
        const double nb = -b * k;
        const double nc = -c * k;
        // The new translation uses the already inverted coefficients: with a = 2, e = 6 and b = c
        // = 0, na is 0.5 and ne is -3.
        const double ne = -e * na - f * nc;
        const double nf = -e * nb - f * nd;
        *this           = trans_affine(na, nb, nc, nd, ne, nf);
        return *this;
    }

    const trans_affine& trans_affine::flip_x()
    {
        // The translation changes sign too, because the mirror acts on the mapped point.
        a = -a;
        b = -b;
        e = -e;
        return *this;
    }

    const trans_affine& trans_affine::flip_y()
    {
        c = -c;
        d = -d;
        f = -f;
        return *this;
    }

    const trans_affine& trans_affine::reset()
    {
        *this = trans_affine();
        return *this;
    }

    bool trans_affine::is_identity(double epsilon) const
    {
        return std::fabs(a - 1.0) < epsilon && std::fabs(b) < epsilon && std::fabs(c) < epsilon &&
               std::fabs(d - 1.0) < epsilon && std::fabs(e) < epsilon && std::fabs(f) < epsilon;
    }

    bool trans_affine::is_equal(const trans_affine& m, double epsilon) const
    {
        // The tolerance is absolute, and a NaN in either matrix gives false.
        return std::fabs(a - m.a) < epsilon && std::fabs(b - m.b) < epsilon && std::fabs(c - m.c) < epsilon &&
               std::fabs(d - m.d) < epsilon && std::fabs(e - m.e) < epsilon && std::fabs(f - m.f) < epsilon;
    }

    double trans_affine::rotation() const
    {
        double x1 = 0.0, y1 = 0.0;
        double x2 = 1.0, y2 = 0.0;
        apply(&x1, &y1);
        apply(&x2, &y2);
        // Subtracting the mapped origin cancels the translation, leaving atan2(b, a).
        return tuk::math::atan2(y2 - y1, x2 - x1);
    }

    void trans_affine::translation(double* dx, double* dy) const
    {
        trans_affine t(*this);
        // The counter-rotation comes after the whole mapping, so it turns e and f as well: a
        // quarter turn with e = 3, f = 0 maps (0, 0) to about (0, -3).
        t.multiply(affine_rotation(-rotation()));
        t.apply(dx, dy);
    }

    void trans_affine::scaling(double* sx, double* sy) const
    {
        trans_affine t(*this);
        // A mirror in x counts as a half turn here: a = -1, d = 1 gives sx = 1 and sy = -1, up to
        // rounding.
        t.multiply(affine_rotation(-rotation()));
        double x1 = 0.0, y1 = 0.0;
        double x2 = 1.0, y2 = 1.0;
        t.apply(&x1, &y1);
        t.apply(&x2, &y2);
        *sx = x2 - x1;
        *sy = y2 - y1;
    }
}
