// The demonstration program's redraw over very long freehand lines, from
// 100,000 to 10 million vertices: the thin stroke of the line, the
// smoothing, the B-spline at step 0.1 (ten curve points per vertex) and its
// wide round stroke, all into the 800 x 400 B, G, R window buffer. Every
// container of the pipeline holds a whole sub-path, so the cost per vertex
// must stay flat as the line grows; the counter ns/vertex shows it.
//
//     long_path/<vertices>           the whole redraw, on_draw
//     long_path_outline/<vertices>   the same converters read to the end
//                                    without the rasterizer: the geometry
//
// The counter peak_MB is the process's peak resident memory so far (the
// benchmarks run from small to large, so each size's figure is its own when
// one size is run at a time, e.g. --benchmark_filter=long_path/1000000$);
// MB/Mvertex divides it by the millions of vertices.
#include "smooth_freehand.h"
#include "wandering_line.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace
{
    using namespace tuk::demo_settings;
    const unsigned width = initial_width, height = initial_height;
    const unsigned smoothing_passes = initial_passes;

    template <class Source> unsigned long read_to_end(Source& source)
    {
        double x, y;
        unsigned long n = 0;
        source.rewind(0);
        while(!tuk::is_stop_cmd(source.vertex(&x, &y))) ++n;
        return n;
    }

    struct demo_fixture
    {
        demo_fixture() : app((setenv("SDL_VIDEODRIVER", "offscreen", 1), tuk::pf_bgr24), true)
        {
            tuk::prepare_demo(app);
            ready = app.init(width, height, tuk::window_flag_resizable);
        }

        // A wandering line of n vertices about 2 units apart, kept inside
        // the window, from a fixed seed.
        void draw_path(unsigned n) { tuk_bench::wandering_line(app.path(), n, 20261221, width, height); }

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
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double peak_mb         = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
        state.counters["peak_MB"]    = peak_mb;
        state.counters["MB/Mvertex"] = peak_mb / (double(vertices) * 1e-6);
    }

    // The converters of the_application, configured as it configures them,
    // kept between redraws as the application keeps them.
    struct demo_outline
    {
        explicit demo_outline(tuk::path_storage& drawn) :
                drawn_path(drawn), smoothed_line(smoothing_points), thin_line(drawn), curve(smoothed_line),
                curve_stroke(curve)
        {
            configure_thin_line(thin_line);
            configure_curve(curve.vertex_generator(), curve_stroke);
        }

        // Every vertex on_draw hands to the rasterizer, counted.
        unsigned long read()
        {
            unsigned long n = read_to_end(thin_line);
            tuk::smooth_polyline(drawn_path, smoothing_passes, smoothing_points);
            return n + read_to_end(curve_stroke);
        }

        tuk::path_storage& drawn_path;
        tuk::pod_deque<tuk::point_type, 6> smoothing_points;
        tuk::polyline_source smoothed_line;
        // Without a pen (no rasterizer here) the left sides are held.
        tuk::conv_stroke_one_pass<tuk::path_storage> thin_line;
        tuk::conv_bspline<tuk::polyline_source> curve;
        tuk::conv_stroke_one_pass<tuk::conv_bspline<tuk::polyline_source>> curve_stroke;
    };

    void long_path_outline(benchmark::State& state)
    {
        demo_fixture& f = fixture();
        if(!f.ready)
        {
            state.SkipWithError("no window");
            return;
        }
        const unsigned vertices = unsigned(state.range(0));
        f.draw_path(vertices);
        demo_outline outline(f.app.path());
        unsigned long outline_vertices = 0;
        for(auto _ : state)
        {
            outline_vertices = outline.read();
            benchmark::DoNotOptimize(outline_vertices);
        }
        state.counters["ns/vertex"] =
            benchmark::Counter(double(vertices) * 1e-9,
                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        state.counters["outline"] = double(outline_vertices);
    }

    void long_path_sizes(benchmark::internal::Benchmark* b)
    {
        for(int vertices : {100000, 300000, 1000000, 3000000, 10000000}) b->Arg(vertices);
        b->Unit(benchmark::kMillisecond);
    }
}

BENCHMARK(long_path)->Apply(long_path_sizes);
BENCHMARK(long_path_outline)->Apply(long_path_sizes);

BENCHMARK_MAIN();
