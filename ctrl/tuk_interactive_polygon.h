/// \file
/// interactive_polygon: an editable polygon for demonstration programs. It
/// draws itself as a thin closed outline with a small circle on every vertex,
/// and its mouse operations let the user drag one vertex, one edge (its two
/// end vertices) or, grabbed inside, the whole polygon. It is not a ctrl: the
/// program calls the mouse operations itself, in the coordinates in which the
/// polygon is drawn, and redraws when they return true.
///
/// simple_polygon_vertex_source is a vertex source over a plain array of
/// coordinate pairs x0, y0, x1, y1, ...
#ifndef TUK_INTERACTIVE_POLYGON_H
#define TUK_INTERACTIVE_POLYGON_H

#include "tuk_basics.h"
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_vcgen_stroke.h"

#include <cmath>

namespace tuk
{
    /// A vertex source over a plain array of coordinate pairs x0, y0, x1, y1, ..., ending with end_poly.
    class simple_polygon_vertex_source
    {
    public:
        /// Reads np points from polygon (not copied); round_to_centres moves each to its pixel centre; close closes the polygon.
        simple_polygon_vertex_source(const double* polygon, unsigned np, bool round_to_centres = false,
                                     bool close = true) :
                points(polygon),
                num_points(np), next_vertex(0), roundoff(round_to_centres), close_polygon(close)
        {
        }

        /// Whether the end_poly closes the polygon.
        void close(bool f) { close_polygon = f; }
        /// Whether the polygon is closed.
        bool close() const { return close_polygon; }

        /// Starts from the first point again.
        void rewind(unsigned) { next_vertex = 0; }

        /// The next point (move_to, then line_to), then end_poly, then cmd_stop.
        unsigned vertex(double* x, double* y)
        {
            if(next_vertex > num_points) return cmd_stop;
            if(next_vertex == num_points)
            {
                ++next_vertex;
                return cmd_end_poly | (close_polygon ? unsigned(flag_close) : 0u);
            }
            *x = points[next_vertex * 2];
            *y = points[next_vertex * 2 + 1];
            if(roundoff)
            {
                // pixel centres
                *x = std::floor(*x) + 0.5;
                *y = std::floor(*y) + 0.5;
            }
            ++next_vertex;
            return next_vertex == 1 ? cmd_move_to : cmd_line_to;
        }

    private:
        const double* points; // x0, y0, x1, y1, ...
        unsigned num_points;
        unsigned next_vertex;
        bool roundoff;
        bool close_polygon;
    };

    /// An editable polygon: a thin outline with a circle on each vertex; drag a vertex, an edge or the whole polygon.
    class interactive_polygon
    {
    public:
        /// n vertices, all at the origin; point_radius is the grab and circle radius, in the polygon's units.
        interactive_polygon(unsigned n, double point_radius);
        /// Frees the vertex array.
        ~interactive_polygon();

        interactive_polygon(const interactive_polygon&)            = delete;
        interactive_polygon& operator=(const interactive_polygon&) = delete;

        /// Vertices.
        unsigned num_points() const { return m_num_points; }
        /// x of vertex i.
        double xn(unsigned i) const { return points[i * 2]; }
        /// y of vertex i.
        double yn(unsigned i) const { return points[i * 2 + 1]; }
        /// x of vertex i, to set it.
        double& xn(unsigned i) { return points[i * 2]; }
        /// y of vertex i, to set it.
        double& yn(unsigned i) { return points[i * 2 + 1]; }
        /// The coordinates x0, y0, x1, y1, ...
        const double* polygon() const { return points; }
        /// The coordinates x0, y0, x1, y1, ..., to set them.
        double* polygon() { return points; }

        /// Vertex source: the stroked outline, then one circle per vertex.
        void rewind(unsigned path_id);
        /// The next point of the outline or circles, in the polygon's units.
        unsigned vertex(double* x, double* y);

        /// Grabs the vertex, edge or inside under (x, y); true when something was grabbed.
        bool on_mouse_button_down(double x, double y);
        /// Drags what is grabbed to follow (x, y); true when the polygon moved.
        bool on_mouse_move(double x, double y);
        /// Lets go; true when something had been grabbed.
        bool on_mouse_button_up(double x, double y);

        /// True when (x, y) is within point_radius of the inside of the edge
        /// from vertex i to its predecessor.
        bool check_edge(unsigned i, double x, double y) const;
        /// Even-odd test of a horizontal ray; false for fewer than 3 vertices.
        bool point_in_polygon(double x, double y) const;

    private:
        void start_circle(unsigned i);

        double* points; // x0, y0, x1, y1, ...; owned
        unsigned m_num_points;
        int node; // grabbed vertex; m_num_points = the whole polygon; -1 none
        int edge; // grabbed edge, from vertex edge - 1 (cyclic) to edge; -1 none
        simple_polygon_vertex_source outline_source;
        conv_adaptor_vcgen<simple_polygon_vertex_source, vcgen_stroke, null_markers> outline_stroke;
        double circle_x, circle_y, circle_rx, circle_ry;
        unsigned circle_points; // points of the current circle
        unsigned circle_step;   // next of them to emit
        double point_radius;    // grab radius and circle radius
        unsigned circle_index;  // vertex whose circle is being drawn
        bool outline_done;      // the stroked outline has been emitted
        double grab_x, grab_y;  // reference point of the drag
    };
}

#endif
