// The cross-build check's stand-in for the PNG component: the same
// write_png, as the gallery and the golden set call it, without libpng,
// which the processors and the browser the check builds for do not have
// here. The file is a valid PNG whose image data is stored, not
// compressed, so its bytes are the pixels' bytes and nothing else: equal
// files mean equal pictures, on every build.
#ifndef TUK_SAME_BYTES_PNG_H
#define TUK_SAME_BYTES_PNG_H

#include <tuk/tuk.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tuk
{
    /// Whether a 32-bit buffer's colour channels are premultiplied by its alpha.
    enum png_alpha_e
    {
        png_straight,     ///< channels as they are
        png_premultiplied ///< channels times alpha (written back to straight)
    };

    /// The answer of a write: success, or a message naming the cause.
    struct png_result
    {
        bool ok = false;     ///< true when the file was written
        std::string message; ///< empty on success

        /// The same as ok.
        explicit operator bool() const { return ok; }
    };

    namespace same_bytes_png
    {
        inline std::uint32_t crc(const unsigned char* p, std::size_t n, std::uint32_t c = 0xFFFFFFFFu)
        {
            for(std::size_t i = 0; i < n; ++i)
            {
                c ^= p[i];
                for(int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            }
            return c;
        }
        inline void put32(std::vector<unsigned char>& out, std::uint32_t v)
        {
            for(int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
        }
        inline void chunk(std::vector<unsigned char>& out, const char* type,
                          const std::vector<unsigned char>& data)
        {
            put32(out, static_cast<std::uint32_t>(data.size()));
            const std::size_t start = out.size();
            out.insert(out.end(), type, type + 4);
            out.insert(out.end(), data.begin(), data.end());
            put32(out, crc(&out[start], out.size() - start) ^ 0xFFFFFFFFu);
        }
    }

    /// Writes buffer (rgb24, bgr24 or one of the 32-bit formats) as an
    /// 8-bit RGB or RGBA PNG with stored image data.
    inline png_result write_png(const char* file, const row_ptr_cache<unsigned char>& buffer,
                                pix_format_e format, png_alpha_e alpha = png_straight)
    {
        using namespace same_bytes_png;
        png_result result;
        int order[4]   = {0, 1, 2, 3}; // the bytes of R, G, B, A in a pixel
        unsigned bytes = 4;
        switch(format)
        {
            case pf_rgb24: bytes = 3; break;
            case pf_bgr24:
                bytes    = 3;
                order[0] = 2;
                order[2] = 0;
                break;
            case pf_rgba32: break;
            case pf_argb32:
                order[0] = 1;
                order[1] = 2;
                order[2] = 3;
                order[3] = 0;
                break;
            case pf_abgr32:
                order[0] = 3;
                order[1] = 2;
                order[2] = 1;
                order[3] = 0;
                break;
            case pf_bgra32:
                order[0] = 2;
                order[2] = 0;
                break;
            default: result.message = "unsupported pixel format"; return result;
        }
        const unsigned w = buffer.width(), h = buffer.height();
        std::vector<unsigned char> raw; // filter byte 0, then the row
        for(unsigned y = 0; y < h; ++y)
        {
            raw.push_back(0);
            const unsigned char* row = buffer.row(y);
            for(unsigned x = 0; x < w; ++x)
            {
                const unsigned char* p = row + x * bytes;
                const unsigned a       = bytes == 4 ? p[order[3]] : 255u;
                for(unsigned c = 0; c < bytes; ++c)
                {
                    unsigned v = p[order[c]];
                    if(c < 3 && bytes == 4 && alpha == png_premultiplied)
                        v = a ? (v * 255u + a / 2u) / a : 0u;
                    raw.push_back(static_cast<unsigned char>(v > 255u ? 255u : v));
                }
            }
        }
        std::vector<unsigned char> z = {0x78, 0x01};
        std::uint32_t s1 = 1, s2 = 0;
        for(unsigned char b : raw)
        {
            s1 = (s1 + b) % 65521u;
            s2 = (s2 + s1) % 65521u;
        }
        for(std::size_t at = 0; at < raw.size() || at == 0; at += 65535)
        {
            const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
            z.push_back(at + n >= raw.size() ? 1 : 0);
            z.push_back(static_cast<unsigned char>(n & 0xFF));
            z.push_back(static_cast<unsigned char>(n >> 8));
            z.push_back(static_cast<unsigned char>(~n & 0xFF));
            z.push_back(static_cast<unsigned char>((~n >> 8) & 0xFF));
            z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                     raw.begin() + static_cast<std::ptrdiff_t>(at + n));
            if(raw.empty()) break;
        }
        put32(z, (s2 << 16) | s1);
        std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header;
        put32(header, w);
        put32(header, h);
        header.push_back(8);
        header.push_back(bytes == 4 ? 6 : 2);
        header.push_back(0);
        header.push_back(0);
        header.push_back(0);
        chunk(out, "IHDR", header);
        chunk(out, "IDAT", z);
        chunk(out, "IEND", {});
        std::FILE* f = std::fopen(file, "wb");
        if(!f || std::fwrite(out.data(), 1, out.size(), f) != out.size())
        {
            if(f) std::fclose(f);
            result.message = std::string("cannot write ") + file;
            return result;
        }
        result.ok = std::fclose(f) == 0;
        if(!result.ok) result.message = std::string("cannot write ") + file;
        return result;
    }
}

#endif
