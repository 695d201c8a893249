// The shell's operations: construction and destruction, caption, init and
// run, the repaint requests, timer, message box, controls, the resize
// transform, the image slots and the dispatch rules that turn a backend's
// input into control offers and hook calls. The window-system work is done
// by the backend chosen at build time (tuk_platform_backend_p.h).
#include "tuk_platform_support.h"

#if TUK_PLATFORM_PNG
#include "tuk_png.h"
#endif

#include "tuk_platform_backend_p.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace tuk
{
    namespace
    {
        // The shell that owns the process, from its construction until it is
        // destroyed: one window system connection, one event loop and one
        // set of signal handlers serve the whole process, so a second shell
        // alive at the same time would take over the first one's events.
        std::atomic<const platform_support*> owning_shell{nullptr};
    }

    platform_support::platform_support(pix_format_e format, bool flip_y) :
            backend(create_platform_backend(*this, format, flip_y)), m_format(format), m_bpp(32),
            m_window_flags(0), m_wait_mode(true), m_flip_y(flip_y), m_initial_width(10), m_initial_height(10)
    {
        std::strcpy(caption_text, "Tuk Application");
        file_name_buffer[0]          = 0;
        start_time                   = backend->clock_microseconds();
        const platform_support* none = nullptr;
        owning_shell.compare_exchange_strong(none, this);
    }

    platform_support::~platform_support()
    {
        delete backend;
        const platform_support* self = this;
        owning_shell.compare_exchange_strong(self, nullptr);
    }

    void platform_support::caption(const char* text)
    {
        if(!text) text = "";
        // Keep at most 255 bytes, and do not cut a UTF-8 character in two.
        std::size_t length = std::strlen(text);
        if(length >= sizeof(caption_text))
        {
            length = sizeof(caption_text) - 1;
            while(length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) { --length; }
        }
        std::lock_guard<std::mutex> guard(m_caption_mutex);
        std::memcpy(caption_text, text, length);
        caption_text[length] = 0;
        backend->caption(caption_text);
    }

    void platform_support::start_timer() { start_time = backend->clock_microseconds(); }

    double platform_support::elapsed_time() const
    {
        return double(backend->clock_microseconds() - start_time) / 1000.0;
    }

    void platform_support::message(const char* text) { backend->message(text ? text : ""); }

    bool platform_support::init(unsigned width, unsigned height, unsigned flags)
    {
        if(owning_shell.load() != this)
        {
            std::fprintf(stderr, "tuk: another platform_support is in use; there is one shell per process, "
                                 "and a second one can be made only once the first is destroyed\n");
            return false;
        }
        bool created     = backend->init(int(width), int(height), flags);
        m_window_flags   = flags;
        m_initial_width  = int(width);
        m_initial_height = int(height);
        on_init();
        return created;
    }

    int platform_support::run() { return backend->run(); }

    void platform_support::force_redraw() { backend->invalidate(true); }

    void platform_support::update_window() { backend->invalidate(false); }

    void platform_support::add_ctrl(ctrl& control)
    {
        controls.append(control);
        control.set_matrix(resize_matrix);
    }

    void platform_support::trans_affine_resizing(int width, int height)
    {
        resize_matrix = resize_transform(width, height, m_initial_width, m_initial_height,
                                         (m_window_flags & window_flag_keep_aspect) != 0);
    }

    // -----------------------------------------------------------------------
    // Image slots

    const char* platform_support::full_file_name(const char* file_name)
    {
        char* buffer = file_name_buffer;
        int length   = std::snprintf(buffer, sizeof(file_name_buffer), "%s/%s", backend->program_folder(),
                                   file_name ? file_name : "");
        // A name that does not fit is not handed out cut short: it could name
        // another file. The result is empty instead.
        if(length < 0 || std::size_t(length) >= sizeof(file_name_buffer)) buffer[0] = 0;
        return buffer;
    }

#if TUK_PLATFORM_PNG
    const char* platform_support::img_ext() const { return ".png"; }

    bool platform_support::save_img(unsigned idx, const char* file)
    {
        if(idx >= image_slot_count || !image_buffers[idx].buffer()) return false;
        const char* name = full_file_name(file);
        if(!*name || !file || !*file)
        {
            std::fprintf(stderr, "failed to save image: '%s'\n", file ? file : "");
            return false;
        }
        const png_result written = write_png(name, image_buffers[idx], m_format);
        if(!written) std::fprintf(stderr, "failed to save image: %s\n", written.message.c_str());
        return written.ok;
    }
#else
    const char* platform_support::img_ext() const { return ""; }

    // Without the PNG component there is no image writer.
    bool platform_support::save_img(unsigned, const char*) { return false; }
#endif

    bool platform_support::create_img(unsigned idx, unsigned width, unsigned height)
    {
        if(idx >= image_slot_count) return false;
        return backend->create_image(idx, width, height);
    }

    bool platform_support::load_img(unsigned idx, const char* file)
    {
        if(idx >= image_slot_count) return false;
        const char* name = full_file_name(file);
        if(!*name)
        {
            std::fprintf(stderr, "failed to load bitmap: '%s'\n", file ? file : "");
            return false;
        }
        return backend->load_image(idx, name);
    }

    void platform_support::copy_img_to_window(unsigned idx)
    {
        if(idx < image_slot_count && image_buffers[idx].buffer())
        {
            window_buffer.copy_from(image_buffers[idx]);
        }
    }

    void platform_support::copy_window_to_img(unsigned idx)
    {
        if(idx >= image_slot_count) return;
        create_img(idx, unsigned(width()), unsigned(height()));
        image_buffers[idx].copy_from(window_buffer);
    }

    void platform_support::copy_img_to_img(unsigned idx_to, unsigned idx_from)
    {
        if(idx_to >= image_slot_count || idx_from >= image_slot_count) return;
        if(!image_buffers[idx_from].buffer()) return;
        // Copying a slot onto itself would first replace it by an empty image.
        if(idx_to == idx_from) return;
        create_img(idx_to, image_buffers[idx_from].width(), image_buffers[idx_from].height());
        image_buffers[idx_to].copy_from(image_buffers[idx_from]);
    }

    // -----------------------------------------------------------------------
    // The dispatch rules: controls first, then the hooks.

    void platform_backend::controls_changed(platform_support& support)
    {
        support.on_ctrl_change();
        support.force_redraw();
    }

    void platform_backend::press(platform_support& support, int x, int y, unsigned& buttons,
                                 unsigned modifiers)
    {
        ctrl_array& controls = support.controls;
        if(buttons == input_mouse_left)
        {
            controls.select_at(x, y);
            if(controls.on_mouse_button_down(x, y))
            {
                controls_changed(support);
                return;
            }
            if(controls.in_rect(x, y)) return; // a control declined it: no hook
            support.on_mouse_button_down(x, y, input_flags(buttons, modifiers));
            return;
        }
        if(buttons & input_mouse_right) support.on_mouse_button_down(x, y, input_flags(buttons, modifiers));
    }

    void platform_backend::move(platform_support& support, int x, int y, unsigned buttons, unsigned modifiers)
    {
        ctrl_array& controls = support.controls;
        unsigned flags       = input_flags(buttons, modifiers);
        if(controls.on_mouse_move(x, y, (flags & input_mouse_left) != 0))
        {
            controls_changed(support);
            return;
        }
        if(controls.in_rect(x, y)) return;
        support.on_mouse_move(x, y, flags);
    }

    void platform_backend::release(platform_support& support, int x, int y, unsigned& buttons,
                                   unsigned modifiers)
    {
        if(buttons == input_mouse_left)
        {
            buttons = 0;
            if(support.controls.on_mouse_button_up(x, y)) controls_changed(support);
            support.on_mouse_button_up(x, y, input_flags(buttons, modifiers));
            return;
        }
        if(buttons == input_mouse_right)
        {
            buttons = 0;
            support.on_mouse_button_up(x, y, input_flags(buttons, modifiers));
        }
        // Otherwise the recorded buttons stay until the next press.
    }

    void platform_backend::key(platform_support& support, int x, int y, unsigned k, unsigned flags)
    {
        bool left = k == key_left, right = k == key_right, up = k == key_up, down = k == key_down;
        if(support.controls.on_arrow_keys(left, right, down, up))
        {
            controls_changed(support);
            return;
        }
        support.on_key(x, y, k, flags);
    }
}
