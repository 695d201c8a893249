/// \file
/// Image patterns: a span generator that colours each pixel from an image
/// source seen through an affine transform, with nearest, bilinear or
/// bicubic filtering and an extend mode at the image's edges.
///
/// Coordinates: the transform maps image space to the buffer's pixel space.
/// Source pixel (i, j) covers [i, i + 1) x [j, j + 1) of image space, its
/// centre at (i + 0.5, j + 0.5); the generator maps each destination pixel
/// centre back into image space and samples there:
/// - nearest takes the pixel that contains the point;
/// - bilinear weighs the four pixel centres around it by the tent function;
/// - bicubic weighs sixteen by the cubic convolution kernel with a = -0.5
///   (Catmull-Rom), whose overshoot is clamped to a valid premultiplied colour.
/// Filters weigh premultiplied colours, so a transparent pixel adds no colour
/// to its neighbours; the result is handed on as a straight colour.
///
/// Every index is brought inside the source by the extend mode before a
/// read (pad: clamped to the edge; repeat: modulo the size; reflect: modulo
/// twice the size, mirrored; none: a sample outside is transparent), for any
/// transform. A singular or non-finite transform, an empty image, and points
/// whose image coordinates are not a number paint nothing (transparent).
#ifndef TUK_SPAN_IMAGE_H
#define TUK_SPAN_IMAGE_H

