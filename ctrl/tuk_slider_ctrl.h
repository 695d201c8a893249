/// \file
/// slider_ctrl: a horizontal bar with a round pointer, dragged with the mouse
/// or moved with the arrow keys, whose value maps onto a numeric range
/// (optionally snapped to a number of steps) and is shown by a text label.
///
/// slider_ctrl_impl holds geometry, value and event handling and is a vertex
/// source of six paths (background, triangle, label, pointer preview,
/// pointer, step marks); slider_ctrl<ColorT> adds one colour per path, so
/// render_ctrl can draw it. Paths are produced in control coordinates and
/// handed out through to_window_xy; input points come back through
/// from_window_xy.
#ifndef TUK_SLIDER_CTRL_H
#define TUK_SLIDER_CTRL_H

#include "tuk_color_rgba.h"
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_ctrl.h"
#include "tuk_gsv_text.h"
#include "tuk_path_storage.h"
#include "tuk_vcgen_stroke.h"

namespace tuk
{
    /// A horizontal slider control: geometry, value and events; a vertex source of its six paths, in control coordinates.
    class slider_ctrl_impl : public ctrl
    {
    public:
        /// The label format holds at most this many characters.
        static const unsigned label_capacity = 63;

        /// The slider in the rectangle (x1, y1)-(x2, y2), control coordinates; flip_y mirrors y inside it.
        slider_ctrl_impl(double x1, double y1, double x2, double y2, bool flip_y = false);

        slider_ctrl_impl(const slider_ctrl_impl&)            = delete;
        slider_ctrl_impl& operator=(const slider_ctrl_impl&) = delete;

        /// Inset of the bar, and margin of the background and height of the
        /// step marks.
        void border_width(double t, double extra = 0.0);
        /// The fraction stays, so the value changes with the range.
        void range(double min, double max)
        {
            range_min = min;
            range_max = max;
        }
        /// Steps to snap to; 0 = continuous. At most 1025 step marks are
        /// drawn: beyond 1024 steps, every k-th mark (k = steps / 1024
        /// rounded up) and the last.
        void num_steps(unsigned n) { m_num_steps = n; }
        /// printf format that shows the value: exactly one conversion f, F,
        /// e, E, g, G, a or A (flags, and a width and precision of at most
        /// three digits), plus any %%. Any other text, including one with no
        /// conversion or with two, is shown as it stands, never formatted.
        void label(const char* fmt);
        /// Stroke width of the label, control units.
        void text_thickness(double t) { m_text_thickness = t; }
        /// True when the triangle rises to the left.
        bool descending() const { return m_descending; }
        /// Makes the triangle rise to the left (true) or to the right.
        void descending(bool d) { m_descending = d; }

        /// The value, in the range set by range().
        double value() const { return range_min + (range_max - range_min) * norm_value; }
        /// Moves the pointer to v, clamped to the range (and snapped to the steps).
        void value(double v);

        bool in_rect(double x, double y) const override;
        /// A press at window point (x, y): on the pointer it starts a drag; true when it did.
        bool on_mouse_button_down(double x, double y) override;
        /// Ends a drag and snaps the value; true.
        bool on_mouse_button_up(double x, double y) override;
        /// Moves the dragged pointer to window point (x, y); a move without the button ends the drag.
        bool on_mouse_move(double x, double y, bool button_flag) override;
        /// Right or up raises, left or down lowers the value by a step (or 1/200 without steps); true when one was pressed.
        bool on_arrow_keys(bool left, bool right, bool down, bool up) override;

        /// Vertex source: paths 0 .. 5.
        unsigned num_paths() const { return 6; }
        /// Starts path path_id, 0 to 5: background, triangle, label, pointer preview, pointer, step marks.
        void rewind(unsigned path_id);
        /// The next point of the path, in window coordinates (through to_window_xy).
        unsigned vertex(double* x, double* y);

    protected:
        /// Places the bar inside the rectangle after its border width changed.
        void calc_box();
        /// Snaps preview_value to the steps into norm_value; true when the
        /// value changed (always true without steps).
        bool normalize_value(bool preview_value_flag);

