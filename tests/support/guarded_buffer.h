// A B, G, R pixel buffer for drawing tests: each row has a few spare bytes
// after its pixels and the memory block has a guard area before and after,
// all holding a marker that drawing must never change. Rows run top-down or
// bottom-up (negative stride).
#ifndef TUK_TEST_GUARDED_BUFFER_H
#define TUK_TEST_GUARDED_BUFFER_H

#include "png_io.h"
#include "tuk_rendering_buffer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tuk_test
{
    struct guarded_buffer
    {
        static constexpr unsigned char marker = 0xA5;
        static constexpr unsigned guard       = 64;
        static constexpr unsigned spare       = 5; // bytes after each row's pixels

        unsigned width, height;
        int stride; // magnitude; the buffer's stride is -stride when bottom-up
        bool bottom_up;
        std::vector<unsigned char> bytes;
        tuk::row_ptr_cache<unsigned char> rbuf;

        guarded_buffer(unsigned w, unsigned h, unsigned char fill = 255, bool bottom_up_rows = false) :
                width(w), height(h), stride(int(w * 3 + spare)), bottom_up(bottom_up_rows),
                bytes(guard * 2 + size_t(h) * (w * 3 + spare), marker)
        {
            for(unsigned y = 0; y < h; ++y) std::fill_n(start() + size_t(y) * stride, w * 3, fill);
            rbuf.attach(start(), w, h, bottom_up ? -stride : stride);
        }

        unsigned char* start() { return bytes.data() + guard; }

        // B, G, R bytes of pixel (x, y) in the buffer's own row order.
        const unsigned char* pixel(unsigned x, unsigned y) const { return rbuf.row(y) + 3 * x; }

        bool untouched_outside() const
        {
            for(size_t i = 0; i < bytes.size(); ++i)
            {
                bool inside = false;
                if(i >= guard && i < bytes.size() - guard)
                {
                    size_t k = (i - guard) % size_t(stride);
                    inside   = k < width * 3;
                }
                if(!inside && bytes[i] != marker) return false;
            }
            return true;
        }

        // Writes the picture in memory order: row 0 at the top, or, for a
        // bottom-up buffer, at the bottom as it appears on screen.
        bool write_png(const std::string& name) const
        {
            const unsigned char* first = bytes.data() + guard;
            return write_bgr24_png(std::string(TUK_TEST_OUTPUT_DIR) + "/" + name, first, width, height,
                                   stride, false);
        }
    };
}

#endif
