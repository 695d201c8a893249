// The control list's event offering rules and the control coordinate
// mappings, through a recording control.
#include "tuk_ctrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
    // A control over a rectangle that records every event it is offered and
    // answers with preset results.
    class recording_ctrl : public tuk::ctrl
    {
    public:
        // The string belongs to the caller and must outlive the control. Several controls can
        // share one, which then shows the order of offers across them.
        recording_ctrl(std::string* log, char name, double x1, double y1, double x2, double y2,
                       bool answer = false, bool flip = false) :
                tuk::ctrl(x1, y1, x2, y2, flip),
                log(log), name(name), answer(answer)
        {
        }

        // Takes the window point back to control coordinates in the local copies of x and y, then
        // tests it with the edges included. Nothing is logged, so the log tells offered events
        // from hit tests.
        bool in_rect(double x, double y) const override
        {
            from_window_xy(&x, &y);
            return x >= x1 && x <= x2 && y >= y1 && y <= y2;
        }
        bool on_mouse_button_down(double x, double y) override { return note('d', x, y); }
        bool on_mouse_button_up(double x, double y) override { return note('u', x, y); }
        bool on_mouse_move(double x, double y, bool button) override
        {
            return note(button ? 'M' : 'm', x, y);
        }
        // Adds five characters: the name, then left, right, down and up in parameter order, so
        // left and up on control c give "cL--U".
        bool on_arrow_keys(bool left, bool right, bool down, bool up) override
        {
            *log += name;
            *log += left ? 'L' : '-';
            *log += right ? 'R' : '-';
            *log += down ? 'D' : '-';
            *log += up ? 'U' : '-';
            return answer;
        }

        using tuk::ctrl::from_window_xy;
        using tuk::ctrl::to_window_xy;

        std::string* log;
        char name;
        bool answer;
        double last_x = 0, last_y = 0; // the point of the last mouse event offered

    private:
        // Adds two characters, the name and the event letter, and keeps the point as received,
        // without the mapping that in_rect applies.
        bool note(char event, double x, double y)
        {
            *log += name;
            *log += event;
            last_x = x;
            last_y = y;
            return answer;
        }
    };

    struct ThreeControls : ::testing::Test
    {
        std::string log;
        // a and b overlap on 5 .. 10; c answers true to everything.
        recording_ctrl a{&log, 'a', 0, 0, 10, 10, false};
        recording_ctrl b{&log, 'b', 5, 0, 20, 10, true};
        recording_ctrl c{&log, 'c', 30, 0, 40, 10, true};
        tuk::ctrl_array controls;

        // The order of appending sets both the index (a is 0, b is 1, c is 2) and the order in
        // which events are offered.
        void SetUp() override
        {
            controls.append(a);
            controls.append(b);
            controls.append(c);
        }
    };
}

TEST_F(ThreeControls, presses_and_moves_stop_at_the_first_taker)
{
    // The point (1, 1) lies in a's rectangle alone, yet b takes the event: presses and moves are
    // offered without a hit test. a declines, b accepts, and c is not asked.
    EXPECT_TRUE(controls.on_mouse_button_down(1, 1));
    EXPECT_EQ(log, "adbd");
    log.clear();
    EXPECT_TRUE(controls.on_mouse_move(1, 1, true));
    EXPECT_EQ(log, "aMbM");
}

// Each control is offered the window point itself, x and y in their places.
TEST_F(ThreeControls, events_carry_the_window_point)
{
    const struct
    {
        const char* name;
        bool (tuk::ctrl_array::*offer)(double, double);
    } events[] = {{"press", &tuk::ctrl_array::on_mouse_button_down},
                  {"release", &tuk::ctrl_array::on_mouse_button_up}};
    for(const auto& e : events)
    {
        // Cleared so that the point left by the press cannot pass for the point of the release.
        a.last_x = a.last_y = b.last_x = b.last_y = 0;
        (controls.*e.offer)(7, 3);
        EXPECT_EQ(a.last_x, 7) << e.name;
        EXPECT_EQ(a.last_y, 3) << e.name;
        EXPECT_EQ(b.last_x, 7) << e.name;
        EXPECT_EQ(b.last_y, 3) << e.name;
    }
    // A move takes a third argument and does not fit the table's member pointer type, so it is
    // checked apart.
    controls.on_mouse_move(6, 2, true);
    EXPECT_EQ(b.last_x, 6);
    EXPECT_EQ(b.last_y, 2);
}

TEST_F(ThreeControls, releases_reach_every_control)
{
    // b already answers true, but c must still hear the release. The result is true when a control
    // accepted and false when, as below, both decline.
    EXPECT_TRUE(controls.on_mouse_button_up(1, 1));
    EXPECT_EQ(log, "aubucu");

    tuk::ctrl_array decliners;
    std::string quiet;
    recording_ctrl x{&quiet, 'x', 0, 0, 1, 1}, y{&quiet, 'y', 0, 0, 1, 1};
    decliners.append(x);
    decliners.append(y);
    EXPECT_FALSE(decliners.on_mouse_button_up(0, 0));
    EXPECT_FALSE(decliners.on_mouse_button_down(0, 0));
    EXPECT_FALSE(decliners.on_mouse_move(0, 0, false));
    EXPECT_EQ(quiet, "xuyuxdydxmym");
}

