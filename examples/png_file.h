// write_png: saves a B, G, R frame buffer (the byte order tuk's 24-bit pixel
// format renders into) as an 8-bit RGB PNG file. The image data goes into
// uncompressed deflate blocks, one per row, which keeps the writer to a page
// of code and dependency-free; a PNG viewer reads it like any other. A
// program that needs small files would use libpng or a similar library.
#ifndef TUK_EXAMPLES_PNG_FILE_H
#define TUK_EXAMPLES_PNG_FILE_H

#include <cstdint>
#include <cstdio>
#include <vector>

namespace png_file
{
    inline std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc)
    {
        crc = ~crc;
        for(std::size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];
            for(int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    inline void put_u32(std::vector<unsigned char>& out, std::uint32_t v)
    {
        out.push_back(static_cast<unsigned char>(v >> 24));
        out.push_back(static_cast<unsigned char>(v >> 16));
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v));
    }

    // One chunk: length, type, data, and the CRC of type and data.
    inline void put_chunk(std::vector<unsigned char>& out, const char* type,
                          const std::vector<unsigned char>& data)
    {
        put_u32(out, static_cast<std::uint32_t>(data.size()));
        std::vector<unsigned char> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        out.insert(out.end(), body.begin(), body.end());
        put_u32(out, crc32(body.data(), body.size(), 0));
    }

    // Writes width x height pixels whose rows start stride bytes apart, each
    // pixel three bytes B, G, R. A row must fit one stored deflate block
    // (width 1 to 21,844; height at least 1). Returns false when the file cannot be written.
    inline bool write_png(const char* file_name, const unsigned char* pixels, unsigned width, unsigned height,
                          int stride)
    {
        const std::size_t row_size = 1 + std::size_t(width) * 3; // filter byte, then R, G, B
        if(width == 0 || height == 0 || row_size > 0xFFFF) return false;

        std::vector<unsigned char> header;
        put_u32(header, width);
        put_u32(header, height);
        header.push_back(8); // bits per channel
        header.push_back(2); // colour type: RGB
        header.push_back(0); // deflate
        header.push_back(0); // adaptive filtering (every row uses filter 0, none)
        header.push_back(0); // not interlaced

        std::vector<unsigned char> image;
        image.push_back(0x78); // zlib: deflate, 32 KiB window
        image.push_back(0x01); // no preset dictionary; header check bits
        std::uint32_t adler_a = 1, adler_b = 0;
        std::vector<unsigned char> row(row_size);
        for(unsigned y = 0; y < height; ++y)
        {
            const unsigned char* p = pixels + std::ptrdiff_t(y) * stride;
            row[0]                 = 0;
            for(unsigned x = 0; x < width; ++x, p += 3)
            {
                row[1 + x * 3]     = p[2];
                row[1 + x * 3 + 1] = p[1];
                row[1 + x * 3 + 2] = p[0];
            }
            // Stored block: final flag on the last row, then the length and
            // its one's complement, little-endian.
            const unsigned length = static_cast<unsigned>(row_size);
            image.push_back(y + 1 == height ? 1 : 0);
            image.push_back(static_cast<unsigned char>(length));
            image.push_back(static_cast<unsigned char>(length >> 8));
            image.push_back(static_cast<unsigned char>(~length));
            image.push_back(static_cast<unsigned char>(~length >> 8));
            image.insert(image.end(), row.begin(), row.end());
            for(unsigned char byte : row)
            {
                adler_a = (adler_a + byte) % 65521;
                adler_b = (adler_b + adler_a) % 65521;
            }
        }
        put_u32(image, (adler_b << 16) | adler_a);

        static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        std::vector<unsigned char> file(signature, signature + 8);
        put_chunk(file, "IHDR", header);
        put_chunk(file, "IDAT", image);
        put_chunk(file, "IEND", std::vector<unsigned char>());

        std::FILE* out = std::fopen(file_name, "wb");
        if(!out) return false;
        const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
        return std::fclose(out) == 0 && written;
    }
}

#endif
