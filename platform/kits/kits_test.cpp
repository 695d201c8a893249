// Test hooks of the kits stand-in: injected window-system events, a barrier
// through the window thread, the recorded frames and forced bitmap failures.
#include "kits_test.h"

#include "kits_p.h"

#include <chrono>
#include <cstring>
#include <map>

namespace
{
    // Carried in event.user.code; handle_test_event ignores an event with another code.
    enum test_event_code
    {
        test_code_sync = 1
    };

    // Modifier keys the test holds, put into every injected key event.
    std::atomic<uint16> injected_mod{0};

    std::mutex program_mutex;
    // 0 leaves the program lookup alone, 1 makes it fail, 2 answers it with program_path. Mode and
    // path change together under program_mutex, so a reader can't pair a new mode with an old
    // path.
    int program_mode = 0;
    std::string program_path;

    std::atomic<int> bitmaps_to_skip{0};
    std::atomic<int> bitmaps_to_fail{0};

    // Holds the newest frame only; a serial of 0 means that none has been captured. The mutex
    // guards last, and changed is signalled after each capture.
    struct capture_state
    {
        std::mutex mutex;
        std::condition_variable changed;
        kits_test::frame last;
    };

    capture_state& capture()
    {
        static capture_state state;
        return state;
    }

    // A token stays in waiting for as long as its barrier is outstanding; removing it is what
    // tells sync() that the barrier has passed.
    struct sync_state
    {
        std::mutex mutex;
        std::condition_variable changed;
        // Starting at 1 keeps the first tokens from looking like a null pointer when they travel
        // as void*.
        uintptr_t next_token = 1;
        std::map<uintptr_t, int> waiting; // token -> windows still to pass
    };

    sync_state& syncs()
    {
        static sync_state state;
        return state;
    }

    // The steady clock keeps timeouts independent of changes to the system time. Fractions count
    // down to the microsecond: 0.25 becomes 250000 microseconds.
    std::chrono::steady_clock::time_point deadline_after(double seconds)
    {
        return std::chrono::steady_clock::now() + std::chrono::microseconds(int64(seconds * 1e6));
    }

    void push(SDL_Event& event) { SDL_PushEvent(&event); }

    // Expects exactly one button, unlike mouse_move, which takes a set of them. Anything else
    // gives 0, which is no SDL button.
    uint8 sdl_button(unsigned button)
    {
        switch(button)
        {
            case kits_test::primary: return SDL_BUTTON_LEFT;
            case kits_test::secondary: return SDL_BUTTON_RIGHT;
            case kits_test::tertiary: return SDL_BUTTON_MIDDLE;
            default: return 0;
        }
    }

    // The click count is 1 for every press, so two quick calls do not carry SDL's double-click
    // count of 2. SDL_zero leaves windowID at 0, an id no window has.
    void push_button(int x, int y, unsigned button, bool down)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type          = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = sdl_button(button);
        event.button.state  = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x      = x;
        event.button.y      = y;
        push(event);
    }

    // The modifiers come from the caller because pushing an event does not change SDL's own
    // modifier state. The scancode follows from the keycode under the current keyboard layout.
    void push_key(SDL_Keycode key, bool down, uint16 mod)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type                = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state           = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym      = key;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        event.key.keysym.mod      = mod;
        push(event);
    }

    SDL_Keycode sdl_key(kits_test::key_e key)
    {
        switch(key)
        {
            case kits_test::key_left: return SDLK_LEFT;
            case kits_test::key_right: return SDLK_RIGHT;
            case kits_test::key_up: return SDLK_UP;
            case kits_test::key_down: return SDLK_DOWN;
            case kits_test::key_enter: return SDLK_RETURN;
            case kits_test::key_backspace: return SDLK_BACKSPACE;
            case kits_test::key_tab: return SDLK_TAB;
            case kits_test::key_escape: return SDLK_ESCAPE;
            case kits_test::key_delete: return SDLK_DELETE;
            case kits_test::key_home: return SDLK_HOME;
            case kits_test::key_end: return SDLK_END;
            case kits_test::key_page_up: return SDLK_PAGEUP;
            case kits_test::key_page_down: return SDLK_PAGEDOWN;
            case kits_test::key_insert: return SDLK_INSERT;
        }
        // Reached only by a value without a case above; with no default there, compilers can warn
        // about a key that was left out.
        return SDLK_UNKNOWN;
    }

    // Must name the same key as command_keycode(), so that the modifier bits and the key events of
    // modifier_down agree.
    uint16 command_mod()
    {
#if defined(__APPLE__)
        return KMOD_LGUI;
#else
        return KMOD_LCTRL;
#endif
    }

    SDL_Keycode command_keycode()
    {
#if defined(__APPLE__)
        return SDLK_LGUI;
#else
        return SDLK_LCTRL;
#endif
    }
}

