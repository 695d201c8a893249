// The dispatch rules: sequences of window-system events against the control
// offers and hook calls they must produce, arguments included. The events go
// through SDL's queue, the main thread, the window queue and the view.
//
// The window is 200 x 100 with flip_y, so a buffer point (x, y) is the window
// pixel (x, 99 - y). Control "c" covers x 100..150, y 40..60 of the buffer.
#include "platform_test_support.h"

using namespace platform_test;

namespace
{
    // Used both as the height passed to init and for the flip in inject. The two must agree, or
    // every injected y lands on another row than the expected strings name.
    const int window_height = 100;

    // The kind decides which fields of a step inject reads: the mouse kinds use x, y and buttons,
    // key uses special, the text and command kinds use characters, and the shift kinds use none.
    enum step_kind
    {
        press,
        release,
        move,
        key,
        text,
        command_key,
        command_key_with_text,
        shift_down,
        shift_up,
        shift_held
    };

    // One event to inject. kind comes first and has no default, so step{kind} sets it and leaves
    // the other fields at their defaults; the helpers below then fill in what that kind needs.
    struct step
    {
        step_kind kind;
        int x = 0, y = 0;             // buffer coordinates
        unsigned buttons         = 0; // button of a press or release, held buttons of a move
        kits_test::key_e special = kits_test::key_left;
        // Only the pointer is stored, so the text must outlive the step; the table passes string
        // literals. The command kinds send just the first character.
        const char* characters   = "";
    };

    step at(step_kind kind, int x, int y, unsigned buttons)
    {
        step s{kind};
        s.x       = x;
        s.y       = y;
        s.buttons = buttons;
        return s;
    }
    // Serves any key that has no text, not only the arrows: the table also passes enter, tab,
    // escape and the like.
    step arrow(kits_test::key_e k)
    {
        step s{key};
        s.special = k;
        return s;
    }
    step typed(const char* characters)
    {
        step s{text};
        s.characters = characters;
        return s;
    }
    step with_command(const char* characters)
    {
        step s{command_key};
        s.characters = characters;
        return s;
    }
    step with_command_and_text(const char* characters)
    {
        step s{command_key_with_text};
        s.characters = characters;
        return s;
    }
    // Meant for the three shift kinds, which need no further field. A mouse kind given here would
    // act at (0, 0) with no button.
    step modifier(step_kind kind) { return step{kind}; }

    void inject(const step& s)
    {
        // Turns a buffer row into a window row, counted from the other edge: y = 20 becomes 100 -
        // 1 - 20 = 79, and y = 0 becomes 99. Key steps compute it too but do not use it.
        int screen_y = window_height - 1 - s.y;
        switch(s.kind)
        {
            case press: kits_test::mouse_down(s.x, screen_y, s.buttons); break;
            case release: kits_test::mouse_up(s.x, screen_y, s.buttons); break;
            case move: kits_test::mouse_move(s.x, screen_y, s.buttons); break;
            case key: kits_test::key(s.special); break;
            case text: kits_test::text(s.characters); break;
            case command_key: kits_test::command_key(s.characters[0]); break;
            case command_key_with_text: kits_test::command_key_with_text(s.characters[0]); break;
            case shift_down: kits_test::modifier_down(kits_test::modifier_shift); break;
            case shift_up: kits_test::modifier_up(kits_test::modifier_shift); break;
            case shift_held: kits_test::modifier_held(kits_test::modifier_shift); break;
        }
    }

    // How a recording control answers when it is offered an event. The defaults describe a control
    // that accepts presses and arrows but ignores drags and releases; the functions below each
    // change one answer.
    struct control_setup
    {
        bool takes_press        = true;
        // When set, the release gives a ctrl_change between the control's c.up and the up hook.
        // Two such controls still give a single ctrl_change, after both c.up lines.
        bool changes_on_release = false;
        // When set, a move during a press on the control gives ctrl_change in place of the move
        // hook.
        bool takes_drag         = false;
        bool takes_arrows       = true;
    };

