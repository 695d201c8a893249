// PNG reading and writing for the tests, through the library's own PNG
// component (tuk_png), so that every picture a test writes also exercises it.
#include "png_io.h"

#include "tuk_png.h"

namespace tuk_test
{
    bool write_rgb_png(const std::string& file_name, const rgb_picture& picture)
    {
        if(picture.rgb.size() != std::size_t(picture.width) * picture.height * 3) return false;
        // The writer only reads through the row table.
        unsigned char* pixels = const_cast<unsigned char*>(picture.rgb.data());
        tuk::row_ptr_cache<unsigned char> rows(pixels, picture.width, picture.height, int(picture.width * 3));
        return tuk::write_png(file_name.c_str(), rows, tuk::pf_rgb24).ok;
    }

    bool read_rgb_png(const std::string& file_name, rgb_picture* picture, std::string* error)
    {
        tuk::png_picture read;
        const tuk::png_result result = tuk::read_png(file_name.c_str(), read, tuk::pf_rgb24);
        if(!result)
        {
            if(error) *error = result.message;
            return false;
        }
        picture->width  = read.width();
        picture->height = read.height();
        picture->rgb.resize(std::size_t(read.width()) * read.height() * 3);
        for(unsigned y = 0; y < read.height(); ++y)
            std::copy(read.rbuf().row(y), read.rbuf().row(y) + read.width() * 3,
                      picture->rgb.begin() + std::ptrdiff_t(y) * read.width() * 3);
        return true;
    }
}
