// Rendering in row bands on several threads (band_renderer over a
// thread_pool) against one rasterizer drawing the same shapes, on two
// scenes: 2,000 random translucent shapes on a 4096 x 4096 B, G, R target,
// and the demonstration program's frame of a long freehand line (its thin
// stroke and its wide round B-spline stroke, 800 x 400). The scenes are
// recorded once; each iteration renders the recorded shapes. Before the
// timings every banded picture is compared with the single rasterizer's:
// a benchmark whose picture differs stops with an error.
//
//     random_scene_single                 one rasterizer, shape by shape
//     random_scene_single_subpixels       the same fed the scene's subpixels
//     random_scene/threads:<n>            bands on n threads
//     demo_line_single/vertices:<v>      (up to a million)
//     demo_line_single_subpixels/vertices:<v>
//     demo_line/vertices:<v>/threads:<n>
//
// The single rasterizer fed the recorded subpixel vertices (add_shape_to)
// is the fastest way one thread draws a recorded scene: the vertices are
// converted once, as for the bands.
//
// The demo's whole redraw, geometry included, on every iteration: the
// target cleared, the thin stroke of the drawn line, the smoothing, the
// B-spline and its wide stroke, as on_draw draws them (the slider left out):
//
//     demo_redraw_single/vertices:<v>    into one rasterizer as they come
//     demo_redraw/vertices:<v>/threads:<n>
//
// On threads the two strokes are made at the same time (they are two
// shapes that share no state: the thin one reads the drawn line, the curve
// the smoothed one), each recorded into a scene of its own, and the two
// scenes are rendered in bands one after the other. The strokes themselves
// stay serial: the outline of one stroke comes from one pass along its
// line.
//
// Speed-ups are wall-clock: pin the program to idle cores (taskset -c) and
// compare real_time of threads:1 with threads:n.
#include "common.h"
#include "smooth_freehand.h"
#include "wandering_line.h"