#include "tuk_color_rgba.h"
#include "tuk_image_source.h"
#include "tuk_paint_extend.h"
#include "tuk_trans_affine.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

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
                    // A neighbouring period is one step away: no division.
                    if(i >= size && i < 2 * size) return i - size;
                    if(i < 0 && i >= -size) return i + size;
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

        // The positions of a sample and its right (or lower) neighbour, as
        // wrap_index gives them for i and i + 1; inside the image, which is
        // where most samples lie, without wrapping.
        template <extend_mode Extend>
        TUK_PAINT_INLINE void wrap_pair(long long i, long long size, long long* i0, long long* i1)
        {
            if(i >= 0 && i + 1 < size)
            {
                *i0 = i;
                *i1 = i + 1;
                return;
            }
            *i0 = wrap_index<Extend>(i, size);
            *i1 = wrap_index<Extend>(i + 1, size);
        }

        // Whether a source reads its channels in pairs itself (the library's
        // sources do); others are read through premultiplied().
        template <class Source>
        constexpr auto reads_pairs(int)
            -> decltype(static_cast<const Source*>(nullptr)->premultiplied_pairs(
                            0, 0, static_cast<std::uint64_t*>(nullptr), static_cast<std::uint64_t*>(nullptr)),
                        true)
        {
            return true;
        }
        template <class Source> constexpr bool reads_pairs(long) { return false; }

        // Whether a source reads its pixels premultiplied itself (the library's sources do).
        template <class Source>
        constexpr auto reads_wide(int)
            -> decltype(static_cast<const Source*>(nullptr)->premultiplied_wide(0, 0), true)
        {
            return true;
        }
        template <class Source> constexpr bool reads_wide(long) { return false; }

        // Pixels of a span computed into a buffer on the stack before they
        // are copied out: stores into the caller's colours could alias the
        // source's row table as far as the compiler knows, so that every
        // pixel would load it again.
        constexpr unsigned chunk_pixels = 64;
        // Spans this short are written straight into the caller's colours:
        // the copy would cost more than the loads it saves.
        constexpr unsigned short_span = 8;

        // floor(v) as an integer, or false for NaN. Far outside the image
        // only the side matters for pad and none; repeat and reflect have
        // no phase left at such distances and take 0.
        template <extend_mode Extend> inline bool floor_index(double v, long long* i)
        {
            if(std::isnan(v)) return false;
            if(v > -index_limit && v < index_limit)
            {
                // floor without the library call: truncate, then step down
                // below zero when there was a fraction.
                long long t = static_cast<long long>(v);
                if(v < static_cast<double>(t)) --t;
                *i = t;
                return true;
            }
            const double f = v;
            if(Extend == extend_mode::repeat || Extend == extend_mode::reflect)
                *i = 0;
            else
                *i = f < 0.0 ? -static_cast<long long>(index_limit) : static_cast<long long>(index_limit);
            return true;
        }

        // v rounded to the nearest integer, halves up, for |v| < 2^31.
        inline int round_weight(double v)
        {
            const double h = v + 0.5;
            int r          = static_cast<int>(h);
            if(h < static_cast<double>(r)) --r;
            return r;
        }

        // Cubic convolution weights (a = -0.5) of the four taps at distances
        // 1 + f, f, 1 - f, 2 - f, in fixed point summing to exactly one.
        // (Compiled inside the library, tuk_paint_arithmetic.cpp: a user's
        // compiler could fuse the polynomials' steps into multiply-adds.)
        void cubic_weights(double f, int* w);
    }

    namespace detail
    {
        // The library's four-byte sources, whose bilinear samples SSE2 weighs
        // from the pixel bytes themselves.
        template <class Source> struct four_byte_source
        {
            static constexpr bool value = false;
        };
        template <class Order, bool Premultiplied>
        struct four_byte_source<image_source_rgba32<Order, Premultiplied>>
        {
            static constexpr bool value = true;
        };

#if defined(__SSE2__)
        // Pixels p and q (four bytes each, in Order) premultiplied on the
        // scale 0..65025 as eight 16-bit lanes (p's bytes, then q's), less
        // 32768 each so that the signed multiply-adds below take them.
        template <class Order, bool Premultiplied>
        TUK_PAINT_INLINE __m128i premultiplied_lanes(const unsigned char* p, const unsigned char* q)
        {
            std::uint32_t wp, wq;
            std::memcpy(&wp, p, sizeof(wp));
            std::memcpy(&wq, q, sizeof(wq));
            __m128i v = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(wp)),
                                                             _mm_cvtsi32_si128(static_cast<int>(wq))),
                                          _mm_setzero_si128());
            if(Premultiplied)
                v = _mm_mullo_epi16(v, _mm_set1_epi16(255));
            else
            {
                // Colour times opacity, opacity times 255.
                constexpr int a     = int(Order::A) * 0x55;
                const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, a), a);
                const short on[4]   = {short(Order::A == 0 ? 0 : -1), short(Order::A == 1 ? 0 : -1),
                                       short(Order::A == 2 ? 0 : -1), short(Order::A == 3 ? 0 : -1)};
                const __m128i keep  = _mm_set_epi16(on[3], on[2], on[1], on[0], on[3], on[2], on[1], on[0]);
                const __m128i full  = _mm_andnot_si128(keep, _mm_set1_epi16(255));
                v                   = _mm_mullo_epi16(v, _mm_or_si128(_mm_and_si128(alpha, keep), full));
            }
            return _mm_xor_si128(v, _mm_set1_epi16(static_cast<short>(0x8000)));
        }

        // Lanes of premultiplied_lanes weighed along x: (p g + q f + 2^11) >> 12
        // per channel as four 32-bit lanes, weights (g, f) in each 32-bit lane
        // of w; (c - 32768) g + (c' - 32768) f is the sum less 2^15 (g + f) = 2^27.
        TUK_PAINT_INLINE __m128i weigh_pair(__m128i v, __m128i w)
        {
            const __m128i pairs = _mm_unpacklo_epi16(v, _mm_srli_si128(v, 8));
            return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, w), _mm_set1_epi32((1 << 27) + 2048)),
                                  12);
        }

        // Two rows of weigh_pair (each channel below 2^16) weighed along y:
        // top g + bottom f per channel, the same sums as the plain code's.
        TUK_PAINT_INLINE __m128i weigh_rows(__m128i top, __m128i bottom, __m128i w)
        {
            const __m128i pairs = _mm_xor_si128(_mm_or_si128(top, _mm_slli_epi32(bottom, 16)),
                                                _mm_set1_epi16(static_cast<short>(0x8000)));
            return _mm_add_epi32(_mm_madd_epi16(pairs, w), _mm_set1_epi32(1 << 27));
        }
