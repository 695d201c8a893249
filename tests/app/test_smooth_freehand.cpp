// The demonstration program as its user meets it: the smoothing, the
// freehand capture with its gap filling, the slider's pass count, and a
// whole session in a window under the offscreen video driver (press, drag,
// release, the slider, the arrow key, a new line, closing).
#include "smooth_freehand.h"
#include "kits_test.h"
#include "png_io.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using tuk::path_storage;

    struct point
    {
        double x, y;
    };

    path_storage make_path(const std::vector<point>& points)
    {
        path_storage path;
        for(size_t i = 0; i < points.size(); ++i)
        {
            if(i == 0)
                path.move_to(points[i].x, points[i].y);
            else
                path.line_to(points[i].x, points[i].y);
        }
        return path;
    }

    std::vector<point> points_of(const path_storage& path)
    {
        std::vector<point> points;
        for(unsigned i = 0; i < path.size(); ++i)
        {
            point p;
            path.vertex_at(i, &p.x, &p.y);
            points.push_back(p);
        }
        return points;
    }

    struct averaging_case
    {
        const char* name;
        std::vector<point> source;
        unsigned passes;
        std::vector<point> expected;
    };

    TEST(AveragePolyline, MeansOfEachPointAndItsNeighbours)
    {
        const averaging_case cases[] = {
            {"straight line, one pass", {{0, 0}, {10, 0}, {20, 0}}, 1, {{5, 0}, {10, 0}, {15, 0}}},
            {"peak, one pass", {{0, 0}, {10, 10}, {20, 0}}, 1, {{5, 5}, {10, 10.0 / 3.0}, {15, 5}}},
            {"four points, two passes",
             {{0, 0}, {10, 0}, {20, 0}, {30, 0}},
             2,
             {{7.5, 0}, {35.0 / 3.0, 0}, {55.0 / 3.0, 0}, {22.5, 0}}},
        };
        for(const averaging_case& c : cases)
        {
            SCOPED_TRACE(c.name);
            path_storage src = make_path(c.source);
            path_storage dst;
            tuk::average_polyline(src, dst, c.passes);
            std::vector<point> got = points_of(dst);
            ASSERT_EQ(got.size(), c.expected.size());
            for(size_t i = 0; i < got.size(); ++i)
            {
                EXPECT_NEAR(got[i].x, c.expected[i].x, 1e-12) << "vertex " << i;
                EXPECT_NEAR(got[i].y, c.expected[i].y, 1e-12) << "vertex " << i;
                EXPECT_EQ(dst.command_at(i), i == 0 ? tuk::cmd_move_to : tuk::cmd_line_to);
            }
        }
    }

    TEST(AveragePolyline, EachPassReadsOnlyThePreviousPass)
    {
        // Many passes over a zigzag: compare with a plain two-buffer version.
        std::vector<point> zigzag;
        for(int i = 0; i < 50; ++i) zigzag.push_back({i * 7.0, (i % 2) ? 13.0 : -5.0});
        path_storage src = make_path(zigzag), dst;
        tuk::average_polyline(src, dst, 30);

        std::vector<point> a = zigzag, b(a.size());
        for(int pass = 0; pass < 30; ++pass)
        {
            for(size_t i = 0; i < a.size(); ++i)
            {
                double sx = a[i].x, sy = a[i].y, k = 1;
                if(i > 0)
                {
                    sx += a[i - 1].x;
                    sy += a[i - 1].y;
                    k = 2;
                }
                if(i + 1 < a.size())
                {
                    sx += a[i + 1].x;
                    sy += a[i + 1].y;
                    k += 1;
                }
                b[i] = {sx / k, sy / k};
            }
            a.swap(b);
        }
        std::vector<point> got = points_of(dst);
        ASSERT_EQ(got.size(), a.size());
        for(size_t i = 0; i < a.size(); ++i)
        {
            EXPECT_DOUBLE_EQ(got[i].x, a[i].x);
            EXPECT_DOUBLE_EQ(got[i].y, a[i].y);
        }
    }

    TEST(AveragePolyline, ShortSourcesAndZeroPassesLeaveTheDestinationAlone)
    {
        const std::vector<point> sources[] = {{}, {{1, 2}}, {{1, 2}, {3, 4}}};
        for(const std::vector<point>& source : sources)
        {
            path_storage src = make_path(source);
            path_storage dst = make_path({{7, 7}, {8, 8}});
            tuk::average_polyline(src, dst, 5);
            EXPECT_EQ(dst.size(), 2u) << source.size() << " source vertices";
        }
        path_storage src = make_path({{0, 0}, {10, 0}, {20, 0}});
        path_storage dst = make_path({{7, 7}});
        tuk::average_polyline(src, dst, 0);
        ASSERT_EQ(dst.size(), 1u);
    }

    // An application set up as the program sets itself up, under a video
    // driver that shows nothing.
    struct offscreen_demo
    {
        offscreen_demo() : app((setenv("SDL_VIDEODRIVER", "offscreen", 1), tuk::pf_bgr24), true)
        {
            tuk::prepare_demo(app);
        }
        tuk::the_application app;
    };

    struct capture_case
    {
        const char* name;
        double start_x;               // the last vertex, at y = 100
        int target_x;                 // where the pointer moves, at y = 100
        std::vector<double> appended; // x of the vertices the move appends
    };

    TEST(FreehandCapture, LongJumpsAreFilledTenUnitsApart)
    {
        const capture_case cases[] = {
            {"jump of 25", 100.0, 125, {100, 110, 120, 125}},
            {"jump of exactly 10", 100.0, 110, {110}},
            {"jump of 10.1", 99.9, 110, {99.9, 110}},
            {"jump of 10.5", 99.5, 110, {99.5, 109.5, 110}},
        };
        offscreen_demo demo;
        ASSERT_TRUE(demo.app.init(800, 400, tuk::window_flag_resizable));
        for(const capture_case& c : cases)
        {
            SCOPED_TRACE(c.name);
            path_storage& path = demo.app.path();
            path.remove_all();
            path.move_to(c.start_x, 100);
            demo.app.on_mouse_move(c.target_x, 100, tuk::input_mouse_left);

            std::vector<point> got = points_of(path);
            ASSERT_EQ(got.size(), c.appended.size() + 1);
            for(size_t i = 0; i < c.appended.size(); ++i)
            {
                EXPECT_NEAR(got[i + 1].x, c.appended[i], 1e-9) << "vertex " << i + 1;
                EXPECT_EQ(got[i + 1].y, 100.0);
            }
            EXPECT_EQ(got.back().x, c.target_x); // the exact position ends every move
        }
    }

    TEST(FreehandCapture, PressStartsANewLineOnlyWithThePrimaryButton)
    {
        offscreen_demo demo;
        ASSERT_TRUE(demo.app.init(800, 400, tuk::window_flag_resizable));
        path_storage& path = demo.app.path();

        // A move with the button held but no press seen appends one line_to.
        demo.app.on_mouse_move(50, 60, tuk::input_mouse_left);
        ASSERT_EQ(path.size(), 1u);
        EXPECT_EQ(path.command_at(0), tuk::cmd_line_to);

        demo.app.on_mouse_button_down(200, 100, tuk::input_mouse_left);
        demo.app.on_mouse_move(205, 100, tuk::input_mouse_left);
        ASSERT_EQ(path.size(), 2u);
        EXPECT_EQ(path.command_at(0), tuk::cmd_move_to);

        // The secondary button neither starts nor extends a line.
        demo.app.on_mouse_button_down(300, 300, tuk::input_mouse_right);
        demo.app.on_mouse_move(310, 300, tuk::input_mouse_right);
        demo.app.on_mouse_button_up(310, 300, 0);
        EXPECT_EQ(path.size(), 2u);
    }

    TEST(DegreeSlider, PassesTruncateWhileTheLabelRounds)
    {
        offscreen_demo demo;
        tuk::slider_ctrl<tuk::rgba8>& slider = demo.app.slider();
        EXPECT_EQ(demo.app.passes(), 10u);

        // The label is path 2; its outline depends only on the text.
        auto label_outline = [&](double value)
        {
            slider.value(value);
            slider.rewind(2);
            std::vector<double> outline;
            double x, y;
            while(!tuk::is_stop_cmd(slider.vertex(&x, &y)))
            {
                outline.push_back(x);
                outline.push_back(y);
            }
            return outline;
        };
        std::vector<double> eleven = label_outline(11.0);
        std::vector<double> ten    = label_outline(10.0);
        std::vector<double> shown  = label_outline(10.6);
        EXPECT_NEAR(slider.value(), 10.6, 1e-12);
        EXPECT_EQ(demo.app.passes(), 10u);
        EXPECT_EQ(shown, eleven);
        EXPECT_NE(shown, ten);
    }

    // ---- A whole session in a window ---------------------------------------

    struct rgb
    {
        int r, g, b;
    };

    rgb pixel_at(const kits_test::frame& f, int x, int y)
    {
        const unsigned char* p = f.pixel(x, y); // B, G, R, X
        return {p[2], p[1], p[0]};
    }

    bool near(rgb a, rgb b, int tolerance)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }

    // The curve's (204, 0, 0) at alpha 102 over white.
    const rgb red_over_white    = {234, 153, 153};
    const rgb slider_background = {255, 230, 204};

    // Window y (down) of the drag at window x.
    int drag_y(int x) { return int(200 + 80 * std::sin((x - 100) / 60.0)); }

    int count_pixels(const kits_test::frame& f, int x1, int y1, int x2, int y2, bool (*test)(rgb))
    {
        int n = 0;
        for(int y = y1; y <= y2; ++y)
            for(int x = x1; x <= x2; ++x)
                if(test(pixel_at(f, x, y))) ++n;
        return n;
    }

    bool is_curve_red(rgb p) { return near(p, red_over_white, 3); }
    bool is_dark(rgb p) { return p.r + p.g + p.b < 200; }
    bool is_pointer_red(rgb p) { return p.r > 180 && p.g < 120 && p.b < 120; }
    // The thin line alone over white: (0, 128, 178) at part coverage.
    bool is_thin_line(rgb p) { return p.b > p.r + 10 && p.r < 250; }

    double pointer_centre_x(const kits_test::frame& f)
    {
        double sum = 0;
        int n      = 0;
        for(int y = f.height - 16; y < f.height; ++y)
            for(int x = 0; x < 350; ++x)
                if(is_pointer_red(pixel_at(f, x, y)))
                {
                    sum += x;
                    ++n;
                }
        return n ? sum / n : -1;
    }

    void save(const kits_test::frame& f, const std::string& name)
    {
        tuk_test::write_png(std::string(TUK_TEST_OUTPUT_DIR) + "/" + name, f.width, f.height,
                            [&](unsigned x, unsigned y, unsigned char* out)
                            {
                                const unsigned char* p = f.pixel(x, y);
                                out[0]                 = p[2];
                                out[1]                 = p[1];
                                out[2]                 = p[0];
                            });
    }

    TEST(DemoSession, DrawMoveTheSliderDrawAgainAndClose)
    {
        offscreen_demo demo;
        ASSERT_TRUE(demo.app.init(800, 400, tuk::window_flag_resizable));

        bool checked          = false;
        double pointer_before = -1, pointer_after = -1;
        double value_after                 = 0;
        unsigned path_size_after_new_press = 0;
        kits_test::frame drawn, moved, fresh;

        std::thread driver(
            [&]
            {
                kits_test::frame start;
                if(!kits_test::wait_for_frame(0, 30, &start))
                {
                    kits_test::close();
                    return;
                }

                kits_test::mouse_down(100, drag_y(100), kits_test::primary);
                for(int x = 100; x <= 700; x += 6) kits_test::mouse_move(x, drag_y(x), kits_test::primary);
                kits_test::mouse_up(700, drag_y(700), kits_test::primary);
                kits_test::sync();
                kits_test::last_frame(&drawn);
                pointer_before = pointer_centre_x(drawn);

                // The pointer's centre: x = 6 + 333 * 9 / 29, y = 8.5 (y up).
                kits_test::mouse_down(109, 400 - 1 - 8, kits_test::primary);
                kits_test::mouse_up(109, 400 - 1 - 8, kits_test::primary);
                kits_test::key(kits_test::key_right);
                kits_test::sync();
                kits_test::last_frame(&moved);
                pointer_after = pointer_centre_x(moved);
                value_after   = demo.app.slider().value();

                kits_test::mouse_down(600, 50, kits_test::primary);
                kits_test::mouse_up(600, 50, kits_test::primary);
                kits_test::sync();
                kits_test::last_frame(&fresh);
                path_size_after_new_press = demo.app.path().size();

                checked = true;
                kits_test::close();
            });
        int status = demo.app.run();
        driver.join();

        ASSERT_TRUE(checked);
        EXPECT_EQ(status, 0);
        save(drawn, "demo_drawn.png");

        ASSERT_EQ(drawn.width, 800);
        ASSERT_EQ(drawn.height, 400);
        EXPECT_TRUE(near(pixel_at(drawn, 700, 30), {255, 255, 255}, 0));
        EXPECT_TRUE(near(pixel_at(drawn, 3, 391), slider_background, 1));

        // Along the drag: the translucent red of the curve, and inside it the
        // thin line showing through; before the curve starts, the line alone.
        int red = 0, blended = 0;
        for(int x = 200; x <= 600; x += 10)
        {
            bool found_red = false, found_blend = false;
            for(int dy = -4; dy <= 4; ++dy)
            {
                rgb p = pixel_at(drawn, x, drag_y(x) + dy);
                found_red |= is_curve_red(p);
                found_blend |= p.r < red_over_white.r - 8 && p.r > p.g + 20;
            }
            red += found_red;
            blended += found_blend;
        }
        EXPECT_GE(red, 38) << "of 41 places along the drag";
        EXPECT_GE(blended, 30) << "of 41 places along the drag";
        EXPECT_GT(count_pixels(drawn, 90, 100, 110, 300, is_thin_line), 0);
        EXPECT_GT(count_pixels(drawn, 5, 387, 100, 396, is_dark), 10);

        // Arrow right after the press made the slider current: 0.5 % of the range.
        EXPECT_NEAR(value_after, 10.0 + 29.0 * 0.005, 1e-9);
        EXPECT_NEAR(pointer_after - pointer_before, 333.0 * 0.005, 0.6);

        // A press on empty space started a new line of one vertex: no curve.
        EXPECT_EQ(path_size_after_new_press, 1u);
        EXPECT_EQ(count_pixels(fresh, 0, 0, 799, 370, is_curve_red), 0);
        EXPECT_TRUE(near(pixel_at(fresh, 3, 391), slider_background, 1));
    }
}
