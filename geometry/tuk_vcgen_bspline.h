/// \file
/// vcgen_bspline: a vertex generator that replaces one sub-path by the
/// interpolating cubic spline through its vertices. x and y are each a
/// natural spline over the vertex index (0, 1, 2, ...), evaluated every
/// parameter_step; a closed sub-path is wrapped around by four vertices on
/// each side so that the loop stays smooth through its first vertex.
///
/// Driven by conv_adaptor_vcgen: remove_all, add_vertex for one sub-path,
/// rewind(0), then vertex until stop.
#ifndef TUK_VCGEN_BSPLINE_H
#define TUK_VCGEN_BSPLINE_H

#include "tuk_array.h"
#include "tuk_vertex_sequence.h"
#include "tuk_bspline.h"

namespace tuk
{
    /// The vertex generator that replaces one sub-path by the interpolating cubic spline through its vertices.
    class vcgen_bspline
    {
    public:
        /// The step of a fresh generator.
        static constexpr double default_parameter_step = 0.02;
        /// The smallest step: at most 4096 points per input segment, so that
        /// a curve through n vertices emits at most 4096 x n points (and its
        /// end_poly) whatever step is asked for. A step that small already
        /// places a point every pixel along a segment 4096 pixels long;
        /// without a floor, 1e-9 asks for three billion points on a 4-point
        /// path and a denormal step for about 2^53. A power of two, so that
        /// the parameter's sums stay exact.
        static constexpr double min_parameter_step = 1.0 / 4096.0;

        /// The largest coordinate magnitude the spline takes, 2^1016 (about
        /// 7e305): its solve and evaluation multiply differences of
        /// neighbouring coordinates by up to about 40, which overflows
        /// beyond it and would turn the whole curve into NaN. Through
        /// conv_adaptor_vcgen a vertex beyond it is cut like a non-finite
        /// one, so only the curve's pieces that touch it are lost.
        static constexpr double coordinate_limit = 7.022238808055922e305;

        /// A generator with the default parameter step and no sub-path.
        vcgen_bspline();
        /// Frees the splines' storage.
        ~vcgen_bspline();

        vcgen_bspline(const vcgen_bspline&)            = delete;
        vcgen_bspline& operator=(const vcgen_bspline&) = delete;

        /// Parameter increment between output points. A step that is not a
        /// positive number (zero, negative, NaN) would never reach the end of
        /// the curve; such a step selects the default step instead. A
        /// positive step below min_parameter_step is raised to it.
        void parameter_step(double step)
        {
            if(!(step > 0.0))
                m_parameter_step = default_parameter_step;
            else
                m_parameter_step = step < min_parameter_step ? min_parameter_step : step;
        }
        /// The parameter increment between output points.
        double parameter_step() const { return m_parameter_step; }

        /// Forgets the sub-path.
        void remove_all();
        /// Takes one vertex of the sub-path (or its end_poly, which may close it).
        void add_vertex(double x, double y, unsigned cmd);

        /// Starts emitting the curve (path_id is ignored).
        void rewind(unsigned path_id);
        /// The next curve point: move_to, line_to ..., then end_poly for a closed path, then cmd_stop.
        unsigned vertex(double* x, double* y);

    private:
        enum status_e
        {
            initial,  // splines must be (re)built from the input
            ready,    // splines built; no point emitted yet
            emitting, // curve points at parameter, parameter + step, ...
            ending,   // emit the end_poly
            done      // stop
        };

        // The cubic pieces of x and y over one interval of the parameter, in
        // the terms a bspline's evaluation computes for it. The splines of x
        // and y share their knots (the vertex indices), so the interval and
        // its powers serve both, and what depends on the interval alone is
        // computed once per interval rather than once per point.
        struct curve_piece
        {
            int index;                // the interval, -1 when none is loaded
            double left, right, h;    // its abscissae and left - right
            double mx_left, mx_right; // x's second derivatives at its ends
            double cx_left, cx_right; // x's ordinates less M h^2 / 6
            double my_left, my_right; // the same for y
            double cy_left, cy_right;
        };

        // Fits both splines through the knots: one natural-spline solve per
        // coordinate, as bspline::prepare() solves it, sharing the
        // elimination's ratios (which depend on the knots' abscissae only).
        void solve(unsigned knots);
        // The vertex at knot k (a closed loop has four vertices of its end
        // before its start and four of its start after its end).
        const point_type& knot(unsigned k) const
        {
            const unsigned n = input_vertices.size();
            return input_vertices[close_flag ? (k + 2 * n - 4) % n : k];
        }
        // The curve point at parameter t, bit for bit what two bsplines over
        // the knots give through get_stateful(t).
        void curve_point(double t, double* x, double* y);
        int find_interval(double t) const;
        void load_piece(int i);
        // The curve point at the parameter, which then steps on.
        unsigned curve_vertex(double* x, double* y);

        pod_deque<point_type, 6> input_vertices;
        // The solve's rows, knot_capacity each: x's and y's second
        // derivatives, and the ratios of the elimination. They only grow.
        double* solve_rows;
        unsigned knot_capacity;
        unsigned knot_count; // knots of the fitted splines
        curve_piece piece;
        double m_parameter_step;
        unsigned close_flag; // flag_close or 0
        status_e status;
        unsigned output_count; // vertices emitted in this pass
        double parameter;      // parameter of the next output point
        double parameter_end;  // curve points end below this parameter
    };
}

#endif