    // One row of the table: the controls to add, the events to inject and the complete log they
    // must leave.
    struct dispatch_case
    {
        // Also becomes the test's name, with other characters than letters and digits replaced by
        // underscores, so two rows must still differ after that replacement.
        const char* name;
        std::vector<control_setup> controls; // all over the same rectangle
        std::vector<step> steps;
        // Lines that start with "c." are offers to a control, the others are hook calls. The last
        // number of a hook line adds up flags: 1 primary, 2 secondary, 4 shift, 8 command, so
        // shift with a primary press gives 5. In c.move the last number tells only whether the
        // primary button counts as held. The digits of c.arrows stand for left, right, down and
        // up, so the right arrow is 0100. A key line holds the last pointer position, the key's
        // byte and the flags.
        std::vector<std::string> expected;
    };

    // Names the case in test listings instead of its bytes.
    void PrintTo(const dispatch_case& c, std::ostream* os) { *os << c.name; }

    const unsigned P = kits_test::primary;
    const unsigned S = kits_test::secondary;
    const unsigned T = kits_test::tertiary;

    const control_setup standard;
    // The offer is still logged as c.down, but no ctrl_change follows. On the control's rectangle
    // the press hook stays silent as well.
    control_setup declining()
    {
        control_setup c;
        c.takes_press = false;
        return c;
    }
    control_setup dragging()
    {
        control_setup c;
        c.takes_drag = true;
        return c;
    }
    control_setup releasing()
    {
        control_setup c;
        c.changes_on_release = true;
        return c;
    }
    // The arrow is still offered first, as c.arrows, and then goes on to on_key.
    control_setup deaf_to_arrows()
    {
        control_setup c;
        c.takes_arrows = false;
        return c;
    }

