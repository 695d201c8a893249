// Translation kit of the stand-in: image files decoded into 32-bit bitmaps.
//
// A picture file states its size in a few header bytes and a decoder
// allocates that size before it reads a single pixel, so a file of a few
// dozen bytes can ask for gigabytes. Every file is therefore sized here,
// from its header, before it is decoded: a format whose header this file
// cannot read is not decoded at all, and a picture declaring more than
// kits_image_pixel_budget pixels (or a side beyond kits_image_side_limit) is
// refused with one line on the standard error stream. The decoder is then
// told the format that was sized, so it cannot take the file for another.
#include "kits_p.h"

#include <SDL_image.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
    // What a header declares. Sizes are 64-bit: headers hold up to 32 bits
    // per side, and their product must not wrap.
    struct declared_picture
    {
        const char* type = nullptr; // the decoder's name of the format; null when unknown
        uint64 width     = 0;
        uint64 height    = 0;
        // The least number of bytes a file of that size can have: its
        // headers, then the pixel data at the densest the format's coding
        // allows (run lengths, LZW codes, entropy-coded data, uncompressed
        // rows); 0 when no such bound is known. A file shorter than this is
        // cut off or lies about its size, and is not decoded.
        uint64 least_file_bytes = 0;
        // Why the file is refused, for the line on the standard error
        // stream; empty when it is not refused or needs no explanation.
        std::string refusal;
    };

    // For codings without a useful bound of their own (arithmetic-coded
    // JPEG, TIFF's LZMA or Zstandard strips), the most bytes of a 32-bit
    // picture one byte of the file may stand for.
    const uint64 unbounded_coding_ratio = 65536;

    const char* const supported_formats = "PNG, JPEG, BMP, GIF, TIFF, WebP, QOI and PNM are read";

    uint64 divide_up(uint64 value, uint64 divisor) { return (value + divisor - 1) / divisor; }

    // Reads from the source without failing: bytes past the end read as 0,
    // and a short read is recorded. Reads go through a buffer, so that a
    // walk through a whole file (a JPEG's scans) costs little per byte.
    class header_reader
    {
    public:
        explicit header_reader(SDL_RWops* source) : m_source(source), m_size(SDL_RWsize(source)) {}

        int64 size() const { return m_size; }
        bool short_read() const { return m_short; }

        void seek(int64 offset)
        {
            if(offset < 0 || (m_size >= 0 && offset > m_size))
            {
                m_short = true;
                return;
            }
            if(offset >= m_buffer_start && offset <= m_buffer_start + int64(m_buffer_length))
            {
                m_next = size_t(offset - m_buffer_start);
                return;
            }
            if(SDL_RWseek(m_source, offset, RW_SEEK_SET) < 0)
            {
                m_short = true;
                return;
            }
            m_buffer_start  = offset;
            m_buffer_length = 0;
            m_next          = 0;
        }
        int64 tell() const { return m_buffer_start + int64(m_next); }
        void skip(int64 count) { seek(tell() + count); }

        bool bytes(void* out, size_t count)
        {
            unsigned char* to = static_cast<unsigned char*>(out);
            std::memset(to, 0, count);
            while(count > 0 && !m_short)
            {
                if(m_next == m_buffer_length && !fill()) m_short = true;
                size_t part = std::min(count, m_buffer_length - m_next);
                std::memcpy(to, m_buffer + m_next, part);
                to += part;
                m_next += part;
                count -= part;
            }
            return !m_short;
        }
        unsigned byte()
        {
            if(m_next < m_buffer_length) return m_buffer[m_next++];
            unsigned char value = 0;
            bytes(&value, 1);
            return value;
        }
        uint32 be16() { return (byte() << 8) | byte(); }
        uint32 le16()
        {
            uint32 low = byte();
            return low | (byte() << 8);
        }
        uint32 be32() { return (be16() << 16) | be16(); }
        uint32 le32()
        {
            uint32 low = le16();
            return low | (le16() << 16);
        }
        uint32 le24()
        {
            uint32 low = le16();
            return low | (byte() << 16);
        }

    private:
        // Reads the next part of the file into the buffer; false at its end.
        bool fill()
        {
            int64 start = tell();
            if(SDL_RWseek(m_source, start, RW_SEEK_SET) < 0) return false;
            m_buffer_start  = start;
            m_buffer_length = SDL_RWread(m_source, m_buffer, 1, sizeof(m_buffer));
            m_next          = 0;
            return m_buffer_length > 0;
        }

        SDL_RWops* m_source;
        int64 m_size;
        bool m_short = false;
        unsigned char m_buffer[4096];
        int64 m_buffer_start   = 0; // file offset of m_buffer[0]
        size_t m_buffer_length = 0;
        size_t m_next          = 0; // the next byte to read, in m_buffer
    };

    bool starts_with(const unsigned char* head, size_t length, const char* magic)
    {
        size_t magic_length = std::strlen(magic);
        return length >= magic_length && std::memcmp(head, magic, magic_length) == 0;
    }

    // PNG: the IHDR chunk comes first. Deflate expands one byte into at most
    // 1032, so the file bounds the rows it can hold.
    bool size_png(header_reader& in, declared_picture* out)
    {
        in.seek(16);
        out->type         = "PNG";
        out->width        = in.be32();
        out->height       = in.be32();
        unsigned depth    = in.byte();
        unsigned colour   = in.byte();
        unsigned channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
        uint64 row_bytes  = 1 + (out->width * channels * depth + 7) / 8;
        // The rows over the deflate ratio: what the file must at least hold.
        // (Only used once the size is within the budget, so it cannot wrap.)
        out->least_file_bytes = row_bytes * out->height / 1032;
        return !in.short_read();
    }

    // JPEG: the size is in the start-of-frame segment, after any number of
    // other segments. The whole file is walked, scan by scan: a progressive
    // decoder passes over every coefficient of the picture once per scan, so
    // the work a file asks for grows with its scans, not with its length
    // (a 100 KB file of 10,000 empty scans kept the decoder busy for 30 s).
    // Beyond kits_image_jpeg_scan_limit scans the file is not decoded.
    bool size_jpeg(header_reader& in, declared_picture* out)
    {
        in.seek(2);
        out->type       = "JPG";
        bool frame_seen = false;
        int32 scans     = 0;
        // Each step moves at least two bytes forward, so the file bounds the loop.
        while(!in.short_read())
        {
            // Bytes before a marker are skipped, as the decoder skips them.
            if(in.byte() != 0xFF) continue;
            unsigned marker = in.byte();
            while(marker == 0xFF && !in.short_read()) marker = in.byte(); // fill bytes
            if(in.short_read()) break;
            // Markers without a length: restart intervals, start of image, temporary.
            if((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) continue;
            if(marker == 0xD9) break; // end of image
            uint32 length = in.be16();
            if(length < 2) return false;
            int64 next = in.tell() + int64(length) - 2;
            bool is_frame =
                marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if(is_frame && !frame_seen)
            {
                frame_seen = true;
                in.byte(); // sample precision
                out->height         = in.be16();
                out->width          = in.be16();
                unsigned components = in.byte();
                unsigned factors[4] = {};
                unsigned h_max = 0, v_max = 0;
                if(components == 0 || components > 4) return false;
                for(unsigned c = 0; c < components; ++c)
                {
                    in.byte(); // identifier
                    factors[c] = in.byte();
                    in.byte(); // quantisation table
                    unsigned h = factors[c] >> 4, v = factors[c] & 15;
                    if(h == 0 || v == 0 || h > 4 || v > 4) return false;
                    h_max = std::max(h_max, h);
                    v_max = std::max(v_max, v);
                }
                // The units coded: 8 x 8 blocks, or samples in the lossless
                // process, of every component at its own resolution.
                bool lossless = (marker & 3) == 3;
                uint64 units  = 0;
                for(unsigned c = 0; c < components; ++c)
                {
                    uint64 columns = divide_up(out->width * (factors[c] >> 4), h_max);
                    uint64 rows    = divide_up(out->height * (factors[c] & 15), v_max);
                    units += lossless ? columns * rows : divide_up(columns, 8) * divide_up(rows, 8);
                }
                // Huffman codes are a bit long at least, and every unit's
                // first (DC or lossless) value has one; arithmetic coding
                // can spend far less than a bit on a unit.
                bool arithmetic = marker >= 0xC9;
                out->least_file_bytes =
                    arithmetic ? 4 * out->width * out->height / unbounded_coding_ratio : divide_up(units, 8);
            }
            else if(marker == 0xDA)
            {
                if(!frame_seen) return false; // image data before any frame
                if(++scans > kits_image_jpeg_scan_limit)
                {
                    out->refusal = "has more than " + std::to_string(kits_image_jpeg_scan_limit) +
                                   " scans; JPEG files of more scans are not loaded";
                    return false;
                }
                // The entropy-coded data runs to the next marker other than
                // a restart; a zero after 0xFF is a stuffed byte.
                in.seek(next);
                for(;;)
                {
                    unsigned c = in.byte();
                    if(in.short_read()) break;
                    if(c != 0xFF) continue;
                    unsigned after = in.byte();
                    while(after == 0xFF && !in.short_read()) after = in.byte();
                    if(after == 0x00 || (after >= 0xD0 && after <= 0xD7)) continue;
                    next = in.tell() - 2; // the marker, read again by the loop
                    break;
                }
                if(in.short_read()) break;
            }
            in.seek(next);
        }
        // A file that ends early is not wrong in itself: the decoder fills
        // the rest, and the file's length is checked against the frame.
        return frame_seen;
    }

    // BMP: a Windows header (signed 32-bit sides, a negative height for
    // top-down rows) or the old OS/2 one (unsigned 16-bit sides).
    bool size_bmp(header_reader& in, declared_picture* out)
    {
        in.seek(10);
        uint32 data_offset = in.le32();
        uint32 header_size = in.le32();
        out->type          = "BMP";
        uint32 depth       = 0;
        uint32 compression = 0;
        if(header_size == 12)
        {
            out->width  = in.le16();
            out->height = in.le16();
            in.le16(); // planes
            depth = in.le16();
        }
        else
        {
            int32 width  = int32(in.le32());
            int32 height = int32(in.le32());
            out->width   = uint64(width < 0 ? -int64(width) : int64(width));
            out->height  = uint64(height < 0 ? -int64(height) : int64(height));
            in.le16(); // planes
            depth       = in.le16();
            compression = in.le32();
        }
        if(compression == 1 || compression == 2)
        {
            // Run-length rows (8 or 4 bits a pixel): a pair of bytes paints
            // at most 255 pixels. Files that leave most pixels unpainted
            // with the escapes that skip ahead must be that long as well.
            out->least_file_bytes = uint64(data_offset) + 2 * divide_up(out->width, 255) * out->height;
        }
        else
        {
            // Uncompressed rows (plain or with bit fields) are stored whole, 4-byte aligned.
            uint64 row_bytes      = (out->width * depth + 31) / 32 * 4;
            out->least_file_bytes = uint64(data_offset) + row_bytes * out->height;
        }
        return !in.short_read();
    }

    // GIF: the logical screen, then the first image's own descriptor after
    // the colour table and any extension blocks. The decoder allocates far
    // beyond both for an image with an empty side or one reaching outside
    // the screen (gigabytes for a 4 x 58339 image on a 0 x 4 screen), so
    // such files, which no tool writes, are not decoded.
    bool size_gif(header_reader& in, declared_picture* out)
    {
        in.seek(6);
        out->type       = "GIF";
        out->width      = in.le16();
        out->height     = in.le16();
        unsigned packed = in.byte();
        in.skip(2);
        if(packed & 0x80) in.skip(3 * (int64(2) << (packed & 7)));
        while(!in.short_read())
        {
            unsigned block = in.byte();
            if(block == 0x2C)
            {
                uint64 left   = in.le16();
                uint64 top    = in.le16();
                uint64 width  = in.le16();
                uint64 height = in.le16();
                if(width == 0 || height == 0 || out->width == 0 || out->height == 0) return false;
                if(left + width > out->width || top + height > out->height) return false;
                // An LZW code of w bits (at most 12) stands for at most 2^w
                // pixels, since the table grows by one entry of one more
                // pixel per code: 4096 pixels in 12 bits at the densest.
                out->least_file_bytes = uint64(in.tell()) + divide_up(width * height * 12, 4096 * 8);
                return !in.short_read();
            }
            if(block != 0x21) return false;
            in.byte(); // label
            // Sub-blocks, each with its length, until an empty one.
            for(unsigned length = in.byte(); length != 0 && !in.short_read(); length = in.byte())
            {
                in.skip(length);
            }
        }
        return false;
    }

    // QOI: a 14-byte header, at most 62 pixels a byte (a run), the 8-byte end.
    bool size_qoi(header_reader& in, declared_picture* out)
    {
        in.seek(4);
        out->type             = "QOI";
        out->width            = in.be32();
        out->height           = in.be32();
        out->least_file_bytes = 14 + divide_up(out->width * out->height, 62) + 8;
        return !in.short_read();
    }

    // PNM: P1 to P6, the sides in decimal text between blanks and comments.
    bool size_pnm(header_reader& in, declared_picture* out)
    {
        in.seek(1);
        unsigned kind = in.byte() - '0';
        out->type     = "PNM";
        uint64 sides[2];
        for(uint64& side : sides)
        {
            unsigned c = in.byte();
            for(;;)
            {
                if(c == '#')
                {
                    while(c != '\n' && c != '\r' && !in.short_read()) c = in.byte();
                }
                else if(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
                {
                    c = in.byte();
                }
                else
                    break;
                if(in.short_read()) return false;
            }
            if(c < '0' || c > '9') return false;
            side = 0;
            for(; c >= '0' && c <= '9' && !in.short_read(); c = in.byte())
            {
                // Saturate: anything past the side limit is refused anyway.
                side = side > (uint64(1) << 40) ? side : side * 10 + (c - '0');
            }
        }
        out->width    = sides[0];
        out->height   = sides[1];
        uint64 pixels = out->width * out->height;
        uint64 header = uint64(std::max<int64>(in.tell(), 0));
        // The text kinds need a digit a pixel (P1: blanks are optional) or a
        // digit and a blank a sample (P2, P3); the binary kinds store every
        // pixel: bits (P4), bytes (P5) or three bytes (P6).
        uint64 data = 0;
        if(kind == 1) data = pixels;
        if(kind == 2) data = 2 * pixels - (pixels ? 1 : 0);
        if(kind == 3) data = 6 * pixels - (pixels ? 1 : 0);
        if(kind == 4) data = (out->width + 7) / 8 * out->height;
        if(kind == 5) data = pixels;
        if(kind == 6) data = 3 * pixels;
        out->least_file_bytes = header + data;
        return true;
    }

    // WebP: the extended header's canvas, or the size in a lossy or
    // lossless bitstream. The bitstream's chunk must be there, whole, and of
    // the canvas's size: the decoder would otherwise allocate the canvas for
    // a file that holds no picture.
    bool size_webp(header_reader& in, declared_picture* out)
    {
        in.seek(12);
        out->type     = "WEBP";
        bool extended = false;
        for(int chunks = 0; !in.short_read(); ++chunks)
        {
            char chunk[4];
            in.bytes(chunk, 4);
            uint32 size  = in.le32();
            int64 data   = in.tell();
            uint64 width = 0, height = 0;
            if(chunks == 0 && std::memcmp(chunk, "VP8X", 4) == 0)
            {
                unsigned flags = in.byte();
                if(flags & 0x02) return false; // animation: the still decoder refuses it
                in.skip(3);
                out->width  = uint64(in.le24()) + 1;
                out->height = uint64(in.le24()) + 1;
                extended    = true;
                in.seek(data + int64(size) + int64(size & 1));
                continue;
            }
            if(std::memcmp(chunk, "VP8 ", 4) == 0)
            {
                uint32 tag = in.le24(); // frame tag: key frame, version, shown, first part's size
                if(in.byte() != 0x9D || in.byte() != 0x01 || in.byte() != 0x2A) return false;
                width  = in.le16() & 0x3FFF;
                height = in.le16() & 0x3FFF;
                if(10 + uint64(tag >> 5) > size) return false;
            }
            else if(std::memcmp(chunk, "VP8L", 4) == 0)
            {
                if(in.byte() != 0x2F) return false;
                uint32 bits = in.le32();
                width       = uint64(bits & 0x3FFF) + 1;
                height      = uint64((bits >> 14) & 0x3FFF) + 1;
            }
            else if(extended)
            {
                // Colour profile, alpha, metadata: skipped to the bitstream.
                in.seek(data + int64(size) + int64(size & 1));
                continue;
            }
            else
                return false;
            if(in.short_read()) return false;
            if(extended && (width != out->width || height != out->height)) return false;
            out->width            = width;
            out->height           = height;
            out->least_file_bytes = uint64(data) + size;
            return true;
        }
        return false;
    }

    // TIFF: the sides are entries of the first image directory, in the
    // file's byte order, of any integer type; the decoder takes them just
    // so. A directory naming a side twice, or a side of another type or a
    // count other than one, is refused rather than guessed at. The strips'
    // coding bounds how few bytes can hold the picture.
    bool size_tiff(header_reader& in, declared_picture* out, bool big_endian)
    {
        out->type  = "TIF";
        auto read2 = [&] { return big_endian ? in.be16() : in.le16(); };
        auto read4 = [&] { return big_endian ? in.be32() : in.le32(); };
        in.seek(4);
        in.seek(int64(read4()));
        uint32 entries  = read2();
        bool width_seen = false, height_seen = false;
        uint64 bits        = 1; // bits per sample
        uint64 samples     = 1; // samples per pixel
        uint32 compression = 1;
        for(uint32 i = 0; i < entries && !in.short_read(); ++i)
        {
            uint32 tag     = read2();
            uint32 type    = read2();
            uint32 count   = read4();
            int64 field    = in.tell();
            uint32 value   = 0;
            bool is_signed = type == 6 || type == 8 || type == 9;
            if(type == 1 || type == 6) value = in.byte();
            if(type == 3 || type == 8) value = read2();
            if(type == 4 || type == 9) value = read4();
            bool negative = (type == 6 && value >= 0x80) || (type == 8 && value >= 0x8000) ||
                            (type == 9 && value >= 0x80000000u);
            bool integer = type == 1 || type == 3 || type == 4 || is_signed;
            if(tag == 256 || tag == 257)
            {
                bool& seen = tag == 256 ? width_seen : height_seen;
                if(seen)
                {
                    out->refusal = "names its picture's width or height twice";
                    return false;
                }
                if(!integer || count != 1 || negative) return false;
                seen                                    = true;
                (tag == 256 ? out->width : out->height) = value;
            }
            else if(tag == 258 && integer && count >= 1 && !negative)
            {
                // One value per sample, in the entry or at an offset.
                if(count * (type == 3 || type == 8 ? 2u : type == 1 || type == 6 ? 1u : 4u) > 4)
                {
                    in.seek(field);
                    in.seek(int64(read4()));
                    value = type == 3 || type == 8 ? read2() : type == 1 || type == 6 ? in.byte() : read4();
                }
                bits = value;
            }
            else if(tag == 259 && integer && count == 1)
                compression = value;
            else if(tag == 277 && integer && count == 1 && !negative)
                samples = value;
            in.seek(field + 4);
        }
        if(!width_seen || !height_seen || in.short_read()) return false;
        uint64 row_bytes =
            divide_up(out->width * std::min<uint64>(bits, 64) * std::min<uint64>(samples, 64), 8);
        uint64 raster = row_bytes * out->height;
        uint64 least  = 0;
        switch(compression)
        {
            case 1: least = raster; break; // none
            case 2:
            case 3:
            case 4: least = divide_up(out->height, 8); break;        // fax codes: a bit a row at least
            case 5: least = divide_up(raster * 12, 4096 * 8); break; // LZW, as in GIF
            case 6:
            case 7: least = divide_up(divide_up(out->width, 8) * divide_up(out->height, 8), 8); break; // JPEG
            case 8:
            case 32946: least = raster / 1032; break;         // deflate
            case 32773: least = divide_up(raster, 64); break; // PackBits: 128 bytes in 2
            default: least = 4 * out->width * out->height / unbounded_coding_ratio; break;
        }
        out->least_file_bytes = least;
        return true;
    }

    // Recognises the format by its first bytes and reads the declared size;
    // false for a file that cannot be sized (the file is then not decoded),
    // with out->type null when its format is not one of those read here.
    bool read_declared_size(SDL_RWops* source, declared_picture* out)
    {
        header_reader in(source);
        unsigned char head[16];
        in.bytes(head, sizeof(head));
        size_t length =
            in.size() < int64(sizeof(head)) ? size_t(in.size() > 0 ? in.size() : 0) : sizeof(head);
        header_reader sized(source);
        if(starts_with(head, length, "\x89PNG\r\n\x1A\n")) return size_png(sized, out);
        if(starts_with(head, length, "\xFF\xD8\xFF")) return size_jpeg(sized, out);
        if(starts_with(head, length, "BM")) return size_bmp(sized, out);
        if(starts_with(head, length, "GIF87a") || starts_with(head, length, "GIF89a"))
            return size_gif(sized, out);
        if(starts_with(head, length, "qoif")) return size_qoi(sized, out);
        if(length >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6') return size_pnm(sized, out);
        if(starts_with(head, length, "RIFF") && length >= 12 && std::memcmp(head + 8, "WEBP", 4) == 0)
        {
            return size_webp(sized, out);
        }
        if(length >= 4 && std::memcmp(head, "II*\0", 4) == 0) return size_tiff(sized, out, false);
        if(length >= 4 && std::memcmp(head, "MM\0*", 4) == 0) return size_tiff(sized, out, true);
        return false;
    }

    // The file as the decoder reads it: a read past the end fills the rest
    // of the caller's buffer with zeros. A decoder that does not look at how
    // much it got (the PNG one) would otherwise see the last chunk again and
    // again, and never finish; zeros make an invalid chunk, which ends it.
    size_t SDLCALL read_zero_filled(SDL_RWops* context, void* buffer, size_t size, size_t count)
    {
        SDL_RWops* file = static_cast<SDL_RWops*>(context->hidden.unknown.data1);
        size_t got      = SDL_RWread(file, buffer, size, count);
        if(got < count) std::memset(static_cast<char*>(buffer) + got * size, 0, (count - got) * size);
        return got;
    }
    Sint64 SDLCALL size_of_file(SDL_RWops* context)
    {
        return SDL_RWsize(static_cast<SDL_RWops*>(context->hidden.unknown.data1));
    }
    Sint64 SDLCALL seek_in_file(SDL_RWops* context, Sint64 offset, int whence)
    {
        return SDL_RWseek(static_cast<SDL_RWops*>(context->hidden.unknown.data1), offset, whence);
    }
    size_t SDLCALL write_nothing(SDL_RWops*, const void*, size_t, size_t) { return 0; }
    int SDLCALL close_view(SDL_RWops* context)
    {
        SDL_FreeRW(context); // the file itself stays open
        return 0;
    }

    // Decodes with the one decoder of the format that was sized. Asking the
    // library to load by type is not enough: it tries every format that
    // recognises itself by content first, so a file sized as one format
    // could be decoded as another (an SVG behind a JPEG's first bytes asked
    // for gigabytes).
    SDL_Surface* load_as(SDL_RWops* source, const char* type)
    {
        struct decoder
        {
            const char* type;
            SDL_Surface* (*load)(SDL_RWops*);
        };
        static const decoder decoders[] = {
            {"PNG", IMG_LoadPNG_RW},   {"JPG", IMG_LoadJPG_RW}, {"BMP", IMG_LoadBMP_RW},
            {"GIF", IMG_LoadGIF_RW},   {"QOI", IMG_LoadQOI_RW}, {"PNM", IMG_LoadPNM_RW},
            {"WEBP", IMG_LoadWEBP_RW}, {"TIF", IMG_LoadTIF_RW},
        };
        for(const decoder& d : decoders)
        {
            if(std::strcmp(d.type, type) == 0) return d.load(source);
        }
        return nullptr;
    }

    SDL_Surface* decode_zero_filled(SDL_RWops* file, const char* type)
    {
        SDL_RWops* view = SDL_AllocRW();
        if(!view) return nullptr;
        view->type                 = SDL_RWOPS_UNKNOWN;
        view->hidden.unknown.data1 = file;
        view->read                 = read_zero_filled;
        view->size                 = size_of_file;
        view->seek                 = seek_in_file;
        view->write                = write_nothing;
        view->close                = close_view;
        SDL_Surface* decoded       = load_as(view, type);
        SDL_RWclose(view);
        return decoded;
    }

    // Copies a decoded surface into a new 32-bit bitmap, converting straight
    // into its memory.
    BBitmap* bitmap_from_surface(SDL_Surface* decoded)
    {
        bool has_alpha = SDL_ISPIXELFORMAT_ALPHA(decoded->format->format) ||
                         (decoded->format->palette && SDL_HasColorKey(decoded));
        // Palettes and colour keys need the surface converter; other layouts
        // convert row by row into the bitmap.
        SDL_Surface* converted = nullptr;
        SDL_Surface* source    = decoded;
        if(decoded->format->palette || SDL_HasColorKey(decoded))
        {
            converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_BGRA32, 0);
            if(!converted) return nullptr;
            source = converted;
        }
        BBitmap* bitmap = new(std::nothrow) BBitmap(BRect(0, 0, float(source->w - 1), float(source->h - 1)),
                                                    0, has_alpha ? B_RGBA32 : B_RGB32);
        if(bitmap && bitmap->IsValid())
        {
            if(SDL_MUSTLOCK(source)) SDL_LockSurface(source);
            int status =
                SDL_ConvertPixels(source->w, source->h, source->format->format, source->pixels, source->pitch,
                                  SDL_PIXELFORMAT_BGRA32, bitmap->Bits(), bitmap->BytesPerRow());
            if(SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
            if(status != 0)
            {
                delete bitmap;
                bitmap = nullptr;
            }
        }
        if(converted) SDL_FreeSurface(converted);
        return bitmap;
    }
}

namespace kits_detail
{
    BBitmap* decode_bitmap(SDL_RWops* source, const char* name)
    {
        declared_picture picture;
        int64 file_size = SDL_RWsize(source);
        if(!read_declared_size(source, &picture))
        {
            if(file_size == 0)
                std::fprintf(stderr, "tuk: '%s' is empty, not a picture\n", name);
            else if(!picture.type)
                std::fprintf(stderr, "tuk: '%s' is not in a supported format (%s)\n", name,
                             supported_formats);
            else if(!picture.refusal.empty())
                std::fprintf(stderr, "tuk: '%s' %s\n", name, picture.refusal.c_str());
            return nullptr;
        }
        if(picture.width > uint64(kits_image_side_limit) || picture.height > uint64(kits_image_side_limit) ||
           picture.width * picture.height > uint64(kits_image_pixel_budget))
        {
            std::fprintf(stderr,
                         "tuk: '%s' declares %" PRIu64 " x %" PRIu64 " pixels; pictures of more than %" PRId64
                         " pixels or %d a side are not loaded\n",
                         name, picture.width, picture.height, kits_image_pixel_budget, kits_image_side_limit);
            return nullptr;
        }
        // A file too short for the pixels it declares is cut off: it cannot
        // be decoded, so it is not worth the allocation.
        if(file_size >= 0 && picture.least_file_bytes > uint64(file_size))
        {
            std::fprintf(stderr,
                         "tuk: '%s' is cut short: %" PRId64 " bytes, where a picture of %" PRIu64
                         " x %" PRIu64 " needs at least %" PRIu64 "\n",
                         name, file_size, picture.width, picture.height, picture.least_file_bytes);
            return nullptr;
        }
        if(SDL_RWseek(source, 0, RW_SEEK_SET) != 0) return nullptr;
        SDL_Surface* decoded = decode_zero_filled(source, picture.type);
        if(!decoded) return nullptr;
        BBitmap* bitmap = bitmap_from_surface(decoded);
        SDL_FreeSurface(decoded);
        return bitmap;
    }
}

BBitmap* BTranslationUtils::GetBitmap(const char* name, BTranslatorRoster*)
{
    if(!name || !*name) return nullptr;
    SDL_RWops* file = SDL_RWFromFile(name, "rb");
    if(!file) return nullptr;
    BBitmap* bitmap = kits_detail::decode_bitmap(file, name);
    SDL_RWclose(file);
    return bitmap;
}
