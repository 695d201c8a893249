// Image bombs: files of a few dozen bytes whose headers declare pictures of
// gigabytes. load_img must refuse them from the header, quickly and without
// allocating for the declared size, and say why when the size is the reason.
#include "platform_test_support.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace platform_test;

namespace
{
    typedef std::vector<unsigned char> bytes;

    void put_be32(bytes& b, uint32_t v)
    {
        for(int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<unsigned char>(v >> shift));
    }
    void put_le16(bytes& b, uint32_t v)
    {
        b.push_back(static_cast<unsigned char>(v));
        b.push_back(static_cast<unsigned char>(v >> 8));
    }
    void put_le32(bytes& b, uint32_t v)
    {
        put_le16(b, v & 0xFFFF);
        put_le16(b, v >> 16);
    }

    uint32_t crc32(const unsigned char* data, size_t size)
    {
        uint32_t crc = 0xFFFFFFFFu;
        for(size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];
            for(int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    void put_png_chunk(bytes& b, const char* type, const bytes& data)
    {
        put_be32(b, uint32_t(data.size()));
        size_t start = b.size();
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), data.begin(), data.end());
        put_be32(b, crc32(&b[start], b.size() - start));
    }

    // A PNG with a valid IHDR of width x height RGBA pixels, a 12-byte IDAT
    // (a zlib stream cut short) and IEND: 69 bytes.
    bytes png_declaring(uint32_t width, uint32_t height)
    {
        bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        bytes header;
        put_be32(header, width);
        put_be32(header, height);
        header.insert(header.end(), {8, 6, 0, 0, 0});
        put_png_chunk(b, "IHDR", header);
        put_png_chunk(b, "IDAT", {0x78, 0x9C, 0xED, 0xC1, 0x01, 0x0D, 0x00, 0x00, 0x00, 0xC2, 0xA0, 0xF7});
        put_png_chunk(b, "IEND", {});
        return b;
    }

    // A 24-bit BMP of width x height (negative: top-down rows) with 12 bytes
    // of pixel data: 66 bytes.
    bytes bmp_declaring(int32_t width, int32_t height)
    {
        bytes b = {'B', 'M'};
        put_le32(b, 66);
        put_le32(b, 0);
        put_le32(b, 54);
        put_le32(b, 40);
        put_le32(b, uint32_t(width));
        put_le32(b, uint32_t(height));
        put_le16(b, 1);
        put_le16(b, 24);
        put_le32(b, 0);
        put_le32(b, 12);
        put_le32(b, 2835);
        put_le32(b, 2835);
        put_le32(b, 0);
        put_le32(b, 0);
        b.resize(66, 0x7F);
        return b;
    }

