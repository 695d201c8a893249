// PNG reading and writing for the tests, on libpng's simplified API (which
// reports errors through a message in the image structure rather than by
// longjmp, so no error handler is needed here).
#include "png_io.h"

#include <png.h>

namespace tuk_test
{
    bool write_rgb_png(const std::string& file_name, const rgb_picture& picture)
    {
        if(picture.rgb.size() != std::size_t(picture.width) * picture.height * 3) return false;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width   = picture.width;
        image.height  = picture.height;
        image.format  = PNG_FORMAT_RGB;
        const int ok  = png_image_write_to_file(&image, file_name.c_str(), 0, picture.rgb.data(),
                                                png_int_32(picture.width * 3), nullptr);
        png_image_free(&image);
        return ok != 0;
    }

    bool read_rgb_png(const std::string& file_name, rgb_picture* picture, std::string* error)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if(!png_image_begin_read_from_file(&image, file_name.c_str()))
        {
            if(error) *error = image.message;
            png_image_free(&image);
            return false;
        }
        image.format    = PNG_FORMAT_RGB;
        picture->width  = image.width;
        picture->height = image.height;
        picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
        if(!png_image_finish_read(&image, nullptr, picture->rgb.data(), png_int_32(image.width * 3), nullptr))
        {
            if(error) *error = image.message;
            png_image_free(&image);
            return false;
        }
        return true;
    }
}
