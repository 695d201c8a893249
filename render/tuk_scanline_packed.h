/// \file
/// The packed scanline: one pixel row of rasterizer output as a list of
/// spans in ascending x. A span with len > 0 holds len pixels with a cover
/// each; a span with len < 0 holds -len pixels sharing the one cover at
/// covers[0]. The rasterizer's sweep fills it, the scanline renderers draw it.
///
/// Span columns are ints, whatever CoordT: a shape draws the same pixels on
/// a buffer of any width through the scanline as through the rasterizer's
/// solid sweep. Span lengths are CoordT (signed 16-bit for
/// scanline_p<unsigned char, short>), and a run longer than CoordT's maximum
/// is stored as several spans; shapes whose runs fit are stored exactly as
/// added.
#ifndef TUK_SCANLINE_PACKED_H
#define TUK_SCANLINE_PACKED_H

#include <limits>

namespace tuk
{
    /// One pixel row of rasterizer output as spans in ascending x (CoverT: cover 0..255; CoordT: span lengths).
    template <class CoverT, class CoordT> class scanline_p
    {
    public:
        /// Coverage of one pixel, 0 to 255.
        using cover_type = CoverT;
        /// Span lengths (columns are ints).
        using coord_type = CoordT;

        /// Pixels of the row: len > 0 pixels with a cover each, or -len pixels sharing covers[0].
        struct span
        {
            int x;              ///< first pixel column
            coord_type len;     ///< > 0: pixels with a cover each; < 0: -len pixels, one cover
            cover_type* covers; ///< the covers of the span's pixels (one when len < 0)
        };
        /// Walks the spans of the row.
        using const_iterator = const span*;

        /// An empty scanline without storage; reset() gives it room for a row.
        scanline_p()                             = default;
        scanline_p(const scanline_p&)            = delete;
        scanline_p& operator=(const scanline_p&) = delete;
        /// Frees the span and cover arrays.
        ~scanline_p()
        {
            delete[] spans;
            delete[] covers;
        }

        /// Prepares for rows whose pixels lie within min_x..max_x.
        void reset(int min_x, int max_x)
        {
            long long needed = static_cast<long long>(max_x) - min_x + 3;
            if(needed < 3) needed = 3;
            unsigned n = unsigned(needed);
            if(n > span_capacity)
            {
                // Released and cleared before the new arrays are made: if
                // one of them cannot be, the destructor finds no freed
                // pointer to delete a second time.
                delete[] spans;
                delete[] covers;
                spans         = nullptr;
                covers        = nullptr;
                span_capacity = 0;
                covers        = new cover_type[n];
                spans         = new span[n];
                span_capacity = n;
            }
            reset_spans();
        }

        /// Empties the row, keeping its column range.
        void reset_spans()
        {
            last_x       = empty_last_x;
            cover_ptr    = covers;
            span_ptr     = spans;
            spans[0].len = 0; // sentinel: can never be extended
        }

        /// One pixel with its own cover.
        void add_cell(int x, unsigned cover)
        {
            *cover_ptr = cover_type(cover);
            if(x == last_x + 1 && span_ptr->len > 0 && span_ptr->len < coord_max) { ++span_ptr->len; }
            else
            {
                ++span_ptr;
                span_ptr->covers = cover_ptr;
                span_ptr->x      = x;
                span_ptr->len    = 1;
            }
            last_x = x;
            ++cover_ptr;
        }

        /// len pixels sharing one cover.
        void add_span(int x, unsigned len, unsigned cover)
        {
            if(len == 0) return;
            long long last = static_cast<long long>(x) + len - 1;
            if(last > empty_last_x - 2) last = empty_last_x - 2; // no column is that far out
            if(last < x) return;
            int start = x;
            int count = int(last - x + 1);

            if(start == last_x + 1 && span_ptr->len < 0 && *span_ptr->covers == cover_type(cover))
            {
                int room      = coord_max + span_ptr->len; // pixels the span can still take
                int take      = count < room ? count : room;
                span_ptr->len = coord_type(span_ptr->len - take);
                start += take;
                count -= take;
            }
            while(count > 0)
            {
                int piece  = count < coord_max ? count : coord_max;
                *cover_ptr = cover_type(cover);
                ++span_ptr;
                span_ptr->covers = cover_ptr;
                span_ptr->x      = start;
                span_ptr->len    = coord_type(-piece);
                ++cover_ptr;
                start += piece;
                count -= piece;
            }
            last_x = start - 1;
        }

        /// Sets the pixel row the spans belong to.
        void set_y(int y) { y_ = y; }
        /// The pixel row.
        int y() const { return y_; }

        /// Spans in the row.
        unsigned span_count() const { return unsigned(span_ptr - spans); }
        /// The first span.
        const_iterator begin() const { return spans + 1; }
        /// One past the last span.
        const_iterator end() const { return span_ptr + 1; }

    private:
        static constexpr int coord_max = std::numeric_limits<coord_type>::max();
        // Far beyond any real column, so no pixel is adjacent to an empty row.
        static constexpr int empty_last_x = 0x7FFFFFF0;

        unsigned span_capacity = 0;            // entries in both arrays
        int last_x             = empty_last_x; // last pixel added to the current row
        int y_                 = 0;
        cover_type* covers     = nullptr;
        cover_type* cover_ptr  = nullptr; // next free cover
        span* spans            = nullptr; // spans[0] is the sentinel
        span* span_ptr         = nullptr; // last span in use
    };
}

#endif
