/// \file
/// Glyph outlines handed to a rasterizer with their curves flattened on the
/// way, without a converter in between. TrueType outlines are quadratic
/// curves, and a quadratic can be measured in closed form: its polyline of
/// n equal parameter steps keeps within the approximation tolerance of the
/// curve with the fewest n its geometry allows (see quadratic_steps). Cubic
/// curves (CFF fonts) go through curve_flattener, as conv_curve flattens
/// them. Every point of a polyline lies within 0.25 / scale pixels of its
/// curve and every point of the curve within that of the polyline: the same
/// bound conv_curve keeps.
#ifndef TUK_GLYPH_FLATTENER_H
#define TUK_GLYPH_FLATTENER_H

#include "tuk_basics.h"
#include "tuk_conv_curve.h"
#include "tuk_path_storage.h"

#include <cmath>

namespace tuk
{
    /// The most steps one quadratic curve is cut into (as many points as conv_curve gives one curve at most).
    constexpr unsigned max_quadratic_steps = curve_flattener::max_curve_points;

    /// Equal parameter steps that keep the quadratic from (x0, y0) over
    /// (x1, y1) to (x2, y2) within 0.25 / scale of its polyline, both ways.
    ///
    /// With D(t) = 2 (P1 - P0) + 2 t a the curve's derivative and
    /// a = P0 - 2 P1 + P2, the chord of a step of length h = 1 / n misses
    /// the curve point of the same parameter by s (1 - s) h^2 a at most
    /// (s the step's own parameter), so h^2 |a| / 4 bounds the distance.
    /// Where the tangent turns by less than a right angle over the whole
    /// curve, each step's arc projects onto its chord, which is parallel to
    /// D at the step's middle; the distance is then the part of that vector
    /// across the chord, h^2 |a x D| / (4 |D|), and a x D = a x D(0) does
    /// not depend on t, so the slowest of the steps' middles bounds every
    /// step. The smaller of the two bounds chooses n. 1 for a straight curve;
    /// max_quadratic_steps at most (then the bound may not be kept, as for
    /// huge coordinates or a scale that is not positive and finite).
    inline unsigned quadratic_steps(double x0, double y0, double x1, double y1, double x2, double y2,
                                    double scale)
    {
        const double ax = x0 - 2.0 * x1 + x2, ay = y0 - 2.0 * y1 + y2;
        const double d0x = x1 - x0, d0y = y1 - y0; // D(0) / 2; D(t) / 2 = d0 + t a
        const double d1x = x2 - x1, d1y = y2 - y1; // D(1) / 2
        // The bound over the tolerance 0.25 / scale is need / n^2.
        double need             = scale * std::sqrt(ax * ax + ay * ay);
        double across           = 0.0; // scale |a x d0|, when the tangent turns by less than a right angle
        double slowest_at       = 0.0; // where |D| is smallest
        const bool turns_little = d0x * d1x + d0y * d1y > 0.0;
        if(turns_little)
        {
            // The slowest point over t in [0, 1]: the point of the segment
            // D(0) / 2 .. D(1) / 2 nearest the origin.
            const double a2 = ax * ax + ay * ay;
            double t        = a2 > 0.0 ? -(d0x * ax + d0y * ay) / a2 : 0.0;
            slowest_at      = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
            const double vx = d0x + slowest_at * ax, vy = d0y + slowest_at * ay;
            across = scale * std::fabs(ax * d0y - ay * d0x);
            // |a x D| / |D| with both D halved: the same ratio.
            const double bound = across / std::sqrt(vx * vx + vy * vy);
            if(bound < need) need = bound;
        }
        const double limit = double(max_quadratic_steps) * double(max_quadratic_steps);
        // Written as a comparison so that NaN and infinity take the limit.
        if(!(need <= limit)) return max_quadratic_steps;
        if(need <= 1.0) return 1;
        unsigned n = unsigned(std::ceil(std::sqrt(need)));
        if(!turns_little) return n;
        // Each step's chord is parallel to D at the step's middle, so the
        // middles, not the whole curve, bound the steps: m steps do when the
        // slowest middle (one of the two around the slowest point, |D| being
        // convex) keeps across / |D(middle) / 2| <= m^2.
        for(unsigned tries = 0; tries < 4 && n > 1; ++tries)
        {
            const unsigned m       = n - 1;
            const double k         = std::floor(slowest_at * m - 0.5);
            double slowest         = 1e300;
            const double around[2] = {k, k + 1.0};
            for(double j : around)
            {
                const double i  = j < 0.0 ? 0.0 : (j > m - 1.0 ? m - 1.0 : j);
                const double t  = (i + 0.5) / m;
                const double vx = d0x + t * ax, vy = d0y + t * ay;
                const double v = std::sqrt(vx * vx + vy * vy);
                if(v < slowest) slowest = v;
            }
            if(!(across <= slowest * double(m) * double(m))) break;
            n = m;
        }
        return n;
    }

