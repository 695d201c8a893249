// The slider's geometry, value snapping, event handling and its six paths.
#include "tuk_slider_ctrl.h"

#include "tuk_math.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tuk
{
    namespace
    {
        const unsigned circle_points       = 32;    // points on the pointer circles
        const double arrow_step            = 0.005; // arrow-key step without steps
        const double tick_max_half_width   = 0.004; // of the control's width
        const unsigned label_text_capacity = 256;   // formatted label, NUL included
        // Widths and precisions of a label conversion have at most this many
        // digits: a field of up to 999 characters costs printf nothing
        // noticeable, where one of two billion makes it allocate.
        const unsigned label_field_digits = 3;
        // More step marks than this would lie on top of one another (the
        // bar is not thousands of pixels wide) and cost time and memory in
        // proportion to the step count: beyond it only every k-th is drawn.
        const unsigned max_step_marks = 1024;

        // Skips at most label_field_digits decimal digits; false if more follow.
        bool skip_field(const char*& p)
        {
            for(unsigned n = 0; *p >= '0' && *p <= '9'; ++p)
            {
                if(++n > label_field_digits) return false;
            }
            return true;
        }

        // True when fmt is a printf format that takes exactly one double:
        // one conversion f, F, e, E, g, G, a or A (flags - + space # 0, a
        // width and a precision given as digits, l allowed), any number of
        // %%, nothing else after a %. Anything else (%s, %n, %d, *, L, two
        // conversions, none) would read arguments that are not there.
        bool takes_one_double(const char* fmt)
        {
            unsigned conversions = 0;
            for(const char* p = fmt; *p; ++p)
            {
                if(*p != '%') continue;
                ++p;
                if(*p == '%') continue;
                while(*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
                if(!skip_field(p)) return false;
                if(*p == '.')
                {
                    ++p;
                    if(!skip_field(p)) return false;
                }
                if(*p == 'l') ++p;
                if(!*p || !std::strchr("fFeEgGaA", *p)) return false;
                ++conversions;
            }
            return conversions == 1;
        }

        // Clamps a fraction into 0 .. 1. A NaN (an empty range or bar divides
        // zero by zero) becomes 0, so no NaN ever reaches a drawn coordinate.
        double clamp_fraction(double v)
        {
            if(!(v >= 0.0)) return 0.0;
            return v > 1.0 ? 1.0 : v;
        }
    }

    slider_ctrl_impl::slider_ctrl_impl(double m_x1, double m_y1, double m_x2, double m_y2, bool m_flip_y) :
            ctrl(m_x1, m_y1, m_x2, m_y2, m_flip_y), m_border_width(1.0), border_extra((m_y2 - m_y1) / 2),
            m_text_thickness(1.0), norm_value(0.5), preview_value(0.5), range_min(0.0), range_max(1.0),
            m_num_steps(0), m_descending(false), label_format{}, label_is_a_format(false), box_x1(0),
            box_y1(0), box_x2(0), box_y2(0), drag_dx(0), drag_active(false), vertices_x{}, vertices_y{},
            pointer_x(0), pointer_y(0), pointer_rx(1.0), pointer_ry(1.0), pointer_points(4), pointer_step(0),
            path_index(0), vertex_index(0), text_stroke(text)
    {
        calc_box();
    }

    void slider_ctrl_impl::border_width(double t, double extra)
    {
        m_border_width = t;
        border_extra   = extra;
        calc_box();
    }

    void slider_ctrl_impl::calc_box()
    {
        box_x1 = x1 + m_border_width;
        box_y1 = y1 + m_border_width;
        box_x2 = x2 - m_border_width;
        box_y2 = y2 - m_border_width;
    }

    void slider_ctrl_impl::label(const char* fmt)
    {
        label_format[0]   = 0;
        label_is_a_format = false;
        if(!fmt) return;
        std::size_t n = std::strlen(fmt);
        if(n > label_capacity) n = label_capacity;
        std::memcpy(label_format, fmt, n);
        label_format[n]   = 0;
        label_is_a_format = takes_one_double(label_format);
    }

    void slider_ctrl_impl::value(double v)
    {
        preview_value = clamp_fraction((v - range_min) / (range_max - range_min));
        normalize_value(true);
    }

    bool slider_ctrl_impl::normalize_value(bool preview_value_flag)
    {
        bool changed = true;
        double v     = preview_value;
        if(m_num_steps)
        {
            const unsigned step = unsigned(preview_value * m_num_steps + 0.5);
            v                   = double(step) / m_num_steps;
            changed             = v != norm_value;
        }
        norm_value = v;
        if(preview_value_flag) preview_value = v;
        return changed;
    }

    bool slider_ctrl_impl::in_rect(double x, double y) const
    {
        from_window_xy(&x, &y);
        return x >= x1 && x <= x2 && y >= y1 && y <= y2;
    }

    bool slider_ctrl_impl::on_mouse_button_down(double x, double y)
    {
        from_window_xy(&x, &y);
        const double xp = box_x1 + (box_x2 - box_x1) * norm_value;
        const double yp = (box_y1 + box_y2) / 2.0;
        // Only a press on the pointer starts a drag; the bar beside it does not.
        if(std::sqrt((x - xp) * (x - xp) + (y - yp) * (y - yp)) <= y2 - y1)
        {
            drag_dx     = xp - x;
            drag_active = true;
            return true;
        }
        return false;
    }

    bool slider_ctrl_impl::on_mouse_button_up(double, double)
    {
        drag_active = false;
        normalize_value(true);
        return true;
    }

    bool slider_ctrl_impl::on_mouse_move(double x, double y, bool button_flag)
    {
        // A move without the button is a release: it ends any drag.
        if(!button_flag) return on_mouse_button_up(x, y);
        from_window_xy(&x, &y);
        if(!drag_active) return false;
        // The snapped value follows when the pointer is drawn and at the release.
        preview_value = clamp_fraction((x + drag_dx - box_x1) / (box_x2 - box_x1));
        return true;
    }

    bool slider_ctrl_impl::on_arrow_keys(bool left, bool right, bool down, bool up)
    {
        const double d = m_num_steps ? 1.0 / m_num_steps : arrow_step;
        if(right || up)
        {
            preview_value += d;
            if(preview_value > 1.0) preview_value = 1.0;
        }
        else if(left || down)
        {
            preview_value -= d;
            if(preview_value < 0.0) preview_value = 0.0;
        }
        else { return false; }
        normalize_value(true);
        return true;
    }

    void slider_ctrl_impl::rewind(unsigned path_id)
    {
        path_index     = path_id;
        const double e = border_extra;
        switch(path_id)
        {
            default: // unknown paths are empty (see vertex)
            case 0:  // background: the rectangle with a margin of e
                vertex_index  = 0;
                vertices_x[0] = x1 - e;
                vertices_y[0] = y1 - e;
                vertices_x[1] = x2 + e;
                vertices_y[1] = y1 - e;
                vertices_x[2] = x2 + e;
                vertices_y[2] = y2 + e;
                vertices_x[3] = x1 - e;
                vertices_y[3] = y2 + e;
                break;

            case 1: // triangle: a wedge rising to the right, or to the left
                vertex_index  = 0;
                vertices_x[0] = x1;
                vertices_y[0] = y1;
                vertices_x[1] = x2;
                vertices_y[1] = y1;
                vertices_x[2] = m_descending ? x1 : x2;
                vertices_y[2] = y2;
                vertices_x[3] = x1;
                vertices_y[3] = y1;
                break;

            case 2: // label
            {
                text.text(label_format);
                if(label_is_a_format)
                {
                    char buffer[label_text_capacity];
                    std::snprintf(buffer, sizeof buffer, label_format, value());
                    text.text(buffer);
                }
                text.start_point(x1, y1);
                text.size((y2 - y1) * 1.2, y2 - y1);
                text_stroke.vertex_generator().width(m_text_thickness);
                text_stroke.vertex_generator().line_join(join_round);
                text_stroke.vertex_generator().line_cap(cap_round);
                text_stroke.rewind(0);
                break;
            }

            case 3: // pointer preview, under the mouse
            case 4: // pointer, at the snapped value
            {
                double fraction = preview_value;
                if(path_id == 4)
                {
                    normalize_value(false);
                    fraction = norm_value;
                }
                pointer_x      = box_x1 + (box_x2 - box_x1) * fraction;
                pointer_y      = (box_y1 + box_y2) / 2.0;
                pointer_rx     = y2 - y1;
                pointer_ry     = y2 - y1;
                pointer_points = circle_points;
                pointer_step   = 0;
                break;
            }

            case 5: // step marks: small triangles hanging below the bar
                ticks.remove_all();
                if(m_num_steps)
                {
                    // d is a fraction of the control's width.
                    double d = (box_x2 - box_x1) / m_num_steps;
                    if(d > tick_max_half_width) d = tick_max_half_width;
                    const auto add_mark = [&](unsigned long long i)
                    {
                        const double x = box_x1 + (box_x2 - box_x1) * double(i) / m_num_steps;
                        ticks.move_to(x, y1);
                        ticks.line_to(x - d * (x2 - x1), y1 - e);
                        ticks.line_to(x + d * (x2 - x1), y1 - e);
                    };
                    // 64-bit counting: i <= UINT_MAX holds for every unsigned i.
                    const unsigned long long steps  = m_num_steps;
                    const unsigned long long stride = (steps + max_step_marks - 1) / max_step_marks;
                    for(unsigned long long i = 0; i <= steps; i += stride) add_mark(i);
                    if(steps % stride) add_mark(steps); // the mark at the end of the bar
                }
                ticks.rewind(0);
                break;
        }
    }

    unsigned slider_ctrl_impl::vertex(double* x, double* y)
    {
        unsigned cmd = cmd_stop;
        switch(path_index)
        {
            case 0:
            case 1:
                if(vertex_index < 4)
                {
                    cmd = vertex_index == 0 ? cmd_move_to : cmd_line_to;
                    *x  = vertices_x[vertex_index];
                    *y  = vertices_y[vertex_index];
                    ++vertex_index;
                }
                break;

            case 2: cmd = text_stroke.vertex(x, y); break;

            case 3:
            case 4:
                if(pointer_step < pointer_points)
                {
                    const double a = double(pointer_step) / pointer_points * 2.0 * pi;
                    *x             = pointer_x + tuk::math::cos(a) * pointer_rx;
                    *y             = pointer_y + tuk::math::sin(a) * pointer_ry;
                    cmd            = pointer_step == 0 ? cmd_move_to : cmd_line_to;
                    ++pointer_step;
                }
                else if(pointer_step == pointer_points)
                {
                    cmd = cmd_end_poly | flag_close | flag_ccw;
                    ++pointer_step;
                }
                break;

            case 5: cmd = ticks.vertex(x, y); break;

            default: break;
        }
        // end_poly carries no coordinates, so only vertices are mapped.
        if(is_vertex_cmd(cmd)) to_window_xy(x, y);
        return cmd;
    }
}
