/// \file
/// platform_support: the window-system-neutral application shell. A program
/// derives one class from it, overrides the hooks it needs, then calls init()
/// and run(). The shell owns one window with its frame buffer (a rendering
/// buffer the program draws into), 16 off-screen image slots, the list of
/// registered controls, a millisecond timer and the resize transform that
/// keeps controls in place when the window changes size.
///
/// Window-system events become calls of the hooks; mouse and arrow-key events
/// are offered to the controls first. All hooks run on the window's own
/// thread, one at a time. Coordinates given to the hooks are integer pixels of
/// the frame buffer: with flip_y, y = 0 is the bottom row and y grows upwards.
///
/// The implementation lives in the library tuk_platform, over the backend it
/// is built with (a desktop window or a browser canvas); this header needs no
/// window-system header.
#ifndef TUK_PLATFORM_SUPPORT_H
#define TUK_PLATFORM_SUPPORT_H

#include "tuk_pix_format.h"
#include "tuk_ctrl.h"
#include "tuk_rendering_buffer.h"
#include "tuk_trans_affine.h"
#include "tuk_trans_viewport.h"

#include <atomic>
#include <mutex>
#include <cstdint>

namespace tuk
{
    /// Flags of init(); other bits are kept and returned but do nothing.
    enum window_flag_e
    {
        window_flag_resizable   = 1, ///< the user may resize the window
        window_flag_keep_aspect = 4  ///< controls keep one scale and are centred
    };

    /// Flags given to the mouse and key hooks, built at each call.
    enum input_flag_e
    {
        input_mouse_left  = 1, ///< the primary button is recorded as pressed
        input_mouse_right = 2, ///< the secondary button is recorded as pressed
        input_shift       = 4, ///< a shift key is down
        input_ctrl        = 8  ///< the command key (the main shortcut key) is down
    };

    /// Key values of the arrow keys; every other key arrives as the first byte
    /// of its text.
    enum key_code_e
    {
        key_left  = 0x1C, ///< the left arrow
        key_right = 0x1D, ///< the right arrow
        key_up    = 0x1E, ///< the up arrow
        key_down  = 0x1F  ///< the down arrow
    };

    /// The number of image slots of a shell (load_img, save_img, create_img take 0 to 15).
    const unsigned image_slot_count = 16;

    class platform_backend;

    /// The application shell: one window with its frame buffer, its event hooks, controls, timer and image slots; derive from it and override the hooks.
    class platform_support
    {
    public:
        /// A shell whose frame buffer has the pixel format format; flip_y makes y grow upwards (row 0 at the bottom).
        platform_support(pix_format_e format, bool flip_y);
        /// Closes the window and frees the frame buffer and the image slots.
        virtual ~platform_support();
        platform_support(const platform_support&)            = delete;
        platform_support& operator=(const platform_support&) = delete;

        /// The window caption; at most 255 characters are kept (longer text
        /// is cut at a character boundary). Setting it is safe from any thread
        /// at any time, also while the window closes; the text returned by
        /// caption() is the shell's own copy, to be read where no other thread
        /// sets it meanwhile.
        void caption(const char* text);
        /// The window caption.
        const char* caption() const { return caption_text; }

        /// The frame buffer's pixel format.
        pix_format_e format() const { return m_format; }
        /// True when y grows upwards.
        bool flip_y() const { return m_flip_y; }
        /// Bits per stored pixel of the frame buffer.
        unsigned bpp() const { return m_bpp; }

        /// False: on_idle() is called about every 40 ms. Read at each tick.
        bool wait_mode() const { return m_wait_mode.load(std::memory_order_relaxed); }
        /// Sets wait mode: true waits for events, false also calls on_idle() every 40 ms or so.
        void wait_mode(bool wait) { m_wait_mode.store(wait, std::memory_order_relaxed); }

        /// Starts the millisecond timer read by elapsed_time().
        void start_timer();
        double elapsed_time() const; ///< milliseconds since start_timer()

        /// The window system's drawing handle; null on these backends.
        void* raw_display_handler() { return nullptr; }

        /// A modal message box "TUK Message" with the button "Ok"; returns
        /// when it is dismissed. Without a window system that can show one,
        /// the text goes to the standard error stream.
        void message(const char* text);

        /// Creates the frame buffer and prepares the (still hidden) window;
        /// on_resize() arrives before it returns. False when no frame buffer
        /// could be made (for one, when no window can be opened at all).
        /// There is one shell per process: a platform_support made while
        /// another one exists gets no window, and its init() says so on the
        /// standard error stream and returns false. A new shell can be made
        /// once the old one is destroyed.
        bool init(unsigned width, unsigned height, unsigned flags);
        /// Shows the window and handles its events until it is closed; 0 then.
        int run();

        /// A repaint that calls on_draw() first, and one that only shows the
        /// frame buffer again. Safe from any thread at any time: before init()
        /// and after the window has gone they do nothing; from a hook they
        /// take effect after it returns.
        void force_redraw();
        /// Shows the frame buffer again without calling on_draw().
        void update_window();

