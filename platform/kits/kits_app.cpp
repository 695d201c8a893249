// Application and storage kits of the stand-in: messages, handlers, loopers
// with their threads and re-entrant locks, messengers, message runners, the
// application with the main thread's event loop, the roster and paths.
#include "kits_p.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

// Carries work between threads as copied messages and queued function calls. A post puts a copy of
// a BMessage in a looper's queue; the looper's thread takes it out, and HandleMessage holds the
// lock while DispatchMessage passes it to its target. Messengers and runners post through
// PostIfAlive, which checks a registry of live loopers under one mutex with the post itself. The
// application's queue is drained by BApplication::Run, in turn with the function queue in
// main_loop_state and SDL's events, and wake_main cuts its wait short when another thread adds
// work. The BApplication constructor records the main thread and starts SDL, so it has to come
// before Run.
BApplication* be_app = nullptr;

static const BRoster roster_instance;
const BRoster* be_roster = &roster_instance;

// ---------------------------------------------------------------------------
// Errors and clock

const char* kit_error_text(status_t error)
{
    // The texts are literals, so a caller may keep the pointer and must not free it.
    switch(error)
    {
        case B_OK: return "No error";
        case B_ERROR: return "General error";
        case B_NO_INIT: return "Not initialized";
        case B_BAD_VALUE: return "Bad value";
        case B_NO_MEMORY: return "Out of memory";
        case B_NAME_TOO_LONG: return "File name too long";
        case B_ENTRY_NOT_FOUND: return "Entry not found";
        case B_NAME_NOT_FOUND: return "Name not found";
        case B_BAD_TYPE: return "Bad type";
        case B_NOT_ALLOWED: return "Operation not allowed";
        case B_TIMED_OUT: return "Timed out";
        default: return "Unknown error";
    }
}

