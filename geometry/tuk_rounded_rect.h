/// \file
/// rounded_rect: a vertex source for a rectangle with elliptical corners, as
/// one closed polygon run counter-clockwise (y up) from the bottom-left
/// corner's arc: a move_to, line_to vertices along each corner's quarter
/// ellipse (straight sides between them), and a closing end_poly. Each
/// corner has its own radii (rx, ry); "bottom" is the side at the smaller y.
/// Corner arcs take as many steps as an ellipse of their radii would at the
/// approximation scale, a quarter of them, so they keep within 0.25 px.
///
/// Radii that add up to more than a side make corners overlap;
/// normalize_radius() scales all radii down by one factor so that they fit,
/// as CSS and SVG do.
#ifndef TUK_ROUNDED_RECT_H
#define TUK_ROUNDED_RECT_H

#include "tuk_basics.h"

namespace tuk
{
    /// A rectangle with elliptical corners of their own radii, as one closed polygon; a vertex source.
    class rounded_rect
    {
    public:
        /// Bounds of the corner arcs.
        enum limits_e : unsigned
        {
            max_corner_steps = 1u << 12 ///< segments of one corner's arc at most
        };

        /// An empty rectangle at the origin.
        rounded_rect();
        /// The rectangle with corners (x1, y1) and (x2, y2) (any order) and corner radius r.
        rounded_rect(double x1, double y1, double x2, double y2, double r);

        /// The rectangle with corners (x1, y1) and (x2, y2), in any order.
        void rect(double x1, double y1, double x2, double y2);
        /// One circular radius for every corner.
        void radius(double r);
        /// One elliptical radius for every corner.
        void radius(double rx, double ry);
        /// Circular radii of the corners: bottom left, bottom right, top right, top left.
        void radius(double bottom_left, double bottom_right, double top_right, double top_left);
        /// Elliptical radii of the corners, (rx, ry) each: bottom left, bottom right, top right, top left.
        void radius(double rx_bottom_left, double ry_bottom_left, double rx_bottom_right,
                    double ry_bottom_right, double rx_top_right, double ry_top_right, double rx_top_left,
                    double ry_top_left);
        /// Scales every radius down by one factor, where needed, so that no
        /// two corners on a side overlap.
        void normalize_radius();
        /// Device pixels per path unit, for the density of the corner arcs.
        void approximation_scale(double scale) { m_approximation_scale = scale; }
        /// Device pixels per path unit.
        double approximation_scale() const { return m_approximation_scale; }
        /// Radius x of corner i (0 bottom left, 1 bottom right, 2 top right, 3 top left).
        double radius_x(unsigned index) const { return corner_rx[index & 3]; }
        /// Radius y of corner i.
        double radius_y(unsigned index) const { return corner_ry[index & 3]; }

        /// Starts handing out the vertices again.
        void rewind(unsigned path_id);
        /// The next vertex: cmd_move_to, cmd_line_to..., the closing end_poly, then cmd_stop.
        unsigned vertex(double* x, double* y);

    private:
        unsigned corner_steps(unsigned corner) const;

        double left, bottom, right, top; // the rectangle, left <= right, bottom <= top
        double corner_rx[4];             // radii, >= 0: bottom left, bottom right, top right, top left
        double corner_ry[4];
        double m_approximation_scale;
        unsigned corner;     // corner being handed out; 4: the end_poly, 5: done
        unsigned step;       // next point of that corner's arc
        unsigned step_count; // segments of that corner's arc
    };
}

#endif
