// The browser backend: the backend's operations over emscripten's HTML5 API,
// the canvas that follows the page, the mouse and key callbacks that feed
// the shell's dispatch rules, the idle ticks and the animation frame that
// draws and shows the frame buffer.
#include "tuk_browser.h"

#include "tuk_color_conv.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tuk
{
    namespace
    {
        const char* const canvas_selector = "#canvas";

        const double tick_interval = 40.0; // milliseconds between idle ticks
        // A tick this soon after the last one handled is dropped, so that
        // ticks queued behind a long hook do not call on_idle back to back.
        const double tick_throttle = 30.0; // milliseconds

        // Mouse buttons as the page reports them in MouseEvent.buttons: the
        // same bits as the shell's recorded buttons.
        const unsigned page_primary_button   = 1;
        const unsigned page_secondary_button = 2;
        static_assert(page_primary_button == unsigned(input_mouse_left) &&
                          page_secondary_button == unsigned(input_mouse_right),
                      "button bits");

        // Named keys that deliver a byte on the desktop too.
        struct named_key
        {
            const char* name; // KeyboardEvent.key
            unsigned byte;
        };
        const named_key named_keys[] = {
            {"ArrowLeft", key_left}, {"ArrowRight", key_right},
            {"ArrowUp", key_up},     {"ArrowDown", key_down},
            {"Enter", 0x0A},         {"Backspace", 0x08},
            {"Tab", 0x09},           {"Escape", 0x1B},
            {"Delete", 0x7F},        {"Home", 0x01},
            {"End", 0x04},           {"PageUp", 0x0B},
            {"PageDown", 0x0C},      {"Insert", 0x05},
        };

        // The byte a key delivers: the first byte of its text when it types
        // one character, the desktop's byte for a named key, -1 for others
        // (modifier keys, function keys, dead keys).
        int key_byte(const char* key)
        {
            const unsigned char* text = reinterpret_cast<const unsigned char*>(key);
            if(!text[0]) return -1;
            // One UTF-8 character: a lead byte and only continuation bytes.
            std::size_t length = 1;
            while(text[length] && (text[length] & 0xC0) == 0x80) ++length;
            if(!text[length]) return text[0];
            for(const named_key& k : named_keys)
            {
                if(std::strcmp(k.name, key) == 0) return int(k.byte);
            }
            return -1;
        }

        unsigned modifier_flags(bool shift, bool ctrl, bool meta)
        {
            return (shift ? unsigned(input_shift) : 0u) | (ctrl || meta ? unsigned(input_ctrl) : 0u);
        }

        browser_backend* backend_of(void* user_data) { return static_cast<browser_backend*>(user_data); }

        EM_BOOL on_mouse_down(int, const EmscriptenMouseEvent* e, void* user_data)
        {
            backend_of(user_data)->mouse_down(double(e->clientX), double(e->clientY), e->buttons,
                                              modifier_flags(e->shiftKey, e->ctrlKey, e->metaKey));
            return EM_TRUE;
        }

        EM_BOOL on_mouse_move(int, const EmscriptenMouseEvent* e, void* user_data)
        {
            backend_of(user_data)->mouse_move(double(e->clientX), double(e->clientY), e->buttons,
                                              modifier_flags(e->shiftKey, e->ctrlKey, e->metaKey));
            return EM_FALSE;
        }

        EM_BOOL on_mouse_up(int, const EmscriptenMouseEvent* e, void* user_data)
        {
            backend_of(user_data)->mouse_up(double(e->clientX), double(e->clientY),
                                            modifier_flags(e->shiftKey, e->ctrlKey, e->metaKey));
            return EM_FALSE;
        }

        // One finger on a touch screen is the primary button: the first touch
        // that starts on the canvas is followed until it ends; other fingers
        // are ignored. The page's own gestures (scrolling, zooming) and the
        // mouse events it would make up are turned off on the canvas.
        EM_BOOL on_touch(int type, const EmscriptenTouchEvent* e, void* user_data)
        {
            browser_backend* backend = backend_of(user_data);
            unsigned modifiers       = modifier_flags(e->shiftKey, e->ctrlKey, e->metaKey);
            for(int i = 0; i < e->numTouches; ++i)
            {
                const EmscriptenTouchPoint& t = e->touches[i];
                if(!t.isChanged) continue;
                backend->touch(type, t.identifier, double(t.clientX), double(t.clientY), modifiers);
            }
            // A touchcancel cannot be cancelled: the browser would log the
            // attempt as an error.
            return type == EMSCRIPTEN_EVENT_TOUCHCANCEL ? EM_FALSE : EM_TRUE;
        }

        EM_BOOL on_key_down(int, const EmscriptenKeyboardEvent* e, void* user_data)
        {
            bool taken =
                backend_of(user_data)->key_down(e->key, modifier_flags(e->shiftKey, e->ctrlKey, e->metaKey));
            // The browser keeps its own shortcuts; a key the shell took does
            // not also scroll the page or move the focus.
            return taken && !e->ctrlKey && !e->metaKey;
        }

        EM_BOOL on_resize(int, const EmscriptenUiEvent*, void* user_data)
        {
            backend_of(user_data)->follow_page_size();
            return EM_FALSE;
        }

        void on_tick(void* user_data) { backend_of(user_data)->tick(); }

        EM_BOOL on_animation_frame(double, void* user_data)
        {
            backend_of(user_data)->show_frame();
            return EM_FALSE;
        }
    }
}