#endif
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
            const double det = detail::product_difference(mtx.a, mtx.d, mtx.b, mtx.c);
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
        void generate(color_type* span, int x, int y, unsigned len) { generate_as(span, x, y, len); }

        /// Writes the colours of generate() premultiplied on the scale
        /// 0..65025 (premultiply_wide() of each), for pixel formats that
        /// blend premultiplied spans (tuk_premultiplied_span.h).
        void generate_premultiplied(rgba16_pre* span, int x, int y, unsigned len)
        {
            generate_as(span, x, y, len);
        }

    private:
        template <class T> void generate_as(T* span, int x, int y, unsigned len)
        {
            if(!m_valid || m_source->width() == 0 || m_source->height() == 0)
            {
                for(unsigned i = 0; i < len; ++i) span[i] = T{};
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

        template <extend_mode Extend, class T> void generate_filtered(T* span, int x, int y, unsigned len)
        {
            switch(m_filter)
            {
                case image_filter::nearest: generate_nearest<Extend>(span, x, y, len); break;
                case image_filter::bicubic: generate_bicubic<Extend>(span, x, y, len); break;
                default: generate_bilinear<Extend>(span, x, y, len); break;
            }
        }

        // The colour of source pixel (x, y), straight or premultiplied.
        template <class T> TUK_PAINT_INLINE T read_pixel(int x, int y) const
        {
            if constexpr(std::is_same<T, rgba16_pre>::value)
            {
                if constexpr(detail::reads_wide<Source>(0))
                    return m_source->premultiplied_wide(x, y);
                else
                    return premultiply_wide(m_source->pixel(x, y));
            }
            else
                return m_source->pixel(x, y);
        }

        // The image-space point of the first pixel's centre.
        TUK_PAINT_INLINE void start(int x, int y, double* u, double* v) const
        {
            const double px = double(x) + 0.5, py = double(y) + 0.5;
            *u = detail::products_plus(m_inverse.a, px, m_inverse.c, py, m_inverse.e);
            *v = detail::products_plus(m_inverse.b, px, m_inverse.d, py, m_inverse.f);
        }

        // The sample points of a span in 32.32 fixed point: the point of
        // pixel i is (u + i step_u, v + i step_v), its floor the high half,
        // its weights the top bits of the low half (with half a weight step
        // added, so that they are rounded to nearest).
        struct fixed_walk
        {
            long long u, v, step_u, step_v;
            static constexpr int weight_shift      = 32 - detail::weight_bits;
            static constexpr long long weight_mask = detail::weight_one - 1;
            int weight_u() const { return int((u >> weight_shift) & weight_mask); }
            int weight_v() const { return int((v >> weight_shift) & weight_mask); }
        };

        // One axis of a fixed-point walk under repeat, kept inside one
        // period: the position is the walk's less a whole number of periods
        // of size << 32, so its high half is the wrapped index and its low
        // half (the weight) is unchanged. A step shorter than the period
        // needs at most one correction a pixel.
        struct repeat_axis
        {
            long long position, step, period;
            // Whether an axis of size pixels with this step can be walked so.
            static bool fits(long long size, long long step)
            {
                constexpr long long size_limit = 1ll << 30; // the period stays below 2^62
                return size < size_limit && step < (size << 32) && step > -(size << 32);
            }
            repeat_axis(long long p, long long s, long long size) : step(s), period(size << 32)
            {
                // Most spans start in the first period or the one before it.
                if(p >= 0 && p < period)
                    position = p;
                else if(p < 0 && p >= -period)
                    position = p + period;
                else
                {
                    position = p % period;
                    if(position < 0) position += period;
                }
            }
            TUK_PAINT_INLINE long long index() const { return position >> 32; }
            TUK_PAINT_INLINE int weight() const
            {
                return int((position >> fixed_walk::weight_shift) & fixed_walk::weight_mask);
            }
            // How many of the next m points, from this one on, lie inside the period without a correction.
            TUK_PAINT_INLINE unsigned inside(unsigned m) const { return inside(m, period); }
            // The same below limit (0 < limit <= period; the position is below it).
            TUK_PAINT_INLINE unsigned inside(unsigned m, long long limit) const
            {
                unsigned long long room = m;
                if(step > 0)
                    room = static_cast<unsigned long long>(limit - 1 - position) /
                               static_cast<unsigned long long>(step) +
                           1;
                else if(step < 0)
                    room =
                        static_cast<unsigned long long>(position) / static_cast<unsigned long long>(-step) +
                        1;
                return room < m ? unsigned(room) : m;
            }
            // The one correction a step needs at most (after steps taken by hand).
            TUK_PAINT_INLINE void wrap()
            {
                if(position >= period)
                    position -= period;
                else if(position < 0)
                    position += period;
            }
        };

        // Starts the fixed-point walk of a span whose points less offset lie
        // within 2^30 of the origin; false when they do not (the points then
        // step in doubles).
        template <bool Weighted>
        TUK_PAINT_INLINE bool fixed_start(int x, int y, unsigned len, double offset, fixed_walk* f) const
        {
            double u, v;
            start(x, y, &u, &v);
            u -= offset;
            v -= offset;
            const double du = m_inverse.a, dv = m_inverse.b;
            const double u_end           = detail::product_plus(du, double(len), u);
            const double v_end           = detail::product_plus(dv, double(len), v);
            constexpr double fixed_limit = 1073741824.0; // 2^30
            if(!(std::fabs(u) < fixed_limit && std::fabs(v) < fixed_limit && std::fabs(u_end) < fixed_limit &&
                 std::fabs(v_end) < fixed_limit))
                return false;
            constexpr double one = 4294967296.0; // 2^32
            // Rounding the weights to nearest: half a weight step added.
            constexpr long long bias = Weighted ? (1ll << (31 - detail::weight_bits)) : 0;
            f->u                     = static_cast<long long>(std::floor(u * one)) + bias;
            f->v                     = static_cast<long long>(std::floor(v * one)) + bias;
            f->step_u                = static_cast<long long>(du * one);
            f->step_v                = static_cast<long long>(dv * one);
            return true;
        }

        // Walks the sample points of a span: for pixel i, the floor (ix, iy)
        // of its image point less offset and, for filters, the fractions as
        // weights (fx, fy) in 0..weight_one, rounded to nearest (a fraction
        // that rounds up to one moves to the next index with weight 0).
        // Pixels whose point is not a number are skipped (left transparent).
        // Where the whole span lies within 2^30 of the origin the points step
        // in 32.32 fixed point, otherwise in doubles.
        template <extend_mode Extend, bool Weighted, class Visit>
        void walk(int x, int y, unsigned len, double offset, Visit visit) const
        {
            fixed_walk f;
            if(fixed_start<Weighted>(x, y, len, offset, &f))
            {
                for(unsigned i = 0; i < len; ++i, f.u += f.step_u, f.v += f.step_v)
                    visit(i, f.u >> 32, f.v >> 32, f.weight_u(), f.weight_v());
                return;
            }
            double u, v;
            start(x, y, &u, &v);
            u -= offset;
            v -= offset;
            const double du = m_inverse.a, dv = m_inverse.b;
            for(unsigned i = 0; i < len; ++i, u += du, v += dv)
            {
                long long ix, iy;
                if(!detail::floor_index<Extend>(u, &ix) || !detail::floor_index<Extend>(v, &iy)) continue;
                if(!Weighted)
                {
                    visit(i, ix, iy, 0, 0);
                    continue;
                }
                int fx = weight_of(u, ix), fy = weight_of(v, iy);
                if(fx == detail::weight_one)
                {
                    fx = 0;
                    ++ix;
                }
                if(fy == detail::weight_one)
                {
                    fy = 0;
                    ++iy;
                }
                visit(i, ix, iy, fx, fy);
            }
        }

        // n pixels of a nearest row into out, the walk f moving on by n.
        template <extend_mode Extend, class T>
        TUK_PAINT_INLINE void nearest_run(fixed_walk& f, T* out, unsigned n, long long w, long long h) const
        {
            if(f.step_v == 0)
            {
                // The row's points share one source row.
                const long long iy = detail::wrap_index<Extend>(f.v >> 32, h);
                if(iy < 0)
                    for(unsigned i = 0; i < n; ++i) out[i] = T{};
                else if(f.step_u == 4294967296ll && (f.u >> 32) >= 0 && (f.u >> 32) + n <= w)
                {
                    // One source pixel a pixel, all inside: a copy of the row.
                    const int ix = int(f.u >> 32);
                    for(unsigned i = 0; i < n; ++i) out[i] = read_pixel<T>(ix + int(i), int(iy));
                    f.u += f.step_u * n;
                }
                else
                    for(unsigned i = 0; i < n; ++i, f.u += f.step_u)
                    {
                        const long long ix = detail::wrap_index<Extend>(f.u >> 32, w);
                        out[i]             = ix < 0 ? T{} : read_pixel<T>(int(ix), int(iy));
                    }
            }
            else if(Extend == extend_mode::repeat && repeat_axis::fits(w, f.step_u) &&
                    repeat_axis::fits(h, f.step_v))
            {
                // Stretches in which neither axis leaves its period step
                // without a test; each ends with the correction.
                repeat_axis ax(f.u, f.step_u, w), ay(f.v, f.step_v, h);
                for(unsigned i = 0; i < n;)
                {
                    const unsigned m = ay.inside(ax.inside(n - i));
                    long long pu = ax.position, pv = ay.position;
                    for(const unsigned end = i + m; i < end; ++i, pu += ax.step, pv += ay.step)
                        out[i] = read_pixel<T>(int(pu >> 32), int(pv >> 32));
                    ax.position = pu;
                    ay.position = pv;
                    ax.wrap();
                    ay.wrap();
                }
                f.u += f.step_u * n;
                f.v += f.step_v * n;
            }
            else
                for(unsigned i = 0; i < n; ++i, f.u += f.step_u, f.v += f.step_v)
                {
                    const long long ix = detail::wrap_index<Extend>(f.u >> 32, w),
                                    iy = detail::wrap_index<Extend>(f.v >> 32, h);
                    out[i]             = ix < 0 || iy < 0 ? T{} : read_pixel<T>(int(ix), int(iy));
                }
        }

        template <extend_mode Extend, class T> void generate_nearest(T* span, int x, int y, unsigned len)
        {
            const long long w = m_source->width(), h = m_source->height();
            fixed_walk f;
            if(fixed_start<false>(x, y, len, 0.0, &f))
            {
                // A few pixels (the anti-aliased ends of a row) straight
                // into the span, longer spans through the chunk.
                if(len <= detail::short_span)
                {
                    nearest_run<Extend>(f, span, len, w, h);
                    return;
                }
                T chunk[detail::chunk_pixels];
                for(unsigned done = 0; done < len;)
                {
                    const unsigned n = len - done < detail::chunk_pixels ? len - done : detail::chunk_pixels;
                    nearest_run<Extend>(f, chunk, n, w, h);
                    std::memcpy(static_cast<void*>(span + done), chunk, n * sizeof(T));
                    done += n;
                }
                return;
            }
            for(unsigned i = 0; i < len; ++i) span[i] = T{};
            walk<Extend, false>(x, y, len, 0.0,
                                [&](unsigned i, long long ix, long long iy, int, int)
                                {
                                    ix = detail::wrap_index<Extend>(ix, w);
                                    iy = detail::wrap_index<Extend>(iy, h);
                                    if(ix >= 0 && iy >= 0) span[i] = read_pixel<T>(int(ix), int(iy));
                                });
        }

        // Filtered sums are on the scale of full_sum: a channel on the scale
        // 0..65025 times a weight of 12 bits.
        static constexpr std::uint32_t full_sum   = 65025u << detail::weight_bits;
        static constexpr std::uint32_t alpha_unit = 255u << detail::weight_bits; // one level of opacity

        // The straight colour of premultiplied sums on the scale full_sum;
        // colours are clamped to their opacity.
        template <class T>
        static TUK_PAINT_INLINE T resolve(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
        {
            if(a > full_sum) a = full_sum;
            if(r > a) r = a;
            if(g > a) g = a;
            if(b > a) b = a;
            const unsigned out_a = (a + alpha_unit / 2) / alpha_unit;
            if(out_a == 0) return T{};
            if(a == full_sum)
                return made<T>((r + alpha_unit / 2) / alpha_unit, (g + alpha_unit / 2) / alpha_unit,
                               (b + alpha_unit / 2) / alpha_unit, 255);
            // colour = round(255 * channel / opacity); six bits dropped keep
            // 510 * channel in 32 bits and move the result by far less than a level.
            const std::uint32_t a6 = a >> 6, twice = 2 * a6;
            return made<T>(((r >> 6) * 510u + a6) / twice, ((g >> 6) * 510u + a6) / twice,
                           ((b >> 6) * 510u + a6) / twice, out_a);
        }

        // The straight colour (r, g, b, a), each 0..255, as a T.
        template <class T> static TUK_PAINT_INLINE T made(unsigned r, unsigned g, unsigned b, unsigned a)
        {
            if constexpr(std::is_same<T, rgba16_pre>::value)
                return {static_cast<std::uint16_t>(r * a), static_cast<std::uint16_t>(g * a),
                        static_cast<std::uint16_t>(b * a), static_cast<std::uint16_t>(255u * a)};
            else
                return T(r, g, b, a);
        }

        // The premultiplied pixel at a wrapped position, transparent for -1.
        template <extend_mode Extend>
        TUK_PAINT_INLINE premultiplied_pixel sample(long long x, long long y) const
        {
            // Only none leaves a position outside.
            if(Extend == extend_mode::none && (x < 0 || y < 0)) return {0, 0, 0, 0};
            return m_source->premultiplied(int(x), int(y));
        }

        // The bilinear sample between the pixel centres at (ix, iy) and
        // (ix + 1, iy + 1) with the weights (fx, fy) of the second ones.
        template <extend_mode Extend, class T = color_type>
        TUK_PAINT_INLINE T bilinear_at(long long ix, long long iy, int wx, int wy, long long w,
                                       long long h) const
        {
            long long x0, x1, y0, y1;
            detail::wrap_pair<Extend>(ix, w, &x0, &x1);
            detail::wrap_pair<Extend>(iy, h, &y0, &y1);
            return bilinear_between<Extend, T>(x0, x1, y0, y1, wx, wy);
        }

        // The bilinear sample of the wrapped pixels x0, x1 of the rows y0,
        // y1 with the weights (wx, wy) of the second ones.
        template <extend_mode Extend, class T>
        TUK_PAINT_INLINE T bilinear_between(long long x0, long long x1, long long y0, long long y1, int wx,
                                            int wy) const
        {
            using detail::weight_one;
            const std::uint32_t fx = std::uint32_t(wx), fy = std::uint32_t(wy);
#if defined(__SSE2__)
            if constexpr(detail::four_byte_source<Source>::value)
                if(Extend != extend_mode::none || (x0 >= 0 && x1 >= 0 && y0 >= 0 && y1 >= 0))
                    return bilinear_sse2<T>(x0, x1, y0, y1, fx, fy);
#endif
            std::uint64_t rb00, ga00, rb10, ga10, rb01, ga01, rb11, ga11;
            sample_pairs<Extend>(x0, y0, &rb00, &ga00);
            sample_pairs<Extend>(x1, y0, &rb10, &ga10);
            sample_pairs<Extend>(x0, y1, &rb01, &ga01);
            sample_pairs<Extend>(x1, y1, &rb11, &ga11);
            // Along x in each row, rounded back to the channel scale, then
            // along y: every product stays below 2^28, so two channels ride
            // in the 32-bit halves of one 64-bit integer (red with blue,
            // green with opacity) without a carry from one into the other,
            // and each half gets the very sums of a channel on its own.
            const std::uint64_t gx = weight_one - fx, gy = weight_one - fy;
            constexpr std::uint64_t half_weight = (std::uint64_t(weight_one / 2) << 32) | (weight_one / 2);
            constexpr std::uint64_t channels    = 0x0000ffff0000ffffull; // after the shift: results < 2^16
            const auto lerp2 = [&](std::uint64_t c00, std::uint64_t c10, std::uint64_t c01, std::uint64_t c11)
            {
                const std::uint64_t top =
                    ((c00 * gx + c10 * fx + half_weight) >> detail::weight_bits) & channels;
                const std::uint64_t bottom =
                    ((c01 * gx + c11 * fx + half_weight) >> detail::weight_bits) & channels;
                return top * gy + bottom * fy;
            };
            const std::uint64_t rb = lerp2(rb00, rb10, rb01, rb11);
            const std::uint64_t ga = lerp2(ga00, ga10, ga01, ga11);
            return resolve<T>(std::uint32_t(rb), std::uint32_t(ga), std::uint32_t(rb >> 32),
                              std::uint32_t(ga >> 32));
        }

#if defined(__SSE2__)
        // bilinear_between of a four-byte library source with SSE2: the same
        // integer sums, four channels a register.
        template <class T>
        TUK_PAINT_INLINE T bilinear_sse2(long long x0, long long x1, long long y0, long long y1,
                                         std::uint32_t fx, std::uint32_t fy) const
        {
            using order               = typename Source::order_type;
            constexpr bool pre        = Source::premultiplied_pixels;
            const unsigned char* row0 = m_source->pixel_bytes(0, int(y0));
            const unsigned char* row1 = m_source->pixel_bytes(0, int(y1));
            const __m128i wx          = _mm_set1_epi32(int((detail::weight_one - fx) | fx << 16));
            const __m128i wy          = _mm_set1_epi32(int((detail::weight_one - fy) | fy << 16));
            const __m128i top =
                detail::weigh_pair(detail::premultiplied_lanes<order, pre>(row0 + 4 * x0, row0 + 4 * x1), wx);
            const __m128i bottom =
                detail::weigh_pair(detail::premultiplied_lanes<order, pre>(row1 + 4 * x0, row1 + 4 * x1), wx);
            const __m128i sums = detail::weigh_rows(top, bottom, wy);
            if constexpr(std::is_same<T, rgba16_pre>::value)
            {
                // An opaque sample's channel round(s / alpha_unit) is floor(t / 255)
                // with t = (s + alpha_unit / 2) >> 12 below 2^16, which is
                // (t + 1) 257 >> 16 (checked for every t); times 255 again.
                const int opacity = _mm_cvtsi128_si32(_mm_shuffle_epi32(sums, int(order::A) * 0x55));
                if(std::uint32_t(opacity) == full_sum)
                {
                    const __m128i t = _mm_add_epi32(
                        _mm_srli_epi32(_mm_add_epi32(sums, _mm_set1_epi32(int(alpha_unit / 2))), 12),
                        _mm_set1_epi32(1));
                    const __m128i c =
                        _mm_mullo_epi16(_mm_mulhi_epu16(t, _mm_set1_epi32(257)), _mm_set1_epi32(255));
                    constexpr int rgba =
                        int(order::R) | int(order::G) << 2 | int(order::B) << 4 | int(order::A) << 6;
                    const __m128i lanes = _mm_shuffle_epi32(
                        _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_shuffle_epi32(c, rgba), 0x08), 0x08),
                        0x08);
                    T out;
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(&out), lanes);
                    return out;
                }
            }
            alignas(16) std::uint32_t sum[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(sum), sums);
            return resolve<T>(sum[order::R], sum[order::G], sum[order::B], sum[order::A]);
        }
