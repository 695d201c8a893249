// font_face over FreeType: the face's objects, the size and the outline
// decomposition into path_storage.
#include "tuk_font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <vector>

namespace tuk
{
    namespace detail
    {
        // Opens a scalable font through FreeType and hands out its glyphs as paths in pixels, y
        // down. Both ways of opening meet in finish_open, which sorts out errors, refuses fonts
        // without outlines and applies the stored size. glyph_outline then loads a glyph and lets
        // FreeType walk it, with outline_sink turning each callback into a path command. Failures
        // go through fail, which records a code and a message, and m_generation rises whenever the
        // face, size, transform or hinting may have changed. The library starts at the first open
        // and outlives each face; the face must be released before its bytes or the library.
        struct font_face_data
        {
            FT_Library library = nullptr;
            FT_Face face       = nullptr;
            std::vector<unsigned char> bytes; // the font of open_memory, alive as long as the face
        };
    }

    namespace
    {
        // FreeType's coordinates are 26.6 fixed point: 64 units per pixel.
        constexpr double units_per_pixel = 64.0;
        // The size range: FreeType keeps sizes in 26.6 and its scale in
        // 16.16, which 16384 pixels still leaves room for.
        constexpr double smallest_size = 1.0 / units_per_pixel;
        constexpr double largest_size  = 16384.0;

        // Fills path_storage from FT_Outline_Decompose: the points scaled to
        // pixels, y turned downwards, then mapped by the transform's linear
        // part; the bounds of every point are kept on the way.
        struct outline_sink
        {
            // Both pointers are borrowed: they refer to the caller's path and the face's
            // m_transform, and the sink lives only for one glyph_outline call.
            path_storage* path;
            const trans_affine* matrix;
            bool identity;
            bool started;
            // Bounds in mapped pixels, meaningful only once started is set; a glyph without points
            // leaves them at the zeros they were given.
            double x1, y1, x2, y2;

            // Every end point and control point passes through here, so the bounds enclose the
            // control points too and can be larger than the curve itself. As an example, (64, 128)
            // in 26.6 becomes (1, -2) before the matrix. The translation e, f is never applied.
            void map(const FT_Vector* v, double* x, double* y)
            {
                *x = double(v->x) / units_per_pixel;
                *y = -double(v->y) / units_per_pixel;
                if(!identity)
                {
                    // The old x is kept because the next line overwrites *x while the y formula
                    // still needs it.
                    const double x0 = *x;
                    *x              = matrix->a * x0 + matrix->c * *y;
                    *y              = matrix->b * x0 + matrix->d * *y;
                }
                if(!started)
                {
                    // The first point sets all four bounds; growing them from the initial zeros
                    // would wrongly pull the origin into every box.
                    x1 = x2 = *x;
                    y1 = y2 = *y;
                    started = true;
                    return;
                }
                if(*x < x1) x1 = *x;
                if(*x > x2) x2 = *x;
                if(*y < y1) y1 = *y;
                if(*y > y2) y2 = *y;
            }

            static outline_sink& of(void* user) { return *static_cast<outline_sink*>(user); }

            // The four callbacks return 0 to let FreeType go on; any other value would stop the
            // decomposition and be reported as an error. The path is empty at the first contour,
            // so nothing is closed then, and the last contour is closed by glyph_outline after the
            // walk.
            static int move_to(const FT_Vector* to, void* user)
            {
                outline_sink& s = of(user);
                // A new contour closes the one before.
                if(s.path->size() != 0) s.path->end_poly(flag_close);
                double x, y;
                s.map(to, &x, &y);
                s.path->move_to(x, y);
                return 0;
            }
            static int line_to(const FT_Vector* to, void* user)
            {
                outline_sink& s = of(user);
                double x, y;
                s.map(to, &x, &y);
                s.path->line_to(x, y);
                return 0;
            }
            // Mapping just the control and end points is enough, since an affine map of a Bezier
            // curve is the curve of its mapped points. The start point is the path's current
            // vertex.
            static int conic_to(const FT_Vector* control, const FT_Vector* to, void* user)
            {
                outline_sink& s = of(user);
                double cx, cy, x, y;
                s.map(control, &cx, &cy);
                s.map(to, &x, &y);
                s.path->curve3(cx, cy, x, y);
                return 0;
            }
            static int cubic_to(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to,
                                void* user)
            {
                outline_sink& s = of(user);
                double c1x, c1y, c2x, c2y, x, y;
                s.map(control1, &c1x, &c1y);
                s.map(control2, &c2x, &c2y);
                s.map(to, &x, &y);
                s.path->curve4(c1x, c1y, c2x, c2y, x, y);
                return 0;
            }
        };

