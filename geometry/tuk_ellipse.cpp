// ellipse: the choice of the number of steps and the vertices.
#include "tuk_ellipse.h"

#include "tuk_math.h"

#include <cmath>

namespace tuk
{
    namespace
    {
        // Distance the polygon may keep from the ellipse, in device pixels.
        const double pixel_tolerance = 0.25;
    }

    ellipse::ellipse() :
            centre_x(0.0), centre_y(0.0), radius_x(1.0), radius_y(1.0), m_approximation_scale(1.0),
            given_steps(0), step_count(min_steps), step(0), m_clockwise(false)
    {
        choose_steps();
    }

    ellipse::ellipse(double cx, double cy, double rx, double ry, unsigned num_steps, bool clockwise) :
            ellipse()
    {
        init(cx, cy, rx, ry, num_steps, clockwise);
    }

    void ellipse::init(double cx, double cy, double rx, double ry, unsigned num_steps, bool clockwise)
    {
        centre_x    = cx;
        centre_y    = cy;
        radius_x    = rx;
        radius_y    = ry;
        given_steps = num_steps;
        m_clockwise = clockwise;
        step        = 0;
        choose_steps();
    }

    void ellipse::approximation_scale(double scale)
    {
        m_approximation_scale = scale;
        choose_steps();
    }

    void ellipse::choose_steps()
    {
        if(given_steps)
        {
            step_count = given_steps < 3 ? 3u : (given_steps > max_steps ? unsigned(max_steps) : given_steps);
            return;
        }
        // The regular n-gon in a circle of radius r (the larger radius, in
        // pixels) keeps its chords within r (1 - cos(pi / n)) of the circle.
        const double r =
            std::fabs(radius_x) > std::fabs(radius_y) ? std::fabs(radius_x) : std::fabs(radius_y);
        const double pixels = r * m_approximation_scale;
        double count        = double(min_steps);
        if(pixels > pixel_tolerance)
        {
            const double half_step = math::acos(1.0 - pixel_tolerance / pixels);
            count                  = std::ceil(pi / half_step);
        }
        // NaN counts (NaN radius or scale) take the fewest steps, huge ones the most.
        if(!(count >= double(min_steps))) count = double(min_steps);
        if(count > double(max_steps)) count = double(max_steps);
        step_count = unsigned(count);
    }

    void ellipse::rewind(unsigned) { step = 0; }

    unsigned ellipse::vertex(double* x, double* y)
    {
        if(step > step_count) return cmd_stop;
        if(step == step_count)
        {
            ++step;
            *x = *y = 0.0;
            return cmd_end_poly | flag_close | (m_clockwise ? flag_cw : flag_ccw);
        }
        double angle = 2.0 * pi * double(step) / double(step_count);
        if(m_clockwise) angle = -angle;
        double s, c;
        math::sincos(angle, &s, &c);
        *x = centre_x + c * radius_x;
        *y = centre_y + s * radius_y;
        return step++ == 0 ? unsigned(cmd_move_to) : unsigned(cmd_line_to);
    }
}
