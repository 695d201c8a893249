// Test hooks of the kits stand-in, for in-process tests of programs built on
// the shell. A test-only library (never installed): link tuk_platform_testing;
// no SDL header needed. The shell's own library has no test hooks; this one
// drives it from outside, the way the window system does.
//
// A test runs the program's run() on the main thread and drives it from a
// second thread:
//
//     std::thread driver([&] {
//         kits_test::wait_for_frame(0, 20, nullptr);   // window shown, first frame
//         kits_test::mouse_down(10, 20, kits_test::primary);
//         kits_test::mouse_move(30, 20, kits_test::primary);
//         kits_test::mouse_up(30, 20, kits_test::primary);
//         kits_test::key(kits_test::key_right);
//         kits_test::sync();                           // all of it handled
//         kits_test::frame shown;
//         kits_test::last_frame(&shown);               // the pixels on screen
//         kits_test::close();                          // run() returns 0
//     });
//     int status = app.run();
//     driver.join();
//
// Events go through SDL's event queue exactly like window-system input, so
// they take the same road (main thread, window queue, view hooks); they are
// addressed to the first window. Positions are window pixels, (0, 0) the
// top-left pixel of the client area, y down. Every frame presented is
// recorded, as the bytes B, G, R, X of the window surface; run the tests
// under a driver that shows nothing (SDL_VIDEODRIVER=offscreen).
//
// Always end with close() (also on failure paths), or run() never returns.
#ifndef TUK_KITS_TEST_H
#define TUK_KITS_TEST_H

#include <string>
#include <vector>

namespace kits_test
{
    // Mouse buttons, numbered as the kits report them.
    enum : unsigned
    {
        primary   = 1,
        secondary = 2,
        tertiary  = 4
    };

    // Keys that deliver no text.
    enum key_e
    {
        key_left,
        key_right,
        key_up,
        key_down,
        key_enter,
        key_backspace,
        key_tab,
        key_escape,
        key_delete,
        key_home,
        key_end,
        key_page_up,
        key_page_down,
        key_insert
    };

    enum modifier_e
    {
        modifier_shift,
        modifier_command // the platform's main shortcut key (Ctrl; Cmd on macOS)
    };

    void mouse_down(int x, int y, unsigned button);
    void mouse_up(int x, int y, unsigned button);
    // buttons: the set of buttons held during the move (0 for none).
    void mouse_move(int x, int y, unsigned buttons);

    // Press and release of a key without text.
    void key(key_e key);
    // Press (or release) of a modifier key; it stays down until released.
    void modifier_down(modifier_e modifier);
    void modifier_up(modifier_e modifier);
    // A modifier that was already down when the window got the focus: the
    // events from now on carry it, but no key event says it was pressed.
    void modifier_held(modifier_e modifier);
    // A key that types text: key press, the text (UTF-8), key release.
    void text(const char* utf8);
    // A printable key pressed with the command key: no text is delivered.
    void command_key(char c);
    // The same press as X11 delivers it for digits and punctuation: the key,
    // then its text, then the release.
    void command_key_with_text(char c);

    // The window manager resizes the window to width x height pixels.
    void resize(int width, int height);
    // The window's close button.
    void close();

    // Waits until everything injected before has been handled by the window
    // thread, including the repaints it caused and their presentation.
    // False on time-out.
    bool sync(double timeout_seconds = 20);

    struct frame
    {
        int width  = 0;
        int height = 0;
        std::vector<unsigned char> pixels; // B, G, R, X; rows of width * 4 bytes, top first
        unsigned long serial = 0;          // 1 for the first frame presented, then counting

        const unsigned char* pixel(int x, int y) const
        {
            return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
        }
    };

    // The frame presented last; false when none was presented yet.
    bool last_frame(frame* out);
    // Waits for a frame with a serial above after_serial; out may be null.
    bool wait_for_frame(unsigned long after_serial, double timeout_seconds, frame* out);
    // Serial of the frame presented last (0: none).
    unsigned long frame_serial();

    struct window_info
    {
        bool exists    = false;
        bool shown     = false;
        bool resizable = false;
        int x = 0, y = 0;          // client area on the screen
        int width = 0, height = 0; // client area in pixels
        std::string title;
        std::string driver; // the video driver in use
    };

    // What the window system knows of the (first) window. Only while run()
    // is running; false otherwise.
    bool query_window(window_info* out);

    // Changes what the roster reports as the running program's file, for the
    // next applications: fail_lookup makes the look-up itself fail, otherwise
    // path is reported (it may be empty or have no parent). restore_program()
    // goes back to the real roster.
    void override_program(bool fail_lookup, const char* path);
    void restore_program();

    // Makes bitmap creation fail: after skip more successful creations, the
    // next count creations fail (count 0 switches it off). Bitmaps are the
    // only users of the non-throwing array new in the shell; this library
    // replaces that operator for the whole test program.
    void fail_bitmap_allocations(int skip, int count);
}

#endif