    // A JPEG whose first frame header declares width x height, behind an
    // application segment.
    bytes jpeg_declaring(uint32_t width, uint32_t height)
    {
        bytes b = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F'};
        b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x11, 0x08});
        b.insert(b.end(), {static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                           static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width)});
        b.insert(b.end(), {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1, 0xFF, 0xD9});
        return b;
    }

    // A GIF with a logical screen of screen_width x screen_height whose
    // first image, behind a comment extension, declares width x height.
    bytes gif_declaring(uint32_t width, uint32_t height, uint32_t screen_width, uint32_t screen_height,
                        size_t padding = 0)
    {
        bytes b = {'G', 'I', 'F', '8', '9', 'a'};
        put_le16(b, screen_width);
        put_le16(b, screen_height);
        b.insert(b.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255}); // two-colour table
        b.insert(b.end(), {0x21, 0xFE, 3, 'a', 'b', 'c', 0});    // comment
        b.push_back(0x2C);
        put_le16(b, 0);
        put_le16(b, 0);
        put_le16(b, width);
        put_le16(b, height);
        b.insert(b.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
        b.resize(b.size() + padding, 0); // after the trailer
        return b;
    }

    // A little-endian TIFF of one directory holding the given entries
    // (tag, type, count, value), then data_bytes bytes of pixel data.
    struct tiff_entry
    {
        uint32_t tag, type, count, value;
    };
    bytes tiff_with(const std::vector<tiff_entry>& entries, size_t data_bytes)
    {
        bytes b = {'I', 'I', 42, 0};
        put_le32(b, 8);
        put_le16(b, uint32_t(entries.size()));
        for(const tiff_entry& e : entries)
        {
            put_le16(b, e.tag);
            put_le16(b, e.type);
            put_le32(b, e.count);
            put_le32(b, e.value);
        }
        put_le32(b, 0);
        b.resize(b.size() + data_bytes, 0x40);
        return b;
    }
    // An uncompressed 8-bit grey TIFF: the sides as given (entries of
    // tags 256 and 257), the strip right after the directory.
    bytes grey_tiff(const std::vector<tiff_entry>& sides, uint32_t strip_bytes, size_t data_bytes)
    {
        std::vector<tiff_entry> entries = sides;
        uint32_t strip_offset           = uint32_t(8 + 2 + 12 * (sides.size() + 6) + 4);
        entries.insert(entries.end(), {{258, 3, 1, 8},
                                       {259, 3, 1, 1},
                                       {262, 3, 1, 1},
                                       {273, 4, 1, strip_offset},
                                       {278, 4, 1, 0xFFFFFFFFu},
                                       {279, 4, 1, strip_bytes}});
        return tiff_with(entries, data_bytes);
    }

    // A JPEG of one 8-bit grey component, coded with one-symbol Huffman
    // tables whose symbol has the code 0: a DC difference of 0 and an end of
    // band. Baseline: one scan, data_bytes bytes of zeros (no data at all is
    // read as zeros too). Progressive: the DC scan, then ac_scans scans of
    // the whole AC band, each an end-of-band run over 64 blocks.
    bytes grey_jpeg(uint32_t width, uint32_t height, bool progressive, int ac_scans, size_t data_bytes)
    {
        bytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
        b.resize(b.size() + 64, 1); // quantisation table of ones
        b.insert(b.end(),
                 {0xFF, static_cast<unsigned char>(progressive ? 0xC2 : 0xC0), 0x00, 0x0B, 0x08,
                  static_cast<unsigned char>(height >> 8), static_cast<unsigned char>(height),
                  static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width), 1, 1, 0x11, 0});
        for(unsigned char table : {0x00, 0x10})
        {
            b.insert(b.end(), {0xFF, 0xC4, 0x00, 0x14, table, 1});
            b.resize(b.size() + 15, 0);                                    // one code of length 1
            b.push_back(table == 0x00 ? 0x00 : progressive ? 0x60 : 0x00); // DC 0; EOB run of 64 or EOB
        }
        auto scan = [&](unsigned char start, unsigned char end) {
            b.insert(b.end(), {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, start, end, 0x00});
        };
        scan(0, progressive ? 0 : 63);
        b.resize(b.size() + data_bytes, 0);
        for(int i = 0; i < ac_scans; ++i) scan(1, 63);
        b.insert(b.end(), {0xFF, 0xD9});
        return b;
    }

    // A QOI header of width x height and the end marker, nothing between: 22 bytes.
    bytes qoi_declaring(uint32_t width, uint32_t height)
    {
        bytes b = {'q', 'o', 'i', 'f'};
        put_be32(b, width);
        put_be32(b, height);
        b.insert(b.end(), {4, 0, 0, 0, 0, 0, 0, 0, 0, 1});
        return b;
    }

    // An 8-bit run-length BMP of width x height with a 256-colour palette
    // whose pixel data is the end-of-bitmap escape alone: 1080 bytes.
    bytes rle8_bmp_declaring(int32_t width, int32_t height)
    {
        bytes b = {'B', 'M'};
        put_le32(b, 1080);
        put_le32(b, 0);
        put_le32(b, 54 + 1024);
        put_le32(b, 40);
        put_le32(b, uint32_t(width));
        put_le32(b, uint32_t(height));
        put_le16(b, 1);
        put_le16(b, 8);
        put_le32(b, 1); // RLE8
        put_le32(b, 2);
        put_le32(b, 2835);
        put_le32(b, 2835);
        put_le32(b, 256);
        put_le32(b, 0);
        for(uint32_t i = 0; i < 256; ++i) put_le32(b, i * 0x010101u);
        b.insert(b.end(), {0, 1});
        return b;
    }

    // An extended WebP header of a width x height canvas, then only the
    // name of a lossless bitstream's chunk: 34 bytes.
    bytes webp_canvas_only(uint32_t width, uint32_t height)
    {
        bytes b = {'R', 'I', 'F', 'F'};
        put_le32(b, 26);
        b.insert(b.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'});
        put_le32(b, 10);
        put_le32(b, 0);
        for(uint32_t side : {width - 1, height - 1})
        {
            put_le16(b, side & 0xFFFF);
            b.push_back(static_cast<unsigned char>(side >> 16));
        }
        b.insert(b.end(), {'V', 'P', '8', 'L'});
        return b;
    }

    bytes text(const char* s) { return bytes(s, s + std::strlen(s)); }

    // A JPEG's first bytes, sized as a JPEG of 257 x 257, followed by an SVG
    // of 30000 x 30000 pixels. Found by the image-slot fuzz target: loading
    // by type let the SVG decoder take the file (it recognises "<svg"
    // anywhere in the first bytes), which asked for 3.6 GB.
    const char* const svg_of_30000_pixels_a_side =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\">"
        "<rect width=\"30000\" height=\"30000\" fill=\"red\"/></svg>";

    bytes svg_behind_jpeg_header(const char* svg = svg_of_30000_pixels_a_side)
    {
        // The frame header declares one component (and no zero byte, which
        // would hide the SVG from its decoder); its length runs over the SVG.
        bytes b = {0xFF, 0xD8, 0xFF, 0xC0, 0x01, 0x01, 0x08, 0x01, 0x01, 0x01, 0x01, 0x01, 1, 0x11, 1};
        b.insert(b.end(), svg, svg + std::strlen(svg));
        return b;
    }

    // Found by the image-slot fuzz target: a PNG whose chunks end (IEND)
    // before any image data, with a broken background chunk. The PNG decoder
    // asks for more bytes than the file has and, told nothing of it, read
    // its last chunk again for ever.
    const unsigned char png_without_image_data[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
        0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00, 0x00, 0xB4, 0xF4, 0xAE, 0xC6, 0x00,
        0x00, 0x00, 0x04, 0x67, 0x41, 0x4D, 0x41, 0x00, 0x00, 0xB1, 0x8F, 0x0B, 0xFC, 0x61, 0x05, 0x00, 0x00,
        0x00, 0x20, 0x63, 0x48, 0x52, 0x4D, 0x00, 0x00, 0x7A, 0x26, 0x00, 0x00, 0x80, 0x84, 0x00, 0x00, 0xFA,
        0x00, 0x00, 0x00, 0x80, 0xE8, 0x00, 0x00, 0x75, 0x30, 0x00, 0x00, 0xEA, 0x60, 0x00, 0x00, 0x3A, 0x98,
        0x00, 0x00, 0x17, 0x70, 0x9C, 0xBA, 0x51, 0x3C, 0x00, 0x00, 0x06, 0x00, 0x62, 0x4B, 0x47, 0x44, 0x08,
        0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xA0, 0xBD, 0xA7, 0x93, 0x00, 0x00, 0x00, 0x1D, 0x49, 0x44, 0x41, 0x54,
        0x08, 0xD7, 0x63, 0x64, 0xE0, 0x4A, 0xF9, 0x6F, 0xC3, 0xC0, 0xC5, 0x00, 0xC3, 0x2C, 0x0C, 0x01, 0x8C,
        0x0C, 0x0C, 0x0C, 0x08, 0x8C, 0x21, 0x00, 0x00, 0x76, 0x19, 0x02, 0xF1, 0xAE, 0xEA, 0x94, 0xAA, 0x00,
        0x00, 0x00, 0x25, 0x74, 0x45, 0x58, 0x74, 0x64, 0x61, 0x74, 0x65, 0x3A, 0x63, 0x72, 0x65, 0x61, 0x74,
        0x65, 0x00, 0x32, 0x30, 0x32, 0x36, 0x2D, 0x31, 0x32, 0x2D, 0x32, 0x31, 0x54, 0x31, 0x33, 0x3A, 0x30,
        0x34, 0x3A, 0x32, 0x30, 0x2B, 0x30, 0x30, 0x3A, 0x30, 0x30, 0x7E, 0xE1, 0x2A, 0x2C, 0x00, 0x00, 0x00,
        0x25, 0x74, 0x45, 0x58, 0x74, 0x64, 0x61, 0x74, 0x65, 0x3A, 0x6D, 0x6F, 0x64, 0x69, 0x66, 0x79, 0x00,
        0x32, 0x30, 0x32, 0x36, 0x2D, 0x31, 0x32, 0x2D, 0x32, 0x31, 0x54, 0x31, 0x33, 0x3A, 0x30, 0x34, 0x3A,
        0x32, 0x30, 0x2B, 0x30, 0x30, 0x3A, 0x30, 0x30, 0x0F, 0xBC, 0x92, 0x90, 0x00, 0x00, 0x00, 0x00, 0x49,
        0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
    };

    // Peak resident memory of this process since the last reset, in bytes;
    // -1 when the kernel does not offer it.
    long peak_resident_bytes()
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while(std::getline(status, line))
        {
            if(line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6)) * 1024;
        }
        return -1;
    }
    long resident_bytes()
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while(std::getline(status, line))
        {
            if(line.compare(0, 6, "VmRSS:") == 0) return std::stol(line.substr(6)) * 1024;
        }
        return -1;
    }
    // Starts a new peak at the present resident size.
    bool reset_peak()
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.flush();
        return bool(clear);
    }

    struct bomb_case
    {
        const char* what;
        bytes file;
        const char* refusal;        // the size named on the standard error stream, or null
        const char* says = nullptr; // another reason given there, or null
    };
}