        /// Registers a control (not owned): it gets events first and follows the resize transform.
        void add_ctrl(ctrl& control);

        /// The transform carrying the initial window's coordinates to a window
        /// of width x height; recomputed at every change of the window's size.
        void trans_affine_resizing(int width, int height);
        /// The current resize transform, initial window coordinates to pixels.
        const trans_affine& trans_affine_resizing() const { return resize_matrix; }

        /// Width of the frame buffer, pixels.
        double width() const { return window_buffer.width(); }
        /// Height of the frame buffer, pixels.
        double height() const { return window_buffer.height(); }
        /// Width given to init(), pixels.
        double initial_width() const { return m_initial_width; }
        /// Height given to init(), pixels.
        double initial_height() const { return m_initial_height; }
        /// The flags given to init().
        unsigned window_flags() const { return m_window_flags; }

        /// The frame buffer, to draw into in on_draw().
        row_ptr_cache<unsigned char>& rbuf_window() { return window_buffer; }
        /// idx below image_slot_count; not checked.
        row_ptr_cache<unsigned char>& rbuf_img(unsigned idx) { return image_buffers[idx]; }

        /// Image slots. File names are resolved against the program's folder.
        /// load_img reads the size a file declares before decoding it and
        /// refuses pictures of more than 2^25 pixels (8192 x 4096, say) or
        /// 65536 pixels a side, files shorter than the densest coding of
        /// their format allows for that size, JPEG files of more than 100
        /// scans and files of other formats, each with a line on the
        /// standard error stream.
        /// The extension save_img's files carry: ".png" when the shell was built
        /// with the PNG component, "" (no image files written) otherwise.
        const char* img_ext() const;
        /// file_name resolved against the program's folder (valid until the next call).
        const char* full_file_name(const char* file_name);
        /// Reads an image file into slot idx, converted to the frame buffer's format; false on failure.
        bool load_img(unsigned idx, const char* file);
        /// Writes slot idx to a PNG file (resolved against the program's folder) in
        /// memory order, as the slot is seen; false, with a line on the standard
        /// error stream, on failure, and always false without the PNG component.
        bool save_img(unsigned idx, const char* file);
        /// Makes slot idx a blank image of width x height pixels (0: the window's size).
        bool create_img(unsigned idx, unsigned width = 0, unsigned height = 0);
        /// Copies slot idx into the frame buffer (the common part).
        void copy_img_to_window(unsigned idx);
        /// Copies the frame buffer into slot idx, resized to it.
        void copy_window_to_img(unsigned idx);
        /// Copies slot idx_from into slot idx_to, resized to it.
        void copy_img_to_img(unsigned idx_to, unsigned idx_from);

        /// Hooks; each does nothing here.
        virtual void on_init() {}
        /// The frame buffer has a new size, width x height pixels.
        virtual void on_resize(int /*width*/, int /*height*/) {}
        /// Called about every 40 ms when wait mode is off.
        virtual void on_idle() {}
        /// The mouse moved to (x, y), pixels (y up when flip_y); flags: the held buttons and modifiers.
        virtual void on_mouse_move(int /*x*/, int /*y*/, unsigned /*flags*/) {}
        /// A button was pressed at (x, y), pixels; flags: which, and the modifiers.
        virtual void on_mouse_button_down(int /*x*/, int /*y*/, unsigned /*flags*/) {}
        /// A button was released at (x, y), pixels; flags: which, and the modifiers.
        virtual void on_mouse_button_up(int /*x*/, int /*y*/, unsigned /*flags*/) {}
        /// A key was pressed with the mouse at (x, y): key is an arrow key code or the first byte of its text.
        virtual void on_key(int /*x*/, int /*y*/, unsigned /*key*/, unsigned /*flags*/) {}
        /// A control changed its value.
        virtual void on_ctrl_change() {}
        /// Draw the whole picture into rbuf_window().
        virtual void on_draw() {}
        /// A hook for drawing through the window system's own handle after on_draw(); the backends here never call it.
        virtual void on_post_draw(void* /*raw_handler*/) {}

    private:
        friend class platform_backend;

        platform_backend* backend; // the window system's side; owned
        ctrl_array controls;
        pix_format_e m_format;
        unsigned m_bpp; // always 32: 4 bytes per pixel stored
        row_ptr_cache<unsigned char> window_buffer;
        row_ptr_cache<unsigned char> image_buffers[image_slot_count];
        unsigned m_window_flags;
        std::atomic<bool> m_wait_mode; // set from any thread, read at each tick
        bool m_flip_y;
        char caption_text[256];
        std::mutex m_caption_mutex; // one caption at a time, in the shell and the window
        int m_initial_width;
        int m_initial_height;
        trans_affine resize_matrix;
        std::int64_t start_time;     // of the millisecond timer, backend clock microseconds
        char file_name_buffer[1024]; // result of full_file_name
    };
}

#endif
