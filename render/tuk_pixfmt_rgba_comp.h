/// \file
/// The compositing 32-bit formats: premultiplied pixels in one of the four
/// byte orders, drawn with an operator chosen at run time (comp_op()). Each
/// operator has one span function, instantiated from its comp_op_rgba struct,
/// in a table; a fill looks its function up once per run or span and the
/// inner loop has no switch. The plain premultiplied formats
/// (pixfmt_rgba32_pre...) stay source-over only and pay nothing for this.
///
/// Colours handed in are straight rgba8, premultiplied on the way in.
/// Only covered pixels are touched (cover 0 leaves a pixel as it is, even
/// for clear and src); at cover c, 0..255, a pixel becomes
/// round(d + c (op(s, d) - d)) with op computed to 1/255 of a byte. Pixel
/// (x, y) occupies the four bytes at rbuf.row(y) + 4 * x; no clipping.
#ifndef TUK_PIXFMT_RGBA_COMP_H
#define TUK_PIXFMT_RGBA_COMP_H

#include "tuk_comp_op.h"
#include "tuk_pixfmt_rgba.h"

namespace tuk
{
    /// The span functions of every operator for one byte order.
    template <class Order> struct comp_table_rgba
    {
        /// Composes len pixels from p: colour i is colors[i * color_step]
        /// (straight), cover i is covers[i] or, with covers null, cover.
        using span_function = void (*)(unsigned char* p, unsigned len, const rgba8* colors,
                                       unsigned color_step, const unsigned char* covers, unsigned cover);

        /// The function of op (op < end_of_comp_op_e).
        static span_function function(comp_op_e op) { return functions[op]; }

    private:
        static comp_math::pixel load(const unsigned char* p)
        {
            return {p[Order::R], p[Order::G], p[Order::B], p[Order::A]};
        }
        // round(v / 255): the operator's result as bytes.
        static void store(unsigned char* p, const comp_math::wide& v)
        {
            using color_math::to_byte;
            p[Order::R] = to_byte((v.r + 127) / 255);
            p[Order::G] = to_byte((v.g + 127) / 255);
            p[Order::B] = to_byte((v.b + 127) / 255);
            p[Order::A] = to_byte((v.a + 127) / 255);
        }
        // d + c (v / 255 - d) with c = cover / 255, rounded once:
        // (d 255 (255 - cover) + v cover) / 65025.
        static void store(unsigned char* p, const comp_math::pixel& d, const comp_math::wide& v,
                          unsigned cover)
        {
            using color_math::div65025;
            using color_math::to_byte;
            const unsigned keep = 255u * (255u - cover);
            p[Order::R]         = to_byte(div65025(d.r * keep + v.r * cover));
            p[Order::G]         = to_byte(div65025(d.g * keep + v.g * cover));
            p[Order::B]         = to_byte(div65025(d.b * keep + v.b * cover));
            p[Order::A]         = to_byte(div65025(d.a * keep + v.a * cover));
        }

        template <comp_op_e Op>
        static void compose(unsigned char* p, unsigned len, const rgba8* colors, unsigned color_step,
                            const unsigned char* covers, unsigned cover)
        {
            for(unsigned i = 0; i < len; ++i, p += 4, colors += color_step)
            {
                const unsigned k = covers ? covers[i] : cover;
                if(k == 0) continue;
                const rgba8 s              = premultiply(*colors);
                const comp_math::pixel src = {s.r, s.g, s.b, s.a};
                const comp_math::pixel dst = load(p);
                const comp_math::wide v    = comp_op_rgba<Op>::apply(src, dst);
                if(k == 255)
                    store(p, v);
                else
                    store(p, dst, v, k);
            }
        }

        static constexpr span_function functions[end_of_comp_op_e] = {
            compose<comp_op_clear>,       compose<comp_op_src>,        compose<comp_op_dst>,
            compose<comp_op_src_over>,    compose<comp_op_dst_over>,   compose<comp_op_src_in>,
            compose<comp_op_dst_in>,      compose<comp_op_src_out>,    compose<comp_op_dst_out>,
            compose<comp_op_src_atop>,    compose<comp_op_dst_atop>,   compose<comp_op_xor>,
            compose<comp_op_plus>,        compose<comp_op_multiply>,   compose<comp_op_screen>,
            compose<comp_op_overlay>,     compose<comp_op_darken>,     compose<comp_op_lighten>,
            compose<comp_op_color_dodge>, compose<comp_op_color_burn>, compose<comp_op_hard_light>,
            compose<comp_op_soft_light>,  compose<comp_op_difference>, compose<comp_op_exclusion>,
            compose<comp_op_hue>,         compose<comp_op_saturation>, compose<comp_op_color>,
            compose<comp_op_luminosity>};
    };

