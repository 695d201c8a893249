/// \file
/// Interactive controls as the application shell sees them: the abstract base
/// ctrl, with its rectangle and the mapping between control and window
/// coordinates, and ctrl_array, the fixed-size list of registered controls
/// through which the shell offers mouse and arrow-key events.
///
/// A control draws in its own coordinates; to_window_xy takes an output vertex
/// to the window (optional mirror in y inside the rectangle, then the resize
/// matrix), and from_window_xy takes an input point back the exact reverse way.
#ifndef TUK_CTRL_H
#define TUK_CTRL_H

#include "tuk_trans_affine.h"

namespace tuk
{
    /// The base of interactive controls: a rectangle in control coordinates, the mapping to the window, and the event operations.
    class ctrl
    {
    public:
        /// A control in the rectangle (m_x1, m_y1)-(m_x2, m_y2), control coordinates; m_flip_y mirrors y inside it.
        ctrl(double m_x1, double m_y1, double m_x2, double m_y2, bool m_flip_y) :
                x1(m_x1), y1(m_y1), x2(m_x2), y2(m_y2), flip_y(m_flip_y), matrix(nullptr)
        {
        }
        /// Controls are destroyed through this base.
        virtual ~ctrl() {}

        /// Each event operation receives window coordinates and returns true
        /// when the control changed and the window must be redrawn.
        virtual bool in_rect(double x, double y) const = 0;
        /// A press of the primary button at window point (x, y).
        virtual bool on_mouse_button_down(double x, double y) = 0;
        /// A release of the primary button at window point (x, y).
        virtual bool on_mouse_button_up(double x, double y) = 0;
        /// A move to window point (x, y); button_flag: the primary button is held.
        virtual bool on_mouse_move(double x, double y, bool button_flag) = 0;
        /// Arrow keys, each true when pressed.
        virtual bool on_arrow_keys(bool left, bool right, bool down, bool up) = 0;

        /// The matrix is not owned; its owner (the shell) outlives its use here.
        void set_matrix(const trans_affine& m) { matrix = &m; }

        /// Maps a point of the control's drawing into window coordinates, in place.
        void to_window_xy(double* x, double* y) const
        {
            if(flip_y) *y = y1 + y2 - *y;
            if(matrix) matrix->apply(x, y);
        }

        /// Maps a window point back into control coordinates, in place.
        void from_window_xy(double* x, double* y) const
        {
            if(matrix) matrix->apply_inverse(x, y);
            if(flip_y) *y = y1 + y2 - *y;
        }

    protected:
        double x1;                  ///< left of the control's rectangle, control coordinates
        double y1;                  ///< bottom (or top) of the rectangle, control coordinates
        double x2;                  ///< right of the rectangle, control coordinates
        double y2;                  ///< the other y edge of the rectangle, control coordinates
        bool flip_y;                ///< mirror y inside the rectangle
        const trans_affine* matrix; ///< control -> window; null means none
    };

    /// The shell holds at most this many controls; further ones are ignored.
    const unsigned ctrl_capacity = 64;

    /// The registered controls, in registration order; none of them is owned.
    class ctrl_array
    {
    public:
        /// No controls, none active.
        ctrl_array() : ctrl_count(0), current(-1) {}

        /// Registers control (not owned); ignored beyond ctrl_capacity.
        void append(ctrl& control)
        {
            if(ctrl_count < ctrl_capacity) items[ctrl_count++] = &control;
        }

        /// Registered controls.
        unsigned count() const { return ctrl_count; }
        int current_index() const { return current; } ///< the control that takes arrow keys; -1 = none
        /// Control i, i < count().
        ctrl& operator[](unsigned i) const { return *items[i]; }

        /// True when window point (x, y) is inside any control.
        bool in_rect(double x, double y) const
        {
            for(unsigned i = 0; i < ctrl_count; ++i)
            {
                if(items[i]->in_rect(x, y)) return true;
            }
            return false;
        }

        /// The first control that takes the press gets it.
        bool on_mouse_button_down(double x, double y)
        {
            for(unsigned i = 0; i < ctrl_count; ++i)
            {
                if(items[i]->on_mouse_button_down(x, y)) return true;
            }
            return false;
        }

        /// Every control hears the release, so that each can end its drag.
        bool on_mouse_button_up(double x, double y)
        {
            bool changed = false;
            for(unsigned i = 0; i < ctrl_count; ++i)
            {
                if(items[i]->on_mouse_button_up(x, y)) changed = true;
            }
            return changed;
        }

        /// Offers the move to each control in turn; true when one changed.
        bool on_mouse_move(double x, double y, bool button_flag)
        {
            for(unsigned i = 0; i < ctrl_count; ++i)
            {
                if(items[i]->on_mouse_move(x, y, button_flag)) return true;
            }
            return false;
        }

        /// Hands the keys to the current control; true when it changed.
        bool on_arrow_keys(bool left, bool right, bool down, bool up)
        {
            if(current < 0) return false;
            return items[current]->on_arrow_keys(left, right, down, up);
        }

        /// Makes the first control under the point current (none when the
        /// point is on no control); true when the current control changed.
        bool select_at(double x, double y)
        {
            for(unsigned i = 0; i < ctrl_count; ++i)
            {
                if(items[i]->in_rect(x, y))
                {
                    if(current == int(i)) return false;
                    current = int(i);
                    return true;
                }
            }
            if(current != -1)
            {
                current = -1;
                return true;
            }
            return false;
        }

    private:
        ctrl* items[ctrl_capacity];
        unsigned ctrl_count; // 0 .. ctrl_capacity
        int current;         // index into items, -1 = none
    };
}

#endif
