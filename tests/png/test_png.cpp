// The PNG component: round trips for every pixel format, files written by
// libpng itself read back, and bad or hostile files refused with a message
// in bounded time and memory.
#include "tuk_color_rgba.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    // Builds a path in the output folder that the build passes in as TUK_TEST_OUTPUT_DIR. The
    // "png_" prefix goes in front of the whole name, so a name with folders in it, such as
    // "no/such/folder/x.png", becomes "png_no/such/folder/x.png".
    std::string out_path(const std::string& name)
    {
        return std::string(TUK_TEST_OUTPUT_DIR) + "/png_" + name;
    }

    // Reads a whole file as raw bytes. A file that cannot be opened gives an empty vector, not an
    // error.
    std::vector<unsigned char> file_bytes(const std::string& name)
    {
        // Binary mode matters: a PNG signature contains both CR LF and a lone LF, which a
        // text-mode stream may translate on some platforms.
        std::ifstream in(name, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>());
    }
    // Replaces the file's old content. The stream closes when the function returns, so the bytes
    // are written out before a caller opens the file again.
    void put_file(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // One row of the round-trip table: how the pixels lie in memory, whether their colours are
    // multiplied by alpha, and a label.
    struct format_case
    {
        tuk::pix_format_e format;
        tuk::png_alpha_e alpha;
        // Becomes part of the output file's name and of the failure messages, so it has to be
        // unique: rgba32 appears twice in the table and "_pre" keeps its two files apart.
        const char* name;
    };
    // The premultiplied half lists only the four-channel formats, as the others carry no alpha
    // channel to multiply by.
    const format_case every_format[] = {{tuk::pf_rgb555, tuk::png_straight, "rgb555"},
                                        {tuk::pf_rgb565, tuk::png_straight, "rgb565"},
                                        {tuk::pf_rgb24, tuk::png_straight, "rgb24"},
                                        {tuk::pf_bgr24, tuk::png_straight, "bgr24"},
                                        {tuk::pf_rgba32, tuk::png_straight, "rgba32"},
                                        {tuk::pf_argb32, tuk::png_straight, "argb32"},
                                        {tuk::pf_abgr32, tuk::png_straight, "abgr32"},
                                        {tuk::pf_bgra32, tuk::png_straight, "bgra32"},
                                        {tuk::pf_rgba32, tuk::png_premultiplied, "rgba32_pre"},
                                        {tuk::pf_argb32, tuk::png_premultiplied, "argb32_pre"},
                                        {tuk::pf_abgr32, tuk::png_premultiplied, "abgr32_pre"},
                                        {tuk::pf_bgra32, tuk::png_premultiplied, "bgra32_pre"}};

    // A picture of 7 x 5 pixels whose bytes differ everywhere; the
    // premultiplied formats get valid premultiplied pixels.
    void fill(tuk::png_picture& pic, const format_case& f)
    {
        // create sets size, format and alpha kind before rbuf() is used, and the pixel loops below
        // rely on exactly these 7 x 5 pixels.
        pic.create(7, 5, f.format, f.alpha);
        const unsigned bytes = tuk::pix_format_bytes(f.format);
        for(unsigned y = 0; y < 5; ++y)
            for(unsigned x = 0; x < 7; ++x)
            {
                // x counts pixels and row() points at bytes, so the offset is scaled by the pixel
                // size: x 2 in a 3-byte format starts at byte 6.
                unsigned char* p = pic.rbuf().row(y) + x * bytes;
                for(unsigned i = 0; i < bytes; ++i)
                    p[i] = tuk::color_math::to_byte(37 * x + 101 * y + 59 * i + 3);
                // PNG stores straight alpha, so a premultiplied pixel survives the trip only if no
                // colour byte exceeds its alpha. The raw pattern does not ensure that, hence the
                // extra step.
                if(f.alpha == tuk::png_premultiplied)
                {
                    // A 1 x 1 view over the pixel's own four bytes. It reads them as R, G, B, A
                    // whatever f.format says; the result is held in c before the bytes are
                    // overwritten.
                    tuk::row_ptr_cache<unsigned char> one(p, 1, 1, 4);
                    tuk::pixfmt_rgba32 straight(one);
                    const tuk::rgba8 c = tuk::premultiply(straight.pixel(0, 0));
                    // Every byte order holds the alpha in a byte of its own: the
                    // premultiplied colour is valid in each when the four are stored
                    // as R, G, B, A and the layout only renames them.
                    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
                    if(f.format == tuk::pf_argb32 || f.format == tuk::pf_abgr32)
                    {
                        // Alpha comes first in these: rotate so that it is byte 0.
                        const unsigned char a = p[3];
                        // Saving the alpha first lets the other three move up one place, from the
                        // back so that none is overwritten before it is copied: R, G, B, A becomes
                        // A, R, G, B.
                        p[3] = p[2], p[2] = p[1], p[1] = p[0], p[0] = a;
                    }
                }
            }
    }

    // Writes a filled picture and reads it back with the same format and alpha kind, then compares
    // the pixels in memory. A symmetrical mistake in writer and reader would cancel out here;
    // ChannelsLandInEachFormatsBytes checks the byte order against fixed numbers.
    TEST(Png, EveryFormatRoundTrips)
    {
        for(const auto& f : every_format)
        {
            tuk::png_picture pic, back;
            fill(pic, f);
            const std::string name = out_path(std::string("round_trip_") + f.name + ".png");
            const auto written     = tuk::write_png(name.c_str(), pic.rbuf(), f.format, f.alpha);
            // ASSERT leaves the whole test, so the first format that cannot be written also ends
            // the run for the formats after it.
            ASSERT_TRUE(written.ok) << written.message;
            EXPECT_TRUE(written.message.empty());
            const auto read = tuk::read_png(name.c_str(), back, f.format, f.alpha);
            ASSERT_TRUE(read.ok) << read.message;
            ASSERT_EQ(back.width(), 7u);
            ASSERT_EQ(back.height(), 5u);
            EXPECT_EQ(back.format(), f.format);
            const unsigned bytes = tuk::pix_format_bytes(f.format);
            for(unsigned y = 0; y < 5; ++y)
                for(unsigned x = 0; x < 7; ++x)
                {
                    const unsigned char* a = pic.rbuf().row(y) + x * bytes;
                    const unsigned char* b = back.rbuf().row(y) + x * bytes;
                    // Bit 15 is masked off on both sides, with the low byte first: a stored 0xA368
                    // is compared as 0x2368. The 16 bits of rgb565 are all colour, so that format
                    // goes through the exact byte comparison below.
                    if(f.format == tuk::pf_rgb555)
                    {
                        // The alpha flag is not a PNG channel: colour bits only.
                        EXPECT_EQ((a[0] | a[1] << 8) & 0x7FFF, (b[0] | b[1] << 8) & 0x7FFF) << f.name;
                        continue;
                    }
                    for(unsigned i = 0; i < bytes; ++i)
                        ASSERT_EQ(a[i], b[i]) << f.name << " at " << x << "," << y << " byte " << i;
                }
        }
    }

    // Pins the byte order of seven layout and alpha combinations to literal values, which a round
    // trip through one format cannot do.
    TEST(Png, ChannelsLandInEachFormatsBytes)
    {
        // One known pixel written from B, G, R, A and read into every layout.
        unsigned char px[8] = {10, 20, 30, 40, 50, 60, 70, 255}; // B, G, R, A twice
        tuk::row_ptr_cache<unsigned char> rb(px, 2, 1, 8);
        const std::string name = out_path("known.png");
        ASSERT_TRUE(tuk::write_png(name.c_str(), rb, tuk::pf_bgra32).ok);
        // The premultiplied row expects rounding to nearest: 20 * 40 / 255 = 3.1 gives 3 and 30 *
        // 40 / 255 = 4.7 gives 5. The three-byte rows expect the alpha of 40 to be dropped, with
        // the colours neither blended nor scaled by it.
        struct expectation
        {
            tuk::pix_format_e format;
            tuk::png_alpha_e alpha;
            // Expected bytes of the first pixel; its length also tells the loop how many bytes to
            // compare, 3 or 4.
            std::vector<unsigned> first;
        } cases[] = {{tuk::pf_rgba32, tuk::png_straight, {30, 20, 10, 40}},
                     {tuk::pf_argb32, tuk::png_straight, {40, 30, 20, 10}},
                     {tuk::pf_abgr32, tuk::png_straight, {40, 10, 20, 30}},
                     {tuk::pf_bgra32, tuk::png_straight, {10, 20, 30, 40}},
                     {tuk::pf_bgra32, tuk::png_premultiplied, {2, 3, 5, 40}}, // 10 * 40 / 255 = 1.6...
                     {tuk::pf_rgb24, tuk::png_straight, {30, 20, 10}},
                     {tuk::pf_bgr24, tuk::png_straight, {10, 20, 30}}};
        for(const auto& e : cases)
        {
            tuk::png_picture pic;
            ASSERT_TRUE(tuk::read_png(name.c_str(), pic, e.format, e.alpha).ok);
            std::vector<unsigned> got(pic.rbuf().row(0), pic.rbuf().row(0) + e.first.size());
            EXPECT_EQ(got, e.first) << e.format;
        }
    }

    TEST(Png, RowsAreWrittenInMemoryOrder)
    {
        // A bottom-up buffer (negative stride): row 0 is the last row in
        // memory; the file shows memory's first row at the top.
        unsigned char memory[2 * 3] = {1, 2, 3, 200, 201, 202};
        // With a stride of -3, row 0 starts at memory + 3 and row 1 at memory.
        tuk::row_ptr_cache<unsigned char> rb(memory, 1, 2, -3);
        ASSERT_EQ(rb.row(0)[0], 200);
        const std::string name = out_path("bottom_up.png");
        ASSERT_TRUE(tuk::write_png(name.c_str(), rb, tuk::pf_rgb24).ok);
        tuk::png_picture pic;
        ASSERT_TRUE(tuk::read_png(name.c_str(), pic, tuk::pf_rgb24).ok);
        // The file's top line comes back as row 0, so a bottom-up buffer written and read again
        // has its row numbers swapped: 200 was in row 0 and is now in row 1.
        EXPECT_EQ(pic.rbuf().row(0)[0], 1);
        EXPECT_EQ(pic.rbuf().row(1)[0], 200);
    }

    // A file written by libpng itself with the given colour type and depth;
    // sample(x, y, i) gives channel i of pixel (x, y).
    template <class Sample>
    void write_with_libpng(const std::string& name, unsigned w, unsigned h, int colour_type, int depth,
                           int interlace, unsigned channels, Sample sample,
                           const png_color* palette = nullptr, int palette_size = 0,
                           const png_byte* trans = nullptr, int trans_count = 0)
    {
        // Going through libpng directly keeps tuk's writer out of the test, and gives files of
        // kinds such as gray, palette and interlaced.
        std::FILE* f    = std::fopen(name.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info  = png_create_info_struct(png);
        png_init_io(png, f);
        png_set_IHDR(png, info, w, h, depth, colour_type, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Palette and transparency must be set after the IHDR and before png_write_info, which
        // writes these chunks out. The last argument of png_set_tRNS is null because the
        // transparency here is a list of alphas, one per palette entry.
        if(palette) png_set_PLTE(png, info, palette, palette_size);
        if(trans) png_set_tRNS(png, info, trans, trans_count, nullptr);
        png_write_info(png, info);
        // Samples take one or two whole bytes, so depth has to be 8 or 16; smaller depths would
        // need several samples packed into a byte.
        const unsigned bytes = depth == 16 ? 2 : 1;
        std::vector<unsigned char> image(std::size_t(w) * h * channels * bytes);
        std::vector<png_bytep> rows(h);
        for(unsigned y = 0; y < h; ++y)
        {
            rows[y] = image.data() + std::size_t(y) * w * channels * bytes;
            for(unsigned x = 0; x < w; ++x)
                for(unsigned i = 0; i < channels; ++i)
                {
                    const unsigned v = sample(x, y, i);
                    if(bytes == 2)
                    {
                        // PNG stores 16-bit samples high byte first, so 0xDAFF is laid down as DA,
                        // FF.
                        rows[y][(x * channels + i) * 2]     = png_byte(v >> 8);
                        rows[y][(x * channels + i) * 2 + 1] = png_byte(v);
                    }
                    else
                        rows[y][x * channels + i] = png_byte(v);
                }
        }
        // Takes the whole image at once, so libpng can make the Adam7 passes itself when interlace
        // asks for them. The row pointers lead into image, which must stay alive until this
        // returns.
        png_write_image(png, rows.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }

    TEST(Png, FilesOfEveryKindWrittenByLibpngAreRead)
    {
        // One picture serves three reads of different sizes and formats, so a read must also
        // replace what an earlier one left in it.
        tuk::png_picture pic;
        // 16-bit gray with alpha, interlaced: the high bytes, gray copied to R, G, B.
        const std::string gray = out_path("libpng_gray16_alpha_interlaced.png");
        write_with_libpng(gray, 9, 6, PNG_COLOR_TYPE_GRAY_ALPHA, 16, PNG_INTERLACE_ADAM7, 2,
                          [](unsigned x, unsigned y, unsigned i)
                          { return i ? 0xFFFFu - 1000 * y : (x * 7000) | 0x7Fu; });
        auto r = tuk::read_png(gray.c_str(), pic, tuk::pf_rgba32);
        ASSERT_TRUE(r.ok) << r.message;
        // The last pixel, x 8 and y 5. Its row is odd, so it arrives in the final Adam7 pass. Its
        // gray is 56000 | 0x7F = 0xDAFF, expected as 0xDA = 218; adding half a step before the
        // shift would give 219. Its alpha is 60535, expected as 236.
        const unsigned char* p = pic.rbuf().row(5) + 4 * 8;
        EXPECT_EQ(p[0], (8 * 7000) >> 8);
        EXPECT_EQ(p[1], p[0]);
        EXPECT_EQ(p[2], p[0]);
        EXPECT_EQ(p[3], (0xFFFF - 5000) >> 8);

        // Palette with transparency.
        const png_color palette[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        const png_byte trans[3]    = {255, 128, 0};
        const std::string indexed  = out_path("libpng_palette.png");
        write_with_libpng(
            indexed, 5, 2, PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, 1,
            [](unsigned x, unsigned, unsigned) { return x % 3; }, palette, 3, trans, 3);
        r = tuk::read_png(indexed.c_str(), pic, tuk::pf_argb32);
        ASSERT_TRUE(r.ok) << r.message;
        // The first three of five pixels use palette entries 0, 1 and 2, as A, R, G, B. The blue
        // entry has alpha 0 and still keeps its 255, because straight alpha leaves colours alone.
        const unsigned char* q = pic.rbuf().row(1);
        EXPECT_EQ(std::vector<unsigned>(q, q + 12),
                  (std::vector<unsigned>{255, 255, 0, 0, 128, 0, 255, 0, 0, 0, 0, 255}));

        // 8-bit gray into B, G, R.
        const std::string bits = out_path("libpng_gray8.png");
        write_with_libpng(bits, 3, 1, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, 1,
                          [](unsigned x, unsigned, unsigned) { return x == 1 ? 255u : 0u; });
        r = tuk::read_png(bits.c_str(), pic, tuk::pf_bgr24);
        ASSERT_TRUE(r.ok) << r.message;
        // Bytes 3 and 6 are the first bytes of pixels 1 and 2: the white one and the black one
        // after it.
        EXPECT_EQ(pic.rbuf().row(0)[3], 255);
        EXPECT_EQ(pic.rbuf().row(0)[6], 0);
    }

    // A valid file to damage: 4 x 3 R, G, B.
    std::vector<unsigned char> valid_file()
    {
        unsigned char px[4 * 3 * 3];
        for(unsigned i = 0; i < sizeof px; ++i) px[i] = tuk::color_math::to_byte(i * 7);
        tuk::row_ptr_cache<unsigned char> rb(px, 4, 3, 12);
        // The file stays in the output folder, where the last test opens it by name.
        const std::string name = out_path("valid.png");
        // EXPECT rather than ASSERT, since ASSERT can only be used in functions returning void.
        EXPECT_TRUE(tuk::write_png(name.c_str(), rb, tuk::pf_rgb24).ok);
        return file_bytes(name);
    }

    // Writes v over four existing bytes, highest first as PNG wants it: 65537 becomes 0, 1, 0, 1.
    // The vector is not grown, so at + 3 must lie inside it.
    void put_u32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
    {
        b[at] = std::uint8_t(v >> 24), b[at + 1] = std::uint8_t(v >> 16), b[at + 2] = std::uint8_t(v >> 8),
        b[at + 3] = std::uint8_t(v);
    }
    // The IHDR chunk starts at byte 8: length, "IHDR", 13 bytes, CRC.
    std::vector<unsigned char> with_size(std::vector<unsigned char> b, std::uint32_t w, std::uint32_t h)
    {
        // Takes the bytes by value, so the caller's valid file stays intact. Length at 8 and type
        // at 12 put the width at 16, the height at 20 and the CRC at 29.
        put_u32(b, 16, w);
        put_u32(b, 20, h);
        // Must come after both sizes are in place. The CRC covers type and data, 4 + 13 = 17 bytes
        // from byte 12; with a stale one the file would be refused for its checksum and the size
        // would not be tested.
        put_u32(b, 29, std::uint32_t(crc32(0, b.data() + 12, 17)));
        return b;
    }

    // Reads the same bytes from memory and then from a file, and expects both to fail with a
    // message. what labels the failures; words, when given, must appear in the message of the
    // memory read.
    void expect_refused(const std::vector<unsigned char>& bytes, const char* what,
                        const char* words = nullptr)
    {
        tuk::png_picture pic;
        const auto start = std::chrono::steady_clock::now();
        const auto r     = tuk::read_png(bytes.data(), bytes.size(), pic, tuk::pf_rgba32);
        const double s   = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(r.ok) << what;
        EXPECT_FALSE(r.message.empty()) << what;
        if(words) { EXPECT_NE(r.message.find(words), std::string::npos) << what << ": " << r.message; }
        // A refused read must leave the picture empty, not half filled.
        EXPECT_EQ(pic.width(), 0u) << what;
        EXPECT_LT(s, 5.0) << what; // a generous bound: refusals take microseconds
        // The same from a file, with the file's name in the message.
        const std::string name = out_path("hostile.png");
        // The same name is used again for the next case, so the file left on disk is the last one
        // tried.
        put_file(name, bytes);
        const auto rf = tuk::read_png(name.c_str(), pic, tuk::pf_bgr24);
        EXPECT_FALSE(rf.ok) << what;
        EXPECT_NE(rf.message.find("hostile.png"), std::string::npos) << rf.message;
    }

    TEST(Png, HostileAndBrokenFilesAreRefusedWithAMessage)
    {
        const auto valid = valid_file();
        {
            tuk::png_picture pic;
            // Proves that the undamaged file is accepted, so the refusals below come from the
            // damage.
            ASSERT_TRUE(tuk::read_png(valid.data(), valid.size(), pic, tuk::pf_rgba32).ok);
        }
        // The cuts fall at no bytes, inside the signature, right after it, between width and
        // height, right after the IHDR, and 12 bytes into the next chunk. IEND takes 12 bytes, so
        // size - 13 also costs the chunk before it its last CRC byte, and size - 1 only shortens
        // IEND's own CRC.
        for(std::size_t cut : {std::size_t(0), std::size_t(5), std::size_t(8), std::size_t(20),
                               std::size_t(33), std::size_t(45), valid.size() - 13, valid.size() - 1})
            expect_refused(std::vector<unsigned char>(valid.begin(), valid.begin() + std::ptrdiff_t(cut)),
                           "truncated");
        expect_refused(with_size(valid, 65537, 1), "wider than the side limit");
        expect_refused(with_size(valid, 1, 70000), "taller than the side limit");
        // 8192 x 4096 is exactly 2^25 pixels; one more row makes 33562624. Both sides are far
        // below the side limit, so the pixel count alone is at fault.
        expect_refused(with_size(valid, 8192, 4097), "more pixels than the limit", "2^25");
        // 2^31 - 1 is the largest side PNG allows, and the product of two such sides overflows 32
        // bits.
        expect_refused(with_size(valid, 0x7FFFFFFF, 0x7FFFFFFF), "largest declared size");
        // A picture within the limits whose data end early: refused after a
        // row or two, not after allocating gigabytes.
        expect_refused(with_size(valid, 8192, 4096), "declared large, data small");
        auto bad_crc = valid;
        bad_crc[29] ^= 1; // the IHDR's CRC
        expect_refused(bad_crc, "bad IHDR CRC", "CRC");
        auto bad_data_crc = valid;
        // Skips the 12 bytes of IEND to reach the last byte of the chunk before it. The compressed
        // data is untouched, so only the checksum can reveal the damage.
        bad_data_crc[valid.size() - 12 - 1] ^= 0x40; // the last IDAT's CRC
        expect_refused(bad_data_crc, "bad IDAT CRC");
        std::vector<unsigned char> text(100, 'x');
        expect_refused(text, "not a PNG", "not a PNG");
    }

    TEST(Png, WritingAndReadingFailuresNameTheirCause)
    {
        unsigned char px[12] = {};
        // rb is a proper 2 x 2 picture of 3-byte pixels; empty shares its memory but has width 0.
        tuk::row_ptr_cache<unsigned char> rb(px, 2, 2, 6), empty(px, 0, 2, 6);
        auto r = tuk::write_png(out_path("no/such/folder/x.png").c_str(), rb, tuk::pf_rgb24);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("x.png"), std::string::npos) << r.message;
        r = tuk::write_png(out_path("empty.png").c_str(), empty, tuk::pf_rgb24);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("empty"), std::string::npos) << r.message;
        // The buffer and path are usable here, so the unknown format value is the only reason to
        // fail.
        r = tuk::write_png(out_path("bad_format.png").c_str(), rb, tuk::pix_format_e(99));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("format"), std::string::npos) << r.message;
        EXPECT_FALSE(tuk::write_png(nullptr, rb, tuk::pf_rgb24).ok);
        tuk::png_picture pic;
        r = tuk::read_png(out_path("does_not_exist.png").c_str(), pic, tuk::pf_rgb24);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find("cannot open"), std::string::npos) << r.message;
        // The length argument selects the overload that reads from memory; no data at all must
        // give a failed result, not a crash.
        r = tuk::read_png(nullptr, 0, pic, tuk::pf_rgb24);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(tuk::read_png(out_path("valid.png").c_str(), pic, tuk::pix_format_e(3)).ok);
    }
}
