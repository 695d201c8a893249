// curve_flattener: adaptive subdivision of one cubic (or raised quadratic)
// into parameter pieces, each stepped evenly. The pieces wait on a stack
// of at most max_depth + 1 entries (a halving pushes the right half and
// goes on with the left), so the points come out in order and no memory
// is allocated.
#include "tuk_conv_curve.h"

#include "tuk_math.h"

#include <cmath>

namespace tuk
{
    namespace
    {
        // Distance the polyline may keep from the curve, in device pixels.
        const double pixel_tolerance = 0.25;

        double length(double x, double y) { return std::sqrt(x * x + y * y); }

        bool finite(double v) { return std::isfinite(v); }

        // Midpoint written so that it cannot overflow for huge coordinates.
        double middle(double a, double b) { return a * 0.5 + b * 0.5; }

        // Distance of (px, py) from the segment (ax, ay)-(bx, by).
        double segment_distance(double px, double py, double ax, double ay, double bx, double by)
        {
            const double dx = bx - ax, dy = by - ay;
            const double len2 = dx * dx + dy * dy;
            double t          = 0.0;
            if(len2 > 0.0)
            {
                t = ((px - ax) * dx + (py - ay) * dy) / len2;
                t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
            }
            return length(px - (ax + t * dx), py - (ay + t * dy));
        }

        // A bound on the distance, both ways, between the chord (ax, ay)-
        // (bx, by) and the cubic over it with controls c1 and c2. When both
        // controls project onto the chord, so does the whole curve (convex
        // combinations), and its distance from the chord's line is
        // 3t(1-t) |(1-t) d1 + t d2| <= 0.75 max(|d1|, |d2|) for their
        // signed distances d1, d2. Otherwise the convex hull bounds it: the
        // controls' distances from the segment. Either way the curve's
        // projection covers the chord, so the chord is as near the curve.
        double chord_deviation(double c1x, double c1y, double c2x, double c2y, double ax, double ay,
                               double bx, double by)
        {
            const double dx = bx - ax, dy = by - ay;
            const double len2 = dx * dx + dy * dy;
            if(len2 > 0.0)
            {
                const double t1 = ((c1x - ax) * dx + (c1y - ay) * dy) / len2;
                const double t2 = ((c2x - ax) * dx + (c2y - ay) * dy) / len2;
                if(t1 >= 0.0 && t1 <= 1.0 && t2 >= 0.0 && t2 <= 1.0)
                {
                    const double len = std::sqrt(len2);
                    const double d1  = std::fabs((c1x - ax) * dy - (c1y - ay) * dx) / len;
                    const double d2  = std::fabs((c2x - ax) * dy - (c2y - ay) * dx) / len;
                    return 0.75 * (d1 > d2 ? d1 : d2);
                }
            }
            const double e1 = segment_distance(c1x, c1y, ax, ay, bx, by);
            const double e2 = segment_distance(c2x, c2y, ax, ay, bx, by);
            return e1 > e2 ? e1 : e2;
        }

        // The point and the derivative of the cubic (px, py) at t.
        void cubic_at(const double* px, const double* py, double t, double* x, double* y, double* dx,
                      double* dy)
        {
            const double u  = 1.0 - t;
            const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
            *x              = b0 * px[0] + b1 * px[1] + b2 * px[2] + b3 * px[3];
            *y              = b0 * py[0] + b1 * py[1] + b2 * py[2] + b3 * py[3];
            const double d0 = 3.0 * u * u, d1 = 6.0 * u * t, d2 = 3.0 * t * t;
            *dx = d0 * (px[1] - px[0]) + d1 * (px[2] - px[1]) + d2 * (px[3] - px[2]);
            *dy = d0 * (py[1] - py[0]) + d1 * (py[2] - py[1]) + d2 * (py[3] - py[2]);
        }

        // Whether each of n equal steps of the cubic, with its own control
        // points (end points plus a third of the step along the end
        // derivatives), keeps within tolerance of its chord.
        bool steps_are_flat(const double* px, const double* py, unsigned n, double tolerance)
        {
            const double third = 1.0 / (3.0 * n);
            double x0, y0, dx0, dy0;
            cubic_at(px, py, 0.0, &x0, &y0, &dx0, &dy0);
            for(unsigned i = 1; i <= n; ++i)
            {
                double x1, y1, dx1, dy1;
                cubic_at(px, py, double(i) / double(n), &x1, &y1, &dx1, &dy1);
                if(i == n)
                {
                    x1 = px[3];
                    y1 = py[3];
                }
                const double c1x = x0 + dx0 * third, c1y = y0 + dy0 * third;
                const double c2x = x1 - dx1 * third, c2y = y1 - dy1 * third;
                if(!(chord_deviation(c1x, c1y, c2x, c2y, x0, y0, x1, y1) <= tolerance)) return false;
                x0  = x1;
                y0  = y1;
                dx0 = dx1;
                dy0 = dy1;
            }
            return true;
        }