TEST(ImageBombs, RefusedFromTheHeaderQuicklyAndWithinMemory)
{
    use_offscreen_driver();
    recording_app app(tuk::pf_bgr24, true);
    ASSERT_TRUE(app.init(8, 6, 0));
    const bomb_case cases[] = {
        {"66-byte BMP of 2 x -2147483647", bmp_declaring(2, -2147483647), "2 x 2147483647"},
        {"69-byte PNG of 30000 x 30000", png_declaring(30000, 30000), "30000 x 30000"},
        {"PNG one row beyond the budget", png_declaring(8192, 4097), "8192 x 4097"},
        {"PNG wider than a side may be", png_declaring(65537, 1), "65537 x 1"},
        {"JPEG of 65535 x 65535", jpeg_declaring(65535, 65535), "65535 x 65535"},
        {"GIF image of 65535 x 65535 behind a comment", gif_declaring(65535, 65535, 65535, 65535),
         "65535 x 65535"},
        // Found by fuzzing: the decoder asked for 3.4 GB for this one.
        {"GIF image of 4 x 58339 on a screen of 0 x 4", gif_declaring(4, 58339, 0, 4), nullptr},
        {"GIF image of 25610 x 0", gif_declaring(25610, 0, 4, 3), nullptr},
        // Long enough for its pixels' LZW codes, so that only the screen refuses it.
        {"GIF image of 4 x 5000 on a screen of 4 x 4", gif_declaring(4, 5000, 4, 4, 64), nullptr},
        {"SVG of 30000 x 30000 behind a JPEG's first bytes", svg_behind_jpeg_header(), nullptr},
        // Within the budget, but the file cannot hold what it declares.
        {"66-byte BMP of 4096 x 4096", bmp_declaring(4096, 4096), nullptr},
        {"69-byte PNG of 5000 x 5000", png_declaring(5000, 5000), nullptr},
        // Sizes the decoder reads otherwise than a quick look would.
        {"TIFF naming its sides twice, 20000 first, then 16",
         grey_tiff({{256, 4, 1, 20000}, {256, 3, 1, 16}, {257, 4, 1, 20000}, {257, 3, 1, 16}}, 256, 256),
         nullptr, "names its picture's width or height twice"},
        {"TIFF naming its sides twice, 20000 as signed longs, then 16",
         grey_tiff({{256, 9, 1, 20000}, {256, 3, 1, 16}, {257, 9, 1, 20000}, {257, 3, 1, 16}}, 256, 256),
         nullptr, "names its picture's width or height twice"},
        {"TIFF of 20000 x 20000 in signed longs",
         grey_tiff({{256, 9, 1, 20000}, {257, 9, 1, 20000}}, 256, 256), "20000 x 20000"},
        {"TIFF of 30000 x 20000 in signed shorts",
         grey_tiff({{256, 8, 1, 30000}, {257, 8, 1, 20000}}, 256, 256), "30000 x 20000"},
        {"TIFF of 70000 x 16 in bytes and longs", grey_tiff({{256, 4, 1, 70000}, {257, 1, 1, 16}}, 256, 256),
         "70000 x 16"},
        // Decoding work: every scan is a pass over the picture.
        {"JPEG of 1000 empty scans", grey_jpeg(64, 64, true, 999, 0), nullptr, "has more than 100 scans"},
        {"JPEG of 101 empty scans", grey_jpeg(64, 64, true, 100, 0), nullptr, "has more than 100 scans"},
        // Files far too short for their size in each format's densest coding.
        {"22-byte QOI of 8192 x 4096", qoi_declaring(8192, 4096), nullptr, "is cut short"},
        {"42-byte GIF of 8192 x 4096", gif_declaring(8192, 4096, 8192, 4096), nullptr, "is cut short"},
        {"JPEG of 8192 x 4096 with 2 bytes of data", grey_jpeg(8192, 4096, false, 0, 2), nullptr,
         "is cut short"},
        {"progressive JPEG of 8192 x 4096 without data", grey_jpeg(8192, 4096, true, 9, 0), nullptr,
         "is cut short"},
        {"1 KB RLE8 BMP of 8192 x 4096", rle8_bmp_declaring(8192, 4096), nullptr, "is cut short"},
        {"TIFF of 8192 x 4096 with 16 bytes of pixels",
         grey_tiff({{256, 3, 1, 8192}, {257, 3, 1, 4096}}, 8192 * 4096, 16), nullptr, "is cut short"},
        {"34-byte WebP canvas of 8192 x 4096 without a bitstream", webp_canvas_only(8192, 4096), nullptr},
        {"17-byte P3 of 8192 x 4096", text("P3\n8192 4096\n255\n"), nullptr, "is cut short"},
        {"P2 of 8192 x 4096 with one sample", text("P2 8192 4096 255 7"), nullptr, "is cut short"},
        {"P1 of 8192 x 4096 with one pixel", text("P1 8192 4096 1"), nullptr, "is cut short"},
    };
    std::string name = std::to_string(getpid()) + "_tuk_bomb";
    std::string path = app.full_file_name(name.c_str());
    for(const bomb_case& c : cases)
    {
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
        }
        bool peak_known = reset_peak();
        long before     = resident_bytes();
        testing::internal::CaptureStderr();
        auto start         = std::chrono::steady_clock::now();
        bool loaded        = app.load_img(0, name.c_str());
        double seconds     = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::string errors = testing::internal::GetCapturedStderr();
        long peak          = peak_resident_bytes();

        EXPECT_FALSE(loaded) << c.what;
        EXPECT_LT(seconds, 0.1) << c.what;
        if(peak_known && before > 0 && peak > 0) { EXPECT_LT(peak - before, 64l << 20) << c.what; }
        EXPECT_NE(errors.find("failed to load bitmap: '" + path + "'\n"), std::string::npos) << errors;
        if(c.refusal)
        {
            EXPECT_NE(errors.find(std::string("declares ") + c.refusal + " pixels"), std::string::npos)
                << c.what << ": " << errors;
            EXPECT_NE(errors.find("33554432 pixels"), std::string::npos) << c.what << ": " << errors;
        }
        else { EXPECT_EQ(errors.find("declares"), std::string::npos) << c.what << ": " << errors; }
        if(c.says) { EXPECT_NE(errors.find(c.says), std::string::npos) << c.what << ": " << errors; }
        EXPECT_EQ(app.rbuf_img(0).buffer(), nullptr) << c.what;
    }
    std::remove(path.c_str());
}

