// Interface kit of the stand-in: windows and their views, bitmaps, the
// message box, and the main thread's translation of SDL events into the
// messages a window handles.
//
// A window keeps a frame store, the picture its views last drew (B, G, R, A
// bytes, top row first). Its thread writes the store in DrawBitmap and asks
// the main thread to present it; the main thread copies it onto the SDL
// window surface. Window-system input reaches the window thread as messages
// in the window's queue, so every view hook runs on the window thread.
#include "kits_p.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
    // Rectangles here include both edges, so an extent covers one more pixel than its difference:
    // 0 to 639 gives 640. A fractional extent rounds up, so 0 to 9.5 gives ceil(9.5) + 1 = 11.
    int pixel_count(float low, float high) { return int(std::ceil(high - low)) + 1; }

    // Compares addresses and never dereferences the pointer, so it can be asked about a window
    // that has already been deleted. It takes no lock; the constructor and destructor change the
    // list on the main thread, so call it there.
    bool window_listed(const BWindow* window)
    {
        const std::vector<BWindow*>& list = kits_detail::windows();
        return std::find(list.begin(), list.end(), window) != list.end();
    }

    // Mouse buttons and modifier keys as the main thread last saw them in the
    // event stream (injected events do not change SDL's own state).
    uint32 event_buttons   = 0;
    // Kept in the B_ modifier bits, not SDL's. Each mouse and key message carries this value, so a
    // click reports the keys that were held when its event was handled.
    uint32 event_modifiers = 0;

    // The character a key pressed with the command key was delivered as.
    // X11 also sends that press's text when the character has one (digits,
    // punctuation), right behind the key; that text is the same key again.
    char command_key_character = 0;

    // clang-format off
    uint32 button_bit(uint8 sdl_button)
    {
        // A result of 0 marks a button the kit has no bit for, and on_mouse_button drops such an
        // event.
        switch(sdl_button)
        {
        case SDL_BUTTON_LEFT:   return B_PRIMARY_MOUSE_BUTTON;
        case SDL_BUTTON_RIGHT:  return B_SECONDARY_MOUSE_BUTTON;
        case SDL_BUTTON_MIDDLE: return B_TERTIARY_MOUSE_BUTTON;
        default:                return 0;
        }
    }
    // clang-format on

    uint32 buttons_from_state(uint32 state)
    {
        // Translates a whole SDL button mask at once, where button_bit handles the single button
        // of a press or release. Both must map a button to the same bit, since both feed
        // event_buttons.
        uint32 buttons = 0;
        if(state & SDL_BUTTON_LMASK) buttons |= B_PRIMARY_MOUSE_BUTTON;
        if(state & SDL_BUTTON_RMASK) buttons |= B_SECONDARY_MOUSE_BUTTON;
        if(state & SDL_BUTTON_MMASK) buttons |= B_TERTIARY_MOUSE_BUTTON;
        return buttons;
    }

    uint32 modifiers_from_sdl(uint16 mod)
    {
        // Must agree with modifier_key_bit: a modifier's own press or release goes through that
        // table, and other keys' events go through this one. A mapping changed in one place alone
        // would make the recorded modifiers jump between events.
        uint32 result = 0;
        if(mod & KMOD_SHIFT) result |= B_SHIFT_KEY;
#if defined(__APPLE__)
        if(mod & KMOD_GUI) result |= B_COMMAND_KEY;
        if(mod & KMOD_CTRL) result |= B_CONTROL_KEY;
#else
        // Off Apple platforms Ctrl plays the command key, so B_CONTROL_KEY is not set in this
        // branch. On Apple the GUI key is command and Ctrl keeps its own bit.
        if(mod & KMOD_CTRL) result |= B_COMMAND_KEY;
#endif
        if(mod & KMOD_ALT) result |= B_OPTION_KEY;
        return result;
    }

    // clang-format off
    // The bit a modifier key contributes, 0 for other keys.
    uint32 modifier_key_bit(SDL_Keycode key)
    {
        switch(key)
        {
        case SDLK_LSHIFT: case SDLK_RSHIFT: return B_SHIFT_KEY;
#if defined(__APPLE__)
        case SDLK_LGUI: case SDLK_RGUI:     return B_COMMAND_KEY;
        case SDLK_LCTRL: case SDLK_RCTRL:   return B_CONTROL_KEY;
#else
        case SDLK_LCTRL: case SDLK_RCTRL:   return B_COMMAND_KEY;
#endif
        case SDLK_LALT: case SDLK_RALT:     return B_OPTION_KEY;
        default:                            return 0;
        }
    }
    // clang-format on

    // clang-format off
    // Keys that deliver no text get the byte BeOS reports for them.
    int byte_of_textless_key(SDL_Keycode key)
    {
        // The result is -1 for keys not in the table, which leaves on_key to choose between the
        // command-key path and waiting for a text input event.
        switch(key)
        {
        case SDLK_LEFT:      return 0x1C;
        case SDLK_RIGHT:     return 0x1D;
        case SDLK_UP:        return 0x1E;
        case SDLK_DOWN:      return 0x1F;
        case SDLK_RETURN:    return 0x0A;
        case SDLK_KP_ENTER:  return 0x0A;
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB:       return 0x09;
        case SDLK_ESCAPE:    return 0x1B;
        case SDLK_DELETE:    return 0x7F;
        case SDLK_HOME:      return 0x01;
        case SDLK_END:       return 0x04;
        case SDLK_PAGEUP:    return 0x0B;
        case SDLK_PAGEDOWN:  return 0x0C;
        case SDLK_INSERT:    return 0x05;
        default:             return -1;
        }
    }
    // clang-format on

    void restore_default_interrupt()
    {
#if defined(__unix__) || defined(__APPLE__)
        struct sigaction current;
        // Passing a null new action only reads the current one. If the process was set to ignore
        // the interrupt, that choice is kept rather than replaced with the default.
        if(sigaction(SIGINT, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
        struct sigaction fallback;
        std::memset(&fallback, 0, sizeof(fallback));
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGINT, &fallback, nullptr);
#endif
    }

    // Coordinates stay relative to the window here; DispatchMessage shifts them into the view's
    // own space on the window thread. The modifiers are taken now, because by the time the message
    // is handled they may have changed.
    void post_mouse(BWindow* window, uint32 what, int x, int y, uint32 buttons)
    {
        BMessage message(what);
        message.AddPoint("where", BPoint(float(x), float(y)));
        message.AddInt32("buttons", int32(buttons));
        message.AddInt32("modifiers", int32(event_modifiers));
        window->PostMessage(&message);
    }

    // The bytes must be a terminated string, since the receiver finds their number with strlen.
    // They hold one character, which may take several UTF-8 bytes.
    void post_key(BWindow* window, const char* bytes)
    {
        BMessage message(B_KEY_DOWN);
        message.AddString("bytes", bytes);
        message.AddInt32("modifiers", int32(event_modifiers));
        window->PostMessage(&message);
    }

    // SDL can report one resize as both SIZE_CHANGED and RESIZED. The first report updates the
    // known size and posts a message; the second finds the same size and is dropped.
    void post_size(BWindow* window, int width, int height)
    {
        kits_window_state* state = window->WindowSystemState();
        if(width == state->known_width && height == state->known_height) return;
        state->known_width  = width;
        state->known_height = height;
        BMessage message(B_WINDOW_RESIZED);
        message.AddInt32("width", width);
        message.AddInt32("height", height);
        window->PostMessage(&message);
    }
}