        std::string quoted(const char* what) { return std::string("\"") + what + "\""; }

        // True when the first four bytes are the tag of an sfnt font
        // (TrueType, OpenType, a collection) or of a PostScript font: a file
        // so marked that FreeType cannot read is broken, not foreign.
        bool has_font_tag(const unsigned char* b, std::size_t n)
        {
            // Guards the four reads below; shorter data counts as untagged.
            if(n < 4) return false;
            // The tag is put together big-endian, so the bytes 'O', 'T', 'T', 'O' give 0x4F54544F
            // on any machine.
            const std::uint32_t tag =
                std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
            return tag == 0x00010000u || tag == 0x4F54544Fu /* OTTO */ || tag == 0x74727565u /* true */ ||
                   tag == 0x74746366u /* ttcf */ || tag == 0x74797031u /* typ1 */ ||
                   tag == 0x25215053u /* %!PS */;
        }

        // Reads the file again on its own, since no face is left to ask after a failed open. A
        // file that cannot be opened or has fewer than four bytes yields false.
        bool file_has_font_tag(const char* path)
        {
            unsigned char b[4];
            std::FILE* f = std::fopen(path, "rb");
            if(!f) return false;
            const std::size_t n = std::fread(b, 1, sizeof b, f);
            std::fclose(f);
            return has_font_tag(b, n);
        }
    }

    // FreeType is not touched here: m_data stays null until the first open, so the other methods
    // must check is_open before they follow it. The size of 16 pixels is applied when a face
    // opens.
    font_face::font_face() :
            m_data(nullptr), m_pixel_size(16.0), m_hinting(false), m_generation(0), m_error(error_no_face),
            m_message("no font is open")
    {
    }

    font_face::~font_face()
    {
        close();
        if(m_data && m_data->library) FT_Done_FreeType(m_data->library);
        delete m_data;
    }

    // Returns false in every case, so that callers can write "return fail(...)". It changes only
    // the error state; closing a half-opened face is up to the caller.
    bool font_face::fail(error_e code, const std::string& message)
    {
        m_error   = code;
        m_message = message;
        return false;
    }

    void font_face::close()
    {
        if(m_data && m_data->face)
        {
            // The face goes before the bytes are cleared, because FreeType reads a memory font in
            // place for as long as the face exists.
            FT_Done_Face(m_data->face);
            m_data->face = nullptr;
        }
        if(m_data) m_data->bytes.clear();
        // Rises even when nothing was open. The error state is left alone, which lets finish_open
        // close the face and still report what apply_size recorded.
        ++m_generation;
    }

    bool font_face::is_open() const { return m_data && m_data->face; }

    bool font_face::open(const char* path, unsigned face_index)
    {
        // The former face is gone from here on, even if the new font then fails to open.
        close();
        if(!path) return fail(error_open, "no font file named (a null path)");
        if(!m_data) m_data = new detail::font_face_data;
        if(!m_data->library && FT_Init_FreeType(&m_data->library) != 0)
        {
            // Reset so that the next open tries to start FreeType again and the destructor does
            // not release a library that never started.
            m_data->library = nullptr;
            return fail(error_library, "FreeType could not be started");
        }
        const int e = FT_New_Face(m_data->library, path, FT_Long(face_index), &m_data->face);
        return finish_open(e, path, face_index);
    }

