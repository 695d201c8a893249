// Image slots: creating them, loading files of every format the decoder
// sizes (written by the test or kept here as bytes), the failures (missing
// file, a file that is no image, a bitmap that cannot be made, a name too
// long for the buffers) and the three copies.
#include "platform_test_support.h"

#include "png_io.h"
#include "tuk_png.h"

#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace platform_test;

namespace
{
    // A 16 x 8 JPEG: left half R, G, B = 200, 40, 40, right half 40, 60, 200.
    const unsigned char two_colour_jpeg[] = {
        0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00,
        0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x01, 0x01,
        0x01, 0x02, 0x02, 0x02, 0x02, 0x02, 0x04, 0x03, 0x02, 0x02, 0x02, 0x02, 0x05, 0x04, 0x04, 0x03, 0x04,
        0x06, 0x05, 0x06, 0x06, 0x06, 0x05, 0x06, 0x06, 0x06, 0x07, 0x09, 0x08, 0x06, 0x07, 0x09, 0x07, 0x06,
        0x06, 0x08, 0x0B, 0x08, 0x09, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x06, 0x08, 0x0B, 0x0C, 0x0B, 0x0A, 0x0C,
        0x09, 0x0A, 0x0A, 0x0A, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x05, 0x03,
        0x03, 0x05, 0x0A, 0x07, 0x06, 0x07, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A,
        0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A,
        0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A,
        0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x08, 0x00, 0x10, 0x03, 0x01, 0x22,
        0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xC4, 0x00, 0x1F, 0x00, 0x00, 0x01, 0x05, 0x01, 0x01,
        0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
        0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0xFF, 0xC4, 0x00, 0xB5, 0x10, 0x00, 0x02, 0x01, 0x03, 0x03, 0x02,
        0x04, 0x03, 0x05, 0x05, 0x04, 0x04, 0x00, 0x00, 0x01, 0x7D, 0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05,
        0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08,
        0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17,
        0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43,
        0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64,
        0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83, 0x84, 0x85,
        0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4,
        0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
        0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1,
        0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8,
        0xF9, 0xFA, 0xFF, 0xC4, 0x00, 0x1F, 0x01, 0x00, 0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
        0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
        0x0B, 0xFF, 0xC4, 0x00, 0xB5, 0x11, 0x00, 0x02, 0x01, 0x02, 0x04, 0x04, 0x03, 0x04, 0x07, 0x05, 0x04,
        0x04, 0x00, 0x01, 0x02, 0x77, 0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41,
        0x51, 0x07, 0x61, 0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23,
        0x33, 0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19,
        0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47,
        0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
        0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
        0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
        0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6,
        0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE2, 0xE3, 0xE4, 0xE5,
        0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFF, 0xDA, 0x00,
        0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00, 0xF9, 0x7E, 0xBC, 0xDE, 0x8A, 0x2B,
        0xF5, 0xCF, 0xA2, 0x57, 0xFC, 0xCE, 0x7F, 0xEE, 0x5B, 0xFF, 0x00, 0x73, 0x9F, 0xBB, 0x7D, 0x2D, 0xFF,
        0x00, 0xE6, 0x4B, 0xFF, 0x00, 0x73, 0x3F, 0xFB, 0x80, 0xFF, 0xD9,
    };

    // The colours of the small test picture, row 0 at the top.
    void picture_pixel(unsigned x, unsigned y, unsigned char* rgb)
    {
        // Red depends on x alone, green on y alone and blue on both, so a mirrored, flipped or
        // channel-swapped load shows up as a mismatch. The largest values, at x = 3, y = 2, are
        // 180, 170, 132, so none of the casts cuts anything off.
        rgb[0] = static_cast<unsigned char>(x * 60);
        rgb[1] = static_cast<unsigned char>(y * 80 + 10);
        rgb[2] = static_cast<unsigned char>(100 + x * 10 + y);
    }
    // Width and height differ so that swapped axes are noticed. The GIF, TIFF and WebP bytes and
    // the "4 3" in the PNM header are fixed to this size and to picture_pixel(), so a change here
    // means new bytes there too.
    const unsigned picture_width  = 4;
    const unsigned picture_height = 3;

