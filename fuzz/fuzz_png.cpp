// Fuzz target of the PNG reader: arbitrary bytes as a PNG held in memory,
// read into one of the pixel layouts. A read must end in success or in a
// message, within the size limits, never in a crash, a leak or a stall.
//
// Input layout: byte 0 chooses the layout and whether 32-bit pixels are
// premultiplied, the rest is the file.
#include "tuk_png.h"

#include <cstdint>
#include <cstdlib>

namespace
{
    const tuk::pix_format_e formats[] = {tuk::pf_rgb555, tuk::pf_rgb565, tuk::pf_rgb24,  tuk::pf_bgr24,
                                         tuk::pf_rgba32, tuk::pf_argb32, tuk::pf_abgr32, tuk::pf_bgra32};
    tuk::png_picture picture; // reused, as a program would
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if(size < 1) return 0;
    const tuk::pix_format_e format = formats[data[0] & 7];
    const tuk::png_alpha_e alpha   = (data[0] & 8) ? tuk::png_premultiplied : tuk::png_straight;
    const tuk::png_result result   = tuk::read_png(data + 1, size - 1, picture, format, alpha);
    if(result.ok)
    {
        if(picture.width() == 0 || picture.height() == 0) std::abort();
        if(static_cast<unsigned long long>(picture.width()) * picture.height() > tuk::png_pixel_limit)
            std::abort();
        if(picture.format() != format) std::abort();
    }
    else if(result.message.empty() || picture.width() != 0)
        std::abort(); // a failure says why and leaves nothing behind
    return 0;
}
