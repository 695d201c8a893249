// Support code of the paint tests: a pixel format that records the colour and
// cover each pixel last received, reference colours of gradient stops in
// double precision, and colour comparisons by level.
#ifndef TUK_TEST_PAINT_UTIL_H
#define TUK_TEST_PAINT_UTIL_H

#include "tuk_color_rgba.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace paint_test
{
    // What the paint renderer hands the pixel layer, per pixel: the last
    // colour and cover, and a note of any write outside the buffer.
    class colour_recorder
    {
    public:
        using color_type = tuk::rgba8;
        using cover_type = unsigned char;

        colour_recorder(unsigned w, unsigned h) :
                m_w(w), m_h(h), m_colour(size_t(w) * h), m_cover(size_t(w) * h, 0)
        {
        }

        unsigned width() const { return m_w; }
        unsigned height() const { return m_h; }

        void copy_run(int x, int y, unsigned len, const color_type& c)
        {
            for(unsigned i = 0; i < len; ++i) put(x + int(i), y, c, 255);
        }
        void blend_run(int x, int y, unsigned len, const color_type& c, unsigned char cover)
        {
            for(unsigned i = 0; i < len; ++i) put(x + int(i), y, c, cover);
        }
        void blend_span(int x, int y, unsigned len, const color_type& c, const unsigned char* covers)
        {
            for(unsigned i = 0; i < len; ++i) put(x + int(i), y, c, covers[i]);
        }
        void blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const cover_type* covers,
                               cover_type cover)
        {
            for(unsigned i = 0; i < len; ++i) put(x + int(i), y, colors[i], covers ? covers[i] : cover);
        }

        const tuk::rgba8& colour(unsigned x, unsigned y) const { return m_colour[size_t(y) * m_w + x]; }
        unsigned cover(unsigned x, unsigned y) const { return m_cover[size_t(y) * m_w + x]; }
        const std::string& problem() const { return m_problem; }

    private:
        void put(int x, int y, const color_type& c, unsigned cover)
        {
            if(x < 0 || y < 0 || unsigned(x) >= m_w || unsigned(y) >= m_h)
            {
                m_problem = "write outside the buffer";
                return;
            }
            m_colour[size_t(y) * m_w + unsigned(x)] = c;
            m_cover[size_t(y) * m_w + unsigned(x)]  = cover;
        }

        unsigned m_w, m_h;
        std::vector<tuk::rgba8> m_colour;
        std::vector<unsigned> m_cover;
        std::string m_problem;
    };

    // A colour in double precision, 0..1 straight.
    struct colour_d
    {
        double r, g, b, a;
    };

    struct stop_d
    {
        double offset;
        colour_d colour;
    };

    inline double srgb_to_linear(double v)
    {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    inline double linear_to_srgb(double v)
    {
        return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    }

    // The colour of sorted stops at t in 0..1, mixed premultiplied (in
    // linear light when asked), as SVG and the compositing model define it.
    inline colour_d stops_at(const std::vector<stop_d>& stops, double t, bool linear = false)
    {
        size_t next = 0;
        while(next < stops.size() && stops[next].offset <= t) ++next;
        auto pm = [&](const colour_d& c)
        {
            colour_d l = c;
            if(linear)
            {
                l.r = srgb_to_linear(c.r);
                l.g = srgb_to_linear(c.g);
                l.b = srgb_to_linear(c.b);
            }
            return colour_d{l.r * c.a, l.g * c.a, l.b * c.a, c.a};
        };
        colour_d p;
        if(next == 0)
            p = pm(stops.front().colour);
        else if(next == stops.size())
            p = pm(stops.back().colour);
        else
        {
            const stop_d& s0 = stops[next - 1];
            const stop_d& s1 = stops[next];
            const double w   = (t - s0.offset) / (s1.offset - s0.offset);
            colour_d a = pm(s0.colour), b = pm(s1.colour);
            p = {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w, a.a + (b.a - a.a) * w};
        }
        if(p.a <= 0) return {0, 0, 0, 0};
        colour_d s{p.r / p.a, p.g / p.a, p.b / p.a, p.a};
        if(linear)
        {
            s.r = linear_to_srgb(s.r);
            s.g = linear_to_srgb(s.g);
            s.b = linear_to_srgb(s.b);
        }
        return s;
    }

    // The largest difference in levels between an 8-bit colour and an exact
    // one; colour channels count only where the exact opacity is at least
    // min_alpha (below it a straight colour means little).
    inline double level_error(const tuk::rgba8& got, const colour_d& want, double min_alpha = 0.0)
    {
        double e = std::fabs(got.a - want.a * 255.0);
        if(want.a * 255.0 >= min_alpha && want.a > 0)
        {
            e = std::fmax(e, std::fabs(got.r - want.r * 255.0));
            e = std::fmax(e, std::fabs(got.g - want.g * 255.0));
            e = std::fmax(e, std::fabs(got.b - want.b * 255.0));
        }
        return e;
    }

    inline std::string describe(const tuk::rgba8& c)
    {
        return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
               std::to_string(c.a) + ")";
    }
    inline std::string describe(const colour_d& c)
    {
        return "(" + std::to_string(c.r * 255) + ", " + std::to_string(c.g * 255) + ", " +
               std::to_string(c.b * 255) + ", " + std::to_string(c.a * 255) + ")";
    }
}

#endif
