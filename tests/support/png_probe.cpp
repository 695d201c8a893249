// Prints what a PNG holds, for the checks of the example programs:
//
//     png_probe FILE          width and height, "W H"
//     png_probe FILE X Y      pixel (X, Y), row 0 at the top, as RRGGBBAA in hex
//
// Exits 1 with the reader's message when the file cannot be read.
#include "tuk_png.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if(argc != 2 && argc != 4)
    {
        std::fprintf(stderr, "usage: png_probe FILE [X Y]\n");
        return 2;
    }
    tuk::png_picture picture;
    const tuk::png_result read = tuk::read_png(argv[1], picture, tuk::pf_rgba32);
    if(!read)
    {
        std::fprintf(stderr, "png_probe: %s\n", read.message.c_str());
        return 1;
    }
    if(argc == 2)
    {
        std::printf("%u %u", picture.width(), picture.height());
        return 0;
    }
    const long x = std::strtol(argv[2], nullptr, 10), y = std::strtol(argv[3], nullptr, 10);
    if(x < 0 || y < 0 || x >= long(picture.width()) || y >= long(picture.height()))
    {
        std::fprintf(stderr, "png_probe: (%ld, %ld) lies outside the picture\n", x, y);
        return 1;
    }
    const unsigned char* p = picture.rbuf().row(unsigned(y)) + 4 * x;
    std::printf("%02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
    return 0;
}
