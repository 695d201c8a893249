// Vector text: 1,000 characters of the built-in stroke font, measured as
// centre lines only, as stroked outlines, and stroked and rendered into the
// 800 x 400 B, G, R buffer (the way the slider draws its label).
#include "common.h"

#include "tuk_basics.h"
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_gsv_text.h"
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

    constexpr unsigned text_length  = 1000;
    // Every hundredth character (index 99, 199, ...) is the newline, so a line holds 99 printable
    // characters and the 1,000 characters make ten lines, the last one also ending in a newline.
    constexpr unsigned line_length  = 100; // characters per line
    constexpr double text_height    = 12.0;
    constexpr double text_thickness = 1.0;

    // Printable ASCII from a fixed seed, broken into lines that fit the buffer.
    const std::string& sample_text()
    {
        static const std::string text = []
        {
            // The standard fixes the engine's number sequence but not how the distribution maps
            // it, so another standard library may produce different text; compare vertex counts
            // only within one library.
            std::mt19937 engine(20261221);
            std::uniform_int_distribution<int> printable(32, 126);
            std::string s;
            for(unsigned i = 0; i < text_length; ++i)
                s += (i % line_length == line_length - 1) ? '\n' : char(printable(engine));
            return s;
        }();
        return text;
    }

    using stroke_type = tuk::conv_adaptor_vcgen<tuk::gsv_text, tuk::vcgen_stroke, tuk::null_markers>;

    struct text_scene
    {
        tuk::gsv_text text;
        // Reads its vertices from the member above, which must therefore stay declared first.
        stroke_type stroke{text};

        text_scene()
        {
            text.text(sample_text().c_str());
            // A width of 0 makes the x scale follow the y scale: 12 / 21, about 0.57 units per
            // font unit with the built-in font.
            text.size(text_height, 0.0);
            tuk::vcgen_stroke& gen = stroke.vertex_generator();
            gen.width(text_thickness);
            gen.line_join(tuk::join_round);
            gen.line_cap(tuk::cap_round);
        }

        // The pen is not reset by rewind: every pass starts over here.
        void start() { text.start_point(5.0, buffer_height - 5.0 - text_height); }
    };

    void text_centre_lines(benchmark::State& state)
    {
        text_scene scene;
        unsigned long vertices = 0;
        for(auto _ : state)
        {
            scene.start();
            vertices = count_vertices(scene.text);
            benchmark::DoNotOptimize(vertices);
        }
        // The count of the last pass stands for all, since each pass starts at the same point with
        // the same text.
        state.counters["vertices"] = double(vertices);
        state.SetItemsProcessed(int64_t(state.iterations()) * text_length);
    }
    // The 1000 in the name is a literal; keep it in step with text_length.
    BENCHMARK(text_centre_lines)->Name("text/1000/centre_lines");

    void text_stroked(benchmark::State& state)
    {
        text_scene scene;
        unsigned long vertices = 0;
        for(auto _ : state)
        {
            scene.start();
            vertices = count_vertices(scene.stroke);
            benchmark::DoNotOptimize(vertices);
        }
        state.counters["vertices"] = double(vertices);
        state.SetItemsProcessed(int64_t(state.iterations()) * text_length);
    }
    BENCHMARK(text_stroked)->Name("text/1000/stroked");

    void text_rendered(benchmark::State& state)
    {
        bgr_buffer buffer;
        tuk_target target(buffer, tuk::rgba8(0, 0, 0, 255), true);
        text_scene scene;

        for(auto _ : state)
        {
            // Ten newlines lower the pen by 10 * 12 = 120 units a pass. Without this call passes
            // would start at y = 383, 263, 143, 23 and then below 0, leaving ever less to draw.
            scene.start();
            target.draw(scene.stroke);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * text_length);
        // The timed passes blend over one another, so the pixels are counted from one fresh pass
        // on white, after the timed loop has ended.
        buffer.clear_white();
        scene.start();
        target.draw(scene.stroke);
        state.counters["touched_pixels"] = double(buffer.touched_pixels());
    }
    BENCHMARK(text_rendered)->Name("text/1000/rendered");
}

BENCHMARK_MAIN();
