// Building a gradient's colour table from its stops.
#include "tuk_gradient_lut.h"

#include "tuk_math.h"

namespace tuk
{
    namespace
    {
        // The sRGB transfer functions, as the sRGB standard defines them.
        double srgb_to_linear(double v)
        {
            if(v <= 0.04045) return v / 12.92;
            return math::pow((v + 0.055) / 1.055, 2.4);
        }
        double linear_to_srgb(double v)
        {
            if(v <= 0.0031308) return v * 12.92;
            return 1.055 * math::pow(v, 1.0 / 2.4) - 0.055;
        }

        double clamp01(double v)
        {
            if(!(v > 0.0)) return 0.0; // also NaN
            return v < 1.0 ? v : 1.0;
        }

        unsigned short to_entry(double v) { return (unsigned short)(unsigned)(clamp01(v) * 65280.0 + 0.5); }

        // A stop's colour premultiplied, in the space colours are mixed in.
        struct premultiplied
        {
            double r, g, b, a;
        };
        premultiplied premultiply(const rgba_d& c, bool linear)
        {
            double r = clamp01(c.r), g = clamp01(c.g), b = clamp01(c.b), a = clamp01(c.a);
            if(linear)
            {
                r = srgb_to_linear(r);
                g = srgb_to_linear(g);
                b = srgb_to_linear(b);
            }
            return {r * a, g * a, b * a, a};
        }

        gradient_lut::entry unpremultiply(const premultiplied& p, bool linear)
        {
            if(!(p.a > 0.0)) return {0, 0, 0, 0};
            double r = p.r / p.a, g = p.g / p.a, b = p.b / p.a;
            if(linear)
            {
                r = linear_to_srgb(clamp01(r));
                g = linear_to_srgb(clamp01(g));
                b = linear_to_srgb(clamp01(b));
            }
            return {to_entry(r), to_entry(g), to_entry(b), to_entry(p.a)};
        }
    }

    void gradient_lut::remove_all()
    {
        m_stops.clear();
        m_stop_count_built = 0;
    }

    void gradient_lut::add_color(double offset, const rgba_d& c)
    {
        double o = clamp01(offset);
        if(m_stops.size() && o < m_stops[m_stops.size() - 1].offset) o = m_stops[m_stops.size() - 1].offset;
        m_stops.push_back(stop{o, c});
    }

    void gradient_lut::build()
    {
        const unsigned n   = m_stops.size();
        m_stop_count_built = n;
        if(n == 0) return;
        m_table.allocate(size, 0);
        m_colors.allocate(size, 0);
        const bool linear = m_linear_light;
        m_first           = unpremultiply(premultiply(m_stops[0].color, linear), linear);
        m_last            = unpremultiply(premultiply(m_stops[n - 1].color, linear), linear);

        // Walk the entries and the stops together. Entry i lies in the segment
        // from the last stop whose offset is <= t to the next one; at a hard
        // edge (equal offsets) that is the later stop, as SVG wants.
        unsigned next = 0; // first stop with offset > t
        for(unsigned i = 0; i < size; ++i)
        {
            const double t = double(i) / double(size - 1);
            while(next < n && m_stops[next].offset <= t) ++next;
            premultiplied p;
            if(next == 0)
                p = premultiply(m_stops[0].color, linear);
            else if(next == n)
                p = premultiply(m_stops[n - 1].color, linear);
            else
            {
                const stop& s0        = m_stops[next - 1];
                const stop& s1        = m_stops[next];
                const double w        = (t - s0.offset) / (s1.offset - s0.offset); // s1 > s0 here
                const premultiplied a = premultiply(s0.color, linear);
                const premultiplied b = premultiply(s1.color, linear);
                p                     = {a.r + (b.r - a.r) * w, a.g + (b.g - a.g) * w, a.b + (b.b - a.b) * w,
                                         a.a + (b.a - a.a) * w};
            }
            m_table[i]     = unpremultiply(p, linear);
            const entry& e = m_table[i];
            m_colors.data()[i] =
                rgba8((e.r + 128u) >> 8, (e.g + 128u) >> 8, (e.b + 128u) >> 8, (e.a + 128u) >> 8);
        }
    }
}
