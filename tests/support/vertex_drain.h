// Reads a whole vertex source into a vector, for tests that compare a
// source's output with the vertices and commands it must produce.
#ifndef TUK_TEST_VERTEX_DRAIN_H
#define TUK_TEST_VERTEX_DRAIN_H

#include "tuk_basics.h"

#include <cstddef>
#include <vector>

namespace tuk_test
{
    struct out_vertex
    {
        unsigned cmd;
        double x, y;
    };

    // Rewinds to path_id and reads until stop; at most `limit` vertices, so
    // that a source which never stops fails its test instead of hanging it.
    template <class Source>
    std::vector<out_vertex> drain(Source& source, unsigned path_id = 0, size_t limit = 1000000)
    {
        std::vector<out_vertex> out;
        source.rewind(path_id);
        while(out.size() < limit)
        {
            out_vertex v{0, 0, 0};
            v.cmd = source.vertex(&v.x, &v.y);
            if(tuk::is_stop_cmd(v.cmd)) break;
            out.push_back(v);
        }
        return out;
    }
}

#endif