// A file sized as one format goes to that format's decoder alone. Loaded
// by type, it went first to every decoder that recognises its format by
// content: the JPEG frame header below, followed by an SVG of 5 x 3 red
// pixels (long enough for the 257 x 257 pixels the header declares), loaded
// as that SVG. The bombs above cannot show it on every machine: there the
// SVG of 30000 x 30000 fails for want of memory as often as it loads.
TEST(ImageBombs, AFileSizedAsOneFormatIsDecodedByThatFormatAlone)
{
    use_offscreen_driver();
    recording_app app(tuk::pf_bgr24, true);
    ASSERT_TRUE(app.init(8, 6, 0));
    const bytes file =
        svg_behind_jpeg_header("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\" height=\"3\">"
                               "<rect width=\"5\" height=\"3\" fill=\"red\"/>"
                               "<!-- a comment that makes the file as long as its frame needs -->"
                               "</svg>");
    std::string name = std::to_string(getpid()) + "_tuk_svg_behind.jpg";
    std::string path = app.full_file_name(name.c_str());
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    testing::internal::CaptureStderr();
    const bool loaded  = app.load_img(0, name.c_str());
    std::string errors = testing::internal::GetCapturedStderr();
    std::remove(path.c_str());
    EXPECT_FALSE(loaded) << app.rbuf_img(0).width() << " x " << app.rbuf_img(0).height();
    EXPECT_EQ(app.rbuf_img(0).buffer(), nullptr);
    // Refused by the JPEG decoder, not by the checks before it.
    EXPECT_EQ(errors.find("cut short"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("declares"), std::string::npos) << errors;
    EXPECT_NE(errors.find("failed to load bitmap: '" + path + "'\n"), std::string::npos) << errors;
}

TEST(ImageBombs, APictureAtTheBudgetIsNotRefusedForItsSize)
{
    // 8192 x 4096 is exactly the budget: the header passes, and the cut-off
    // file then fails in the decoder (which may say why), without a word
    // about its size.
    use_offscreen_driver();
    recording_app app(tuk::pf_bgr24, true);
    ASSERT_TRUE(app.init(8, 6, 0));
    bytes file = png_declaring(8192, 4096);
    // Long enough for the rows' deflate bound, so the decoder is reached.
    file.resize(file.size() + (1 + 8192 * 4) * 4096 / 1032 + 16, 0);
    std::string name = std::to_string(getpid()) + "_tuk_budget.png";
    std::string path = app.full_file_name(name.c_str());
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.load_img(0, name.c_str()));
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("failed to load bitmap: '" + path + "'\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("declares"), std::string::npos) << errors;
    std::remove(path.c_str());
}

TEST(ImageBombs, APngEndingBeforeItsImageDataFailsInsteadOfReadingForever)
{
    use_offscreen_driver();
    recording_app app(tuk::pf_rgb565, false);
    ASSERT_TRUE(app.init(8, 6, 0));
    std::string name = std::to_string(getpid()) + "_tuk_no_image_data.png";
    std::string path = app.full_file_name(name.c_str());
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png_without_image_data), sizeof(png_without_image_data));
    }
    // Should it read for ever again, the test program ends rather than hang.
    std::atomic<bool> finished{false};
    std::thread watchdog(
        [&]
        {
            for(int i = 0; i < 200 && !finished; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if(finished) return;
            std::fprintf(stderr, "load_img still reads the PNG without image data after 10 s\n");
            std::_Exit(1);
        });
    testing::internal::CaptureStderr();
    auto start  = std::chrono::steady_clock::now();
    bool loaded = app.load_img(0, name.c_str());
    finished    = true;
    watchdog.join();
    double seconds     = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(loaded);
    EXPECT_LT(seconds, 1.0);
    EXPECT_NE(errors.find("failed to load bitmap: '" + path + "'\n"), std::string::npos)
        << errors.substr(0, 400);
    std::remove(path.c_str());
}

