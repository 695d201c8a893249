/// \file
/// PNG files in and out (the optional tuk_png component, on libpng): writes
/// a buffer of any pix_format_e as an 8-bit RGB or RGBA PNG, and reads any
/// PNG into a picture of a chosen format. Both answer with a png_result that
/// says why they failed, and never crash on a bad or hostile file: pictures
/// above the image loader's size limits (2^25 pixels, 65536 a side) are
/// refused before their pixels are decoded, and ancillary chunks are
/// bounded in size and number, so time and memory stay bounded.
///
/// Rows go in memory order: the first row in memory is the top row of the
/// file (for a buffer with a negative stride, row height() - 1), so that a
/// y-up window buffer is saved as it is seen. 32-bit buffers may hold
/// premultiplied colour (png_premultiplied); PNG itself stores it straight.
#ifndef TUK_PNG_H
#define TUK_PNG_H

#include "tuk_pix_format.h"
#include "tuk_rendering_buffer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tuk
{
    /// Whether a 32-bit buffer's colour channels are premultiplied by its alpha.
    enum png_alpha_e
    {
        png_straight,     ///< channels as they are (pixfmt_rgba32 and its byte orders)
        png_premultiplied ///< channels times alpha (pixfmt_rgba32_pre and its byte orders)
    };

    /// The answer of a PNG read or write: success, or a message naming the cause.
    struct png_result
    {
        bool ok = false;     ///< true when the file was written or read completely
        std::string message; ///< empty on success; otherwise what went wrong, with the file name

        /// The same as ok.
        explicit operator bool() const { return ok; }
    };

    /// The largest picture read_png decodes, the image loader's limits: 2^25 pixels.
    constexpr unsigned long long png_pixel_limit = 1ull << 25;
    /// The largest picture read_png decodes, the image loader's limits: 65536 pixels a side.
    constexpr unsigned png_side_limit = 65536;

    /// A picture read from a PNG: its own memory, rows top-down, in one pixel format.
    class png_picture
    {
    public:
        /// An empty picture (0 x 0).
        png_picture()                              = default;
        png_picture(const png_picture&)            = delete;
        png_picture& operator=(const png_picture&) = delete;

        /// Pixels per row (0 before a successful read).
        unsigned width() const { return m_rbuf.width(); }
        /// Rows.
        unsigned height() const { return m_rbuf.height(); }
        /// The layout of the pixels.
        pix_format_e format() const { return m_format; }
        /// Whether 32-bit pixels are premultiplied.
        png_alpha_e alpha() const { return m_alpha; }
        /// The rows, row 0 the top of the file, stride width() times the pixel's bytes.
        row_ptr_cache<unsigned char>& rbuf() { return m_rbuf; }
        /// The rows, read-only.
        const row_ptr_cache<unsigned char>& rbuf() const { return m_rbuf; }

        /// Makes the picture width x height pixels of format, all bytes 0 (the memory only grows).
        void create(unsigned width, unsigned height, pix_format_e format, png_alpha_e alpha);

    private:
        std::vector<unsigned char> m_bytes;
        row_ptr_cache<unsigned char> m_rbuf;
        pix_format_e m_format = pf_rgba32;
        png_alpha_e m_alpha   = png_straight;
    };

    /// Bytes per pixel of format: 2, 3 or 4; 0 for a value outside the enumeration.
    unsigned pix_format_bytes(pix_format_e format);

    /// Writes buffer, whose pixels are laid out as format says, as an 8-bit
    /// PNG: RGBA for the 32-bit formats, RGB for the others.
    png_result write_png(const char* file, const row_ptr_cache<unsigned char>& buffer, pix_format_e format,
                         png_alpha_e alpha = png_straight);

    /// Reads a PNG file of any kind (palette, gray, 16-bit, interlaced...)
    /// into picture as format; the picture is left empty on failure.
    png_result read_png(const char* file, png_picture& picture, pix_format_e format,
                        png_alpha_e alpha = png_straight);

    /// Reads a PNG held in memory, as read_png does a file.
    png_result read_png(const unsigned char* data, std::size_t size, png_picture& picture,
                        pix_format_e format, png_alpha_e alpha = png_straight);
}

#endif