bigtime_t system_time()
{
    using namespace std::chrono;
    // The steady clock never jumps when the wall time is set, but its zero point is arbitrary:
    // only differences between two readings mean anything.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------
// Modifier keys

namespace
{
    // The latest state seen by the main thread's event pump.
    std::atomic<uint32> latest_modifiers{0};
    // The message the calling looper thread is handling, if any.
    thread_local BMessage* thread_current_message = nullptr;
}

// Prefers the "modifiers" field of the message this thread is handling, so a handler that runs
// late still sees the keys as they were at its event. Outside a handler, or when the message has
// no such field, the pump's latest state answers.
uint32 modifiers()
{
    int32 value = 0;
    if(thread_current_message && thread_current_message->FindInt32("modifiers", &value) == B_OK)
    {
        return uint32(value);
    }
    return latest_modifiers.load();
}

// ---------------------------------------------------------------------------
// BMessage

// What a sender that waits for its message shares with the queued copy.
struct message_delivery
{
    // Guards done, and is the mutex the sender waits with, so the change cannot slip in between
    // the sender's test and its sleep.
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;

    void finish()
    {
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        changed.notify_all();
    }
};

// The delivery of the assigned-to message stays as it is: assigning neither takes over the other
// message's wait nor ends its own.
BMessage& BMessage::operator=(const BMessage& other)
{
    what   = other.what;
    fields = other.fields;
    return *this;
}

BMessage::~BMessage()
{
    // Runs for a handled message and equally for one dropped unhandled, for instance with the
    // queue of a destroyed looper, so a waiting sender is released in both cases.
    if(delivery) delivery->finish();
}

// Appends without looking for an equal name. The returned reference points into the vector and
// holds only until the next field is added, so the Add methods write through it at once. A null
// name is stored as an empty one.
BMessage::field& BMessage::add(const char* name, field_type type)
{
    fields.emplace_back();
    fields.back().name = name ? name : "";
    fields.back().type = type;
    return fields.back();
}

// Name and type must both match, and the first match wins: after AddInt32("x", 1) and
// AddInt32("x", 2), FindInt32 gives 1, while FindFloat("x") finds nothing. The Find methods report
// a field of another type as B_NAME_NOT_FOUND and then leave the caller's value untouched.
const BMessage::field* BMessage::find(const char* name, field_type type) const
{
    if(!name) return nullptr;
    for(const field& f : fields)
    {
        if(f.type == type && f.name == name) return &f;
    }
    return nullptr;
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
    add(name, type_int32).int_value = value;
    return B_OK;
}

status_t BMessage::AddFloat(const char* name, float value)
{
    add(name, type_float).float_value = value;
    return B_OK;
}

status_t BMessage::AddPoint(const char* name, BPoint value)
{
    add(name, type_point).point_value = value;
    return B_OK;
}

status_t BMessage::AddString(const char* name, const char* value)
{
    add(name, type_string).string_value = value ? value : "";
    return B_OK;
}

status_t BMessage::AddPointer(const char* name, const void* value)
{
    add(name, type_pointer).pointer_value = value;
    return B_OK;
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
    const field* f = find(name, type_int32);
    if(!f) return B_NAME_NOT_FOUND;
    if(value) *value = f->int_value;
    return B_OK;
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
    const field* f = find(name, type_float);
    if(!f) return B_NAME_NOT_FOUND;
    if(value) *value = f->float_value;
    return B_OK;
}

status_t BMessage::FindPoint(const char* name, BPoint* value) const
{
    const field* f = find(name, type_point);
    if(!f) return B_NAME_NOT_FOUND;
    if(value) *value = f->point_value;
    return B_OK;
}

status_t BMessage::FindString(const char* name, const char** value) const
{
    const field* f = find(name, type_string);
    if(!f) return B_NAME_NOT_FOUND;
    // The text still belongs to the message: the pointer is good only while the message lives and
    // its fields are not changed.
    if(value) *value = f->string_value.c_str();
    return B_OK;
}

status_t BMessage::FindPointer(const char* name, void** value) const
{
    const field* f = find(name, type_pointer);
    if(!f) return B_NAME_NOT_FOUND;
    if(value) *value = const_cast<void*>(f->pointer_value);
    return B_OK;
}

// ---------------------------------------------------------------------------
// BHandler

BHandler::BHandler(const char* name_) : name(name_ ? name_ : "") {}

BHandler::~BHandler() {}

void BHandler::MessageReceived(BMessage*) {}

// ---------------------------------------------------------------------------
// BLooper

namespace
{
    // Every looper that exists, so that messengers and runners can tell a
    // target that went away.
    std::mutex registry_mutex;
    // A function-local static is built at first use, so a looper constructed during static
    // initialization already finds the set. Callers hold registry_mutex around every use of the
    // result.
    std::set<const BLooper*>& live_loopers()
    {
        static std::set<const BLooper*> loopers;
        return loopers;
    }
}

BLooper::BLooper(const char* name) : BHandler(name)
{
    std::lock_guard<std::mutex> guard(registry_mutex);
    live_loopers().insert(this);
    registered = true;
    // The looper is its own first handler. This sets its Looper(), which lets a BMessenger built
    // from the looper alone find its target, and makes the looper pass the membership test in
    // HandleMessage.
    AddHandler(this);
}

BLooper::~BLooper()
{
    // Leaves the registry before the thread is joined, so that no messenger or runner can post to
    // a looper that is being taken apart.
    Unregister();
    StopThread();
}

// Does nothing the second time: a derived destructor calls it first, while its own members still
// exist, and ~BLooper calls it again.
void BLooper::Unregister()
{
    std::lock_guard<std::mutex> guard(registry_mutex);
    if(!registered) return;
    live_loopers().erase(this);
    registered = false;
}

// The answer can be out of date as soon as the mutex is released. Code that wants to post uses
// PostIfAlive, which keeps the mutex until the message is queued.
bool BLooper::IsAlive(const BLooper* looper)
{
    std::lock_guard<std::mutex> guard(registry_mutex);
    return live_loopers().count(looper) != 0;
}

status_t BLooper::PostIfAlive(const BLooper* looper, const BMessage& message, BHandler* target)
{
    return PostIfAlive(looper, std::unique_ptr<BMessage>(new BMessage(message)), target);
}

status_t BLooper::PostIfAlive(const BLooper* looper, std::unique_ptr<BMessage> message, BHandler* target,
                              bool from_another_thread)
{
    // Held until the message is queued. Unregister needs the same mutex, so a looper found here
    // cannot get past the first step of its destruction before Enqueue has returned.
    std::lock_guard<std::mutex> guard(registry_mutex);
    if(!live_loopers().count(looper)) return B_BAD_VALUE;
    BLooper* writable = const_cast<BLooper*>(looper);
    if(writable->quitting) return B_BAD_VALUE;
    // IsLocked asks about the calling thread. A thread that holds the looper's lock and then
    // waited for delivery would keep the looper from ever handling the message.
    if(from_another_thread && writable->IsLocked()) return B_NOT_ALLOWED;
    writable->Enqueue(std::move(message), target);
    return B_OK;
}

bool BLooper::Lock()
{
    std::thread::id self = std::this_thread::get_id();
    // A thread that already owns the lock may take it again while the looper quits, so a handler
    // that called Quit can finish its nested calls. Others are turned away without waiting.
    if(quitting && lock_owner.load() != self) return false;
    lock_mutex.lock();
    // The looper may have begun to quit while this thread waited for it:
    // only a thread that held the lock already keeps it then.
    if(quitting && lock_count == 0)
    {
        lock_mutex.unlock();
        return false;
    }
    lock_owner = self;
    ++lock_count;
    return true;
}

void BLooper::Unlock()
{
    // An Unlock by a thread that is not the owner is ignored, which spares callers whose Lock
    // failed.
    if(lock_owner.load() != std::this_thread::get_id()) return;
    // The owner is cleared while the mutex is still held. Cleared afterwards, it could wipe out
    // the id the next owner had just stored.
    if(--lock_count == 0) lock_owner = std::thread::id();
    lock_mutex.unlock();
}

bool BLooper::IsLocked() const { return lock_owner.load() == std::this_thread::get_id(); }

void BLooper::Enqueue(std::unique_ptr<BMessage> message, BHandler* target)
{
    {
        std::lock_guard<std::mutex> guard(queue_mutex);
        queue.push_back(queued{std::move(message), target});
    }
    // Signalled after the queue mutex is released, so the woken thread can take it at once.
    queue_changed.notify_one();
    // The main thread waits in SDL, not on queue_changed, so it needs an event to notice the post.
    // A post from the main thread itself needs none, as Run looks at the queue again before it
    // waits.
    if(wakes_main_thread && !kits_detail::on_main_thread()) kits_detail::wake_main();
}

status_t BLooper::PostMessage(uint32 what, BHandler* target, BHandler* reply_to)
{
    BMessage message(what);
    return PostMessage(&message, target, reply_to);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* target, BHandler*)
{
    if(!message) return B_BAD_VALUE;
    if(quitting) return B_BAD_VALUE;
    // The caller keeps its message; the queue owns a copy, which carries no delivery. The reply_to
    // argument is accepted but not used.
    Enqueue(std::unique_ptr<BMessage>(new BMessage(*message)), target);
    return B_OK;
}

BMessage* BLooper::CurrentMessage() const
{
    // Only the looper's own thread sees its current message.
    if(lock_owner.load() != std::this_thread::get_id()) return nullptr;
    return current_message;
}

void BLooper::AddHandler(BHandler* handler)
{
    if(!handler) return;
    handler->looper = this;
    if(std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
    {
        handlers.push_back(handler);
    }
}

// Messages already queued for the handler stay in the queue, and HandleMessage drops them when
// their turn comes.
void BLooper::RemoveHandler(BHandler* handler)
{
    handlers.erase(std::remove(handlers.begin(), handlers.end(), handler), handlers.end());
    if(handler && handler->looper == this) handler->looper = nullptr;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* target)
{
    if(!target) target = this;
    // Only a quit request aimed at the looper itself ends it, and only if the virtual
    // QuitRequested agrees. Sent to another handler, the same code is an ordinary message.
    if(message->what == B_QUIT_REQUESTED && target == this)
    {
        if(QuitRequested()) Quit();
        return;
    }
    target->MessageReceived(message);
}

bool BLooper::QuitRequested() { return true; }

std::unique_ptr<BMessage> BLooper::NextMessage(BHandler** target)
{
    std::unique_lock<std::mutex> guard(queue_mutex);
    queue_changed.wait(guard, [this] { return stop_requested || !queue.empty(); });
    // A stop goes before messages still waiting. They stay in the queue unhandled and are
    // destroyed with it.
    if(stop_requested) return nullptr;
    queued next = std::move(queue.front());
    queue.pop_front();
    *target = next.target;
    return std::move(next.message);
}

std::unique_ptr<BMessage> BLooper::NextMessageNoWait(BHandler** target)
{
    std::lock_guard<std::mutex> guard(queue_mutex);
    if(queue.empty()) return nullptr;
    queued next = std::move(queue.front());
    queue.pop_front();
    *target = next.target;
    return std::move(next.message);
}

void BLooper::HandleMessage(BMessage* message, BHandler* target)
{
    // A target that left the looper since the message was posted gets nothing.
    if(target && std::find(handlers.begin(), handlers.end(), target) == handlers.end()) return;

    // Waits while another thread holds the lock, so code that has locked the looper never sees a
    // message half handled.
    if(!Lock()) return; // quitting: the message is dropped
    // The outer values are put back afterwards because handling can nest: when a handler handles a
    // further message, CurrentMessage and modifiers() must go back to the first one once the inner
    // call returns.
    BMessage* outer_message        = current_message;
    BMessage* outer_thread_message = thread_current_message;
    current_message                = message;
    thread_current_message         = message;
    DispatchMessage(message, target);
    current_message        = outer_message;
    thread_current_message = outer_thread_message;
    Unlock();
}

void BLooper::Loop()
{
    while(!quitting)
    {
        BHandler* target                  = nullptr;
        std::unique_ptr<BMessage> message = NextMessage(&target);
        if(!message) break;
        // The message is destroyed at the end of this pass, before the next wait, which is what
        // releases a sender waiting for it.
        HandleMessage(message.get(), target);
    }
}

void BLooper::Run()
{
    // The flag is cleared only by StopThread. A looper whose loop has ended but whose thread has
    // not been joined still counts as running and cannot be started again.
    if(thread_running) return;
    thread_running = true;
    thread         = std::thread(
        [this]
        {
            Loop();
            // Still on the looper's thread, before it can be joined, so an override runs while the
            // object exists.
            LoopEnded();
        });
}

void BLooper::Quit()
{
    // Two flags with two jobs: quitting makes posts and new locks fail, while stop_requested ends
    // the wait in NextMessage.
    quitting = true;
    {
        std::lock_guard<std::mutex> guard(queue_mutex);
        // Set under the queue mutex; otherwise the looper's thread could test the condition, miss
        // the change and go to sleep after the notification had passed.
        stop_requested = true;
    }
    queue_changed.notify_all();
}

void BLooper::StopThread()
{
    {
        std::lock_guard<std::mutex> guard(queue_mutex);
        stop_requested = true;
    }
    queue_changed.notify_all();
    // A thread cannot join itself, so the looper's own thread skips this. After a join the thread
    // is no longer joinable, which makes repeated calls harmless.
    if(thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    thread_running = false;
}

// ---------------------------------------------------------------------------
// BMessenger and BMessageRunner

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper) :
        target_handler(const_cast<BHandler*>(handler)), target_looper(looper)
{
    // A handler that has not been added to a looper leaves this null, and both SendMessage forms
    // then return B_BAD_VALUE.
    if(!target_looper && handler) target_looper = handler->Looper();
}

bool BMessenger::IsValid() const { return target_looper && BLooper::IsAlive(target_looper); }

status_t BMessenger::SendMessage(const BMessage* message) const
{
    if(!message || !target_looper) return B_BAD_VALUE;
    // A null target stands for the looper itself and skips the handler lookup in HandleMessage.
    BHandler* handler = target_handler == target_looper ? nullptr : target_handler;
    return BLooper::PostIfAlive(target_looper, *message, handler);
}

status_t BMessenger::SendMessage(const BMessage* message, BMessage* reply, bigtime_t timeout) const
{
    if(!message || !target_looper) return B_BAD_VALUE;
    // Shared by this call and the queued copy, so whichever ends last frees it. After a timeout
    // the copy stays in the queue and can still be handled, and its destructor needs a valid
    // object to signal.
    std::shared_ptr<message_delivery> delivery = std::make_shared<message_delivery>();
    std::unique_ptr<BMessage> copy(new BMessage(*message));
    copy->delivery    = delivery;
    BHandler* handler = target_handler == target_looper ? nullptr : target_handler;
    status_t status   = BLooper::PostIfAlive(target_looper, std::move(copy), handler, true);
    if(status != B_OK) return status;
    std::unique_lock<std::mutex> guard(delivery->mutex);
    auto done = [&] { return delivery->done; };
    // With a timeout of 0 the state is tested once: the result is B_OK if the target has already
    // finished, B_TIMED_OUT otherwise.
    if(timeout < 0)
        delivery->changed.wait(guard, done);
    else if(!delivery->changed.wait_for(guard, std::chrono::microseconds(timeout), done))
        return B_TIMED_OUT;
    if(reply) *reply = BMessage(B_NO_REPLY);
    return B_OK;
}

BMessageRunner::BMessageRunner(BMessenger target_, const BMessage* message_, bigtime_t interval,
                               int32 count) :
        target(target_),
        message(message_ ? *message_ : BMessage())
{
    // An interval of zero or less becomes one microsecond, so that each wait in Loop has a
    // deadline that moves forward.
    if(interval <= 0) interval = 1;
    // Started in the constructor body, once the target, message, mutex and stop flag that Loop
    // uses have been initialized.
    thread = std::thread([this, interval, count] { Loop(interval, count); });
}

BMessageRunner::~BMessageRunner()
{
    {
        std::lock_guard<std::mutex> guard(mutex);
        stop = true;
    }
    stop_signal.notify_all();
    // Once this returns nothing more is sent. The join is short, since sending only queues a copy
    // and does not wait for the target.
    if(thread.joinable()) thread.join();
}

void BMessageRunner::Loop(bigtime_t interval, int32 count)
{
    using clock = std::chrono::steady_clock;
    const std::chrono::microseconds period(interval);
    clock::time_point next = clock::now() + period;
    std::unique_lock<std::mutex> guard(mutex);
    // The first message goes out after one full interval, and a count of 0 sends none. A negative
    // count runs until the destructor sets stop, even if the target has gone away, as the result
    // of SendMessage is not looked at.
    for(int32 sent = 0; count < 0 || sent < count; ++sent)
    {
        // The mutex is released while waiting, which lets the destructor set stop and end the wait
        // early.
        if(stop_signal.wait_until(guard, next, [this] { return stop; })) return;
        target.SendMessage(&message);
        // Deadlines advance from the previous deadline, not from the time of sending, so small
        // delays do not add up. With a period of 100 ms, a send due at 100 but made at 130 is
        // followed by one at 200; made at 350, it finds 200 already past and the next is due at
        // 450.
        next += period;
        // A runner that fell behind (the process was not scheduled) starts a
        // fresh period instead of sending a burst to catch up.
        clock::time_point now = clock::now();
        if(next < now) next = now + period;
    }
}

// ---------------------------------------------------------------------------
// The main thread: call queue and event loop

namespace
{
    // One instance serves the process. The mutex guards calls, loop_active and the results of
    // run_on_main_and_wait; wake_pending is atomic because posting threads test it without the
    // mutex.
    struct main_loop_state
    {
        std::thread::id main_thread;
        std::mutex mutex;
        std::condition_variable calls_done;
        std::deque<std::function<void()>> calls;
        uint64 calls_started = 0;
        bool loop_active     = false; // BApplication::Run is pumping events
        bool quit            = false;
        bool video           = false;
        bool invisible       = false;
        bool events          = false;
        std::atomic<bool> wake_pending{false};
        std::vector<BWindow*> windows;
    };

    main_loop_state& main_state()
    {
        static main_loop_state state;
        return state;
    }

    // Runs the queued calls; returns whether there were any.
    bool run_main_calls()
    {
        main_loop_state& state = main_state();
        bool any               = false;
        for(;;)
        {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> guard(state.mutex);
                if(state.calls.empty()) break;
                call = std::move(state.calls.front());
                state.calls.pop_front();
            }
            // Called with the mutex released, so the function may queue further calls or take the
            // mutex itself. Calls it adds run in this same pass, which ends only when the queue is
            // empty.
            call();
            any = true;
        }
        return any;
    }

    // Looks only at the environment and does not connect. An inherited socket or an absolute
    // display path is enough by itself; a plain display name, or the default one, is looked up
    // inside the runtime folder, so that has to be set.
    bool wayland_reachable()
    {
        const char* socket  = SDL_getenv("WAYLAND_SOCKET");
        const char* display = SDL_getenv("WAYLAND_DISPLAY");
        const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
        if(socket && *socket) return true;
        if(display && display[0] == '/') return true;
        return runtime && *runtime;
    }

    // Lists the compiled-in video drivers that show a real window, for the
    // case where the user named none: SDL would otherwise fall back to a
    // driver that shows nothing and the program would run unseen.
    std::string visible_video_drivers()
    {
        std::string list;
        int count = SDL_GetNumVideoDrivers();
        for(int i = 0; i < count; ++i)
        {
            const char* name = SDL_GetVideoDriver(i);
            if(!name) continue;
            if(!SDL_strcasecmp(name, "offscreen") || !SDL_strcasecmp(name, "dummy") ||
               !SDL_strcasecmp(name, "evdev") || !SDL_strcasecmp(name, "KMSDRM"))
            {
                continue;
            }
            // Without a runtime folder or socket there is no Wayland display to
            // reach, and the attempt would print a complaint of its own.
            if(!SDL_strcasecmp(name, "wayland") && !wayland_reachable()) continue;
            // Builds the comma-separated form the driver hint takes, such as "x11,wayland", in the
            // order SDL lists its drivers.
            if(!list.empty()) list += ",";
            list += name;
        }
        return list;
    }

    // KMSDRM is kept out of the automatic list but is not counted here: a user who names it gets a
    // window treated as visible. A null name gives false.
    bool driver_shows_nothing(const char* name)
    {
        return name && (!SDL_strcasecmp(name, "offscreen") || !SDL_strcasecmp(name, "dummy") ||
                        !SDL_strcasecmp(name, "evdev"));
    }
}

namespace kits_detail
{
    uint32 wake_event_type = 0;

    // Before the first BApplication the stored id is the default one, which matches no running
    // thread, so the answer is false.
    bool on_main_thread() { return std::this_thread::get_id() == main_state().main_thread; }

    bool video_ready() { return main_state().video; }
    void set_latest_modifiers(uint32 value) { latest_modifiers = value; }
    bool video_invisible() { return main_state().invisible; }

    void wake_main()
    {
        main_loop_state& state = main_state();
        if(!state.events || wake_event_type == 0) return;
        // Many posts share one event: while a wake event is on its way, further calls add nothing
        // to SDL's queue. Callers must queue their work before calling this, so that the main
        // thread finds it when the event arrives.
        if(state.wake_pending.exchange(true)) return;
        SDL_Event event;
        SDL_zero(event);
        event.type = wake_event_type;
        // If SDL did not take the event, the flag must be dropped, or later wakes would wait for
        // an event that never comes.
        if(SDL_PushEvent(&event) != 1) state.wake_pending = false;
    }

    // On the main thread fn runs at once, ahead of calls already queued. From another thread it
    // returns without waiting, and fn is discarded when there is no application.
    void run_on_main(std::function<void()> fn)
    {
        if(on_main_thread())
        {
            fn();
            return;
        }
        main_loop_state& state = main_state();
        {
            std::lock_guard<std::mutex> guard(state.mutex);
            // Tested under the mutex with which the application's destructor empties the queue and
            // clears be_app, so no call can be added after that.
            if(!be_app) return;
            state.calls.push_back(std::move(fn));
        }
        wake_main();
    }

    // The caller must not hold anything the main thread needs to reach the call, since it blocks
    // here until the call has run or the loop has ended. False means that fn had not run when the
    // wait ended.
    bool run_on_main_and_wait(std::function<void()> fn)
    {
        if(on_main_thread())
        {
            fn();
            return true;
        }
        main_loop_state& state = main_state();
        struct waiter
        {
            bool done = false;
            bool ran  = false;
        };
        // Shared with the queued function, because this call can return when the loop ends while
        // that function is still in the queue.
        std::shared_ptr<waiter> w = std::make_shared<waiter>();
        {
            std::lock_guard<std::mutex> guard(state.mutex);
            if(!state.loop_active) return false;
            state.calls.push_back(
                [w, fn]()
                {
                    fn();
                    // The call itself runs without the mutex; only the result is stored under it,
                    // so the waiting thread cannot miss the change.
                    std::lock_guard<std::mutex> inner(main_state().mutex);
                    w->ran  = true;
                    w->done = true;
                    main_state().calls_done.notify_all();
                });
        }
        wake_main();
        std::unique_lock<std::mutex> guard(state.mutex);
        state.calls_done.wait(guard, [&] { return w->done || !state.loop_active; });
        return w->ran;
    }

    std::vector<BWindow*>& windows() { return main_state().windows; }

    BWindow* window_by_id(uint32 id)
    {
        // SDL gives no window the id 0, so an event that belongs to no window matches nothing.
        if(id == 0) return nullptr;
        for(BWindow* window : main_state().windows)
        {
            if(window->WindowSystemState()->window_id == id) return window;
        }
        return nullptr;
    }

    void dispatch_event(const SDL_Event& event)
    {
        // The flag is cleared before Run goes back to its queues. A post made after this pushes a
        // new event, and one made before it is found in the queues, so none is overlooked.
        if(event.type == wake_event_type)
            main_state().wake_pending = false;
        else
            handle_event(event);
    }
}

// ---------------------------------------------------------------------------
// BApplication

BApplication::BApplication(const char* signature_) :
        BLooper("application"), signature(signature_ ? signature_ : "")
{
    main_loop_state& state = main_state();
    // Whichever thread constructs the application becomes the main thread, and Run refuses to work
    // on another.
    state.main_thread      = std::this_thread::get_id();
    state.quit             = false;
    be_app                 = this;
    wakes_main_thread      = true;

    // Events are started apart from video, so a missing display leaves the event system up and
    // init_status tells the caller what failed.
    if(SDL_Init(SDL_INIT_EVENTS) != 0)
    {
        std::fprintf(stderr, "tuk: cannot start the event system: %s\n", SDL_GetError());
        init_status = B_ERROR;
        return;
    }
    state.events                 = true;
    kits_detail::wake_event_type = SDL_RegisterEvents(1);

    // Keep the window surface in memory: with acceleration SDL recreates the
    // window as an OpenGL one at the first surface request.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if(!requested || !*requested)
    {
        std::string drivers = visible_video_drivers();
        // Has to be set before the video subsystem starts. With no visible driver left, the name
        // "none" matches no driver and makes the start fail instead of falling back to an unseen
        // one.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "none" : drivers.c_str());
    }
    if(SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "tuk: cannot open a window, no usable display: %s\n", SDL_GetError());
        init_status = B_ERROR;
        return;
    }
    state.video     = true;
    state.invisible = driver_shows_nothing(SDL_GetCurrentVideoDriver());
    init_status     = B_OK;
}

