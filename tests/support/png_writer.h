// Writes 8-bit RGB pictures as PNG files so a person can look at what a test
// rendered. Uncompressed ("stored") deflate blocks keep this a few lines;
// the files are larger than they need to be, which does not matter here.
#ifndef TUK_TEST_PNG_WRITER_H
#define TUK_TEST_PNG_WRITER_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tuk_test
{
    namespace detail
    {
        inline std::uint32_t crc32(const unsigned char* data, size_t size, std::uint32_t crc = 0)
        {
            crc = ~crc;
            for(size_t i = 0; i < size; ++i)
            {
                crc ^= data[i];
                for(int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
            }
            return ~crc;
        }

        inline void put32(std::vector<unsigned char>& out, std::uint32_t v)
        {
            out.push_back(v >> 24);
            out.push_back(v >> 16);
            out.push_back(v >> 8);
            out.push_back(v);
        }

        inline void chunk(std::vector<unsigned char>& out, const char* type,
                          const std::vector<unsigned char>& data)
        {
            put32(out, std::uint32_t(data.size()));
            size_t start = out.size();
            out.insert(out.end(), type, type + 4);
            out.insert(out.end(), data.begin(), data.end());
            put32(out, crc32(out.data() + start, out.size() - start));
        }
    }

    // pixel(x, y, rgb) fills rgb[0..2] for the pixel in column x of the
    // picture's row y, row 0 at the top.
    template <class PixelFn>
    bool write_png(const std::string& file_name, unsigned width, unsigned height, PixelFn pixel)
    {
        std::vector<unsigned char> raw;
        raw.reserve(size_t(height) * (width * 3 + 1));
        for(unsigned y = 0; y < height; ++y)
        {
            raw.push_back(0); // filter: none
            for(unsigned x = 0; x < width; ++x)
            {
                unsigned char rgb[3];
                pixel(x, y, rgb);
                raw.insert(raw.end(), rgb, rgb + 3);
            }
        }

        std::vector<unsigned char> z = {0x78, 0x01};
        std::uint32_t a = 1, b = 0;
        for(unsigned char c : raw)
        {
            a = (a + c) % 65521;
            b = (b + a) % 65521;
        }
        for(size_t pos = 0; pos < raw.size() || pos == 0; pos += 65535)
        {
            size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
            z.push_back(pos + n == raw.size() ? 1 : 0);
            z.push_back(n & 0xFF);
            z.push_back(n >> 8);
            z.push_back(~n & 0xFF);
            z.push_back((~n >> 8) & 0xFF);
            z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
            if(raw.empty()) break;
        }
        detail::put32(z, (b << 16) | a);

        std::vector<unsigned char> header;
        detail::put32(header, width);
        detail::put32(header, height);
        header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB

        std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        detail::chunk(file, "IHDR", header);
        detail::chunk(file, "IDAT", z);
        detail::chunk(file, "IEND", {});

        std::FILE* f = std::fopen(file_name.c_str(), "wb");
        if(!f) return false;
        bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
        return std::fclose(f) == 0 && ok;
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
