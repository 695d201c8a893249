// Reads and writes 8-bit RGB pictures as PNG files through libpng, so that
// a person can look at what a test rendered and so that reference pictures
// can be compared byte for byte. Test-only: nothing here reaches the library.
#ifndef TUK_TEST_PNG_IO_H
#define TUK_TEST_PNG_IO_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace tuk_test
{
    // Rows top first, three bytes R, G, B per pixel, no padding.
    struct rgb_picture
    {
        unsigned width  = 0;
        unsigned height = 0;
        std::vector<unsigned char> rgb;

        const unsigned char* pixel(unsigned x, unsigned y) const
        {
            return &rgb[(std::size_t(y) * width + x) * 3];
        }
    };

    bool write_rgb_png(const std::string& file_name, const rgb_picture& picture);

    // Reads a PNG as 8-bit R, G, B (libpng converts other layouts). False,
    // with libpng's reason in *error when given, if the file cannot be read.
    bool read_rgb_png(const std::string& file_name, rgb_picture* picture, std::string* error = nullptr);

    // pixel(x, y, rgb) fills rgb[0..2] for the pixel in column x of the
    // picture's row y, row 0 at the top.
    template <class PixelFn>
    bool write_png(const std::string& file_name, unsigned width, unsigned height, PixelFn pixel)
    {
        rgb_picture picture;
        picture.width  = width;
        picture.height = height;
        picture.rgb.resize(std::size_t(width) * height * 3);
        for(unsigned y = 0; y < height; ++y)
            for(unsigned x = 0; x < width; ++x) pixel(x, y, &picture.rgb[(std::size_t(y) * width + x) * 3]);
        return write_rgb_png(file_name, picture);
    }

    // A B, G, R buffer with rows stored bottom-up (the y-up layout the
    // demo draws into) or top-down, written as a PNG seen the right way up.
    inline bool write_bgr24_png(const std::string& file_name, const unsigned char* buffer, unsigned width,
                                unsigned height, int stride, bool bottom_up)
    {
        return write_png(file_name, width, height,
                         [&](unsigned x, unsigned y, unsigned char* rgb)
                         {
                             unsigned row           = bottom_up ? height - 1 - y : y;
                             const unsigned char* p = buffer + std::ptrdiff_t(row) * stride + x * 3;
                             rgb[0]                 = p[2];
                             rgb[1]                 = p[1];
                             rgb[2]                 = p[0];
                         });
    }
}

#endif
