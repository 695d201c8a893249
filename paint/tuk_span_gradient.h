/// \file
/// Gradient paints: span generators that colour each pixel from a
/// gradient_lut through the gradient's parameter t at the pixel's centre.
///
/// Coordinates: a gradient is defined in its own space (the gradient_linear,
/// gradient_radial and gradient_conic shapes below); the transform handed to
/// span_gradient maps that space to the pixel space of the buffer, where
/// pixel (x, y) has its centre at (x + 0.5, y + 0.5). The generator inverts
/// it once and steps through gradient space by the inverse's columns, so a
/// pixel costs additions, the shape's formula and a table lookup.
///
/// Degenerate input paints what SVG says: a linear gradient of zero length
/// and a radial one whose end circle has zero radius paint the last stop's
/// colour; a radial gradient of two identical circles, a negative radius,
/// non-finite parameters or a singular transform paint nothing.
#ifndef TUK_SPAN_GRADIENT_H
#define TUK_SPAN_GRADIENT_H

#include "tuk_color_rgba.h"
#include "tuk_gradient_lut.h"
#include "tuk_math.h"
#include "tuk_paint_extend.h"
#include "tuk_trans_affine.h"

#include <cmath>
#include <type_traits>

namespace tuk
{
    namespace detail
    {
        // Exactly zero, written without == so that headers stay quiet under -Wfloat-equal.
        inline bool is_zero(double v)
        {
            return !(v < 0.0) && !(v > 0.0);
        } // NaN too: callers pass finite values
    }

    /// What a gradient shape paints as a whole once its parameters are known.
    enum class gradient_coverage
    {
        normal,     ///< colours by t per pixel
        last_color, ///< one colour, the last stop's (a zero-length gradient)
        nothing     ///< transparent everywhere (invalid or empty gradient)
    };

    /// A linear gradient from (x1, y1), t = 0, to (x2, y2), t = 1: t is the
    /// position of the point projected onto that line.
    struct gradient_linear
    {
        double x1 = 0.0; ///< start point, x
        double y1 = 0.0; ///< start point, y
        double x2 = 1.0; ///< end point, x
        double y2 = 0.0; ///< end point, y

        /// A gradient of zero length at the origin.
        gradient_linear() = default;
        /// From (x1_, y1_) to (x2_, y2_).
        gradient_linear(double x1_, double y1_, double x2_, double y2_) : x1(x1_), y1(y1_), x2(x2_), y2(y2_)
        {
        }

        /// Precomputes the projection; a zero length paints the last colour.
        gradient_coverage prepare();

        /// t at (x, y) of gradient space; always defined.
        bool parameter(double x, double y, double* t) const;

        /// How much t grows over the step (dx, dy) of gradient space (t is affine).
        double step(double dx, double dy) const;

    private:
        double kx = 0.0, ky = 0.0; // direction over squared length
    };

    /// A radial gradient between two circles, as SVG and Canvas define it:
    /// the start (focal) circle (fx, fy, fr) at t = 0 and the end circle
    /// (cx, cy, r) at t = 1 span the circles of centre and radius
    /// interpolated in t; a point takes the largest t whose circle, of
    /// radius >= 0, passes through it. Where no such circle exists (outside
    /// the cone when the focal circle reaches outside the end circle) the
    /// gradient is transparent.
    struct gradient_radial
    {
        double cx = 0.0; ///< end circle centre, x
        double cy = 0.0; ///< end circle centre, y
        double r  = 1.0; ///< end circle radius
        double fx = 0.0; ///< start (focal) circle centre, x
        double fy = 0.0; ///< start (focal) circle centre, y
        double fr = 0.0; ///< start (focal) circle radius

        /// A gradient of zero radius at the origin.
        gradient_radial() = default;
        /// End circle (cx_, cy_, r_) with the focal point (fx_, fy_) and focal radius fr_.
        gradient_radial(double cx_, double cy_, double r_, double fx_, double fy_, double fr_ = 0.0) :
                cx(cx_), cy(cy_), r(r_), fx(fx_), fy(fy_), fr(fr_)
        {
        }

        /// Precomputes the quadratic's constant parts.
        gradient_coverage prepare();

        /// t at (x, y) of gradient space; false where no circle passes through the point.
        bool parameter(double x, double y, double* t) const;

    private:
        double cdx = 0.0, cdy = 0.0, dr = 0.0; // end circle minus start circle
        double a = 0.0, inv_a = 0.0;           // |cd|^2 - dr^2 and its inverse
        double fr_dr = 0.0, fr2 = 0.0;         // fr dr and fr^2, the same for every point
        bool linear = false;                   // a is zero: one root
    };

    /// A conic (sweep) gradient around (cx, cy): t grows from 0 to 1 with
    /// the angle from the direction angle (radians, from +x towards +y).
    struct gradient_conic
    {
        double cx    = 0.0; ///< centre, x
        double cy    = 0.0; ///< centre, y
        double angle = 0.0; ///< direction of t = 0, in radians

