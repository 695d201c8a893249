// A picture with transparency: three translucent discs and a stroked
// B-spline composed into a transparent premultiplied B, G, R, A buffer (the
// layout of Cairo's ARGB32 and of most window systems' pixels), written as
// a PNG whose alpha keeps the transparency; a viewer shows what is behind.
// Colours are given straight; the premultiplied format premultiplies them.
//
//     transparent_png [output.png]
#include <tuk/tuk.h>

#include "tuk_png.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    const char* file_name = argc > 1 ? argv[1] : "transparent.png";
    const unsigned width = 320, height = 200;

    std::vector<unsigned char> pixels(width * height * 4);
    tuk::row_ptr_cache<unsigned char> buffer(pixels.data(), width, height, int(width * 4));
    typedef tuk::pixfmt_bgra32_pre pixfmt;
    pixfmt pixf(buffer);
    tuk::renderer_base<pixfmt> base(pixf);
    tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt>> renderer(base);
    tuk::rasterizer_scanline_aa<1, 8> rasterizer;
    tuk::scanline_p<unsigned char, short> scanline;
    rasterizer.clip_box(0, 0, width, height);

    base.clear(tuk::rgba8(0, 0, 0, 0)); // fully transparent

    // Three discs of 55 pixels radius, each half opaque, overlapping.
    const double centres[3][2]  = {{120, 80}, {200, 80}, {160, 140}};
    const tuk::rgba8 colours[3] = {tuk::rgba8(230, 30, 30, 128), tuk::rgba8(30, 200, 30, 128),
                                   tuk::rgba8(30, 60, 230, 128)};
    for(int d = 0; d < 3; ++d)
    {
        tuk::path_storage outline;
        for(int i = 0; i < 90; ++i)
        {
            double sine, cosine;
            tuk::math::sincos(2 * tuk::pi * i / 90, &sine, &cosine);
            if(i == 0)
                outline.move_to(centres[d][0] + 55 * cosine, centres[d][1] + 55 * sine);
            else
                outline.line_to(centres[d][0] + 55 * cosine, centres[d][1] + 55 * sine);
        }
        outline.end_poly(tuk::flag_close);
        rasterizer.reset();
        rasterizer.add_path(outline);
        renderer.color(colours[d]);
        tuk::render_scanlines(rasterizer, scanline, renderer);
    }

    // An opaque dark line across them.
    tuk::path_storage points;
    points.move_to(20, 180);
    points.line_to(110, 30);
    points.line_to(210, 170);
    points.line_to(300, 20);
    tuk::conv_bspline<tuk::path_storage> spline(points);
    tuk::conv_adaptor_vcgen<tuk::conv_bspline<tuk::path_storage>, tuk::vcgen_stroke, tuk::null_markers>
        stroke(spline);
    stroke.vertex_generator().width(6.0);
    stroke.vertex_generator().line_cap(tuk::cap_round);
    rasterizer.reset();
    rasterizer.add_path(stroke);
    renderer.color(tuk::rgba8(30, 30, 40, 255));
    tuk::render_scanlines(rasterizer, scanline, renderer);

    // PNG keeps colour straight: the writer unpremultiplies.
    const tuk::png_result written = tuk::write_png(file_name, buffer, tuk::pf_bgra32, tuk::png_premultiplied);
    if(!written)
    {
        std::fprintf(stderr, "transparent_png: %s\n", written.message.c_str());
        return 1;
    }
    return 0;
}
