// The user's side of the golden set: curves replaced by points on them, as
// a program would do before stroking or filling. This is arithmetic of the
// program, not of the library, so it is compiled on its own without fused
// multiply-adds (see CMakeLists.txt); what the check compares is then what
// the library makes of the same input.
#ifndef TUK_SAME_BYTES_FLATTEN_H
#define TUK_SAME_BYTES_FLATTEN_H

#include <tuk/tuk.h>

#include <vector>

namespace same_bytes
{
    // A vertex source holding a path with every curve3 / curve4 replaced by
    // `segments` line segments.
    class flattened
    {
    public:
        flattened(tuk::path_storage& path, unsigned segments);

        void rewind(unsigned) { next = 0; }
        unsigned vertex(double* x, double* y);

    private:
        struct vertex_t
        {
            double x, y;
            unsigned cmd;
        };
        std::vector<vertex_t> vertices;
        std::size_t next = 0;
    };
}

#endif
