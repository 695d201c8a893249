// vertex_dist's measurement of a segment, compiled once inside the library
// (without fused multiply-adds) so that every program gets the same length.
#include "tuk_vertex_sequence.h"
#include "tuk_math.h"

#include <cmath>

namespace tuk
{
    bool vertex_dist::measure_to(const vertex_dist& next)
    {
        const double dx = next.x - x;
        const double dy = next.y - y;
        dist            = std::sqrt(dx * dx + dy * dy);
        // Beyond about 1e154 the squares overflow: measured again, scaled.
        if(std::isinf(dist) && std::isfinite(dx) && std::isfinite(dy)) dist = math::hypot(dx, dy);
        if(dist > coincidence_epsilon) return true;
        dist = 1.0 / coincidence_epsilon;
        return false;
    }
}