    bool font_face::open_memory(const unsigned char* data, std::size_t size, unsigned face_index)
    {
        close();
        if(!m_data) m_data = new detail::font_face_data;
        if(!m_data->library && FT_Init_FreeType(&m_data->library) != 0)
        {
            m_data->library = nullptr;
            return fail(error_library, "FreeType could not be started");
        }
        if(!data || size == 0) return fail(error_format, "the font in memory is empty");
        // FreeType takes the size as a signed long.
        if(size > std::size_t(0x7FFFFFFF))
            return fail(error_bad_font, "the font in memory is larger than 2 GiB");
        // The copy lets the caller free its data after the call. The vector must not be changed
        // while the face is open, since FreeType keeps a pointer into it.
        m_data->bytes.assign(data, data + size);
        const int e = FT_New_Memory_Face(m_data->library, m_data->bytes.data(), FT_Long(size),
                                         FT_Long(face_index), &m_data->face);
        return finish_open(e, nullptr, face_index);
    }

    bool font_face::finish_open(int ft_error, const char* path, unsigned face_index)
    {
        const std::string what = path ? "the font file " + quoted(path) : std::string("the font in memory");
        if(ft_error != 0)
        {
            m_data->face = nullptr;
            // Must come before the bytes are cleared: the description looks at their first four to
            // tell a broken font from a foreign format.
            describe_open_error(ft_error, path, what, face_index);
            m_data->bytes.clear();
            return false;
        }
        if(!FT_IS_SCALABLE(m_data->face))
        {
            close();
            return fail(error_not_outline, what + " has bitmap glyphs only, no outlines");
        }
        // Applies the size kept in m_pixel_size, so a size chosen before opening, or for an
        // earlier font, carries over. A font that refuses it is not left open.
        if(!apply_size())
        {
            close();
            return false;
        }
        m_error = error_none;
        m_message.clear();
        return true;
    }

    void font_face::describe_open_error(int ft_error, const char* path, const std::string& what,
                                        unsigned face_index)
    {
        switch(ft_error)
        {
            case FT_Err_Cannot_Open_Resource:
            case FT_Err_Cannot_Open_Stream:
                fail(error_open, "cannot open " + what + " (missing or unreadable)");
                return;
            case FT_Err_Unknown_File_Format:
            case FT_Err_Invalid_Stream_Seek:
            case FT_Err_Invalid_Stream_Skip:
            case FT_Err_Invalid_Stream_Read:
            case FT_Err_Invalid_Stream_Operation:
            {
                // FreeType's drivers each refuse a cut or broken font as foreign.
                const bool tagged =
                    path ? file_has_font_tag(path) : has_font_tag(m_data->bytes.data(), m_data->bytes.size());
                // A file starting with "ttcf" that FreeType does not recognise is reported as
                // error_bad_font, while a plain text file gets error_format.
                if(tagged)
                    fail(error_bad_font, what + " is broken or cut short");
                else
                    fail(error_format, what + " is not in a font format FreeType reads");
                return;
            }
            case FT_Err_Out_Of_Memory: fail(error_library, "out of memory while opening " + what); return;
            case FT_Err_Invalid_Argument:
                // FreeType gives this error for a face index out of range, among other causes.
                // With index 0 that reading is unlikely, so the general message below is used.
                if(face_index > 0)
                {
                    fail(error_face_index, what + " has no face " + std::to_string(face_index));
                    return;
                }
                break;
            default: break;
        }
        fail(error_bad_font, what + " is broken (FreeType error " + std::to_string(ft_error) + ")");
    }