    // A 24-bit BMP of the picture: bottom-up rows of B, G, R padded to 4 bytes.
    bool write_bmp(const std::string& file_name)
    {
        // Rounds the row up to a multiple of 4. Here 4 * 3 = 12 stays 12; a width of 5 would turn
        // 15 into 16.
        const unsigned row_size  = (picture_width * 3 + 3) & ~3u;
        const unsigned data_size = row_size * picture_height;
        // The 54 bytes are the 14-byte file header and the 40-byte info header. Filling with zero
        // matters: the fields not set below, such as the compression, must read as 0, and so must
        // any row padding. The whole file is 54 + 36 = 90 bytes.
        std::vector<unsigned char> file(54 + data_size, 0);
        // Stores the low byte first, as BMP demands, whatever the byte order of the machine. It
        // writes into the vector by offset without a bounds check, so the vector must already have
        // its full size.
        auto put16 = [&](size_t at, unsigned v)
        {
            file[at]     = v & 0xFF;
            file[at + 1] = (v >> 8) & 0xFF;
        };
        auto put32 = [&](size_t at, unsigned v)
        {
            put16(at, v & 0xFFFF);
            put16(at + 2, v >> 16);
        };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, unsigned(file.size()));
        // The offset of the pixel data, which must agree with the 54 used for the file size and
        // for the row addresses below.
        put32(10, 54);
        put32(14, 40);
        put32(18, picture_width);
        // A positive height is what declares the rows to be bottom-up; it has to match the row
        // order written by the loop.
        put32(22, picture_height);
        put16(26, 1);
        put16(28, 24);
        put32(34, data_size);
        for(unsigned y = 0; y < picture_height; ++y)
        {
            // Picture row 0 becomes the last row in the file: with 3 rows of 12 bytes it starts at
            // 54 + 2 * 12 = 78, and row 2 starts at 54.
            unsigned char* row = &file[54 + (picture_height - 1 - y) * row_size];
            for(unsigned x = 0; x < picture_width; ++x)
            {
                unsigned char rgb[3];
                picture_pixel(x, y, rgb);
                row[x * 3 + 0] = rgb[2];
                row[x * 3 + 1] = rgb[1];
                row[x * 3 + 2] = rgb[0];
            }
        }
        std::ofstream out(file_name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        // A failed open leaves the stream in a failed state, so this one test covers both the open
        // and the write.
        return bool(out);
    }

