// Image patterns: a span generator that colours each pixel from an image
// source seen through an affine transform, with nearest, bilinear or
// bicubic filtering and an extend mode at the image's edges.
//
// Coordinates: the transform maps image space to the buffer's pixel space.
// Source pixel (i, j) covers [i, i + 1) x [j, j + 1) of image space, its
// centre at (i + 0.5, j + 0.5); the generator maps each destination pixel
// centre back into image space and samples there:
// - nearest takes the pixel that contains the point;
// - bilinear weighs the four pixel centres around it by the tent function;
// - bicubic weighs sixteen by the cubic convolution kernel with a = -0.5
//   (Catmull-Rom), whose overshoot is clamped to a valid premultiplied colour.
// Filters weigh premultiplied colours, so a transparent pixel adds no colour
// to its neighbours; the result is handed on as a straight colour.
//
// Every index is brought inside the source by the extend mode before a
// read (pad: clamped to the edge; repeat: modulo the size; reflect: modulo
// twice the size, mirrored; none: a sample outside is transparent), for any
// transform. A singular or non-finite transform, an empty image, and points
// whose image coordinates are not a number paint nothing (transparent).
#ifndef TUK_SPAN_IMAGE_H
#define TUK_SPAN_IMAGE_H

#include "tuk_color_rgba.h"
#include "tuk_image_source.h"
#include "tuk_paint_extend.h"
#include "tuk_trans_affine.h"

#include <cmath>
#include <cstdint>

namespace tuk
{
    /// How an image is sampled between its pixels.
    enum class image_filter
    {
        nearest,  ///< the pixel containing the point
        bilinear, ///< the 2 x 2 pixels around the point, weighed by distance
        bicubic   ///< the 4 x 4 pixels around the point, cubic convolution (a = -0.5)
    };

    namespace detail
    {
        // Filter weights are fixed point with 12 fractional bits: fine
        // enough that quantising them moves a sample by well under a level,
        // and two of them times a 16-bit channel fit 64 bits many times over.
        constexpr int weight_bits = 12;
        constexpr int weight_one  = 1 << weight_bits;

        // An index beyond this is never represented as an integer: far
        // enough that any neighbour offset stays exact in 64 bits.
        constexpr double index_limit = 4611686018427387904.0; // 2^62

        // The position of a sample along one axis, brought inside 0..size-1
        // by the extend mode, or -1 for a transparent sample (none, outside).
        template <extend_mode Extend> inline long long wrap_index(long long i, long long size)
        {
            if(i >= 0 && i < size) return i;
            switch(Extend)
            {
                case extend_mode::pad: return i < 0 ? 0 : size - 1;
                case extend_mode::repeat:
                {
                    const long long m = i % size;
                    return m < 0 ? m + size : m;
                }
                case extend_mode::reflect:
                {
                    const long long period = 2 * size;
                    long long m            = i % period;
                    if(m < 0) m += period;
                    return m < size ? m : period - 1 - m;
                }
                default: return -1;
            }
        }

        // floor(v) as an integer, or false for NaN. Far outside the image
        // only the side matters for pad and none; repeat and reflect have
        // no phase left at such distances and take 0.
        template <extend_mode Extend> inline bool floor_index(double v, long long* i)
        {
            if(std::isnan(v)) return false;
            const double f = std::floor(v);
            if(f > -index_limit && f < index_limit)
            {
                *i = static_cast<long long>(f);
                return true;
            }
            if(Extend == extend_mode::repeat || Extend == extend_mode::reflect)
                *i = 0;
            else
                *i = f < 0.0 ? -static_cast<long long>(index_limit) : static_cast<long long>(index_limit);
            return true;
        }

        // Cubic convolution weights (a = -0.5) of the four taps at distances
        // 1 + f, f, 1 - f, 2 - f, in fixed point summing to exactly one.
        inline void cubic_weights(double f, int* w)
        {
            const double a  = -0.5;
            const double d0 = 1.0 + f, d1 = f, d3 = 2.0 - f; // the tap at 1 - f takes the remainder
            const double k0 = ((a * d0 - 5.0 * a) * d0 + 8.0 * a) * d0 - 4.0 * a;
            const double k1 = ((a + 2.0) * d1 - (a + 3.0)) * d1 * d1 + 1.0;
            const double k3 = ((a * d3 - 5.0 * a) * d3 + 8.0 * a) * d3 - 4.0 * a;
            w[0]            = static_cast<int>(std::floor(k0 * weight_one + 0.5));
            w[1]            = static_cast<int>(std::floor(k1 * weight_one + 0.5));
            w[3]            = static_cast<int>(std::floor(k3 * weight_one + 0.5));
            w[2]            = weight_one - w[0] - w[1] - w[3];
        }
    }

