/// \file
/// font_face: one face of an outline font file (TrueType, OpenType with
/// TrueType or CFF outlines, and whatever else FreeType reads), opened from a
/// file or from bytes in memory, set to a size in pixels and an optional
/// transform, and read glyph by glyph into path_storage.
///
/// Coordinates are pixels with y pointing down, as everywhere in tuk: a
/// glyph's outline is given with its pen position (the start of its advance
/// on the baseline) at (0, 0), so its body lies mostly at negative y. The
/// outline keeps the font's curves as cmd_curve3 (TrueType) and cmd_curve4
/// (CFF) vertices; a curve converter flattens them before the rasterizer.
/// Outline points come from FreeType in 26.6 fixed point (1/64 pixel) and are
/// taken over exactly when the transform is the identity.
///
/// FreeType stays behind this class: its headers are not included here, and
/// every face has a FreeType library instance of its own, so faces may be
/// used from different threads (one face by one thread at a time).
#ifndef TUK_FONT_FACE_H
#define TUK_FONT_FACE_H

#include "tuk_path_storage.h"
#include "tuk_trans_affine.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tuk
{
    namespace detail
    {
        struct font_face_data;
    }

    /// What a glyph's outline came with: its advance and its bounds, in pixels (y down).
    struct glyph_metrics
    {
        double advance_x = 0.0; ///< pen movement to the next glyph, transformed
        double advance_y = 0.0; ///< 0 unless the transform rotates or shears
        double x1        = 0.0; ///< left of the outline's points (control points included)
        double y1        = 0.0; ///< top of the outline's points
        double x2        = 0.0; ///< right of the outline's points
        double y2        = 0.0; ///< bottom of the outline's points; all four 0 for an empty outline (a space)
    };

    /// One face of an outline font, sized in pixels, its glyphs read into path_storage.
    class font_face
    {
    public:
        /// Why a call failed; error() says it in words.
        enum error_e
        {
            error_none = 0,    ///< no error
            error_no_face,     ///< nothing opened, or the last open failed
            error_open,        ///< the file cannot be opened or read
            error_format,      ///< the bytes are no font FreeType knows
            error_bad_font,    ///< a font file, but broken
            error_face_index,  ///< the file has fewer faces than the index asks for
            error_not_outline, ///< the face has bitmap glyphs only
            error_size,        ///< the pixel size is not finite and positive, or the face refuses it
            error_glyph,       ///< a glyph index out of range or a glyph that does not load
            error_library      ///< FreeType could not be started (out of memory)
        };

        /// A face with nothing opened (error() is error_no_face until open).
        font_face();
        font_face(const font_face&)            = delete;
        font_face& operator=(const font_face&) = delete;
        /// Closes the face and its FreeType library.
        ~font_face();

        /// Opens face face_index of the font file at path; false and error() on failure, when the face is closed.
        bool open(const char* path, unsigned face_index = 0);
        /// Opens face face_index of a font held in memory; the bytes are copied, so they need not outlive the call.
        bool open_memory(const unsigned char* data, std::size_t size, unsigned face_index = 0);
        /// Closes the face; glyph calls fail with error_no_face until the next open.
        void close();
        /// True when a face is open.
        bool is_open() const;

        /// Sets the em size in pixels (1/64 steps; by default 16); false and error_size for a size not in 1/64 .. 16384.
        bool pixel_size(double pixels);
        /// The em size in pixels.
        double pixel_size() const { return m_pixel_size; }
        /// Applies matrix to every outline and advance after scaling (the pen position stays at the origin; the translation is ignored).
        void transform(const trans_affine& matrix);
        /// The transform of outlines and advances.
        const trans_affine& transform() const { return m_transform; }
        /// Turns the font's hinting on or off (off by default: outlines then are the font's curves exactly scaled).
        void hinting(bool on);
        /// True when outlines are hinted.
        bool hinting() const { return m_hinting; }
        /// Counts every change of size, transform, hinting or font: glyph caches compare it to know they are stale.
        unsigned generation() const { return m_generation; }

        /// The glyph index of a Unicode code point; 0 (the missing glyph) when the font has none.
        unsigned glyph_index(std::uint32_t code_point) const;
        /// Glyphs in the face; indices are 0 .. glyph_count() - 1.
        unsigned glyph_count() const;
        /// Replaces out's content by glyph's outline (pen at the origin, pixels, y down) and fills metrics; false and error() on failure, when out is empty.
        bool glyph_outline(unsigned glyph, path_storage& out, glyph_metrics* metrics = nullptr);
        /// Adds the kerning between two glyphs, in pixels and transformed, to *dx, *dy; 0 for a font without a kerning table.
        void kerning(unsigned left, unsigned right, double* dx, double* dy) const;
        /// True when the face has a kerning table.
        bool has_kerning() const;

        /// Distance from the baseline up to the top of the font's tallest glyphs, in pixels (untransformed, positive).
        double ascender() const;
        /// Distance from the baseline down to the bottom of the lowest glyphs, in pixels (untransformed, positive).
        double descender() const;
        /// Baseline-to-baseline distance, in pixels (untransformed).
        double line_height() const;
        /// The family name, or "" when none is open.
        const char* family_name() const;

        /// The reason of the last failure.
        error_e error_code() const { return m_error; }
        /// The last failure in words, "" after success.
        const char* error() const { return m_message.c_str(); }

    private:
        bool fail(error_e code, const std::string& message);
        bool finish_open(int ft_error, const char* path, unsigned face_index);
        void describe_open_error(int ft_error, const char* path, const std::string& what,
                                 unsigned face_index);
        bool apply_size();

        detail::font_face_data* m_data; // FreeType's objects; null before the first open
        double m_pixel_size;            // em size, pixels, a multiple of 1/64
        trans_affine m_transform;       // after scaling; translation unused
        bool m_hinting;
        unsigned m_generation;
        error_e m_error;
        std::string m_message;
    };
}

#endif
