// A small stand-in of the BeOS application, interface, storage and
// translation kits, built on SDL2 so that the BeOS layer of the shell runs on
// the desktops SDL supports. It offers only the classes and calls the shell
// uses, each with the behaviour the shell relies on:
//
// - BApplication::Run runs on the thread that constructed the application
//   (the main thread) and is the only code that talks to SDL: it pumps the
//   window-system events, creates, shows, titles and presents the windows.
// - Every BWindow is a BLooper with its own thread, started by Show; that
//   thread handles the window's messages one at a time, holding the window's
//   lock (re-entrant for the holder) around each.
// - A window never waits for the main thread to take one of its locks, and
//   the main thread never takes a window lock, so a hook that calls back into
//   the window (title, invalidate, post) cannot deadlock.
//
// Coordinates follow BeOS: rectangles are inclusive float bounds, sizes are
// one less than the pixel counts, y grows downwards from the top-left pixel.
// This header does not include SDL; the implementation files do.
#ifndef TUK_KITS_H
#define TUK_KITS_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef int32 team_id;

// Error codes. B_NO_INIT has the value the shell reports from run() when
// there is no application object; the others only need to be distinct.
enum : status_t
{
    B_OK              = 0,
    B_ERROR           = -1,
    B_NO_INIT         = int32(0x8000000Du),
    B_BAD_VALUE       = int32(0x80000100u),
    B_NO_MEMORY       = int32(0x80000101u),
    B_NAME_TOO_LONG   = int32(0x80000102u),
    B_ENTRY_NOT_FOUND = int32(0x80000103u),
    B_NAME_NOT_FOUND  = int32(0x80000104u),
    B_BAD_TYPE        = int32(0x80000105u),
    B_NOT_ALLOWED     = int32(0x80000106u),
    B_TIMED_OUT       = int32(0x80000107u)
};

// Text of an error code, for messages.
const char* kit_error_text(status_t error);

// Microseconds of a monotonic clock.
bigtime_t system_time();

// Message codes the kits deliver or understand.
enum : uint32
{
    B_QUIT_REQUESTED = 0x5F515251u, // '_QRQ'
    B_NO_REPLY       = 0x5F4E5250u, // '_NRP', the reply to a message nobody answered
    B_MOUSE_DOWN     = 0x6B6D6470u, // a press; "where", "buttons", "modifiers"
    B_MOUSE_UP       = 0x6B6D7570u, // a release; "where", "buttons", "modifiers"
    B_MOUSE_MOVED    = 0x6B6D6D76u, // a move; "where", "buttons", "modifiers"
    B_KEY_DOWN       = 0x6B6B6477u, // a key; "bytes", "modifiers"
    B_WINDOW_RESIZED = 0x6B777273u  // new client size; "width", "height" (pixels)
};

// Modifier keys, as returned by modifiers(). The command key is the
// platform's main shortcut key: Ctrl, or Cmd on macOS.
enum : uint32
{
    B_SHIFT_KEY   = 0x01,
    B_COMMAND_KEY = 0x02,
    B_CONTROL_KEY = 0x04, // Ctrl on macOS, where it is not the command key
    B_OPTION_KEY  = 0x40
};

// The modifier keys down at the event being handled by the calling window
// thread, or the latest known state on any other thread.
uint32 modifiers();

enum : uint32
{
    B_PRIMARY_MOUSE_BUTTON   = 1,
    B_SECONDARY_MOUSE_BUTTON = 2,
    B_TERTIARY_MOUSE_BUTTON  = 4
};

struct BPoint
{
    float x = 0, y = 0;
    BPoint() {}
    BPoint(float x_, float y_) : x(x_), y(y_) {}
};

// Inclusive bounds: a rectangle (0, 0, 9, 9) covers 10 x 10 pixels.
struct BRect
{
    float left = 0, top = 0, right = -1, bottom = -1;
    BRect() {}
    BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    float Width() const { return right - left; }
    float Height() const { return bottom - top; }
    bool IsValid() const { return left <= right && top <= bottom; }
    void OffsetTo(float x, float y)
    {
        right += x - left;
        bottom += y - top;
        left = x;
        top  = y;
    }
};