    /// Colours the pixels of a span from an image Source (image_source_rgba32, _rgb24, _gray8).
    template <class Source> class span_image
    {
    public:
        /// The colour written: straight rgba8.
        using color_type = rgba8;

        /// Samples src (which must outlive the generator) placed by mtx (image
        /// space to pixel space) with filter, extended by extend.
        span_image(const Source& src, const trans_affine& mtx = trans_affine(),
                   image_filter filter = image_filter::bilinear, extend_mode extend = extend_mode::pad) :
                m_source(&src),
                m_filter(filter), m_extend(extend)
        {
            transform(mtx);
        }

        /// Sets the transform from image space to pixel space; a singular or non-finite one paints nothing.
        void transform(const trans_affine& mtx)
        {
            const double det = mtx.a * mtx.d - mtx.b * mtx.c;
            m_inverse        = mtx;
            m_inverse.invert();
            m_valid = std::isfinite(det) && (det < 0.0 || det > 0.0) && std::isfinite(m_inverse.a) &&
                      std::isfinite(m_inverse.b) && std::isfinite(m_inverse.c) &&
                      std::isfinite(m_inverse.d) && std::isfinite(m_inverse.e) && std::isfinite(m_inverse.f);
        }
        /// Sets the filter.
        void filter(image_filter f) { m_filter = f; }
        /// The filter.
        image_filter filter() const { return m_filter; }
        /// Sets the extend mode.
        void extend(extend_mode e) { m_extend = e; }
        /// The extend mode.
        extend_mode extend() const { return m_extend; }

        /// Writes the colours of pixels x .. x + len - 1 of row y.
        void generate(color_type* span, int x, int y, unsigned len)
        {
            if(!m_valid || m_source->width() == 0 || m_source->height() == 0)
            {
                for(unsigned i = 0; i < len; ++i) span[i] = color_type(0, 0, 0, 0);
                return;
            }
            switch(m_extend)
            {
                case extend_mode::pad: generate_filtered<extend_mode::pad>(span, x, y, len); break;
                case extend_mode::repeat: generate_filtered<extend_mode::repeat>(span, x, y, len); break;
                case extend_mode::reflect: generate_filtered<extend_mode::reflect>(span, x, y, len); break;
                default: generate_filtered<extend_mode::none>(span, x, y, len); break;
            }
        }

    private:
        template <extend_mode Extend> void generate_filtered(color_type* span, int x, int y, unsigned len)
        {
            switch(m_filter)
            {
                case image_filter::nearest: generate_nearest<Extend>(span, x, y, len); break;
                case image_filter::bicubic: generate_bicubic<Extend>(span, x, y, len); break;
                default: generate_bilinear<Extend>(span, x, y, len); break;
            }
        }

        // The image-space point of the first pixel's centre.
        void start(int x, int y, double* u, double* v) const
        {
            const double px = double(x) + 0.5, py = double(y) + 0.5;
            const double ax = m_inverse.a * px, cy = m_inverse.c * py;
            const double bx = m_inverse.b * px, dy = m_inverse.d * py;
            *u = ax + cy + m_inverse.e;
            *v = bx + dy + m_inverse.f;
        }

        template <extend_mode Extend> void generate_nearest(color_type* span, int x, int y, unsigned len)
        {
            const long long w = m_source->width(), h = m_source->height();
            double u, v;
            start(x, y, &u, &v);
            for(unsigned i = 0; i < len; ++i, u += m_inverse.a, v += m_inverse.b)
            {
                long long ix, iy;
                span[i] = color_type(0, 0, 0, 0);
                if(!detail::floor_index<Extend>(u, &ix) || !detail::floor_index<Extend>(v, &iy)) continue;
                ix = detail::wrap_index<Extend>(ix, w);
                iy = detail::wrap_index<Extend>(iy, h);
                if(ix < 0 || iy < 0) continue;
                span[i] = m_source->pixel(int(ix), int(iy));
            }
        }

        // The straight colour of premultiplied sums whose full opacity is
        // 65025 * scale; colours are clamped to their opacity.
        static color_type resolve(std::int64_t r, std::int64_t g, std::int64_t b, std::int64_t a,
                                  std::int64_t scale)
        {
            const std::int64_t full = 65025 * scale;
            if(a <= 0) return color_type(0, 0, 0, 0);
            if(a > full) a = full;
            r                             = r < 0 ? 0 : (r > a ? a : r);
            g                             = g < 0 ? 0 : (g > a ? a : g);
            b                             = b < 0 ? 0 : (b > a ? a : b);
            const std::int64_t alpha_unit = 255 * scale; // one level of opacity
            const unsigned out_a          = unsigned((a + alpha_unit / 2) / alpha_unit);
            if(out_a == 0) return color_type(0, 0, 0, 0);
            if(a == full)
                return color_type(unsigned((r + alpha_unit / 2) / alpha_unit),
                                  unsigned((g + alpha_unit / 2) / alpha_unit),
                                  unsigned((b + alpha_unit / 2) / alpha_unit), 255);
            // colour = 255 * channel / opacity, rounded
            return color_type(unsigned((r * 255 + a / 2) / a), unsigned((g * 255 + a / 2) / a),
                              unsigned((b * 255 + a / 2) / a), out_a);
        }

        template <extend_mode Extend> void generate_bilinear(color_type* span, int x, int y, unsigned len)
        {
            using detail::weight_one;
            const long long w = m_source->width(), h = m_source->height();
            double u, v;
            start(x, y, &u, &v);
            for(unsigned i = 0; i < len; ++i, u += m_inverse.a, v += m_inverse.b)
            {
                span[i] = color_type(0, 0, 0, 0);
                // Pixel centres lie at half-integers: sample between the
                // centres at floor(u - 0.5) and the next.
                const double su = u - 0.5, sv = v - 0.5;
                long long ix, iy;
                if(!detail::floor_index<Extend>(su, &ix) || !detail::floor_index<Extend>(sv, &iy)) continue;
                const int fx = weight_of(su), fy = weight_of(sv);
                const long long xs[2]    = {detail::wrap_index<Extend>(ix, w),
                                            detail::wrap_index<Extend>(ix + 1, w)};
                const long long ys[2]    = {detail::wrap_index<Extend>(iy, h),
                                            detail::wrap_index<Extend>(iy + 1, h)};
                const std::int64_t wx[2] = {weight_one - fx, fx};
                const std::int64_t wy[2] = {weight_one - fy, fy};
                std::int64_t r = 0, g = 0, b = 0, a = 0;
                for(int row = 0; row < 2; ++row)
                {
                    if(ys[row] < 0 || wy[row] == 0) continue;
                    for(int col = 0; col < 2; ++col)
                    {
                        if(xs[col] < 0 || wx[col] == 0) continue;
                        const premultiplied_pixel p = m_source->premultiplied(int(xs[col]), int(ys[row]));
                        const std::int64_t k        = wx[col] * wy[row];
                        r += k * p.r;
                        g += k * p.g;
                        b += k * p.b;
                        a += k * p.a;
                    }
                }
                span[i] = resolve(r, g, b, a, std::int64_t(weight_one) * weight_one);
            }
        }

        template <extend_mode Extend> void generate_bicubic(color_type* span, int x, int y, unsigned len)
        {
            using detail::weight_one;
            const long long w = m_source->width(), h = m_source->height();
            double u, v;
            start(x, y, &u, &v);
            for(unsigned i = 0; i < len; ++i, u += m_inverse.a, v += m_inverse.b)
            {
                span[i]         = color_type(0, 0, 0, 0);
                const double su = u - 0.5, sv = v - 0.5;
                long long ix, iy;
                if(!detail::floor_index<Extend>(su, &ix) || !detail::floor_index<Extend>(sv, &iy)) continue;
                int wx[4], wy[4];
                detail::cubic_weights(fraction(su), wx);
                detail::cubic_weights(fraction(sv), wy);
                long long xs[4], ys[4];
                for(int k = 0; k < 4; ++k)
                {
                    xs[k] = detail::wrap_index<Extend>(ix - 1 + k, w);
                    ys[k] = detail::wrap_index<Extend>(iy - 1 + k, h);
                }
                std::int64_t r = 0, g = 0, b = 0, a = 0;
                for(int row = 0; row < 4; ++row)
                {
                    if(ys[row] < 0 || wy[row] == 0) continue;
                    std::int64_t rr = 0, rg = 0, rb = 0, ra = 0; // one row, weighed along x
                    for(int col = 0; col < 4; ++col)
                    {
                        if(xs[col] < 0 || wx[col] == 0) continue;
                        const premultiplied_pixel p = m_source->premultiplied(int(xs[col]), int(ys[row]));
                        rr += std::int64_t(wx[col]) * p.r;
                        rg += std::int64_t(wx[col]) * p.g;
                        rb += std::int64_t(wx[col]) * p.b;
                        ra += std::int64_t(wx[col]) * p.a;
                    }
                    r += rr * wy[row];
                    g += rg * wy[row];
                    b += rb * wy[row];
                    a += ra * wy[row];
                }
                span[i] = resolve(r, g, b, a, std::int64_t(weight_one) * weight_one);
            }
        }

        // The fraction of v above its floor (v is not NaN here; far values give 0).
        static double fraction(double v)
        {
            const double f = v - std::floor(v);
            return f >= 0.0 && f < 1.0 ? f : 0.0;
        }
        // The fraction as a weight 0..weight_one.
        static int weight_of(double v)
        {
            return static_cast<int>(std::floor(fraction(v) * detail::weight_one + 0.5));
        }

        const Source* m_source; // not owned
        trans_affine m_inverse; // pixel space to image space
        image_filter m_filter;
        extend_mode m_extend;
        bool m_valid = false;
    };
}

#endif
