// The paints' floating-point arithmetic that must not depend on the flags
// of the program that includes their headers: compiled here once, without
// fused multiply-adds (see tuk_paint_extend.h).
#include "tuk_span_gradient.h"
#include "tuk_span_image.h"

#include <cmath>
#include <type_traits>

// A gradient's row loop takes the shape's formula inline (it is defined in
// this file), so that a pixel costs no call.
#if defined(__GNUC__) || defined(__clang__)
#define TUK_PAINT_ROW_INLINE __attribute__((flatten))
#else
#define TUK_PAINT_ROW_INLINE
#endif

namespace tuk
{
    namespace detail
    {
        const std::uint16_t* repremultiply_table()
        {
            struct table
            {
                std::uint16_t v[256 * 256];
                table()
                {
                    for(unsigned a = 0; a < 256; ++a)
                        for(unsigned c = 0; c < 256; ++c)
                            v[a * 256 + c] = a == 0 ? 0
                                             : a == 255
                                                 ? static_cast<std::uint16_t>(255u * c)
                                                 : repremultiply_channel(c, a, unpremultiply_table.factor[a]);
                }
            };
            static const table t;
            return t.v;
        }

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

    namespace
    {
        // t brought into 0..1 by the extend mode, then the table's index.
        template <extend_mode Extend> inline unsigned index_of(double t)
        {
            // Beyond 2^52 no fraction is left: the phase is taken as 0.
            constexpr double no_fraction = 4503599627370496.0;
            if(Extend == extend_mode::repeat)
            {
                if(!(std::fabs(t) < no_fraction)) t = 0.0;
                t -= std::floor(t);
            }
            else if(Extend == extend_mode::reflect)
            {
                if(!(std::fabs(t) < no_fraction)) t = 0.0;
                const double half = t * 0.5;
                t                 = 2.0 * (half - std::floor(half)); // 0..2
                if(t > 1.0) t = 2.0 - t;
            }
            if(!(t > 0.0)) return 0; // pad below; repeat's 0
            if(t >= 1.0) return gradient_lut::size - 1;
            return unsigned(detail::product_plus(t, double(gradient_lut::size - 1), 0.5));
        }

        // Where a row's pixels go: colours from the table, or indices.
        struct colour_out
        {
            const rgba8* colors;
            rgba8* span;
            void put(unsigned i, unsigned table_index) const { span[i] = colors[table_index]; }
            void transparent(unsigned i) const { span[i] = rgba8(0, 0, 0, 0); }
        };
        struct index_out
        {
            unsigned short* index;
            void put(unsigned i, unsigned table_index) const
            {
                index[i] = static_cast<unsigned short>(table_index);
            }
            void transparent(unsigned i) const { index[i] = detail::gradient_transparent; }
        };

        // Radial and conic: the shape's parameter at every pixel, the point
        // stepping by (dx, dy) as span_gradient did.
        template <extend_mode Extend, class Shape, class Out>
        TUK_PAINT_ROW_INLINE void point_row(const Shape& shape_ref, detail::gradient_walk* w, unsigned n,
                                            const Out& out)
        {
            const Shape shape = shape_ref; // a local copy: the colours written cannot alias it
            double gx = w->gx, gy = w->gy;
            const double dx = w->dx, dy = w->dy;
            for(unsigned i = 0; i < n; ++i)
            {
                double t;
                if(shape.parameter(gx, gy, &t) && !std::isnan(t))
                    out.put(i, index_of<Extend>(t));
                else
                    out.transparent(i);
                gx += dx;
                gy += dy;
            }
            w->gx = gx;
            w->gy = gy;
        }

