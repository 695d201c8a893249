// Image bombs: files of a few dozen bytes whose headers declare pictures of
// gigabytes. load_img must refuse them from the header, quickly and without
// allocating for the declared size, and say why when the size is the reason.
#include "platform_test_support.h"

#include <chrono>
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
    bytes gif_declaring(uint32_t width, uint32_t height, uint32_t screen_width, uint32_t screen_height)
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
        return b;
    }

    // A JPEG's first bytes, sized as a JPEG of 257 x 257, followed by an SVG
    // of 30000 x 30000 pixels. Found by the image-slot fuzz target: loading
    // by type let the SVG decoder take the file (it recognises "<svg"
    // anywhere in the first bytes), which asked for 3.6 GB.
    bytes svg_behind_jpeg_header()
    {
        bytes b          = {0xFF, 0xD8, 0xFF, 0xC0, 0x01, 0x01, 0x08, 0x01, 0x01, 0x01, 0x01, 0x03};
        const char svg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\">"
                           "<rect width=\"30000\" height=\"30000\" fill=\"red\"/></svg>";
        b.insert(b.end(), svg, svg + sizeof svg - 1);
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
        const char* refusal; // the size named on the standard error stream, or null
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
        {"GIF image of 4 x 5000 on a screen of 4 x 4", gif_declaring(4, 5000, 4, 4), nullptr},
        {"SVG of 30000 x 30000 behind a JPEG's first bytes", svg_behind_jpeg_header(), nullptr},
        // Within the budget, but the file cannot hold what it declares.
        {"66-byte BMP of 4096 x 4096", bmp_declaring(4096, 4096), nullptr},
        {"69-byte PNG of 5000 x 5000", png_declaring(5000, 5000), nullptr},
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
        EXPECT_EQ(app.rbuf_img(0).buffer(), nullptr) << c.what;
    }
    std::remove(path.c_str());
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