    // Builds the table. Offers come before the hook call for the same event, so the order of the
    // strings matters. Two rows are easy to confuse. After a single primary press, a move without
    // buttons first yields c.up and up at the move's own position, 15 25, and then the move. After
    // a press of both buttons the recorded value is 1 + 2 = 3, and the later move without buttons
    // still reports 3 with no release before it.
    std::vector<dispatch_case> cases()
    {
        return {
            {"primary press, drag and release beside the control",
             {standard},
             {at(press, 10, 20, P), at(move, 30, 20, P), at(release, 30, 20, P)},
             {"c.down 10 20 0", "down 10 20 1", "c.move 30 20 1", "move 30 20 1", "c.up 30 20 0",
              "up 30 20 0"}},
            {"secondary press, move and release skip the controls' press and release",
             {standard},
             {at(press, 10, 20, S), at(move, 30, 20, S), at(release, 30, 20, S)},
             {"down 10 20 2", "c.move 30 20 0", "move 30 20 2", "up 30 20 0"}},
            {"tertiary button alone calls no press or release hook",
             {standard},
             {at(press, 10, 20, T), at(move, 12, 20, T), at(release, 12, 20, T)},
             {"c.move 12 20 0", "move 12 20 0"}},
            {"a press the control takes reaches no hook; its release every hook",
             {standard},
             {at(press, 120, 50, P), at(release, 120, 50, P)},
             {"c.down 120 50 0", "ctrl_change", "c.up 120 50 0", "up 120 50 0"}},
            {"a press the control declines on its rectangle reaches no hook",
             {declining()},
             {at(press, 120, 50, P), at(release, 120, 50, P)},
             {"c.down 120 50 0", "c.up 120 50 0", "up 120 50 0"}},
            {"a drag on the control changes it and reaches no move hook",
             {dragging()},
             {at(press, 120, 50, P), at(move, 125, 50, P), at(release, 125, 50, P)},
             {"c.down 120 50 0", "ctrl_change", "c.move 125 50 1", "ctrl_change", "c.up 125 50 0",
              "up 125 50 0"}},
            {"a move over a control that declines it reaches no hook",
             {standard},
             {at(move, 120, 50, 0)},
             {"c.move 120 50 0"}},
            {"a release is offered to every control",
             {releasing(), releasing()},
             {at(press, 10, 20, P), at(release, 10, 20, P)},
             {"c.down 10 20 0", "c.down 10 20 0", "down 10 20 1", "c.up 10 20 0", "c.up 10 20 0",
              "ctrl_change", "up 10 20 0"}},
            {"both buttons: the second press is not offered, releases call nothing",
             {standard},
             {at(press, 10, 20, P), at(press, 10, 20, S), at(release, 10, 20, S), at(release, 10, 20, P),
              at(move, 11, 20, 0)},
             {"c.down 10 20 0", "down 10 20 1", "down 10 20 3",
              // The recorded buttons stay 3 until the next press.
              "c.move 11 20 1", "move 11 20 3"}},
            {"arrow keys go to the current control",
             {standard},
             {at(press, 120, 50, P), at(release, 120, 50, P), arrow(kits_test::key_right),
              arrow(kits_test::key_left), arrow(kits_test::key_up), arrow(kits_test::key_down)},
             {"c.down 120 50 0", "ctrl_change", "c.up 120 50 0", "up 120 50 0", "c.arrows 0100",
              "ctrl_change", "c.arrows 1000", "ctrl_change", "c.arrows 0001", "ctrl_change", "c.arrows 0010",
              "ctrl_change"}},
            {"arrow keys without a current control reach on_key",
             {standard},
             {at(move, 7, 8, 0), arrow(kits_test::key_left), arrow(kits_test::key_down)},
             {"c.move 7 8 0", "move 7 8 0", "key 7 8 28 0", "key 7 8 31 0"}},
            {"a press beside the controls ends the current control",
             {standard},
             {at(press, 120, 50, P), at(release, 120, 50, P), at(press, 10, 20, P), at(release, 10, 20, P),
              arrow(kits_test::key_right)},
             {"c.down 120 50 0", "ctrl_change", "c.up 120 50 0", "up 120 50 0", "c.down 10 20 0",
              "down 10 20 1", "c.up 10 20 0", "up 10 20 0", "key 10 20 29 0"}},
            {"an arrow the current control does not take reaches on_key",
             {deaf_to_arrows()},
             {at(press, 120, 50, P), at(release, 120, 50, P), arrow(kits_test::key_up)},
             {"c.down 120 50 0", "ctrl_change", "c.up 120 50 0", "up 120 50 0", "c.arrows 0001",
              "key 120 50 30 0"}},
            {"other keys arrive as the first byte of their text",
             {},
             {at(move, 3, 4, 0), typed("a"), modifier(shift_down), typed("A"), modifier(shift_up), typed(" "),
              typed("\xC3\xA9"), with_command("s")},
             {"move 3 4 0", "key 3 4 97 0", "key 3 4 65 4", "key 3 4 32 0", "key 3 4 195 0",
              "key 3 4 115 8"}},
            {"a command key whose text also arrives (digits on X11) reaches on_key once",
             {},
             {with_command_and_text("1"), with_command_and_text("/"), with_command("s"), typed("1")},
             {"key 0 0 49 8", "key 0 0 47 8", "key 0 0 115 8", "key 0 0 49 0"}},
            {"keys without text get their fixed bytes",
             {},
             {arrow(kits_test::key_enter), arrow(kits_test::key_backspace), arrow(kits_test::key_tab),
              arrow(kits_test::key_escape), arrow(kits_test::key_delete), arrow(kits_test::key_home),
              arrow(kits_test::key_end), arrow(kits_test::key_page_up), arrow(kits_test::key_page_down),
              arrow(kits_test::key_insert)},
             {"key 0 0 10 0", "key 0 0 8 0", "key 0 0 9 0", "key 0 0 27 0", "key 0 0 127 0", "key 0 0 1 0",
              "key 0 0 4 0", "key 0 0 11 0", "key 0 0 12 0", "key 0 0 5 0"}},
            {"a move without buttons after a missed release releases first",
             {standard},
             {at(press, 10, 20, P), at(move, 15, 25, 0)},
             {"c.down 10 20 0", "down 10 20 1", "c.up 15 25 0", "up 15 25 0", "c.move 15 25 0",
              "move 15 25 0"}},
            {"a key takes the modifiers its event carries, also one held before the window had the focus",
             {},
             {at(move, 3, 4, 0), modifier(shift_held), typed("A"), modifier(shift_up), typed("a")},
             {"move 3 4 0", "key 3 4 65 4", "key 3 4 97 0"}},
            {"modifier keys are in the flags of mouse hooks",
             {},
             {modifier(shift_down), at(press, 10, 20, P), at(release, 10, 20, P), modifier(shift_up),
              at(press, 11, 20, P)},
             {"down 10 20 5", "up 10 20 4", "down 11 20 1"}},
        };
    }