struct rgb_color
{
    uint8 red, green, blue, alpha;
};
const rgb_color B_TRANSPARENT_32_BIT = {0x77, 0x74, 0x77, 0x00};

struct pattern
{
    uint8 data[8];
};
const pattern B_SOLID_HIGH = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

// ---------------------------------------------------------------------------
// Application kit

struct message_delivery;

class BMessage
{
public:
    uint32 what;

    explicit BMessage(uint32 what_ = 0) : what(what_) {}
    // A copy carries the fields, never the sender's wait for delivery.
    BMessage(const BMessage& other) : what(other.what), fields(other.fields) {}
    BMessage& operator=(const BMessage& other);
    ~BMessage();

    status_t AddInt32(const char* name, int32 value);
    status_t AddFloat(const char* name, float value);
    status_t AddPoint(const char* name, BPoint value);
    status_t AddString(const char* name, const char* value);
    status_t AddPointer(const char* name, const void* value);

    status_t FindInt32(const char* name, int32* value) const;
    status_t FindFloat(const char* name, float* value) const;
    status_t FindPoint(const char* name, BPoint* value) const;
    status_t FindString(const char* name, const char** value) const;
    status_t FindPointer(const char* name, void** value) const;

private:
    enum field_type
    {
        type_int32,
        type_float,
        type_point,
        type_string,
        type_pointer
    };
    struct field
    {
        std::string name;
        field_type type;
        int32 int_value   = 0;
        float float_value = 0;
        BPoint point_value;
        std::string string_value;
        const void* pointer_value = nullptr;
    };
    field& add(const char* name, field_type type);
    const field* find(const char* name, field_type type) const;

    friend class BMessenger;
    std::vector<field> fields;
    // Set on a message whose sender waits until it has been handled (or
    // dropped): its destruction ends the wait.
    std::shared_ptr<message_delivery> delivery;
};

class BLooper;

class BHandler
{
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();

    virtual void MessageReceived(BMessage* message);
    BLooper* Looper() const { return looper; }
    const char* Name() const { return name.c_str(); }

private:
    friend class BLooper;
    std::string name;
    BLooper* looper = nullptr;
};

// A message queue with its own thread (started by Run) and a re-entrant lock
// held around the handling of each message.
class BLooper : public BHandler
{
public:
    explicit BLooper(const char* name = nullptr);
    ~BLooper() override;

    // Blocks until the lock is held by the calling thread; re-entrant. Fails
    // once the looper is quitting.
    bool Lock();
    void Unlock();
    bool IsLocked() const; // by the calling thread

    // Queues a message; target null means the looper itself. Never blocks on
    // the looper's lock. Fails once the looper has quit.
    status_t PostMessage(uint32 what, BHandler* target = nullptr, BHandler* reply_to = nullptr);
    status_t PostMessage(BMessage* message, BHandler* target = nullptr, BHandler* reply_to = nullptr);

    // The message being handled, while a handler runs on the looper's thread.
    BMessage* CurrentMessage() const;

    void AddHandler(BHandler* handler);
    void RemoveHandler(BHandler* handler);

    virtual void DispatchMessage(BMessage* message, BHandler* target);
    virtual bool QuitRequested();

    // Starts the looper's thread.
    virtual void Run();
    // From the looper's own thread: stop after the current message. The
    // object is then deleted by whoever owns the looper's end (see BWindow).
    virtual void Quit();

    bool IsRunning() const { return thread_running; }

    // True while the looper with this address exists; used by messengers and
    // runners, whose target may go away before them.
    static bool IsAlive(const BLooper* looper);

    // Posts a message to a looper if it is still alive, atomically with the
    // liveness test.
    static status_t PostIfAlive(const BLooper* looper, const BMessage& message, BHandler* target);
    // The same with a message of the caller's; from_another_thread refuses
    // (B_NOT_ALLOWED) a post from a thread holding the looper's lock.
    static status_t PostIfAlive(const BLooper* looper, std::unique_ptr<BMessage> message, BHandler* target,
                                bool from_another_thread = false);

protected:
    // Set by the application, whose queue is read by the main thread's
    // event loop: every post then wakes that loop. (A flag, not a virtual
    // call, since posts may arrive while a derived looper is destroyed.)
    std::atomic<bool> wakes_main_thread{false};

