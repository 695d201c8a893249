// Helpers of the stroke tests: recording a vertex source, building
// vertex_dist pairs, simple vector geometry.
#ifndef TUK_TEST_STROKE_TEST_UTIL_H
#define TUK_TEST_STROKE_TEST_UTIL_H

#include "tuk_basics.h"
#include "tuk_vertex_sequence.h"

#include <cmath>
#include <ostream>
#include <vector>

namespace stroke_test
{
    struct out_vertex
    {
        double x, y;
        unsigned cmd;
    };

    inline std::ostream& operator<<(std::ostream& os, const out_vertex& v)
    {
        return os << "(" << v.x << ", " << v.y << ", 0x" << std::hex << v.cmd << std::dec << ")";
    }

    // Rewinds and reads a source until stop (at most `limit` vertices, so
    // a faulty source cannot hang a test). Coordinates of end_poly and stop
    // are not recorded.
    template <class Source> std::vector<out_vertex> record(Source& src, unsigned limit = 10000000)
    {
        std::vector<out_vertex> out;
        src.rewind(0);
        for(unsigned i = 0; i < limit; ++i)
        {
            double x = 0, y = 0;
            const unsigned cmd = src.vertex(&x, &y);
            if(tuk::is_stop_cmd(cmd)) break;
            if(tuk::is_vertex_cmd(cmd))
                out.push_back({x, y, cmd});
            else
                out.push_back({0, 0, cmd});
        }
        return out;
    }

    // A measured pair: p0 with its dist set to |p0 p1|.
    inline tuk::vertex_dist measured(double x0, double y0, double x1, double y1)
    {
        tuk::vertex_dist v(x0, y0);
        v.measure_to(tuk::vertex_dist(x1, y1));
        return v;
    }

    inline double distance(double x0, double y0, double x1, double y1)
    {
        return std::hypot(x1 - x0, y1 - y0);
    }

    // Signed distance of (x, y) from the line through (ax, ay) in direction
    // (dx, dy); positive to the left.
    inline double line_distance(double x, double y, double ax, double ay, double dx, double dy)
    {
        return ((x - ax) * dy - (y - ay) * dx) / -std::hypot(dx, dy);
    }
}

#endif
