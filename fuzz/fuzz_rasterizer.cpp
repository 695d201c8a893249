// Fuzz target of the rasterizer: arbitrary (command, x, y) streams, with
// non-finite and out-of-range coordinates, clip boxes, fill rules, renders
// in the middle of a contour and resets, rendered into a small guarded
// buffer (see tests/support/rasterizer_stream.h). The sanitizers catch
// undefined behaviour and memory errors; the harness aborts when a drawing
// invariant breaks.
#include "../tests/support/rasterizer_stream.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tuk_test::rasterizer_stream stream;
    std::string problem = stream.run(data, size);
    if(!problem.empty())
    {
        std::fprintf(stderr, "rasterizer invariant broken: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