    // Takes the next message, waiting while the queue is empty; null when the
    // looper is told to stop.
    std::unique_ptr<BMessage> NextMessage(BHandler** target);
    // Takes the next message if there is one.
    std::unique_ptr<BMessage> NextMessageNoWait(BHandler** target);
    // Handles one message under the lock.
    void HandleMessage(BMessage* message, BHandler* target);

    // Runs the queue on the calling thread until Quit.
    void Loop();
    // Called on the looper's thread after its loop has ended.
    virtual void LoopEnded() {}
    void StopThread(); // tells the thread to stop and joins it
    void Unregister(); // first step of the destruction of a derived looper

    std::atomic<bool> quitting{false};

private:
    struct queued
    {
        std::unique_ptr<BMessage> message;
        BHandler* target;
    };

    void Enqueue(std::unique_ptr<BMessage> message, BHandler* target);

    mutable std::recursive_mutex lock_mutex;
    std::atomic<std::thread::id> lock_owner{};
    int lock_count = 0;

    std::mutex queue_mutex;
    std::condition_variable queue_changed;
    std::deque<queued> queue;
    bool stop_requested = false;

    std::thread thread;
    std::atomic<bool> thread_running{false};
    BMessage* current_message = nullptr;
    std::vector<BHandler*> handlers;
    bool registered = false;
};

class BMessenger
{
public:
    BMessenger() {}
    BMessenger(const BHandler* handler, const BLooper* looper = nullptr);

    bool IsValid() const;
    status_t SendMessage(const BMessage* message) const;
    // Sends and waits, at most timeout microseconds (negative: without end),
    // until the target has handled the message or dropped it; the handlers
    // of these kits send no replies, so reply becomes B_NO_REPLY. Refused
    // (B_NOT_ALLOWED) from the target's own thread, which would wait for
    // itself; B_TIMED_OUT when the time ran out.
    status_t SendMessage(const BMessage* message, BMessage* reply, bigtime_t timeout = -1) const;

private:
    BHandler* target_handler     = nullptr;
    const BLooper* target_looper = nullptr;
};

// Sends a copy of a message to a messenger every interval microseconds, count
// times (-1: without end), from a timer thread of its own.
class BMessageRunner
{
public:
    BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval, int32 count = -1);
    ~BMessageRunner();

    status_t InitCheck() const { return B_OK; }

private:
    void Loop(bigtime_t interval, int32 count);

    BMessenger target;
    BMessage message;
    std::mutex mutex;
    std::condition_variable stop_signal;
    bool stop = false;
    std::thread thread;
};

class BWindow;

// The application: its message loop is the window-system event loop of the
// main thread.
class BApplication : public BLooper
{
public:
    explicit BApplication(const char* signature);
    ~BApplication() override;

    // Runs the message loop on the calling thread until the application quits;
    // ReadyToRun arrives once the loop has started. Returns at once when the
    // window system is not usable (InitCheck() fails).
    void Run() override;
    void Quit() override;
    virtual void ReadyToRun();
    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    team_id Team() const;
    const char* Signature() const { return signature.c_str(); }

    // B_OK when the window system is usable; otherwise windows stay unusable
    // and bitmaps for the screen cannot be made.
    status_t InitCheck() const { return init_status; }

private:
    std::string signature;
    status_t init_status = B_NO_INIT;
};

extern BApplication* be_app;

struct entry_ref
{
    std::string path; // full path of the entry
};

struct app_info
{
    team_id team = -1;
    entry_ref ref;
    std::string signature;
};

// be_roster may be pointed at another roster that answers for the
// running program in its own way.
class BRoster
{
public:
    virtual ~BRoster() {}
    virtual status_t GetRunningAppInfo(team_id team, app_info* info) const;
};

extern const BRoster* be_roster;

