// The browser backend of the application shell, built with emscripten: the
// window is a canvas element of the page (id "canvas"), the frame buffer
// lives in the module's memory and is shown by converting it into the
// canvas's bytes R, G, B, A and putting them on the canvas. Input, resizes
// and idle ticks arrive through emscripten's HTML5 API on the page's one
// thread, so no hook ever runs beside another. Private to the platform
// library.
//
// The canvas follows the size the page gives it (when the window is
// resizable), in device pixels: a CSS pixel is devicePixelRatio buffer
// pixels. Mouse positions are taken relative to the canvas, scaled to buffer
// pixels and truncated, y flipped with flip_y. A frame the module's memory
// cannot hold (a screen of 16 device pixels per CSS pixel asks for
// gigabytes) is not made: the previous frame stays, as on the desktop when
// a bitmap cannot be made, and the console is told once. One finger on a
// touch screen acts as the primary mouse button.
#ifndef TUK_BROWSER_H
#define TUK_BROWSER_H

#include "tuk_platform_backend_p.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace tuk
{
    class browser_backend : public platform_backend
    {
    public:
        browser_backend(platform_support* support, pix_format_e format, bool flip_y);
        ~browser_backend() override;

        bool init(int width, int height, unsigned flags) override;
        int run() override;
        void caption(const char* text) override;
        void invalidate(bool draw_first) override;
        void message(const char* text) override;
        std::int64_t clock_microseconds() const override;
        const char* program_folder() const override { return ""; }
        bool create_image(unsigned idx, unsigned width, unsigned height) override;
        bool load_image(unsigned idx, const char* path) override;

        // Event handlers, called by the HTML5 callbacks; positions are the
        // page's client coordinates, CSS pixels.
        void mouse_down(double client_x, double client_y, unsigned buttons, unsigned modifiers);
        void mouse_move(double client_x, double client_y, unsigned buttons, unsigned modifiers);
        void mouse_up(double client_x, double client_y, unsigned modifiers);
        // type is EMSCRIPTEN_EVENT_TOUCHSTART, ...MOVE, ...END or ...CANCEL.
        void touch(int type, long identifier, double client_x, double client_y, unsigned modifiers);
        // False when the key was not one the shell takes.
        bool key_down(const char* key, unsigned modifiers);
        void follow_page_size();
        void tick();
        void show_frame();

    private:
        void set_mouse_position(double client_x, double client_y);
        bool make_frame(int width, int height);
        void request_frame();

        platform_support* support;
        pix_format_e format;
        bool flip_y;
        bool resizable;
        bool running;
        // Bytes from the C heap, which answers a request the module's memory
        // cannot meet with null instead of ending the program.
        struct heap_bytes
        {
            unsigned char* data                      = nullptr;
            std::size_t size                         = 0;
            heap_bytes()                             = default;
            heap_bytes(const heap_bytes&)            = delete;
            heap_bytes& operator=(const heap_bytes&) = delete;
            ~heap_bytes() { std::free(data); }
            // count zero bytes; false, with nothing changed, when they cannot be had.
            bool zeros(std::size_t count)
            {
                void* bytes = std::calloc(count, 1);
                if(!bytes) return false;
                std::free(data);
                data = static_cast<unsigned char*>(bytes);
                size = count;
                return true;
            }
            void swap(heap_bytes& other)
            {
                std::swap(data, other.data);
                std::swap(size, other.size);
            }
        };

        heap_bytes frame;        // the frame buffer, 4 bytes per pixel
        heap_bytes display;      // the frame as the canvas takes it, R, G, B, A
        bool frame_refusal_said; // the console heard once that a frame could not be made
        int frame_width;         // pixels; 0 before init
        int frame_height;
        std::vector<unsigned char> images[image_slot_count];
        unsigned mouse_buttons; // buttons recorded at the last press
        int mouse_x;            // last mouse position, buffer pixels
        int mouse_y;
        bool redraw_pending;  // call on_draw at the next frame
        bool frame_requested; // an animation frame is on its way
        double last_tick;     // milliseconds, of the last idle tick handled
        long ticker;          // the idle ticks' interval, once running
        bool touching;        // a finger acts as the primary button
        long touch_finger;    // its touch identifier
    };
}

#endif
