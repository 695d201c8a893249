// The B-spline generator: fitting of the two splines in rewind, and the
// output state machine in vertex.
#include "tuk_vcgen_bspline.h"

#include "tuk_basics.h"

namespace tuk
{
    vcgen_bspline::vcgen_bspline() :
            m_parameter_step(default_parameter_step), close_flag(0), status(initial), output_count(0),
            parameter(0.0), parameter_end(0.0)
    {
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

    unsigned vcgen_bspline::vertex(double* x, double* y)
    {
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
                    if(parameter < parameter_end)
                    {
                        *x = x_spline.get_stateful(parameter);
                        *y = y_spline.get_stateful(parameter);
                        ++output_count;
                        const double next = parameter + m_parameter_step;
                        // A step too small to change the parameter would
                        // repeat this point forever: end the curve instead.
                        parameter = next > parameter ? next : parameter_end;
                        return output_count == 1 ? cmd_move_to : cmd_line_to;
                    }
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