        double m_border_width;                 ///< inset of the bar inside the rectangle
        double border_extra;                   ///< margin of the background; height of the step marks
        double m_text_thickness;               ///< stroke width of the label
        double norm_value;                     ///< value as a fraction 0 .. 1, snapped
        double preview_value;                  ///< fraction under the mouse during a drag, not snapped
        double range_min;                      ///< the value at the left end
        double range_max;                      ///< the value at the right end
        unsigned m_num_steps;                  ///< 0 = continuous
        bool m_descending;                     ///< triangle rising to the left
        char label_format[label_capacity + 1]; ///< the label's printf format, nul-terminated
        bool label_is_a_format;                ///< label_format takes exactly one double
        double box_x1;                         ///< left end of the bar
        double box_y1;                         ///< lower edge of the bar
        double box_x2;                         ///< right end of the bar
        double box_y2;                         ///< upper edge of the bar
        double drag_dx;                        ///< pointer centre minus mouse x, taken at the press
        bool drag_active;                      ///< a press on the pointer is being dragged
        double vertices_x[32];                 ///< corners of path 0 or 1 (four used)
        double vertices_y[32];                 ///< y of the corners in vertices_x
        double pointer_x;                      ///< centre of the circle of paths 3 and 4, x
        double pointer_y;                      ///< centre of the circle of paths 3 and 4, y
        double pointer_rx;                     ///< radius of that circle in x
        double pointer_ry;                     ///< radius of that circle in y
        unsigned pointer_points;               ///< points on the circle
        unsigned pointer_step;                 ///< next point of the circle
        unsigned path_index;                   ///< path chosen by the last rewind
        unsigned vertex_index;                 ///< next corner of path 0 or 1
        gsv_text text;                         ///< the label's centre lines
        conv_adaptor_vcgen<gsv_text, vcgen_stroke, null_markers> text_stroke; ///< the label's outline
        path_storage ticks;                                                   ///< the step marks
    };

    /// The slider with one colour per path, as render_ctrl draws it.
    template <class ColorT> class slider_ctrl : public slider_ctrl_impl
    {
    public:
        /// The slider in the rectangle (corner_x1, corner_y1)-(corner_x2, corner_y2), control coordinates; mirror_y mirrors y inside it.
        slider_ctrl(double corner_x1, double corner_y1, double corner_x2, double corner_y2,
                    bool mirror_y = false) :
                slider_ctrl_impl(corner_x1, corner_y1, corner_x2, corner_y2, mirror_y),
                m_background_color(rgba_d(1.0, 0.9, 0.8, 1.0)), m_triangle_color(rgba_d(0.7, 0.6, 0.6, 1.0)),
                m_text_color(rgba_d(0.0, 0.0, 0.0, 1.0)), m_pointer_preview_color(rgba_d(0.6, 0.4, 0.4, 0.4)),
                m_pointer_color(rgba_d(0.8, 0.0, 0.0, 0.6))
        {
            color_table[0] = &m_background_color;
            color_table[1] = &m_triangle_color;
            color_table[2] = &m_text_color;
            color_table[3] = &m_pointer_preview_color;
            color_table[4] = &m_pointer_color;
            color_table[5] = &m_text_color; // step marks
        }

        /// Colour of the background, path 0.
        void background_color(const ColorT& c) { m_background_color = c; }
        /// Colour of the triangle, path 1.
        void triangle_color(const ColorT& c) { m_triangle_color = c; }
        /// Colour of the label and the step marks, paths 2 and 5.
        void text_color(const ColorT& c) { m_text_color = c; }
        /// Colour of the pointer's preview during a drag, path 3.
        void pointer_preview_color(const ColorT& c) { m_pointer_preview_color = c; }
        /// Colour of the pointer, path 4.
        void pointer_color(const ColorT& c) { m_pointer_color = c; }

        /// Colour of path i (0 .. 5).
        const ColorT& color(unsigned i) const { return *color_table[i]; }

    private:
        ColorT m_background_color;
        ColorT m_triangle_color;
        ColorT m_text_color;
        ColorT m_pointer_preview_color;
        ColorT m_pointer_color;
        const ColorT* color_table[6];
    };
}

#endif
