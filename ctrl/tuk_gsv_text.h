/// \file
/// gsv_text: a vertex source that turns a string into the centre lines of its
/// characters, move_to / line_to polylines taken from a stroke font. The
/// output has no width; pass it through a stroke converter to draw it.
///
/// A stroke font is one little-endian block: a header whose first u16 is the
/// offset of a 257-entry u16 glyph index, and whose u16 at offset 4 is the
/// base height (font units that the text height maps to). Index entry c is
/// the offset of glyph c from the start of the glyph area, which follows the
/// index; glyph c runs to entry c + 1. A glyph is a run of 2-byte relative pen
/// movements: dx as a signed byte; bit 7 of the second byte set for a move
/// (pen up), bits 0-6 dy as a signed 7-bit value. Font units have y up.
#ifndef TUK_GSV_TEXT_H
#define TUK_GSV_TEXT_H

#include <cstddef>

namespace tuk
{
    /// The built-in font: the Hershey Roman Simplex glyphs, base height 21.
    extern const unsigned char gsv_default_font[];
    extern const unsigned gsv_default_font_size; ///< the size of gsv_default_font in bytes

    /// A vertex source of the centre lines of a string's characters in a stroke font, in output units (pixels where drawn unscaled).
    class gsv_text
    {
    public:
        /// Empty text in the built-in font: glyphs 10 wide and 0 high until size() sets them, no spacing added.
        gsv_text();
        /// Frees the copies of the text and of a loaded font.
        ~gsv_text();

        gsv_text(const gsv_text&)            = delete;
        gsv_text& operator=(const gsv_text&) = delete;

        /// Makes the block the active font; null selects the font last read by
        /// load_font (which may itself be null: no output).
        void font(const void* font);
        /// Output height of the base height, and output width of the
        /// base-height square; a width of 0 keeps the x scale equal to y's.
        void size(double height, double width = 0.0);
        void space(double space) { m_space = space; } ///< extra advance after every character, output units
        /// Extra distance between lines, output units.
        void line_space(double line_space) { m_line_space = line_space; }
        void flip(bool flip)
        {
            m_flip = flip;
        } ///< true: y grows downwards in the output (rows of a top-down buffer)
        /// Where the first line's base line starts, output units.
        void start_point(double x, double y);

        /// Reads a font file and makes it the active font. Only a well-formed
        /// block is taken (see font_is_valid); a missing, empty or malformed
        /// file leaves no loaded font, and if the released font was the
        /// active one, the built-in font becomes active again. Of a file
        /// longer than a font can address, only the addressable start is read.
        void load_font(const char* file);
        /// True when a block of this size can be read as a font without any
        /// read outside it: header and index inside, an index that never
        /// decreases, a glyph area that ends inside and a base height above 0.
        static bool font_is_valid(const void* font, std::size_t size);

        /// The text is copied; the copy's storage only grows.
        void text(const char* text);

        // Setting the font or the text ends a pass in progress: vertex()
        // returns stop until the next rewind.

        /// Starts the text again from its first character (path_id is ignored).
        void rewind(unsigned path_id);
        /// The next point of a glyph: move_to at each pen-up, line_to along strokes, then cmd_stop.
        unsigned vertex(double* x, double* y);

    private:
        void end_pass();

        enum status_e
        {
            initial,      // scales not yet checked against a font
            reading_text, // take the next character
            glyph_start,  // emit the move to the pen position
            glyph_body    // emit the glyph's stroke records
        };

        double pen_x;
        double pen_y;
        double start_x;     // x at which every new line starts
        double glyph_width; // 0: x scale equals y scale
        double glyph_height;
        double m_space;      // extra advance after every character
        double m_line_space; // extra distance between lines
        char empty_text[2];
        const char* m_text;          // empty_text or text_copy
        char* text_copy;             // owned
        unsigned text_capacity;      // bytes allocated for text_copy
        const char* cursor;          // next text byte
        const unsigned char* m_font; // the active font, or null
        unsigned char* loaded_font;  // owned; read by load_font
        status_e status;
        bool m_flip;
        const unsigned char* indices;   // glyph index of the active font
        const signed char* glyphs;      // glyph area of the active font
        const signed char* glyph_begin; // next stroke record
        const signed char* glyph_end;   // end of the current glyph
        double scale_x;                 // output units per font unit
        double scale_y;                 // negative when flipped
    };
}

#endif
