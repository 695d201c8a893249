// The freehand line of the demo's benchmarks: n vertices about 2 units
// apart, turning a little at random at each step and bouncing off a margin
// of the window, as a hand wanders over it. A fixed seed gives the same
// line at every run.
//
// The turn at each step comes from a callable returning radians, so that a
// program whose line must be the same on every standard library (the
// browser timing) can bring a generator of its own.
#ifndef TUK_BENCH_WANDERING_LINE_H
#define TUK_BENCH_WANDERING_LINE_H

#include "tuk_path_storage.h"

#include <cmath>
#include <cstdint>
#include <random>

namespace tuk_bench
{
    template <class Turn>
    void wandering_line_turning_by(tuk::path_storage& path, unsigned n, Turn turn, double width,
                                   double height)
    {
        path.remove_all();
        double x = 400, y = 200, angle = 0;
        for(unsigned i = 0; i < n; ++i)
        {
            if(i == 0)
                path.move_to(x, y);
            else
                path.line_to(x, y);
            angle += turn();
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

    // Turns spread evenly over +-0.35 rad from the standard generator.
    inline void wandering_line(tuk::path_storage& path, unsigned n, std::uint32_t seed, double width,
                               double height)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> turn(-0.35, 0.35);
        wandering_line_turning_by(
            path, n, [&] { return turn(random); }, width, height);
    }
}

#endif
