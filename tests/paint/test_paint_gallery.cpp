// The paint gallery against its reference picture, byte for byte (a
// mismatch writes the actual picture into the test output), and, where
// Cairo is available, panel by panel against Cairo drawing the same paints:
// the linear and radial panels agree with Cairo's within one level, the
// nearest one but for pixel-edge ties, the bilinear within four levels,
// away from the ellipses' edges. That is how the reference was checked
// before it was committed. The conic and bicubic panels, which
// Cairo does not draw the same way, are checked by the formula tests.
// TUK_UPDATE_REFERENCES=1 rewrites the reference; look at it before
// committing it.
#include "paint_gallery.h"
#include "png_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#if TUK_TEST_CAIRO
#include <cairo.h>
#endif

namespace
{
    tuk_test::rgb_picture draw_gallery(std::vector<unsigned char>* bgra_out = nullptr)
    {
        using namespace paint_gallery;
        std::vector<unsigned char> bgra(size_t(sheet_width) * sheet_height * 4);
        tuk::row_ptr_cache<unsigned char> buf(bgra.data(), sheet_width, sheet_height, int(sheet_width * 4));
        draw_sheet(buf);
        tuk_test::rgb_picture pic;
        pic.width  = sheet_width;
        pic.height = sheet_height;
        pic.rgb.resize(size_t(sheet_width) * sheet_height * 3);
        for(size_t i = 0; i < size_t(sheet_width) * sheet_height; ++i)
            for(int k = 0; k < 3; ++k) pic.rgb[i * 3 + size_t(k)] = bgra[i * 4 + size_t(2 - k)];
        if(bgra_out) *bgra_out = bgra;
        return pic;
    }
}

TEST(PaintGallery, SheetMatchesItsReference)
{
    const tuk_test::rgb_picture got = draw_gallery();
    const std::string reference     = std::string(TUK_PAINT_REFERENCES) + "/paints.png";
    if(std::getenv("TUK_UPDATE_REFERENCES"))
    {
        ASSERT_TRUE(tuk_test::write_rgb_png(reference, got));
        return;
    }
    tuk_test::rgb_picture want;
    std::string error;
    ASSERT_TRUE(tuk_test::read_rgb_png(reference, &want, &error)) << error;
    ASSERT_EQ(want.width, got.width);
    ASSERT_EQ(want.height, got.height);
    if(want.rgb != got.rgb)
    {
        const std::string actual = std::string(TUK_TEST_OUTPUT_DIR) + "/paints_actual.png";
        tuk_test::write_rgb_png(actual, got);
        FAIL() << "the paint gallery differs from " << reference << "; the actual picture is " << actual;
    }
}

#if TUK_TEST_CAIRO
namespace
{
    // Cairo draws panel (col, row)'s ellipse with its source; returns the
    // surface's B, G, R, A bytes.
    struct cairo_sheet
    {
        cairo_surface_t* surface;
        cairo_t* cr;
        cairo_sheet()
        {
            surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(paint_gallery::sheet_width),
                                                 int(paint_gallery::sheet_height));
            cr      = cairo_create(surface);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
        }
        ~cairo_sheet()
        {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
        void ellipse(unsigned col, unsigned row)
        {
            using namespace paint_gallery;
            const double cx = col * panel_width + panel_width / 2.0,
                         cy = row * panel_height + panel_height / 2.0;
            const double rx = panel_width / 2.0 - 8, ry = panel_height / 2.0 - 8;
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, 0, 2 * tuk::pi);
            cairo_restore(cr);
        }
        void stops(cairo_pattern_t* p)
        {
            cairo_pattern_add_color_stop_rgba(p, 0.0, 1.0, 0.55, 0.0, 1);
            cairo_pattern_add_color_stop_rgba(p, 0.5, 0.1, 0.75, 0.3, 1);
            cairo_pattern_add_color_stop_rgba(p, 1.0, 0.15, 0.2, 0.9, 1);
        }
        void fill(cairo_pattern_t* p)
        {
            cairo_set_source(cr, p);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }
    };

    // Within the ellipse of a panel, at least 3 pixels from its edge.
    bool inside_panel_ellipse(unsigned x, unsigned y, unsigned col, unsigned row)
    {
        using namespace paint_gallery;
        const double cx = col * panel_width + panel_width / 2.0, cy = row * panel_height + panel_height / 2.0;
        const double rx = panel_width / 2.0 - 8 - 3, ry = panel_height / 2.0 - 8 - 3;
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        return dx * dx + dy * dy < 1;
    }
}

