// Stroke-font text: decoding of the glyph records into pen movements, and
// the validation of font blocks read from files.
#include "tuk_gsv_text.h"

#include "tuk_basics.h"

#include <cstdio>
#include <cstring>

namespace tuk
{
    namespace
    {
        const std::size_t index_entries   = 257; // 256 glyphs and the end of the last
        const std::size_t index_bytes     = 2 * index_entries;
        const std::size_t base_height_at  = 4;                  // offset of the base height
        const std::size_t header_min_size = base_height_at + 2; // the header fields that are read
        // No byte beyond a 16-bit index offset, the index and a 16-bit glyph
        // area is ever read: the most of a file that load_font takes.
        const std::size_t max_font_bytes = 0xFFFF + index_bytes + 0xFFFF;

        // Fonts are little-endian on every machine; combining the bytes keeps
        // the reading independent of the machine's own byte order.
        inline unsigned value16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }
    }

    gsv_text::gsv_text() :
            pen_x(0.0), pen_y(0.0), start_x(0.0), glyph_width(10.0), glyph_height(0.0), m_space(0.0),
            m_line_space(0.0), empty_text{0, 0}, m_text(empty_text), text_copy(nullptr), text_capacity(0),
            cursor(empty_text), m_font(gsv_default_font), loaded_font(nullptr), status(initial),
            m_flip(false), indices(nullptr), glyphs(nullptr), glyph_begin(nullptr), glyph_end(nullptr),
            scale_x(1.0), scale_y(1.0)
    {
    }

    gsv_text::~gsv_text()
    {
        delete[] loaded_font;
        delete[] text_copy;
    }

    // Changing the font or the text ends a pass in progress: its cursor or
    // glyph pointers may point into released memory. vertex() then returns
    // stop until the next rewind.
    void gsv_text::end_pass()
    {
        status = initial;
        cursor = empty_text;
    }

    void gsv_text::font(const void* font)
    {
        m_font = font ? static_cast<const unsigned char*>(font) : loaded_font;
        end_pass();
    }

    void gsv_text::size(double height, double width)
    {
        glyph_height = height;
        glyph_width  = width;
    }

    void gsv_text::start_point(double x, double y)
    {
        start_x = pen_x = x;
        pen_y           = y;
    }

    bool gsv_text::font_is_valid(const void* font, std::size_t size)
    {
        const unsigned char* data = static_cast<const unsigned char*>(font);
        if(!data || size < header_min_size) return false;
        if(value16(data + base_height_at) == 0) return false; // would scale by infinity

        const std::size_t index_offset = value16(data);
        if(index_offset + index_bytes > size) return false;
        const unsigned char* index = data + index_offset;
        unsigned previous          = 0;
        for(std::size_t c = 0; c < index_entries; ++c)
        {
            const unsigned entry = value16(index + 2 * c);
            if(entry < previous) return false;
            previous = entry;
        }
        // The last entry ends the glyph area; every glyph lies before it.
        return index_offset + index_bytes + previous <= size;
    }

    void gsv_text::load_font(const char* file)
    {
        const bool loaded_was_active = m_font && m_font == loaded_font;
        end_pass();
        delete[] loaded_font;
        loaded_font = nullptr;
        // The released block must never be read again.
        if(loaded_was_active) m_font = gsv_default_font;

        std::FILE* fd = file ? std::fopen(file, "rb") : nullptr;
        if(!fd) return;
        long length = -1;
        if(std::fseek(fd, 0, SEEK_END) == 0) length = std::ftell(fd);
        if(length > 0 && std::fseek(fd, 0, SEEK_SET) == 0)
        {
            // A directory reports an enormous length and reads nothing.
            const std::size_t wanted =
                std::size_t(length) < max_font_bytes ? std::size_t(length) : max_font_bytes;
            unsigned char* block  = new unsigned char[wanted];
            const std::size_t got = std::fread(block, 1, wanted, fd);
            if(got == wanted && font_is_valid(block, got))
            {
                loaded_font = block;
                m_font      = loaded_font;
            }
            else { delete[] block; }
        }
        std::fclose(fd);
    }

    void gsv_text::text(const char* text)
    {
        end_pass();
        if(!text)
        {
            empty_text[0] = 0;
            m_text        = empty_text;
            return;
        }
        const std::size_t n = std::strlen(text) + 1;
        if(n > text_capacity)
        {
            delete[] text_copy;
            text_copy     = new char[n];
            text_capacity = unsigned(n);
        }
        std::memcpy(text_copy, text, n);
        m_text = text_copy;
    }

    void gsv_text::rewind(unsigned)
    {
        status = initial;
        if(!m_font) return;
        indices = m_font + value16(m_font);
        glyphs  = reinterpret_cast<const signed char*>(indices + index_bytes);

        const double base = value16(m_font + base_height_at);
        scale_y           = glyph_height / base;
        scale_x           = glyph_width == 0.0 ? scale_y : glyph_width / base;
        if(m_flip) scale_y = -scale_y;
        cursor = m_text;
    }

    unsigned gsv_text::vertex(double* x, double* y)
    {
        for(;;)
        {
            switch(status)
            {
                case initial:
                    if(!m_font) return cmd_stop;
                    status = reading_text;
                    break;

                case reading_text:
                {
                    if(*cursor == 0) return cmd_stop;
                    const unsigned c = static_cast<unsigned char>(*cursor++);
                    if(c == '\n')
                    {
                        pen_x = start_x;
                        pen_y += m_flip ? glyph_height + m_line_space : -(glyph_height + m_line_space);
                        break;
                    }
                    glyph_begin = glyphs + value16(indices + 2 * c);
                    glyph_end   = glyphs + value16(indices + 2 * c + 2);
                    status      = glyph_start;
                    break;
                }

                case glyph_start:
                    *x     = pen_x;
                    *y     = pen_y;
                    status = glyph_body;
                    return cmd_move_to;

                case glyph_body:
                {
                    // A glyph of odd length ends before its lone last byte.
                    if(glyph_end - glyph_begin < 2)
                    {
                        status = reading_text;
                        pen_x += m_space;
                        break;
                    }
                    const int dx      = glyph_begin[0];
                    const int packed  = static_cast<unsigned char>(glyph_begin[1]);
                    const bool pen_up = (packed & 0x80) != 0;
                    const int dy      = (packed & 0x40) ? (packed & 0x7F) - 0x80 : (packed & 0x7F);
                    glyph_begin += 2;
                    pen_x += dx * scale_x;
                    pen_y += dy * scale_y;
                    *x = pen_x;
                    *y = pen_y;
                    return pen_up ? cmd_move_to : cmd_line_to;
                }
            }
        }
    }
}
