// The BeOS layer of the shell: backend construction with the program-folder
// look-up, the application and its window, and the view with its frame
// buffer, display conversion, idle ticks, resizes, mouse and key handling.
#include "tuk_beos.h"

#include "tuk_color_conv.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tuk
{
    static const char* const application_signature = "application/x-vnd.TUK-TUK";

    unsigned bitmap_width(const BBitmap& bitmap)
    {
        BRect bounds = bitmap.Bounds();
        return unsigned(int(std::ceil(bounds.right - bounds.left)) + 1);
    }

    unsigned bitmap_height(const BBitmap& bitmap)
    {
        BRect bounds = bitmap.Bounds();
        return unsigned(int(std::ceil(bounds.bottom - bounds.top)) + 1);
    }

    void attach_buffer(row_ptr_cache<unsigned char>& buffer, const BBitmap& bitmap, bool flip_y)
    {
        buffer.attach(static_cast<unsigned char*>(bitmap.Bits()), bitmap_width(bitmap), bitmap_height(bitmap),
                      flip_y ? -bitmap.BytesPerRow() : bitmap.BytesPerRow());
    }

    // -----------------------------------------------------------------------
    // platform_backend

    platform_backend::platform_backend(platform_support* support_, pix_format_e format_, bool flip_y_) :
            support(support_), app(nullptr), format(format_), flip_y(flip_y_), start_time(system_time())
    {
        for(BBitmap*& slot : image_bitmaps) slot = nullptr;
        program_folder[0]   = 0;
        file_name_buffer[0] = 0;

        app = new TUKApplication;

        app_info info;
        status_t error = be_roster->GetRunningAppInfo(be_app->Team(), &info);
        if(error != B_OK)
        {
            std::fprintf(stderr, "GetRunningAppInfo() failed: %s\n", kit_error_text(error));
            return;
        }
        BPath path(&info.ref);
        error = path.InitCheck();
        if(error != B_OK)
        {
            std::fprintf(stderr, "making app path failed: %s\n", kit_error_text(error));
            return;
        }
        error = path.GetParent(&path);
        if(error == B_OK && std::strlen(path.Path()) >= sizeof(program_folder))
        {
            error = B_NAME_TOO_LONG; // a folder that does not fit is not kept cut short
        }
        if(error != B_OK)
        {
            std::fprintf(stderr, "getting app parent folder failed: %s\n", kit_error_text(error));
            return;
        }
        std::strcpy(program_folder, path.Path());
    }

    TUKView* platform_backend::view() const { return app && app->window ? app->window->view : nullptr; }

    // -----------------------------------------------------------------------
    // TUKApplication

    TUKApplication::TUKApplication() : BApplication(application_signature), window(nullptr)
    {
        window = new TUKWindow(this, BRect(-50, -50, -10, -10), "TUK Application", B_TITLED_WINDOW,
                               B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE);
    }

    TUKApplication::~TUKApplication()
    {
        // The kits delete a window that is still there with the application.
        if(window) window->application = nullptr;
    }

    void TUKApplication::ReadyToRun()
    {
        if(window) window->Show();
    }

    bool TUKApplication::Init(platform_support* support, int width, int height, pix_format_e format,
                              bool flip_y, uint32 flags)
    {
        if(!window) return false;
        BRect r(50, 50, 50 + width - 1, 50 + height - 1);
        uint32 window_flags = B_ASYNCHRONOUS_CONTROLS;
        if(!(flags & window_flag_resizable)) window_flags |= B_NOT_RESIZABLE;
        window->MoveTo(50, 50);
        window->ResizeTo(float(width - 1), float(height - 1));
        window->SetFlags(window_flags);

        r.OffsetTo(0, 0);
        TUKView* view = new TUKView(r, support, format, flip_y);
        view->SetViewColor(B_TRANSPARENT_32_BIT);

        BBitmap* bitmap = new BBitmap(r, 0, B_RGBA32, B_ANY_BYTES_PER_ROW, B_MAIN_SCREEN_ID);
        if(bitmap->IsValid())
        {
            std::memset(bitmap->Bits(), 0, size_t(bitmap->BitsLength()));
            attach_buffer(support->window_buffer, *bitmap, flip_y);
            view->bitmap = bitmap;
        }
        else { delete bitmap; }

        window->view = view;
        window->AddChild(view);
        return view->bitmap != nullptr;
    }

    // -----------------------------------------------------------------------
    // TUKWindow

    TUKWindow::TUKWindow(TUKApplication* application_, BRect frame, const char* title, window_type type,
                         uint32 flags, uint32 workspace) :
            BWindow(frame, title, type, flags, workspace),
            view(nullptr), application(application_)
    {
    }

    TUKWindow::~TUKWindow()
    {
        if(application && application->window == this) application->window = nullptr;
    }

    bool TUKWindow::QuitRequested()
    {
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }

    // -----------------------------------------------------------------------
    // TUKView

    TUKView::TUKView(BRect frame, platform_support* support_, pix_format_e format_, bool flip_y_) :
            BView(frame, "TUK View", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS), bitmap(nullptr),
            last_key(0), support(support_), format(format_), mouse_buttons(0), mouse_x(0), mouse_y(0),
            flip_y(flip_y_), redraw_pending(true), pulse(nullptr), last_pulse(0), ticks_enabled(true)
    {
    }

    TUKView::~TUKView()
    {
        delete bitmap;
        delete pulse;
    }

    void TUKView::AttachedToWindow()
    {
        BMessage tick(msg_tick);
        BMessenger messenger(this, Looper());
        delete pulse;
        pulse = new BMessageRunner(messenger, &tick, tick_interval, -1);
        support->on_resize(int(std::ceil(Bounds().Width())) + 1, int(std::ceil(Bounds().Height())) + 1);
    }

    void TUKView::DetachedFromWindow()
    {
        delete pulse;
        pulse = nullptr;
    }

    void TUKView::MessageReceived(BMessage* message)
    {
        bigtime_t now = system_time();
        switch(message->what)
        {
            case msg_enable_ticks:
                ticks_enabled = true;
                // A tick that ran long gets one follow-up call here; a quick one
                // none, so on_idle keeps to the ticker's pace.
                if(now - last_pulse > tick_throttle)
                {
                    last_pulse = now;
                    if(!support->wait_mode()) support->on_idle();
                }
                break;
            case msg_tick:
                // Ticks that arrive before the 'entk' behind them has passed the
                // queue are dropped, so idle calls never pile up.
                if(ticks_enabled)
                {
                    last_pulse = now;
                    if(!support->wait_mode()) support->on_idle();
                    Window()->PostMessage(msg_enable_ticks, this, nullptr);
                    ticks_enabled = false;
                }
                break;
            default: BView::MessageReceived(message); break;
        }
    }

    void TUKView::Draw(BRect update_rect)
    {
        if(!bitmap)
        {
            FillRect(update_rect, B_SOLID_HIGH);
            return;
        }
        if(redraw_pending)
        {
            support->on_draw();
            redraw_pending = false;
        }
        if(format == pf_bgra32)
        {
            DrawBitmap(bitmap, update_rect, update_rect);
            return;
        }

        BBitmap display(bitmap->Bounds(), 0, B_RGBA32, B_ANY_BYTES_PER_ROW, B_MAIN_SCREEN_ID);
        if(!display.IsValid()) return; // the previous picture stays on screen
        row_ptr_cache<unsigned char> source;
        row_ptr_cache<unsigned char> destination;
        attach_buffer(source, *bitmap, flip_y);
        attach_buffer(destination, display, flip_y);
        switch(format)
        {
            case pf_rgb555: color_conv(&destination, &source, color_conv_rgb555_rgba32<2, 1, 0, 3>()); break;
            case pf_rgb565: color_conv(&destination, &source, color_conv_rgb565_rgba32<2, 1, 0, 3>()); break;
            case pf_rgb24: color_conv(&destination, &source, color_conv_rgb24_rgba32<2, 1, 0, 3>()); break;
            case pf_bgr24: color_conv(&destination, &source, color_conv_rgb24_rgba32<0, 1, 2, 3>()); break;
            case pf_rgba32: color_conv(&destination, &source, color_conv_rgba32<2, 1, 0, 3>()); break;
            case pf_argb32: color_conv(&destination, &source, color_conv_rgba32<3, 2, 1, 0>()); break;
            case pf_abgr32: color_conv(&destination, &source, color_conv_rgba32<1, 2, 3, 0>()); break;
            default: break; // no conversion: the display bitmap stays black
        }
        DrawBitmap(&display, update_rect, update_rect);
    }

    void TUKView::FrameResized(float width, float height)
    {
        BBitmap* resized =
            new BBitmap(BRect(0, 0, width, height), 0, B_RGBA32, B_ANY_BYTES_PER_ROW, B_MAIN_SCREEN_ID);
        if(!resized->IsValid())
        {
            delete resized;
            return;
        }
        delete bitmap;
        bitmap = resized;
        attach_buffer(support->window_buffer, *bitmap, flip_y);

        int pixel_width  = int(width) + 1;
        int pixel_height = int(height) + 1;
        support->trans_affine_resizing(pixel_width, pixel_height);
        support->on_resize(pixel_width, pixel_height);
        redraw_pending = true;
        Invalidate();
    }

    void TUKView::set_mouse_position(BPoint where)
    {
        BRect bounds = Bounds();
        mouse_x      = int32(where.x);
        mouse_y      = flip_y ? int32(bounds.bottom - bounds.top - where.y) : int32(where.y);
    }

    uint32 TUKView::GetKeyFlags()
    {
        uint32 flags = 0;
        if(mouse_buttons & B_PRIMARY_MOUSE_BUTTON) flags |= input_mouse_left;
        if(mouse_buttons & B_SECONDARY_MOUSE_BUTTON) flags |= input_mouse_right;
        uint32 keys = modifiers();
        if(keys & B_SHIFT_KEY) flags |= input_shift;
        if(keys & B_COMMAND_KEY) flags |= input_ctrl;
        return flags;
    }

    void TUKView::controls_changed()
    {
        support->on_ctrl_change();
        support->force_redraw();
    }

    void TUKView::MouseDown(BPoint where)
    {
        int32 buttons     = B_PRIMARY_MOUSE_BUTTON;
        BMessage* current = Window()->CurrentMessage();
        if(!current || current->FindInt32("buttons", &buttons) != B_OK) { buttons = B_PRIMARY_MOUSE_BUTTON; }
        mouse_buttons = uint32(buttons);
        set_mouse_position(where);
        press();
        SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    }

    void TUKView::MouseMoved(BPoint where, uint32, const BMessage*)
    {
        int32 buttons     = 0;
        BMessage* current = Window()->CurrentMessage();
        if(!current || current->FindInt32("buttons", &buttons) != B_OK) buttons = 0;
        // A move without buttons ends a press whose release was not seen.
        if(buttons == 0) MouseUp(where);
        set_mouse_position(where);
        move();
    }

    void TUKView::MouseUp(BPoint where)
    {
        set_mouse_position(where);
        release();
    }

    void TUKView::KeyDown(const char* bytes, int32 byte_count)
    {
        if(!bytes || byte_count <= 0) return;
        last_key   = uint8(bytes[0]);
        unsigned k = last_key;
        bool left = k == key_left, right = k == key_right, up = k == key_up, down = k == key_down;
        if(support->controls.on_arrow_keys(left, right, down, up))
        {
            controls_changed();
            return;
        }
        support->on_key(mouse_x, mouse_y, k, GetKeyFlags());
    }

    // The dispatch rules of the shell: controls first, then the hooks.

    void TUKView::press()
    {
        ctrl_array& controls = support->controls;
        double x = mouse_x, y = mouse_y;
        if(mouse_buttons == B_PRIMARY_MOUSE_BUTTON)
        {
            controls.select_at(x, y);
            if(controls.on_mouse_button_down(x, y))
            {
                controls_changed();
                return;
            }
            if(controls.in_rect(x, y)) return; // a control declined it: no hook
            support->on_mouse_button_down(mouse_x, mouse_y, GetKeyFlags());
            return;
        }
        if(mouse_buttons & B_SECONDARY_MOUSE_BUTTON)
        {
            support->on_mouse_button_down(mouse_x, mouse_y, GetKeyFlags());
        }
    }

    void TUKView::move()
    {
        ctrl_array& controls = support->controls;
        double x = mouse_x, y = mouse_y;
        uint32 flags     = GetKeyFlags();
        bool button_flag = (flags & input_mouse_left) != 0;
        if(controls.on_mouse_move(x, y, button_flag))
        {
            controls_changed();
            return;
        }
        if(controls.in_rect(x, y)) return;
        support->on_mouse_move(mouse_x, mouse_y, flags);
    }

    void TUKView::release()
    {
        ctrl_array& controls = support->controls;
        double x = mouse_x, y = mouse_y;
        if(mouse_buttons == B_PRIMARY_MOUSE_BUTTON)
        {
            mouse_buttons = 0;
            if(controls.on_mouse_button_up(x, y)) controls_changed();
            support->on_mouse_button_up(mouse_x, mouse_y, GetKeyFlags());
            return;
        }
        if(mouse_buttons == B_SECONDARY_MOUSE_BUTTON)
        {
            mouse_buttons = 0;
            support->on_mouse_button_up(mouse_x, mouse_y, GetKeyFlags());
        }
        // Otherwise the recorded buttons stay until the next press.
    }
}