// ---------------------------------------------------------------------------
// Hooks the kits call

namespace kits_detail
{
    // Stores the surface as tightly packed rows of four bytes per pixel, whatever its own format
    // and pitch: 640 x 480 gives rows of 2560 bytes and 1228800 bytes in all. The serial goes up
    // under the same lock as the pixels, so a woken waiter sees a complete frame.
    void capture_frame(SDL_Surface* surface)
    {
        capture_state& state = capture();
        std::lock_guard<std::mutex> guard(state.mutex);
        kits_test::frame& frame = state.last;
        frame.width             = surface->w;
        frame.height            = surface->h;
        frame.pixels.resize(size_t(surface->w) * size_t(surface->h) * 4);
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        // SDL names packed formats from the highest bits down, so on a little-endian machine XRGB
        // lies in memory as B, G, R, X. The other branch gives the same byte order on big-endian
        // machines.
        const uint32 bgrx = SDL_PIXELFORMAT_XRGB8888;
#else
        const uint32 bgrx = SDL_PIXELFORMAT_BGRX8888;
#endif
        // A surface that needs locking has valid pixels only between lock and unlock.
        if(SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          bgrx, frame.pixels.data(), surface->w * 4);
        if(SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        ++frame.serial;
        state.changed.notify_all();
    }

    // The serial starts over as well, so a serial remembered from before must not be passed to
    // wait_for_frame: with 5, it would wait for the sixth new frame.
    void reset_capture()
    {
        capture_state& state = capture();
        std::lock_guard<std::mutex> guard(state.mutex);
        state.last = kits_test::frame();
    }

    // Skips are used up only while failures are still due. After fail_bitmap_allocations(2, 1) the
    // first two calls return false, the third true, and the fourth false again.
    bool bitmap_allocation_should_fail()
    {
        if(bitmaps_to_fail.load() <= 0) return false;
        if(bitmaps_to_skip.load() > 0)
        {
            --bitmaps_to_skip;
            return false;
        }
        // fetch_sub returns the value before the subtraction, so if two threads get here with one
        // failure left, only one of them sees 1 and fails. The counter may then drop below 0,
        // which the first check treats as none left.
        return bitmaps_to_fail.fetch_sub(1) > 0;
    }

    // Writes path only in mode 2, and accepts null from a caller that wants just the mode.
    int program_override(std::string* path)
    {
        std::lock_guard<std::mutex> guard(program_mutex);
        if(program_mode == 2 && path) *path = program_path;
        return program_mode;
    }

    // Called once for each window that has passed the barrier: with two windows the count goes
    // from 2 to 1, then the token is erased. An unknown token belongs to a sync() that has already
    // given up and is ignored.
    void sync_reached(void* token)
    {
        sync_state& state = syncs();
        std::lock_guard<std::mutex> guard(state.mutex);
        auto found = state.waiting.find(reinterpret_cast<uintptr_t>(token));
        if(found == state.waiting.end()) return;
        if(--found->second <= 0) state.waiting.erase(found);
        // Several sync() calls may wait on this one condition with different tokens, so all are
        // woken and each checks its own.
        state.changed.notify_all();
    }

    // Second stage of sync(), run on the main thread because it reads windows(). It sends the
    // token on to the windows and sets how many answers are due.
    void handle_test_event(const SDL_Event& event)
    {
        if(event.user.code != test_code_sync) return;
        void* token = event.user.data1;
        // Every running window passes the barrier; one that no longer takes
        // messages (it is closing) is not waited for.
        int posted = 0;
        {
            // If sync() has timed out by now, no messages are sent. The lock ends with this block
            // and is not held while posting.
            sync_state& state = syncs();
            std::lock_guard<std::mutex> guard(state.mutex);
            if(!state.waiting.count(reinterpret_cast<uintptr_t>(token))) return;
        }
        for(BWindow* window : windows())
        {
            if(!window->IsRunning()) continue;
            BMessage message(kit_msg_sync);
            message.AddInt32("round", 0);
            message.AddPointer("token", token);
            // Only accepted messages count; a refused one would never be answered and would hold
            // up sync() until its timeout.
            if(window->PostMessage(&message) == B_OK) ++posted;
        }
        sync_state& state = syncs();
        std::lock_guard<std::mutex> guard(state.mutex);
        // Looked up afresh because sync() may have timed out and erased the token while the mutex
        // was free.
        auto found = state.waiting.find(reinterpret_cast<uintptr_t>(token));
        if(found == state.waiting.end()) return;
        // The windows answer through the main thread, which is this one, so
        // none has answered yet.
        found->second = posted;
        // With no window to wait for, the barrier has passed as soon as it reaches this point.
        if(found->second <= 0)
        {
            state.waiting.erase(found);
            state.changed.notify_all();
        }
    }
}

// ---------------------------------------------------------------------------
// The test API

namespace kits_test
{
    void mouse_down(int x, int y, unsigned button) { push_button(x, y, button, true); }
    void mouse_up(int x, int y, unsigned button) { push_button(x, y, button, false); }