// The canvas's place on the page in CSS pixels: left, top, width, height.
EM_JS(void, tuk_browser_canvas_rect, (double* rect), {
    var box                  = document.getElementById('canvas').getBoundingClientRect();
    HEAPF64[(rect >> 3) + 0] = box.left;
    HEAPF64[(rect >> 3) + 1] = box.top;
    HEAPF64[(rect >> 3) + 2] = box.width;
    HEAPF64[(rect >> 3) + 3] = box.height;
});

// Puts width x height pixels R, G, B, A from the module's memory on the
// canvas. The view is made anew each time: the memory may have grown.
EM_JS(void, tuk_browser_put_image, (const unsigned char* pixels, int width, int height), {
    var canvas = document.getElementById('canvas');
    if(!canvas.tukContext) canvas.tukContext = canvas.getContext('2d');
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    canvas.tukContext.putImageData(new ImageData(bytes, width, height), 0, 0);
});

EM_JS(void, tuk_browser_warn_frame, (int width, int height, int kept_width, int kept_height), {
    console.warn('tuk: a frame of ' + width + ' x ' + height + ' pixels does not fit in memory; the canvas ' +
                 (kept_width ? 'keeps its ' + kept_width + ' x ' + kept_height + ' pixels' : 'stays empty'));
});

EM_JS(void, tuk_browser_alert, (const char* text), { alert('TUK Message\n\n' + UTF8ToString(text)); });

namespace tuk
{
    platform_backend* create_platform_backend(platform_support& support, pix_format_e format, bool flip_y)
    {
        return new browser_backend(&support, format, flip_y);
    }

    browser_backend::browser_backend(platform_support* support_, pix_format_e format_, bool flip_y_) :
            support(support_), format(format_), flip_y(flip_y_), resizable(false), running(false),
            frame_refusal_said(false), frame_width(0), frame_height(0), mouse_buttons(0), mouse_x(0),
            mouse_y(0), redraw_pending(true), frame_requested(false), last_tick(0), ticker(0),
            touching(false), touch_finger(0)
    {
    }

    browser_backend::~browser_backend()
    {
        if(!running) return;
        emscripten_clear_interval(ticker);
        emscripten_html5_remove_all_event_listeners();
    }

    bool browser_backend::make_frame(int width, int height)
    {
        if(width <= 0 || height <= 0) return false;
        // Both buffers are had before either replaces the old one.
        const double wanted = double(width) * double(height) * 4.0;
        heap_bytes new_frame, new_display;
        if(wanted > double(SIZE_MAX) || !new_frame.zeros(std::size_t(wanted)) ||
           !new_display.zeros(std::size_t(wanted)))
        {
            if(!frame_refusal_said)
            {
                tuk_browser_warn_frame(width, height, frame_width, frame_height);
                frame_refusal_said = true;
            }
            return false;
        }
        frame.swap(new_frame);
        display.swap(new_display);
        frame_width  = width;
        frame_height = height;
        int stride   = width * 4;
        support->rbuf_window().attach(frame.data, unsigned(width), unsigned(height),
                                      flip_y ? -stride : stride);
        emscripten_set_canvas_element_size(canvas_selector, width, height);
        return true;
    }