        /// A sweep around the origin, starting along the x axis.
        gradient_conic() = default;
        /// Around (cx_, cy_), starting in direction angle_.
        gradient_conic(double cx_, double cy_, double angle_ = 0.0) : cx(cx_), cy(cy_), angle(angle_) {}

        /// Precomputes the start as a fraction of a turn.
        gradient_coverage prepare()
        {
            if(!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(angle))
                return gradient_coverage::nothing;
            const double turns = angle / two_pi;
            start              = turns - std::floor(turns);
            return gradient_coverage::normal;
        }

        /// t at (x, y) of gradient space, 0 <= t < 1.
        bool parameter(double x, double y, double* t) const
        {
            const double turns = math::atan2(y - cy, x - cx) / two_pi - start;
            double v           = turns - std::floor(turns);
            if(v >= 1.0) v = 0.0; // a tiny negative turns rounds up to 1
            *t = v;
            return true;
        }

        /// The direction of t = 0 as a fraction of a turn, 0 <= start < 1, once prepared.
        double start_turns() const { return start; }

    private:
        static constexpr double two_pi = 6.283185307179586476925286766559;
        double start                   = 0.0; // direction of t = 0 in turns, 0..1
    };

    namespace detail
    {
        // A gradient's walk along a row: the point in gradient space of the
        // next pixel (gx, gy) and its step (dx, dy); for the linear shape t
        // (or, pad without dither, the table position) of the next pixel.
        struct gradient_walk
        {
            double gx, gy, dx, dy, t;
            bool started; // t set (linear)
        };
        // Table index of a transparent pixel (outside a radial cone, or t
        // not a number).
        constexpr unsigned short gradient_transparent = 0xffff;

        // The rows of the library's shapes, compiled inside the library
        // (tuk_paint_arithmetic.cpp) as one call per row or chunk: n pixels
        // from the walk w (which moves on by n), their colours from the
        // table colors into span, or with colors null their table indices
        // into index. The arithmetic is that of parameter() and index_of()
        // at each pixel, so the colours are the same.
        void gradient_row(const gradient_linear& shape, extend_mode extend, gradient_walk* w, unsigned n,
                          const rgba8* colors, rgba8* span, unsigned short* index);
        void gradient_row(const gradient_radial& shape, extend_mode extend, gradient_walk* w, unsigned n,
                          const rgba8* colors, rgba8* span, unsigned short* index);
        void gradient_row(const gradient_conic& shape, extend_mode extend, gradient_walk* w, unsigned n,
                          const rgba8* colors, rgba8* span, unsigned short* index);

        // t brought into 0..1 by the extend mode (none acts as pad), then
        // the index of the colour table's entry nearest to it.
        unsigned gradient_index(extend_mode extend, double t);

        // Whether Shape is one of the library's, whose rows are computed out of line.
        template <class Shape>
        constexpr bool library_gradient =
            std::is_same<Shape, gradient_linear>::value || std::is_same<Shape, gradient_radial>::value ||
            std::is_same<Shape, gradient_conic>::value;
    }