#endif

        // sample() as the pairs of premultiplied_pairs().
        template <extend_mode Extend>
        TUK_PAINT_INLINE void sample_pairs(long long x, long long y, std::uint64_t* rb,
                                           std::uint64_t* ga) const
        {
            if(Extend == extend_mode::none && (x < 0 || y < 0))
            {
                *rb = *ga = 0;
                return;
            }
            if constexpr(detail::reads_pairs<Source>(0))
                m_source->premultiplied_pairs(int(x), int(y), rb, ga);
            else
            {
                const premultiplied_pixel p = m_source->premultiplied(int(x), int(y));
                *rb                         = (std::uint64_t(p.b) << 32) | p.r;
                *ga                         = (std::uint64_t(p.a) << 32) | p.g;
            }
        }

        // n bilinear samples of a fixed-point walk into out, the walk f moving on by n.
        template <extend_mode Extend, class T>
        TUK_PAINT_INLINE void bilinear_run(fixed_walk& f, T* out, unsigned n, long long w, long long h) const
        {
            if(Extend == extend_mode::repeat && repeat_axis::fits(w, f.step_u) &&
               repeat_axis::fits(h, f.step_v))
            {
                // Kept inside one period, a sample and its right and lower
                // neighbours lie in the image except in the last column or
                // row: stretches short of both are weighed without a wrap.
                repeat_axis ax(f.u, f.step_u, w), ay(f.v, f.step_v, h);
                constexpr long long one = 1ll << 32;
                const long long last_u = ax.period - one, last_v = ay.period - one;
                for(unsigned i = 0; i < n;)
                {
                    if(ax.position >= last_u || ay.position >= last_v)
                    {
                        out[i++] =
                            bilinear_at<Extend, T>(ax.index(), ay.index(), ax.weight(), ay.weight(), w, h);
                        ax.position += ax.step;
                        ay.position += ay.step;
                        ax.wrap();
                        ay.wrap();
                        continue;
                    }
                    const unsigned m = ay.inside(ax.inside(n - i, last_u), last_v);
                    long long pu = ax.position, pv = ay.position;
                    for(const unsigned end = i + m; i < end; ++i, pu += ax.step, pv += ay.step)
                    {
                        const long long x0 = pu >> 32, y0 = pv >> 32;
                        out[i] = bilinear_between<Extend, T>(
                            x0, x0 + 1, y0, y0 + 1,
                            int((pu >> fixed_walk::weight_shift) & fixed_walk::weight_mask),
                            int((pv >> fixed_walk::weight_shift) & fixed_walk::weight_mask));
                    }
                    ax.position = pu;
                    ay.position = pv;
                    ax.wrap();
                    ay.wrap();
                }
                f.u += f.step_u * n;
                f.v += f.step_v * n;
                return;
            }
            for(unsigned i = 0; i < n; ++i, f.u += f.step_u, f.v += f.step_v)
                out[i] = bilinear_at<Extend, T>(f.u >> 32, f.v >> 32, f.weight_u(), f.weight_v(), w, h);
        }

        template <extend_mode Extend, class T> void generate_bilinear(T* span, int x, int y, unsigned len)
        {
            const long long w = m_source->width(), h = m_source->height();
            // Pixel centres lie at half-integers: sample between the centres
            // at floor(u - 0.5) and the next.
            fixed_walk f;
            if(fixed_start<true>(x, y, len, 0.5, &f))
            {
                if(len <= detail::short_span)
                {
                    bilinear_run<Extend>(f, span, len, w, h);
                    return;
                }
                T chunk[detail::chunk_pixels];
                for(unsigned done = 0; done < len;)
                {
                    const unsigned n = len - done < detail::chunk_pixels ? len - done : detail::chunk_pixels;
                    bilinear_run<Extend>(f, chunk, n, w, h);
                    std::memcpy(static_cast<void*>(span + done), chunk, n * sizeof(T));
                    done += n;
                }
                return;
            }
            for(unsigned i = 0; i < len; ++i) span[i] = T{};
            walk<Extend, true>(x, y, len, 0.5,
                               [&](unsigned i, long long ix, long long iy, int wx, int wy)
                               { span[i] = bilinear_at<Extend, T>(ix, iy, wx, wy, w, h); });
        }

        // Bicubic premultiplied: its straight colours written into the
        // first half of span's bytes, then premultiplied from the last
        // pixel back (pixel i's wide colour covers only straight ones
        // already read).
        template <extend_mode Extend> void generate_bicubic(rgba16_pre* span, int x, int y, unsigned len)
        {
            unsigned char* bytes = reinterpret_cast<unsigned char*>(span);
            generate_bicubic<Extend>(reinterpret_cast<color_type*>(bytes), x, y, len);
            for(unsigned i = len; i-- > 0;)
            {
                color_type c;
                std::memcpy(static_cast<void*>(&c), bytes + i * sizeof(color_type), sizeof(color_type));
                const rgba16_pre p = premultiply_wide(c);
                std::memcpy(bytes + i * sizeof(rgba16_pre), &p, sizeof(rgba16_pre));
            }
        }

        template <extend_mode Extend> void generate_bicubic(color_type* span, int x, int y, unsigned len)
        {
            using detail::weight_one;
            const long long w = m_source->width(), h = m_source->height();
            for(unsigned i = 0; i < len; ++i) span[i] = color_type(0, 0, 0, 0);
            walk<Extend, true>(
                x, y, len, 0.5,
                [&](unsigned i, long long ix, long long iy, int fx, int fy)
                {
                    int wx[4], wy[4];
                    detail::cubic_weights(double(fx) / weight_one, wx);
                    detail::cubic_weights(double(fy) / weight_one, wy);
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
                    // From the scale of two weights to that of one, negative
                    // overshoot clamped to zero.
                    auto scale = [](std::int64_t c)
                    { return c <= 0 ? 0u : std::uint32_t((c + weight_one / 2) >> detail::weight_bits); };
                    span[i] = resolve<color_type>(scale(r), scale(g), scale(b), scale(a));
                });
        }

        // The fraction of v above its floor fl (as floor_index gave it);
        // beyond 2^52 no fraction is left and it is 0.
        static double fraction(double v, long long fl)
        {
            if(!(std::fabs(v) < 4503599627370496.0)) return 0.0;
            const double f = v - static_cast<double>(fl);
            return f >= 0.0 && f < 1.0 ? f : 0.0;
        }
        // The fraction as a weight 0..weight_one.
        static int weight_of(double v, long long fl)
        {
            return static_cast<int>(fraction(v, fl) * detail::weight_one + 0.5);
        }

        const Source* m_source; // not owned
        trans_affine m_inverse; // pixel space to image space
        image_filter m_filter;
        extend_mode m_extend;
        bool m_valid = false;
    };
}

#endif