    /// Adds a glyph outline, moved by (dx, dy) pixels, to ras: move_to,
    /// line_to and close commands as they are, each cmd_curve3 run
    /// (control, end) as quadratic_steps equal steps, each cmd_curve4 run
    /// (two controls, end) as curve_flattener's points at the scale. What
    /// conv_curve followed by ras.add_path gives, with each quadratic's
    /// points chosen in closed form. A curve point with no current point
    /// before it, or a run cut short, is added as a plain vertex; a stop
    /// command ends the outline.
    template <class Rasterizer>
    void add_glyph_outline(Rasterizer& ras, const path_storage& outline, double dx, double dy, double scale)
    {
        const unsigned count = outline.size();
        double last_x = 0.0, last_y = 0.0, start_x = 0.0, start_y = 0.0;
        bool has_point = false;
        curve_flattener cubic;
        bool cubic_scaled = false;
        for(unsigned i = 0; i < count;)
        {
            double x, y;
            unsigned cmd = outline.vertex_at(i++, &x, &y);
            if(is_stop_cmd(cmd)) return;
            x += dx;
            y += dy;
            if(cmd == cmd_curve3 && has_point && outline.command_at(i) == cmd_curve3)
            {
                double x2, y2;
                outline.vertex_at(i++, &x2, &y2);
                x2 += dx;
                y2 += dy;
                const unsigned n = quadratic_steps(last_x, last_y, x, y, x2, y2, scale);
                // B(t) = P0 + t (2 (P1 - P0) + t a), the end point exactly.
                const double bx = 2.0 * (x - last_x), by = 2.0 * (y - last_y);
                const double ax = last_x - 2.0 * x + x2, ay = last_y - 2.0 * y + y2;
                for(unsigned k = 1; k < n; ++k)
                {
                    const double t = double(k) / double(n);
                    ras.add_vertex(last_x + t * (bx + t * ax), last_y + t * (by + t * ay), cmd_line_to);
                }
                ras.add_vertex(x2, y2, cmd_line_to);
                last_x = x2;
                last_y = y2;
                continue;
            }
            if(cmd == cmd_curve4 && has_point && outline.command_at(i) == cmd_curve4 &&
               outline.command_at(i + 1) == cmd_curve4)
            {
                double x2, y2, x3, y3;
                outline.vertex_at(i++, &x2, &y2);
                outline.vertex_at(i++, &x3, &y3);
                if(!cubic_scaled)
                {
                    cubic.approximation_scale(scale);
                    cubic_scaled = true;
                }
                cubic.init4(last_x, last_y, x, y, x2 + dx, y2 + dy, x3 + dx, y3 + dy);
                double px, py;
                while(cubic.next(&px, &py)) ras.add_vertex(px, py, cmd_line_to);
                last_x = x3 + dx;
                last_y = y3 + dy;
                continue;
            }
            if(is_curve_cmd(cmd)) cmd = has_point ? unsigned(cmd_line_to) : unsigned(cmd_move_to);
            ras.add_vertex(x, y, cmd);
            if(is_move_to_cmd(cmd))
            {
                start_x = last_x = x;
                start_y = last_y = y;
                has_point        = true;
            }
            else if(is_vertex_cmd(cmd))
            {
                last_x    = x;
                last_y    = y;
                has_point = true;
            }
            else if(is_close_cmd(cmd))
            {
                last_x = start_x;
                last_y = start_y;
            }
        }
    }
}

#endif
