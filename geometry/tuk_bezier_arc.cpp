// Bezier approximation of elliptical arcs and the SVG endpoint-to-centre
// conversion.
#include "tuk_bezier_arc.h"

#include "tuk_math.h"
#include "tuk_trans_affine.h"

#include <cmath>

namespace tuk
{
    namespace
    {
        const double two_pi  = 2.0 * pi;
        const double half_pi = pi / 2.0;
        // Radii that must grow by more than sqrt(radii_limit) to reach both
        // end points make an SVG arc invalid.
        const double radii_limit = 10.0;

        double clamp_unit(double t) { return t < -1.0 ? -1.0 : (t > 1.0 ? 1.0 : t); }
    }

    bezier_arc::bezier_arc() : vertex_index(max_coords), coord_count(0), coords() {}

    void arc_to_bezier(double cx, double cy, double rx, double ry, double start_angle, double sweep_angle,
                       double* curve)
    {
        // The segment symmetric about the x axis, from -sweep/2 to +sweep/2,
        // then rotated to its place and scaled by the radii.
        const double x0 = tuk::math::cos(sweep_angle / 2.0);
        const double y0 = tuk::math::sin(sweep_angle / 2.0);
        const double tx = (1.0 - x0) * 4.0 / 3.0;
        // For a zero sweep the formula is 0 / 0; its limit puts every point
        // at the start.
        const double ty = y0 == 0.0 ? 0.0 : y0 - tx * x0 / y0;

        const double px[4] = {x0, x0 + tx, x0 + tx, x0};
        const double py[4] = {-y0, -ty, ty, y0};

        const double sn = tuk::math::sin(start_angle + sweep_angle / 2.0);
        const double cs = tuk::math::cos(start_angle + sweep_angle / 2.0);
        for(int i = 0; i < 4; ++i)
        {
            curve[i * 2]     = cx + rx * (px[i] * cs - py[i] * sn);
            curve[i * 2 + 1] = cy + ry * (px[i] * sn + py[i] * cs);
        }
    }

    void bezier_arc::init(double x, double y, double rx, double ry, double start_angle, double sweep_angle)
    {
        start_angle = std::fmod(start_angle, two_pi);
        if(sweep_angle >= two_pi) sweep_angle = two_pi;
        if(sweep_angle <= -two_pi) sweep_angle = -two_pi;

        // Quarter turns until the sweep is reached; no epsilon, so a whole
        // multiple of pi/2 ends with a full segment.
        double total = 0.0;
        bool done    = false;
        coord_count  = 2;
        vertex_index = 0;
        while(!done && coord_count < max_coords)
        {
            double local;
            const double prev = total;
            if(sweep_angle >= 0.0)
            {
                local = half_pi;
                total += half_pi;
                if(total >= sweep_angle)
                {
                    local = sweep_angle - prev;
                    done  = true;
                }
            }
            else
            {
                local = -half_pi;
                total -= half_pi;
                if(total <= sweep_angle)
                {
                    local = sweep_angle - prev;
                    done  = true;
                }
            }
            // Each segment rewrites the previous end point with its own start.
            arc_to_bezier(x, y, rx, ry, start_angle, local, coords + coord_count - 2);
            coord_count += 6;
            start_angle += local;
        }
    }

    void bezier_arc_svg::init(double x0, double y0, double rx, double ry, double angle, bool large_arc,
                              bool sweep, double x2, double y2)
    {
        m_radii_valid = true;
        rx            = std::fabs(rx);
        ry            = std::fabs(ry);

        // The half-chord in the ellipse's own axes.
        const double dx2 = (x0 - x2) / 2.0;
        const double dy2 = (y0 - y2) / 2.0;
        const double ca  = tuk::math::cos(angle);
        const double sa  = tuk::math::sin(angle);
        const double x1  = ca * dx2 + sa * dy2;
        const double y1  = -sa * dx2 + ca * dy2;

        double prx       = rx * rx;
        double pry       = ry * ry;
        const double px1 = x1 * x1;
        const double py1 = y1 * y1;

        // Radii too small to reach both points: the smallest ellipse that does.
        const double check = px1 / prx + py1 / pry;
        if(check > 1.0)
        {
            rx  = std::sqrt(check) * rx;
            ry  = std::sqrt(check) * ry;
            prx = rx * rx;
            pry = ry * ry;
            if(check > radii_limit) m_radii_valid = false;
        }

        // The centre in the ellipse's axes, then in the plane.
        const double sign = large_arc == sweep ? -1.0 : 1.0;
        double sq         = (prx * pry - prx * py1 - pry * px1) / (prx * py1 + pry * px1);
        if(sq < 0.0) sq = 0.0;
        const double coef = sign * std::sqrt(sq);
        const double cx1  = coef * ((rx * y1) / ry);
        const double cy1  = coef * -((ry * x1) / rx);

        const double cx = (x0 + x2) / 2.0 + (ca * cx1 - sa * cy1);
        const double cy = (y0 + y2) / 2.0 + (sa * cx1 + ca * cy1);

        // Start angle and sweep between the unit vectors to both end points.
        const double ux = (x1 - cx1) / rx;
        const double uy = (y1 - cy1) / ry;
        const double vx = (-x1 - cx1) / rx;
        const double vy = (-y1 - cy1) / ry;

        double n                 = std::sqrt(ux * ux + uy * uy);
        double p                 = ux;
        double s                 = uy < 0.0 ? -1.0 : 1.0;
        const double start_angle = s * tuk::math::acos(clamp_unit(p / n));

        n                  = std::sqrt((ux * ux + uy * uy) * (vx * vx + vy * vy));
        p                  = ux * vx + uy * vy;
        s                  = ux * vy - uy * vx < 0.0 ? -1.0 : 1.0;
        double sweep_angle = s * tuk::math::acos(clamp_unit(p / n));
        if(!sweep && sweep_angle > 0.0)
            sweep_angle -= two_pi;
        else if(sweep && sweep_angle < 0.0)
            sweep_angle += two_pi;

        // An arc about the origin, rotated and moved to the centre; the end
        // points are set exactly.
        arc.init(0.0, 0.0, rx, ry, start_angle, sweep_angle);
        trans_affine mtx = affine_rotation(angle);
        mtx.multiply(affine_translation(cx, cy));
        double* coords       = arc.vertices();
        const unsigned count = arc.num_vertices();
        for(unsigned i = 2; i + 2 < count; i += 2) mtx.apply(coords + i, coords + i + 1);
        coords[0] = x0;
        coords[1] = y0;
        if(count > 2)
        {
            coords[count - 2] = x2;
            coords[count - 1] = y2;
        }
    }
}