    // The same picture as GIF (its 12 colours in a palette), uncompressed
    // TIFF and lossless WebP, as an image tool writes them.
    const unsigned char picture_gif[] = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x03, 0x00, 0xF3, 0x00, 0x00, 0x00, 0x0A, 0x64,
        0x3C, 0x0A, 0x6E, 0x78, 0x0A, 0x78, 0x00, 0x5A, 0x65, 0x3C, 0x5A, 0x6F, 0x78, 0x5A, 0x79, 0x00,
        0xAA, 0x66, 0x3C, 0xAA, 0x70, 0x78, 0xAA, 0x7A, 0xB4, 0x0A, 0x82, 0xB4, 0x5A, 0x83, 0xB4, 0xAA,
        0x84, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x03, 0x00, 0x00, 0x04,
        0x09, 0x10, 0x04, 0x91, 0x06, 0x29, 0xCA, 0x1C, 0xB4, 0x22, 0x00, 0x3B,
    };
    const unsigned char picture_tiff[] = {
        0x49, 0x49, 0x2A, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x64, 0x3C, 0x0A, 0x6E, 0x78, 0x0A, 0x78,
        0xB4, 0x0A, 0x82, 0x00, 0x5A, 0x65, 0x3C, 0x5A, 0x6F, 0x78, 0x5A, 0x79, 0xB4, 0x5A, 0x83, 0x00, 0xAA,
        0x66, 0x3C, 0xAA, 0x70, 0x78, 0xAA, 0x7A, 0xB4, 0xAA, 0x84, 0x0F, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00,
        0x00, 0x00, 0x02, 0x01, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0xE6, 0x00, 0x00, 0x00, 0x03, 0x01, 0x03,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x02, 0x00, 0x00, 0x00, 0x0A, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11,
        0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
        0x00, 0x16, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x17, 0x01, 0x04, 0x00,
        0x01, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x1C, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
        0x00, 0x00, 0x00, 0x29, 0x01, 0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x3E, 0x01,
        0x05, 0x00, 0x02, 0x00, 0x00, 0x00, 0x1C, 0x01, 0x00, 0x00, 0x3F, 0x01, 0x05, 0x00, 0x06, 0x00, 0x00,
        0x00, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, 0x85, 0xEB,
        0x51, 0x00, 0x00, 0x00, 0x80, 0x00, 0xC3, 0xF5, 0xA8, 0x00, 0x00, 0x00, 0x00, 0x02, 0xCD, 0xCC, 0x4C,
        0x00, 0x00, 0x00, 0x00, 0x01, 0xCD, 0xCC, 0x4C, 0x00, 0x00, 0x00, 0x80, 0x00, 0xCD, 0xCC, 0x4C, 0x00,
        0x00, 0x00, 0x00, 0x02, 0x8F, 0xC2, 0xF5, 0x00, 0x00, 0x00, 0x00, 0x10, 0x37, 0x1A, 0xA0, 0x00, 0x00,
        0x00, 0x00, 0x02, 0x2B, 0x87, 0x0A, 0x00, 0x00, 0x00, 0x20, 0x00,
    };
    const unsigned char picture_webp[] = {
        0x52, 0x49, 0x46, 0x46, 0x3E, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50,
        0x38, 0x4C, 0x31, 0x00, 0x00, 0x00, 0x2F, 0x03, 0x80, 0x00, 0x00, 0x5F, 0x40, 0x98,
        0x6D, 0xF4, 0x1F, 0x5D, 0x11, 0xCE, 0xDF, 0xE3, 0x1C, 0x86, 0x47, 0x4C, 0x9A, 0x86,
        0xD8, 0x67, 0x50, 0xE7, 0xBF, 0x07, 0x39, 0xC0, 0xE6, 0x02, 0x10, 0x04, 0x90, 0x28,
        0xA5, 0x90, 0xC2, 0x70, 0x2B, 0xAC, 0x30, 0x6A, 0x44, 0xFF, 0x83, 0xBA, 0x1C, 0x00,
    };

    // The picture as QOI: the header, one literal per pixel, the end marker.
    std::vector<unsigned char> picture_qoi()
    {
        // QOI stores width and height as 4 bytes, high byte first, so the size fits in the last
        // byte of each. The braces would not compile with a constant above 255. After them come
        // the channel count, 3, and the colour space, 0.
        std::vector<unsigned char> file = {
            'q', 'o', 'i', 'f', 0, 0, 0, picture_width, 0, 0, 0, picture_height, 3, 0};
        for(unsigned y = 0; y < picture_height; ++y)
        {
            for(unsigned x = 0; x < picture_width; ++x)
            {
                unsigned char rgb[3];
                picture_pixel(x, y, rgb);
                // 0xFE marks a full R, G, B literal, so no pixel depends on the one before. The 12
                // pixels take 48 bytes, which with the 14-byte header and the 8-byte end marker
                // makes 70.
                file.insert(file.end(), {0xFE, rgb[0], rgb[1], rgb[2]});
            }
        }
        file.insert(file.end(), {0, 0, 0, 0, 0, 0, 0, 1});
        return file;
    }

    // The picture as PNM: binary (P6) or text (P3), with a comment.
    std::vector<unsigned char> picture_pnm(bool binary)
    {
        // In the binary form exactly one white-space byte may follow 255, because the pixel bytes
        // start right after it. The text form has two blanks between 4 and 3, so the parser also
        // has to skip runs of white space.
        std::string text = binary ? "P6\n# tuk\n4 3\n255\n" : "P3\n# tuk\n4  3\n255\n";
        for(unsigned y = 0; y < picture_height; ++y)
        {
            for(unsigned x = 0; x < picture_width; ++x)
            {
                unsigned char rgb[3];
                picture_pixel(x, y, rgb);
                for(unsigned char c : rgb)
                {
                    // Binary appends the raw byte, which may be zero; std::string keeps it because
                    // it is added as a single char. Text appends the decimal number and a blank,
                    // so 180 becomes "180 ".
                    if(binary)
                        text += char(c);
                    else
                        text += std::to_string(c) + " ";
                }
            }
        }
        return std::vector<unsigned char>(text.begin(), text.end());
    }

    // Writes the bytes unchanged and replaces a file of the same name, which the format test
    // relies on when it reuses one name for all its cases.
    bool write_bytes(const std::string& file_name, const void* data, size_t size)
    {
        std::ofstream out(file_name, std::ios::binary);
        out.write(static_cast<const char*>(data), std::streamsize(size));
        return bool(out);
    }

    // Names carry the process id: test programs may run side by side.
    std::string own(const char* name) { return std::to_string(getpid()) + "_" + name; }

    // Files go into the program's folder, where load_img looks for them.
    class ImageSlots : public ::testing::Test
    {
    protected:
        // Runs before the test body, so the driver is chosen before any recording_app is
        // constructed.
        void SetUp() override { use_offscreen_driver(); }
        void TearDown() override
        {
            // A failed ASSERT leaves the test body at once, perhaps with forced failures still
            // armed. Clearing them here keeps them out of the next test.
            kits_test::fail_bitmap_allocations(0, 0);
            // The paths are full ones held as strings, so they still work although the test's app
            // is already gone. A path listed twice or never written just makes remove() fail, and
            // that result is ignored.
            for(const std::string& name : written) std::remove(name.c_str());
        }

        // Gives the full path for writing a file and notes it for deletion. Calling it before the
        // file is written means that a half-written file is removed as well.
        std::string place(tuk::platform_support& app, const std::string& name)
        {
            // Copied into a string because the pointer refers to a buffer that the next
            // full_file_name() call overwrites.
            std::string path = app.full_file_name(name.c_str());
            written.push_back(path);
            return path;
        }

        std::vector<std::string> written;
    };

    void fill(tuk::row_ptr_cache<unsigned char>& buffer, unsigned char value)
    {
        for(unsigned y = 0; y < buffer.height(); ++y)
        {
            // The stride is negative when the rows run bottom-up in memory, so its absolute value
            // is the row length in bytes. That includes any bytes past the last pixel.
            std::memset(buffer.row(y), value, size_t(std::abs(buffer.stride())));
        }
    }
}

