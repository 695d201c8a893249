// Drives a rasterizer from an arbitrary byte string: the decoding that the
// rasterizer fuzz target uses, shared with the tests that replay its
// findings. The bytes become a fill rule, an optional clip box and a stream
// of (command, x, y) records, including NaN, infinities and coordinates far
// outside the 32-bit subpixel range, with renders and resets in between.
// Everything is rendered into a small guarded B, G, R buffer; the result
// says whether every invariant held.
#ifndef TUK_TEST_RASTERIZER_STREAM_H
#define TUK_TEST_RASTERIZER_STREAM_H

#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tuk_test
{
    class rasterizer_stream
    {
    public:
        static constexpr unsigned width = 64, height = 48;
        static constexpr unsigned guard       = 32;
        static constexpr unsigned char marker = 0x5A;
        // A coordinate millions of pixels away makes a walk through millions
        // of cells (a second or so under the sanitizers): at most one per
        // input, and only in inputs that ask for it, keeps fuzzing fast.
        static constexpr unsigned max_far_coordinates = 1;

        // Far coordinates the last run decoded; beyond the allowance its far
        // codes give plain ones.
        unsigned far_coordinates_read() const { return far_read; }

        // Returns an empty string when all went well, else what broke.
        std::string run(const std::uint8_t* data, std::size_t size)
        {
            problem.clear();
            pos = data;
            end = data + size;
            std::vector<unsigned char> memory(guard * 2 + stride * height, marker);
            for(unsigned y = 0; y < height; ++y)
                std::memset(memory.data() + guard + y * stride, 255, width * 3);
            tuk::row_ptr_cache<unsigned char> rbuf(memory.data() + guard, width, height,
                                                   take() & 1 ? -int(stride) : int(stride));
            pixfmt pf(rbuf);
            base rb(pf);
            solid ren(rb);
            rasterizer ras;
            scanline sl;

            unsigned options = take();
            far_left         = (options & 0x18) == 0x18 ? max_far_coordinates : 0;
            far_read         = 0;
            ras.filling_rule(options & 1 ? tuk::fill_rule_even_odd : tuk::fill_rule_non_zero);
            if(options & 2) ras.gamma([](double v) { return v * v; });
            if(options & 4)
            {
                double x1 = coordinate(take(), 0), y1 = coordinate(take(), 1);
                double x2 = coordinate(take(), 2), y2 = coordinate(take(), 3);
                ras.clip_box(x1, y1, x2, y2);
            }
            ren.color(tuk::rgba8(take(), take(), take(), take()));

            while(pos < end)
            {
                unsigned code    = take();
                unsigned kind    = code & 15;
                unsigned special = code >> 4;
                if(kind == 12)
                {
                    render(ras, sl, ren);
                    continue;
                }
                if(kind == 13)
                {
                    ras.reset();
                    continue;
                }
                double x = coordinate(special, 0);
                double y = coordinate(special, 1);
                ras.add_vertex(x, y, command(kind, code));
            }
            render(ras, sl, ren);

            for(std::size_t i = 0; i < memory.size(); ++i)
            {
                bool pixel = i >= guard && i < guard + stride * height && (i - guard) % stride < width * 3;
                if(!pixel && memory[i] != marker)
                {
                    problem += "wrote outside the buffer; ";
                    break;
                }
            }
            return problem;
        }

    private:
        using rasterizer = tuk::rasterizer_scanline_aa<1, 8>;
        using scanline   = tuk::scanline_p<unsigned char, short>;
        using pixfmt     = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
        using base       = tuk::renderer_base<pixfmt>;
        using solid      = tuk::renderer_scanline_aa_solid<base>;

        static constexpr std::size_t stride = width * 3 + 7;

        unsigned take() { return pos < end ? *pos++ : 0u; }

        int take16()
        {
            unsigned lo = take(), hi = take();
            return int(std::int16_t(std::uint16_t(lo | (hi << 8))));
        }

        // Mostly coordinates around the buffer in 1/128 pixel steps; the
        // upper codes give the values outside the rasterizer's contract.
        double coordinate(unsigned special, int axis)
        {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const double inf = std::numeric_limits<double>::infinity();
            int v            = take16();
            double plain     = v / 128.0;
            // Codes 12, 14 and 15 are far on both axes, and each such
            // coordinate counts.
            bool far = special == 12 || special == 14 || special == 15;
            if(far)
            {
                if(far_left == 0) return plain;
                --far_left;
            }
            switch(special)
            {
                case 10: return axis ? plain : nan;
                case 11: return axis ? (v < 0 ? -inf : inf) : plain;
                case 12: ++far_read; return v < 0 ? -1e300 : 1e300;
                case 13: return v * 2.0 + (v & 255) / 256.0; // beyond the 16-bit span columns
                case 14:                                     // at the 32-bit edge
                    ++far_read;
                    return (v < 0 ? -1.0 : 1.0) * 8388607.99609375 - v / 256.0;
                case 15: ++far_read; return v * 4096.0; // +-134 million: clamped
                default: return plain;
            }
        }

        static unsigned command(unsigned kind, unsigned code)
        {
            switch(kind)
            {
                case 0:
                case 1: return tuk::cmd_move_to;
                case 2:
                case 3:
                case 4:
                case 5: return tuk::cmd_line_to;
                case 6: return tuk::cmd_curve3;
                case 7: return tuk::cmd_curve4;
                case 8: return tuk::cmd_end_poly | tuk::flag_close | (code & 0x30);
                case 9: return tuk::cmd_end_poly;
                case 10: return tuk::cmd_stop;
                default: return code * 0x01010101u; // anything, mostly not a command
            }
        }

        void render(rasterizer& ras, scanline& sl, solid& ren)
        {
            if(!ras.rewind_rows()) return;
            sl.reset(ras.min_x(), ras.max_x());
            int last_y = std::numeric_limits<int>::min();
            while(ras.sweep_row(sl))
            {
                if(sl.y() <= last_y) problem += "rows out of order; ";
                last_y       = sl.y();
                int last_end = std::numeric_limits<int>::min();
                for(auto s = sl.begin(); s != sl.end(); ++s)
                {
                    if(s->len == 0) problem += "empty span; ";
                    if(s->x < last_end) problem += "spans overlap; ";
                    last_end = s->x + (s->len > 0 ? s->len : -s->len);
                }
                ren.render(sl);
            }
        }

        const std::uint8_t* pos = nullptr;
        const std::uint8_t* end = nullptr;
        unsigned far_left       = 0;
        unsigned far_read       = 0;
        std::string problem;
    };
}

#endif
