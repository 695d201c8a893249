// Paints and clips: draws the paint gallery (gradients, image patterns with
// three filters, a dithered gradient and a clip to two intersected shapes;
// see paint_gallery.h) and writes it as paints.png into the folder given
// (by default the current one).
//
//     paints [output-folder]
#include "paint_gallery.h"
#include "png_file.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace paint_gallery;
    std::vector<unsigned char> bgra(size_t(sheet_width) * sheet_height * 4);
    tuk::row_ptr_cache<unsigned char> buf(bgra.data(), sheet_width, sheet_height, int(sheet_width * 4));
    draw_sheet(buf);

    // The sheet is opaque (drawn over white): its B, G, R bytes are the picture.
    std::vector<unsigned char> bgr(size_t(sheet_width) * sheet_height * 3);
    for(size_t i = 0, n = size_t(sheet_width) * sheet_height; i < n; ++i)
        for(int k = 0; k < 3; ++k) bgr[i * 3 + size_t(k)] = bgra[i * 4 + size_t(k)];
    const std::string folder = argc > 1 ? argv[1] : ".";
    const std::string file   = folder + "/paints.png";
    if(!png_file::write_png(file.c_str(), bgr.data(), sheet_width, sheet_height, int(sheet_width * 3)))
    {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("%s\n", file.c_str());
    return 0;
}
