// The kits' synchronous send: BMessenger::SendMessage with a reply waits
// until the target has handled the message, refuses to wait for the
// caller's own looper, and gives up when its time runs out. Loopers alone,
// without an application or a window system.
#include "kits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    const uint32 msg_work = 0x74776B31u;
    const uint32 msg_self = 0x74736C66u;

    // Handles msg_work slowly; msg_self sends to itself synchronously.
    class slow_looper : public BLooper
    {
    public:
        slow_looper() : BLooper("slow") {}
        ~slow_looper() override
        {
            Unregister();
            StopThread();
        }

        void MessageReceived(BMessage* message) override
        {
            if(message->what == msg_work)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
                ++handled;
                return;
            }
            if(message->what == msg_self)
            {
                BMessage inner(msg_work);
                BMessage reply;
                self_status = BMessenger(this).SendMessage(&inner, &reply, 1000000);
                ++handled;
            }
        }

        int delay_ms = 50;
        std::atomic<int> handled{0};
        std::atomic<status_t> self_status{B_OK};
    };
}

TEST(KitsMessages, SendWithReplyReturnsOnceTheMessageIsHandled)
{
    slow_looper looper;
    looper.Run();
    BMessage work(msg_work);
    BMessage reply;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(BMessenger(&looper).SendMessage(&work, &reply), B_OK);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(looper.handled.load(), 1);
    EXPECT_GE(seconds, 0.045);
    EXPECT_EQ(reply.what, uint32(B_NO_REPLY));
}

TEST(KitsMessages, SendWithReplyToTheCallersOwnLooperIsRefused)
{
    slow_looper looper;
    looper.Run();
    BMessage self(msg_self);
    BMessage reply;
    ASSERT_EQ(BMessenger(&looper).SendMessage(&self, &reply), B_OK);
    EXPECT_EQ(looper.self_status.load(), B_NOT_ALLOWED);
}

TEST(KitsMessages, SendWithReplyGivesUpWhenItsTimeRunsOut)
{
    slow_looper looper;
    looper.delay_ms = 300;
    looper.Run();
    BMessage work(msg_work);
    BMessage reply;
    EXPECT_EQ(BMessenger(&looper).SendMessage(&work, &reply, 20000), B_TIMED_OUT);
    EXPECT_EQ(looper.handled.load(), 0);
    // The message is still handled; the sender no longer waits for it.
    EXPECT_EQ(BMessenger(&looper).SendMessage(&work, &reply), B_OK);
    EXPECT_EQ(looper.handled.load(), 2);
}

TEST(KitsMessages, SendToALooperThatIsGoneFails)
{
    BMessenger messenger;
    {
        slow_looper looper;
        messenger = BMessenger(&looper);
        EXPECT_TRUE(messenger.IsValid());
    }
    BMessage work(msg_work);
    BMessage reply;
    EXPECT_FALSE(messenger.IsValid());
    EXPECT_EQ(messenger.SendMessage(&work, &reply), B_BAD_VALUE);
}
