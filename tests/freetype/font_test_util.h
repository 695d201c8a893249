// Shared by the text tests: the font they measure (DejaVu Sans, from the
// build's TUK_TEST_FONT), a check that fails loudly when it is missing, and
// FreeType's own rendering of a glyph as the reference.
#ifndef TUK_TEST_FONT_TEST_UTIL_H
#define TUK_TEST_FONT_TEST_UTIL_H

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tuk_test
{
    inline const char* test_font_path() { return TUK_TEST_FONT; }

    // The font's bytes; a missing font is a failure of the test, not a
    // reason to skip it.
    inline std::vector<unsigned char> test_font_bytes()
    {
        std::ifstream in(test_font_path(), std::ios::binary);
        if(!in)
        {
            ADD_FAILURE() << "the test font " << test_font_path()
                          << " is missing: install fonts-dejavu-core or configure with "
                             "-DTUK_TEST_FONT=<DejaVuSans.ttf>";
            return {};
        }
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>());
    }

#define TUK_REQUIRE_TEST_FONT()                                                                              \
    do {                                                                                                     \
        std::ifstream probe(tuk_test::test_font_path());                                                     \
        ASSERT_TRUE(probe.good()) << "the test font " << tuk_test::test_font_path()                          \
                                  << " is missing: install fonts-dejavu-core or configure with "             \
                                     "-DTUK_TEST_FONT=<DejaVuSans.ttf>";                                     \
    } while(0)

    // A glyph's coverage as FreeType renders it: width x rows bytes, the top
    // left pixel at column left, row -top of a y-down picture whose origin
    // is the pen position.
    struct reference_glyph
    {
        int left = 0, top = 0;
        unsigned width = 0, rows = 0;
        std::vector<unsigned char> coverage;

        int at(int column, int row) const // pixel (column, row) around the pen, 0 outside
        {
            const int i = column - left, j = row + top;
            if(i < 0 || j < 0 || unsigned(i) >= width || unsigned(j) >= rows) return 0;
            return coverage[size_t(j) * width + size_t(i)];
        }
    };

    // FreeType over the same font: its library and face, sized in 26.6.
    class freetype_reference
    {
    public:
        explicit freetype_reference(double pixel_size)
        {
            if(FT_Init_FreeType(&m_library) != 0) return;
            if(FT_New_Face(m_library, test_font_path(), 0, &m_face) != 0)
            {
                m_face = nullptr;
                return;
            }
            FT_Set_Char_Size(m_face, 0, FT_F26Dot6(std::lround(pixel_size * 64)), 72, 72);
        }
        ~freetype_reference()
        {
            if(m_face) FT_Done_Face(m_face);
            if(m_library) FT_Done_FreeType(m_library);
        }
        freetype_reference(const freetype_reference&)            = delete;
        freetype_reference& operator=(const freetype_reference&) = delete;

        FT_Face face() const { return m_face; }
        FT_Library library() const { return m_library; }

        // The unhinted glyph moved by (dx64, dy64) 1/64 pixels (dy upwards,
        // FreeType's way) and rendered with FT_RENDER_MODE_NORMAL.
        bool render(unsigned glyph, long dx64, long dy64, reference_glyph& out, bool hinted = false)
        {
            if(!m_face) return false;
            if(FT_Load_Glyph(m_face, glyph, hinted ? FT_LOAD_DEFAULT : FT_LOAD_NO_HINTING) != 0) return false;
            FT_Outline_Translate(&m_face->glyph->outline, dx64, dy64);
            if(FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
            const FT_Bitmap& b = m_face->glyph->bitmap;
            out.left           = m_face->glyph->bitmap_left;
            out.top            = m_face->glyph->bitmap_top;
            out.width          = b.width;
            out.rows           = b.rows;
            out.coverage.assign(size_t(b.width) * b.rows, 0);
            for(unsigned j = 0; j < b.rows; ++j)
                for(unsigned i = 0; i < b.width; ++i)
                    out.coverage[size_t(j) * b.width + i] = b.buffer[long(j) * b.pitch + long(i)];
            return true;
        }

    private:
        FT_Library m_library = nullptr;
        FT_Face m_face       = nullptr;
    };
}

#endif