BApplication::~BApplication()
{
    // Messengers and runners on other threads must stop finding the application before its parts
    // are taken down.
    Unregister();
    main_loop_state& state = main_state();
    // Windows that never ran, or outlived the loop, go with the application.
    while(!state.windows.empty())
    {
        BWindow* window = state.windows.back();
        // The thread is joined before the delete, so it cannot still be running hooks of the
        // window while the derived parts are destroyed.
        window->StopThread();
        delete window; // removes itself from the list
    }
    // Runs what the windows' threads queued before they ended, while SDL is still up.
    run_main_calls();
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.calls.clear();
        be_app = nullptr;
    }
    // The flags record which parts were started, so an application whose start failed halfway
    // shuts down only those. They are reset below so that a later application can start afresh.
    if(state.video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if(state.events) SDL_Quit();
    state.video        = false;
    state.events       = false;
    state.invisible    = false;
    state.wake_pending = false;
}

team_id BApplication::Team() const
{
#if defined(__unix__) || defined(__APPLE__)
    return team_id(getpid());
#else
    return 1;
#endif
}

void BApplication::ReadyToRun() {}

void BApplication::MessageReceived(BMessage* message)
{
    if(message->what == kit_msg_ready) ReadyToRun();
}

bool BApplication::QuitRequested() { return true; }

