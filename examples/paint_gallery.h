// The paint gallery's scenes: ten panels of 160 x 120 pixels on one sheet
// of 800 x 240, each an ellipse filled with one paint over white, and one
// panel of a gradient clipped to the intersection of two shapes:
//
//     row 0: linear (pad), linear (reflect, rotated), radial with the focal
//            point inside, radial with the focal point outside (repeat: the
//            cone), conic
//     row 1: an 8 x 6 image under a rotation, nearest, bilinear and
//            bicubic; a dithered linear gradient; a clip (a star
//            intersected with a circle)
//
// Shared by the example program paints.cpp, which writes the sheet as PNG,
// and by the tests, which compare it with a reference picture. Pixels are
// premultiplied B, G, R, A, y down.
#ifndef TUK_EXAMPLES_PAINT_GALLERY_H
#define TUK_EXAMPLES_PAINT_GALLERY_H

#include <tuk/tuk.h>

#include <cmath>
#include <vector>

namespace paint_gallery
{
    const unsigned sheet_width = 800, sheet_height = 240;
    const unsigned panel_width = 160, panel_height = 120;

    using pixfmt = tuk::pixfmt_bgra32_pre;
    using base   = tuk::renderer_base<pixfmt>;

    // An ellipse of 128 chords inside panel (col, row), 8 pixels from its edges.
    inline void add_panel_ellipse(tuk::rasterizer_scanline_aa<>& ras, unsigned col, unsigned row)
    {
        const double cx = col * panel_width + panel_width / 2.0, cy = row * panel_height + panel_height / 2.0;
        const double rx = panel_width / 2.0 - 8, ry = panel_height / 2.0 - 8;
        ras.reset();
        for(int i = 0; i < 128; ++i)
        {
            const double a = 2 * tuk::pi * i / 128;
            ras.add_vertex(cx + rx * tuk::math::cos(a), cy + ry * tuk::math::sin(a),
                           i ? tuk::cmd_line_to : tuk::cmd_move_to);
        }
        ras.close_polygon();
    }

    // The stops of every gradient panel: orange, green, blue, opaque (so that
    // mixing premultiplied and mixing straight agree and the panels can be
    // compared with a renderer that mixes straight colours).
    inline void gallery_stops(tuk::gradient_lut& lut)
    {
        lut.remove_all();
        lut.add_color(0.0, tuk::rgba_d(1.0, 0.55, 0.0));
        lut.add_color(0.5, tuk::rgba_d(0.1, 0.75, 0.3));
        lut.add_color(1.0, tuk::rgba_d(0.15, 0.2, 0.9));
        lut.build();
    }

    // The 8 x 6 image of the pattern panels: a colour ramp with a
    // transparent pixel and a dark diagonal, straight R, G, B, A.
    inline std::vector<unsigned char> gallery_image()
    {
        std::vector<unsigned char> px(8 * 6 * 4);
        for(unsigned y = 0; y < 6; ++y)
            for(unsigned x = 0; x < 8; ++x)
            {
                unsigned char* p = &px[(y * 8 + x) * 4];
                p[0]             = static_cast<unsigned char>(x * 36);
                p[1]             = static_cast<unsigned char>(y * 50);
                p[2]             = static_cast<unsigned char>(255 - x * 30);
                p[3]             = 255;
                if(x == y) p[0] = p[1] = p[2] = 30;
                if(x == 6 && y == 1) p[3] = 0;
            }
        return px;
    }

    // The transform of the pattern panels: the image scaled 14 times,
    // turned by 0.3 rad about its centre, centred in panel (col, 1).
    inline tuk::trans_affine gallery_image_matrix(unsigned col)
    {
        tuk::trans_affine m(1, 0, 0, 1, -4, -3); // image centre to origin
        m.multiply(tuk::trans_affine(14, 0, 0, 14, 0, 0));
        double s = 0, c = 1;
        tuk::math::sincos(0.3, &s, &c);
        m.multiply(tuk::trans_affine(c, s, -s, c, 0, 0));
        m.multiply(tuk::trans_affine(1, 0, 0, 1, col * panel_width + panel_width / 2.0,
                                     panel_height + panel_height / 2.0));
        return m;
    }

    template <class Generator>
    void fill_panel(base& ren, tuk::rasterizer_scanline_aa<>& ras, unsigned col, unsigned row, Generator& gen)
    {
        tuk::scanline_p<unsigned char, short> sl;
        tuk::span_allocator<tuk::rgba8> alloc;
        add_panel_ellipse(ras, col, row);
        tuk::render_scanlines_aa(ras, sl, ren, alloc, gen);
    }

