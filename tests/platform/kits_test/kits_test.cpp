// Test hooks of the kits stand-in: injected window-system events, a barrier
// through the main thread and the windows, the recorded frames, forced
// bitmap failures and a stand-in roster.
//
// The shell's library knows nothing of these. Frames are recorded by this
// program's own SDL_UpdateWindowSurface, which shadows SDL's (a definition in
// the program comes first) and passes every call on to it; SDL_Init is
// shadowed the same way to start a new recording with each application.
#include "kits_test.h"

#include "kits_p.h"

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <new>

namespace
{
    // Modifier keys the test holds, put into every injected key event.
    std::atomic<uint16> injected_mod{0};

    // Both counters are spent by the nothrow operator new[] below and set by
    // fail_bitmap_allocations(). They are atomic because the thread that sets them need not be the
    // one that allocates.
    std::atomic<int> bitmaps_to_skip{0};
    std::atomic<int> bitmaps_to_fail{0};

    // The frame recorded last, with the lock that guards it and the condition that announces a new
    // one. A serial of 0 in last means that nothing has been presented since the last reset.
    struct capture_state
    {
        std::mutex mutex;
        std::condition_variable changed;
        kits_test::frame last;
    };

    // A function-local static is built on first use, under the language's own lock. The shadowed
    // SDL calls and the test thread can therefore reach it in either order, even while other
    // globals are still being constructed.
    capture_state& capture()
    {
        static capture_state state;
        return state;
    }

    // Counts in whole microseconds, so 0.25 seconds becomes 250000 and any smaller fraction is
    // dropped. The steady clock keeps a wait unaffected by changes to the system time.
    std::chrono::steady_clock::time_point deadline_after(double seconds)
    {
        return std::chrono::steady_clock::now() + std::chrono::microseconds(int64(seconds * 1e6));
    }

    // The first window's SDL id (main thread); 0 when there is none.
    uint32 first_window_id()
    {
        std::vector<BWindow*>& list = kits_detail::windows();
        return list.empty() ? 0 : list.front()->WindowSystemState()->window_id.load();
    }

    // Pushes the event on the main thread, addressed to the first window as
    // the window system addresses its input.
    void push(const SDL_Event& event)
    {
        // The event is captured by value because the caller's copy is a local that may be gone
        // when the main thread gets to it. The window id is looked up at that later moment too, as
        // the window list belongs to the main thread.
        kits_detail::run_on_main(
            [event]
            {
                SDL_Event addressed = event;
                uint32 id           = first_window_id();
                // SDL_Event is a union, and the window id sits in a different member for each kind
                // of event. A new kind of injected event needs its own case here, or it goes out
                // with the id its sender left in it.
                switch(addressed.type)
                {
                    case SDL_MOUSEMOTION: addressed.motion.windowID = id; break;
                    case SDL_MOUSEBUTTONDOWN:
                    case SDL_MOUSEBUTTONUP: addressed.button.windowID = id; break;
                    case SDL_KEYDOWN:
                    case SDL_KEYUP: addressed.key.windowID = id; break;
                    case SDL_TEXTINPUT: addressed.text.windowID = id; break;
                    case SDL_WINDOWEVENT: addressed.window.windowID = id; break;
                    default: break;
                }
                SDL_PushEvent(&addressed);
            });
    }

    // Expects exactly one button. A set such as primary | secondary (3) matches no case and gives
    // 0; mouse_move() translates sets itself.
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