TEST(PaintGallery, PanelsAgreeWithCairo)
{
    using namespace paint_gallery;
    std::vector<unsigned char> ours;
    draw_gallery(&ours);
    cairo_sheet c;
    c.ellipse(0, 0);
    {
        cairo_pattern_t* p = cairo_pattern_create_linear(40, 0, 120, 0);
        c.stops(p);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        c.fill(p);
    }
    c.ellipse(1, 0);
    {
        cairo_pattern_t* p = cairo_pattern_create_linear(-20, 0, 10, 0);
        c.stops(p);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REFLECT);
        double s = 0, co = 1;
        tuk::math::sincos(0.5, &s, &co);
        cairo_matrix_t m;
        cairo_matrix_init(&m, co, s, -s, co, 240, 60);
        cairo_matrix_invert(&m);
        cairo_pattern_set_matrix(p, &m);
        c.fill(p);
    }
    c.ellipse(2, 0);
    {
        cairo_pattern_t* p = cairo_pattern_create_radial(375, 45, 0, 400, 60, 55);
        c.stops(p);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        c.fill(p);
    }
    c.ellipse(3, 0);
    {
        cairo_pattern_t* p = cairo_pattern_create_radial(605, 35, 3, 515, 62, 30);
        c.stops(p);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        c.fill(p);
    }
    std::vector<unsigned char> image = gallery_image(); // straight R, G, B, A
    cairo_surface_t* img             = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 6);
    cairo_surface_flush(img);
    unsigned char* data = cairo_image_surface_get_data(img);
    const int stride    = cairo_image_surface_get_stride(img);
    for(unsigned y = 0; y < 6; ++y)
        for(unsigned x = 0; x < 8; ++x)
        {
            const unsigned char* p = &image[(y * 8 + x) * 4];
            unsigned char* q       = data + y * unsigned(stride) + x * 4;
            for(int k = 0; k < 3; ++k) q[k] = (unsigned char)((p[2 - k] * p[3] + 127) / 255);
            q[3] = p[3];
        }
    cairo_surface_mark_dirty(img);
    const cairo_filter_t filters[] = {CAIRO_FILTER_NEAREST, CAIRO_FILTER_BILINEAR};
    for(unsigned col = 0; col < 2; ++col)
    {
        c.ellipse(col, 1);
        cairo_pattern_t* p = cairo_pattern_create_for_surface(img);
        cairo_pattern_set_filter(p, filters[col]);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_NONE);
        const tuk::trans_affine t = gallery_image_matrix(col);
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.e, t.f);
        cairo_matrix_invert(&m);
        cairo_pattern_set_matrix(p, &m);
        c.fill(p);
    }
    cairo_surface_destroy(img);
    cairo_surface_flush(c.surface);
    const unsigned char* theirs = cairo_image_surface_get_data(c.surface);
    const int cstride           = cairo_image_surface_get_stride(c.surface);

    struct panel
    {
        unsigned col, row;
        int tolerance;    // levels
        unsigned allowed; // pixels beyond it (nearest: pixel-centre ties and edge choices)
    };
    // Gradients within a level; Cairo weighs bilinear samples in coarser
    // steps; nearest differs only where a centre lies on a pixel edge.
    const panel panels[] = {{0, 0, 1, 0}, {1, 0, 1, 0}, {2, 0, 1, 0},
                            {3, 0, 1, 0}, {0, 1, 1, 8}, {1, 1, 4, 0}};
    for(const panel& pn : panels)
    {
        int worst         = 0;
        unsigned beyond   = 0;
        unsigned compared = 0;
        for(unsigned y = pn.row * panel_height; y < (pn.row + 1) * panel_height; ++y)
            for(unsigned x = pn.col * panel_width; x < (pn.col + 1) * panel_width; ++x)
            {
                if(!inside_panel_ellipse(x, y, pn.col, pn.row)) continue;
                ++compared;
                const unsigned char* a = &ours[(size_t(y) * sheet_width + x) * 4];
                const unsigned char* b = theirs + size_t(y) * unsigned(cstride) + x * 4;
                int d                  = 0;
                for(int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[k]) - int(b[k])));
                worst = std::max(worst, d);
                beyond += d > pn.tolerance;
            }
        EXPECT_GT(compared, 5000u);
        EXPECT_LE(beyond, pn.allowed)
            << "panel " << pn.col << ", " << pn.row << ": largest difference " << worst;
        std::printf("panel %u, %u: largest difference from Cairo %d levels, %u pixels beyond %d\n", pn.col,
                    pn.row, worst, beyond, pn.tolerance);
    }
}
#endif