    // Draws the sheet into buf (sheet_width x sheet_height, 4 bytes a pixel).
    inline void draw_sheet(tuk::row_ptr_cache<unsigned char>& buf)
    {
        pixfmt pf(buf);
        base ren(pf);
        ren.clear(tuk::rgba8(255, 255, 255));
        tuk::rasterizer_scanline_aa<> ras;
        tuk::gradient_lut lut;
        gallery_stops(lut);

        {
            tuk::span_gradient<tuk::gradient_linear> g(tuk::gradient_linear(40, 0, 120, 0), lut);
            fill_panel(ren, ras, 0, 0, g);
        }
        {
            double s = 0, c = 1;
            tuk::math::sincos(0.5, &s, &c);
            tuk::trans_affine m(c, s, -s, c, 0, 0);
            m.multiply(tuk::trans_affine(1, 0, 0, 1, 240, 60));
            tuk::span_gradient<tuk::gradient_linear> g(tuk::gradient_linear(-20, 0, 10, 0), lut, m,
                                                       tuk::extend_mode::reflect);
            fill_panel(ren, ras, 1, 0, g);
        }
        {
            tuk::span_gradient<tuk::gradient_radial> g(tuk::gradient_radial(400, 60, 55, 375, 45), lut);
            fill_panel(ren, ras, 2, 0, g);
        }
        {
            tuk::span_gradient<tuk::gradient_radial> g(tuk::gradient_radial(515, 62, 30, 605, 35, 3), lut,
                                                       tuk::trans_affine(), tuk::extend_mode::repeat);
            fill_panel(ren, ras, 3, 0, g);
        }
        {
            tuk::span_gradient<tuk::gradient_conic> g(tuk::gradient_conic(720, 60, -0.4), lut);
            fill_panel(ren, ras, 4, 0, g);
        }

        std::vector<unsigned char> image = gallery_image();
        tuk::row_ptr_cache<unsigned char> image_buf(image.data(), 8, 6, 32);
        tuk::image_source_rgba32<tuk::order_rgba, false> source(image_buf);
        const tuk::image_filter filters[] = {tuk::image_filter::nearest, tuk::image_filter::bilinear,
                                             tuk::image_filter::bicubic};
        for(unsigned col = 0; col < 3; ++col)
        {
            tuk::span_image<decltype(source)> g(source, gallery_image_matrix(col), filters[col],
                                                tuk::extend_mode::none);
            fill_panel(ren, ras, col, 1, g);
        }
        {
            tuk::gradient_lut shallow;
            shallow.add_color(0, tuk::rgba_d(0.25, 0.25, 0.3));
            shallow.add_color(1, tuk::rgba_d(0.32, 0.3, 0.36));
            shallow.build();
            tuk::span_gradient<tuk::gradient_linear> g(tuk::gradient_linear(488, 0, 632, 0), shallow,
                                                       tuk::trans_affine(), tuk::extend_mode::pad, true);
            fill_panel(ren, ras, 3, 1, g);
        }
        {
            // The clip: a five-pointed star intersected with a circle, each
            // rendered into a gray mask of the sheet's size.
            std::vector<unsigned char> star(sheet_width * sheet_height, 0), disc(star.size(), 0);
            tuk::row_ptr_cache<unsigned char> star_buf(star.data(), sheet_width, sheet_height,
                                                       int(sheet_width));
            tuk::row_ptr_cache<unsigned char> disc_buf(disc.data(), sheet_width, sheet_height,
                                                       int(sheet_width));
            tuk::scanline_p<unsigned char, short> sl;
            {
                tuk::pixfmt_gray8 mpf(star_buf);
                tuk::renderer_base<tuk::pixfmt_gray8> mren(mpf);
                tuk::renderer_scanline_aa_solid<tuk::renderer_base<tuk::pixfmt_gray8>> solid(mren);
                solid.color(tuk::gray8(255));
                ras.reset();
                for(int i = 0; i < 10; ++i)
                {
                    const double a = -tuk::pi / 2 + tuk::pi * i / 5, r = i % 2 ? 22 : 58;
                    ras.add_vertex(720 + r * tuk::math::cos(a), 182 + r * tuk::math::sin(a),
                                   i ? tuk::cmd_line_to : tuk::cmd_move_to);
                }
                ras.close_polygon();
                tuk::render_scanlines(ras, sl, solid);
            }
            {
                tuk::pixfmt_gray8 mpf(disc_buf);
                tuk::renderer_base<tuk::pixfmt_gray8> mren(mpf);
                tuk::renderer_scanline_aa_solid<tuk::renderer_base<tuk::pixfmt_gray8>> solid(mren);
                solid.color(tuk::gray8(255));
                ras.reset();
                for(int i = 0; i < 96; ++i)
                {
                    const double a = 2 * tuk::pi * i / 96;
                    ras.add_vertex(735 + 40 * tuk::math::cos(a), 190 + 40 * tuk::math::sin(a),
                                   i ? tuk::cmd_line_to : tuk::cmd_move_to);
                }
                ras.close_polygon();
                tuk::render_scanlines(ras, sl, solid);
            }
            tuk::intersect_alpha_masks(star_buf, disc_buf);
            tuk::alpha_mask_gray8 mask(star_buf);
            tuk::pixfmt_amask_adaptor<pixfmt, tuk::alpha_mask_gray8> clipped(pf, mask);
            tuk::renderer_base<decltype(clipped)> cren(clipped);
            tuk::span_gradient<tuk::gradient_linear> g(tuk::gradient_linear(660, 130, 780, 230), lut);
            tuk::span_allocator<tuk::rgba8> alloc;
            ras.reset(); // the whole panel, clipped by the mask
            ras.add_vertex(640, 120, tuk::cmd_move_to);
            ras.add_vertex(800, 120, tuk::cmd_line_to);
            ras.add_vertex(800, 240, tuk::cmd_line_to);
            ras.add_vertex(640, 240, tuk::cmd_line_to);
            ras.close_polygon();
            tuk::render_scanlines_aa(ras, sl, cren, alloc, g);
        }
    }
}

#endif