        // The polyline's error bound over n equal steps of a cubic with
        // second differences (ax, ay) and (bx, by): 0.75 / n^2 times the
        // largest |(1 - t) a + t b| at the sample points t = 1 / (3 n) and
        // 1 - 1 / (3 n) (|.| of a linear function is convex, so the
        // innermost of these bound every step's one-third points).
        double step_error(double ax, double ay, double bx, double by, unsigned n)
        {
            const double t   = 1.0 / (3.0 * n);
            const double u   = 1.0 - t;
            const double e1  = length(u * ax + t * bx, u * ay + t * by);
            const double e2  = length(t * ax + u * bx, t * ay + u * by);
            const double max = e1 > e2 ? e1 : e2;
            return 0.75 * max / (double(n) * double(n));
        }
    }

    curve_flattener::curve_flattener() :
            stack_size(0), current(), step(0), step_count(0), m_approximation_scale(1.0),
            m_angle_tolerance(0.0), m_cusp_limit(0.0), tolerance(pixel_tolerance)
    {
    }

    void curve_flattener::approximation_scale(double scale)
    {
        m_approximation_scale = scale;
        // A scale that is not positive and finite leaves no usable
        // tolerance: every piece then steps as finely as the bounds allow.
        tolerance = scale > 0.0 && finite(scale) ? pixel_tolerance / scale : 0.0;
    }

    void curve_flattener::angle_tolerance(double angle) { m_angle_tolerance = angle; }

    void curve_flattener::cusp_limit(double limit) { m_cusp_limit = limit; }

    void curve_flattener::init3(double x0, double y0, double x1, double y1, double x2, double y2)
    {
        // The cubic with the same points: controls two thirds of the way
        // from each end to the quadratic's control.
        init4(x0, y0, x0 + (x1 - x0) * (2.0 / 3.0), y0 + (y1 - y0) * (2.0 / 3.0),
              x2 + (x1 - x2) * (2.0 / 3.0), y2 + (y1 - y2) * (2.0 / 3.0), x2, y2);
    }

    void curve_flattener::init4(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                                double y3)
    {
        piece& p        = stack[0];
        p.x[0]          = x0;
        p.x[1]          = x1;
        p.x[2]          = x2;
        p.x[3]          = x3;
        p.y[0]          = y0;
        p.y[1]          = y1;
        p.y[2]          = y2;
        p.y[3]          = y3;
        p.depth         = 0;
        stack_size      = 1;
        step            = 0;
        step_count      = 0;
        bool all_finite = true;
        for(unsigned i = 0; i < 4; ++i) all_finite = all_finite && finite(p.x[i]) && finite(p.y[i]);
        if(!all_finite)
        {
            // Nothing can be placed on such a curve: its end point alone
            // goes on, for the rest of the pipeline to deal with.
            current    = p;
            stack_size = 0;
            step_count = 1;
        }
    }

    bool curve_flattener::next(double* x, double* y)
    {
        if(step >= step_count)
        {
            if(!open_piece()) return false;
        }
        ++step;
        const piece& p = current;
        if(step == step_count)
        {
            // The end point exactly, never a rounded evaluation of it.
            *x = p.x[3];
            *y = p.y[3];
            return true;
        }
        const double t  = double(step) / double(step_count);
        const double u  = 1.0 - t;
        const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
        *x = b0 * p.x[0] + b1 * p.x[1] + b2 * p.x[2] + b3 * p.x[3];
        *y = b0 * p.y[0] + b1 * p.y[1] + b2 * p.y[2] + b3 * p.y[3];
        return true;
    }