    bool browser_backend::init(int width, int height, unsigned flags)
    {
        resizable    = (flags & window_flag_resizable) != 0;
        bool created = make_frame(width, height);
        // A window of fixed size keeps its pixels one to one with CSS pixels.
        if(created && !resizable) emscripten_set_element_css_size(canvas_selector, width, height);
        support->on_resize(width, height);
        return created;
    }

    int browser_backend::run()
    {
        running = true;
        emscripten_set_mousedown_callback(canvas_selector, this, EM_TRUE, on_mouse_down);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, on_mouse_move);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, on_mouse_up);
        emscripten_set_touchstart_callback(canvas_selector, this, EM_TRUE, on_touch);
        emscripten_set_touchmove_callback(canvas_selector, this, EM_TRUE, on_touch);
        emscripten_set_touchend_callback(canvas_selector, this, EM_TRUE, on_touch);
        emscripten_set_touchcancel_callback(canvas_selector, this, EM_TRUE, on_touch);
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, on_key_down);
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, on_resize);
        ticker = emscripten_set_interval(on_tick, tick_interval, this);
        follow_page_size();
        request_frame();
        // The page's event loop delivers everything from here on; the
        // program's stack, with the application object on it, stays.
        emscripten_exit_with_live_runtime();
        return 0;
    }

    void browser_backend::caption(const char* text) { emscripten_set_window_title(text); }

    void browser_backend::invalidate(bool draw_first)
    {
        if(!frame_width) return;
        if(draw_first) redraw_pending = true;
        request_frame();
    }

    void browser_backend::request_frame()
    {
        if(frame_requested || !running) return;
        frame_requested = true;
        emscripten_request_animation_frame(on_animation_frame, this);
    }

    void browser_backend::message(const char* text) { tuk_browser_alert(text); }

    std::int64_t browser_backend::clock_microseconds() const
    {
        return std::int64_t(emscripten_get_now() * 1000.0);
    }

    bool browser_backend::create_image(unsigned idx, unsigned width, unsigned height)
    {
        if(width == 0 || height == 0)
        {
            // 0 means the size of the frame buffer.
            if(!frame_width) return false;
            if(width == 0) width = unsigned(frame_width);
            if(height == 0) height = unsigned(frame_height);
        }
        std::vector<unsigned char>& image = images[idx];
        image.assign(std::size_t(width) * std::size_t(height) * 4, 0);
        int stride = int(width * 4);
        support->rbuf_img(idx).attach(image.data(), width, height, flip_y ? -stride : stride);
        return true;
    }

    bool browser_backend::load_image(unsigned, const char* path)
    {
        // A page has no files of its own to decode; the slot stays as it was.
        std::fprintf(stderr, "failed to load bitmap: '%s'\n", path);
        return false;
    }

    void browser_backend::set_mouse_position(double client_x, double client_y)
    {
        double rect[4];
        tuk_browser_canvas_rect(rect);
        double scale_x = rect[2] > 0 ? frame_width / rect[2] : 1.0;
        double scale_y = rect[3] > 0 ? frame_height / rect[3] : 1.0;
        // Truncation toward zero, as on the desktop: a point left of or above
        // the canvas during a drag lands on the first column or row.
        mouse_x = int((client_x - rect[0]) * scale_x);
        int y   = int((client_y - rect[1]) * scale_y);
        mouse_y = flip_y ? frame_height - 1 - y : y;
    }

    void browser_backend::mouse_down(double client_x, double client_y, unsigned buttons, unsigned modifiers)
    {
        mouse_buttons = buttons ? buttons : page_primary_button;
        set_mouse_position(client_x, client_y);
        platform_backend::press(*support, mouse_x, mouse_y, mouse_buttons, modifiers);
    }

    void browser_backend::mouse_move(double client_x, double client_y, unsigned buttons, unsigned modifiers)
    {
        // Moves over the rest of the page count only during a press that
        // began on the canvas, as a desktop window sees moves outside it.
        double rect[4];
        tuk_browser_canvas_rect(rect);
        bool inside = client_x >= rect[0] && client_x < rect[0] + rect[2] && client_y >= rect[1] &&
                      client_y < rect[1] + rect[3];
        if(!inside && mouse_buttons == 0) return;
        // A move without buttons ends a press whose release was not seen.
        if(buttons == 0) mouse_up(client_x, client_y, modifiers);
        set_mouse_position(client_x, client_y);
        platform_backend::move(*support, mouse_x, mouse_y, mouse_buttons, modifiers);
    }

    void browser_backend::mouse_up(double client_x, double client_y, unsigned modifiers)
    {
        if(mouse_buttons == 0) return; // no press of ours to end
        set_mouse_position(client_x, client_y);
        platform_backend::release(*support, mouse_x, mouse_y, mouse_buttons, modifiers);
    }

    void browser_backend::touch(int type, long identifier, double client_x, double client_y,
                                unsigned modifiers)
    {
        if(type == EMSCRIPTEN_EVENT_TOUCHSTART)
        {
            if(touching) return;
            touching     = true;
            touch_finger = identifier;
            mouse_down(client_x, client_y, page_primary_button, modifiers);
            return;
        }
        if(!touching || identifier != touch_finger) return;
        if(type == EMSCRIPTEN_EVENT_TOUCHMOVE)
        {
            mouse_move(client_x, client_y, page_primary_button, modifiers);
            return;
        }
        touching = false; // touchend or touchcancel
        mouse_up(client_x, client_y, modifiers);
    }

    bool browser_backend::key_down(const char* key, unsigned modifiers)
    {
        int byte = key_byte(key);
        if(byte < 0) return false;
        platform_backend::key(*support, mouse_x, mouse_y, unsigned(byte),
                              platform_backend::input_flags(mouse_buttons, modifiers));
        return true;
    }

    void browser_backend::follow_page_size()
    {
        if(!resizable || !frame_width) return;
        double css_width = 0, css_height = 0;
        emscripten_get_element_css_size(canvas_selector, &css_width, &css_height);
        double ratio = emscripten_get_device_pixel_ratio();
        int width    = int(std::floor(css_width * ratio + 0.5));
        int height   = int(std::floor(css_height * ratio + 0.5));
        if(width <= 0 || height <= 0 || (width == frame_width && height == frame_height)) return;
        if(!make_frame(width, height)) return;
        support->trans_affine_resizing(width, height);
        support->on_resize(width, height);
        redraw_pending = true;
        request_frame();
    }

    void browser_backend::tick()
    {
        double now = emscripten_get_now();
        if(now - last_tick < tick_throttle) return;
        last_tick = now;
        if(!support->wait_mode()) support->on_idle();
    }

    void browser_backend::show_frame()
    {
        frame_requested = false;
        if(!frame_width) return;
        if(redraw_pending)
        {
            support->on_draw();
            redraw_pending = false;
        }
        row_ptr_cache<unsigned char> source;
        row_ptr_cache<unsigned char> destination;
        int stride = frame_width * 4;
        source.attach(frame.data, unsigned(frame_width), unsigned(frame_height), flip_y ? -stride : stride);
        destination.attach(display.data, unsigned(frame_width), unsigned(frame_height),
                           flip_y ? -stride : stride);
        bool alpha_from_buffer = true;
        switch(format)
        {
            case pf_rgb555: color_conv(&destination, &source, color_conv_rgb555_rgba32<0, 1, 2, 3>()); break;
            case pf_rgb565:
                color_conv(&destination, &source, color_conv_rgb565_rgba32<0, 1, 2, 3>());
                alpha_from_buffer = false;
                break;
            case pf_rgb24:
                color_conv(&destination, &source, color_conv_rgb24_rgba32<0, 1, 2, 3>());
                alpha_from_buffer = false;
                break;
            case pf_bgr24:
                color_conv(&destination, &source, color_conv_rgb24_rgba32<2, 1, 0, 3>());
                alpha_from_buffer = false;
                break;
            case pf_rgba32: color_conv(&destination, &source, color_conv_same<4>()); break;
            case pf_argb32: color_conv(&destination, &source, color_conv_rgba32<1, 2, 3, 0>()); break;
            case pf_abgr32: color_conv(&destination, &source, color_conv_rgba32<3, 2, 1, 0>()); break;
            case pf_bgra32: color_conv(&destination, &source, color_conv_rgba32<2, 1, 0, 3>()); break;
            default: break; // no conversion: the canvas shows black
        }
        // The desktop shows the colour channels and ignores the alpha byte;
        // the canvas would blend a translucent pixel with the page instead.
        if(alpha_from_buffer)
        {
            for(std::size_t i = 3; i < display.size; i += 4) display.data[i] = 255;
        }
        tuk_browser_put_image(display.data, frame_width, frame_height);
    }
}