// Changes the frame store's size and keeps the top left part that fits both sizes; newly exposed
// pixels are zero in all four bytes. It takes frame_mutex itself, so a caller must not hold it
// already.
void kits_window_state::resize_frame(int width, int height)
{
    std::lock_guard<std::mutex> guard(frame_mutex);
    if(width == frame_width && height == frame_height) return;
    std::vector<unsigned char> resized(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4, 0);
    int common_width  = std::min(width, frame_width);
    int common_height = std::min(height, frame_height);
    // Rows are copied one at a time because the row length changes with the width. From 100 to 120
    // pixels wide, row 1 moves from byte offset 400 to offset 480.
    for(int y = 0; y < common_height; ++y)
    {
        std::memcpy(&resized[size_t(y) * size_t(width) * 4], &frame[size_t(y) * size_t(frame_width) * 4],
                    size_t(common_width) * 4);
    }
    // Buffer and dimensions change under the same lock, so present and the drawing methods never
    // combine the new buffer with the old row length.
    frame.swap(resized);
    frame_width  = width;
    frame_height = height;
}

// ---------------------------------------------------------------------------
// Main thread: events and presenting

// One handler per kind of event, each turning its event into the messages
// of the window it names; handle_event only picks the handler.
namespace
{
    void on_window_event(const SDL_WindowEvent& event)
    {
        // An event can still be queued for a window that has since been destroyed, so a failed
        // lookup is normal and the event is dropped.
        BWindow* window = kits_detail::window_by_id(event.windowID);
        if(!window) return;
        switch(event.event)
        {
            // Closing is only a request: the message goes to the window's queue and its own thread
            // decides what to do with it.
            case SDL_WINDOWEVENT_CLOSE: window->PostMessage(B_QUIT_REQUESTED); break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: post_size(window, event.data1, event.data2); break;
            // The frame store still holds the last picture, so an exposed window is repaired by
            // copying it again, without running any view hook. Events are handled on the main
            // thread, so present can be called directly.
            case SDL_WINDOWEVENT_EXPOSED: kits_detail::present(window); break;
            default: break;
        }
    }