    class ShellDispatch : public ::testing::TestWithParam<dispatch_case>
    {
    protected:
        // The driver has to be chosen before the test body calls init, which opens the window.
        void SetUp() override { use_offscreen_driver(); }
    };
}

// Sets up the controls of the row, injects its steps while the program runs and compares the whole
// log. The controls are declared after app and so are destroyed before it.
TEST_P(ShellDispatch, EventsProduceTheseCalls)
{
    const dispatch_case& c = GetParam();
    recording_app app;
    std::vector<std::unique_ptr<recording_ctrl>> controls;
    for(const control_setup& setup : c.controls)
    {
        // Each control is allocated by itself, so its address stays the same while the vector
        // grows. All share the name "c" and one rectangle, so their log lines cannot be told
        // apart, only counted.
        controls.emplace_back(new recording_ctrl("c", app.log, 100, 40, 150, 60));
        controls.back()->takes_press        = setup.takes_press;
        controls.back()->changes_on_release = setup.changes_on_release;
        controls.back()->takes_drag         = setup.takes_drag;
        controls.back()->takes_arrows       = setup.takes_arrows;
        app.add_ctrl(*controls.back());
    }
    ASSERT_TRUE(app.init(200, window_height, 0));
    // Discards what was recorded up to here, so that the comparison starts with the first step.
    app.log.take();
    std::vector<std::string> log;
    EXPECT_EQ(run_with_driver(app,
                              [&]
                              {
                                  for(const step& s : c.steps) inject(s);
                                  // Waits for the injected events to be dealt with before the log
                                  // is read; otherwise the last calls could be missing. A failed
                                  // ASSERT leaves only the lambda, so log stays empty and the
                                  // comparison below fails too.
                                  ASSERT_TRUE(kits_test::sync());
                                  log = app.log.take();
                              }),
              0);
    // Compares complete sequences, so an additional, missing or reordered call fails the row.
    EXPECT_EQ(log, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, ShellDispatch, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<dispatch_case>& info)
                         {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // no duplicates. "press, drag" becomes "press__drag", since the comma
                             // and the space each give an underscore.
                             std::string name;
                             for(const char* p = info.param.name; *p; ++p)
                             {
                                 // The cast is needed because isalnum is undefined for negative
                                 // char values.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Checks both sides of the limit: the last control is still scaled with the window, yet it gets no
// offer of a press. Being a plain TEST without the fixture, it selects the offscreen driver
// itself.
TEST(ShellControls, A65thControlIsNotRegisteredButFollowsTheResizeMatrix)
{
    use_offscreen_driver();
    recording_app app;
    std::vector<std::unique_ptr<recording_ctrl>> controls;
    for(int i = 0; i < 65; ++i)
    {
        // Indices 0 to 63 log as "c" and index 64 as "extra", so an offer to the last one would
        // show up in the log under its own name.
        controls.emplace_back(new recording_ctrl(i < 64 ? "c" : "extra", app.log, 0, 0, 1, 1));
        app.add_ctrl(*controls.back());
    }
    // Before init the initial size is 10 x 10: a 20 x 20 window doubles.
    app.trans_affine_resizing(20, 20);
    // Passed by pointer and changed in place: (1, 1) scaled by 20 / 10 gives (2, 2), which a
    // double holds exactly, so EXPECT_EQ is enough.
    double x = 1, y = 1;
    controls[64]->to_window_xy(&x, &y);
    EXPECT_EQ(x, 2.0);
    EXPECT_EQ(y, 2.0);

    ASSERT_TRUE(app.init(200, window_height, 0));
    app.log.take();
    std::vector<std::string> log;
    run_with_driver(app,
                    [&]
                    {
                        // The point lies outside the 1 x 1 rectangles, so no control takes the
                        // press and the offer passes through all registered ones before it reaches
                        // the hook.
                        inject(at(press, 50, 50, P));
                        ASSERT_TRUE(kits_test::sync());
                        log = app.log.take();
                    });
    // 64 equal offers followed by one hook call. A 65th offer, under whatever name, would break
    // the match.
    std::vector<std::string> expected(64, "c.down 50 50 0");
    expected.push_back("down 50 50 1");
    EXPECT_EQ(log, expected);
}