void BApplication::Quit()
{
    // Does not call BLooper::Quit: the application's queue and lock stay usable while Run closes
    // the windows. Run sees the flag after handling the messages and calls already queued.
    main_loop_state& state = main_state();
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.quit = true;
    }
    if(!kits_detail::on_main_thread()) kits_detail::wake_main();
}

void BApplication::Run()
{
    main_loop_state& state = main_state();
    // Refused on a thread other than the constructing one, since SDL's events are pumped here.
    if(!kits_detail::on_main_thread() || !state.events) return;
    // Without a window system no window could ever be closed: the loop would
    // never end.
    if(!state.video) return;
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        // From here on run_on_main_and_wait accepts calls. Clearing quit lets Run be called again
        // after an earlier loop has ended.
        state.loop_active = true;
        state.quit        = false;
    }
    // Queued rather than called, so ReadyToRun arrives through HandleMessage like any message,
    // with the application's lock held.
    PostMessage(kit_msg_ready);

    for(;;)
    {
        // The application's own messages and the calls other threads queued.
        BHandler* target = nullptr;
        while(std::unique_ptr<BMessage> message = NextMessageNoWait(&target))
        {
            HandleMessage(message.get(), target);
        }
        run_main_calls();
        {
            std::lock_guard<std::mutex> guard(state.mutex);
            if(state.quit) break;
        }

        SDL_Event event;
        // The limit of 100 ms bounds the delay of work queued without a wake event. When an event
        // comes, it and the others waiting are handled before the queues are looked at again.
        if(!SDL_WaitEventTimeout(&event, 100)) continue;
        do {
            kits_detail::dispatch_event(event);
        } while(SDL_PollEvent(&event));
    }

    // Stop the windows that are still open and wait for their threads; each
    // ends through a call queued to this thread, which deletes it.
    for(BWindow* window : std::vector<BWindow*>(state.windows))
    {
        if(window->IsRunning()) { window->PostMessage(kit_msg_stop); }
        else { delete window; }
    }
    while(!state.windows.empty())
    {
        // loop_active is still true here, so window threads that wait for a call on the main
        // thread are served and can end.
        if(!run_main_calls())
        {
            SDL_Event event;
            // Events taken here are discarded. The 10 ms limit makes the loop look at the calls
            // again even when no event arrives.
            SDL_WaitEventTimeout(&event, 10);
        }
    }
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        // Changed under the mutex: a thread in run_on_main_and_wait has either queued its call and
        // is woken below, or sees false and returns without queueing.
        state.loop_active = false;
    }
    state.calls_done.notify_all();
    run_main_calls();
}

