// Pixel format conversion: the known values of each row copier, round trips
// through the 32-bit display layout, the common-rectangle rule of
// color_conv, and a frame drawn in each pixel format shown with the right
// colours.
#include "platform_test_support.h"

#include "png_io.h"
#include "tuk_color_conv.h"

#include <cstring>

using namespace platform_test;

namespace
{
    // Built from a pointer, width, height and stride; the stride counts bytes and may be negative,
    // which puts row 0 last in memory.
    typedef tuk::row_ptr_cache<unsigned char> buffer_type;

    // Keeps the low 16 bits of w and stores them in the machine's own byte order. Copying the
    // bytes puts no alignment demand on p, which points into plain byte buffers.
    void put_word(unsigned char* p, unsigned w)
    {
        unsigned short v = static_cast<unsigned short>(w);
        std::memcpy(p, &v, 2);
    }

    // One pixel through a copier.
    template <class CopyRow>
    std::vector<unsigned> convert_one(CopyRow copy_row, std::vector<unsigned char> source,
                                      unsigned destination_size)
    {
        // The filler is neither 0 nor 255, so a byte the copier fails to write shows up as 90 in
        // the comparison.
        std::vector<unsigned char> destination(destination_size, 0x5A);
        copy_row(destination.data(), source.data(), 1);
        // Widened to unsigned so that the result compares with plain number lists and a failure
        // prints numbers rather than characters.
        return std::vector<unsigned>(destination.begin(), destination.end());
    }

    std::vector<unsigned char> word_bytes(unsigned w)
    {
        std::vector<unsigned char> bytes(2);
        put_word(bytes.data(), w);
        return bytes;
    }
}

// The 16-bit channels are shifted up to 8 bits, not scaled, so full white stops short of 255: 31
// << 3 is 248 and the 6-bit green gives 63 << 2 = 252. With <2, 1, 0, 3> red lands in byte 2,
// green in byte 1, blue in byte 0 and alpha in byte 3.
TEST(ColorConv, SixteenBitWordsShowWithShiftedChannels)
{
    typedef std::vector<unsigned> bytes;
    EXPECT_EQ(convert_one(tuk::color_conv_rgb565_rgba32<2, 1, 0, 3>(), word_bytes(0xFFFF), 4),
              (bytes{248, 252, 248, 255}));
    // 5-5-5 keeps a one-bit alpha in bit 15. 0x7FFF has it clear and shows alpha 0, while 0xFFFF
    // has it set and shows 255; 5-6-5 has no such bit and shows 255 throughout.
    EXPECT_EQ(convert_one(tuk::color_conv_rgb555_rgba32<2, 1, 0, 3>(), word_bytes(0x7FFF), 4),
              (bytes{248, 248, 248, 0}));
    EXPECT_EQ(convert_one(tuk::color_conv_rgb555_rgba32<2, 1, 0, 3>(), word_bytes(0xFFFF), 4),
              (bytes{248, 248, 248, 255}));
    // Channels land in their own places: red only, green only, blue only.
    EXPECT_EQ(convert_one(tuk::color_conv_rgb565_rgba32<2, 1, 0, 3>(), word_bytes(0xF800), 4),
              (bytes{0, 0, 248, 255}));
    EXPECT_EQ(convert_one(tuk::color_conv_rgb565_rgba32<2, 1, 0, 3>(), word_bytes(0x07E0), 4),
              (bytes{0, 252, 0, 255}));
    EXPECT_EQ(convert_one(tuk::color_conv_rgb555_rgba32<2, 1, 0, 3>(), word_bytes(0x001F), 4),
              (bytes{248, 0, 0, 0}));
}