        // The conic's table index at (dx, dy) from its centre by a cheaper
        // angle than atan2, where that gives the same index; false where it
        // might not (then the caller takes the shape's own parameter).
        //
        // The angle: reduced to the first octant's a = min / max in [0, 1],
        // beyond tan(pi/8) moved by pi/4 to (a - 1) / (a + 1), so |a| <=
        // tan(pi/8), and atan(a) by 13 terms of its series, whose first term
        // left out, a^27 / 27, is below 2e-12. With rounding the angle is
        // within 1e-11 of atan2's, the fraction of a turn v within 3e-12 and
        // the table position v (size - 1) + 0.5 within 2e-8 of the one the
        // shape computes. So where the position lies farther than 1e-6 from
        // a whole number, and v farther than 1e-9 from 0 and 1 (where the
        // turn wraps), both truncate to the same index; elsewhere (about two
        // pixels in a million, the centre and non-finite points) the shape's
        // parameter decides.
        inline bool conic_index(double dx, double dy, double start, unsigned* index)
        {
            const double ax = std::fabs(dx), ay = std::fabs(dy);
            const double high = ax > ay ? ax : ay, low = ax > ay ? ay : ax;
            if(!(high > 0.0) || !(high < 1e300)) return false;
            constexpr double quarter_pi = 0.78539816339744830962, half_pi = 1.5707963267948966192,
                             pi = 3.1415926535897932385, turns_per_radian = 0.15915494309189533577;
            constexpr double tan_eighth_pi = 0.41421356237309504880;
            double a = low / high, base = 0.0;
            if(a > tan_eighth_pi)
            {
                a    = (a - 1.0) / (a + 1.0);
                base = quarter_pi;
            }
            const double s = a * a;
            double series  = 1.0 / 25.0;
            series         = series * s - 1.0 / 23.0;
            series         = series * s + 1.0 / 21.0;
            series         = series * s - 1.0 / 19.0;
            series         = series * s + 1.0 / 17.0;
            series         = series * s - 1.0 / 15.0;
            series         = series * s + 1.0 / 13.0;
            series         = series * s - 1.0 / 11.0;
            series         = series * s + 1.0 / 9.0;
            series         = series * s - 1.0 / 7.0;
            series         = series * s + 1.0 / 5.0;
            series         = series * s - 1.0 / 3.0;
            series         = series * s + 1.0;
            double angle   = base + a * series;
            if(ay > ax) angle = half_pi - angle;
            if(dx < 0.0) angle = pi - angle;
            if(dy < 0.0) angle = -angle;
            // turns lies in -1.5 .. 0.5: one or two turns added bring it
            // into 0..1 without a floor.
            double v = angle * turns_per_radian - start;
            if(v < 0.0) v += 1.0;
            if(v < 0.0) v += 1.0;
            if(!(v > 1e-9 && v < 1.0 - 1e-9)) return false;
            const double position = v * double(gradient_lut::size - 1) + 0.5; // 0.5 .. 4095.5
            const unsigned whole  = unsigned(position);
            const double fraction = position - double(whole);
            if(fraction < 1e-6 || fraction > 1.0 - 1e-6) return false;
            *index = whole;
            return true;
        }

        // The conic's row: the cheaper index where it decides, the shape's
        // parameter elsewhere. t lies in 0..1, where every extend leaves it
        // as it is, so the index does not depend on the extend.
        template <extend_mode Extend, class Out>
        TUK_PAINT_ROW_INLINE void conic_row(const gradient_conic& shape_ref, detail::gradient_walk* w,
                                            unsigned n, const Out& out)
        {
            const gradient_conic shape = shape_ref;
            const double cx = shape.cx, cy = shape.cy, start = shape.start_turns();
            double gx = w->gx, gy = w->gy;
            const double dx = w->dx, dy = w->dy;
            for(unsigned i = 0; i < n; ++i)
            {
                unsigned index;
                double t;
                if(conic_index(gx - cx, gy - cy, start, &index))
                    out.put(i, index);
                else if(shape.parameter(gx, gy, &t) && !std::isnan(t))
                    out.put(i, index_of<Extend>(t));
                else
                    out.transparent(i);
                gx += dx;
                gy += dy;
            }
            w->gx = gx;
            w->gy = gy;
        }

