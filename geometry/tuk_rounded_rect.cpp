// rounded_rect: radii, their normalisation and the corner arcs.
#include "tuk_rounded_rect.h"

#include "tuk_math.h"

#include <cmath>

namespace tuk
{
    namespace
    {
        // Bound, in pixels, on how far a chord may stray from its arc; corner_steps turns it into
        // an angle.
        const double pixel_tolerance = 0.25;

        // Radii that cannot be measured count as zero.
        double usable_radius(double r)
        {
            // The sign is dropped, so a radius of -5 acts as 5.
            const double a = std::fabs(r);
            if(std::isnan(a)) return 0.0;
            return a < 1e300 ? a : 1e300; // no overflow in the sums of radii
        }
    }

    rounded_rect::rounded_rect() :
            left(0.0), bottom(0.0), right(0.0), top(0.0), corner_rx(), corner_ry(),
            m_approximation_scale(1.0), corner(0), step(0), step_count(0)
    {
    }

    // The radius is stored as given; fitting it to the sides takes a separate normalize_radius
    // call.
    rounded_rect::rounded_rect(double x1, double y1, double x2, double y2, double r) : rounded_rect()
    {
        rect(x1, y1, x2, y2);
        radius(r);
    }

    void rounded_rect::rect(double x1, double y1, double x2, double y2)
    {
        // Sorting keeps width and height from going negative in normalize_radius and makes the
        // corner order in vertex() counter-clockwise, as its end_poly flag states.
        left   = x1 < x2 ? x1 : x2;
        right  = x1 < x2 ? x2 : x1;
        bottom = y1 < y2 ? y1 : y2;
        top    = y1 < y2 ? y2 : y1;
    }

    void rounded_rect::radius(double r) { radius(r, r); }

    void rounded_rect::radius(double rx, double ry) { radius(rx, ry, rx, ry, rx, ry, rx, ry); }

    void rounded_rect::radius(double bottom_left, double bottom_right, double top_right, double top_left)
    {
        radius(bottom_left, bottom_left, bottom_right, bottom_right, top_right, top_right, top_left,
               top_left);
    }

    void rounded_rect::radius(double rx_bottom_left, double ry_bottom_left, double rx_bottom_right,
                              double ry_bottom_right, double rx_top_right, double ry_top_right,
                              double rx_top_left, double ry_top_left)
    {
        const double rx[4] = {rx_bottom_left, rx_bottom_right, rx_top_right, rx_top_left};
        const double ry[4] = {ry_bottom_left, ry_bottom_right, ry_top_right, ry_top_left};
        for(unsigned i = 0; i < 4; ++i)
        {
            corner_rx[i] = usable_radius(rx[i]);
            corner_ry[i] = usable_radius(ry[i]);
        }
    }

    // Works on the current sides and radii, so call it after both are set, and again after a later
    // change. The shrunk radii replace the old ones; a larger rect does not bring them back.
    // Example: a 100 x 40 rectangle with radii of 30 has sums of 60, k becomes 40 / 60, and each
    // radius ends at 20.
    void rounded_rect::normalize_radius()
    {
        const double width  = right - left;
        const double height = top - bottom;
        // Each side against the two radii along it.
        const double along[4]  = {corner_rx[0] + corner_rx[1], corner_ry[1] + corner_ry[2],
                                  corner_rx[2] + corner_rx[3], corner_ry[3] + corner_ry[0]};
        const double length[4] = {width, height, width, height};
        double k               = 1.0;
        for(unsigned i = 0; i < 4; ++i)
        {
            if(along[i] > length[i] && along[i] > 0.0)
            {
                const double fit = length[i] / along[i];
                if(fit < k) k = fit;
            }
        }
        if(!(k < 1.0)) return;
        for(unsigned i = 0; i < 4; ++i)
        {
            corner_rx[i] *= k;
            corner_ry[i] *= k;
        }
    }

    unsigned rounded_rect::corner_steps(unsigned i) const
    {
        const double r      = corner_rx[i] > corner_ry[i] ? corner_rx[i] : corner_ry[i];
        const double pixels = r * m_approximation_scale;
        // The negated test also sends a NaN scale here.
        if(!(pixels > 0.0)) return 0; // a square corner: its point alone
        double count = 1.0;
        // Below this size the acos argument would turn negative and finally leave its domain, so
        // one segment is used.
        if(pixels > pixel_tolerance)
        {
            // A quarter of the whole ellipse's steps (see tuk_ellipse.h).
            count = std::ceil(0.5 * pi / math::acos(1.0 - pixel_tolerance / pixels));
        }
        if(!(count >= 1.0)) count = 1.0;
        // For huge radii the acos reaches 0 and the quotient infinity; the cap must come before
        // the conversion to unsigned, which is undefined for such values. A radius of 100 pixels
        // gives 1.5708 / 0.0707 = 22.2, hence 23 steps.
        if(count > double(max_corner_steps)) count = double(max_corner_steps);
        return unsigned(count);
    }

    // The path id is ignored, as there is a single polygon.
    void rounded_rect::rewind(unsigned)
    {
        corner     = 0;
        step       = 0;
        step_count = corner_steps(0);
    }

    unsigned rounded_rect::vertex(double* x, double* y)
    {
        if(corner >= 4)
        {
            // The end_poly goes out once; after it corner stays at 5 and x and y are left
            // untouched until a rewind.
            if(corner > 4) return cmd_stop;
            ++corner;
            *x = *y = 0.0;
            return cmd_end_poly | flag_close | flag_ccw;
        }
        // Centre of the corner's ellipse and the angle its arc starts at.
        static const double start_angle[4] = {pi, 1.5 * pi, 0.0, 0.5 * pi};
        const double rx = corner_rx[corner], ry = corner_ry[corner];
        const double cx  = corner == 0 || corner == 3 ? left + rx : right - rx;
        const double cy  = corner < 2 ? bottom + ry : top - ry;
        const bool first = corner == 0 && step == 0;
        if(first) step_count = corner_steps(0); // settings may have changed since the rewind
        if(step_count == 0)
        {
            // The square corner itself.
            *x = cx;
            *y = cy;
        }
        else
        {
            double s, c;
            math::sincos(start_angle[corner] + 0.5 * pi * double(step) / double(step_count), &s, &c);
            *x = cx + c * rx;
            *y = cy + s * ry;
        }
        // Steps 0 to step_count are both handed out, so an arc of 23 segments yields 24 points.
        // The next corner's first line_to then draws the straight side. Its step count is taken
        // here, from the radii and scale of that moment.
        if(++step > step_count)
        {
            ++corner;
            step       = 0;
            step_count = corner < 4 ? corner_steps(corner) : 0;
        }
        return first ? unsigned(cmd_move_to) : unsigned(cmd_line_to);
    }
}