    // A touch also arrives as a mouse event of SDL_TOUCH_MOUSEID; the
    // window system's own mouse events are the ones taken.
    void on_mouse_button(const SDL_MouseButtonEvent& event, bool down)
    {
        if(event.which == SDL_TOUCH_MOUSEID) return;
        BWindow* window = kits_detail::window_by_id(event.windowID);
        uint32 bit      = button_bit(event.button);
        if(!window || !bit) return;
        // The state is updated before posting, so a message holds the buttons as they are after
        // the event. With left and right held, releasing left posts B_MOUSE_UP with only
        // B_SECONDARY_MOUSE_BUTTON set.
        event_buttons = down ? (event_buttons | bit) : (event_buttons & ~bit);
        post_mouse(window, down ? B_MOUSE_DOWN : B_MOUSE_UP, event.x, event.y, event_buttons);
    }

    void on_mouse_motion(const SDL_MouseMotionEvent& event)
    {
        if(event.which == SDL_TOUCH_MOUSEID) return;
        BWindow* window = kits_detail::window_by_id(event.windowID);
        if(!window) return;
        // Motion events carry the full button state, so it replaces the recorded one instead of
        // adjusting it. This also corrects the record if a press or release was not seen.
        event_buttons = buttons_from_state(event.state);
        post_mouse(window, B_MOUSE_MOVED, event.x, event.y, event_buttons);
    }

    // A modifier key changes the recorded modifiers only; any other key
    // takes them from the event, and a key that delivers no text is posted
    // here as the byte BeOS gives it (its text, if any, comes as a text
    // input event).
    void on_key(const SDL_KeyboardEvent& event, bool down)
    {
        SDL_Keycode key = event.keysym.sym;
        uint32 bit      = modifier_key_bit(key);
        // A modifier's own event is applied as a single bit, so the record is right for that key
        // whether or not the event's mod field already includes it.
        if(bit) { event_modifiers = down ? (event_modifiers | bit) : (event_modifiers & ~bit); }
        else { event_modifiers = modifiers_from_sdl(event.keysym.mod); }
        // Releases and modifier keys only update the record above. Returning before the next line
        // also means that letting go of a key does not clear command_key_character while its text
        // may still be on the way.
        if(!down || bit) return;
        // Each new press forgets the earlier one, so a command character whose text never arrived
        // cannot swallow the text of a later key.
        command_key_character = 0;
        BWindow* window       = kits_detail::window_by_id(event.windowID);
        if(!window) return;
        int byte = byte_of_textless_key(key);
        // With the command key held the window system delivers no text for
        // letters; the key still arrives, as the character it carries.
        if(byte < 0 && (event_modifiers & B_COMMAND_KEY) && key >= 0x20 && key < 0x7F)
        {
            // For printable ASCII the SDL keycode is the character itself. Command with 1 posts
            // 0x31 here and remembers it, so that a text event "1" behind it is not posted a
            // second time.
            byte                  = int(key);
            command_key_character = char(key);
        }
        // The key is an ordinary one without the command key; its character arrives through
        // on_text_input, so posting it here would deliver it twice.
        if(byte < 0) return;
        char bytes[2] = {char(byte), 0};
        post_key(window, bytes);
    }

    void on_text_input(const SDL_TextInputEvent& event)
    {
        BWindow* window       = kits_detail::window_by_id(event.windowID);
        // The remembered character is taken and cleared before any check, so it can suppress at
        // most one text event.
        char delivered        = command_key_character;
        command_key_character = 0;
        if(!window || !event.text[0]) return;
        // Only text consisting of exactly that one character counts as the repeat; different or
        // longer text is still delivered.
        if(delivered && event.text[0] == delivered && !event.text[1]) return;
        // One character: the lead byte and its continuation bytes.
        char bytes[8]      = {0};
        unsigned char lead = static_cast<unsigned char>(event.text[0]);
        // The lead byte tells the length of a UTF-8 sequence: 0xC3 gives 2, 0xE2 gives 3 and 0xF0
        // gives 4. A stray continuation byte such as 0x80 falls through to 1. Only the first
        // character of the event's text is posted.
        int length         = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Stopping at the terminator keeps a cut-off sequence from reading past the text. At most
        // four bytes are written, so the zeroed array stays terminated.
        for(int i = 0; i < length && event.text[i]; ++i) bytes[i] = event.text[i];
        post_key(window, bytes);
    }

    // SDL turns Ctrl-C into this event. Should the program not end (a hook
    // that does not return holds its window), a second Ctrl-C ends it at
    // once.
    void on_quit()
    {
        // Done before the quit request is posted, so the second interrupt already works while the
        // application is still dealing with the first.
        restore_default_interrupt();
        if(be_app) be_app->PostMessage(B_QUIT_REQUESTED);
    }
}

namespace kits_detail
{
    // Must run on the main thread: the handlers use the recorded input state without a lock and
    // may present a window through SDL.
    void handle_event(const SDL_Event& event)
    {
        switch(event.type)
        {
            case SDL_WINDOWEVENT: on_window_event(event.window); break;
            case SDL_MOUSEBUTTONDOWN: on_mouse_button(event.button, true); break;
            case SDL_MOUSEBUTTONUP: on_mouse_button(event.button, false); break;
            case SDL_MOUSEMOTION: on_mouse_motion(event.motion); break;
            case SDL_KEYDOWN: on_key(event.key, true); break;
            case SDL_KEYUP: on_key(event.key, false); break;
            case SDL_TEXTINPUT: on_text_input(event.text); break;
            case SDL_QUIT: on_quit(); break;
            default: break;
        }
        // Only the key handler changes the modifiers; recording them after
        // every event keeps the last value the stream gave.
        set_latest_modifiers(event_modifiers);
    }