// Checks both conversions a load has to make here: R, G, B from the file into B, G, R in the slot,
// and top-down file rows into a slot whose row 0 is the bottom.
TEST_F(ImageSlots, PngLoadsIntoBgr24BottomRowFirst)
{
    recording_app app(tuk::pf_bgr24, true);
    // The window is 8 x 6 and the picture 4 x 3, so the size checks below prove that the slot
    // takes its size from the file and not from the window.
    ASSERT_TRUE(app.init(8, 6, 0));
    ASSERT_TRUE(tuk_test::write_png(place(app, own("tuk_slot_test.png")), picture_width, picture_height,
                                    picture_pixel));
    ASSERT_TRUE(app.load_img(0, own("tuk_slot_test.png").c_str()));
    tuk::row_ptr_cache<unsigned char>& slot = app.rbuf_img(0);
    ASSERT_EQ(slot.width(), picture_width);
    ASSERT_EQ(slot.height(), picture_height);
    // Negative because the rows are bottom-up, and at least 12 bytes long; padding may make it
    // longer, hence a bound and not an exact value.
    EXPECT_LE(slot.stride(), -int(picture_width * 3));
    for(unsigned row = 0; row < picture_height; ++row)
    {
        for(unsigned x = 0; x < picture_width; ++x)
        {
            unsigned char rgb[3];
            picture_pixel(x, picture_height - 1 - row, rgb); // flip_y: row 0 is the bottom
            const unsigned char* p = slot.row(row) + x * 3;
            EXPECT_EQ(p[0], rgb[2]) << x << "," << row;
            EXPECT_EQ(p[1], rgb[1]) << x << "," << row;
            EXPECT_EQ(p[2], rgb[0]) << x << "," << row;
        }
    }
}

// The reverse of the PNG case: the file keeps its rows bottom-up and its pixels as B, G, R, while
// the slot has row 0 at the top and wants R, G, B, A.
TEST_F(ImageSlots, BmpLoadsIntoRgba32TopRowFirst)
{
    recording_app app(tuk::pf_rgba32, false);
    ASSERT_TRUE(app.init(8, 6, 0));
    ASSERT_TRUE(write_bmp(place(app, own("tuk_slot_test.bmp"))));
    ASSERT_TRUE(app.load_img(3, own("tuk_slot_test.bmp").c_str()));
    tuk::row_ptr_cache<unsigned char>& slot = app.rbuf_img(3);
    ASSERT_EQ(slot.width(), picture_width);
    ASSERT_EQ(slot.height(), picture_height);
    for(unsigned y = 0; y < picture_height; ++y)
    {
        for(unsigned x = 0; x < picture_width; ++x)
        {
            unsigned char rgb[3];
            picture_pixel(x, y, rgb);
            const unsigned char* p = slot.row(y) + x * 4;
            EXPECT_EQ(p[0], rgb[0]) << x << "," << y;
            EXPECT_EQ(p[1], rgb[1]) << x << "," << y;
            EXPECT_EQ(p[2], rgb[2]) << x << "," << y;
            // A 24-bit file has no alpha, so the load has to fill it in as opaque.
            EXPECT_EQ(p[3], 255) << x << "," << y;
        }
    }
}

// All six files hold the same 12 pixels, so one comparison against picture_pixel() serves for
// every format, with no tolerance.
TEST_F(ImageSlots, EveryLosslessFormatLoadsExactly)
{
    recording_app app(tuk::pf_rgba32, false);
    ASSERT_TRUE(app.init(8, 6, 0));
    struct format_case
    {
        const char* name;
        std::vector<unsigned char> file;
    };
    const format_case cases[] = {
        {"gif", std::vector<unsigned char>(picture_gif, picture_gif + sizeof(picture_gif))},
        {"tiff", std::vector<unsigned char>(picture_tiff, picture_tiff + sizeof(picture_tiff))},
        {"webp", std::vector<unsigned char>(picture_webp, picture_webp + sizeof(picture_webp))},
        {"qoi", picture_qoi()},
        {"pnm binary", picture_pnm(true)},
        {"pnm text", picture_pnm(false)},
    };
    for(const format_case& c : cases)
    {
        // The name has no extension and is the same for each case, so the format can only be told
        // from the file's contents. Each round overwrites the file and loads it into slot 2 again.
        std::string name = own("tuk_slot_format");
        ASSERT_TRUE(write_bytes(place(app, name), c.file.data(), c.file.size()));
        ASSERT_TRUE(app.load_img(2, name.c_str())) << c.name;
        tuk::row_ptr_cache<unsigned char>& slot = app.rbuf_img(2);
        ASSERT_EQ(slot.width(), picture_width) << c.name;
        ASSERT_EQ(slot.height(), picture_height) << c.name;
        for(unsigned y = 0; y < picture_height; ++y)
        {
            for(unsigned x = 0; x < picture_width; ++x)
            {
                unsigned char rgb[3];
                picture_pixel(x, y, rgb);
                const unsigned char* p = slot.row(y) + x * 4;
                EXPECT_EQ(p[0], rgb[0]) << c.name << " " << x << "," << y;
                EXPECT_EQ(p[1], rgb[1]) << c.name << " " << x << "," << y;
                EXPECT_EQ(p[2], rgb[2]) << c.name << " " << x << "," << y;
            }
        }
    }
}

