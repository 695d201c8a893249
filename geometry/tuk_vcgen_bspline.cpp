// The B-spline generator: fitting of the two splines in rewind, and the
// output state machine in vertex. The fit and the evaluation are those of
// bspline (prepare, get_stateful) over the knots 0, 1, 2, ..., the same
// operations in the same order, done for x and y in one pass.
#include "tuk_vcgen_bspline.h"

#include "tuk_basics.h"

#include <cassert>
#include <cstddef>

namespace tuk
{
    vcgen_bspline::vcgen_bspline() :
            solve_rows(nullptr), knot_capacity(0), knot_count(0), m_parameter_step(default_parameter_step),
            close_flag(0), status(initial), output_count(0), parameter(0.0), parameter_end(0.0)
    {
        piece.index = -1;
    }

    vcgen_bspline::~vcgen_bspline() { delete[] solve_rows; }

    void vcgen_bspline::remove_all()
    {
        input_vertices.remove_all();
        close_flag   = 0;
        status       = initial;
        output_count = 0;
    }

    void vcgen_bspline::add_vertex(double x, double y, unsigned cmd)
    {
        status = initial;
        if(is_move_to_cmd(cmd)) { input_vertices.modify_last(point_type(x, y)); }
        else if(is_vertex_cmd(cmd)) { input_vertices.add(point_type(x, y)); }
        else { close_flag = cmd & flag_close; }
    }

    void vcgen_bspline::rewind(unsigned)
    {
        parameter     = 0.0;
        parameter_end = 0.0;
        output_count  = 0;
        if(status != initial) return;
        piece.index = -1;

        const unsigned n = input_vertices.size();
        if(n <= 2)
        {
            // Fewer than three vertices need no spline (see vertex).
            status = ready;
            return;
        }

        if(close_flag == 0)
        {
            solve(n);
            parameter     = 0.0;
            parameter_end = double(n) - 1.0;
        }
        else
        {
            // Four vertices of the end before the start and four of the start
            // after the end: the loop's seam at vertex 0 lies well inside.
            solve(n + 8);
            parameter     = 4.0;
            parameter_end = double(n - 1) + 5.0;
        }
        status = ready;
    }

    void vcgen_bspline::solve(unsigned knots)
    {
        if(knots > knot_capacity)
        {
            delete[] solve_rows;
            solve_rows    = new double[3 * std::size_t(knots)];
            knot_capacity = knots;
        }
        knot_count    = knots;
        double* mx    = solve_rows;
        double* my    = mx + knot_capacity;
        double* ratio = my + knot_capacity;

        // The system complement[k] M[k-1] + 2 M[k] + ratio[k] M[k+1] = rhs[k]
        // with M[0] = M[m-1] = 0, over the abscissae 0, 1, 2, ... Each
        // coordinate's right-hand side is built and eliminated in its own
        // row of second derivatives, and solved there by back substitution.
        ratio[0] = mx[0] = my[0] = 0.0;
        double d                 = 1.0 - 0.0;
        double ex                = (knot(1).x - knot(0).x) / d;
        double ey                = (knot(1).y - knot(0).y) / d;
        for(unsigned k = 1; k + 1 < knots; ++k)
        {
            const double h  = d;
            d               = double(k + 1) - double(k);
            const double fx = ex, fy = ey;
            const point_type& here  = knot(k);
            const point_type& next  = knot(k + 1);
            ex                      = (next.x - here.x) / d;
            ey                      = (next.y - here.y) / d;
            const double r          = d / (h + d);
            const double complement = 1.0 - r;
            const double rhs_x      = 6.0 * (ex - fx) / (h + d);
            const double rhs_y      = 6.0 * (ey - fy) / (h + d);
            const double p          = 1.0 / (complement * ratio[k - 1] + 2.0);
            ratio[k]                = r * -p;
            mx[k]                   = p * (rhs_x - complement * mx[k - 1]);
            my[k]                   = p * (rhs_y - complement * my[k - 1]);
        }
        mx[knots - 1] = my[knots - 1] = 0.0;
        for(unsigned k = knots - 2; k-- > 0;)
        {
            mx[k] = ratio[k] * mx[k + 1] + mx[k];
            my[k] = ratio[k] * my[k + 1] + my[k];
        }
    }