    bool font_face::apply_size()
    {
        // Needs an open face. 16 pixels become 1024 units of 1/64; the width of 0 in the next call
        // means the same as the height.
        const FT_F26Dot6 size = FT_F26Dot6(std::lround(m_pixel_size * units_per_pixel));
        // At 72 dots per inch a point is a pixel: the char size is in pixels.
        if(FT_Set_Char_Size(m_data->face, 0, size, 72, 72) != 0)
            return fail(error_size,
                        "the font refuses the size of " + std::to_string(m_pixel_size) + " pixels");
        return true;
    }

    bool font_face::pixel_size(double pixels)
    {
        // Written as a negated range test so that NaN, for which every comparison is false, is
        // refused as well. A refused value changes neither the size nor the generation.
        if(!(pixels >= smallest_size && pixels <= largest_size))
            return fail(error_size, "a pixel size lies in 1/64 .. 16384");
        // Rounds to the 1/64 steps FreeType can hold, so the stored size is the one really used:
        // 16.01 * 64 = 1024.64 becomes 1025, or 16.015625 pixels.
        const double rounded  = std::round(pixels * units_per_pixel) / units_per_pixel;
        const double previous = m_pixel_size;
        m_pixel_size          = rounded;
        ++m_generation;
        // Without an open face the size is only stored, and finish_open applies it later.
        if(is_open() && !apply_size())
        {
            // Puts the old size back both here and in FreeType, so the face stays usable; false is
            // returned with the error still set.
            m_pixel_size = previous;
            apply_size();
            return false;
        }
        m_error = error_none;
        m_message.clear();
        return true;
    }

    void font_face::transform(const trans_affine& matrix)
    {
        // Only the linear part is kept: glyphs and advances are turned, scaled or skewed about the
        // glyph's origin, never moved.
        m_transform   = matrix;
        m_transform.e = 0.0;
        m_transform.f = 0.0;
        ++m_generation;
    }

    void font_face::hinting(bool on)
    {
        // Setting the same value again must not raise the generation. The flag is read at the next
        // glyph_outline or kerning call, so FreeType needs no call here.
        if(on == m_hinting) return;
        m_hinting = on;
        ++m_generation;
    }

    unsigned font_face::glyph_index(std::uint32_t code_point) const
    {
        // 0 is also what FreeType returns for a character the font lacks, so the two cases look
        // alike to the caller.
        if(!is_open()) return 0;
        return unsigned(FT_Get_Char_Index(m_data->face, FT_ULong(code_point)));
    }

    unsigned font_face::glyph_count() const { return is_open() ? unsigned(m_data->face->num_glyphs) : 0u; }