#include "tuk_parallel_render.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
    using pixfmt = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;

    // A target of its own size, white at the start.
    struct target
    {
        target(unsigned w, unsigned h) :
                width(w), height(h), bytes(size_t(w) * h * 3, 255), rbuf(bytes.data(), w, h, int(w * 3))
        {
        }
        unsigned width, height;
        std::vector<unsigned char> bytes;
        tuk::row_ptr_cache<unsigned char> rbuf;
    };

    // One shape as the vertices of a path with its paint.
    struct recorded_shape
    {
        std::vector<double> xy;
        std::vector<unsigned char> cmds;
        tuk::rgba8 colour;
        tuk::fill_rule_e rule;
    };

    // Draws the shapes one by one with one rasterizer clipped to the target.
    void render_single(const std::vector<recorded_shape>& shapes, target& t,
                       tuk::rasterizer_scanline_aa<>& ras)
    {
        pixfmt pf(t.rbuf);
        tuk::renderer_base<pixfmt> rb(pf);
        ras.clip_box(0, 0, t.width, t.height);
        for(const recorded_shape& s : shapes)
        {
            ras.reset();
            ras.filling_rule(s.rule);
            for(size_t i = 0; i < s.cmds.size(); ++i) ras.add_vertex(s.xy[2 * i], s.xy[2 * i + 1], s.cmds[i]);
            ras.render_solid(rb, s.colour);
        }
    }

    void record_scene(const std::vector<recorded_shape>& shapes, tuk::scene<tuk::rgba8>& sc)
    {
        sc.reset();
        for(const recorded_shape& s : shapes)
        {
            sc.begin_shape(s.colour, s.rule);
            for(size_t i = 0; i < s.cmds.size(); ++i) sc.add_vertex(s.xy[2 * i], s.xy[2 * i + 1], s.cmds[i]);
        }
    }

    template <class Source> void record_source(Source& source, const tuk::rgba8& colour, recorded_shape& out)
    {
        out.xy.clear();
        out.cmds.clear();
        out.colour = colour;
        out.rule   = tuk::fill_rule_non_zero;
        source.rewind(0);
        double x, y;
        unsigned cmd;
        while(!tuk::is_stop_cmd(cmd = source.vertex(&x, &y)))
        {
            out.xy.push_back(x);
            out.xy.push_back(y);
            out.cmds.push_back(static_cast<unsigned char>(cmd));
        }
    }

    // ---- 2,000 random shapes on 4096 x 4096 -------------------------------

    constexpr unsigned big_side = 4096;

    // Stars, convex polygons and self-crossing polygons of 3 to 40 vertices,
    // 10 to 400 pixels across, translucent, a third of them even-odd, a few
    // leaving the target.
    std::vector<recorded_shape> make_random_shapes()
    {
        std::vector<recorded_shape> shapes;
        tuk_bench::random_source rnd(20261221);
        for(unsigned i = 0; i < 2000; ++i)
        {
            recorded_shape s;
            const double cx = rnd.uniform(-50, big_side + 50), cy = rnd.uniform(-50, big_side + 50);
            const double radius = rnd.uniform(5, 200), inner = rnd.uniform(0.3, 1.0);
            const unsigned n    = 3 + unsigned(rnd.uniform(0, 38));
            const double turn   = rnd.uniform(0, 6.283185307179586);
            const bool crossing = rnd.uniform(0, 1) < 0.3;
            for(unsigned k = 0; k < n; ++k)
            {
                const double step = crossing ? 2.0 * 3.141592653589793 * 3 / n : 2.0 * 3.141592653589793 / n;
                const double a = turn + step * k, r = (k & 1) ? radius * inner : radius;
                s.xy.push_back(cx + r * std::cos(a));
                s.xy.push_back(cy + r * std::sin(a));
                s.cmds.push_back(static_cast<unsigned char>(k ? tuk::cmd_line_to : tuk::cmd_move_to));
            }
            s.xy.push_back(0);
            s.xy.push_back(0);
            s.cmds.push_back(static_cast<unsigned char>(tuk::cmd_end_poly | tuk::flag_close));
            s.colour = tuk::rgba8(unsigned(rnd.uniform(0, 256)), unsigned(rnd.uniform(0, 256)),
                                  unsigned(rnd.uniform(0, 256)), unsigned(rnd.uniform(40, 256)));
            s.rule   = rnd.uniform(0, 3) < 1 ? tuk::fill_rule_even_odd : tuk::fill_rule_non_zero;
            shapes.push_back(std::move(s));
        }
        return shapes;
    }

    // ---- the demonstration program's frame -------------------------------

    // A scene with its shapes (kept in doubles for the single rasterizer, up
    // to a million vertices of line), its recording and the reference
    // picture, made once per size.
    struct prepared
    {
        std::vector<recorded_shape> shapes;
        std::unique_ptr<tuk::scene<tuk::rgba8>> scene;
        std::vector<unsigned char> reference;
        unsigned width = 0, height = 0;
    };

    // Lines longer than this are recorded straight into the scene: in
    // doubles beside it they would take more than 5 GB. Their reference is
    // the banded picture of one thread (the tests show it is the single
    // rasterizer's for every scene they draw).
    constexpr unsigned longest_kept_line = 1000000;

    // The thin stroke of the drawn line and the wide stroke of its smoothed
    // B-spline, in the demo's colours, as on_draw hands them to its rasterizer.
    void make_demo_frame(unsigned vertices, prepared& p)
    {
        using namespace tuk::demo_settings;
        tuk::path_storage drawn, smoothed;
        tuk_bench::wandering_line(drawn, vertices, 20261221, initial_width, initial_height);
        tuk::pod_deque<tuk::point_type, 6> points;
        tuk::average_polyline(drawn, smoothed, initial_passes, points);
        tuk::conv_adaptor_vcgen<tuk::path_storage, tuk::vcgen_stroke, tuk::null_markers> thin_line(drawn);
        configure_thin_line(thin_line.vertex_generator());
        tuk::conv_bspline<tuk::path_storage> curve(smoothed);
        tuk::conv_adaptor_vcgen<tuk::conv_bspline<tuk::path_storage>, tuk::vcgen_stroke, tuk::null_markers>
            curve_stroke(curve);
        configure_curve(curve.vertex_generator(), curve_stroke.vertex_generator());
        if(vertices > longest_kept_line)
        {
            p.scene->add_path(thin_line, 0, tuk::rgba8(thin_line_color));
            p.scene->add_path(curve_stroke, 0, tuk::rgba8(curve_color));
            return;
        }
        p.shapes.resize(2);
        record_source(thin_line, tuk::rgba8(thin_line_color), p.shapes[0]);
        record_source(curve_stroke, tuk::rgba8(curve_color), p.shapes[1]);
    }

    template <class Make> prepared& prepare(const std::string& key, unsigned w, unsigned h, Make make)
    {
        static std::map<std::string, std::unique_ptr<prepared>> cache;
        std::unique_ptr<prepared>& p = cache[key];
        if(p) return *p;
        p.reset(new prepared);
        p->width  = w;
        p->height = h;
        p->scene.reset(new tuk::scene<tuk::rgba8>(w, h));
        make(*p);
        target t(w, h);
        if(p->shapes.empty())
        {
            tuk::serial_executor serial;
            tuk::band_renderer<pixfmt> renderer;
            renderer.cell_block_limit(64);
            renderer.render(*p->scene, t.rbuf, serial);
        }
        else
        {
            record_scene(p->shapes, *p->scene);
            tuk::rasterizer_scanline_aa<> ras;
            render_single(p->shapes, t, ras);
        }
        p->reference = t.bytes;
        return *p;
    }

    prepared& random_scene_data()
    {
        return prepare("random", big_side, big_side, [](prepared& p) { p.shapes = make_random_shapes(); });
    }
    prepared& demo_data(unsigned vertices)
    {
        return prepare("demo" + std::to_string(vertices), tuk::demo_settings::initial_width,
                       tuk::demo_settings::initial_height,
                       [vertices](prepared& p) { make_demo_frame(vertices, p); });
    }

    void single(benchmark::State& state, prepared& p)
    {
        if(p.shapes.empty())
        {
            state.SkipWithError("a line this long is not kept in doubles for the single rasterizer");
            return;
        }
        target t(p.width, p.height);
        tuk::rasterizer_scanline_aa<> ras;
        for(auto _ : state)
        {
            render_single(p.shapes, t, ras);
            benchmark::DoNotOptimize(t.bytes.data());
        }
        state.counters["vertices"] = double(p.scene->vertex_count());
    }

    // The recorded scene into one rasterizer clipped to the target, shape by shape.
    void render_scene_single(const tuk::scene<tuk::rgba8>& sc, target& t, tuk::rasterizer_scanline_aa<>& ras)
    {
        pixfmt pf(t.rbuf);
        tuk::renderer_base<pixfmt> rb(pf);
        ras.clip_box(0, 0, t.width, t.height);
        for(unsigned i = 0; i < sc.shape_count(); ++i)
        {
            ras.reset();
            ras.filling_rule(sc.rule(i));
            sc.add_shape_to(i, ras);
            ras.render_solid(rb, sc.colour(i));
        }
    }

    void single_subpixels(benchmark::State& state, prepared& p)
    {
        target t(p.width, p.height);
        tuk::rasterizer_scanline_aa<> ras;
        render_scene_single(*p.scene, t, ras);
        if(std::memcmp(t.bytes.data(), p.reference.data(), p.reference.size()) != 0)
        {
            state.SkipWithError("the picture differs from the single rasterizer's");
            return;
        }
        for(auto _ : state)
        {
            render_scene_single(*p.scene, t, ras);
            benchmark::DoNotOptimize(t.bytes.data());
        }
        state.counters["vertices"] = double(p.scene->vertex_count());
    }

    void banded(benchmark::State& state, prepared& p, unsigned threads, unsigned block_limit = 0)
    {
        target t(p.width, p.height);
        tuk::thread_pool pool(threads);
        tuk::band_renderer<pixfmt> renderer;
        if(block_limit) renderer.cell_block_limit(block_limit);
        renderer.render(*p.scene, t.rbuf, pool);
        if(std::memcmp(t.bytes.data(), p.reference.data(), p.reference.size()) != 0)
        {
            state.SkipWithError("the banded picture differs from the single rasterizer's");
            return;
        }
        for(auto _ : state)
        {
            renderer.render(*p.scene, t.rbuf, pool);
            benchmark::DoNotOptimize(t.bytes.data());
        }
        state.counters["vertices"] = double(p.scene->vertex_count());
    }

    void random_scene_single(benchmark::State& state) { single(state, random_scene_data()); }
    void random_scene_single_subpixels(benchmark::State& state)
    {
        single_subpixels(state, random_scene_data());
    }
    void demo_line_single_subpixels(benchmark::State& state)
    {
        single_subpixels(state, demo_data(unsigned(state.range(0))));
    }
    void random_scene(benchmark::State& state)
    {
        banded(state, random_scene_data(), unsigned(state.range(0)));
    }
    void demo_line_single(benchmark::State& state) { single(state, demo_data(unsigned(state.range(0)))); }
    void demo_line(benchmark::State& state)
    {
        // Bands of 7 rows: 256 K cells a pass merge into the few thousand
        // pixels of a band, and 57 bands hold 16 MB of cells each at most.
        banded(state, demo_data(unsigned(state.range(0))), unsigned(state.range(1)), 64);
    }

    // ---- the demonstration program's whole redraw -------------------------

    // The demo's frame made from its drawn line on every call.
    struct redraw_frame
    {
        explicit redraw_frame(unsigned vertices) :
                t(tuk::demo_settings::initial_width, tuk::demo_settings::initial_height), thin_line(drawn),
                curve(smoothed), curve_stroke(curve), thin_scene(t.width, t.height),
                curve_scene(t.width, t.height)
        {
            using namespace tuk::demo_settings;
            tuk_bench::wandering_line(drawn, vertices, 20261221, initial_width, initial_height);
            configure_thin_line(thin_line.vertex_generator());
            configure_curve(curve.vertex_generator(), curve_stroke.vertex_generator());
        }

        void clear() { std::fill(t.bytes.begin(), t.bytes.end(), static_cast<unsigned char>(255)); }
        void smooth() { tuk::average_polyline(drawn, smoothed, tuk::demo_settings::initial_passes, points); }

        // As on_draw: each stroke into one rasterizer as its vertices come.
        void draw_single()
        {
            using namespace tuk::demo_settings;
            clear();
            pixfmt pf(t.rbuf);
            tuk::renderer_base<pixfmt> rb(pf);
            ras.clip_box(0, 0, t.width, t.height);
            ras.reset();
            ras.add_path(thin_line);
            ras.render_solid(rb, tuk::rgba8(thin_line_color));
            smooth();
            ras.reset();
            ras.add_path(curve_stroke);
            ras.render_solid(rb, tuk::rgba8(curve_color));
        }

        // Both strokes at the same time into their scenes, then the scenes
        // in bands, in painting order.
        template <class Executor> void draw_banded(Executor& ex)
        {
            using namespace tuk::demo_settings;
            clear();
            ex.run(2,
                   [this](unsigned shape)
                   {
                       if(shape == 0)
                       {
                           thin_scene.reset();
                           thin_scene.add_path(thin_line, 0, tuk::rgba8(thin_line_color));
                       }
                       else
                       {
                           smooth();
                           curve_scene.reset();
                           curve_scene.add_path(curve_stroke, 0, tuk::rgba8(curve_color));
                       }
                   });
            renderer.render(thin_scene, t.rbuf, ex);
            renderer.render(curve_scene, t.rbuf, ex);
        }

        target t;
        tuk::path_storage drawn, smoothed;
        tuk::pod_deque<tuk::point_type, 6> points;
        tuk::conv_adaptor_vcgen<tuk::path_storage, tuk::vcgen_stroke, tuk::null_markers> thin_line;
        tuk::conv_bspline<tuk::path_storage> curve;
        tuk::conv_adaptor_vcgen<tuk::conv_bspline<tuk::path_storage>, tuk::vcgen_stroke, tuk::null_markers>
            curve_stroke;
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scene<tuk::rgba8> thin_scene, curve_scene;
        tuk::band_renderer<pixfmt> renderer;
    };

    // The single redraw's picture of each size, made once.
    const std::vector<unsigned char>& redraw_reference(unsigned vertices)
    {
        static std::map<unsigned, std::vector<unsigned char>> cache;
        std::vector<unsigned char>& bytes = cache[vertices];
        if(bytes.empty())
        {
            std::unique_ptr<redraw_frame> f(new redraw_frame(vertices));
            f->draw_single();
            bytes = f->t.bytes;
        }
        return bytes;
    }

    void demo_redraw_single(benchmark::State& state)
    {
        const unsigned vertices = unsigned(state.range(0));
        std::unique_ptr<redraw_frame> f(new redraw_frame(vertices));
        for(auto _ : state)
        {
            f->draw_single();
            benchmark::DoNotOptimize(f->t.bytes.data());
        }
    }

    void demo_redraw(benchmark::State& state)
    {
        const unsigned vertices                     = unsigned(state.range(0));
        const std::vector<unsigned char>& reference = redraw_reference(vertices);
        std::unique_ptr<redraw_frame> f(new redraw_frame(vertices));
        f->renderer.cell_block_limit(64);
        tuk::thread_pool pool(unsigned(state.range(1)));
        f->draw_banded(pool);
        if(f->t.bytes != reference)
        {
            state.SkipWithError("the banded redraw differs from the single rasterizer's");
            return;
        }
        for(auto _ : state)
        {
            f->draw_banded(pool);
            benchmark::DoNotOptimize(f->t.bytes.data());
        }
        state.counters["vertices"] = double(f->thin_scene.vertex_count() + f->curve_scene.vertex_count());
    }
}

BENCHMARK(random_scene_single)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(random_scene)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(demo_line_single)
    ->ArgName("vertices")
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(demo_line)
    ->ArgNames({"vertices", "threads"})
    ->ArgsProduct({{100000, 1000000, 10000000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(random_scene_single_subpixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(demo_line_single_subpixels)
    ->ArgName("vertices")
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(demo_redraw_single)
    ->ArgName("vertices")
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(demo_redraw)
    ->ArgNames({"vertices", "threads"})
    ->ArgsProduct({{100000, 1000000, 10000000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