// ---------------------------------------------------------------------------
// BRoster and BPath

status_t BRoster::GetRunningAppInfo(team_id team, app_info* info) const
{
    // Answers for the running program alone. Team and signature are already filled in if finding
    // the path fails below.
    if(!info || !be_app || team != be_app->Team()) return B_BAD_VALUE;
    info->team      = team;
    info->signature = be_app->Signature();
#if defined(__linux__)
    std::vector<char> buffer(4096);
    // readlink adds no terminating zero, so the path is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if(length <= 0) return B_ENTRY_NOT_FOUND;
    // A full buffer may hold a cut-off path, so it counts as too long: of the 4095 bytes offered,
    // at most 4094 are accepted.
    if(size_t(length) >= buffer.size() - 1) return B_NAME_TOO_LONG;
    info->ref.path.assign(buffer.data(), size_t(length));
    return B_OK;
#else
    char* base = SDL_GetBasePath();
    if(!base) return B_ENTRY_NOT_FOUND;
    // SDL gives the folder with a separator at its end. The file name is only a placeholder that
    // lets GetParent return the folder: "/opt/app/" becomes "/opt/app/program", whose parent is
    // "/opt/app".
    info->ref.path = std::string(base) + "program";
    SDL_free(base);
    return B_OK;
#endif
}

// Trailing slashes are removed so that GetParent cuts off a real last component: "/a/b//" is kept
// as "/a/b". A path of slashes alone keeps one and stays the root.
BPath::BPath(const entry_ref* ref)
{
    if(!ref || ref->path.empty())
    {
        status = B_BAD_VALUE;
        return;
    }
    path = ref->path;
    while(path.size() > 1 && path.back() == '/') path.pop_back();
    status = B_OK;
}

status_t BPath::GetParent(BPath* parent) const
{
    if(!parent) return B_BAD_VALUE;
    if(status != B_OK) return status;
    // Works on the text alone, without asking the file system: "/usr/bin" gives "/usr", "/usr"
    // gives "/", and both "/" and a bare "name" give B_ENTRY_NOT_FOUND with parent left unchanged.
    std::string::size_type slash = path.rfind('/');
    if(slash == std::string::npos || path == "/") return B_ENTRY_NOT_FOUND;
    // Built in a separate string before parent is written, so a path may be given as its own
    // parent to walk upwards.
    std::string parent_path = slash == 0 ? std::string("/") : path.substr(0, slash);
    parent->path            = parent_path;
    parent->status          = B_OK;
    return B_OK;
}