    void push_button(int x, int y, unsigned button, bool down)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type          = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = sdl_button(button);
        event.button.state  = down ? SDL_PRESSED : SDL_RELEASED;
        // Each press counts as a single click, however quickly it follows the one before.
        event.button.clicks = 1;
        event.button.x      = x;
        event.button.y      = y;
        push(event);
    }

    // The caller passes mod explicitly, so a modifier's own press and release can carry the state
    // that holds after the change. Zeroing the event leaves its repeat field at 0, which makes
    // each press a fresh one and not an auto-repeat.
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

    void push_text(const char* utf8)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_TEXTINPUT;
        // Copies at most one byte less than the field holds. The event was zeroed, so the last
        // byte stays 0 and the text is terminated even when it is cut.
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        push(event);
    }

    // The switch has no default, so a compiler that checks enum switches can point out a key_e
    // value added without a case.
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
        return SDLK_UNKNOWN;
    }

    // Must name the same key as command_keycode(): this is the state bit that events carry, the
    // other is the key that is pressed. A change to one platform branch belongs in both functions.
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

    // Runs inside the presenting call and copies the surface, so that tests can read the pixels
    // later from another thread. The lock is held from the first field to the notification, so no
    // reader sees a new size with old pixels.
    void record_frame(SDL_Surface* surface)
    {
        capture_state& state = capture();
        std::lock_guard<std::mutex> guard(state.mutex);
        kits_test::frame& frame = state.last;
        frame.width             = surface->w;
        frame.height            = surface->h;
        frame.pixels.resize(size_t(surface->w) * size_t(surface->h) * 4);
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
        // SDL names these formats by the order within a 32-bit value, not in memory. In XRGB8888
        // blue is the lowest byte, which a little-endian machine stores first; on a big-endian one
        // the first byte is the highest, hence BGRX8888. Both give B, G, R, X in memory.
        const uint32 bgrx = SDL_PIXELFORMAT_XRGB8888;
#else
        const uint32 bgrx = SDL_PIXELFORMAT_BGRX8888;
#endif
        // Some surfaces have valid pixels only while locked. The source is read with its own
        // pitch, which may include padding, while the copy has rows of exactly width * 4 bytes, as
        // frame::pixel() expects.
        if(SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          bgrx, frame.pixels.data(), surface->w * 4);
        if(SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        // Counted up only after the pixels are in place, since wait_for_frame() takes a higher
        // serial as the sign of a complete frame. All waiters are woken because each may wait for
        // a different serial.
        ++frame.serial;
        state.changed.notify_all();
    }

    // SDL's own definition of a function this program shadows.
    template <typename function> function sdl_function(const char* name)
    {
        // RTLD_NEXT searches the objects loaded after this one. A plain look-up by name could find
        // this program's own definition, and the shadowing function would then call itself without
        // end.
        return reinterpret_cast<function>(dlsym(RTLD_NEXT, name));
    }

    // What the roster reports while override_program() is in force.
    class program_roster : public BRoster
    {
    public:
        // Answers only for the running application's own team. With fail_lookup set, team and
        // signature are still filled in but ref is left alone, so a caller has to go by the
        // status.
        status_t GetRunningAppInfo(team_id team, app_info* info) const override
        {
            if(!info || !be_app || team != be_app->Team()) return B_BAD_VALUE;
            info->team      = team;
            info->signature = be_app->Signature();
            if(fail_lookup) return B_ENTRY_NOT_FOUND;
            info->ref.path = path;
            return B_OK;
        }

        bool fail_lookup = false;
        std::string path;
    };

    // Guards the exchange of be_roster and the saved pointer. real_roster stays null until the
    // first override, which is how restore_program() knows whether there is something to go back
    // to.
    std::mutex roster_mutex;
    program_roster stand_in_roster;
    const BRoster* real_roster = nullptr;

    const uint32 sync_message = 0x6B747379u; // 'ktsy', handled by nobody
}

// ---------------------------------------------------------------------------
// SDL calls shadowed by this program

extern "C" DECLSPEC int SDLCALL SDL_Init(Uint32 flags)
{
    {
        // Clearing the frame sets the serial back to 0, so wait_for_frame(0, ...) waits for the
        // new application's first frame and is not satisfied by one left from the previous run.
        // The block releases the lock before SDL starts up.
        capture_state& state = capture();
        std::lock_guard<std::mutex> guard(state.mutex);
        state.last = kits_test::frame();
    }
    static auto real = sdl_function<int(SDLCALL*)(Uint32)>("SDL_Init");
    return real(flags);
}