// The opposite direction, from display bytes into each format. For the 32-bit copier the template
// numbers say which source byte fills each destination byte: <3, 0, 1, 2> turns 10, 20, 30, 200
// into 200, 10, 20, 30.
TEST(ColorConv, DisplayBytesLoadIntoEveryFormat)
{
    typedef std::vector<unsigned> bytes;
    const std::vector<unsigned char> display = {10, 20, 30, 200}; // B, G, R, A
    bytes rgb555 = convert_one(tuk::color_conv_rgba32_rgb555<2, 1, 0, 3>(), display, 2);
    // Red 30 >> 3 = 3 goes to bit 10 (0x0C00), green 20 >> 3 = 2 to bit 5 (0x0040), blue 10 >> 3 =
    // 1 to bit 0, and alpha 200 sets bit 15: together 0x8C41.
    EXPECT_EQ(rgb555[0] | (rgb555[1] << 8), 0x8C41u);
    bytes rgb565 = convert_one(tuk::color_conv_rgba32_rgb565<2, 1, 0>(), display, 2);
    // Green has six bits here: 20 >> 2 = 5 at bit 5 gives 0x00A0, with red 3 << 11 = 0x1800 and
    // blue 1, and alpha is dropped.
    EXPECT_EQ(rgb565[0] | (rgb565[1] << 8), 0x18A1u);
    EXPECT_EQ(convert_one(tuk::color_conv_rgba32_rgb24<2, 1, 0>(), display, 3), (bytes{30, 20, 10}));
    EXPECT_EQ(convert_one(tuk::color_conv_rgba32_rgb24<0, 1, 2>(), display, 3), (bytes{10, 20, 30}));
    EXPECT_EQ(convert_one(tuk::color_conv_rgba32<2, 1, 0, 3>(), display, 4), (bytes{30, 20, 10, 200}));
    EXPECT_EQ(convert_one(tuk::color_conv_rgba32<3, 2, 1, 0>(), display, 4), (bytes{200, 30, 20, 10}));
    EXPECT_EQ(convert_one(tuk::color_conv_rgba32<3, 0, 1, 2>(), display, 4), (bytes{200, 10, 20, 30}));
    EXPECT_EQ(convert_one(tuk::color_conv_same<4>(), display, 4), (bytes{10, 20, 30, 200}));
    // A low alpha clears the 5-5-5 alpha flag.
    bytes faint = convert_one(tuk::color_conv_rgba32_rgb555<2, 1, 0, 3>(), {10, 20, 30, 127}, 2);
    EXPECT_EQ(faint[0] | (faint[1] << 8), 0x0C41u);
}

namespace
{
    // Loads every 4-byte display pixel of a sweep into a format and shows it
    // again; returns the pixels that came back.
    template <class Load, class Show>
    std::vector<unsigned char> round_trip(Load load, Show show, unsigned format_size,
                                          const std::vector<unsigned char>& display)
    {
        // The copiers count pixels, not bytes, so the whole sweep goes through as one row; display
        // must hold whole 4-byte pixels.
        unsigned count = unsigned(display.size() / 4);
        std::vector<unsigned char> stored(size_t(count) * format_size);
        std::vector<unsigned char> shown(display.size());
        load(stored.data(), display.data(), count);
        show(shown.data(), stored.data(), count);
        return shown;
    }

    // Gives 256 pixels whose four channels each take all 256 values in a different order: 7 and 13
    // are odd, so their multiples modulo 256 do not repeat. Pixel 40, for example, is 40, 215, 24,
    // 13.
    std::vector<unsigned char> display_sweep()
    {
        std::vector<unsigned char> pixels;
        for(unsigned i = 0; i < 256; ++i)
        {
            pixels.push_back(static_cast<unsigned char>(i));
            pixels.push_back(static_cast<unsigned char>(255 - i));
            pixels.push_back(static_cast<unsigned char>(i * 7));
            pixels.push_back(static_cast<unsigned char>(i * 13 + 5));
        }
        return pixels;
    }
}

