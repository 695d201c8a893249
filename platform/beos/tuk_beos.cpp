// The desktop backend of the shell: the backend's operations with the
// program-folder look-up and the image slots' bitmaps, the application and
// its window, and the view with its frame buffer, display conversion, idle
// ticks, resizes, mouse and key handling.
#include "tuk_beos.h"

#include "tuk_color_conv.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace tuk
{
    // The BApplication constructor needs this MIME-style signature to register the program with
    // the system's application roster.
    static const char* const application_signature = "application/x-vnd.TUK-TUK";

    // A BRect holds inclusive pixel coordinates, so the width is the distance between the edges
    // plus one: a bitmap with bounds 0 to 319 gives 319 + 1 = 320. Bitmaps here are therefore
    // built with size minus one, which this turns back into the pixel count.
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

    // The buffer only points into the bitmap's memory, so it has to be attached again whenever
    // that bitmap is replaced. A negative stride makes row 0 the last row in memory, which turns
    // the y axis upwards without moving a pixel.
    void attach_buffer(row_ptr_cache<unsigned char>& buffer, const BBitmap& bitmap, bool flip_y)
    {
        buffer.attach(static_cast<unsigned char*>(bitmap.Bits()), bitmap_width(bitmap), bitmap_height(bitmap),
                      flip_y ? -bitmap.BytesPerRow() : bitmap.BytesPerRow());
    }

    // -----------------------------------------------------------------------
    // beos_backend

    platform_backend* create_platform_backend(platform_support& support, pix_format_e format, bool flip_y)
    {
        return new beos_backend(&support, format, flip_y);
    }

    beos_backend::beos_backend(platform_support* support_, pix_format_e format_, bool flip_y_) :
            support(support_), app(nullptr), format(format_), flip_y(flip_y_)
    {
        // Every slot starts at null so that the destructor and the first load or create on a slot
        // can delete its old bitmap unconditionally.
        for(BBitmap*& slot : image_bitmaps) slot = nullptr;
        // An empty folder is the state that remains when any of the look-ups below fails; the
        // backend itself stays usable, as init does not depend on the folder.
        folder[0] = 0;

        // The process's application belongs to the shell that made it; a
        // second shell alive at the same time gets none (and its init fails).
        if(be_app) return;
        // Constructing the application sets be_app, which the team look-up below and the window's
        // quit handling both use.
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
        // The path is replaced by its own parent, which strips the executable's name and leaves
        // the program's folder.
        error = path.GetParent(&path);
        // The length must be strictly less than the array size, since the terminating zero needs a
        // byte too. This check is what lets the strcpy at the end go without a limit.
        if(error == B_OK && std::strlen(path.Path()) >= sizeof(folder))
        {
            error = B_NAME_TOO_LONG; // a folder that does not fit is not kept cut short
        }
        if(error != B_OK)
        {
            std::fprintf(stderr, "getting app parent folder failed: %s\n", kit_error_text(error));
            return;
        }
        std::strcpy(folder, path.Path());
    }

    // Bitmaps are tied to the running application, so the image slots are emptied before the
    // application is deleted.
    beos_backend::~beos_backend()
    {
        for(BBitmap*& bitmap : image_bitmaps)
        {
            delete bitmap;
            bitmap = nullptr;
        }
        delete app;
        app = nullptr;
    }

    // Gives null without an application, before Init has published the view, and after the window
    // has been destroyed, so callers have to test the result.
    TUKView* beos_backend::view() const { return app ? app->view() : nullptr; }

    bool beos_backend::init(int width, int height, unsigned flags)
    {
        // Fails when the constructor made no application because another one already existed, and
        // also when Init could not allocate the frame buffer.
        return app && app->Init(support, width, height, format, flip_y, flags);
    }

    // Blocks in the application's message loop until it quits. The window is first shown from
    // ReadyToRun inside that loop, so init has to be called beforehand. Without an application the
    // error code is returned at once.
    int beos_backend::run()
    {
        if(!app) return B_NO_INIT;
        app->Run();
        return 0;
    }

    // The window is never locked from here: a caller on another thread
    // would wait for whatever hook runs, and the window may be closing.
    // Requests travel as messages to the window's thread instead.
    void beos_backend::caption(const char* text)
    {
        if(app) app->set_title(text);
    }

    void beos_backend::invalidate(bool draw_first)
    {
        // Both messages lead to a repaint, but only msg_redraw makes the next Draw call on_draw
        // again; msg_show just puts the existing frame buffer back on screen. A request made while
        // there is no view is dropped.
        if(app) app->post_to_view(draw_first ? TUKView::msg_redraw : TUKView::msg_show);
    }

    void beos_backend::message(const char* text)
    {
        BAlert alert("TUK Message", text, "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
        alert.Go();
    }

    // system_time counts from system start, so the values serve for measuring intervals and not as
    // a date or time of day.
    std::int64_t beos_backend::clock_microseconds() const { return system_time(); }

    bool beos_backend::create_image(unsigned idx, unsigned width, unsigned height)
    {
        TUKView* v = view();
        // Each dimension is replaced separately, so width 0 with height 50 gives an image as wide
        // as the frame buffer and 50 rows high. A zero fails when there is no view or frame buffer
        // to measure; two explicit sizes need neither.
        if(width == 0 || height == 0)
        {
            // 0 means the size of the window's frame buffer.
            if(!v || !v->bitmap) return false;
            if(width == 0) width = bitmap_width(*v->bitmap);
            if(height == 0) height = bitmap_height(*v->bitmap);
        }
        // The rectangle is inclusive, hence the minus one: a width of 320 gives a right edge of
        // 319. The bitmap has 32 bits per pixel whatever the shell's format is, which leaves room
        // for the narrower formats as well.
        BBitmap* bitmap = new BBitmap(BRect(0, 0, float(width) - 1, float(height) - 1), 0, B_RGBA32,
                                      B_ANY_BYTES_PER_ROW, B_MAIN_SCREEN_ID);
        if(!bitmap->IsValid())
        {
            delete bitmap;
            return false;
        }
        // The old bitmap goes only once the new one is known to be valid, so a failed call leaves
        // the slot as it was. The slot's row buffer still points at the deleted memory until
        // attach_buffer runs just below.
        delete image_bitmaps[idx];
        image_bitmaps[idx] = bitmap;
        attach_buffer(support->rbuf_img(idx), *bitmap, flip_y);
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

    bool beos_backend::load_image(unsigned idx, const char* name)
    {
        // The translation kit picks the decoder from the file's content and hands over a new
        // bitmap that this method must delete on every path. Null means nothing could be decoded,
        // and deleting null is harmless.
        BBitmap* decoded = BTranslationUtils::GetBitmap(name);
        if(!decoded || !decoded->IsValid())
        {
            std::fprintf(stderr, "failed to load bitmap: '%s'\n", name);
            delete decoded;
            return false;
        }
        // Only the two 32-bit layouts B, G, R, filler or alpha are read; and a
        // format without a converter leaves the slot alone.
        color_space space = slot_color_space(format);
        if((decoded->ColorSpace() != B_RGB32 && decoded->ColorSpace() != B_RGBA32) ||
           space == B_NO_COLOR_SPACE)
        {
            delete decoded;
            return false;
        }
        // Taking the decoded bitmap's bounds gives both bitmaps the same pixel size, so the
        // conversion runs one to one; only the pixel layout and the row length may differ.
        BBitmap* bitmap = new BBitmap(decoded->Bounds(), 0, space, B_ANY_BYTES_PER_ROW, B_MAIN_SCREEN_ID);
        if(!bitmap->IsValid())
        {
            std::fprintf(stderr, "failed to allocate temporary bitmap!\n");
            delete decoded;
            delete bitmap;
            return false;
        }
        // Decoding and allocation have both succeeded by now, so every earlier failure leaves the
        // slot's previous picture and buffer untouched.
        delete image_bitmaps[idx];
        image_bitmaps[idx] = bitmap;

        row_ptr_cache<unsigned char> decoded_buffer;
        // Source and slot are attached with the same flip, so rows pair up in the same memory
        // order and the picture is not turned over by the copy. The flip shows only in which row
        // the shell later sees as row 0.
        attach_buffer(decoded_buffer, *decoded, flip_y);
        attach_buffer(support->rbuf_img(idx), *bitmap, flip_y);
        convert_from_display(support->rbuf_img(idx), decoded_buffer, format);
        delete decoded;
        return true;
    }

    // -----------------------------------------------------------------------
    // TUKApplication

    TUKApplication::TUKApplication() : BApplication(application_signature), window(nullptr)
    {
        // The window starts as a small placeholder outside the visible screen and stays hidden;
        // Init gives it its real position, size and flags.
        window = new TUKWindow(this, BRect(-50, -50, -10, -10), "TUK Application", B_TITLED_WINDOW,
                               B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE);
    }

    TUKApplication::~TUKApplication()
    {
        // The kits delete a window that is still there with the application.
        std::lock_guard<std::mutex> guard(window_mutex);
        // Clearing the back pointer keeps the window's destructor from using the mutex or the
        // window field of this object, which are gone by the time the base class destructor
        // deletes the remaining windows.
        if(window) window->application = nullptr;
        window = nullptr;
    }

    void TUKApplication::ReadyToRun()
    {
        // The first Show also starts the window's own thread; from then on the view's hooks run
        // there and not on the application's thread.
        if(window) window->Show();
    }

    bool TUKApplication::Init(platform_support* support, int width, int height, pix_format_e format,
                              bool flip_y, uint32 flags)
    {
        if(!window) return false;
        // Frame rectangles are inclusive: a width of 400 spans x from 50 to 449. ResizeTo below
        // takes the same size minus one.
        BRect r(50, 50, 50 + width - 1, 50 + height - 1);
        uint32 window_flags = B_ASYNCHRONOUS_CONTROLS;
        if(!(flags & window_flag_resizable)) window_flags |= B_NOT_RESIZABLE;
        window->MoveTo(50, 50);
        window->ResizeTo(float(width - 1), float(height - 1));
        window->SetFlags(window_flags);

        r.OffsetTo(0, 0);
        TUKView* view = new TUKView(r, support, format, flip_y);
        // A transparent view colour stops the system from erasing the view before each Draw, which
        // would show as flicker because Draw covers the area with the bitmap anyway.
        view->SetViewColor(B_TRANSPARENT_32_BIT);

        BBitmap* bitmap = new BBitmap(r, 0, B_RGBA32, B_ANY_BYTES_PER_ROW, B_MAIN_SCREEN_ID);
        if(bitmap->IsValid())
        {
            // New bitmap memory has undefined content; zeroing it gives the shell a defined frame
            // buffer to begin with.
            std::memset(bitmap->Bits(), 0, size_t(bitmap->BitsLength()));
            attach_buffer(support->rbuf_window(), *bitmap, flip_y);
            view->bitmap = bitmap;
        }
        else { delete bitmap; }

        // Adding the view calls its AttachedToWindow, which calls the shell's on_resize, so the
        // frame buffer has to be attached before this point. The window owns the view from here
        // on, even when the bitmap failed and Init returns false.
        window->AddChild(view);
        {
            // Repaints asked for from now on reach the view.
            std::lock_guard<std::mutex> guard(window_mutex);
            window->view = view;
        }
        return view->bitmap != nullptr;
    }

    bool TUKApplication::post_to_view(uint32 what)
    {
        // The lock is held across the post because the window's destructor takes the same mutex to
        // clear the window field; the window therefore cannot finish being destroyed between the
        // test and the PostMessage call.
        std::lock_guard<std::mutex> guard(window_mutex);
        if(!window || !window->view) return false;
        return window->PostMessage(what, window->view) == B_OK;
    }

    bool TUKApplication::set_title(const char* text)
    {
        std::lock_guard<std::mutex> guard(window_mutex);
        if(!window) return false;
        window->SetTitle(text); // thread-safe in the kits: the title is kept under a lock of its own
        return true;
    }

    TUKView* TUKApplication::view()
    {
        std::lock_guard<std::mutex> guard(window_mutex);
        return window ? window->view : nullptr;
    }

    // -----------------------------------------------------------------------
    // TUKWindow

    TUKWindow::TUKWindow(TUKApplication* application_, BRect frame, const char* title, window_type type,
                         uint32 flags, uint32 workspace) :
            BWindow(frame, title, type, flags, workspace),
            view(nullptr), application(application_)
    {
    }

    // Withdraws the window from the application, after which post_to_view, set_title and view find
    // null and do nothing. The base class deletes the child view only after this body, so no new
    // request can reach a view being destroyed.
    TUKWindow::~TUKWindow()
    {
        if(!application) return;
        std::lock_guard<std::mutex> guard(application->window_mutex);
        if(application->window == this) application->window = nullptr;
    }

    bool TUKWindow::QuitRequested()
    {
        // Closing the window ends the whole program: the application's loop gets a quit request,
        // which lets run() return. Returning true allows this window to close.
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

    // The view owns its frame buffer and its ticker. DetachedFromWindow normally has deleted the
    // ticker already and set it to null, which makes the second delete a no-op.
    TUKView::~TUKView()
    {
        delete bitmap;
        delete pulse;
    }

    void TUKView::AttachedToWindow()
    {
        BMessage tick(msg_tick);
        // The messenger needs the looper, which exists only once the view is attached, so the
        // ticker is made here and not in the constructor. A count of -1 makes it repeat until the
        // runner is deleted.
        BMessenger messenger(this, Looper());
        delete pulse;
        pulse = new BMessageRunner(messenger, &tick, tick_interval, -1);
        // The shell learns its first size here, since FrameResized reports later changes only.
        // Bounds are inclusive, so a view width of 399 is passed on as 400 pixels.
        support->on_resize(int(std::ceil(Bounds().Width())) + 1, int(std::ceil(Bounds().Height())) + 1);
    }

    void TUKView::DetachedFromWindow()
    {
        delete pulse;
        pulse = nullptr;
    }

    void TUKView::MessageReceived(BMessage* message)
    {
        // Taken before any handler runs, so last_pulse holds the time a tick began; the difference
        // tested for msg_enable_ticks thus includes the time on_idle took and the wait in the
        // queue.
        bigtime_t now = system_time();
        switch(message->what)
        {
            case msg_redraw:
                redraw_pending = true;
                Invalidate();
                break;
            case msg_show: Invalidate(); break;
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
                    // The message lines up behind the ticks that piled up while on_idle ran. Say
                    // three are waiting: all three find ticks_enabled false and are dropped, then
                    // this message opens the gate for the next one. In wait mode the same cycle
                    // runs without the idle call.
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
        // Rendering happens only when the content was marked stale: at first, after msg_redraw and
        // after a resize. Parts uncovered by another window are simply copied again from the frame
        // buffer.
        if(redraw_pending)
        {
            support->on_draw();
            redraw_pending = false;
        }
        // This format already has the byte order of a B_RGBA32 bitmap, so the frame buffer can be
        // drawn without a copy. Equal source and target rectangles mean no scaling and touch only
        // the area to be updated.
        if(format == pf_bgra32)
        {
            DrawBitmap(bitmap, update_rect, update_rect);
            return;
        }

        // The frame buffer keeps the shell's own pixel format inside a bitmap declared as
        // B_RGBA32, so drawing it directly would show wrong colours. The converted copy goes into
        // a temporary bitmap and the original stays as the shell wrote it.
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
        // The new frame size is already in inclusive form, so it serves as the right and bottom
        // edge unchanged. If the allocation fails, the old bitmap, its buffer and the shell's
        // known size all stay in place together.
        BBitmap* resized =
            new BBitmap(BRect(0, 0, width, height), 0, B_RGBA32, B_ANY_BYTES_PER_ROW, B_MAIN_SCREEN_ID);
        if(!resized->IsValid())
        {
            delete resized;
            return;
        }
        delete bitmap;
        bitmap = resized;
        // The shell's window buffer must point at the new memory before the two calls below,
        // because on_resize may already work with it. The new bitmap has no picture yet, hence the
        // redraw_pending flag.
        attach_buffer(support->rbuf_window(), *bitmap, flip_y);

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
        // With flip_y the row is counted from the bottom, matching the flipped frame buffer: in a
        // view 100 pixels high, with bounds 0 to 99, a click at y = 0 gives 99 and one at y = 99
        // gives 0.
        mouse_y      = flip_y ? int32(bounds.bottom - bounds.top - where.y) : int32(where.y);
    }

    unsigned TUKView::modifier_flags()
    {
        // Reads the keyboard's state at the moment of the call, not the state stored in the event.
        // The shell's ctrl flag follows the system's Command key; the Control key itself is not
        // reported.
        uint32 keys    = modifiers();
        unsigned flags = 0;
        if(keys & B_SHIFT_KEY) flags |= input_shift;
        if(keys & B_COMMAND_KEY) flags |= input_ctrl;
        return flags;
    }

    // The kits number the mouse buttons as the shell's flags do.
    static_assert(unsigned(B_PRIMARY_MOUSE_BUTTON) == unsigned(input_mouse_left) &&
                      unsigned(B_SECONDARY_MOUSE_BUTTON) == unsigned(input_mouse_right),
                  "button bits");

    uint32 TUKView::GetKeyFlags() { return platform_backend::input_flags(mouse_buttons, modifier_flags()); }

    void TUKView::MouseDown(BPoint where)
    {
        int32 buttons     = B_PRIMARY_MOUSE_BUTTON;
        BMessage* current = Window()->CurrentMessage();
        // A press must name some button, so a message without the field counts as the primary one;
        // MouseMoved falls back to none instead.
        if(!current || current->FindInt32("buttons", &buttons) != B_OK) { buttons = B_PRIMARY_MOUSE_BUTTON; }
        mouse_buttons = uint32(buttons);
        set_mouse_position(where);
        platform_backend::press(*support, mouse_x, mouse_y, mouse_buttons, modifier_flags());
        // Keeps pointer events coming to this view until the buttons are released, so a drag that
        // leaves the view still gets its moves and its release.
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
        platform_backend::move(*support, mouse_x, mouse_y, mouse_buttons, modifier_flags());
    }

    void TUKView::MouseUp(BPoint where)
    {
        set_mouse_position(where);
        platform_backend::release(*support, mouse_x, mouse_y, mouse_buttons, modifier_flags());
    }

    void TUKView::KeyDown(const char* bytes, int32 byte_count)
    {
        if(!bytes || byte_count <= 0) return;
        // Only the first byte of the UTF-8 text is kept, so a character outside ASCII arrives as
        // its lead byte: é, with bytes 195 and 169, gives 195. The cast to uint8 keeps such bytes
        // from turning negative where char is signed.
        last_key = uint8(bytes[0]);
        // A key event carries no position, so the shell gets the coordinates left by the latest
        // mouse event, or 0, 0 before the first one.
        platform_backend::key(*support, mouse_x, mouse_y, last_key, GetKeyFlags());
    }
}
