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

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace
{
    // What a header declares. Sizes are 64-bit: headers hold up to 32 bits
    // per side, and their product must not wrap.
    struct declared_picture
    {
        const char* type = nullptr; // the decoder's name of the format
        uint64 width     = 0;
        uint64 height    = 0;
        // Pixel data the file must hold for that size when it is stored
        // uncompressed or, for PNG, what its deflate stream can at most
        // expand to per byte; 0 when no such bound is known.
        uint64 least_file_bytes = 0;
    };

    // Reads from the source without failing: bytes past the end read as 0,
    // and a short read is recorded.
    class header_reader
    {
    public:
        explicit header_reader(SDL_RWops* source) : m_source(source), m_size(SDL_RWsize(source)) {}

        int64 size() const { return m_size; }
        bool short_read() const { return m_short; }

        void seek(int64 offset)
        {
            if(offset < 0 || (m_size >= 0 && offset > m_size) ||
               SDL_RWseek(m_source, offset, RW_SEEK_SET) < 0)
            {
                m_short = true;
            }
        }
        int64 tell() { return SDL_RWtell(m_source); }
        void skip(int64 count) { seek(tell() + count); }

        bool bytes(void* out, size_t count)
        {
            std::memset(out, 0, count);
            if(m_short || SDL_RWread(m_source, out, 1, count) != count) m_short = true;
            return !m_short;
        }
        unsigned byte()
        {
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
        SDL_RWops* m_source;
        int64 m_size;
        bool m_short = false;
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

    // JPEG: the size is in the first start-of-frame segment, after any
    // number of other segments.
    bool size_jpeg(header_reader& in, declared_picture* out)
    {
        in.seek(2);
        out->type = "JPG";
        // Each step moves at least two bytes forward, so the file bounds the loop.
        while(!in.short_read())
        {
            if(in.byte() != 0xFF) return false;
            unsigned marker = in.byte();
            while(marker == 0xFF && !in.short_read()) marker = in.byte(); // fill bytes
            // Markers without a length: restart intervals, start of image, temporary.
            if((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) continue;
            if(marker == 0xD9 || marker == 0xDA) return false; // image data before any frame
            uint32 length = in.be16();
            if(length < 2) return false;
            bool frame =
                marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if(frame)
            {
                in.byte(); // sample precision
                out->height = in.be16();
                out->width  = in.be16();
                return !in.short_read();
            }
            in.skip(int64(length) - 2);
        }
        return false;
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
        // Uncompressed rows (plain or with bit fields) are stored whole, 4-byte aligned.
        if(compression == 0 || compression == 3)
        {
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

    bool size_qoi(header_reader& in, declared_picture* out)
    {
        in.seek(4);
        out->type   = "QOI";
        out->width  = in.be32();
        out->height = in.be32();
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
        out->width  = sides[0];
        out->height = sides[1];
        // The binary kinds store every pixel: bits (P4), bytes (P5) or three bytes (P6).
        if(kind == 4) out->least_file_bytes = (out->width + 7) / 8 * out->height;
        if(kind == 5) out->least_file_bytes = out->width * out->height;
        if(kind == 6) out->least_file_bytes = 3 * out->width * out->height;
        return true;
    }

    // WebP: the extended header's canvas, or the size in a lossy or
    // lossless bitstream.
    bool size_webp(header_reader& in, declared_picture* out)
    {
        in.seek(12);
        out->type = "WEBP";
        char chunk[4];
        in.bytes(chunk, 4);
        in.le32(); // chunk size
        if(std::memcmp(chunk, "VP8X", 4) == 0)
        {
            in.skip(4); // flags
            out->width  = uint64(in.le24()) + 1;
            out->height = uint64(in.le24()) + 1;
        }
        else if(std::memcmp(chunk, "VP8 ", 4) == 0)
        {
            in.skip(3); // frame tag
            if(in.byte() != 0x9D || in.byte() != 0x01 || in.byte() != 0x2A) return false;
            out->width  = in.le16() & 0x3FFF;
            out->height = in.le16() & 0x3FFF;
        }
        else if(std::memcmp(chunk, "VP8L", 4) == 0)
        {
            if(in.byte() != 0x2F) return false;
            uint32 bits = in.le32();
            out->width  = uint64(bits & 0x3FFF) + 1;
            out->height = uint64((bits >> 14) & 0x3FFF) + 1;
        }
        else
            return false;
        return !in.short_read();
    }

    // TIFF: the sides are entries of the first image directory, in the
    // file's byte order, as 16- or 32-bit values.
    bool size_tiff(header_reader& in, declared_picture* out, bool big_endian)
    {
        out->type  = "TIF";
        auto read2 = [&] { return big_endian ? in.be16() : in.le16(); };
        auto read4 = [&] { return big_endian ? in.be32() : in.le32(); };
        in.seek(4);
        in.seek(int64(read4()));
        uint32 entries  = read2();
        bool width_seen = false, height_seen = false;
        for(uint32 i = 0; i < entries && !in.short_read(); ++i)
        {
            uint32 tag   = read2();
            uint32 type  = read2();
            uint32 count = read4();
            uint32 value = type == 3 ? read2() : read4();
            if(type == 3) read2();
            if((tag != 256 && tag != 257) || count != 1 || (type != 3 && type != 4)) continue;
            if(tag == 256)
            {
                out->width = value;
                width_seen = true;
            }
            else
            {
                out->height = value;
                height_seen = true;
            }
        }
        return width_seen && height_seen && !in.short_read();
    }

    // Recognises the format by its first bytes and reads the declared size;
    // false for a format this file cannot size (the file is then not decoded).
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
        if(starts_with(head, length, "II*")) return size_tiff(sized, out, false);
        if(starts_with(head, length, "MM\0*")) return size_tiff(sized, out, true);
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
        if(!read_declared_size(source, &picture)) return nullptr;
        int64 file_size = SDL_RWsize(source);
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
        if(file_size >= 0 && picture.least_file_bytes > uint64(file_size)) return nullptr;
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
