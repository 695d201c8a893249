// Display conversion of a whole frame: what every repaint of a window in a
// format other than B, G, R, A pays before the frame is shown, and the
// conversion of a decoded picture into an image slot. Frames are 800 x 400
// (the demonstration's window) with rows of 4 bytes per pixel, bottom-up.
#include "tuk_color_conv.h"
#include "tuk_rendering_buffer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    const unsigned frame_width  = 800;
    const unsigned frame_height = 400;

    struct frame_pair
    {
        std::vector<unsigned char> source_pixels;
        std::vector<unsigned char> destination_pixels;
        tuk::row_ptr_cache<unsigned char> source;
        tuk::row_ptr_cache<unsigned char> destination;

        frame_pair() :
                source_pixels(frame_width * frame_height * 4),
                destination_pixels(frame_width * frame_height * 4)
        {
            for(size_t i = 0; i < source_pixels.size(); ++i)
            {
                source_pixels[i] = static_cast<unsigned char>(i * 31 + 7); // fixed pattern
            }
            int stride = -int(frame_width * 4);
            source.attach(source_pixels.data(), frame_width, frame_height, stride);
            destination.attach(destination_pixels.data(), frame_width, frame_height, stride);
        }
    };

    template <class CopyRow> void convert_frame(benchmark::State& state)
    {
        frame_pair frames;
        for(auto _ : state)
        {
            tuk::color_conv(&frames.destination, &frames.source, CopyRow());
            benchmark::DoNotOptimize(frames.destination_pixels.data());
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * frame_width * frame_height);
    }
}

// Showing the window buffer.
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_rgb555_rgba32<2, 1, 0, 3>)->Name("show/rgb555");
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_rgb565_rgba32<2, 1, 0, 3>)->Name("show/rgb565");
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_rgb24_rgba32<2, 1, 0, 3>)->Name("show/rgb24");
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_rgb24_rgba32<0, 1, 2, 3>)->Name("show/bgr24");
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_rgba32<2, 1, 0, 3>)->Name("show/rgba32");
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_rgba32<3, 2, 1, 0>)->Name("show/argb32");
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_rgba32<1, 2, 3, 0>)->Name("show/abgr32");
// Loading a picture into a slot.
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_rgba32_rgb555<2, 1, 0, 3>)->Name("load/rgb555");
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_rgba32_rgb565<2, 1, 0>)->Name("load/rgb565");
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_rgba32_rgb24<0, 1, 2>)->Name("load/bgr24");
BENCHMARK_TEMPLATE(convert_frame, tuk::color_conv_same<4>)->Name("load/bgra32");

BENCHMARK_MAIN();