// ---------------------------------------------------------------------------
// Storage kit

class BPath
{
public:
    BPath() {}
    explicit BPath(const entry_ref* ref);

    status_t InitCheck() const { return status; }
    status_t GetParent(BPath* parent) const;
    const char* Path() const { return status == B_OK ? path.c_str() : nullptr; }

private:
    std::string path;
    status_t status = B_NO_INIT;
};

// ---------------------------------------------------------------------------
// Interface kit

enum color_space : uint32
{
    B_NO_COLOR_SPACE = 0x0000,
    B_GRAY8          = 0x0002,
    B_RGB24          = 0x0003, // bytes B, G, R
    B_RGB16          = 0x0005, // 5-6-5 word
    B_RGB32          = 0x0008, // bytes B, G, R, filler
    B_RGB15          = 0x0010, // 5-5-5 word
    B_RGB24_BIG      = 0x1003, // bytes R, G, B
    B_RGB32_BIG      = 0x1008, // bytes filler, R, G, B
    B_RGBA32         = 0x2008  // bytes B, G, R, A
};

const int32 B_ANY_BYTES_PER_ROW = -1;

struct screen_id
{
    int32 id;
};
const screen_id B_MAIN_SCREEN_ID = {0};

// Pixel memory of a colour space. A bitmap for the main screen can only be
// made when the window system is usable.
class BBitmap
{
public:
    BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytes_per_row = B_ANY_BYTES_PER_ROW,
            screen_id screen = B_MAIN_SCREEN_ID);
    ~BBitmap();
    BBitmap(const BBitmap&)            = delete;
    BBitmap& operator=(const BBitmap&) = delete;

    bool IsValid() const { return bits != nullptr; }
    status_t InitCheck() const { return bits ? B_OK : B_NO_MEMORY; }
    void* Bits() const { return bits; }
    int32 BitsLength() const { return bits_length; }
    int32 BytesPerRow() const { return bytes_per_row; }
    BRect Bounds() const { return bounds; }
    color_space ColorSpace() const { return space; }

private:
    BRect bounds;
    color_space space;
    unsigned char* bits = nullptr;
    int32 bits_length   = 0;
    int32 bytes_per_row = 0;
};

enum window_type : uint32
{
    B_TITLED_WINDOW = 1
};

enum : uint32
{
    B_NOT_MOVABLE           = 0x00000001,
    B_NOT_RESIZABLE         = 0x00000002,
    B_ASYNCHRONOUS_CONTROLS = 0x00080000
};

const uint32 B_CURRENT_WORKSPACE = 0;

enum : uint32
{
    B_FOLLOW_ALL_SIDES = 0x1234
};

enum : uint32
{
    B_WILL_DRAW    = 0x20000000,
    B_FRAME_EVENTS = 0x04000000
};

enum : uint32
{
    B_POINTER_EVENTS    = 1,
    B_LOCK_WINDOW_FOCUS = 1
};

enum : uint32
{
    B_ENTERED_VIEW = 0,
    B_INSIDE_VIEW  = 1,
    B_EXITED_VIEW  = 2
};

class BView : public BHandler
{
public:
    BView(BRect frame, const char* name, uint32 resizing_mode, uint32 flags);
    ~BView() override;

    virtual void AttachedToWindow() {}
    virtual void DetachedFromWindow() {}
    virtual void Draw(BRect) {}
    virtual void MouseDown(BPoint) {}
    virtual void MouseUp(BPoint) {}
    virtual void MouseMoved(BPoint, uint32, const BMessage*) {}
    virtual void KeyDown(const char*, int32) {}
    virtual void FrameResized(float, float) {}

    void SetViewColor(rgb_color color) { view_color = color; }
    void SetHighColor(rgb_color color) { high_color = color; }
    BRect Bounds() const { return bounds; }
    BRect Frame() const { return frame; }
    uint32 Flags() const { return flags; }
    uint32 ResizingMode() const { return resizing_mode; }

    // Asks for a Draw of the whole view, on the window thread, soon.
    void Invalidate();
    void Invalidate(BRect) { Invalidate(); }

