// The seam between platform_support and a window system: the interface a
// backend implements, the one function that makes the backend chosen at build
// time, and the dispatch rules every backend feeds its input through.
// Private to the platform library.
//
// The shell keeps the window-system-neutral state (caption, flags, controls,
// buffers' row tables, resize matrix) and asks its backend for the rest. A
// backend owns its window-system objects and the memory behind the frame
// buffer and the image slots, and turns its events into calls of the
// dispatch functions below, in buffer coordinates (y flipped with flip_y).
//
// Mouse buttons are recorded as input_mouse_left and input_mouse_right bits
// (further buttons as higher bits); modifier keys as input_shift and
// input_ctrl.
#ifndef TUK_PLATFORM_BACKEND_P_H
#define TUK_PLATFORM_BACKEND_P_H

#include "tuk_platform_support.h"

#include <cstdint>

namespace tuk
{
    class platform_backend
    {
    public:
        virtual ~platform_backend() {}

        // Places the window, makes a zero-filled frame buffer of width x
        // height attached to the shell's window buffer (bottom-up with
        // flip_y), starts the idle ticks and delivers on_resize(width,
        // height) once. False when there is no frame buffer.
        virtual bool init(int width, int height, unsigned flags) = 0;
        // Shows the window and delivers its events until it is closed.
        virtual int run() = 0;
        // The shell has changed its caption.
        virtual void caption(const char* text) = 0;
        // A repaint, which calls on_draw first when draw_first is set.
        virtual void invalidate(bool draw_first)        = 0;
        virtual void message(const char* text)          = 0;
        virtual std::int64_t clock_microseconds() const = 0;
        // The program's folder; empty when unknown.
        virtual const char* program_folder() const = 0;

        // Makes slot idx a 32-bit image of width x height (0: the frame
        // buffer's size) attached to the shell's image buffer; false leaves
        // the slot as it was.
        virtual bool create_image(unsigned idx, unsigned width, unsigned height) = 0;
        // Decodes the file into slot idx, converted into the shell's format;
        // false (with its message written) leaves the slot as it was.
        virtual bool load_image(unsigned idx, const char* path) = 0;

        // The dispatch rules of the shell. buttons is the recorded button
        // state; press and release update it. modifiers are the modifier
        // bits at the time of the event.
        static void press(platform_support& support, int x, int y, unsigned& buttons, unsigned modifiers);
        static void move(platform_support& support, int x, int y, unsigned buttons, unsigned modifiers);
        static void release(platform_support& support, int x, int y, unsigned& buttons, unsigned modifiers);
        // k is the first byte of the key's text, or an arrow's key value; x
        // and y are the last recorded mouse position.
        static void key(platform_support& support, int x, int y, unsigned k, unsigned flags);

        // The input flags of the recorded buttons and the modifier bits.
        static unsigned input_flags(unsigned buttons, unsigned modifiers)
        {
            return (buttons & (input_mouse_left | input_mouse_right)) | modifiers;
        }

    protected:
        static void controls_changed(platform_support& support);
    };

    // Defined by the backend the platform library is built with.
    platform_backend* create_platform_backend(platform_support& support, pix_format_e format, bool flip_y);
}

#endif