    bool curve_flattener::open_piece()
    {
        while(stack_size)
        {
            piece p          = stack[--stack_size];
            const unsigned n = steps_for(p);
            if(n || p.depth >= max_depth)
            {
                current    = p;
                step       = 0;
                step_count = n ? n : unsigned(max_steps);
                return true;
            }
            // Halve at t = 1/2: the right half waits, the left goes on.
            const double x01 = middle(p.x[0], p.x[1]), y01 = middle(p.y[0], p.y[1]);
            const double x12 = middle(p.x[1], p.x[2]), y12 = middle(p.y[1], p.y[2]);
            const double x23 = middle(p.x[2], p.x[3]), y23 = middle(p.y[2], p.y[3]);
            const double x012 = middle(x01, x12), y012 = middle(y01, y12);
            const double x123 = middle(x12, x23), y123 = middle(y12, y23);
            const double xm = middle(x012, x123), ym = middle(y012, y123);
            piece& right = stack[stack_size++];
            right        = piece{{xm, x123, x23, p.x[3]}, {ym, y123, y23, p.y[3]}, p.depth + 1};
            piece& left  = stack[stack_size++];
            left         = piece{{p.x[0], x01, x012, xm}, {p.y[0], y01, y012, ym}, p.depth + 1};
        }
        return false;
    }

    unsigned curve_flattener::steps_for(const piece& p) const
    {
        const double ax = p.x[0] - 2.0 * p.x[1] + p.x[2], ay = p.y[0] - 2.0 * p.y[1] + p.y[2];
        const double bx = p.x[1] - 2.0 * p.x[2] + p.x[3], by = p.y[1] - 2.0 * p.y[2] + p.y[3];
        const double la = length(ax, ay), lb = length(bx, by);
        const double m = la > lb ? la : lb;
        // One chord also does when the geometric bound allows it (see
        // chord_deviation): this catches straight curves with uneven speed,
        // which the parametric bound overrates.
        const bool flat =
            chord_deviation(p.x[1], p.y[1], p.x[2], p.y[2], p.x[0], p.y[0], p.x[3], p.y[3]) <= tolerance;
        // n^2 >= 0.75 m / tolerance keeps every step within the tolerance;
        // written as a comparison so that NaN and infinity ask for halving.
        const double need  = 0.75 * m;
        const double limit = double(max_steps) * double(max_steps) * tolerance;
        if(!flat && !(need <= limit)) return 0;
        unsigned n = 1;
        if(!flat && need > tolerance)
        {
            n = unsigned(std::ceil(std::sqrt(need / tolerance)));
            if(n > max_steps) n = max_steps;
            // The bound at the steps' own sample points is tighter than at
            // the ends of the piece: fewer steps may do.
            while(n > 1 && step_error(ax, ay, bx, by, n - 1) <= tolerance) --n;
            // Where the speed along the curve is uneven, the parametric
            // bound overrates the distance: fewer steps also do when every
            // step's own controls lie within the tolerance of its chord.
            while(n > 1 && steps_are_flat(p.x, p.y, n - 1, tolerance)) --n;
        }
        if(!turn_allowed(p)) return 0;
        return n;
    }

    bool curve_flattener::turn_allowed(const piece& p) const
    {
        if(!(m_angle_tolerance > 0.0)) return true;
        double vx[3], vy[3];
        double size = 0.0;
        for(unsigned i = 0; i < 3; ++i)
        {
            vx[i] = p.x[i + 1] - p.x[i];
            vy[i] = p.y[i + 1] - p.y[i];
            size += length(vx[i], vy[i]);
        }
        // Turns inside a piece shorter than the distance tolerance cannot
        // be seen; and they could not be removed at a cusp.
        if(size <= tolerance) return true;
        // The cone of the hodograph's control vectors, measured from the
        // first non-zero one.
        double low = 0.0, high = 0.0;
        double end_turn    = 0.0; // from the first to the last non-zero vector
        unsigned reference = 3;
        for(unsigned i = 0; i < 3; ++i)
        {
            if(vx[i] == 0.0 && vy[i] == 0.0) continue;
            if(reference == 3)
            {
                reference = i;
                continue;
            }
            const double cross = vx[reference] * vy[i] - vy[reference] * vx[i];
            const double dot   = vx[reference] * vx[i] + vy[reference] * vy[i];
            const double a     = math::atan2(cross, dot);
            if(a < low) low = a;
            if(a > high) high = a;
            end_turn = a;
        }
        const double span = high - low;
        if(span <= 0.5 * m_angle_tolerance) return true;
        // A cusp reverses the direction: the end tangents of a piece holding
        // one point nearly opposite ways.
        return m_cusp_limit > 0.0 && std::fabs(end_turn) >= pi - m_cusp_limit;
    }
}