TEST_F(ThreeControls, arrow_keys_go_to_the_current_control_only)
{
    EXPECT_FALSE(controls.on_arrow_keys(false, true, false, false)); // none current
    EXPECT_EQ(log, "");
    EXPECT_TRUE(controls.select_at(35, 5));
    EXPECT_EQ(controls.current_index(), 2);
    EXPECT_TRUE(controls.on_arrow_keys(true, false, false, true));
    EXPECT_EQ(log, "cL--U");
    log.clear();
    EXPECT_TRUE(controls.select_at(2, 2));
    // b and c would accept, so the false result shows that a refusal by the current control is not
    // passed on to the others.
    EXPECT_FALSE(controls.on_arrow_keys(false, false, true, false)); // a declines
    EXPECT_EQ(log, "a--D-");
}

TEST_F(ThreeControls, select_at_reports_changes_of_the_current_control)
{
    // The steps run in order on one array: each expectation depends on the current control left by
    // the step before.
    const struct
    {
        double x, y;
        bool changed;
        int current;
    } steps[] = {
        {50, 5, false, -1},                                      // empty space, none current
        {7, 5, true, 0},                                         // overlap: the first registered wins
        {8, 5, false, 0},                                        // the current control's own rectangle
        {15, 5, true, 1},   {35, 5, true, 2}, {50, 5, true, -1}, // empty space clears the current control
        {50, 5, false, -1},
    };
    for(const auto& s : steps)
    {
        // The result reports a change, not a hit: (8, 5) lies in a but gives false, while (50, 5)
        // hits nothing and gives true when it clears c.
        EXPECT_EQ(controls.select_at(s.x, s.y), s.changed) << s.x;
        EXPECT_EQ(controls.current_index(), s.current) << s.x;
    }
    EXPECT_TRUE(controls.in_rect(35, 5));
    EXPECT_FALSE(controls.in_rect(25, 5));
    EXPECT_EQ(log, ""); // hit tests offer no events
}

TEST(CtrlArray, holds_at_most_ctrl_capacity_controls)
{
    std::string log;
    std::vector<recording_ctrl> many;
    many.reserve(tuk::ctrl_capacity + 1);
    for(unsigned i = 0; i <= tuk::ctrl_capacity; ++i) many.emplace_back(&log, 'n', 0, 0, 1, 1);
    many.back().name = 'X';
    tuk::ctrl_array controls;
    // The array refers to the controls themselves, as the address comparison below shows, so the
    // vector must not reallocate from here on. The one append beyond the capacity is ignored.
    for(auto& c : many) controls.append(c);
    EXPECT_EQ(controls.count(), tuk::ctrl_capacity);
    EXPECT_EQ(&controls[tuk::ctrl_capacity - 1], &many[tuk::ctrl_capacity - 1]);
    controls.on_mouse_button_up(0, 0);
    EXPECT_EQ(log.size(), 2 * tuk::ctrl_capacity);
    EXPECT_EQ(log.find('X'), std::string::npos); // the 65th hears nothing
}

TEST(CtrlMapping, mirror_comes_before_the_matrix)
{
    std::string log;
    recording_ctrl c(&log, 'c', 0, 0, 100, 10, false, true);
    // The mirror maps y to 0 + 10 - 2 = 8 and the matrix adds 100, giving 108. In the other order
    // 2 would become 102 and then -92. The way back undoes the matrix first: 108, 8, 2.
    const tuk::trans_affine m = tuk::affine_translation(0, 100);
    c.set_matrix(m);
    double x = 3, y = 2;
    c.to_window_xy(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 108); // mirrored to 8 inside 0 .. 10, then moved up
    c.from_window_xy(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 2);

    // Without a matrix only the mirror acts; the matrix is read at each use.
    recording_ctrl plain(&log, 'p', 0, 5, 10, 15, false, true);
    x = 1;
    y = 6;
    plain.to_window_xy(&x, &y);
    EXPECT_EQ(y, 14);
    tuk::trans_affine live;
    plain.set_matrix(live);
    // The control holds on to live itself, not to a copy, so this later assignment takes effect: y
    // = 6 is mirrored to 5 + 15 - 6 = 14, then doubled to 28. A matrix must therefore outlive its
    // use by the control.
    live = tuk::affine_scaling(2, 2);
    x    = 1;
    y    = 6;
    plain.to_window_xy(&x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 28);
}

TEST(CtrlMapping, from_window_undoes_to_window)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coef(-3, 3), point(-500, 500);
    std::string log;
    for(bool flip : {false, true})
    {
        recording_ctrl c(&log, 'c', 5, 5, 340, 12, false, flip);
        for(int i = 0; i < 200; ++i)
        {
            const tuk::trans_affine m(coef(rng), coef(rng), coef(rng), coef(rng), point(rng), point(rng));
            // A matrix with a determinant near zero has no usable inverse, and rounding errors
            // would grow beyond the tolerance below.
            if(std::fabs(m.a * m.d - m.b * m.c) < 0.1) continue;
            c.set_matrix(m);
            const double px = point(rng), py = point(rng);
            double x = px, y = py;
            c.to_window_xy(&x, &y);
            c.from_window_xy(&x, &y);
            EXPECT_NEAR(x, px, 1e-9);
            EXPECT_NEAR(y, py, 1e-9);
        }
    }
}
