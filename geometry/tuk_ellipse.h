/// \file
/// ellipse: a vertex source for the closed polygon inscribed in an axis-
/// aligned ellipse: a move_to, line_to vertices at equal steps of the
/// parameter angle (x = cx + rx cos a, y = cy + ry sin a, from a = 0), and a
/// closing end_poly. Path units; the approximation scale says how many
/// device pixels one unit covers, and with num_steps 0 the number of steps
/// follows from it: the fewest for which every chord stays within 0.25 px of
/// the ellipse (the regular polygon's sagitta, taken for the larger radius,
/// bounds the chord's distance from the affinely stretched circle).
#ifndef TUK_ELLIPSE_H
#define TUK_ELLIPSE_H

#include "tuk_basics.h"

namespace tuk
{
    /// The closed polygon inscribed in an axis-aligned ellipse; a vertex source.
    class ellipse
    {
    public:
        /// Bounds of the number of steps.
        enum limits_e : unsigned
        {
            min_steps = 4,       ///< fewest chosen from the scale (a given num_steps may be 3)
            max_steps = 1u << 14 ///< most, given or chosen
        };

        /// An empty ellipse at the origin (radii 1, num_steps chosen).
        ellipse();
        /// The ellipse centred on (cx, cy) with radii rx, ry; num_steps 0 = chosen from the
        /// approximation scale; clockwise runs the vertices the other way (y up).
        ellipse(double cx, double cy, double rx, double ry, unsigned num_steps = 0, bool clockwise = false);

        /// Replaces the ellipse, as the constructor does.
        void init(double cx, double cy, double rx, double ry, unsigned num_steps = 0, bool clockwise = false);
        /// Device pixels per path unit; chooses the number of steps when num_steps is 0.
        void approximation_scale(double scale);
        /// Device pixels per path unit.
        double approximation_scale() const { return m_approximation_scale; }
        /// The number of vertices the ellipse gives (its segments, the closing one included).
        unsigned num_steps() const { return step_count; }

        /// Starts handing out the vertices again.
        void rewind(unsigned path_id);
        /// The next vertex: cmd_move_to, cmd_line_to..., then the closing end_poly, then cmd_stop.
        unsigned vertex(double* x, double* y);

    private:
        void choose_steps();

        double centre_x;
        double centre_y;
        double radius_x;
        double radius_y;
        double m_approximation_scale;
        unsigned given_steps; // num_steps as given, 0 = chosen
        unsigned step_count;  // vertices of the polygon
        unsigned step;        // next vertex; step_count: the end_poly
        bool m_clockwise;
    };
}

#endif
