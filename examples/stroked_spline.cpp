// A complete use of the library without a window: an interpolating B-spline
// through five points, stroked 8 pixels wide with round joins and caps,
// rendered anti-aliased into a 400 x 200 B, G, R buffer and written out as
// a PNG file.
//
//     stroked_spline [output.png]
#include <tuk/tuk.h>

#include "tuk_png.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    const char* file_name = argc > 1 ? argv[1] : "stroked_spline.png";
    const unsigned width = 400, height = 200;

    // The pixels belong to us; the rendering buffer only indexes their rows.
    std::vector<unsigned char> pixels(width * height * 3);
    tuk::row_ptr_cache<unsigned char> buffer;
    buffer.attach(pixels.data(), width, height, int(width * 3));

    typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt;
    pixfmt pixf(buffer);
    tuk::renderer_base<pixfmt> base(pixf);
    tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt>> renderer(base);
    tuk::rasterizer_scanline_aa<1, 8> rasterizer;
    tuk::scanline_p<unsigned char, short> scanline;
    // Clipping to the buffer keeps a vertex far outside it from costing
    // work on cells that can never be seen.
    rasterizer.clip_box(base.clip_x1(), base.clip_y1(), base.clip_x2() + 1, base.clip_y2() + 1);

    base.clear(tuk::rgba8(255, 255, 255));
    // Nothing outside the buffer can be seen: the clip box spares the
    // rasterizer the work of measuring it.
    rasterizer.clip_box(0, 0, width, height);

    tuk::path_storage points;
    points.move_to(30, 150);
    points.line_to(110, 40);
    points.line_to(200, 140);
    points.line_to(290, 50);
    points.line_to(370, 160);

    // path -> spline through its vertices -> stroke outline -> rasterizer
    tuk::conv_bspline<tuk::path_storage> spline(points);
    spline.vertex_generator().parameter_step(0.05);
    tuk::conv_adaptor_vcgen<tuk::conv_bspline<tuk::path_storage>, tuk::vcgen_stroke, tuk::null_markers>
        stroke(spline);
    stroke.vertex_generator().width(8.0);
    stroke.vertex_generator().line_join(tuk::join_round);
    stroke.vertex_generator().line_cap(tuk::cap_round);

    rasterizer.add_path(stroke);
    renderer.color(tuk::rgba8(tuk::rgba_d(0.1, 0.3, 0.8, 0.8)));
    tuk::render_scanlines(rasterizer, scanline, renderer);

    const tuk::png_result written = tuk::write_png(file_name, buffer, tuk::pf_bgr24);
    if(!written)
    {
        std::fprintf(stderr, "stroked_spline: %s\n", written.message.c_str());
        return 1;
    }
    return 0;
}
