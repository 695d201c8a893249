// Streams of the kind the rasterizer fuzz target generates, replayed with
// the same decoder (tests/support/rasterizer_stream.h): one case per class of
// input outside the rasterizer's contract, and the inputs of fuzz findings.
// Each must render without breaking an invariant (and, under the
// sanitizers, without undefined behaviour).
#include "rasterizer_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
    // Builds the bytes the decoder reads: a row-order byte, an option byte,
    // an optional clip box, a colour, then records.
    struct stream_bytes
    {
        // A chain of calls ends by reading this member. The setters return a reference to the
        // temporary builder, so the bytes are copied out before that temporary dies at the end of
        // the full expression.
        std::vector<std::uint8_t> bytes;

        // Bits of the second header byte, combined with |. far_values covers two bits, so
        // far_values | clip | even_odd gives 24 + 4 + 1 = 29. The cases that set clip also call
        // clip_box, because the box bytes are present in the stream only with that option.
        enum option
        {
            even_odd   = 1,
            gamma      = 2,
            clip       = 4,
            far_values = 0x18
        };
        // Code for the high four bits of a record's first byte, so 15 is the largest that fits.
        // vertex scales coordinates for codes below 10 and writes them raw from 10 up.
        enum special
        {
            plain        = 0,
            nan_x        = 10,
            infinite_y   = 11,
            huge         = 12,
            wide         = 13,
            range_edge   = 14,
            beyond_range = 15
        };
        // Record type, held in the low four bits of the first byte. The cases write close,
        // end_open and stop through vertex, with coordinate bytes behind them, and render and
        // reset through command, as a single byte.
        enum kind
        {
            move_to  = 0,
            line_to  = 2,
            curve3   = 6,
            close    = 8,
            end_open = 9,
            stop     = 10,
            render   = 12,
            reset    = 13
        };

        // Writes the two header bytes. The calls that follow only append, so they have to come in
        // the order the decoder reads: clip_box if the clip option is set, then colour, then the
        // records.
        explicit stream_bytes(unsigned options, bool bottom_up = false)
        {
            bytes.push_back(bottom_up ? 1 : 0);
            bytes.push_back(std::uint8_t(options));
        }
        // Writes each value as a code byte and 16 bits, twelve bytes in all, at the scale of plain
        // vertices. The corners are neither sorted nor checked, which lets a case pass an inverted
        // box.
        stream_bytes& clip_box(int x1, int y1, int x2, int y2)
        {
            for(int v : {x1, y1, x2, y2})
            {
                bytes.push_back(plain);
                put16(v * 8);
            }
            return *this;
        }
        stream_bytes& colour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
        {
            bytes.insert(bytes.end(), {r, g, b, a});
            return *this;
        }
        // x and y in 1/16 pixel for plain coordinates (the decoder reads
        // 1/128 pixel); the special codes read them their own way.
        stream_bytes& vertex(unsigned k, int x, int y, unsigned s = plain)
        {
            // Packs both codes into one byte: line_to with nan_x gives 2 | (10 << 4) = 162.
            bytes.push_back(std::uint8_t(k | (s << 4)));
            // A plain 900 (56.25 pixels) is stored as 7200, which is 56.25 again in units of
            // 1/128. With a special code both coordinates stay raw, even the one the code's name
            // does not mention. A plain argument must lie in -4096..4095 for its product to fit in
            // 16 signed bits.
            int scale = s < 10 ? 8 : 1;
            put16(x * scale);
            put16(y * scale);
            return *this;
        }
        // A record without coordinates; the high four bits stay zero for the kinds above.
        // Coordinate bytes added after it would be taken for the records that follow.
        stream_bytes& command(unsigned k)
        {
            bytes.push_back(std::uint8_t(k));
            return *this;
        }
        // Low byte first, in two's complement: -3 becomes 253, 255. Bits above the sixteenth are
        // dropped without notice, so callers have to keep the value in range.
        void put16(int v)
        {
            bytes.push_back(std::uint8_t(v & 255));
            bytes.push_back(std::uint8_t((v >> 8) & 255));
        }
    };

    // One complete decoder input, header included, with the name that a failure message prints.
    struct stream_case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };

    std::vector<stream_case> cases()
    {
        using s = stream_bytes;
        std::vector<stream_case> out;
        // Not even the two header bytes are there, so run gets size 0 and a data pointer that may
        // be null.
        out.push_back({"empty input", {}});
        out.push_back({"triangle", s(0).colour(10, 20, 30, 255)
                                       .vertex(s::move_to, 16, 16)
                                       .vertex(s::line_to, 900, 100)
                                       .vertex(s::line_to, 300, 700)
                                       .bytes});
        // Bad vertices come twice in a row inside the first contour, and the second contour starts
        // with one, so its line_to has no ordinary starting point. That last contour is also left
        // open.
        out.push_back(
            {"NaN and infinite vertices inside a contour", s(s::even_odd)
                                                               .colour(0, 0, 0, 200)
                                                               .vertex(s::move_to, 16, 16)
                                                               .vertex(s::line_to, 5, 900, s::nan_x)
                                                               .vertex(s::line_to, 900, -5, s::infinite_y)
                                                               .vertex(s::line_to, 800, 600)
                                                               .vertex(s::move_to, 0, 0, s::nan_x)
                                                               .vertex(s::line_to, 100, 700)
                                                               .bytes});
        // No move_to follows either render, so each later line_to meets whatever state the render
        // left. The stream ends on such a line_to, with neither a close nor a render after it.
        out.push_back({"render in the middle of a contour, then line_to", s(0, true)
                                                                              .colour(255, 0, 0, 128)
                                                                              .vertex(s::move_to, 40, 40)
                                                                              .vertex(s::line_to, 900, 120)
                                                                              .command(s::render)
                                                                              .vertex(s::line_to, 500, 700)
                                                                              .vertex(s::line_to, 30, 600)
                                                                              .command(s::render)
                                                                              .vertex(s::line_to, 1000, 740)
                                                                              .bytes});
        // The line_to straight after reset has no move_to of its own; a proper contour then
        // follows in the same stream.
        out.push_back({"reset between contours", s(0).colour(1, 2, 3, 255)
                                                     .vertex(s::move_to, 40, 40)
                                                     .vertex(s::line_to, 900, 120)
                                                     .command(s::reset)
                                                     .vertex(s::line_to, 500, 700)
                                                     .vertex(s::move_to, 30, 600)
                                                     .vertex(s::line_to, 300, 60)
                                                     .bytes});
        // The raw x values are the two ends of the signed 16-bit range. The last vertex is plain,
        // so its 200 means 12.5 pixels, and no clip box is set to cut the shape down.
        out.push_back({"columns beyond the 16-bit spans", s(s::gamma)
                                                              .colour(9, 9, 9, 255)
                                                              .vertex(s::move_to, -32768, 100, s::wide)
                                                              .vertex(s::line_to, 32767, 140, s::wide)
                                                              .vertex(s::line_to, 32767, 400, s::wide)
                                                              .vertex(s::line_to, 200, 500)
                                                              .bytes});
        // The 5 and 100 are raw arguments of the code, not sixteenths of a pixel. Ordinary
        // vertices on both sides make the contour go out to the far point and come back.
        out.push_back({"vertex at 1e300", s(s::far_values)
                                              .colour(0, 0, 255, 255)
                                              .vertex(s::move_to, 16, 16)
                                              .vertex(s::line_to, 5, 100, s::huge)
                                              .vertex(s::line_to, 300, 700)
                                              .bytes});
        out.push_back({"vertex at the edge of the 32-bit range, clipped",
                       s(s::far_values | s::clip)
                           .clip_box(-100, -50, 900, 700)
                           .colour(0, 255, 0, 100)
                           .vertex(s::move_to, 16, 16)
                           .vertex(s::line_to, -3, 100, s::range_edge)
                           .vertex(s::line_to, 300, 700)
                           .bytes});
        // Both corners of the box are swapped, x from 900 to -100 and y from 700 to -50. The far
        // point belongs to a curve3 that is closed before a second one is given, and the line_to
        // after the close has no move_to.
        out.push_back(
            {"vertex beyond the range, clipped box inverted", s(s::far_values | s::clip | s::even_odd)
                                                                  .clip_box(900, 700, -100, -50)
                                                                  .colour(0, 255, 0, 255)
                                                                  .vertex(s::move_to, 16, 16)
                                                                  .vertex(s::curve3, -3, 100, s::beyond_range)
                                                                  .vertex(s::close, 0, 0)
                                                                  .vertex(s::line_to, 300, 700)
                                                                  .vertex(s::end_open, 0, 0)
                                                                  .vertex(s::stop, 1, 1)
                                                                  .bytes});
        return out;
    }

    TEST(RasterizerStream, StreamsOutsideTheContractRenderWithinTheBuffer)
    {
        // The returned vector lives until the loop ends, so k stays valid although cases() yields
        // a temporary.
        for(const auto& k : cases())
        {
            // A new decoder for each case keeps the state of one stream out of the next. EXPECT
            // rather than ASSERT lets the remaining cases run after a failure.
            tuk_test::rasterizer_stream stream;
            EXPECT_EQ(stream.run(k.bytes.data(), k.bytes.size()), "") << k.name;
        }
    }

    // Every far coordinate counts against the decoder's allowance: the y of
    // a code-15 vertex and the x of codes 12 and 14 were read as far values
    // without being counted, so an input could hold any number of them.
    TEST(RasterizerStream, DecoderCountsEveryFarCoordinate)
    {
        using s = stream_bytes;
        // These are the codes that the stream cases above combine with far_values.
        for(unsigned special : {unsigned(s::huge), unsigned(s::range_edge), unsigned(s::beyond_range)})
        {
            // Two vertices carry the code under test, between two plain ones, so far coordinates
            // are offered more than once in the same stream.
            std::vector<std::uint8_t> bytes = s(s::far_values)
                                                  .colour(0, 0, 255, 255)
                                                  .vertex(s::move_to, 16, 16)
                                                  .vertex(s::line_to, 5, 100, special)
                                                  .vertex(s::line_to, 7, 90, special)
                                                  .vertex(s::line_to, 300, 700)
                                                  .bytes;
            // The count is read from this object after run, so each code gets its own decoder and
            // starts without the previous code's count.
            tuk_test::rasterizer_stream stream;
            EXPECT_EQ(stream.run(bytes.data(), bytes.size()), "") << special;
            // Equality catches errors both ways: a far coordinate that is read but not counted can
            // leave the count short of the allowance, and counting past the allowance overshoots
            // it.
            EXPECT_EQ(stream.far_coordinates_read(), tuk_test::rasterizer_stream::max_far_coordinates)
                << special;
        }
    }
}