    /// Premultiplied 4-byte pixels drawn with a compositing operator chosen at run time; no clipping.
    template <class Order> class pixfmt_rgba_comp
    {
    public:
        /// The table of operators.
        using table_type = comp_table_rgba<Order>;
        /// The colour type handed in and out: straight rgba8.
        using color_type = rgba8;
        /// The byte order.
        using order_type = Order;
        /// One cover, 0 (not covered) to 255 (fully covered).
        using cover_type = unsigned char;
        /// The premultiplied blender of one pixel, for copies.
        using blender_type = blender_rgba_pre<Order>;

        /// The size of a pixel.
        enum
        {
            pixel_bytes = 4 ///< bytes per pixel
        };

        /// Draws into rb, which must outlive the pixel format, with op (source-over by default).
        explicit pixfmt_rgba_comp(row_ptr_cache<unsigned char>& rb, comp_op_e op = comp_op_src_over) :
                rbuf(&rb)
        {
            comp_op(op);
        }

        /// Chooses the operator of the following fills; a value outside the enumeration chooses source-over.
        void comp_op(comp_op_e op)
        {
            m_op       = unsigned(op) < unsigned(end_of_comp_op_e) ? op : comp_op_src_over;
            m_function = table_type::function(m_op);
        }
        /// The operator of the fills.
        comp_op_e comp_op() const { return m_op; }

        /// Width of the buffer in pixels.
        unsigned width() const { return rbuf->width(); }
        /// Height of the buffer in pixels.
        unsigned height() const { return rbuf->height(); }
        /// The buffer drawn into.
        row_ptr_cache<unsigned char>& buffer() const { return *rbuf; }

        /// The straight colour of pixel (x, y).
        color_type pixel(int x, int y) const { return blender_type::get_pixel(pix_ptr(x, y)); }
        /// Writes c into pixel (x, y), whatever the operator.
        void copy_pixel(int x, int y, const color_type& c) { blender_type::copy_pixel(pix_ptr(x, y), c); }
        /// Composes c into pixel (x, y) at cover (0..255).
        void blend_pixel(int x, int y, const color_type& c, cover_type cover)
        {
            m_function(pix_ptr(x, y), 1, &c, 0, nullptr, cover);
        }

        /// Writes c, opacity included, into len pixels from (x, y), whatever the operator.
        void copy_run(int x, int y, unsigned len, const color_type& c)
        {
            unsigned char* p = pix_ptr(x, y);
            for(; len; --len, p += pixel_bytes) blender_type::copy_pixel(p, c);
        }

        /// Composes c into len pixels from (x, y) with one cover, 0 to 255.
        void blend_run(int x, int y, unsigned len, const color_type& c, cover_type cover)
        {
            if(cover) m_function(pix_ptr(x, y), len, &c, 0, nullptr, cover);
        }

        /// Composes c into len pixels from (x, y), pixel i with covers[i], 0 to 255.
        void blend_span(int x, int y, unsigned len, const color_type& c, const cover_type* covers)
        {
            m_function(pix_ptr(x, y), len, &c, 0, covers, 0);
        }

        /// Composes colors[i] into pixel x + i of row y with covers[i] or, when
        /// covers is null, with cover for every pixel.
        void blend_color_hspan(int x, int y, unsigned len, const color_type* colors, const cover_type* covers,
                               cover_type cover)
        {
            if(covers || cover) m_function(pix_ptr(x, y), len, colors, 1, covers, cover);
        }

        /// Writes colors[i] into pixel x + i of row y, whatever the operator.
        void copy_color_hspan(int x, int y, unsigned len, const color_type* colors)
        {
            unsigned char* p = pix_ptr(x, y);
            for(unsigned i = 0; i < len; ++i, p += pixel_bytes) blender_type::copy_pixel(p, colors[i]);
        }

    private:
        unsigned char* pix_ptr(int x, int y) const { return rbuf->row(unsigned(y)) + x * pixel_bytes; }

        row_ptr_cache<unsigned char>* rbuf; // not owned
        comp_op_e m_op                                = comp_op_src_over;
        typename table_type::span_function m_function = nullptr; // the operator's, picked in comp_op()
    };

    /// Premultiplied R, G, B, A bytes with an operator.
    using pixfmt_rgba32_pre_comp = pixfmt_rgba_comp<order_rgba>;
    /// Premultiplied A, R, G, B bytes with an operator.
    using pixfmt_argb32_pre_comp = pixfmt_rgba_comp<order_argb>;
    /// Premultiplied A, B, G, R bytes with an operator.
    using pixfmt_abgr32_pre_comp = pixfmt_rgba_comp<order_abgr>;
    /// Premultiplied B, G, R, A bytes with an operator.
    using pixfmt_bgra32_pre_comp = pixfmt_rgba_comp<order_bgra>;
}

#endif