    // The buttons are those held during the move, 0 for none. The relative motion fields stay 0.
    void mouse_move(int x, int y, unsigned buttons)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEMOTION;
        if(buttons & primary) event.motion.state |= SDL_BUTTON_LMASK;
        if(buttons & secondary) event.motion.state |= SDL_BUTTON_RMASK;
        if(buttons & tertiary) event.motion.state |= SDL_BUTTON_MMASK;
        event.motion.x = x;
        event.motion.y = y;
        push(event);
    }

    void key(key_e k)
    {
        push_key(sdl_key(k), true, injected_mod.load());
        push_key(sdl_key(k), false, injected_mod.load());
    }

    // The bit is set before the event is pushed, so the press already carries its own modifier. It
    // then goes into every injected key event until modifier_up.
    void modifier_down(modifier_e modifier)
    {
        uint16 bit   = modifier == modifier_shift ? uint16(KMOD_LSHIFT) : command_mod();
        injected_mod = uint16(injected_mod.load() | bit);
        push_key(modifier == modifier_shift ? SDLK_LSHIFT : command_keycode(), true, injected_mod.load());
    }

    void modifier_up(modifier_e modifier)
    {
        uint16 bit   = modifier == modifier_shift ? uint16(KMOD_LSHIFT) : command_mod();
        // Cleared first, so the release event no longer carries the modifier, while other held
        // modifiers remain.
        injected_mod = uint16(injected_mod.load() & ~bit);
        push_key(modifier == modifier_shift ? SDLK_LSHIFT : command_keycode(), false, injected_mod.load());
    }

    // One key press and release enclose the whole text, with the keycode taken from its first
    // byte: "a" gives the a key, while "é" starts with 0xC3 and gives SDLK_UNKNOWN.
    void text(const char* utf8)
    {
        if(!utf8 || !*utf8) return;
        unsigned char first = static_cast<unsigned char>(utf8[0]);
        SDL_Keycode keycode = first < 0x80 ? SDL_Keycode(first) : SDLK_UNKNOWN;
        push_key(keycode, true, injected_mod.load());
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        // The last byte stays zero from SDL_zero, so the text is terminated even when strncpy
        // fills the rest.
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        push(event);
        push_key(keycode, false, injected_mod.load());
    }

    // Sends no text event. The command modifier is up afterwards, even if the test was holding it
    // before the call.
    void command_key(char c)
    {
        modifier_down(modifier_command);
        push_key(SDL_Keycode(static_cast<unsigned char>(c)), true, injected_mod.load());
        push_key(SDL_Keycode(static_cast<unsigned char>(c)), false, injected_mod.load());
        modifier_up(modifier_command);
    }

    // Same sequence as command_key, with a text event between press and release. The zeroed bytes
    // after c end the string.
    void command_key_with_text(char c)
    {
        modifier_down(modifier_command);
        push_key(SDL_Keycode(static_cast<unsigned char>(c)), true, injected_mod.load());
        SDL_Event event;
        SDL_zero(event);
        event.type         = SDL_TEXTINPUT;
        event.text.text[0] = c;
        push(event);
        push_key(SDL_Keycode(static_cast<unsigned char>(c)), false, injected_mod.load());
        modifier_up(modifier_command);
    }

    // Acts on the first registered window and does nothing until that has been shown. From another
    // thread the call is only queued, so the size is captured by value; sync() waits for it to be
    // handled.
    void resize(int width, int height)
    {
        kits_detail::run_on_main(
            [width, height]
            {
                std::vector<BWindow*>& list = kits_detail::windows();
                if(list.empty() || !list.front()->WindowSystemState()->sdl_window) return;
                SDL_SetWindowSize(list.front()->WindowSystemState()->sdl_window, width, height);
            });
    }

    // The event is built on the main thread since the window list may be read only there. Without
    // a window it goes out with id 0.
    void close()
    {
        kits_detail::run_on_main(
            []
            {
                std::vector<BWindow*>& list = kits_detail::windows();
                SDL_Event event;
                SDL_zero(event);
                event.type         = SDL_WINDOWEVENT;
                event.window.event = SDL_WINDOWEVENT_CLOSE;
                if(!list.empty()) event.window.windowID = list.front()->WindowSystemState()->window_id;
                SDL_PushEvent(&event);
            });
    }

