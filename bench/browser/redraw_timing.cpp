// One complete redraw of the demonstration program, timed the same way in
// the browser and on the desktop: on_draw (clear, thin line, smoothing,
// B-spline stroke, slider) and the conversion of the B, G, R frame buffer
// into the bytes the screen takes (R, G, B, A put on the page's canvas in the
// browser; B, G, R, A on the desktop). The lines are freehand-like polylines
// made by a fixed integer generator, so both builds draw the same pixels;
// each prints a checksum of its last frame to show it.
//
// Prints one line per case: "redraw/<vertices> <best ms> <frames> <checksum>
// <best ms of on_draw alone> <median ms>". The best of many redraws is the
// figure that other programs on a busy machine disturb least.
// The browser build runs on the page bench.html; run.mjs beside this file
// runs both and compares them.
#include "smooth_freehand.h"
#include "../wandering_line.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// Puts the converted frame on the page's canvas, as the browser backend does.
EM_JS(void, tuk_bench_put_image, (const unsigned char* pixels, int width, int height), {
    var canvas = document.getElementById('canvas');
    if(!canvas.tukContext) canvas.tukContext = canvas.getContext('2d');
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    canvas.tukContext.putImageData(new ImageData(bytes, width, height), 0, 0);
});
#endif

namespace
{
    const unsigned width = 800, height = 400;
    const int repetitions = 40; // timed redraws per case
    // Untimed redraws first: the browser compiles hot WebAssembly functions
    // a second time, optimised, only after they have run for a while.
    const int warm_up_redraws = 20;

    double now_ms()
    {
#ifdef __EMSCRIPTEN__
        return emscripten_get_now();
#else
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
#endif
    }

    // A wandering line of n vertices about 2 units apart inside the window;
    // the turns come from a 32-bit linear congruential generator, so that
    // every standard library makes the same line.
    void draw_path(tuk::path_storage& path, unsigned n)
    {
        std::uint32_t state = 12345;
        auto turn           = [&state]
        {
            state = state * 1664525u + 1013904223u;
            return (double(state >> 8) / double(1u << 24) - 0.5) * 0.7;
        };
        tuk_bench::wandering_line_turning_by(path, n, turn, width, height);
    }

    std::uint32_t checksum(const std::vector<unsigned char>& bytes)
    {
        std::uint32_t sum = 2166136261u; // FNV-1a over the shown bytes
        for(unsigned char b : bytes) sum = (sum ^ b) * 16777619u;
        return sum;
    }
}

int main()
{
#ifndef __EMSCRIPTEN__
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
#endif
    tuk::the_application app(tuk::pf_bgr24, true);
    tuk::prepare_demo(app);
    if(!app.init(width, height, tuk::window_flag_resizable))
    {
        std::printf("no frame buffer\n");
        return 1;
    }
    std::vector<unsigned char> screen_pixels(width * height * 4);
    tuk::row_ptr_cache<unsigned char> screen;
    screen.attach(screen_pixels.data(), width, height, -int(width * 4)); // rows as the frame buffer's

    for(unsigned vertices : {1000u, 10000u})
    {
        draw_path(app.path(), vertices);
        std::vector<double> times, draw_times;
        for(int i = 0; i < warm_up_redraws; ++i) app.on_draw();
        for(int i = 0; i < repetitions; ++i)
        {
            double start = now_ms();
            app.on_draw();
            draw_times.push_back(now_ms() - start);
#ifdef __EMSCRIPTEN__
            tuk::color_conv(&screen, &app.rbuf_window(), tuk::color_conv_rgb24_rgba32<2, 1, 0, 3>());
            tuk_bench_put_image(screen_pixels.data(), int(width), int(height));
#else
            tuk::color_conv(&screen, &app.rbuf_window(), tuk::color_conv_rgb24_rgba32<0, 1, 2, 3>());
#endif
            times.push_back(now_ms() - start);
        }
        std::sort(times.begin(), times.end());
        std::sort(draw_times.begin(), draw_times.end());
        // The checksum is over the frame buffer: the same bytes in both builds.
        std::vector<unsigned char> frame(app.rbuf_window().row(height - 1),
                                         app.rbuf_window().row(height - 1) + width * height * 4);
        std::printf("redraw/%u %.3f %d %08x %.3f %.3f\n", vertices, times.front(), repetitions,
                    checksum(frame), draw_times.front(), times[times.size() / 2]);
    }
    std::printf("done\n");
    return 0;
}