    // Copies the src part of a 32-bit bitmap (B_RGB32 or B_RGBA32) into the
    // window at dst, without scaling; the window shows it after Draw.
    void DrawBitmap(const BBitmap* bitmap, BRect src, BRect dst);
    void FillRect(BRect rect, pattern = B_SOLID_HIGH);

    status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

    BWindow* Window() const { return window; }
    bool LockLooper();
    void UnlockLooper();

private:
    friend class BWindow;
    BRect frame;
    BRect bounds;
    uint32 resizing_mode;
    uint32 flags;
    rgb_color view_color = {255, 255, 255, 255};
    rgb_color high_color = {0, 0, 0, 255};
    uint32 event_mask    = 0;
    BWindow* window      = nullptr;
};

struct kits_window_state;

// A top-level window: a looper whose thread starts at Show. Its frame is the
// client area in screen coordinates. A window that quits is deleted on the
// main thread, with its views, once its thread has ended.
class BWindow : public BLooper
{
public:
    BWindow(BRect frame, const char* title, window_type type, uint32 flags,
            uint32 workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    void MoveTo(float x, float y);
    void ResizeTo(float width, float height);
    void SetFlags(uint32 flags);
    uint32 Flags() const { return window_flags; }
    void SetTitle(const char* title);
    const char* Title() const;
    BRect Frame() const;
    BRect Bounds() const;

    void AddChild(BView* view);
    bool RemoveChild(BView* view);
    BView* ChildAt(int32 index) const;

    void Show();
    bool IsHidden() const { return hidden; }

    // True once shown, when the window system made the window.
    bool IsValid() const;

    bool QuitRequested() override;
    void Quit() override;
    void DispatchMessage(BMessage* message, BHandler* target) override;

    // The window-system side, for the kits' own use.
    kits_window_state* WindowSystemState() const { return state.get(); }

protected:
    void LoopEnded() override;

private:
    friend class BView;
    friend class BApplication;
    friend struct kits_window_state;

    void InvalidateAll();
    void Update();

    std::unique_ptr<kits_window_state> state; // window-system side
    std::vector<BView*> children;
    mutable std::mutex title_mutex;
    std::string title;
    BRect frame;
    uint32 window_flags;
    bool hidden = true;
};

enum button_width : uint32
{
    B_WIDTH_AS_USUAL = 0
};

enum alert_type : uint32
{
    B_EMPTY_ALERT = 0,
    B_INFO_ALERT  = 1
};

// A modal message box with up to three buttons. Where the window system can
// show none, the text goes to the standard error stream.
class BAlert
{
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
           const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);

    // Shows the box and returns the index of the pressed button.
    int32 Go();

private:
    std::string title;
    std::string text;
    std::string buttons[3];
    int button_count = 0;
    alert_type type;
};

// ---------------------------------------------------------------------------
// Translation kit

class BTranslatorRoster;

// The largest picture GetBitmap decodes: 2^25 pixels (for instance 8192 x
// 4096; 128 MB as a 32-bit bitmap), at most 65536 pixels a side.
const int64 kits_image_pixel_budget = int64(1) << 25;
const int32 kits_image_side_limit   = 65536;
// The most scans a JPEG file may have: a progressive decoder passes over the
// whole picture once per scan (encoders write about 10).
const int32 kits_image_jpeg_scan_limit = 100;

class BTranslationUtils
{
public:
    // Decodes an image file (PNG, JPEG, BMP, GIF, TIFF, WebP, QOI or PNM)
    // into a new 32-bit bitmap, B_RGBA32 when the file has alpha, B_RGB32
    // (filler 255) otherwise; null when the file cannot be decoded. The size
    // the file declares is read first: a picture beyond the budget above is
    // refused, with one line on the standard error stream naming its size,
    // before anything is allocated for it; so is a file shorter than its
    // format's densest coding allows for that size, a JPEG of more than
    // kits_image_jpeg_scan_limit scans, and a file of another format.
    static BBitmap* GetBitmap(const char* name, BTranslatorRoster* roster = nullptr);
};

#endif
