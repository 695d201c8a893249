// PNG in and out on libpng. libpng reports errors by a long jump back to
// the function that set it up; the functions that set it up (write_rows,
// decode) keep every object with a destructor in their callers, so that a
// jump skips only libpng's frames and the read callback's, which own nothing.
#include "tuk_png.h"

#include "tuk_color_rgba.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace tuk
{
    namespace
    {
        // Ancillary chunks a file may bring: at most this many, none larger
        // than this once decompressed (text, profiles...). Pixels are bounded
        // by the picture's size limits instead.
        constexpr unsigned ancillary_chunk_limit    = 128;
        // Shifting by 20 multiplies by 1,048,576, so the limit is 8,388,608 bytes. Widening before
        // the shift keeps the arithmetic in libpng's own allocation type.
        constexpr png_alloc_size_t chunk_size_limit = png_alloc_size_t(8) << 20;

        // Carries libpng's error text across the long jump. write_png and read_from own it, so it
        // outlives the frames that the jump abandons, and libpng hands its address back to
        // on_error.
        struct error_state
        {
            char message[256];
        };

        // libpng requires an error handler that never returns. The text is copied, cut to 255
        // characters, before the jump, because the jump gives up the frames the message may live
        // in. The value 1 makes setjmp in write_rows or decode return non-zero, which selects
        // their cleanup branch.
        void on_error(png_structp png, png_const_charp message)
        {
            auto* state = static_cast<error_state*>(png_get_error_ptr(png));
            std::snprintf(state->message, sizeof state->message, "%s", message);
            png_longjmp(png, 1);
        }
        // Installed so that warnings are dropped; with a null handler libpng would print them to
        // the standard error stream.
        void on_warning(png_structp, png_const_charp) {}

        // Where a read takes its bytes from: a file or a block of memory.
        struct source
        {
            // A non-null file selects file reading; otherwise data, size and position describe the
            // memory block.
            std::FILE* file           = nullptr;
            const unsigned char* data = nullptr;
            std::size_t size          = 0;
            // Never exceeds size, so size - position cannot wrap below zero.
            std::size_t position      = 0;
        };

        // Delivers exactly count bytes or reports an error. png_error does not return, so nothing
        // after it runs on a short read.
        void read_bytes(png_structp png, png_bytep out, png_size_t count)
        {
            auto* from = static_cast<source*>(png_get_io_ptr(png));
            if(from->file)
            {
                if(std::fread(out, 1, count, from->file) != count) png_error(png, "the file ends early");
                return;
            }
            // Compares with what is left instead of adding count to position, which could
            // overflow. With size 20 and position 18, a request for 4 bytes finds 2 left and
            // fails.
            if(from->size - from->position < count) png_error(png, "the data end early");
            std::memcpy(out, from->data + from->position, count);
            from->position += count;
        }

        // ---- pixels between a buffer's format and straight R, G, B, A ------
        unsigned expand5(unsigned v) { return (v << 3) | (v >> 2); }
        // Repeats the top bits in the freed low bits so that the full range is reached: 63 becomes
        // 252 | 3 = 255, and 33 becomes 132 | 2 = 134. A plain shift would stop at 252.
        unsigned expand6(unsigned v) { return (v << 2) | (v >> 4); }
        // Scales 0..255 to 0..levels, rounding to the nearest step through the added 127. For v =
        // 128 and levels = 31: 3968 + 127 = 4095, and 4095 / 255 gives 16.
        unsigned reduce(unsigned v, unsigned levels) { return (v * levels + 127) / 255; }

        // Channel positions of the 32-bit formats: R, G, B, A.
        bool positions32(pix_format_e format, int at[4])
        {
            // Each row gives the byte offsets of R, G, B and A in one format. The second row, for
            // pf_argb32, puts red at byte 1 and alpha at byte 0. The row numbers in the switch
            // must stay in step with this table.
            static const int table[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 0}, {3, 2, 1, 0}, {2, 1, 0, 3}};
            int row                      = -1;
            switch(format)
            {
                case pf_rgba32: row = 0; break;
                case pf_argb32: row = 1; break;
                case pf_abgr32: row = 2; break;
                case pf_bgra32: row = 3; break;
                // The 16- and 24-bit formats end here with at left unset, so callers may read it
                // only after a true result.
                default: return false;
            }
            for(int i = 0; i < 4; ++i) at[i] = table[row][i];
            return true;
        }

        // One row of the buffer as R, G, B, A (straight) or R, G, B.
        void to_png_row(const unsigned char* p, unsigned width, pix_format_e format, png_alpha_e alpha,
                        unsigned char* out)
        {
            int at[4];
            if(positions32(format, at))
            {
                for(unsigned x = 0; x < width; ++x, p += 4, out += 4)
                {
                    rgba8 c(p[at[0]], p[at[1]], p[at[2]], p[at[3]]);
                    // PNG stores straight alpha, so premultiplied colours are divided out first.
                    // For the formats without four channels the alpha argument has no effect.
                    if(alpha == png_premultiplied) c = unpremultiply(c);
                    out[0] = c.r;
                    out[1] = c.g;
                    out[2] = c.b;
                    out[3] = c.a;
                }
                return;
            }
            for(unsigned x = 0; x < width; ++x, out += 3)
            {
                switch(format)
                {
                    case pf_rgb24:
                        std::memcpy(out, p, 3);
                        p += 3;
                        break;
                    case pf_bgr24:
                        out[0] = p[2];
                        out[1] = p[1];
                        out[2] = p[0];
                        p += 3;
                        break;
                    // write_png refuses formats of unknown size, so only pf_rgb555 and pf_rgb565
                    // reach this branch.
                    default: // the 16-bit words, native byte order
                    {
                        std::uint16_t w;
                        // Copying the bytes avoids a misaligned or wrongly typed read through p.
                        std::memcpy(&w, p, 2);
                        p += 2;
                        const bool five = format == pf_rgb555;
                        // The mask drops the top bit of a 555 word: 0xFC00 >> 10 is 63, and & 31
                        // leaves 31, which expands to 255. A 565 word needs no mask, since only
                        // five bits remain after the shift by 11.
                        out[0]          = color_math::to_byte(expand5(five ? (w >> 10) & 31u : w >> 11));
                        out[1] =
                            color_math::to_byte(five ? expand5((w >> 5) & 31u) : expand6((w >> 5) & 63u));
                        out[2] = color_math::to_byte(expand5(w & 31u));
                    }
                }
            }
        }

        // One row of straight R, G, B, A into the picture's format.
        void from_png_row(const unsigned char* in, unsigned width, pix_format_e format, png_alpha_e alpha,
                          unsigned char* p)
        {
            int at[4];
            // Looked up once per row; at is used below only when wide is true.
            const bool wide = positions32(format, at);
            for(unsigned x = 0; x < width; ++x, in += 4)
            {
                rgba8 c(in[0], in[1], in[2], in[3]);
                if(wide)
                {
                    if(alpha == png_premultiplied) c = premultiply(c);
                    p[at[0]] = c.r;
                    p[at[1]] = c.g;
                    p[at[2]] = c.b;
                    p[at[3]] = c.a;
                    p += 4;
                    continue;
                }
                // The formats below have no alpha channel. The colour is stored straight, without
                // blending, so a transparent pixel keeps its full colour.
                switch(format)
                {
                    case pf_rgb24:
                        p[0] = c.r;
                        p[1] = c.g;
                        p[2] = c.b;
                        p += 3;
                        break;
                    case pf_bgr24:
                        p[0] = c.b;
                        p[1] = c.g;
                        p[2] = c.r;
                        p += 3;
                        break;
                    default:
                    {
                        std::uint16_t w;
                        // 555 keeps alpha as one bit, set from 128 upwards. Opaque red gives
                        // 0x8000 | 31 << 10 = 0xFC00; in 565 the same pixel is 31 << 11 = 0xF800
                        // and its alpha is lost.
                        if(format == pf_rgb555)
                            w = std::uint16_t((c.a >= 128 ? 0x8000u : 0u) | reduce(c.r, 31) << 10 |
                                              reduce(c.g, 31) << 5 | reduce(c.b, 31));
                        else
                            w = std::uint16_t(reduce(c.r, 31) << 11 | reduce(c.g, 63) << 5 | reduce(c.b, 31));
                        std::memcpy(p, &w, 2);
                        p += 2;
                    }
                }
            }
        }

        // A null file stands for a read from memory and is shown as "(memory)". The text is copied
        // into the result, so what may point to a temporary string or to an error_state about to
        // go.
        png_result failure(const char* file, const char* what)
        {
            png_result r;
            r.message = std::string(file ? file : "(memory)") + ": " + what;
            return r;
        }

        png_result success()
        {
            png_result r;
            r.ok = true;
            return r;
        }

        // The rows of buffer into an open file; false with state->message set on a libpng error.
        bool write_rows(std::FILE* file, const row_ptr_cache<unsigned char>& buffer, pix_format_e format,
                        png_alpha_e alpha, unsigned char* row, error_state* state)
        {
            png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, on_error, on_warning);
            if(!png)
            {
                std::snprintf(state->message, sizeof state->message, "out of memory");
                return false;
            }
            png_infop info = png_create_info_struct(png);
            // The jump target must be set before the calls below, which can raise errors. A null
            // info skips setjmp and goes straight to cleanup. png and info do not change after
            // this point, so their values are still defined when a jump lands here.
            if(!info || setjmp(png_jmpbuf(png)))
            {
                png_destroy_write_struct(&png, &info);
                return false;
            }
            png_init_io(png, file);
            // The colour type must agree with to_png_row, which emits four bytes per pixel for the
            // 32-bit formats and three for the others.
            const bool wide = pix_format_bytes(format) == 4;
            png_set_IHDR(png, info, buffer.width(), buffer.height(), 8,
                         wide ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            const unsigned height = buffer.height();
            // For a height of 3 with a negative stride, the rows are written in the order 2, 1, 0.
            const bool bottom_up  = buffer.stride() < 0;
            for(unsigned y = 0; y < height; ++y)
            {
                // Memory order: with a negative stride, the last row comes first.
                to_png_row(buffer.row(bottom_up ? height - 1 - y : y), buffer.width(), format, alpha, row);
                png_write_row(png, row);
            }
            png_write_end(png, info);
            png_destroy_write_struct(&png, &info);
            return true;
        }

        // Decodes a PNG from src into picture; false with state->message set.
        // scratch holds one row, or the whole picture when it is interlaced.
        bool decode(source* src, png_picture* picture, pix_format_e format, png_alpha_e alpha,
                    std::vector<unsigned char>* scratch, std::vector<png_bytep>* rows, error_state* state)
        {
            unsigned char signature[8];
            std::size_t got = 0;
            if(src->file)
                got = std::fread(signature, 1, 8, src->file);
            else
            {
                // Null data comes with size 0, so got is 0 and the copy, which must not be given a
                // null pointer, is skipped.
                got = src->size < 8 ? src->size : 8;
                if(got) std::memcpy(signature, src->data, got);
                src->position = got;
            }
            // The length is tested first, so signature bytes that were never filled are not
            // compared.
            if(got < 8 || png_sig_cmp(signature, 0, 8) != 0)
            {
                std::snprintf(state->message, sizeof state->message, "not a PNG file (no PNG signature)");
                return false;
            }
            png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, on_error, on_warning);
            if(!png)
            {
                std::snprintf(state->message, sizeof state->message, "out of memory");
                return false;
            }
            png_infop info = png_create_info_struct(png);
            if(!info || setjmp(png_jmpbuf(png)))
            {
                png_destroy_read_struct(&png, &info, nullptr);
                return false;
            }
            png_set_read_fn(png, src, read_bytes);
            // The signature has already been consumed above. Without this call libpng would look
            // for it again in the bytes that follow and reject the file.
            png_set_sig_bytes(png, 8);
            // The limits have to be in place before png_read_info, which parses the header and the
            // chunks ahead of the pixels.
            png_set_user_limits(png, png_side_limit, png_side_limit);
            png_set_chunk_cache_max(png, ancillary_chunk_limit);
            png_set_chunk_malloc_max(png, chunk_size_limit);
            png_read_info(png, info);
            const png_uint_32 width  = png_get_image_width(png, info),
                              height = png_get_image_height(png, info);
            // Multiplied in 64 bits: 65536 x 65536 is 2^32, which would wrap to 0 in 32 bits and
            // pass. The test comes before any pixel memory is allocated.
            if(static_cast<unsigned long long>(width) * height > png_pixel_limit)
            {
                std::snprintf(state->message, sizeof state->message,
                              "the picture of %u x %u pixels is larger than the limit of 2^25 pixels",
                              unsigned(width), unsigned(height));
                png_destroy_read_struct(&png, &info, nullptr);
                return false;
            }
            // Everything as 8-bit straight R, G, B, A.
            png_set_expand(png);
            // Samples of 16 bits are cut to 8, grey is copied to three channels, and pixels
            // without alpha get 255 after blue, making them opaque.
            png_set_strip_16(png);
            png_set_gray_to_rgb(png);
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            // Must precede png_read_update_info. The result is 1 for a plain picture and 7 for an
            // interlaced one.
            const int passes = png_set_interlace_handling(png);
            png_read_update_info(png, info);
            // The buffers below are sized for four bytes per pixel, so another layout would
            // overrun them. The error jumps back to the setjmp above.
            if(png_get_rowbytes(png, info) != std::size_t(width) * 4) png_error(png, "unexpected row layout");
            picture->create(width, height, format, alpha);
            if(passes == 1)
            {
                scratch->resize(std::size_t(width) * 4);
                for(png_uint_32 y = 0; y < height; ++y)
                {
                    png_read_row(png, scratch->data(), nullptr);
                    from_png_row(scratch->data(), width, format, alpha, picture->rbuf().row(y));
                }
            }
            else
            {
                // Each pass fills in only some pixels, so the rows stay in memory until the last
                // pass is done. A picture of 8192 x 4096 needs 128 MiB here, besides the picture
                // itself.
                scratch->resize(std::size_t(width) * 4 * height);
                rows->resize(height);
                // These pointers go into scratch, which must not be resized until the conversion
                // loop is over.
                for(png_uint_32 y = 0; y < height; ++y)
                    (*rows)[y] = scratch->data() + std::size_t(y) * width * 4;
                png_read_image(png, rows->data());
                for(png_uint_32 y = 0; y < height; ++y)
                    from_png_row((*rows)[y], width, format, alpha, picture->rbuf().row(y));
            }
            // Reads on to the end chunk, so a file cut off after its last pixel still counts as a
            // failure.
            png_read_end(png, nullptr);
            png_destroy_read_struct(&png, &info, nullptr);
            return true;
        }

        // Owns the buffers and the error text that decode works with. A libpng error lands inside
        // decode, which then returns normally, so they are destroyed here as usual.
        png_result read_from(source& src, const char* name, png_picture& picture, pix_format_e format,
                             png_alpha_e alpha)
        {
            if(pix_format_bytes(format) == 0) return failure(name, "unknown pixel format");
            std::vector<unsigned char> scratch;
            std::vector<png_bytep> rows;
            error_state state{};
            if(decode(&src, &picture, format, alpha, &scratch, &rows, &state)) return success();
            // Empties the picture, so rows decoded before the error are not mistaken for a result.
            picture.create(0, 0, format, alpha);
            return failure(name, state.message);
        }
    }

    // Rows are packed without padding and the stride is positive, so row 0 comes first in memory.
    // The storage is resized before attaching because assign may move it, which also means earlier
    // row pointers become invalid.
    void png_picture::create(unsigned width, unsigned height, pix_format_e format, png_alpha_e alpha)
    {
        const unsigned bytes = pix_format_bytes(format);
        m_format             = format;
        m_alpha              = alpha;
        m_bytes.assign(std::size_t(width) * height * bytes, 0);
        m_rbuf.attach(m_bytes.data(), width, height, int(width * bytes));
    }

    // Zero marks a value outside the list; write_png and read_from use that to refuse it before
    // touching any pixels.
    unsigned pix_format_bytes(pix_format_e format)
    {
        switch(format)
        {
            case pf_rgb555:
            case pf_rgb565: return 2;
            case pf_rgb24:
            case pf_bgr24: return 3;
            case pf_rgba32:
            case pf_argb32:
            case pf_abgr32:
            case pf_bgra32: return 4;
        }
        return 0;
    }

    // The arguments are checked before the file is opened, because opening with "wb" empties an
    // existing file. Once it is open, a failure deletes it, including a picture that was there
    // before under that name.
    png_result write_png(const char* file, const row_ptr_cache<unsigned char>& buffer, pix_format_e format,
                         png_alpha_e alpha)
    {
        if(!file || !*file) return failure(file, "no file name");
        if(pix_format_bytes(format) == 0) return failure(file, "unknown pixel format");
        if(buffer.width() == 0 || buffer.height() == 0)
            return failure(file, "a PNG cannot hold an empty picture");
        // Keeps a row of four-byte pixels within 31 bits: 536,870,911 x 4 = 2,147,483,644. The
        // height bound is PNG's own limit, 2^31 - 1.
        if(buffer.width() > 0x7FFFFFFFu / 4 || buffer.height() > 0x7FFFFFFFu)
            return failure(file, "the picture is too large for PNG");
        std::FILE* out = std::fopen(file, "wb");
        if(!out)
            return failure(file, (std::string("cannot open for writing: ") + std::strerror(errno)).c_str());
        std::vector<unsigned char> row(std::size_t(buffer.width()) * 4);
        error_state state{};
        const bool written = write_rows(out, buffer, format, alpha, row.data(), &state);
        // Closed whether or not writing worked, and before the file is removed. Buffered bytes may
        // reach the disk only now, so the result of closing counts as part of the write.
        const bool closed  = std::fclose(out) == 0;
        if(written && closed) return success();
        std::remove(file); // no half-written picture left behind
        return failure(file, written ? "cannot finish writing (disk full?)" : state.message);
    }

    png_result read_png(const char* file, png_picture& picture, pix_format_e format, png_alpha_e alpha)
    {
        if(!file || !*file) return failure(file, "no file name");
        source src;
        src.file = std::fopen(file, "rb");
        if(!src.file) return failure(file, (std::string("cannot open: ") + std::strerror(errno)).c_str());
        png_result r = read_from(src, file, picture, format, alpha);
        // Reached after success and failure alike, since libpng's jump never goes past decode.
        std::fclose(src.file);
        return r;
    }

    // The block is borrowed for the length of the call. Null data counts as empty and fails the
    // signature test, with the message naming "(memory)" as its source.
    png_result read_png(const unsigned char* data, std::size_t size, png_picture& picture,
                        pix_format_e format, png_alpha_e alpha)
    {
        source src;
        src.data = data;
        src.size = data ? size : 0;
        return read_from(src, nullptr, picture, format, alpha);
    }
}
