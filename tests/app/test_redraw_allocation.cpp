// The demo's redraw keeps the memory of its pipeline: once a line has been
// drawn, redrawing it (with any number of smoothing passes, or after it got
// shorter) allocates nothing. Counted by the test programs' replacement of
// the global operator new, which counts the allocations of the calling
// thread (alloc_counter.h).
#include "alloc_counter.h"
#include "smooth_freehand.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // A wandering line of n vertices about two units apart, as a hand draws.
    void draw_line(tuk::path_storage& path, unsigned n)
    {
        path.remove_all();
        double x = 400, y = 200, angle = 0;
        for(unsigned i = 0; i < n; ++i)
        {
            if(i == 0)
                path.move_to(x, y);
            else
                path.line_to(x, y);
            angle += 0.3 * std::sin(i * 0.37);
            x = std::fmin(std::fmax(x + 2.0 * std::cos(angle), 20.0), 780.0);
            y = std::fmin(std::fmax(y + 2.0 * std::sin(angle), 30.0), 380.0);
        }
    }

    struct redraw_case
    {
        unsigned vertices;
        double passes;
    };

    // Less smoothing leaves more wiggles and so more cells for the
    // rasterizer: each case is drawn once to let the memory grow to the
    // largest of them, and then every redraw of any case must find it.
    TEST(DemoRedraw, RedrawsAllocateNothingOnceEachLineWasDrawn)
    {
        tuk::the_application app((setenv("SDL_VIDEODRIVER", "offscreen", 1), tuk::pf_bgr24), true);
        tuk::prepare_demo(app);
        ASSERT_TRUE(app.init(800, 400, tuk::window_flag_resizable));

        const redraw_case cases[] = {{3000, 30}, {3000, 1}, {3000, 10.6}, {1000, 10},
                                     {2, 5},     {0, 5},    {2999, 20}};
        std::size_t before        = tuk_test::allocation_count();
        for(const redraw_case& c : cases)
        {
            draw_line(app.path(), c.vertices);
            app.slider().value(c.passes);
            app.on_draw();
        }
        EXPECT_GT(tuk_test::allocation_count() - before, 0u); // the counter sees the first redraws

        for(int round = 0; round < 2; ++round)
        {
            for(const redraw_case& c : cases)
            {
                draw_line(app.path(), c.vertices);
                app.slider().value(c.passes);
                before = tuk_test::allocation_count();
                app.on_draw();
                EXPECT_EQ(tuk_test::allocation_count() - before, 0u)
                    << c.vertices << " vertices, " << c.passes << " passes";
            }
        }
    }
}