extern "C" DECLSPEC int SDLCALL SDL_UpdateWindowSurface(SDL_Window* window)
{
    static auto real = sdl_function<int(SDLCALL*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    int status       = real(window);
    // Only a successful presentation is recorded, so the serial counts frames that were really
    // presented. The caller gets SDL's status unchanged, whether or not a surface could be
    // fetched.
    if(status == 0)
    {
        if(SDL_Surface* surface = SDL_GetWindowSurface(window)) record_frame(surface);
    }
    return status;
}

// ---------------------------------------------------------------------------
// Bitmap memory

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    // With skip 2 and count 1, the first two calls lower the skip counter and succeed, the third
    // gets null, and the fourth finds the count at 0 and allocates normally. If two threads
    // compete for the last failure, fetch_sub lets just one have it; the other takes the count to
    // -1, which this test also reads as off.
    if(bitmaps_to_fail.load() > 0)
    {
        if(bitmaps_to_skip.load() > 0)
            --bitmaps_to_skip;
        else if(bitmaps_to_fail.fetch_sub(1) > 0)
            return nullptr;
    }
    // The ordinary operator, so that delete[] frees what this returns.
    try
    {
        return ::operator new[](size);
    }
    catch(const std::bad_alloc&)
    {
        // This operator is noexcept, so an exception leaving it would end the program; a real
        // shortage is reported as null instead.
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// The test API

namespace kits_test
{
    void mouse_down(int x, int y, unsigned button) { push_button(x, y, button, true); }
    void mouse_up(int x, int y, unsigned button) { push_button(x, y, button, false); }

    void mouse_move(int x, int y, unsigned buttons)
    {
        SDL_Event event;
        SDL_zero(event);
        event.type = SDL_MOUSEMOTION;
        // The bits cannot be passed through as they are: secondary is 2 here, but in SDL's mask 2
        // is the middle button and 4 the right one. A set of primary | tertiary (5) becomes the
        // left and middle masks.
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

    // The bit is set before the press is sent, so the press already carries its own modifier.
    // Shift (0x0001) followed by left Ctrl (0x0040) leaves 0x0041 on the events after them.
    void modifier_down(modifier_e modifier)
    {
        uint16 bit   = modifier == modifier_shift ? uint16(KMOD_LSHIFT) : command_mod();
        injected_mod = uint16(injected_mod.load() | bit);
        push_key(modifier == modifier_shift ? SDLK_LSHIFT : command_keycode(), true, injected_mod.load());
    }

    // The bit stays set until modifier_up(). Nothing resets it between applications, so a test
    // that leaves it set passes it on to the next one.
    void modifier_held(modifier_e modifier)
    {
        uint16 bit   = modifier == modifier_shift ? uint16(KMOD_LSHIFT) : command_mod();
        injected_mod = uint16(injected_mod.load() | bit);
    }

    void modifier_up(modifier_e modifier)
    {
        uint16 bit   = modifier == modifier_shift ? uint16(KMOD_LSHIFT) : command_mod();
        // Cleared before the release is sent, so that the release no longer carries the modifier.
        injected_mod = uint16(injected_mod.load() & ~bit);
        push_key(modifier == modifier_shift ? SDLK_LSHIFT : command_keycode(), false, injected_mod.load());
    }

    void text(const char* utf8)
    {
        if(!utf8 || !*utf8) return;
        unsigned char first = static_cast<unsigned char>(utf8[0]);
        // Only an ASCII first byte doubles as a key code: "a" gives 0x61, which is SDLK_a, while
        // "é" starts with 0xC3 and is sent as an unknown key. The whole string goes out as one
        // text event either way.
        SDL_Keycode keycode = first < 0x80 ? SDL_Keycode(first) : SDLK_UNKNOWN;
        push_key(keycode, true, injected_mod.load());
        push_text(utf8);
        push_key(keycode, false, injected_mod.load());
    }

    // Sends four events: modifier press, key press, key release, modifier release. The last step
    // clears the command bit, so it also ends an earlier modifier_held(modifier_command). The cast
    // through unsigned char keeps a char above 0x7F from becoming a negative key code.
    void command_key(char c)
    {
        modifier_down(modifier_command);
        push_key(SDL_Keycode(static_cast<unsigned char>(c)), true, injected_mod.load());
        push_key(SDL_Keycode(static_cast<unsigned char>(c)), false, injected_mod.load());
        modifier_up(modifier_command);
    }

    void command_key_with_text(char c)
    {
        modifier_down(modifier_command);
        push_key(SDL_Keycode(static_cast<unsigned char>(c)), true, injected_mod.load());
        // The array adds the terminator that push_text() needs; the text is copied into the event,
        // so the local may go.
        char text[2] = {c, 0};
        push_text(text);
        push_key(SDL_Keycode(static_cast<unsigned char>(c)), false, injected_mod.load());
        modifier_up(modifier_command);
    }

    void resize(int width, int height)
    {
        kits_detail::run_on_main(
            [width, height]
            {
                std::vector<BWindow*>& list = kits_detail::windows();
                // Without a window, or before SDL has made one for it, the request is dropped
                // silently. Wait for the first frame before resizing.
                if(list.empty() || !list.front()->WindowSystemState()->sdl_window) return;
                SDL_SetWindowSize(list.front()->WindowSystemState()->sdl_window, width, height);
            });
    }

    void close()
    {
        SDL_Event event;
        SDL_zero(event);
        event.type         = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        push(event);
    }

    // One round of sync: the queues drained once, as described below.
    bool sync_round(std::chrono::steady_clock::time_point deadline);

    // If the serial is 5 before a round and 6 after it, another round runs; if that one leaves it
    // at 6, the windows are settled. A program that presents in every round, such as an animation,
    // still gets true after eight. All rounds share one deadline.
    bool sync(double timeout_seconds)
    {
        auto deadline = deadline_after(timeout_seconds);
        // A repaint can still be on its way when a round ends on a loaded
        // machine; the windows are settled once a whole round presents no
        // new frame.
        for(int round = 0; round < 8; ++round)
        {
            unsigned long serial = frame_serial();
            if(!sync_round(deadline)) return false;
            if(frame_serial() == serial) return true;
        }
        return true;
    }

    bool sync_round(std::chrono::steady_clock::time_point deadline)
    {
        // The main thread's call queue first (where the injected events and
        // resize() wait), then SDL's event queue, handled here as the main
        // loop would: their messages are then in the windows' queues.
        std::vector<BMessenger> windows;
        bool ran = kits_detail::run_on_main_and_wait(
            [&windows]
            {
                SDL_Event event;
                while(SDL_PollEvent(&event)) kits_detail::dispatch_event(event);
                for(BWindow* window : kits_detail::windows())
                {
                    // Collected after the events were dispatched, so the list reflects what they
                    // did to the windows. Messengers are kept instead of pointers because a window
                    // may be gone by the time the barrier is sent.
                    if(window->IsRunning()) windows.push_back(BMessenger(window, window));
                }
            });
        if(!ran) return false;
        // Each window handles a message behind them, then one behind what
        // that handling queued (a hook's repaint request, itself a message),
        // then one behind what the request queued (the repaint); a window
        // that is closing is not waited for.
        BMessage barrier(sync_message);
        for(int pass = 0; pass < 3; ++pass)
        {
            for(const BMessenger& window : windows)
            {
                // Worked out anew for each send, so two windows and three passes make six sends
                // within one deadline. Waiting for the reply is what makes the message a barrier:
                // it comes after everything queued ahead of it. Only a time-out fails the round;
                // other errors are passed over, as from a closing window.
                auto left = std::chrono::duration_cast<std::chrono::microseconds>(
                    deadline - std::chrono::steady_clock::now());
                if(left.count() <= 0) return false;
                BMessage reply;
                if(window.SendMessage(&barrier, &reply, left.count()) == B_TIMED_OUT) return false;
            }
        }
        // Presentations were queued to the main thread by those repaints.
        return kits_detail::run_on_main_and_wait([] {}) && std::chrono::steady_clock::now() < deadline;
    }

    // Copies the frame under the lock, so the caller's copy stays unchanged while later frames
    // arrive. With out null it only tells whether a frame exists.
    bool last_frame(frame* out)
    {
        capture_state& state = capture();
        std::lock_guard<std::mutex> guard(state.mutex);
        if(state.last.serial == 0) return false;
        if(out) *out = state.last;
        return true;
    }

    // Returns at once if such a frame is already there, so read frame_serial() before the action
    // and pass it here; then a quick repaint is not missed. The frame handed out is the latest:
    // after serial 3, if 4 and 5 arrive before this thread wakes, it gets 5.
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

    // The lambda may write to a local by reference because the call waits for it to finish. True
    // means only that the main thread answered: without a window, exists is false and the driver
    // may still be filled in. On false, out is left untouched.
    bool query_window(window_info* out)
    {
        window_info info;
        bool ran = kits_detail::run_on_main_and_wait(
            [&info]
            {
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
        std::lock_guard<std::mutex> guard(roster_mutex);
        if(be_roster != &stand_in_roster) real_roster = be_roster;
        stand_in_roster.fail_lookup = fail_lookup;
        stand_in_roster.path        = path ? path : "";
        be_roster                   = &stand_in_roster;
    }

    void restore_program()
    {
        std::lock_guard<std::mutex> guard(roster_mutex);
        // Does nothing without an earlier override or when called twice, so a test's clean-up can
        // call it unconditionally.
        if(be_roster == &stand_in_roster && real_roster) be_roster = real_roster;
    }

    void fail_bitmap_allocations(int skip, int count)
    {
        // The skip is stored first because a positive count is what arms the failures; the other
        // order could let an allocation in between fail too early. Each call replaces what was
        // left of the previous setting.
        bitmaps_to_skip = skip;
        bitmaps_to_fail = count;
    }
}
