// The paints' floating-point arithmetic that must not depend on the flags
// of the program that includes their headers: compiled here once, without
// fused multiply-adds (see tuk_paint_extend.h).
#include "tuk_span_gradient.h"
#include "tuk_span_image.h"

#include <cmath>

namespace tuk
{
    namespace detail
    {
        double product_plus(double a, double b, double c) { return a * b + c; }

        double products_plus(double a, double b, double c, double d, double e) { return a * b + c * d + e; }

        double product_difference(double a, double b, double c, double d) { return a * b - c * d; }

        void cubic_weights(double f, int* w)
        {
            const double a  = -0.5;
            const double d0 = 1.0 + f, d1 = f, d3 = 2.0 - f; // the tap at 1 - f takes the remainder
            const double k0 = ((a * d0 - 5.0 * a) * d0 + 8.0 * a) * d0 - 4.0 * a;
            const double k1 = ((a + 2.0) * d1 - (a + 3.0)) * d1 * d1 + 1.0;
            const double k3 = ((a * d3 - 5.0 * a) * d3 + 8.0 * a) * d3 - 4.0 * a;
            w[0]            = round_weight(k0 * weight_one);
            w[1]            = round_weight(k1 * weight_one);
            w[3]            = round_weight(k3 * weight_one);
            w[2]            = weight_one - w[0] - w[1] - w[3];
        }
    }

    gradient_coverage gradient_linear::prepare()
    {
        const double dx = x2 - x1, dy = y2 - y1;
        if(!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(dx) || !std::isfinite(dy))
            return gradient_coverage::nothing;
        const double dx2  = dx * dx;
        const double dy2  = dy * dy;
        const double len2 = dx2 + dy2;
        if(!(len2 > 0.0) || !std::isfinite(len2))
            return len2 > 0.0 ? gradient_coverage::nothing : gradient_coverage::last_color;
        kx = dx / len2;
        ky = dy / len2;
        return gradient_coverage::normal;
    }

    bool gradient_linear::parameter(double x, double y, double* t) const
    {
        const double px = (x - x1) * kx;
        const double py = (y - y1) * ky;
        *t              = px + py;
        return true;
    }

    double gradient_linear::step(double dx, double dy) const
    {
        const double px = dx * kx;
        const double py = dy * ky;
        return px + py;
    }

    gradient_coverage gradient_radial::prepare()
    {
        if(!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || !std::isfinite(fx) ||
           !std::isfinite(fy) || !std::isfinite(fr) || r < 0.0 || fr < 0.0)
            return gradient_coverage::nothing;
        if(detail::is_zero(r)) return gradient_coverage::last_color;
        cdx = cx - fx;
        cdy = cy - fy;
        dr  = r - fr;
        if(detail::is_zero(cdx) && detail::is_zero(cdy) && detail::is_zero(dr))
            return gradient_coverage::nothing;
        const double cd2 = cdx * cdx + cdy * cdy;
        const double dr2 = dr * dr;
        a                = cd2 - dr2;
        fr_dr            = fr * dr;
        fr2              = fr * fr;
        // The focal circle touches the end circle from inside: the
        // quadratic degenerates to a linear equation. Relative to the
        // terms, differences below this are rounding of an exact touch.
        linear = std::fabs(a) <= 1e-12 * (cd2 + dr2);
        inv_a  = linear ? 0.0 : 1.0 / a;
        if(!std::isfinite(a) || !std::isfinite(inv_a)) return gradient_coverage::nothing;
        return gradient_coverage::normal;
    }

    bool gradient_radial::parameter(double x, double y, double* t) const
    {
        const double pdx = x - fx, pdy = y - fy;
        const double b1 = pdx * cdx, b2 = pdy * cdy, b3 = fr_dr;
        const double b  = b1 + b2 + b3;
        const double c1 = pdx * pdx, c2 = pdy * pdy, c3 = fr2;
        const double c = c1 + c2 - c3;
        if(linear)
        {
            if(detail::is_zero(b)) return false;
            const double tl = c / (2.0 * b);
            const double rl = tl * dr;
            if(!(fr + rl >= 0.0)) return false;
            *t = tl;
            return true;
        }
        const double bb   = b * b;
        const double ac   = a * c;
        const double disc = bb - ac;
        if(!(disc >= 0.0)) return false;
        const double s = std::sqrt(disc);
        // The two roots without cancellation: q / a and c / q.
        const double q = b >= 0.0 ? b + s : b - s;
        double t1      = q * inv_a;
        double t2      = detail::is_zero(q) ? t1 : c / q;
        if(t2 > t1)
        {
            const double swap = t1;
            t1                = t2;
            t2                = swap;
        }
        const double r1 = t1 * dr;
        if(fr + r1 >= 0.0)
        {
            *t = t1;
            return true;
        }
        const double r2 = t2 * dr;
        if(fr + r2 >= 0.0)
        {
            *t = t2;
            return true;
        }
        return false;
    }
}
