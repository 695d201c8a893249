// Private plumbing of the kits stand-in: the main thread's call queue and
// event loop, the window-system side of a window. Only the kits' own
// sources include this header (and with it SDL).
#ifndef TUK_KITS_P_H
#define TUK_KITS_P_H

#include "kits.h"

#include <SDL.h>

#include <functional>

// Internal message codes of the kits.
enum : uint32
{
    kit_msg_update = 0x6B757064u, // draw the window's views and present
    kit_msg_ready  = 0x6B726479u, // the application's loop has started
    kit_msg_stop   = 0x6B73746Fu  // quit the window without asking
};

// The window-system side of a BWindow; the SDL window is made when the
// window is first shown, with the frame, title and flags it has then. The SDL
// window and known_width /
// known_height belong to the main thread; the frame store is shared with the
// window thread under frame_mutex.
struct kits_window_state
{
    SDL_Window* sdl_window = nullptr;
    std::atomic<uint32> window_id{0}; // 0 until the window is shown
    int known_width  = 0;             // client size the window thread was last told
    int known_height = 0;

    std::mutex frame_mutex;
    std::vector<unsigned char> frame; // B, G, R, A; top row first
    int frame_width  = 0;
    int frame_height = 0;

    std::atomic<bool> update_pending{false};
    std::atomic<bool> present_pending{false};

    void resize_frame(int width, int height); // keeps the common part
};

namespace kits_detail
{
    bool on_main_thread();

    // Runs fn on the main thread: at once when called there, otherwise queued
    // for the application's loop (and dropped when no application exists).
    void run_on_main(std::function<void()> fn);

    // Runs fn on the main thread and waits for it. Returns false, without
    // running fn, when the main loop is not running and the caller is not the
    // main thread (or the loop ends before fn ran).
    bool run_on_main_and_wait(std::function<void()> fn);

    // The window system was initialised.
    bool video_ready();
    // The video driver is one that shows nothing (offscreen, dummy).
    bool video_invisible();

    // The registered windows, touched on the main thread only.
    std::vector<BWindow*>& windows();
    // The window with this SDL id; null for 0 and for an id no window has.
    BWindow* window_by_id(uint32 id);

    // Decodes the picture in source (any thread); name is used in messages.
    BBitmap* decode_bitmap(SDL_RWops* source, const char* name);

    // Shows the window's frame store on the screen (main thread).
    void present(BWindow* window);

    // The main loop's handling of one event: window-system events become
    // messages of their window, wake-ups are taken off.
    void dispatch_event(const SDL_Event& event);
    void handle_event(const SDL_Event& event);

    // Wakes the main loop.
    void wake_main();

    // Records the modifier keys seen in the event stream.
    void set_latest_modifiers(uint32 value);

    extern uint32 wake_event_type;
}

#endif