TEST(ColorConv, ThirtyTwoAndTwentyFourBitFormatsRoundTripExactly)
{
    const std::vector<unsigned char> display = display_sweep();
    struct trip
    {
        const char* format;
        std::vector<unsigned char> shown;
        // False for the 3-byte formats, which have nowhere to store alpha; their pixels must come
        // back with alpha 255.
        bool keeps_alpha;
    };
    // Each pair must be a load and its inverse. Swapping bytes 0 and 2, or reversing all four,
    // undoes itself, so those copiers serve both ways. The abgr32 order is a rotation and needs
    // another one to undo it: <3, 0, 1, 2> stores A, B, G, R and <1, 2, 3, 0> picks bytes 1, 2, 3,
    // 0 to restore B, G, R, A.
    const trip trips[] = {
        {"rgba32",
         round_trip(tuk::color_conv_rgba32<2, 1, 0, 3>(), tuk::color_conv_rgba32<2, 1, 0, 3>(), 4, display),
         true},
        {"argb32",
         round_trip(tuk::color_conv_rgba32<3, 2, 1, 0>(), tuk::color_conv_rgba32<3, 2, 1, 0>(), 4, display),
         true},
        {"abgr32",
         round_trip(tuk::color_conv_rgba32<3, 0, 1, 2>(), tuk::color_conv_rgba32<1, 2, 3, 0>(), 4, display),
         true},
        {"bgra32", round_trip(tuk::color_conv_same<4>(), tuk::color_conv_same<4>(), 4, display), true},
        {"rgb24",
         round_trip(tuk::color_conv_rgba32_rgb24<2, 1, 0>(), tuk::color_conv_rgb24_rgba32<2, 1, 0, 3>(), 3,
                    display),
         false},
        {"bgr24",
         round_trip(tuk::color_conv_rgba32_rgb24<0, 1, 2>(), tuk::color_conv_rgb24_rgba32<0, 1, 2, 3>(), 3,
                    display),
         false},
    };
    for(const trip& t : trips)
    {
        for(size_t i = 0; i < display.size(); i += 4)
        {
            ASSERT_EQ(t.shown[i + 0], display[i + 0]) << t.format << " pixel " << i / 4;
            ASSERT_EQ(t.shown[i + 1], display[i + 1]) << t.format << " pixel " << i / 4;
            ASSERT_EQ(t.shown[i + 2], display[i + 2]) << t.format << " pixel " << i / 4;
            ASSERT_EQ(t.shown[i + 3], t.keeps_alpha ? display[i + 3] : 255) << t.format;
        }
    }
}

// The loss must be exactly the low bits, cut off without rounding: a green of 215 comes back as
// 208 through 5-5-5 (mask 0xF8) and as 212 through 5-6-5 (mask 0xFC).
TEST(ColorConv, SixteenBitFormatsRoundTripToTheirTopBits)
{
    const std::vector<unsigned char> display = display_sweep();
    std::vector<unsigned char> via555        = round_trip(tuk::color_conv_rgba32_rgb555<2, 1, 0, 3>(),
                                                          tuk::color_conv_rgb555_rgba32<2, 1, 0, 3>(), 2, display);
    std::vector<unsigned char> via565        = round_trip(tuk::color_conv_rgba32_rgb565<2, 1, 0>(),
                                                          tuk::color_conv_rgb565_rgba32<2, 1, 0, 3>(), 2, display);
    for(size_t i = 0; i < display.size(); i += 4)
    {
        for(size_t c = 0; c < 3; ++c)
        {
            ASSERT_EQ(via555[i + c], display[i + c] & 0xF8) << "5-5-5 pixel " << i / 4;
            // Byte 1 is green, the one channel with six bits in 5-6-5.
            unsigned mask565 = c == 1 ? 0xFC : 0xF8;
            ASSERT_EQ(via565[i + c], display[i + c] & mask565) << "5-6-5 pixel " << i / 4;
        }
        // One alpha bit leaves two outcomes, split at 128: 127 comes back as 0 and 128 as 255.
        ASSERT_EQ(via555[i + 3], display[i + 3] >= 128 ? 255 : 0);
        ASSERT_EQ(via565[i + 3], 255);
    }
    // Values already on the 5- or 6-bit grid come back unchanged, so a second
    // trip changes nothing.
    EXPECT_EQ(round_trip(tuk::color_conv_rgba32_rgb555<2, 1, 0, 3>(),
                         tuk::color_conv_rgb555_rgba32<2, 1, 0, 3>(), 2, via555),
              via555);
    EXPECT_EQ(round_trip(tuk::color_conv_rgba32_rgb565<2, 1, 0>(),
                         tuk::color_conv_rgb565_rgba32<2, 1, 0, 3>(), 2, via565),
              via565);
}