    /// Colours the pixels of a span from a gradient shape and its colour table.
    template <class Shape> class span_gradient
    {
    public:
        /// The colour written: straight rgba8.
        using color_type = rgba8;

        /// A gradient of shape with colours from lut (which must outlive the
        /// generator and be built), mapped to pixels by mtx (gradient space to
        /// pixel space), extended by extend, dithered when dither is on.
        span_gradient(const Shape& shape, const gradient_lut& lut, const trans_affine& mtx = trans_affine(),
                      extend_mode extend = extend_mode::pad, bool dither = false) :
                m_shape(shape),
                m_lut(&lut), m_extend(extend), m_dither(dither)
        {
            transform(mtx);
        }

        /// Replaces the shape.
        void shape(const Shape& s)
        {
            m_shape    = s;
            m_coverage = m_valid_transform ? m_shape.prepare() : gradient_coverage::nothing;
        }
        /// The shape.
        const Shape& shape() const { return m_shape; }
        /// Sets the transform from gradient space to pixel space; a singular or non-finite one paints nothing.
        void transform(const trans_affine& mtx)
        {
            const double det = detail::product_difference(mtx.a, mtx.d, mtx.b, mtx.c);
            m_inverse        = mtx;
            m_inverse.invert();
            m_valid_transform = std::isfinite(det) && !detail::is_zero(det) && std::isfinite(m_inverse.a) &&
                                std::isfinite(m_inverse.b) && std::isfinite(m_inverse.c) &&
                                std::isfinite(m_inverse.d) && std::isfinite(m_inverse.e) &&
                                std::isfinite(m_inverse.f);
            m_coverage = m_valid_transform ? m_shape.prepare() : gradient_coverage::nothing;
        }
        /// Sets the extend mode (none acts as pad).
        void extend(extend_mode e) { m_extend = e; }
        /// The extend mode.
        extend_mode extend() const { return m_extend; }
        /// Turns the 4 x 4 ordered dither on or off.
        void dither(bool on) { m_dither = on; }
        /// Whether the colours are dithered.
        bool dither() const { return m_dither; }
        /// What the gradient paints as a whole.
        gradient_coverage coverage() const { return m_coverage; }

        /// Writes the colours of pixels x .. x + len - 1 of row y.
        void generate(color_type* span, int x, int y, unsigned len)
        {
            const gradient_lut::entry* table = m_lut->table();
            if(!table || m_coverage == gradient_coverage::nothing)
            {
                for(unsigned i = 0; i < len; ++i) span[i] = color_type(0, 0, 0, 0);
                return;
            }
            if(m_coverage == gradient_coverage::last_color)
            {
                const gradient_lut::entry& e = m_lut->last();
                for(unsigned i = 0; i < len; ++i, ++x) span[i] = output(e, x, y);
                return;
            }
            if constexpr(detail::library_gradient<Shape>)
                generate_row(span, x, y, len);
            else if(m_dither)
                generate_extended<true>(span, x, y, len);
            else
                generate_extended<false>(span, x, y, len);
        }

    private:
        // One pixel's colour from an entry: rounded, or dithered by the 4 x 4
        // Bayer matrix (thresholds 8, 24, ..., 248 of 256, mean 128, so the
        // average colour of an area stays the rounded one).
        color_type output(const gradient_lut::entry& e, int x, int y) const
        {
            static const unsigned char bayer[16] = {8,  136, 40, 168, 200, 72,  232, 104,
                                                    56, 184, 24, 152, 248, 120, 216, 88};
            const unsigned d = m_dither ? bayer[((unsigned(y) & 3u) << 2) | (unsigned(x) & 3u)] : 128u;
            return color_type((e.r + d) >> 8, (e.g + d) >> 8, (e.b + d) >> 8, (e.a + d) >> 8);
        }

        // A library shape's row: colours straight from the table in one
        // call, or with dither, indices a chunk at a time turned into colours.
        void generate_row(color_type* span, int x, int y, unsigned len)
        {
            const double px = double(x) + 0.5, py = double(y) + 0.5;
            detail::gradient_walk w;
            w.gx      = detail::products_plus(m_inverse.a, px, m_inverse.c, py, m_inverse.e);
            w.gy      = detail::products_plus(m_inverse.b, px, m_inverse.d, py, m_inverse.f);
            w.dx      = m_inverse.a;
            w.dy      = m_inverse.b;
            w.t       = 0.0;
            w.started = false;
            if(!m_dither)
            {
                detail::gradient_row(m_shape, m_extend, &w, len, m_lut->colors(), span, nullptr);
                return;
            }
            constexpr unsigned chunk = 64;
            unsigned short index[chunk];
            const gradient_lut::entry* table = m_lut->table();
            for(unsigned done = 0; done < len;)
            {
                const unsigned n = len - done < chunk ? len - done : chunk;
                detail::gradient_row(m_shape, m_extend, &w, n, nullptr, nullptr, index);
                for(unsigned i = 0; i < n; ++i, ++x)
                    span[done + i] = index[i] == detail::gradient_transparent ? color_type(0, 0, 0, 0)
                                                                              : output(table[index[i]], x, y);
                done += n;
            }
        }

        template <bool Dither> void generate_extended(color_type* span, int x, int y, unsigned len)
        {
            switch(m_extend)
            {
                case extend_mode::repeat: generate_as<extend_mode::repeat, Dither>(span, x, y, len); break;
                case extend_mode::reflect: generate_as<extend_mode::reflect, Dither>(span, x, y, len); break;
                default: generate_as<extend_mode::pad, Dither>(span, x, y, len); break;
            }
        }

        // The colour of table index i at pixel (x, y).
        template <bool Dither> color_type colour_at(unsigned i, int x, int y) const
        {
            if(Dither) return output(m_lut->table()[i], x, y);
            return m_lut->colors()[i];
        }

        // t brought into 0..1 by the extend mode, then the table's index
        // (computed inside the library, as for the library's shapes).
        template <extend_mode Extend> static unsigned index_of(double t)
        {
            return detail::gradient_index(Extend, t);
        }

        template <extend_mode Extend, bool Dither>
        void generate_as(color_type* span, int x, int y, unsigned len)
        {
            // The centre of the first pixel in gradient space, then one pixel
            // to the right is one step of the inverse's first column.
            const double px = double(x) + 0.5, py = double(y) + 0.5;
            double gx = detail::products_plus(m_inverse.a, px, m_inverse.c, py, m_inverse.e);
            double gy = detail::products_plus(m_inverse.b, px, m_inverse.d, py, m_inverse.f);
            for(unsigned i = 0; i < len; ++i, ++x)
            {
                double t;
                if(m_shape.parameter(gx, gy, &t) && !std::isnan(t))
                    span[i] = colour_at<Dither>(index_of<Extend>(t), x, y);
                else
                    span[i] = color_type(0, 0, 0, 0);
                gx += m_inverse.a;
                gy += m_inverse.b;
            }
        }

        Shape m_shape;
        const gradient_lut* m_lut; // not owned
        trans_affine m_inverse;    // pixel space to gradient space
        extend_mode m_extend;
        bool m_dither;
        bool m_valid_transform       = false;
        gradient_coverage m_coverage = gradient_coverage::nothing;
    };
}

#endif