    bool font_face::glyph_outline(unsigned glyph, path_storage& out, glyph_metrics* metrics)
    {
        // The path and metrics are emptied before any check, so no failure leaves an earlier
        // glyph's data in them.
        out.remove_all();
        if(metrics) *metrics = glyph_metrics();
        if(!is_open()) return fail(error_no_face, "no font is open");
        FT_Face face = m_data->face;
        if(glyph >= unsigned(face->num_glyphs))
            return fail(error_glyph, "glyph " + std::to_string(glyph) + " is beyond the face's " +
                                         std::to_string(face->num_glyphs) + " glyphs");
        // FT_LOAD_NO_BITMAP keeps FreeType from choosing an embedded bitmap at sizes where the
        // font has one. The format is still checked after loading, as a successful load need not
        // give an outline.
        const FT_Int32 flags = FT_LOAD_NO_BITMAP | (m_hinting ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING);
        if(FT_Load_Glyph(face, FT_UInt(glyph), flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return fail(error_glyph, "glyph " + std::to_string(glyph) + " does not load as an outline");

        outline_sink sink{&out, &m_transform, m_transform.is_identity(0.0), false, 0.0, 0.0, 0.0, 0.0};
        FT_Outline_Funcs funcs;
        funcs.move_to  = &outline_sink::move_to;
        funcs.line_to  = &outline_sink::line_to;
        funcs.conic_to = &outline_sink::conic_to;
        funcs.cubic_to = &outline_sink::cubic_to;
        // With shift and delta at 0 the callbacks receive plain 26.6 coordinates, which is what
        // map expects.
        funcs.shift    = 0;
        funcs.delta    = 0;
        if(FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink) != 0)
        {
            // The walk may have stopped midway, so the partial path is dropped; the metrics are
            // still at their defaults.
            out.remove_all();
            return fail(error_glyph, "glyph " + std::to_string(glyph) + " has a broken outline");
        }
        // A glyph without contours, such as a space, leaves the path empty and needs no closing,
        // but still gets its advance below.
        if(out.size() != 0) out.end_poly(flag_close);

        if(metrics)
        {
            // The advance is in 26.6: unrounded without hinting, whole
            // pixels with it.
            double ax = double(face->glyph->advance.x) / units_per_pixel, ay = 0.0;
            if(!sink.identity)
            {
                // The advance is the vector (ax, 0) under the matrix; ay comes first because ax is
                // overwritten next. With a = 0 and b = 1, an advance of 10 becomes (0, 10).
                ay = m_transform.b * ax;
                ax = m_transform.a * ax;
            }
            metrics->advance_x = ax;
            metrics->advance_y = ay;
            metrics->x1        = sink.x1;
            metrics->y1        = sink.y1;
            metrics->x2        = sink.x2;
            metrics->y2        = sink.y2;
        }
        m_error = error_none;
        m_message.clear();
        return true;
    }

    // The open test comes first because the macro reads through the face pointer.
    bool font_face::has_kerning() const { return is_open() && FT_HAS_KERNING(m_data->face); }

    // Adds to *dx and *dy instead of setting them, so the caller must initialise both. They stay
    // as they are when no face is open, the font has no kerning or the lookup fails.
    void font_face::kerning(unsigned left, unsigned right, double* dx, double* dy) const
    {
        if(!has_kerning()) return;
        FT_Vector v;
        // Unfitted: scaled, not rounded to whole pixels, unless hinted.
        const FT_UInt mode = m_hinting ? FT_KERNING_DEFAULT : FT_KERNING_UNFITTED;
        if(FT_Get_Kerning(m_data->face, FT_UInt(left), FT_UInt(right), mode, &v) != 0) return;
        double x = double(v.x) / units_per_pixel, y = -double(v.y) / units_per_pixel;
        // Turned like the outlines, so that the correction runs along the transformed baseline.
        if(!m_transform.is_identity(0.0))
        {
            const double x0 = x;
            x               = m_transform.a * x0 + m_transform.c * y;
            y               = m_transform.b * x0 + m_transform.d * y;
        }
        *dx += x;
        *dy += y;
    }

    namespace
    {
        // A font unit distance at the current size, unrounded, in pixels.
        double scaled_units(FT_Face face, FT_Short units)
        {
            // y_scale is 16.16 and turns font units into 1/64 pixels. With 2048 units to the em at
            // 16 pixels it is 0.5 (32768), so 1900 units give 950, or 14.84375 pixels.
            return double(FT_MulFix(FT_Long(units), face->size->metrics.y_scale)) / units_per_pixel;
        }
    }

    double font_face::ascender() const
    {
        return is_open() ? scaled_units(m_data->face, m_data->face->ascender) : 0.0;
    }

    double font_face::descender() const
    {
        // Font files normally store the descender as a negative number; the sign is turned so that
        // the result is a distance below the baseline. Like the ascender and line height, it
        // ignores m_transform.
        return is_open() ? -scaled_units(m_data->face, m_data->face->descender) : 0.0;
    }

    double font_face::line_height() const
    {
        return is_open() ? scaled_units(m_data->face, m_data->face->height) : 0.0;
    }

    const char* font_face::family_name() const
    {
        // The name may be missing even in an open font. The pointer returned belongs to the face,
        // so it is valid only until the font is closed or another one opened.
        if(!is_open() || !m_data->face->family_name) return "";
        return m_data->face->family_name;
    }
}