        template <class Out>
        void conic_row_extended(const gradient_conic& shape, extend_mode extend, detail::gradient_walk* w,
                                unsigned n, const Out& out)
        {
            switch(extend)
            {
                case extend_mode::repeat: conic_row<extend_mode::repeat>(shape, w, n, out); break;
                case extend_mode::reflect: conic_row<extend_mode::reflect>(shape, w, n, out); break;
                default: conic_row<extend_mode::pad>(shape, w, n, out); break;
            }
        }

        template <class Shape, class Out>
        void point_row_extended(const Shape& shape, extend_mode extend, detail::gradient_walk* w, unsigned n,
                                const Out& out)
        {
            switch(extend)
            {
                case extend_mode::repeat: point_row<extend_mode::repeat>(shape, w, n, out); break;
                case extend_mode::reflect: point_row<extend_mode::reflect>(shape, w, n, out); break;
                default: point_row<extend_mode::pad>(shape, w, n, out); break;
            }
        }

        // Linear: t is affine along the row, one addition a pixel.
        template <extend_mode Extend, class Out>
        void linear_row(double t, double dt, detail::gradient_walk* w, unsigned n, const Out& out)
        {
            for(unsigned i = 0; i < n; ++i, t += dt)
            {
                if(std::isnan(t))
                    out.transparent(i);
                else
                    out.put(i, index_of<Extend>(t));
            }
            w->t = t;
        }
    }

    namespace
    {
        template <class Out>
        void linear_row_extended(double t, double dt, extend_mode extend, detail::gradient_walk* w,
                                 unsigned n, const Out& out)
        {
            switch(extend)
            {
                case extend_mode::repeat: linear_row<extend_mode::repeat>(t, dt, w, n, out); break;
                case extend_mode::reflect: linear_row<extend_mode::reflect>(t, dt, w, n, out); break;
                default: linear_row<extend_mode::pad>(t, dt, w, n, out); break;
            }
        }
    }

    namespace detail
    {
        unsigned gradient_index(extend_mode extend, double t)
        {
            switch(extend)
            {
                case extend_mode::repeat: return index_of<extend_mode::repeat>(t);
                case extend_mode::reflect: return index_of<extend_mode::reflect>(t);
                default: return index_of<extend_mode::pad>(t);
            }
        }

        void gradient_row(const gradient_linear& shape, extend_mode extend, gradient_walk* w, unsigned n,
                          const rgba8* colors, rgba8* span, unsigned short* index)
        {
            // The first call of a row starts t at its first pixel; later
            // chunks carry it on, so that it sums the same steps.
            double t = w->t;
            if(!w->started)
            {
                shape.parameter(w->gx, w->gy, &t);
                w->started = true;
            }
            const double dt = shape.step(w->dx, w->dy);
            if(extend != extend_mode::repeat && extend != extend_mode::reflect && colors)
            {
                // Pad without dither: the table index itself steps evenly.
                constexpr double last = double(gradient_lut::size - 1);
                const double step     = dt * last;
                double position       = product_plus(t, last, 0.5);
                for(unsigned i = 0; i < n; ++i, position += step)
                {
                    unsigned table_index = 0; // below the start, and NaN
                    if(position >= last)
                        table_index = gradient_lut::size - 1;
                    else if(position > 0.0)
                        table_index = unsigned(position);
                    span[i] = colors[table_index];
                }
                return;
            }
            if(colors)
                linear_row_extended(t, dt, extend, w, n, colour_out{colors, span});
            else
                linear_row_extended(t, dt, extend, w, n, index_out{index});
        }

        void gradient_row(const gradient_radial& shape, extend_mode extend, gradient_walk* w, unsigned n,
                          const rgba8* colors, rgba8* span, unsigned short* index)
        {
            if(colors)
                point_row_extended(shape, extend, w, n, colour_out{colors, span});
            else
                point_row_extended(shape, extend, w, n, index_out{index});
        }

        void gradient_row(const gradient_conic& shape, extend_mode extend, gradient_walk* w, unsigned n,
                          const rgba8* colors, rgba8* span, unsigned short* index)
        {
            if(colors)
                conic_row_extended(shape, extend, w, n, colour_out{colors, span});
            else
                conic_row_extended(shape, extend, w, n, index_out{index});
        }
    }
}
