// vcgen_stroke_dots: the dot drawn for a zero-length sub-path, round or
// square; everything else is the stroker's.
#include "tuk_conv_stroke.h"

#include "tuk_math.h"

#include <cmath>

namespace tuk
{
    vcgen_stroke_dots::vcgen_stroke_dots() :
            first_x(0.0), first_y(0.0), vertex_count(0), point_only(true), closed(false), dot(false),
            dot_points(0), dot_index(0)
    {
    }

    void vcgen_stroke_dots::rewind(unsigned path_id)
    {
        const double half_width = m_stroke.width() * 0.5;
        const line_cap_e cap    = m_stroke.line_cap();
        // A move_to alone is no sub-path; a move_to with a coincident
        // line_to or a close is one of zero length.
        dot = point_only && (vertex_count >= 2 || (vertex_count == 1 && closed)) &&
              (cap == cap_round || cap == cap_square) && half_width > 0.0 && std::isfinite(half_width);
        if(!dot)
        {
            m_stroke.rewind(path_id);
            return;
        }
        dot_index = 0;
        if(cap == cap_square)
        {
            dot_points = 4;
            return;
        }
        // The round cap's own density: one point per angle step.
        const double step = stroke_arc_step(m_stroke.width(), m_stroke.approximation_scale());
        double count      = std::ceil(2.0 * pi / step);
        if(!(count >= 8.0)) count = 8.0;
        if(count > double(max_dot_points)) count = double(max_dot_points);
        dot_points = unsigned(count);
    }

    unsigned vcgen_stroke_dots::dot_vertex(double* x, double* y)
    {
        if(dot_index > dot_points) return cmd_stop;
        if(dot_index == dot_points)
        {
            ++dot_index;
            *x = *y = 0.0;
            return cmd_end_poly | flag_close | flag_ccw;
        }
        const double half_width = m_stroke.width() * 0.5;
        if(m_stroke.line_cap() == cap_square)
        {
            // Counter-clockwise from the lower left corner (y up).
            static const double corner_x[4] = {-1.0, 1.0, 1.0, -1.0};
            static const double corner_y[4] = {-1.0, -1.0, 1.0, 1.0};
            *x                              = first_x + corner_x[dot_index] * half_width;
            *y                              = first_y + corner_y[dot_index] * half_width;
        }
        else
        {
            double s, c;
            math::sincos(2.0 * pi * double(dot_index) / double(dot_points), &s, &c);
            *x = first_x + c * half_width;
            *y = first_y + s * half_width;
        }
        return dot_index++ == 0 ? unsigned(cmd_move_to) : unsigned(cmd_line_to);
    }
}