    // Call it from a thread other than the main one: there the wait would block the loop that has
    // to handle the event, and would end in the timeout.
    bool sync(double timeout_seconds)
    {
        sync_state& state = syncs();
        uintptr_t token;
        {
            std::lock_guard<std::mutex> guard(state.mutex);
            token                = state.next_token++;
            // Entered before the event is queued, because handle_test_event drops unknown tokens.
            // The 1 keeps the wait going until the real number of windows replaces it.
            state.waiting[token] = 1;
        }
        // The barrier first passes the main thread's call queue (where
        // resize() and close() wait), then SDL's event queue, then the window.
        if(kits_detail::test_event_type == 0)
        {
            // Without an event type no barrier can be sent, so the token is taken back and the
            // call fails at once instead of waiting.
            std::lock_guard<std::mutex> guard(state.mutex);
            state.waiting.erase(token);
            return false;
        }
        kits_detail::run_on_main(
            [token]
            {
                SDL_Event event;
                SDL_zero(event);
                event.type       = kits_detail::test_event_type;
                event.user.code  = test_code_sync;
                event.user.data1 = reinterpret_cast<void*>(token);
                SDL_PushEvent(&event);
            });
        std::unique_lock<std::mutex> guard(state.mutex);
        bool passed = state.changed.wait_until(guard, deadline_after(timeout_seconds),
                                               [&] { return !state.waiting.count(token); });
        // Matters after a timeout: answers that arrive late then find no token and are ignored.
        state.waiting.erase(token);
        return passed;
    }

    // Copies the frame under the lock, so the caller's copy is unaffected by later captures. A
    // null out just asks whether there is a frame.
    bool last_frame(frame* out)
    {
        capture_state& state = capture();
        std::lock_guard<std::mutex> guard(state.mutex);
        if(state.last.serial == 0) return false;
        if(out) *out = state.last;
        return true;
    }

    // Take frame_serial() before the action and pass it here; a frame that arrived in between then
    // counts and the call returns at once. It yields the newest frame, not the next: after serial
    // 3, if 4 and 5 have both arrived, out gets 5.
    bool wait_for_frame(unsigned long after_serial, double timeout_seconds, frame* out)
    {
        capture_state& state = capture();
        std::unique_lock<std::mutex> guard(state.mutex);
        bool arrived = state.changed.wait_until(guard, deadline_after(timeout_seconds),
                                                [&] { return state.last.serial > after_serial; });
        if(arrived && out) *out = state.last;
        return arrived;
    }

    unsigned long frame_serial()
    {
        capture_state& state = capture();
        std::lock_guard<std::mutex> guard(state.mutex);
        return state.last.serial;
    }

    // True means that the main thread was reached, not that a window exists; info.exists tells
    // that. The lambda may refer to the local info because the call waits for it.
    bool query_window(window_info* out)
    {
        window_info info;
        bool ran = kits_detail::run_on_main_and_wait(
            [&info]
            {
                // SDL returns null while no video driver is initialised; the driver field then
                // keeps its default.
                if(const char* driver = SDL_GetCurrentVideoDriver()) info.driver = driver;
                std::vector<BWindow*>& list = kits_detail::windows();
                if(list.empty()) return;
                SDL_Window* window = list.front()->WindowSystemState()->sdl_window;
                if(!window) return;
                info.exists    = true;
                uint32 flags   = SDL_GetWindowFlags(window);
                info.shown     = (flags & SDL_WINDOW_SHOWN) != 0;
                info.resizable = (flags & SDL_WINDOW_RESIZABLE) != 0;
                SDL_GetWindowPosition(window, &info.x, &info.y);
                SDL_GetWindowSize(window, &info.width, &info.height);
                info.title = SDL_GetWindowTitle(window);
            });
        if(ran && out) *out = info;
        return ran;
    }

    void override_program(bool fail_lookup, const char* path)
    {
        std::lock_guard<std::mutex> guard(program_mutex);
        program_mode = fail_lookup ? 1 : 2;
        // A null path is stored as empty, since a std::string can't be assigned from null. With
        // fail_lookup the path is kept but not handed out.
        program_path = path ? path : "";
    }

    void restore_program()
    {
        std::lock_guard<std::mutex> guard(program_mutex);
        program_mode = 0;
        program_path.clear();
    }

    void fail_bitmap_allocations(int skip, int count)
    {
        // Set before the count, because a count above 0 is what arms the failures; an allocation
        // on another thread then finds the skip already in place.
        bitmaps_to_skip = skip;
        bitmaps_to_fail = count;
    }
}