// The two buffers differ in width, height and pixel size, so a copy running over either edge would
// overwrite the 0xEE filler. Pixel (2, 1) must be converted, while (3, 1) and (2, 2) must keep the
// filler.
TEST(ColorConv, ConvertsOnlyTheCommonTopLeftRectangle)
{
    std::vector<unsigned char> small(3 * 2 * 3, 7);    // 3 x 2, 3 bytes per pixel
    std::vector<unsigned char> large(5 * 4 * 4, 0xEE); // 5 x 4, 4 bytes per pixel
    buffer_type source(small.data(), 3, 2, 3 * 3);
    buffer_type destination(large.data(), 5, 4, 5 * 4);
    tuk::color_conv(&destination, &source, tuk::color_conv_rgb24_rgba32<0, 1, 2, 3>());
    for(unsigned y = 0; y < 4; ++y)
    {
        for(unsigned x = 0; x < 5; ++x)
        {
            const unsigned char* p = destination.row(y) + x * 4;
            bool inside            = x < 3 && y < 2;
            EXPECT_EQ(p[0], inside ? 7 : 0xEE) << x << "," << y;
            EXPECT_EQ(p[3], inside ? 255 : 0xEE) << x << "," << y;
        }
    }
    // A buffer of width 0 converts nothing.
    buffer_type empty;
    tuk::color_conv(&destination, &empty, tuk::color_conv_rgb24_rgba32<0, 1, 2, 3>());
    // Row 3 lies outside the rectangle of the first conversion too, so it still holds the filler.
    EXPECT_EQ(destination.row(3)[0], 0xEE);
}

// Rows are paired by their index, not by their place in memory. With stride -3, source row 0 is 4,
// 5, 6, so it must come first in the top-down destination; this is what turns a bottom-up picture
// upright for display.
TEST(ColorConv, BottomUpBufferConvertsAgainstTopDownRowByRow)
{
    std::vector<unsigned char> rows = {1, 2, 3, 4, 5, 6}; // 1 x 2, 3 bytes, 3 per row
    std::vector<unsigned char> shown(8, 0);
    buffer_type source(rows.data(), 1, 2, -3); // row 0 is the last in memory
    buffer_type destination(shown.data(), 1, 2, 4);
    tuk::color_conv(&destination, &source, tuk::color_conv_rgb24_rgba32<0, 1, 2, 3>());
    EXPECT_EQ(std::vector<unsigned>(shown.begin(), shown.end()),
              (std::vector<unsigned>{4, 5, 6, 255, 1, 2, 3, 255}));
}

// ---------------------------------------------------------------------------
// A frame drawn in each pixel format is shown with the right colours.

namespace
{
    struct colour
    {
        unsigned char r, g, b, a;
    };

    // Writes one pixel of a format by hand, independently of the copiers.
    void encode(tuk::pix_format_e format, unsigned char* p, colour c)
    {
        // Has no default case, so a format not listed would leave the pixel unwritten; a new
        // format needs a case here and the right size in pixel_size().
        switch(format)
        {
            case tuk::pf_rgb555:
                // Sets the alpha flag whatever c.a holds. The colour 248, 128, 0 becomes 0x7C00 |
                // 0x0200 | 0x8000 = 0xFE00.
                put_word(p, ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3) | 0x8000);
                break;
            case tuk::pf_rgb565: put_word(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); break;
            case tuk::pf_rgb24:
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                break;
            case tuk::pf_bgr24:
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                break;
            case tuk::pf_rgba32:
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
                break;
            case tuk::pf_argb32:
                p[0] = c.a;
                p[1] = c.r;
                p[2] = c.g;
                p[3] = c.b;
                break;
            case tuk::pf_abgr32:
                p[0] = c.a;
                p[1] = c.b;
                p[2] = c.g;
                p[3] = c.r;
                break;
            case tuk::pf_bgra32:
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                p[3] = c.a;
                break;
        }
    }

    // Bytes per pixel, used as the step along a row, so it must match what encode() writes; a
    // larger answer leaves gaps and a smaller one makes neighbours overlap.
    unsigned pixel_size(tuk::pix_format_e format)
    {
        switch(format)
        {
            case tuk::pf_rgb555:
            case tuk::pf_rgb565: return 2;
            case tuk::pf_rgb24:
            case tuk::pf_bgr24: return 3;
            default: return 4;
        }
    }

    // Paints three flat areas, so that a frame shown upside down, mirrored or with swapped
    // channels gives a wrong colour at some probe of the test.
    class painting_app : public tuk::platform_support
    {
    public:
        explicit painting_app(tuk::pix_format_e format) : tuk::platform_support(format, true) {}

        // Buffer rows run bottom-up: the top half of the window is the upper rows.
        void on_draw() override
        {
            tuk::row_ptr_cache<unsigned char>& buffer = rbuf_window();
            unsigned size                             = pixel_size(format());
            for(unsigned y = 0; y < buffer.height(); ++y)
            {
                for(unsigned x = 0; x < buffer.width(); ++x)
                {
                    // In a 40 x 20 window, buffer rows 10 to 19 are the top half, so window pixel
                    // (0, 0) comes from row 19. Rows 0 to 9 split at x = 20.
                    colour c = y >= buffer.height() / 2 ? top
                               : x < buffer.width() / 2 ? bottom_left
                                                        : bottom_right;
                    encode(format(), buffer.row(y) + x * size, c);
                }
            }
        }

        // Channel values on the 5-bit grid survive every format.
        colour top          = {248, 128, 0, 255};
        colour bottom_left  = {0, 64, 200, 255};
        colour bottom_right = {16, 240, 96, 255};
    };
}

