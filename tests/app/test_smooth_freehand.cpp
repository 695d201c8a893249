// The demonstration program as its user meets it: the smoothing, the
// freehand capture with its gap filling, the slider's pass count, and a
// whole session in a window under the offscreen video driver (press, drag,
// release, the slider, the arrow key, a new line, closing).
#include "smooth_freehand.h"
#include "kits_test.h"
#include "png_io.h"

#include <gtest/gtest.h>

#include <algorithm>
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

    // The demo smooths every pass in place and reads the result through a
    // polyline_source: the points must be bit for bit those of passes that
    // each read a separate copy of the previous one, and the source must
    // hand them out as a path of them would.
    TEST(SmoothPolyline, InPlacePassesGiveExactlyTheTwoBufferPoints)
    {
        std::vector<point> line;
        for(int i = 0; i < 41; ++i) line.push_back({i * 7.25 - 3.0, (i % 3) ? 13.5 - i * 0.125 : -5.0});
        path_storage src = make_path(line);
        tuk::pod_deque<tuk::point_type, 6> points;
        for(unsigned passes : {1u, 2u, 7u, 30u})
        {
            SCOPED_TRACE(passes);
            std::vector<point> a = line, b(a.size());
            for(unsigned pass = 0; pass < passes; ++pass)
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
            tuk::smooth_polyline(src, passes, points);
            ASSERT_EQ(points.size(), a.size());
            for(size_t i = 0; i < a.size(); ++i)
            {
                EXPECT_EQ(points[unsigned(i)].x, a[i].x) << i;
                EXPECT_EQ(points[unsigned(i)].y, a[i].y) << i;
            }

            // The source, read twice: rewinding starts it again.
            tuk::polyline_source source(points);
            for(int round = 0; round < 2; ++round)
            {
                source.rewind(0);
                double x = 0, y = 0;
                for(size_t i = 0; i < a.size(); ++i)
                {
                    EXPECT_EQ(source.vertex(&x, &y), i == 0 ? tuk::cmd_move_to : tuk::cmd_line_to);
                    EXPECT_EQ(x, a[i].x);
                    EXPECT_EQ(y, a[i].y);
                }
                EXPECT_EQ(source.vertex(&x, &y), tuk::cmd_stop);
                EXPECT_EQ(source.vertex(&x, &y), tuk::cmd_stop);
            }

            // The same points as average_polyline puts in a path.
            path_storage dst;
            tuk::average_polyline(src, dst, passes);
            const std::vector<point> got = points_of(dst);
            ASSERT_EQ(got.size(), a.size());
            for(size_t i = 0; i < a.size(); ++i)
            {
                EXPECT_EQ(got[i].x, a[i].x);
                EXPECT_EQ(got[i].y, a[i].y);
            }
        }

        // A short source or no passes leaves no points, whatever was there.
        path_storage two = make_path({{1, 2}, {3, 4}});
        tuk::smooth_polyline(two, 5, points);
        EXPECT_EQ(points.size(), 0u);
        tuk::smooth_polyline(src, 30, points);
        tuk::smooth_polyline(src, 0, points);
        EXPECT_EQ(points.size(), 0u);
        tuk::polyline_source empty(points);
        double x, y;
        empty.rewind(0);
        EXPECT_EQ(empty.vertex(&x, &y), tuk::cmd_stop);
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

    // A jump up and to the right by (15, 20), 25 long: its length counts both
    // axes, and the fillers lie on the line to the new position, 10 apart
    // (a length of one axis alone, or of dx twice, places them elsewhere).
    TEST(FreehandCapture, DiagonalJumpsAreFilledAlongTheLine)
    {
        offscreen_demo demo;
        ASSERT_TRUE(demo.app.init(800, 400, tuk::window_flag_resizable));
        path_storage& path = demo.app.path();
        path.remove_all();
        path.move_to(100, 100);
        demo.app.on_mouse_move(115, 120, tuk::input_mouse_left);
        const std::vector<point> got = points_of(path);
        const double expected[][2]   = {{100, 100}, {100, 100}, {106, 108}, {112, 116}, {115, 120}};
        ASSERT_EQ(got.size(), 5u);
        for(size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR(got[i].x, expected[i][0], 1e-9) << "vertex " << i;
            EXPECT_NEAR(got[i].y, expected[i][1], 1e-9) << "vertex " << i;
        }
    }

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

    // ---- The drawing as its user sees it ------------------------------------
    //
    // The frame the window shows after the demo drew `path` at the slider's
    // `degree`, read as R, G, B with y up (the demo's own coordinates).
    struct shown_frame
    {
        kits_test::frame f;
        rgb at(int x, int y) const { return pixel_at(f, x, f.height - 1 - y); }
    };

    shown_frame draw_and_show(const std::vector<point>& path, double degree)
    {
        offscreen_demo demo;
        demo.app.slider().value(degree);
        shown_frame out;
        if(!demo.app.init(800, 400, tuk::window_flag_resizable)) return out;
        path_storage& drawn = demo.app.path();
        for(size_t i = 0; i < path.size(); ++i)
        {
            if(i == 0)
                drawn.move_to(path[i].x, path[i].y);
            else
                drawn.line_to(path[i].x, path[i].y);
        }
        std::thread driver(
            [&]
            {
                kits_test::wait_for_frame(0, 30, &out.f);
                kits_test::close();
            });
        demo.app.run();
        driver.join();
        return out;
    }

    // A straight stretch along y = 200 from x = 100 to 400, vertices 10 apart.
    std::vector<point> straight_path()
    {
        std::vector<point> p;
        for(int x = 100; x <= 400; x += 10) p.push_back({double(x), 200});
        return p;
    }

    bool is_white(rgb p) { return p.r == 255 && p.g == 255 && p.b == 255; }
    bool same(rgb a, rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

    // Across a straight stretch the curve is 6 pixels wide, centred on the
    // line: rows 197 to 202 are covered whole, in the curve's colour over
    // white (the thin line shows through in rows 199 and 200), and the rows
    // beside them are white.
    TEST(DemoDrawing, TheCurveIsSixPixelsAcrossAStraightStretch)
    {
        const shown_frame shown = draw_and_show(straight_path(), 10);
        ASSERT_EQ(shown.f.width, 800);
        for(int x = 200; x <= 300; x += 20)
        {
            SCOPED_TRACE(x);
            for(int y : {197, 198, 201, 202})
                EXPECT_TRUE(same(shown.at(x, y), red_over_white)) << "row " << y;
            EXPECT_TRUE(is_white(shown.at(x, 196)));
            EXPECT_TRUE(is_white(shown.at(x, 203)));
        }
    }

    // The curve's ends are round: they reach half its width, 3 pixels, past
    // the last point of the smoothed line (where the interpolating curve
    // ends), in every direction. A pixel 0 to 2 past the end and 1 to 2
    // above the axis lies within 2.83 of the end: inside the round end, and
    // outside a butt end.
    TEST(DemoDrawing, RoundEndsReachThreePixelsPastTheLastPoint)
    {
        const std::vector<point> input = straight_path();
        const shown_frame shown        = draw_and_show(input, 10);
        path_storage raw               = make_path(input), smoothed;
        tuk::average_polyline(raw, smoothed, 10);
        std::vector<point> ends = points_of(smoothed);
        ASSERT_FALSE(ends.empty());
        const double first = ends.front().x, last = ends.back().x;
        ASSERT_NEAR(ends.back().y, 200, 1e-9);

        const int after = int(std::ceil(last)), before = int(std::floor(first)) - 1;
        ASSERT_LE(after + 1 - last, 2.0);
        EXPECT_TRUE(same(shown.at(after, 201), red_over_white)) << "just past the right end";
        EXPECT_TRUE(same(shown.at(before, 201), red_over_white)) << "just before the left end";
        EXPECT_TRUE(same(shown.at(after, 198), red_over_white));
        // Beyond 3 pixels: white above and below the thin line.
        EXPECT_TRUE(is_white(shown.at(int(std::ceil(last + 3)), 201)));
        EXPECT_TRUE(is_white(shown.at(int(std::floor(first - 3)) - 1, 201)));
        EXPECT_TRUE(is_white(shown.at(int(std::floor(last)), 204)));
    }

    // Where the curve does not reach (past its shortened ends) the raw line
    // shows alone: 0.3 wide on y = 200, so rows 199 and 200 each hold 0.15
    // of its colour (0, 128, 178) and every other row is white. Summed down
    // a column, the coverage seen in the red channel is 0.3.
    TEST(DemoDrawing, TheRawLineIsAThinLineOfPartCoverage)
    {
        const shown_frame shown = draw_and_show(straight_path(), 30);
        path_storage raw        = make_path(straight_path()), smoothed;
        tuk::average_polyline(raw, smoothed, 30);
        const double curve_start = points_of(smoothed).front().x;
        ASSERT_GT(curve_start, 110.0);
        for(int x = 101; x < int(curve_start) - 5; x += 2)
        {
            SCOPED_TRACE(x);
            double coverage = 0;
            for(int y = 190; y <= 210; ++y)
            {
                const rgb p = shown.at(x, y);
                if(y != 199 && y != 200)
                {
                    EXPECT_TRUE(is_white(p)) << "row " << y;
                    continue;
                }
                EXPECT_TRUE(p.b > p.g && p.g > p.r) << "row " << y << ": the line's blue-green";
                coverage += (255 - p.r) / 255.0;
            }
            EXPECT_NEAR(coverage, 0.3, 0.02);
        }
    }

    // The slider's degree is the number of smoothing passes: the curve
    // drawn over a zigzag (20 up and down over 8 vertices) flattens as the
    // degree grows. Its height across the zigzag, measured in the picture,
    // shrinks from degree 1 to 10 to 30.
    TEST(DemoDrawing, SmoothingGrowsWithTheSlider)
    {
        std::vector<point> zigzag;
        const double wave[8] = {0, 10, 20, 10, 0, -10, -20, -10};
        for(int i = 0; i <= 48; ++i) zigzag.push_back({150.0 + 10 * i, 200 + wave[i % 8]});
        auto curve_height = [&](double degree)
        {
            const shown_frame shown = draw_and_show(zigzag, degree);
            int low = 400, high = -1;
            for(int x = 250; x <= 530; ++x)
                for(int y = 150; y <= 250; ++y)
                {
                    const rgb p = shown.at(x, y);
                    if(p.r > p.g + 40) // the curve's red, alone or over the line
                    {
                        low  = std::min(low, y);
                        high = std::max(high, y);
                    }
                }
            return high - low + 1;
        };
        const int one = curve_height(1), ten = curve_height(10), thirty = curve_height(30);
        // One pass takes the peaks of 20 to (10 + 20 + 10) / 3 = 13.3; each
        // pass keeps (1 + 2 cos(pi / 4)) / 3 = 0.80 of the wave's main
        // harmonic, 0.11 after ten passes, 0.0015 after thirty. The curve's
        // width, 6, adds to each height.
        EXPECT_GT(one, 30) << one;
        EXPECT_LT(ten, 14) << ten;
        EXPECT_GT(ten, thirty + 2) << ten << " " << thirty;
        EXPECT_LE(thirty, 8) << thirty;
    }

    TEST(DemoSession, DrawMoveTheSliderDrawAgainAndClose)
    {
        offscreen_demo demo;
        ASSERT_TRUE(demo.app.init(800, 400, tuk::window_flag_resizable));

        bool checked          = false;
        double pointer_before = -1, pointer_after = -1;
        kits_test::frame start, drawn, moved, fresh;

        std::thread driver(
            [&]
            {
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

                kits_test::mouse_down(600, 50, kits_test::primary);
                kits_test::mouse_up(600, 50, kits_test::primary);
                kits_test::sync();
                kits_test::last_frame(&fresh);

                checked = true;
                kits_test::close();
            });
        int status = demo.app.run();
        driver.join();
        // Read once the window thread is gone: while it runs, it owns the
        // slider and the path (a redraw writes the slider's snapped value).
        // Nothing after the arrow key changes the value, nothing after the
        // last press the path.
        const double value_after                 = demo.app.slider().value();
        const unsigned path_size_after_new_press = demo.app.path().size();

        ASSERT_TRUE(checked);
        EXPECT_EQ(status, 0);
        save(drawn, "demo_drawn.png");

        // The start-up frame: white, the slider in the lower left, no line.
        ASSERT_EQ(start.width, 800);
        ASSERT_EQ(start.height, 400);
        EXPECT_EQ(count_pixels(start, 0, 0, 799, 382, [](rgb p) { return p.r + p.g + p.b != 3 * 255; }), 0)
            << "anything but white above the slider";
        EXPECT_TRUE(near(pixel_at(start, 3, 391), slider_background, 0));
        EXPECT_TRUE(near(pixel_at(start, 342, 386), slider_background, 0));
        EXPECT_TRUE(near(pixel_at(start, 360, 391), {255, 255, 255}, 0)) << "right of the slider";
        EXPECT_GT(count_pixels(start, 5, 387, 100, 396, is_dark), 10) << "the label";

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
