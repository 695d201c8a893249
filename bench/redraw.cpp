// One complete redraw of the demonstration program, as the window sees it:
// on_draw (clear, thin line, smoothing, B-spline stroke, slider) followed by
// the conversion of the B, G, R frame buffer into the 32-bit display layout.
// The baseline is the part every frame pays whatever was drawn: the clear
// and the conversion. Paths are freehand-like polylines of fixed seed.
//
//     redraw/<vertices>/<passes>   and   redraw_baseline
#include "smooth_freehand.h"
#include "wandering_line.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
    const unsigned width = tuk::demo_settings::initial_width, height = tuk::demo_settings::initial_height;

    // The application with its window under a driver that shows nothing,
    // and a 32-bit buffer standing in for the screen.
    struct demo_fixture
    {
        demo_fixture() :
                app((setenv("SDL_VIDEODRIVER", "offscreen", 1), tuk::pf_bgr24), true),
                screen_pixels(width * height * 4)
        {
            tuk::prepare_demo(app);
            ready = app.init(width, height, tuk::window_flag_resizable);
            screen.attach(screen_pixels.data(), width, height, int(width * 4));
        }

        // A wandering line of n vertices about 2 units apart, like a
        // hand-drawn one, kept inside the window.
        void draw_path(unsigned n) { tuk_bench::wandering_line(app.path(), n, 12345, width, height); }

        void show()
        {
            tuk::color_conv(&screen, &app.rbuf_window(), tuk::color_conv_rgb24_rgba32<0, 1, 2, 3>());
        }

        tuk::the_application app;
        bool ready = false;
        std::vector<unsigned char> screen_pixels;
        tuk::row_ptr_cache<unsigned char> screen;
    };

    demo_fixture& fixture()
    {
        static std::unique_ptr<demo_fixture> instance(new demo_fixture);
        return *instance;
    }

    void redraw(benchmark::State& state)
    {
        demo_fixture& f = fixture();
        if(!f.ready)
        {
            state.SkipWithError("no window");
            return;
        }
        unsigned vertices = unsigned(state.range(0));
        f.draw_path(vertices);
        f.app.slider().value(double(state.range(1)));
        for(auto _ : state)
        {
            f.app.on_draw();
            f.show();
            benchmark::DoNotOptimize(f.screen_pixels.data());
        }
        state.counters["vertices/s"] =
            benchmark::Counter(double(vertices), benchmark::Counter::kIsIterationInvariantRate);
    }

    void redraw_baseline(benchmark::State& state)
    {
        demo_fixture& f = fixture();
        if(!f.ready)
        {
            state.SkipWithError("no window");
            return;
        }
        typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt;
        for(auto _ : state)
        {
            pixfmt pixf(f.app.rbuf_window());
            tuk::renderer_base<pixfmt> base(pixf);
            base.clear(tuk::rgba8(255, 255, 255));
            f.show();
            benchmark::DoNotOptimize(f.screen_pixels.data());
        }
    }
}

BENCHMARK(redraw_baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(redraw)
    ->ArgsProduct({{100, 1000, 10000}, {1, 10, 30}})
    ->ArgNames({"vertices", "passes"})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
