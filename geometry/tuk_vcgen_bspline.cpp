// The B-spline generator: fitting of the two splines in rewind, and the
// output state machine in vertex.
#include "tuk_vcgen_bspline.h"

#include "tuk_basics.h"

#include <cassert>

namespace tuk
{
    vcgen_bspline::vcgen_bspline() :
            m_parameter_step(default_parameter_step), close_flag(0), status(initial), output_count(0),
            parameter(0.0), parameter_end(0.0)
    {
        piece.index = -1;
    }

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
            x_spline.init(int(n));
            y_spline.init(int(n));
            for(unsigned i = 0; i < n; ++i)
            {
                const point_type& p = input_vertices[i];
                x_spline.add_point(i, p.x);
                y_spline.add_point(i, p.y);
            }
            parameter     = 0.0;
            parameter_end = double(n) - 1.0;
        }
        else
        {
            // Four vertices of the end before the start and four of the start
            // after the end: the loop's seam at vertex 0 lies well inside.
            x_spline.init(int(n + 8));
            y_spline.init(int(n + 8));
            const unsigned lead[4] = {(2 * n - 4) % n, n - 3, n - 2, n - 1};
            const unsigned tail[4] = {0, 1, 2, 3 % n};
            double t               = 0.0;
            for(unsigned k : lead)
            {
                x_spline.add_point(t, input_vertices[k].x);
                y_spline.add_point(t, input_vertices[k].y);
                t += 1.0;
            }
            for(unsigned i = 0; i < n; ++i)
            {
                x_spline.add_point(t, input_vertices[i].x);
                y_spline.add_point(t, input_vertices[i].y);
                t += 1.0;
            }
            for(unsigned k : tail)
            {
                x_spline.add_point(t, input_vertices[k].x);
                y_spline.add_point(t, input_vertices[k].y);
                t += 1.0;
            }
            parameter     = 4.0;
            parameter_end = double(n - 1) + 5.0;
        }
        x_spline.prepare();
        y_spline.prepare();
        status = ready;
    }

    void vcgen_bspline::load_piece(int i)
    {
        const int j    = i + 1;
        const double h = x_spline.abscissa(i) - x_spline.abscissa(j); // negative
        piece.index    = i;
        piece.left     = x_spline.abscissa(i);
        piece.right    = x_spline.abscissa(j);
        piece.h        = h;
        piece.mx_left  = x_spline.second_derivative(i);
        piece.mx_right = x_spline.second_derivative(j);
        piece.cx_left  = x_spline.ordinate(i) - piece.mx_left * h * h / 6.0;
        piece.cx_right = x_spline.ordinate(j) - piece.mx_right * h * h / 6.0;
        piece.my_left  = y_spline.second_derivative(i);
        piece.my_right = y_spline.second_derivative(j);
        piece.cy_left  = y_spline.ordinate(i) - piece.my_left * h * h / 6.0;
        piece.cy_right = y_spline.ordinate(j) - piece.my_right * h * h / 6.0;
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
        // The splines' abscissae are the same numbers, and so is the
        // interval each one remembers; x_spline's serves both, and the
        // piece loaded is always the one it remembers. The parameter runs
        // from the first abscissa to below the last, so never onto the
        // straight continuations: the remembered interval is all that
        // interval_stateful would look at first.
        if(!(piece.index >= 0 && piece.left <= t && t <= piece.right))
        {
            const int i = x_spline.interval_stateful(t);
            assert(i >= 0 && i < x_spline.size() - 1);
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
