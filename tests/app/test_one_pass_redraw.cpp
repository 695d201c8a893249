// The demo strokes a long line in one pass (its left side handed out in
// chunks between the rasterizer's jumps) and a short one with the
// two-sided stroke: the frames must be the same bytes whichever it takes,
// for lines inside the window and lines leaving it, at several smoothings.
#include "smooth_freehand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
    // A line of n vertices about `step` apart that turns at each one and
    // bounces off a box `leave` beyond the window's edges.
    void draw_line(tuk::path_storage& path, unsigned n, double step, double leave)
    {
        path.remove_all();
        double x = 300, y = 150, angle = 0.2;
        for(unsigned i = 0; i < n; ++i)
        {
            if(i == 0)
                path.move_to(x, y);
            else
                path.line_to(x, y);
            angle += 0.35 * std::sin(i * 0.61) * std::cos(i * 0.013);
            x += step * std::cos(angle);
            y += step * std::sin(angle);
            if(x < -leave || x > 800 + leave) angle = 3.141592653589793 - angle;
            if(y < -leave || y > 400 + leave) angle = -angle;
            x = std::fmin(std::fmax(x, -leave), 800 + leave);
            y = std::fmin(std::fmax(y, -leave), 400 + leave);
        }
    }

    std::vector<unsigned char> frame(tuk::the_application& app)
    {
        app.on_draw();
        tuk::row_ptr_cache<unsigned char>& rb = app.rbuf_window();
        std::vector<unsigned char> bytes;
        for(unsigned y = 0; y < rb.height(); ++y)
            bytes.insert(bytes.end(), rb.row(y), rb.row(y) + rb.width() * 3);
        return bytes;
    }

    TEST(DemoOnePass, ALongLineStrokedInOnePassGivesTheTwoSidedFrame)
    {
        tuk::the_application app((setenv("SDL_VIDEODRIVER", "offscreen", 1), tuk::pf_bgr24), true);
        tuk::prepare_demo(app);
        ASSERT_TRUE(app.init(800, 400, tuk::window_flag_resizable));
        struct line_case
        {
            unsigned vertices;
            double step, leave, passes;
        };
        const line_case cases[] = {
            {30000, 1.9, 0.0, 10}, {30000, 2.3, 60.0, 1}, {12000, 0.7, 5.0, 30}, {300, 2.0, 0.0, 10}};
        for(const line_case& c : cases)
        {
            draw_line(app.path(), c.vertices, c.step, c.leave);
            app.slider().value(c.passes);
            app.one_pass_vertices(~0u);
            const std::vector<unsigned char> two_sided = frame(app);
            app.one_pass_vertices(0);
            const std::vector<unsigned char> one_pass = frame(app);
            ASSERT_EQ(one_pass.size(), two_sided.size());
            unsigned differ = 0;
            for(size_t i = 0; i < one_pass.size(); ++i) differ += one_pass[i] != two_sided[i];
            EXPECT_EQ(differ, 0u) << c.vertices << " vertices, leaving by " << c.leave;
        }
        app.one_pass_vertices(tuk::the_application::default_one_pass_vertices);
    }
}