TEST_F(ImageSlots, JpegLoadsIntoBgra32WithinItsLoss)
{
    recording_app app(tuk::pf_bgra32, false);
    ASSERT_TRUE(app.init(8, 6, 0));
    ASSERT_TRUE(write_bytes(place(app, own("tuk_slot_test.jpg")), two_colour_jpeg, sizeof(two_colour_jpeg)));
    // 15 is the highest valid slot index; 16 is refused in the tests below.
    ASSERT_TRUE(app.load_img(15, own("tuk_slot_test.jpg").c_str()));
    tuk::row_ptr_cache<unsigned char>& slot = app.rbuf_img(15);
    ASSERT_EQ(slot.width(), 16u);
    ASSERT_EQ(slot.height(), 8u);
    // The colours meet at x = 8. Columns 2 and 13 in a middle row keep well away from that edge,
    // where JPEG blurs the two halves into each other.
    const unsigned char* left  = slot.row(4) + 2 * 4;
    const unsigned char* right = slot.row(4) + 13 * 4;
    // JPEG does not keep exact values, so each channel may be off by 16. That is still far less
    // than the gap between 40 and 200 that tells the halves apart in red and blue.
    EXPECT_NEAR(left[2], 200, 16);
    EXPECT_NEAR(left[1], 40, 16);
    EXPECT_NEAR(left[0], 40, 16);
    EXPECT_NEAR(right[2], 40, 16);
    EXPECT_NEAR(right[1], 60, 16);
    EXPECT_NEAR(right[0], 200, 16);
    EXPECT_EQ(left[3], 255);
}

TEST_F(ImageSlots, FailedLoadsReportAndLeaveTheSlotAlone)
{
    recording_app app(tuk::pf_bgr24, true);
    ASSERT_TRUE(app.init(8, 6, 0));
    // 16 counts the text and its newline but not the terminating zero.
    ASSERT_TRUE(write_bytes(place(app, own("tuk_slot_test.txt")), "no picture here\n", 16));
    ASSERT_TRUE(tuk_test::write_png(place(app, own("tuk_slot_good.png")), picture_width, picture_height,
                                    picture_pixel));
    std::string long_name(1100, 'x');
    // Both paths are copied into strings before use, since the second call overwrites the buffer
    // that the first one returned.
    std::string missing_path = app.full_file_name(own("tuk_slot_missing.png").c_str());
    std::string text_path    = app.full_file_name(own("tuk_slot_test.txt").c_str());

    // One way to make load_img() fail. fail_skip bitmaps are still made, then fail_count are
    // refused, so 1, 1 lets the first through and stops the second, while 0, 1 stops the first.
    // The message is compared whole, newline included.
    struct failure_case
    {
        const char* what;
        std::string file;
        int fail_skip, fail_count; // forced bitmap failures
        std::string message;
    };
    const failure_case cases[] = {
        {"missing file", own("tuk_slot_missing.png"), 0, 0,
         "failed to load bitmap: '" + missing_path + "'\n"},
        {"not an image", own("tuk_slot_test.txt"), 0, 0, "failed to load bitmap: '" + text_path + "'\n"},
        // The decoded picture is made, the slot's bitmap is not.
        {"slot bitmap fails", own("tuk_slot_good.png"), 1, 1, "failed to allocate temporary bitmap!\n"},
        {"decoded bitmap fails", own("tuk_slot_good.png"), 0, 1,
         "failed to load bitmap: '" + std::string(app.full_file_name(own("tuk_slot_good.png").c_str())) +
             "'\n"},
        // Folder and name exceed the 1024-byte buffer: refused, never cut short.
        {"name too long", long_name, 0, 0, "failed to load bitmap: '" + long_name + "'\n"},
    };
    for(const failure_case& c : cases)
    {
        // Gives every round a fresh 2 x 2 image to protect. It has to come before the failures are
        // armed, or this bitmap would use them up instead of the ones load_img() makes.
        ASSERT_TRUE(app.create_img(1, 2, 2));
        const unsigned char* before = app.rbuf_img(1).buffer();
        kits_test::fail_bitmap_allocations(c.fail_skip, c.fail_count);
        testing::internal::CaptureStderr();
        // EXPECT and not ASSERT: the round must go on to end the capture and clear the forced
        // failures even if the load wrongly succeeds.
        EXPECT_FALSE(app.load_img(1, c.file.c_str())) << c.what;
        std::string errors = testing::internal::GetCapturedStderr();
        kits_test::fail_bitmap_allocations(0, 0);
        EXPECT_EQ(errors, c.message) << c.what;
        // The same address and the old width show that the slot still holds its earlier bitmap and
        // was not emptied or replaced before the load failed.
        EXPECT_EQ(app.rbuf_img(1).buffer(), before) << c.what;
        EXPECT_EQ(app.rbuf_img(1).width(), 2u) << c.what;
    }
    // A path that does not fit gives an empty string, which is why the message for the long name
    // quotes the bare name instead of a full path.
    EXPECT_STREQ(app.full_file_name(long_name.c_str()), "");
    EXPECT_FALSE(app.load_img(16, own("tuk_slot_good.png").c_str()));
}

