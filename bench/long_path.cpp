// The demonstration program's redraw over very long freehand lines, from
// 100,000 to 10 million vertices: the thin stroke of the line, the
// smoothing, the B-spline at step 0.1 (ten curve points per vertex) and its
// wide round stroke, all into the 800 x 400 B, G, R window buffer. Every
// container of the pipeline holds a whole sub-path, so the cost per vertex
// must stay flat as the line grows; the counter ns/vertex shows it.
//
//     long_path/<vertices>
//
// Peak memory per million vertices: run one size at a time, e.g.
// --benchmark_filter=long_path/1000000$, under /usr/bin/time -v.
#include "smooth_freehand.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

namespace
{
    const unsigned width = 800, height = 400;
    const unsigned smoothing_passes = 10; // the demo's starting slider value

    struct demo_fixture
    {
        demo_fixture() : app((setenv("SDL_VIDEODRIVER", "offscreen", 1), tuk::pf_bgr24), true)
        {
            tuk::prepare_demo(app);
            ready = app.init(width, height, tuk::window_flag_resizable);
        }

        // A wandering line of n vertices about 2 units apart, kept inside
        // the window, from a fixed seed.
        void draw_path(unsigned n)
        {
            std::mt19937 random(20261221);
            std::uniform_real_distribution<double> turn(-0.35, 0.35);
            tuk::path_storage& path = app.path();
            path.remove_all();
            double x = 400, y = 200, angle = 0;
            for(unsigned i = 0; i < n; ++i)
            {
                if(i == 0)
                    path.move_to(x, y);
                else
                    path.line_to(x, y);
                angle += turn(random);
                x += 2.0 * std::cos(angle);
                y += 2.0 * std::sin(angle);
                if(x < 20 || x > width - 20)
                {
                    angle = 3.141592653589793 - angle;
                    x     = std::fmin(std::fmax(x, 20.0), width - 20.0);
                }
                if(y < 30 || y > height - 20)
                {
                    angle = -angle;
                    y     = std::fmin(std::fmax(y, 30.0), height - 20.0);
                }
            }
        }

        tuk::the_application app;
        bool ready = false;
    };

    demo_fixture& fixture()
    {
        static std::unique_ptr<demo_fixture> instance(new demo_fixture);
        return *instance;
    }

    void long_path(benchmark::State& state)
    {
        demo_fixture& f = fixture();
        if(!f.ready)
        {
            state.SkipWithError("no window");
            return;
        }
        const unsigned vertices = unsigned(state.range(0));
        f.draw_path(vertices);
        f.app.slider().value(double(smoothing_passes));
        for(auto _ : state)
        {
            f.app.on_draw();
            benchmark::ClobberMemory();
        }
        state.counters["ns/vertex"] =
            benchmark::Counter(double(vertices) * 1e-9,
                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

BENCHMARK(long_path)->Arg(100000)->Arg(300000)->Arg(1000000)->Arg(3000000)->Arg(10000000)->Unit(
    benchmark::kMillisecond);

BENCHMARK_MAIN();
