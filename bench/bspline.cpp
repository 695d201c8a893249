// The smooth curve of the demo at scale: conv_bspline over a 10,000-vertex
// polyline with the demo's curve settings (step 0.1, a 6-unit stroke with
// round joins and caps, read from the demo's own settings), then rendering
// into the 800 x 400 B, G, R buffer in the demo's curve colour. Each phase is
// measured on its own.
#include "common.h"
#include "smooth_freehand_settings.h"

#include "tuk_basics.h"
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_conv_bspline.h"
#include "tuk_path_storage.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"
#include "tuk_vcgen_stroke.h"

namespace
{
    using namespace tuk_bench;

    constexpr unsigned polyline_vertices = 10000;

    // A random walk with small turns that stays inside the buffer, from a
    // fixed seed: a freehand line much longer than a person would draw.
    void make_polyline(tuk::path_storage& path)
    {
        std::mt19937 engine(20261221);
        std::uniform_real_distribution<double> turn(-0.6, 0.6);
        double x = buffer_width * 0.5, y = buffer_height * 0.5, heading = 0.0;
        path.remove_all();
        path.move_to(x, y);
        for(unsigned i = 1; i < polyline_vertices; ++i)
        {
            heading += turn(engine);
            double nx = x + std::cos(heading) * 4.0, ny = y + std::sin(heading) * 4.0;
            if(nx < 10 || nx > buffer_width - 10 || ny < 10 || ny > buffer_height - 10)
            {
                heading += pi; // bounce back inside
                nx = x + std::cos(heading) * 4.0;
                ny = y + std::sin(heading) * 4.0;
            }
            x = nx;
            y = ny;
            path.line_to(x, y);
        }
    }

    using spline_type = tuk::conv_bspline<tuk::path_storage>;
    using stroke_type = tuk::conv_adaptor_vcgen<spline_type, tuk::vcgen_stroke, tuk::null_markers>;

    struct curve_scene
    {
        tuk::path_storage path;
        spline_type spline{path};
        stroke_type stroke{spline};

        curve_scene()
        {
            make_polyline(path);
            tuk::demo_settings::configure_curve(spline.vertex_generator(), stroke.vertex_generator());
        }
    };

    void bspline_curve(benchmark::State& state)
    {
        curve_scene scene;
        unsigned long vertices = 0;
        for(auto _ : state)
        {
            vertices = count_vertices(scene.spline);
            benchmark::DoNotOptimize(vertices);
        }
        state.counters["vertices"] = double(vertices);
        state.SetItemsProcessed(int64_t(state.iterations()) * polyline_vertices);
    }
    BENCHMARK(bspline_curve)->Name("bspline/10000/step_0.1/curve")->Unit(benchmark::kMillisecond);

    void bspline_stroked(benchmark::State& state)
    {
        curve_scene scene;
        unsigned long vertices = 0;
        for(auto _ : state)
        {
            vertices = count_vertices(scene.stroke);
            benchmark::DoNotOptimize(vertices);
        }
        state.counters["vertices"] = double(vertices);
        state.SetItemsProcessed(int64_t(state.iterations()) * polyline_vertices);
    }
    BENCHMARK(bspline_stroked)->Name("bspline/10000/step_0.1/stroked_6_round")->Unit(benchmark::kMillisecond);

    void bspline_rendered(benchmark::State& state)
    {
        bgr_buffer buffer;
        tuk_target target(buffer, tuk::rgba8(tuk::demo_settings::curve_color));
        curve_scene scene;

        for(auto _ : state)
        {
            target.draw(scene.stroke);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * polyline_vertices);
    }
    BENCHMARK(bspline_rendered)
        ->Name("bspline/10000/step_0.1/rendered_6_round")
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