// Zero is replaced for each dimension on its own: 0, 0 gives 8 x 6, and 0, 3 gives 8 x 3.
TEST_F(ImageSlots, CreateImgTakesTheWindowSizeForZero)
{
    recording_app app(tuk::pf_bgr24, true);
    ASSERT_TRUE(app.init(8, 6, 0));
    ASSERT_TRUE(app.create_img(0, 0, 0));
    EXPECT_EQ(app.rbuf_img(0).width(), 8u);
    EXPECT_EQ(app.rbuf_img(0).height(), 6u);
    // The app's format takes 3 bytes per pixel, yet a row has room for 4, so 8 pixels need at
    // least 32 bytes. Copies between window and slots below count in these 4-byte units.
    EXPECT_LE(app.rbuf_img(0).stride(), -8 * 4); // 4 bytes per pixel, bottom-up
    ASSERT_TRUE(app.create_img(1, 5, 7));
    EXPECT_EQ(app.rbuf_img(1).width(), 5u);
    EXPECT_EQ(app.rbuf_img(1).height(), 7u);
    ASSERT_TRUE(app.create_img(2, 0, 3));
    EXPECT_EQ(app.rbuf_img(2).width(), 8u);
    EXPECT_EQ(app.rbuf_img(2).height(), 3u);
    EXPECT_FALSE(app.create_img(16, 4, 4));
    const unsigned char* before = app.rbuf_img(1).buffer();
    // Refuses just the next bitmap. Slot 1 must keep its 5 x 7 image, so the old bitmap may not be
    // given up before the new one exists.
    kits_test::fail_bitmap_allocations(0, 1);
    EXPECT_FALSE(app.create_img(1, 9, 9));
    EXPECT_EQ(app.rbuf_img(1).buffer(), before);
    EXPECT_EQ(app.rbuf_img(1).width(), 5u);
    EXPECT_STREQ(app.img_ext(), ".png");
    EXPECT_FALSE(app.save_img(5, "anything.png")); // slot 5 holds no image
}

TEST_F(ImageSlots, SaveImgWritesTheSlotAsPngAsItIsSeen)
{
    // A y-up shell: slot row 0 is the bottom row, the last in memory; the
    // file shows the slot as it is seen, top row first.
    recording_app app(tuk::pf_bgr24, true);
    ASSERT_TRUE(app.init(8, 6, 0));
    ASSERT_TRUE(app.create_img(1, 5, 3));
    tuk::row_ptr_cache<unsigned char>& slot = app.rbuf_img(1);
    for(unsigned y = 0; y < 3; ++y)
        for(unsigned x = 0; x < 5; ++x)
        {
            // Pixels are packed at 3 bytes each, as pf_bgr24 lays them out. The pixel at x = 4, y
            // = 2 becomes B, G, R = 40, 102, 200.
            unsigned char* p = slot.row(y) + 3 * x;
            p[0]             = static_cast<unsigned char>(10 * x); // blue
            p[1]             = static_cast<unsigned char>(100 + y);
            p[2]             = 200; // red
        }
    const std::string name = own("tuk_slot_saved.png");
    // save_img() and load_img() take the bare name and resolve it themselves, while read_png()
    // needs the full path. Registering it before the save means the file is deleted however the
    // test ends.
    const std::string path = place(app, name);
    ASSERT_TRUE(app.save_img(1, name.c_str()));
    tuk::png_picture saved;
    // Read back as R, G, B, the reverse of the slot's order, so a save that forgot to swap the
    // channels would give 40 where 200 is expected.
    const tuk::png_result read = tuk::read_png(path.c_str(), saved, tuk::pf_rgb24);
    ASSERT_TRUE(read.ok) << read.message;
    ASSERT_EQ(saved.width(), 5u);
    ASSERT_EQ(saved.height(), 3u);
    const unsigned char* top = saved.rbuf().row(0) + 3 * 4; // R, G, B of the top right pixel
    EXPECT_EQ(top[0], 200);
    EXPECT_EQ(top[1], 102); // slot row 2, the top
    EXPECT_EQ(top[2], 40);
    // The last row of the file is slot row 0, whose green is 100 + 0.
    EXPECT_EQ(saved.rbuf().row(2)[1], 100);
    // And it loads back into a slot as it was.
    ASSERT_TRUE(app.load_img(2, name.c_str()));
    // 15 bytes are the 5 pixels of 3 bytes. Whatever follows them in the row is not part of the
    // picture and is not stored in the PNG.
    for(unsigned y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(app.rbuf_img(2).row(y), slot.row(y), 15), 0) << "row " << y;

    // Three refusals: an index past the last slot, a folder that does not exist and an empty name.
    EXPECT_FALSE(app.save_img(16, name.c_str()));
    EXPECT_FALSE(app.save_img(1, "no-such-folder/x.png"));
    EXPECT_FALSE(app.save_img(1, ""));
}