    // Copies the frame store to the window's surface, converting pixels to whatever format the
    // surface has. It runs on the main thread and does nothing for a window that has no SDL window
    // yet.
    void present(BWindow* window)
    {
        kits_window_state* state = window->WindowSystemState();
        // Cleared before the copy, not after it. An Update that finishes while the copy runs then
        // finds the flag false and queues another present; clearing it later could lose that last
        // picture.
        state->present_pending   = false;
        if(!state->sdl_window) return;
        // The second pass is for a surface that went stale between fetching and updating it. After
        // two failures the picture is left for a later present.
        for(int attempt = 0; attempt < 2; ++attempt)
        {
            // After a resize the old surface is invalid; asking again makes a
            // new one of the window's size.
            SDL_Surface* surface = SDL_GetWindowSurface(state->sdl_window);
            if(!surface) return;
            {
                std::lock_guard<std::mutex> guard(state->frame_mutex);
                // Store and surface may differ in size for a while during a resize, because the
                // window thread resizes the store and SDL the surface. Copying only the common
                // area keeps both accesses in range.
                int width  = std::min(state->frame_width, surface->w);
                int height = std::min(state->frame_height, surface->h);
                if(width > 0 && height > 0)
                {
                    if(SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
                    // The source row length is the store's full width, even when fewer columns are
                    // copied; the surface uses its own pitch.
                    SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_BGRA32, state->frame.data(),
                                      state->frame_width * 4, surface->format->format, surface->pixels,
                                      surface->pitch);
                    if(SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
                }
            }
            if(SDL_UpdateWindowSurface(state->sdl_window) == 0) return;
        }
    }
}

// ---------------------------------------------------------------------------
// BWindow

BWindow::BWindow(BRect frame_, const char* title_, window_type, uint32 flags, uint32) :
        BLooper(title_), state(new kits_window_state), title(title_ ? title_ : ""), frame(frame_),
        window_flags(flags)
{
    int width  = pixel_count(frame.left, frame.right);
    int height = pixel_count(frame.top, frame.bottom);
    // The store exists before the window is listed, so views can draw into it from the start. The
    // SDL window itself is made only in Show.
    state->resize_frame(width, height);
    state->known_width  = width;
    state->known_height = height;
    // Waiting means the window is in the list when the constructor returns, and the list is only
    // changed on the main thread.
    kits_detail::run_on_main_and_wait([this] { kits_detail::windows().push_back(this); });
}

BWindow::~BWindow()
{
    // The window's thread must have stopped before the views go, or a hook could still be running
    // in a view that is being deleted.
    Unregister();
    StopThread();
    for(BView* child : children)
    {
        // The hook runs while the view still points to its window, so it can still reach it.
        child->DetachedFromWindow();
        RemoveHandler(child);
        // Without this, the view's destructor would call RemoveChild, which would erase from
        // children during this loop and run the detach hook again.
        child->window = nullptr;
        delete child;
    }
    children.clear();
    SDL_Window* sdl_window = state->sdl_window;
    BWindow* self          = this;
    // Leaving the list and destroying the SDL window happen in one step on the main thread, so no
    // event handler sees one without the other. LoopEnded deletes windows on that thread too, so
    // run_on_main_and_wait must also work when called from it.
    kits_detail::run_on_main_and_wait(
        [self, sdl_window]
        {
            std::vector<BWindow*>& list = kits_detail::windows();
            list.erase(std::remove(list.begin(), list.end(), self), list.end());
            if(sdl_window) SDL_DestroyWindow(sdl_window);
        });
}

// False until Show has created the SDL window, and still false afterwards if the creation failed.
bool BWindow::IsValid() const { return state->sdl_window != nullptr; }

void BWindow::MoveTo(float x, float y)
{
    frame.OffsetTo(x, y);
    // The queued call captures the id, not the window pointer: the window may be deleted before
    // the main thread gets to it, and the lookup then finds nothing. ResizeTo, SetFlags, SetTitle
    // and Update rely on the same pattern.
    uint32 id = state->window_id;
    kits_detail::run_on_main(
        [id, x, y]
        {
            if(BWindow* window = kits_detail::window_by_id(id))
            {
                SDL_SetWindowPosition(window->state->sdl_window, int(x), int(y));
            }
        });
}

// Takes an extent, not a pixel count: ResizeTo(639, 479) asks for a window of 640 by 480 pixels.
void BWindow::ResizeTo(float width, float height)
{
    frame.right      = frame.left + width;
    frame.bottom     = frame.top + height;
    int pixel_width  = pixel_count(0, width);
    int pixel_height = pixel_count(0, height);
    uint32 id        = state->window_id;
    kits_detail::run_on_main(
        [id, pixel_width, pixel_height]
        {
            if(BWindow* window = kits_detail::window_by_id(id))
            {
                SDL_SetWindowSize(window->state->sdl_window, pixel_width, pixel_height);
            }
        });
    // With no views there is nobody to tell, so the store is resized at once. Recording the size
    // as known makes post_size drop SDL's later report of it.
    if(children.empty())
    {
        state->resize_frame(pixel_width, pixel_height);
        state->known_width  = pixel_width;
        state->known_height = pixel_height;
        return;
    }
    // With views, the window thread resizes the store and the views' frames, in order with their
    // drawing. SDL's own report may post the same size again, which is harmless: resize_frame
    // returns early and FrameResized runs only on a change.
    BMessage message(B_WINDOW_RESIZED);
    message.AddInt32("width", pixel_width);
    message.AddInt32("height", pixel_height);
    PostMessage(&message);
}

void BWindow::SetFlags(uint32 flags)
{
    // Kept as well as sent, because Show reads window_flags when it creates the SDL window; flags
    // set before then take effect there.
    window_flags   = flags;
    uint32 id      = state->window_id;
    bool resizable = !(flags & B_NOT_RESIZABLE);
    kits_detail::run_on_main(
        [id, resizable]
        {
            if(BWindow* window = kits_detail::window_by_id(id))
            {
                SDL_SetWindowResizable(window->state->sdl_window, resizable ? SDL_TRUE : SDL_FALSE);
            }
        });
}

void BWindow::SetTitle(const char* text)
{
    {
        std::lock_guard<std::mutex> guard(title_mutex);
        title = text ? text : "";
    }
    uint32 id = state->window_id;
    // The title is read when the call runs, not captured, so after several quick changes each
    // queued call sets the newest text.
    kits_detail::run_on_main(
        [id]
        {
            if(BWindow* window = kits_detail::window_by_id(id))
            {
                std::lock_guard<std::mutex> guard(window->title_mutex);
                SDL_SetWindowTitle(window->state->sdl_window, window->title.c_str());
            }
        });
}

const char* BWindow::Title() const
{
    std::lock_guard<std::mutex> guard(title_mutex);
    return title.c_str();
}

BRect BWindow::Frame() const { return frame; }

BRect BWindow::Bounds() const { return BRect(0, 0, frame.right - frame.left, frame.bottom - frame.top); }

void BWindow::AddChild(BView* view)
{
    // A view belongs to one window at a time. One that is already attached, even to this window,
    // is ignored and must be removed first.
    if(!view || view->window) return;
    children.push_back(view);
    // Set before the hook, so AttachedToWindow can already use the window, for example to lock it
    // or ask for a redraw.
    view->window = this;
    AddHandler(view);
    view->AttachedToWindow();
}

// Only detaches: the view is not deleted, and the caller owns it from here on. Views still
// attached when the window is destroyed are deleted by the window.
bool BWindow::RemoveChild(BView* view)
{
    auto found = std::find(children.begin(), children.end(), view);
    if(found == children.end()) return false;
    view->DetachedFromWindow();
    children.erase(found);
    RemoveHandler(view);
    view->window = nullptr;
    return true;
}

BView* BWindow::ChildAt(int32 index) const
{
    if(index < 0 || size_t(index) >= children.size()) return nullptr;
    return children[size_t(index)];
}

// Creates the SDL window and starts the message loop. Later calls do nothing, because the hidden
// flag is cleared first.
void BWindow::Show()
{
    if(!hidden) return;
    hidden = false;
    // The wait matters: window_id must be set before the loop starts, since Update captures it to
    // request a present. If there is no video or the creation fails, the loop still runs and views
    // draw into the store without being presented.
    kits_detail::run_on_main_and_wait(
        [this]
        {
            if(!kits_detail::video_ready()) return;
            int width        = pixel_count(frame.left, frame.right);
            int height       = pixel_count(frame.top, frame.bottom);
            uint32 sdl_flags = SDL_WINDOW_SHOWN;
            if(!(window_flags & B_NOT_RESIZABLE)) sdl_flags |= SDL_WINDOW_RESIZABLE;
            std::string text;
            {
                // A copy under the lock: another thread may set the title meanwhile.
                std::lock_guard<std::mutex> guard(title_mutex);
                text = title;
            }
            state->sdl_window =
                SDL_CreateWindow(text.c_str(), int(frame.left), int(frame.top), width, height, sdl_flags);
            if(!state->sdl_window) return;
            state->known_width  = width;
            state->known_height = height;
            state->window_id    = SDL_GetWindowID(state->sdl_window);
        });
    Run();
    InvalidateAll();
}

bool BWindow::QuitRequested() { return true; }

// If the loop is running and the window is not locked, the stop is posted as a message, and
// DispatchMessage then calls BLooper::Quit on the window's thread, after the messages ahead of it.
void BWindow::Quit()
{
    if(IsRunning() && !IsLocked())
    {
        PostMessage(kit_msg_stop);
        return;
    }
    BLooper::Quit();
}

void BWindow::LoopEnded()
{
    // The window goes away on the main thread, which owns its SDL side.
    BWindow* self = this;
    kits_detail::run_on_main(
        [self]
        {
            // The window may have been deleted by other means before this call runs. Its
            // destructor takes it off the list, so the check prevents a second delete.
            if(!window_listed(self)) return;
            delete self;
        });
}

void BWindow::InvalidateAll()
{
    // Many requests before the next Update collapse into one message: only the caller that turns
    // the flag from false to true posts it.
    if(state->update_pending.exchange(true)) return;
    PostMessage(kit_msg_update);
}

void BWindow::Update()
{
    // Cleared before drawing, so an Invalidate made during a Draw hook queues another update
    // instead of being lost.
    state->update_pending = false;
    for(BView* child : children)
    {
        if(child->Flags() & B_WILL_DRAW) child->Draw(child->Bounds());
    }
    // If a present is already queued, it will copy the store as it is when it runs, including what
    // was just drawn, so a second one is not needed.
    if(state->present_pending.exchange(true)) return;
    uint32 id = state->window_id;
    kits_detail::run_on_main(
        [id]
        {
            if(BWindow* window = kits_detail::window_by_id(id)) kits_detail::present(window);
        });
}

// Runs on the window thread and turns messages into view hooks. Mouse and key input goes to the
// first child only; messages not handled here, such as B_QUIT_REQUESTED, go on to BLooper.
void BWindow::DispatchMessage(BMessage* message, BHandler* target)
{
    BView* view = children.empty() ? nullptr : children.front();
    switch(message->what)
    {
        case kit_msg_update: Update(); return;
        case kit_msg_stop: BLooper::Quit(); return;
        case B_MOUSE_DOWN:
        case B_MOUSE_UP:
        case B_MOUSE_MOVED:
        {
            if(!view) return;
            BPoint where;
            // The position becomes relative to the view: with the view's left edge at 10, a window
            // x of 25 arrives as 15.
            message->FindPoint("where", &where);
            where.x -= view->frame.left;
            where.y -= view->frame.top;
            if(message->what == B_MOUSE_DOWN)
                view->MouseDown(where);
            else if(message->what == B_MOUSE_UP)
                view->MouseUp(where);
            else
                view->MouseMoved(where, B_INSIDE_VIEW, nullptr);
            return;
        }
        case B_KEY_DOWN:
        {
            const char* bytes = nullptr;
            if(!view || message->FindString("bytes", &bytes) != B_OK) return;
            view->KeyDown(bytes, int32(std::strlen(bytes)));
            return;
        }
        case B_WINDOW_RESIZED:
        {
            int32 width = 0, height = 0;
            message->FindInt32("width", &width);
            message->FindInt32("height", &height);
            // Missing fields leave the zeros set above, so an incomplete message is ignored here
            // just like an empty size.
            if(width < 1 || height < 1) return;
            // Goes back from pixels to inclusive edges, the reverse of pixel_count: a width of 640
            // puts the right edge at left + 639.
            frame.right  = frame.left + float(width - 1);
            frame.bottom = frame.top + float(height - 1);
            // The store grows before any FrameResized hook runs, so a view that draws from the
            // hook already has the new area to draw into.
            state->resize_frame(width, height);
            for(BView* child : children)
            {
                if(child->ResizingMode() != B_FOLLOW_ALL_SIDES) continue;
                BRect old_bounds    = child->bounds;
                child->frame.right  = child->frame.left + float(width - 1);
                child->frame.bottom = child->frame.top + float(height - 1);
                child->bounds       = BRect(0, 0, child->frame.Width(), child->frame.Height());
                bool changed        = old_bounds.Width() != child->bounds.Width() ||
                               old_bounds.Height() != child->bounds.Height();
                // Only a real change of size reaches the hook, and only for views that asked for
                // frame events, so repeated messages for one size stay silent.
                if(changed && (child->Flags() & B_FRAME_EVENTS))
                {
                    child->FrameResized(child->bounds.Width(), child->bounds.Height());
                }
            }
            return;
        }
        default: BLooper::DispatchMessage(message, target); return;
    }
}

// ---------------------------------------------------------------------------
// BView

BView::BView(BRect frame_, const char* name, uint32 resizing_mode_, uint32 flags_) :
        BHandler(name), frame(frame_), bounds(0, 0, frame_.Width(), frame_.Height()),
        resizing_mode(resizing_mode_), flags(flags_)
{
}

BView::~BView()
{
    // Deleting an attached view takes it out of its window first, so the window keeps no dangling
    // pointer. The derived part is already gone by then, so DetachedFromWindow runs as BView's
    // version and not an override.
    if(window) window->RemoveChild(this);
}

void BView::Invalidate()
{
    if(window) window->InvalidateAll();
}

// Returns false for a view without a window, in which case nothing was locked; call UnlockLooper
// only after true.
bool BView::LockLooper() { return window && window->Lock(); }

void BView::UnlockLooper()
{
    if(window) window->Unlock();
}

status_t BView::SetMouseEventMask(uint32 mask, uint32)
{
    // SDL keeps sending pointer events to the window during a drag, so the
    // mask needs no window-system call.
    event_mask = mask;
    return B_OK;
}

// Copies pixels into the window's frame store without scaling: if the rectangles differ in size,
// the smaller extent counts in each direction. Nothing appears on screen until a present, which
// Update requests after the Draw hooks.
void BView::DrawBitmap(const BBitmap* bitmap, BRect src, BRect dst)
{
    if(!window || !bitmap || !bitmap->IsValid()) return;
    // Rows are copied byte for byte, so only formats with the store's four bytes per pixel are
    // accepted; others are ignored without an error.
    if(bitmap->ColorSpace() != B_RGB32 && bitmap->ColorSpace() != B_RGBA32) return;
    BRect bitmap_bounds = bitmap->Bounds();
    int bitmap_width    = pixel_count(bitmap_bounds.left, bitmap_bounds.right);
    int bitmap_height   = pixel_count(bitmap_bounds.top, bitmap_bounds.bottom);
    int src_x = int(src.left), src_y = int(src.top);
    // The destination is given in the view's coordinates and the store uses the window's, so the
    // view's position is added.
    int dst_x = int(dst.left + frame.left), dst_y = int(dst.top + frame.top);
    int width  = std::min(pixel_count(src.left, src.right), pixel_count(dst.left, dst.right));
    int height = std::min(pixel_count(src.top, src.bottom), pixel_count(dst.top, dst.bottom));

    kits_window_state* state = window->state.get();
    // Held until the copy ends, so the main thread cannot present a half-copied bitmap and the
    // store's size cannot change after the clipping.
    std::lock_guard<std::mutex> guard(state->frame_mutex);
    // Clip both rectangles against their pixel memory.
    if(src_x < 0)
    {
        // Cutting columns off the left of the source moves the destination right by as many, so
        // the remaining pixels keep their place. With src_x -2, dst_x -5 and width 10, this gives
        // width 8, dst_x -3 and src_x 0.
        width += src_x;
        dst_x -= src_x;
        src_x = 0;
    }
    if(src_y < 0)
    {
        height += src_y;
        dst_y -= src_y;
        src_y = 0;
    }
    if(dst_x < 0)
    {
        // The same for the destination, after the source step, which may have moved it. Going on
        // from width 8 and dst_x -3, the width becomes 5, src_x 3 and dst_x 0.
        width += dst_x;
        src_x -= dst_x;
        dst_x = 0;
    }
    if(dst_y < 0)
    {
        height += dst_y;
        src_y -= dst_y;
        dst_y = 0;
    }
    // Limits the right edge to both memories: 100 columns placed at 600 in a store 640 wide leave
    // 40. A start beyond either edge gives a negative width, which the next test rejects.
    width  = std::min({width, bitmap_width - src_x, state->frame_width - dst_x});
    height = std::min({height, bitmap_height - src_y, state->frame_height - dst_y});
    if(width <= 0 || height <= 0) return;
    const unsigned char* bits = static_cast<const unsigned char*>(bitmap->Bits());
    for(int y = 0; y < height; ++y)
    {
        // The source steps by the bitmap's own row length, which may include padding, while the
        // store's rows are packed at four bytes per pixel.
        const unsigned char* from =
            bits + size_t(src_y + y) * size_t(bitmap->BytesPerRow()) + size_t(src_x) * 4;
        unsigned char* to =
            &state->frame[(size_t(dst_y + y) * size_t(state->frame_width) + size_t(dst_x)) * 4];
        std::memcpy(to, from, size_t(width) * 4);
    }
}

void BView::FillRect(BRect rect, pattern)
{
    if(!window) return;
    kits_window_state* state = window->state.get();
    std::lock_guard<std::mutex> guard(state->frame_mutex);
    // Both edges are inclusive, so the upper limits are size minus one. In a view at left 10, a
    // rectangle from 0 to 4 fills columns 10 to 14. A rectangle wholly outside leaves the start
    // past the end, and the loops do nothing.
    int x1 = std::max(0, int(rect.left + frame.left));
    int y1 = std::max(0, int(rect.top + frame.top));
    int x2 = std::min(state->frame_width - 1, int(rect.right + frame.left));
    int y2 = std::min(state->frame_height - 1, int(rect.bottom + frame.top));
    for(int y = y1; y <= y2; ++y)
    {
        for(int x = x1; x <= x2; ++x)
        {
            unsigned char* p = &state->frame[(size_t(y) * size_t(state->frame_width) + size_t(x)) * 4];
            // Written in the store's order of blue, green, red, alpha, which present names as
            // BGRA32.
            p[0]             = high_color.blue;
            p[1]             = high_color.green;
            p[2]             = high_color.red;
            p[3]             = high_color.alpha;
        }
    }
}

// ---------------------------------------------------------------------------
// BBitmap

namespace
{
    // Returns 0 for a color space the kit cannot store, and the BBitmap constructor then makes no
    // pixel memory.
    int bytes_per_pixel(color_space space)
    {
        switch(space)
        {
            case B_GRAY8: return 1;
            case B_RGB15:
            case B_RGB16: return 2;
            case B_RGB24:
            case B_RGB24_BIG: return 3;
            case B_RGB32:
            case B_RGB32_BIG:
            case B_RGBA32: return 4;
            default: return 0;
        }
    }
}

BBitmap::BBitmap(BRect bounds_, uint32, color_space space_, int32 bytes_per_row_, screen_id) :
        bounds(bounds_), space(space_)
{
    if(!kits_detail::video_ready()) return; // no screen to make it for
    int pixel_size = bytes_per_pixel(space);
    // Each early return leaves the bitmap without pixel memory. No exception is thrown, so callers
    // must test IsValid, as DrawBitmap does.
    if(pixel_size == 0 || !bounds.IsValid()) return;
    // Computed in double, so that huge bounds give a large number to compare with the limit
    // instead of overflowing an integer.
    double width  = std::ceil(double(bounds.right) - double(bounds.left)) + 1;
    double height = std::ceil(double(bounds.bottom) - double(bounds.top)) + 1;
    // Rows are addressed with a signed 32-bit stride; larger bitmaps are
    // refused rather than overflowing it.
    const double limit = double(std::numeric_limits<int32>::max());
    double row         = width * pixel_size;
    if(row > limit || row * height > limit) return;
    int32 minimum_row = int32(row);
    // Rounds the row up to a multiple of four: five B_RGB24 pixels need 15 bytes and get 16.
    int32 chosen_row  = (minimum_row + 3) & ~3;
    // A requested row length is used only if a full row fits in it. For that 15-byte row, 20 is
    // taken as it is, while 12 is ignored and 16 stays.
    if(bytes_per_row_ >= minimum_row) chosen_row = bytes_per_row_;
    double total = double(chosen_row) * height;
    // Checked again because padding or a longer requested row can push the total over the limit
    // after the first test passed.
    if(total > limit) return;
    // The trailing parentheses zero the pixels, and nothrow turns a failed allocation into a null
    // pointer handled on the next line.
    bits = new(std::nothrow) unsigned char[size_t(total)]();
    if(!bits) return;
    bytes_per_row = chosen_row;
    bits_length   = int32(total);
}

BBitmap::~BBitmap() { delete[] bits; }

// ---------------------------------------------------------------------------
// BAlert

BAlert::BAlert(const char* title_, const char* text_, const char* button0, const char* button1,
               const char* button2, button_width, alert_type type_) :
        title(title_ ? title_ : ""),
        text(text_ ? text_ : ""), type(type_)
{
    const char* names[3] = {button0, button1, button2};
    for(const char* name : names)
    {
        // Stops at the first missing name, so the buttons are numbered without gaps and a name
        // after a missing one is not used.
        if(!name) break;
        buttons[button_count++] = name;
    }
}

// Shows the box and blocks until it is answered, returning the index of the button in constructor
// order. Without a visible display the text goes to stderr and the answer is 0, the first button.
int32 BAlert::Go()
{
    bool shown  = false;
    int pressed = 0;
    auto show   = [&]
    {
        if(!kits_detail::video_ready() || kits_detail::video_invisible()) return;
        SDL_MessageBoxButtonData data[3];
        for(int i = 0; i < button_count; ++i)
        {
            data[i].flags = 0;
            // Return picks the first button and Escape the last; a single button gets both.
            if(i == 0) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if(i == button_count - 1) data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            data[i].buttonid = i;
            data[i].text     = buttons[i].c_str();
        }
        SDL_Window* parent = nullptr;
        // The box is attached to the first window in the list that is shown and has an SDL window;
        // without one it stands alone.
        for(BWindow* window : kits_detail::windows())
        {
            if(!window->IsHidden() && window->WindowSystemState()->sdl_window)
            {
                parent = window->WindowSystemState()->sdl_window;
                break;
            }
        }
        SDL_MessageBoxData box;
        SDL_zero(box);
        box.flags      = type == B_INFO_ALERT ? SDL_MESSAGEBOX_INFORMATION : 0;
        box.window     = parent;
        box.title      = title.c_str();
        box.message    = text.c_str();
        box.numbuttons = button_count;
        box.buttons    = data;
        shown          = SDL_ShowMessageBox(&box, &pressed) == 0;
    };
    // The box is a window-system call: the main thread shows it while the
    // caller waits, which keeps it modal for the calling window.
    kits_detail::run_on_main_and_wait(show);
    if(!shown)
    {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return 0;
    }
    // SDL reports -1 when the box is closed without a button being chosen; this counts as the
    // first button, so callers always get a usable index.
    return pressed < 0 ? 0 : pressed;
}