    void vcgen_bspline::load_piece(int i)
    {
        const unsigned j    = unsigned(i) + 1;
        const double* mx    = solve_rows;
        const double* my    = mx + knot_capacity;
        const double h      = double(i) - double(j); // negative
        const point_type& a = knot(unsigned(i));
        const point_type& b = knot(j);
        piece.index         = i;
        piece.left          = double(i);
        piece.right         = double(j);
        piece.h             = h;
        piece.mx_left       = mx[i];
        piece.mx_right      = mx[j];
        piece.cx_left       = a.x - piece.mx_left * h * h / 6.0;
        piece.cx_right      = b.x - piece.mx_right * h * h / 6.0;
        piece.my_left       = my[i];
        piece.my_right      = my[j];
        piece.cy_left       = a.y - piece.my_left * h * h / 6.0;
        piece.cy_right      = b.y - piece.my_right * h * h / 6.0;
    }

    // The interval search of bspline::get_stateful beyond the remembered
    // interval: the next, the previous, then halving (the knots are the
    // integers, and t lies in [0, knots - 1)).
    int vcgen_bspline::find_interval(double t) const
    {
        const int k = piece.index, last = int(knot_count) - 1;
        if(k >= 0 && k < last - 1 && double(k + 1) <= t && t <= double(k + 2)) return k + 1;
        if(k > 0 && double(k - 1) <= t && t <= double(k)) return k - 1;
        int i = 0, j = last;
        do {
            const int m = (i + j) / 2;
            if(t < double(m))
                j = m;
            else
                i = m;
        } while(j - i > 1);
        return i;
    }

    inline unsigned vcgen_bspline::curve_vertex(double* x, double* y)
    {
        curve_point(parameter, x, y);
        ++output_count;
        const double next = parameter + m_parameter_step;
        // A step too small to change the parameter would repeat this point
        // forever: end the curve instead.
        parameter = next > parameter ? next : parameter_end;
        return output_count == 1 ? cmd_move_to : cmd_line_to;
    }

    inline void vcgen_bspline::curve_point(double t, double* x, double* y)
    {
        // The parameter runs from the first knot to below the last, so
        // never onto the straight continuations: the remembered interval
        // (the piece loaded) is what get_stateful looks at first.
        if(!(piece.index >= 0 && piece.left <= t && t <= piece.right))
        {
            const int i = find_interval(t);
            assert(i >= 0 && i < int(knot_count) - 1);
            load_piece(i);
        }
        const double h  = piece.h;
        const double a  = piece.left - t;
        const double b  = t - piece.right;
        const double a3 = a * a * a;
        const double b3 = b * b * b;
        *x              = (a3 * piece.mx_right + b3 * piece.mx_left) / 6.0 / h +
             (piece.cx_right * a + piece.cx_left * b) / h;
        *y = (a3 * piece.my_right + b3 * piece.my_left) / 6.0 / h +
             (piece.cy_right * a + piece.cy_left * b) / h;
    }

    unsigned vcgen_bspline::vertex(double* x, double* y)
    {
        // The common call, a point of the curve, first.
        if(status == emitting && parameter < parameter_end) return curve_vertex(x, y);
        const unsigned n = input_vertices.size();
        for(;;)
        {
            switch(status)
            {
                case initial: rewind(0); break;

                case ready:
                    if(n <= 1) return cmd_stop;
                    if(n == 2)
                    {
                        // A straight segment; no spline, no end_poly.
                        if(output_count >= 2) return cmd_stop;
                        const point_type& p = input_vertices[output_count];
                        *x                  = p.x;
                        *y                  = p.y;
                        return ++output_count == 1 ? cmd_move_to : cmd_line_to;
                    }
                    status       = emitting;
                    output_count = 0;
                    break;

                case emitting:
                    if(parameter < parameter_end) return curve_vertex(x, y);
                    status = ending;
                    if(close_flag == 0)
                    {
                        const point_type& last = input_vertices[n - 1];
                        *x                     = last.x;
                        *y                     = last.y;
                        return cmd_line_to;
                    }
                    break;

                case ending: status = done; return cmd_end_poly | close_flag;

                case done: return cmd_stop;
            }
        }
    }
}