TEST_F(ImageSlots, CopiesBetweenWindowAndSlots)
{
    recording_app app(tuk::pf_bgr24, true);
    ASSERT_TRUE(app.init(8, 6, 0));
    tuk::row_ptr_cache<unsigned char>& window = app.rbuf_window();
    // A background value that the slots do not use, so every byte a copy touches can be told from
    // one it leaves alone.
    fill(window, 0x11);

    // An empty slot copies nothing.
    app.copy_img_to_window(9);
    EXPECT_EQ(window.row(0)[0], 0x11);

    // A smaller slot overwrites only the first rows and their first bytes.
    ASSERT_TRUE(app.create_img(2, 3, 2));
    fill(app.rbuf_img(2), 0x77);
    app.copy_img_to_window(2);
    for(unsigned y = 0; y < 6; ++y)
    {
        for(unsigned i = 0; i < 8 * 4; ++i)
        {
            // The slot is 3 x 2 at 4 bytes per pixel, so 12 bytes in each of rows 0 and 1 change:
            // byte 11 of row 1 is 0x77, byte 12 is still 0x11. Row 0 is the bottom row here, so
            // the smaller image lands bottom-left.
            bool copied = y < 2 && i < 3 * 4;
            ASSERT_EQ(window.row(y)[i], copied ? 0x77 : 0x11) << "row " << y << " byte " << i;
        }
    }

    // The window into an empty slot: created with the window's size first.
    for(unsigned y = 0; y < 6; ++y) window.row(y)[0] = static_cast<unsigned char>(y + 1);
    // The loop above gave each window row its own first byte, 1 to 6, so a copy that mixes up the
    // rows cannot pass the comparison.
    app.copy_window_to_img(3);
    ASSERT_EQ(app.rbuf_img(3).width(), 8u);
    ASSERT_EQ(app.rbuf_img(3).height(), 6u);
    for(unsigned y = 0; y < 6; ++y)
    {
        EXPECT_EQ(std::memcmp(app.rbuf_img(3).row(y), window.row(y), 8 * 4), 0) << "row " << y;
    }

    // Slot to slot: same size, same bytes; the source stays.
    app.copy_img_to_img(4, 3);
    ASSERT_EQ(app.rbuf_img(4).width(), 8u);
    ASSERT_EQ(app.rbuf_img(4).height(), 6u);
    for(unsigned y = 0; y < 6; ++y)
    {
        EXPECT_EQ(std::memcmp(app.rbuf_img(4).row(y), app.rbuf_img(3).row(y), 8 * 4), 0);
    }
    // The copy must have memory of its own; equal addresses would mean that drawing into one slot
    // changes the other.
    EXPECT_NE(app.rbuf_img(4).buffer(), app.rbuf_img(3).buffer());

    // Onto itself: the slot keeps its pixels; from an empty slot: nothing.
    app.copy_img_to_img(4, 4);
    // The window's row 5 was marked 5 + 1 = 6, and that value has come through slot 3 into slot 4
    // and must survive the self-copy.
    EXPECT_EQ(app.rbuf_img(4).row(5)[0], 6);
    app.copy_img_to_img(6, 5);
    // The source, slot 5, was never filled, so the target must not be created either; an empty
    // slot has a null buffer.
    EXPECT_EQ(app.rbuf_img(6).buffer(), nullptr);
    // An index past the last slot is ignored. Neither call returns a result, so getting through
    // them is the whole check.
    app.copy_img_to_img(16, 3);
    app.copy_window_to_img(16);
}