TEST(ColorConv, AFrameInEachFormatIsShownWithItsColours)
{
    use_offscreen_driver();
    const tuk::pix_format_e formats[] = {tuk::pf_rgb555, tuk::pf_rgb565, tuk::pf_rgb24,  tuk::pf_bgr24,
                                         tuk::pf_rgba32, tuk::pf_argb32, tuk::pf_abgr32, tuk::pf_bgra32};
    for(tuk::pix_format_e format : formats)
    {
        // A fresh shell for each format, since run_with_driver() closes the window when the driver
        // is done.
        painting_app app(format);
        ASSERT_TRUE(app.init(40, 20, 0));
        // Filled on the driver's thread and read here only after run_with_driver() has joined that
        // thread, so it needs no lock.
        kits_test::frame shown;
        EXPECT_EQ(run_with_driver(app,
                                  [&]
                                  {
                                      // A failing ASSERT inside the lambda leaves only the lambda;
                                      // the test itself goes on to the checks after the run.
                                      ASSERT_TRUE(kits_test::sync());
                                      ASSERT_TRUE(kits_test::last_frame(&shown));
                                  }),
                  0);
        // These stop the test before the picture writer and the probes index pixels by the fixed
        // 40 x 20 size.
        ASSERT_EQ(shown.width, 40);
        ASSERT_EQ(shown.height, 20);
        // The frame as shown, for a person to look at.
        tuk_test::write_png(std::string(TUK_TEST_OUTPUT_DIR) + "/platform_frame_format_" +
                                std::to_string(int(format)) + ".png",
                            40, 20,
                            [&](unsigned x, unsigned y, unsigned char* rgb)
                            {
                                // The shown frame holds blue first, whereas the PNG writer takes
                                // red first, so bytes 0 and 2 change places.
                                const unsigned char* p = shown.pixel(int(x), int(y));
                                rgb[0]                 = p[2];
                                rgb[1]                 = p[1];
                                rgb[2]                 = p[0];
                            });
        struct probe
        {
            int x, y;
            colour expected;
        };
        // The probes sit at the corners and right beside the borders: y = 9 and 10 on either side
        // of the horizontal split, x = 19 and 20 on either side of the vertical one, so a shift of
        // one pixel across a split is caught.
        const probe probes[] = {
            {0, 0, app.top},           {39, 9, app.top},           {0, 10, app.bottom_left},
            {19, 19, app.bottom_left}, {20, 10, app.bottom_right}, {39, 19, app.bottom_right},
        };
        for(const probe& p : probes)
        {
            const unsigned char* pixel = shown.pixel(p.x, p.y);
            // Compared in the display's B, G, R order. Alpha is not checked.
            EXPECT_EQ(pixel[0], p.expected.b) << "format " << format << " at " << p.x << "," << p.y;
            EXPECT_EQ(pixel[1], p.expected.g) << "format " << format << " at " << p.x << "," << p.y;
            EXPECT_EQ(pixel[2], p.expected.r) << "format " << format << " at " << p.x << "," << p.y;
        }
    }
}
