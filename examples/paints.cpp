// Paints and clips: draws the paint gallery (gradients, image patterns with
// three filters, a dithered gradient and a clip to two intersected shapes;
// see paint_gallery.h) and writes it as paints.png into the folder given
// (by default the current one).
//
//     paints [output-folder]
#include "paint_gallery.h"

#include "tuk_png.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace paint_gallery;
    std::vector<unsigned char> bgra(size_t(sheet_width) * sheet_height * 4);
    tuk::row_ptr_cache<unsigned char> buf(bgra.data(), sheet_width, sheet_height, int(sheet_width * 4));
    draw_sheet(buf);

    const std::string folder      = argc > 1 ? argv[1] : ".";
    const std::string file        = folder + "/paints.png";
    const tuk::png_result written = tuk::write_png(file.c_str(), buf, tuk::pf_bgra32, tuk::png_premultiplied);
    if(!written)
    {
        std::fprintf(stderr, "%s\n", written.message.c_str());
        return 1;
    }
    std::printf("%s\n", file.c_str());
    return 0;
}