TEST_F(ImageSlots, ALoadedPictureIsShownOnTheWindow)
{
    // The slot is in the window's format, so copying it in shows the picture
    // the right way up.
    recording_app app(tuk::pf_bgr24, true);
    ASSERT_TRUE(app.init(8, 6, 0));
    ASSERT_TRUE(tuk_test::write_png(place(app, own("tuk_slot_show.png")), picture_width, picture_height,
                                    picture_pixel));
    ASSERT_TRUE(app.load_img(0, own("tuk_slot_show.png").c_str()));
    // Set before the app runs, so the drawing is ready when it is called for. The window is
    // cleared first, then the slot is copied over it.
    app.draw_action = [&]
    {
        tuk::row_ptr_cache<unsigned char>& window = app.rbuf_window();
        fill(window, 0);
        app.copy_img_to_window(0);
    };
    kits_test::frame shown;
    run_with_driver(app,
                    [&]
                    {
                        // A failed ASSERT in here leaves only the lambda, not the test, so the
                        // body goes on to its own check of the frame's width before it reads
                        // pixels.
                        ASSERT_TRUE(kits_test::sync());
                        ASSERT_TRUE(kits_test::last_frame(&shown));
                    });
    ASSERT_EQ(shown.width, 8);
    // The slot's rows are the bottom rows of the window buffer: the picture
    // sits at the bottom-left corner of the screen, upright.
    for(unsigned y = 0; y < picture_height; ++y)
    {
        for(unsigned x = 0; x < picture_width; ++x)
        {
            unsigned char rgb[3];
            picture_pixel(x, y, rgb);
            // The picture covers the lowest 3 of the 6 screen rows: its row 0 is at 6 - 3 + 0 = 3
            // and its row 2 at 5. The frame counts rows from the top and stores B, G, R.
            const unsigned char* p = shown.pixel(int(x), int(6 - picture_height + y));
            EXPECT_EQ(p[2], rgb[0]) << x << "," << y;
            EXPECT_EQ(p[1], rgb[1]) << x << "," << y;
            EXPECT_EQ(p[0], rgb[2]) << x << "," << y;
        }
    }
}

TEST_F(ImageSlots, FileNamesResolveAgainstTheProgramFolder)
{
    // No init() here: names can be resolved before there is a window.
    recording_app app;
    char program[4096] = {0};
    // readlink() adds no terminating zero, so the string below is built from the returned length.
    ssize_t length     = readlink("/proc/self/exe", program, sizeof(program) - 1);
    ASSERT_GT(length, 0);
    std::string folder(program, size_t(length));
    // Cuts from the last slash on, slash included, so the expected paths add it back.
    folder.erase(folder.rfind('/'));
    EXPECT_EQ(std::string(app.full_file_name("picture.png")), folder + "/picture.png");
    // The result lives in one buffer, valid until the next call.
    const char* first  = app.full_file_name("a");
    const char* second = app.full_file_name("b");
    EXPECT_EQ(first, second);
    // A name that just fits is kept whole; one byte more and it is refused.
    std::string fitting(1023 - folder.size() - 1, 'n');
    EXPECT_EQ(std::string(app.full_file_name(fitting.c_str())), folder + "/" + fitting);
    std::string too_long = fitting + "n";
    EXPECT_STREQ(app.full_file_name(too_long.c_str()), "");
}

TEST(ProgramFolder, LookUpFailuresPrintTheirMessageAndLeaveTheFolderEmpty)
{
    // This test does not use the fixture, since it writes no files, so it has to choose the driver
    // itself.
    use_offscreen_driver();
    struct folder_case
    {
        const char* what;
        bool fail_lookup;
        std::string path;
        std::string message;
        std::string resolved; // full_file_name("x")
    };
    // After a failed look-up the folder is empty, so "x" becomes "/x". A program in the root has
    // the folder "/", to which the slash is added all the same, giving "//x" without any message.
    const folder_case cases[] = {
        {"look-up fails", true, "", "GetRunningAppInfo() failed: Entry not found\n", "/x"},
        {"no path", false, "", "making app path failed: Bad value\n", "/x"},
        {"no parent", false, "/", "getting app parent folder failed: Entry not found\n", "/x"},
        {"folder too long", false, "/" + std::string(1100, 'f') + "/program",
         "getting app parent folder failed: File name too long\n", "/x"},
        {"a program at the root", false, "/program", "", "//x"},
        {"a program in a folder", false, "/opt/tuk/bin/program", "", "/opt/tuk/bin/x"},
    };
    for(const folder_case& c : cases)
    {
        // Must be in force before the app is constructed, and the capture must have begun too, so
        // that a message from any stage of the app's life is caught.
        kits_test::override_program(c.fail_lookup, c.path.c_str());
        testing::internal::CaptureStderr();
        std::string resolved;
        {
            recording_app app;
            // Copied out of the app's buffer, because the app ends with this block while the
            // result is compared after it.
            resolved = app.full_file_name("x");
        }
        std::string errors = testing::internal::GetCapturedStderr();
        // Restored before the checks, so the faked program path does not outlast its round.
        kits_test::restore_program();
        EXPECT_EQ(errors, c.message) << c.what;
        EXPECT_EQ(resolved, c.resolved) << c.what;
    }
}
