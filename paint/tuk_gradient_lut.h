/// \file
/// The colour table of a gradient: colour stops along the gradient's
/// parameter t (0 at its start, 1 at its end) turned once into a table of
/// gradient_lut::size colours, which the gradient span generators read per
/// pixel. Colours are interpolated between stops in premultiplied form (so a
/// transparent stop does not darken its neighbour), optionally in linear
/// light, and stored as straight colours in 1/256 of a level so that a
/// generator can round them or dither them to 8 bits.
#ifndef TUK_GRADIENT_LUT_H
#define TUK_GRADIENT_LUT_H

#include "tuk_color_rgba.h"
#include "tuk_pod_array.h"

namespace tuk
{
    /// Colour stops of a gradient and the table of colours built from them.
    ///
    /// Stops follow SVG: an offset is clamped to 0..1, and an offset below an
    /// earlier stop's is raised to it, so stops are taken in the order added;
    /// two stops at one offset make a hard edge there (the earlier colour
    /// below it, the later one from it on). No stop: the gradient paints
    /// nothing; one stop: its colour everywhere.
    class gradient_lut
    {
    public:
        /// Entries of the table; entry i is the colour at t = i / (size - 1).
        static constexpr unsigned size = 4096;

        /// One entry: straight channels times 256, 0 to 65280 (255 * 256).
        struct entry
        {
            unsigned short r; ///< red times 256
            unsigned short g; ///< green times 256
            unsigned short b; ///< blue times 256
            unsigned short a; ///< opacity times 256
        };

        /// A table without stops: it has no colours until stops are added and built.
        gradient_lut()                               = default;
        gradient_lut(const gradient_lut&)            = delete;
        gradient_lut& operator=(const gradient_lut&) = delete;

        /// Removes every stop; the table is rebuilt by build().
        void remove_all();
        /// Adds a stop of colour c (straight, 0..1 each) at offset (0..1; see the class note).
        void add_color(double offset, const rgba_d& c);
        /// Interpolates in linear light (sRGB decoded, mixed, encoded again) when on; off by default.
        void linear_light(bool on) { m_linear_light = on; }
        /// Whether colours are interpolated in linear light.
        bool linear_light() const { return m_linear_light; }
        /// Builds the table from the stops; call it after changing them and before drawing.
        void build();

        /// Stops added.
        unsigned stop_count() const { return m_stops.size(); }
        /// The table after build(): size entries, or nullptr when there is no stop.
        const entry* table() const { return m_stop_count_built ? m_table.data() : nullptr; }
        /// The same table rounded to 8-bit straight colours (the colours drawn without dither).
        const rgba8* colors() const { return m_stop_count_built ? m_colors.data() : nullptr; }
        /// The colour of the last stop, as the table stores it (for degenerate gradients).
        const entry& last() const { return m_last; }
        /// The colour of the first stop, as the table stores it.
        const entry& first() const { return m_first; }

    private:
        struct stop
        {
            double offset; // 0..1, not below the stop before
            rgba_d color;  // straight
        };

        pod_vector<stop> m_stops;
        pod_array<entry> m_table;        // size entries once built
        pod_array<rgba8> m_colors;       // m_table rounded, size entries
        entry m_first{0, 0, 0, 0};       // first stop as stored
        entry m_last{0, 0, 0, 0};        // last stop as stored
        unsigned m_stop_count_built = 0; // stops the table was built from
        bool m_linear_light         = false;
    };
}

#endif