TEST(ImageBombs, AJpegOfAsManyScansAsAllowedLoads)
{
    // 100 scans (the DC scan and 99 of the AC band): at the limit, decoded.
    // Every coefficient is 0, so every pixel is the middle grey.
    use_offscreen_driver();
    recording_app app(tuk::pf_bgr24, false);
    ASSERT_TRUE(app.init(8, 6, 0));
    bytes file       = grey_jpeg(24, 40, true, 99, 0);
    std::string name = std::to_string(getpid()) + "_tuk_scans.jpg";
    std::string path = app.full_file_name(name.c_str());
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    testing::internal::CaptureStderr();
    bool loaded        = app.load_img(0, name.c_str());
    std::string errors = testing::internal::GetCapturedStderr();
    std::remove(path.c_str());
    ASSERT_TRUE(loaded) << errors;
    ASSERT_EQ(app.rbuf_img(0).width(), 24u);
    ASSERT_EQ(app.rbuf_img(0).height(), 40u);
    const unsigned char* corner = app.rbuf_img(0).row(39) + 3 * 23;
    for(int channel = 0; channel < 3; ++channel) EXPECT_EQ(corner[channel], 128) << channel;
}

TEST(ImageBombs, FilesOfOtherFormatsAreNamedAsNotSupported)
{
    use_offscreen_driver();
    recording_app app(tuk::pf_bgr24, true);
    ASSERT_TRUE(app.init(8, 6, 0));
    struct format_case
    {
        const char* what;
        bytes file;
        const char* says;
    };
    const format_case cases[] = {
        // An uncompressed true-colour TGA of 2 x 1.
        {"TGA",
         {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 1, 2, 3, 4, 5, 6},
         "is not in a supported format"},
        // An icon directory of one 1 x 1 entry.
        {"ICO",
         {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 22, 0, 0, 0},
         "is not in a supported format"},
        {"SVG", text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\"/>"),
         "is not in a supported format"},
        {"empty file", {}, "is empty"},
    };
    std::string name = std::to_string(getpid()) + "_tuk_format";
    std::string path = app.full_file_name(name.c_str());
    for(const format_case& c : cases)
    {
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
        }
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.load_img(0, name.c_str())) << c.what;
        std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("tuk: '" + path + "' " + c.says), std::string::npos)
            << c.what << ": " << errors;
        EXPECT_NE(errors.find("failed to load bitmap: '" + path + "'\n"), std::string::npos) << errors;
    }
    // A file of a supported format that is broken is not called unsupported.
    bytes broken = png_declaring(4, 3);
    broken[30] ^= 0x55; // inside the header chunk: its checksum fails
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(broken.data()), std::streamsize(broken.size()));
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app.load_img(0, name.c_str()));
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("supported"), std::string::npos) << errors;
    EXPECT_NE(errors.find("failed to load bitmap: '" + path + "'\n"), std::string::npos) << errors;
    std::remove(path.c_str());
}
