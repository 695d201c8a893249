// The desktop backend of the application shell: the BeOS layer behind
// platform_support (the application, its window and the view that owns the
// frame buffer, shows it, and feeds BeOS events into the shell's dispatch
// rules), running on the kits stand-in. Private to the platform library.
//
// Threads: the main thread constructs the shell, runs init() (which creates
// the view and its idle ticker) and then the application's loop. Every view
// hook, and so every shell hook, runs on the window's thread, one message at
// a time, with the window locked.
#ifndef TUK_BEOS_H
#define TUK_BEOS_H

#include "kits.h"
#include "tuk_platform_backend_p.h"

#include <mutex>

namespace tuk
{
    class TUKWindow;
    class TUKView;

    // Attaches a rendering buffer to a bitmap's pixels: the bitmap's size,
    // rows BytesPerRow() apart, bottom-up (negative stride) when flip_y.
    void attach_buffer(row_ptr_cache<unsigned char>& buffer, const BBitmap& bitmap, bool flip_y);

    // Pixel size of a bitmap from its inclusive float bounds.
    unsigned bitmap_width(const BBitmap& bitmap);
    unsigned bitmap_height(const BBitmap& bitmap);

    class TUKApplication : public BApplication
    {
    public:
        TUKApplication();
        ~TUKApplication() override;

        void ReadyToRun() override;
        virtual bool Init(platform_support* support, int width, int height, pix_format_e format, bool flip_y,
                          uint32 flags);

        // From any thread at any time: post a message to the window's view,
        // or set the window's title; false once the window has gone (or
        // before it has a view).
        bool post_to_view(uint32 what);
        bool set_title(const char* text);
        // The window's view, or null.
        TUKView* view();

        TUKWindow* window; // null once the window has gone; written under window_mutex
        // Held while the window is used from outside its thread, and by the
        // window's destructor, so the window cannot go in between.
        std::mutex window_mutex;
    };

    class TUKWindow : public BWindow
    {
    public:
        TUKWindow(TUKApplication* application, BRect frame, const char* title, window_type type, uint32 flags,
                  uint32 workspace);
        ~TUKWindow() override;

        bool QuitRequested() override;

        TUKView* view;
        TUKApplication* application; // told when the window goes
    };

    class TUKView : public BView
    {
    public:
        TUKView(BRect frame, platform_support* support, pix_format_e format, bool flip_y);
        ~TUKView() override;

        void MessageReceived(BMessage* message) override;
        void AttachedToWindow() override;
        void DetachedFromWindow() override;
        void Draw(BRect update_rect) override;
        void MouseDown(BPoint where) override;
        void MouseUp(BPoint where) override;
        void MouseMoved(BPoint where, uint32 transit, const BMessage* drag_message) override;
        void KeyDown(const char* bytes, int32 byte_count) override;
        void FrameResized(float width, float height) override;

        uint32 GetKeyFlags();
        // The modifier keys now, as input flags.
        static unsigned modifier_flags();

        // Repaints asked for from any thread.
        static constexpr uint32 msg_redraw = 0x74726472u; // 'trdr', on_draw, then show
        static constexpr uint32 msg_show   = 0x74736877u; // 'tshw', show the frame buffer again

        // Idle-tick messages.
        static constexpr uint32 msg_tick         = 0x7469636Bu; // 'tick', every tick_interval
        static constexpr uint32 msg_enable_ticks = 0x656E746Bu; // 'entk', posted after a tick
        static constexpr bigtime_t tick_interval = 40000;       // microseconds
        static constexpr bigtime_t tick_throttle = 30000;       // microseconds

        BBitmap* bitmap; // the frame buffer, B_RGBA32; owned
        uint8 last_key;
        platform_support* support;
        pix_format_e format;
        uint32 mouse_buttons; // buttons recorded at the last press
        int32 mouse_x;
        int32 mouse_y;
        bool flip_y;
        bool redraw_pending;   // call on_draw at the next repaint
        BMessageRunner* pulse; // idle ticker; owned
        bigtime_t last_pulse;  // time of the last tick handled
        bool ticks_enabled;

    private:
        void set_mouse_position(BPoint where);
    };

    class beos_backend : public platform_backend
    {
    public:
        beos_backend(platform_support* support, pix_format_e format, bool flip_y);
        ~beos_backend() override;

        bool init(int width, int height, unsigned flags) override;
        int run() override;
        void caption(const char* text) override;
        void invalidate(bool draw_first) override;
        void message(const char* text) override;
        std::int64_t clock_microseconds() const override;
        const char* program_folder() const override { return folder; }
        bool create_image(unsigned idx, unsigned width, unsigned height) override;
        bool load_image(unsigned idx, const char* path) override;

        // The window's view, or null before init() and after the window went.
        TUKView* view() const;

        platform_support* support;
        TUKApplication* app; // owned
        pix_format_e format;
        bool flip_y;
        BBitmap* image_bitmaps[image_slot_count]; // owned; null when a slot is empty
        char folder[1024];                        // the program's folder, empty when unknown
    };
}

#endif
