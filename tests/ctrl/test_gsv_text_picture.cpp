// Text from the built-in font, stroked and rendered: every printable glyph
// draws ink inside its own box and nowhere else; a sample sheet is written
// as a PNG to look at.
#include "tuk_gsv_text.h"

#include "tuk_basics.h"
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"
#include "tuk_vcgen_stroke.h"

#include "png_io.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using pixfmt_type = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;

    // A white B, G, R canvas with y up (negative stride: the rows lie
    // top-down in memory), and text drawn on it in black.
    struct canvas
    {
        unsigned width, height;
        std::vector<unsigned char> pixels;
        tuk::row_ptr_cache<unsigned char> rbuf;

        canvas(unsigned w, unsigned h) :
                width(w), height(h), pixels(size_t(w) * h * 3, 255), rbuf(pixels.data(), w, h, -int(w * 3))
        {
        }

        void draw(const char* s, double x, double y, double height, double thickness)
        {
            pixfmt_type pixfmt(rbuf);
            tuk::renderer_base<pixfmt_type> base(pixfmt);
            tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt_type>> ren(base);
            ren.color(tuk::rgba8(0, 0, 0, 255));
            tuk::rasterizer_scanline_aa<1, 8> ras;
            tuk::scanline_p<unsigned char, short> sl;
            tuk::gsv_text text;
            tuk::conv_adaptor_vcgen<tuk::gsv_text, tuk::vcgen_stroke, tuk::null_markers> stroke(text);
            text.text(s);
            text.size(height);
            text.start_point(x, y);
            stroke.vertex_generator().width(thickness);
            stroke.vertex_generator().line_join(tuk::join_round);
            stroke.vertex_generator().line_cap(tuk::cap_round);
            stroke.rewind(0);
            double vx, vy;
            unsigned cmd;
            while(!tuk::is_stop_cmd(cmd = stroke.vertex(&vx, &vy))) ras.add_vertex(vx, vy, cmd);
            tuk::render_scanlines(ras, sl, ren);
        }

        bool inked(unsigned x, unsigned y) const
        {
            const unsigned char* p = rbuf.row(y) + 3 * x;
            return p[0] != 255 || p[1] != 255 || p[2] != 255;
        }
    };

    // The glyph's advance in font units: the sum of its records' dx.
    int advance(unsigned char c)
    {
        const unsigned char* f = tuk::gsv_default_font;
        const unsigned index   = f[0] | f[1] << 8;
        auto entry = [&](unsigned k) { return unsigned(f[index + 2 * k] | f[index + 2 * k + 1] << 8); };
        const unsigned char* g = f + index + 514;
        int x                  = 0;
        for(unsigned i = entry(c); i < entry(c + 1); i += 2) x += static_cast<signed char>(g[i]);
        return x;
    }
}

TEST(GsvTextPicture, every_glyph_inks_its_own_box)
{
    // Scale 2 per font unit; stroke 1.5 wide. A glyph's ink lies within
    // x 0 .. advance and y -7 .. 25 font units of its pen position, widened
    // by the half stroke and one pixel of anti-aliasing.
    const double scale = 2.0, thickness = 1.5, margin = thickness / 2 + 1;
    for(unsigned c = 33; c < 127; ++c)
    {
        canvas picture(100, 100);
        const char s[]  = {char(c), 0};
        const double x0 = 20, y0 = 30;
        picture.draw(s, x0, y0, 21 * scale, thickness);
        const double right = x0 + advance(c) * scale;
        unsigned ink = 0, stray = 0;
        for(unsigned y = 0; y < 100; ++y)
            for(unsigned x = 0; x < 100; ++x)
            {
                if(!picture.inked(x, y)) continue;
                const bool inside = x + 1 > x0 - margin && x < right + margin &&
                                    y + 1 > y0 - 7 * scale - margin && y < y0 + 25 * scale + margin;
                ++(inside ? ink : stray);
            }
        EXPECT_GT(ink, 5u) << "glyph " << c;
        EXPECT_EQ(stray, 0u) << "glyph " << c;
    }
    canvas blank(100, 100);
    blank.draw(" ", 20, 30, 42, 1.5);
    for(unsigned y = 0; y < 100; ++y)
        for(unsigned x = 0; x < 100; ++x) EXPECT_FALSE(blank.inked(x, y));
}

TEST(GsvTextPicture, sample_sheet)
{
    canvas sheet(800, 400);
    const char* lines[] = {" !\"#$%&'()*+,-./0123456789:;<=>?", "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",
                           "`abcdefghijklmnopqrstuvwxyz{|}~\x7f", "Degree = 10"};
    double y            = 360;
    for(const char* line : lines)
    {
        sheet.draw(line, 10, y, 21, 1.2);
        y -= 40;
    }
    sheet.draw("The quick brown fox jumps over the lazy dog. 8.4 / 7", 10, y, 8.4, 1.0);
    unsigned ink = 0;
    for(unsigned yy = 0; yy < 400; ++yy)
        for(unsigned x = 0; x < 800; ++x) ink += sheet.inked(x, yy);
    EXPECT_GT(ink, 1000u);
    EXPECT_TRUE(tuk_test::write_bgr24_png(std::string(TUK_TEST_OUTPUT_DIR) + "/gsv_text_sheet.png",
                                          sheet.pixels.data(), 800, 400, 800 * 3, false));
}
