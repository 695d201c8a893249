// Uses the installed package through its umbrella header only: fills a
// rectangle with half-pixel edges and checks the pixels it must produce.
//
//     consumer [label]      prints "label: ok" (or what went wrong)
#include <tuk/tuk.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    const char* label    = argc > 1 ? argv[1] : "consumer";
    const unsigned width = 8, height = 4;
    std::vector<unsigned char> pixels(width * height * 3, 255);
    tuk::row_ptr_cache<unsigned char> buffer;
    buffer.attach(pixels.data(), width, height, int(width * 3));

    typedef tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>> pixfmt;
    pixfmt pixf(buffer);
    tuk::renderer_base<pixfmt> base(pixf);
    tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt>> renderer(base);
    tuk::rasterizer_scanline_aa<1, 8> rasterizer;
    tuk::scanline_p<unsigned char, short> scanline;

    // Columns 2..5 whole, column 1 and 6 half covered; rows 1 and 2.
    tuk::path_storage path;
    path.move_to(1.5, 1);
    path.line_to(6.5, 1);
    path.line_to(6.5, 3);
    path.line_to(1.5, 3);
    path.end_poly(tuk::flag_close);
    rasterizer.add_path(path);
    renderer.color(tuk::rgba8(0, 0, 0));
    tuk::render_scanlines(rasterizer, scanline, renderer);

    // Black over white: a fully covered pixel is 0, a half covered one 127.
    const unsigned char expected[width] = {255, 127, 0, 0, 0, 0, 127, 255};
    for(unsigned row = 0; row < height; ++row)
    {
        for(unsigned col = 0; col < width; ++col)
        {
            unsigned want = (row == 1 || row == 2) ? expected[col] : 255;
            unsigned got  = buffer.row(row)[col * 3];
            if(got != want)
            {
                std::printf("%s: pixel (%u, %u) is %u, not %u\n", label, col, row, got, want);
                return 1;
            }
        }
    }
    // The version numbers and the string come from one project version.
    char version[32];
    std::snprintf(version, sizeof version, "%d.%d.%d", TUK_VERSION_MAJOR, TUK_VERSION_MINOR,
                  TUK_VERSION_PATCH);
    if(std::strcmp(version, TUK_VERSION_STRING) != 0)
    {
        std::printf("%s: version %s does not match its numbers %s\n", label, TUK_VERSION_STRING, version);
        return 1;
    }
    std::printf("%s: ok (tuk %s)\n", label, TUK_VERSION_STRING);
    return 0;
}
