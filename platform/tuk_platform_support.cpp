// The shell's operations: construction and destruction, caption, init and
// run, the repaint requests, timer, message box, controls, the resize
// transform and the image slots. The window-system work is done by the BeOS
// layer (beos/), which runs on the kits stand-in.
#include "tuk_platform_support.h"

#include "tuk_beos.h"
#include "tuk_color_conv.h"

#include <cstdio>
#include <cstring>

namespace tuk
{
    platform_support::platform_support(pix_format_e format, bool flip_y) :
            backend(new platform_backend(this, format, flip_y)), m_format(format), m_bpp(32),
            m_window_flags(0), m_wait_mode(true), m_flip_y(flip_y), m_initial_width(10), m_initial_height(10)
    {
        std::strcpy(caption_text, "Tuk Application");
    }

    platform_support::~platform_support()
    {
        for(BBitmap*& bitmap : backend->image_bitmaps)
        {
            delete bitmap;
            bitmap = nullptr;
        }
        delete backend->app;
        backend->app = nullptr;
        delete backend;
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
        std::memcpy(caption_text, text, length);
        caption_text[length] = 0;

        TUKWindow* window = backend->app ? backend->app->window : nullptr;
        if(window && window->Lock())
        {
            window->SetTitle(caption_text);
            window->Unlock();
        }
    }

    void platform_support::start_timer() { backend->start_time = system_time(); }

    double platform_support::elapsed_time() const
    {
        return double(system_time() - backend->start_time) / 1000.0;
    }

    void platform_support::message(const char* text)
    {
        BAlert alert("TUK Message", text ? text : "", "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
        alert.Go();
    }

    bool platform_support::init(unsigned width, unsigned height, unsigned flags)
    {
        bool created =
            backend->app && backend->app->Init(this, int(width), int(height), m_format, m_flip_y, flags);
        m_window_flags   = flags;
        m_initial_width  = int(width);
        m_initial_height = int(height);
        on_init();
        return created;
    }

    int platform_support::run()
    {
        if(!backend->app) return B_NO_INIT;
        backend->app->Run();
        return 0;
    }

    void platform_support::force_redraw()
    {
        TUKView* view = backend->view();
        if(view && view->LockLooper())
        {
            view->redraw_pending = true;
            view->Invalidate();
            view->UnlockLooper();
        }
    }

    void platform_support::update_window()
    {
        TUKView* view = backend->view();
        if(view && view->LockLooper())
        {
            view->Invalidate();
            view->UnlockLooper();
        }
    }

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
        char* buffer = backend->file_name_buffer;
        int length   = std::snprintf(buffer, sizeof(backend->file_name_buffer), "%s/%s",
                                     backend->program_folder, file_name ? file_name : "");
        // A name that does not fit is not handed out cut short: it could name
        // another file. The result is empty instead.
        if(length < 0 || std::size_t(length) >= sizeof(backend->file_name_buffer)) buffer[0] = 0;
        return buffer;
    }

    bool platform_support::save_img(unsigned, const char*) { return false; }

    bool platform_support::create_img(unsigned idx, unsigned width, unsigned height)
    {
        if(idx >= image_slot_count) return false;
        TUKView* view = backend->view();
        if(width == 0 || height == 0)
        {
            // 0 means the size of the window's frame buffer.
            if(!view || !view->bitmap) return false;
            if(width == 0) width = bitmap_width(*view->bitmap);
            if(height == 0) height = bitmap_height(*view->bitmap);
        }
        BBitmap* bitmap = new BBitmap(BRect(0, 0, float(width) - 1, float(height) - 1), 0, B_RGBA32,
                                      B_ANY_BYTES_PER_ROW, B_MAIN_SCREEN_ID);
        if(!bitmap->IsValid())
        {
            delete bitmap;
            return false;
        }
        delete backend->image_bitmaps[idx];
        backend->image_bitmaps[idx] = bitmap;
        attach_buffer(image_buffers[idx], *bitmap, m_flip_y);
        return true;
    }

    namespace
    {
        // Bitmap layout of an image slot loaded in a pixel format.
        color_space slot_color_space(pix_format_e format)
        {
            switch(format)
            {
                case pf_rgb555: return B_RGB15;
                case pf_rgb565: return B_RGB16;
                case pf_rgb24: return B_RGB24_BIG;
                case pf_bgr24: return B_RGB24;
                case pf_rgba32: return B_RGB32_BIG;
                case pf_argb32:
                case pf_abgr32:
                case pf_bgra32: return B_RGB32;
                default: return B_NO_COLOR_SPACE;
            }
        }

        // Converts decoded B, G, R, A pixels into the slot's format.
        void convert_from_display(row_ptr_cache<unsigned char>& slot,
                                  const row_ptr_cache<unsigned char>& decoded, pix_format_e format)
        {
            switch(format)
            {
                case pf_rgb555: color_conv(&slot, &decoded, color_conv_rgba32_rgb555<2, 1, 0, 3>()); break;
                case pf_rgb565: color_conv(&slot, &decoded, color_conv_rgba32_rgb565<2, 1, 0>()); break;
                case pf_rgb24: color_conv(&slot, &decoded, color_conv_rgba32_rgb24<2, 1, 0>()); break;
                case pf_bgr24: color_conv(&slot, &decoded, color_conv_rgba32_rgb24<0, 1, 2>()); break;
                case pf_rgba32: color_conv(&slot, &decoded, color_conv_rgba32<2, 1, 0, 3>()); break;
                case pf_argb32: color_conv(&slot, &decoded, color_conv_rgba32<3, 2, 1, 0>()); break;
                case pf_abgr32: color_conv(&slot, &decoded, color_conv_rgba32<3, 0, 1, 2>()); break;
                case pf_bgra32: color_conv(&slot, &decoded, color_conv_same<4>()); break;
                default: break;
            }
        }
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
        BBitmap* decoded = BTranslationUtils::GetBitmap(name);
        if(!decoded || !decoded->IsValid())
        {
            std::fprintf(stderr, "failed to load bitmap: '%s'\n", name);
            delete decoded;
            return false;
        }
        // Only the two 32-bit layouts B, G, R, filler or alpha are read; and a
        // format without a converter leaves the slot alone.
        color_space space = slot_color_space(m_format);
        if((decoded->ColorSpace() != B_RGB32 && decoded->ColorSpace() != B_RGBA32) ||
           space == B_NO_COLOR_SPACE)
        {
            delete decoded;
            return false;
        }
        BBitmap* bitmap = new BBitmap(decoded->Bounds(), 0, space, B_ANY_BYTES_PER_ROW, B_MAIN_SCREEN_ID);
        if(!bitmap->IsValid())
        {
            std::fprintf(stderr, "failed to allocate temporary bitmap!\n");
            delete decoded;
            delete bitmap;
            return false;
        }
        delete backend->image_bitmaps[idx];
        backend->image_bitmaps[idx] = bitmap;

        row_ptr_cache<unsigned char> decoded_buffer;
        attach_buffer(decoded_buffer, *decoded, m_flip_y);
        attach_buffer(image_buffers[idx], *bitmap, m_flip_y);
        convert_from_display(image_buffers[idx], decoded_buffer, m_format);
        delete decoded;
        return true;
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
}
