// Every paint through every compositing operator, and through a clip mask:
// each pixel a shape covers ends as the operator applied, pixel by pixel,
// to the paint's colour at that pixel with the shape's cover (times the
// mask's value), over a destination of varied colours and opacities.
// Pixels the shape does not cover keep the destination. Every pixel format
// takes a paint as its own blend_pixel takes each colour.
#include "paint_test_util.h"

#include "tuk_alpha_mask.h"
#include "tuk_comp_op.h"
#include "tuk_gradient_lut.h"
#include "tuk_image_source.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_pixfmt_gray.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_pixfmt_rgba_comp.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_renderer_scanline_aa.h"
#include "tuk_scanline_packed.h"
#include "tuk_span_allocator.h"
#include "tuk_span_gradient.h"
#include "tuk_span_image.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace paint_test;

namespace
{
    // The shape from add_shape reaches x 31.5 and y 21.4, beyond this 29 by 19 picture, so each
    // drawing also has spans cut at the right and bottom edges. Shrinking the shape or enlarging
    // the picture would lose that.
    const unsigned w = 29, h = 19;
    using pixfmt = tuk::pixfmt_bgra32_pre_comp;

    // A destination of every kind of pixel: opaque, half transparent, empty.
    std::vector<unsigned char> destination()
    {
        std::vector<unsigned char> px(w * h * 4);
        for(unsigned i = 0; i < w * h; ++i)
        {
            // Opacity cycles 255, 120, 0 along the pixel index. Since 29 is not a multiple of 3,
            // the cycle shifts from row to row: row 1 starts at index 29, which gives 0, so the
            // opacities do not line up in columns.
            const unsigned a = (i % 3 == 0) ? 255 : (i % 3 == 1 ? 120 : 0);
            // Colours are stored multiplied by their opacity, as the premultiplied format expects,
            // so none exceeds its alpha. Pixel 1 has alpha 120 and gets blue 37 * 120 / 255 = 17,
            // green 42 and red 24; pixel 2 is zero throughout.
            px[i * 4 + 0]    = (unsigned char)(((i * 37) % 256) * a / 255);
            px[i * 4 + 1]    = (unsigned char)(((i * 91) % 256) * a / 255);
            px[i * 4 + 2]    = (unsigned char)(((i * 53) % 256) * a / 255);
            px[i * 4 + 3]    = (unsigned char)a;
        }
        return px;
    }

    // The reset drops the former outline, so a rasterizer that has already been drawn from can be
    // passed in again and yields the same covers.
    void add_shape(tuk::rasterizer_scanline_aa<>& ras)
    {
        ras.reset();
        ras.add_vertex(2.3, 1.6, tuk::cmd_move_to);
        ras.add_vertex(31.5, 4.2, tuk::cmd_line_to);
        ras.add_vertex(17.7, 21.4, tuk::cmd_line_to);
        ras.close_polygon();
    }

    // Hides the generator's type behind plain functions, so that different paints fit in one
    // array. The masked and unmasked renderers are different types, which is why there are two
    // drawing members.
    struct paint_case
    {
        const char* name;
        // Renders the shape with the paint through ren; writes the paint's colours of row y into row.
        std::function<void(tuk::renderer_base<pixfmt>&, tuk::rasterizer_scanline_aa<>&)> draw;
        std::function<void(tuk::renderer_base<tuk::pixfmt_amask_adaptor<pixfmt, tuk::alpha_mask_gray8>>&,
                           tuk::rasterizer_scanline_aa<>&)>
            draw_masked;
        std::function<void(tuk::rgba8*, int)> colours;
    };

    // One generic lambda fills both drawing members, instantiated once for each renderer type. The
    // lambdas share ownership of the generator, so it lives as long as the case does. The same
    // generator supplies the drawn and the expected colours, so a wrong gradient formula would not
    // show here; only the compositing is compared.
    template <class Gen> paint_case make_case(const char* name, std::shared_ptr<Gen> gen)
    {
        auto draw_with = [gen](auto& ren, tuk::rasterizer_scanline_aa<>& ras)
        {
            tuk::scanline_p<unsigned char, short> sl;
            tuk::span_allocator<tuk::rgba8> alloc;
            add_shape(ras);
            tuk::render_scanlines_aa(ras, sl, ren, alloc, *gen);
        };
        // Asks for the whole row from x = 0, so row must hold w colours. The comparison relies on
        // a generator giving a pixel the same colour wherever the run it belongs to starts.
        return {name, draw_with, draw_with, [gen](tuk::rgba8* row, int y) { gen->generate(row, 0, y, w); }};
    }
}

TEST(PaintOperators, EveryPaintThroughEveryOperatorAndTheMask)
{
    // The stops have opacities 0.8, 0.4 and 1, so the operators meet partly transparent sources as
    // well as opaque ones. The table and the image source are declared before the cases and
    // therefore outlive the generators made from them.
    tuk::gradient_lut lut;
    lut.add_color(0, tuk::rgba_d(0.9, 0.3, 0.1, 0.8));
    lut.add_color(0.6, tuk::rgba_d(0.2, 0.9, 0.4, 0.4));
    lut.add_color(1, tuk::rgba_d(0.1, 0.2, 1.0, 1.0));
    lut.build();
    std::vector<unsigned char> image(5 * 4 * 4);
    // The bytes wrap modulo 256, so the alphas vary too: the first three pixels have 94, 210 and
    // 70.
    for(size_t i = 0; i < image.size(); ++i) image[i] = (unsigned char)(i * 29 + 7);
    tuk::row_ptr_cache<unsigned char> image_buf(image.data(), 5, 4, 20);
    using source_type = tuk::image_source_rgba32<tuk::order_rgba, false>;
    source_type source(image_buf);

    const paint_case cases[] = {
        make_case("linear", std::make_shared<tuk::span_gradient<tuk::gradient_linear>>(
                                tuk::gradient_linear(3, 2, 25, 15), lut, tuk::trans_affine(),
                                tuk::extend_mode::reflect)),
        make_case("radial", std::make_shared<tuk::span_gradient<tuk::gradient_radial>>(
                                tuk::gradient_radial(14, 9, 10, 25, 4), lut, tuk::trans_affine(),
                                tuk::extend_mode::pad)),
        make_case("conic", std::make_shared<tuk::span_gradient<tuk::gradient_conic>>(
                               tuk::gradient_conic(13, 8, 1), lut)),
        make_case("bilinear image", std::make_shared<tuk::span_image<source_type>>(
                                        source, tuk::trans_affine(4.3, 0.6, -0.5, 3.7, 2, 1),
                                        tuk::image_filter::bilinear, tuk::extend_mode::repeat)),
    };

    // The clip: a band of varied values, zero at the edges.
    std::vector<unsigned char> mask(w * h);
    for(unsigned y = 0; y < h; ++y)
        for(unsigned x = 0; x < w; ++x)
            mask[y * w + x] = (unsigned char)(x < 3 || x > 24 ? 0 : (x * 47 + y * 13) % 256);
    tuk::row_ptr_cache<unsigned char> mask_buf(mask.data(), w, h, int(w));
    tuk::alpha_mask_gray8 alpha(mask_buf);

    // The shape's covers, recorded once.
    colour_recorder covers(w, h);
    {
        // Covers depend on the outline alone, not on paint, operator or mask, so one recording
        // serves all the combinations below. It must use the same add_shape as the drawing does.
        tuk::renderer_base<colour_recorder> base(covers);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<colour_recorder>> solid(base);
        solid.color(tuk::rgba8(0, 0, 0));
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        add_shape(ras);
        tuk::render_scanlines(ras, sl, solid);
    }

    // The enumeration's end value is the loop limit, so an operator added before it is tested
    // without a change here.
    for(const paint_case& pc : cases)
        for(int op = 0; op < tuk::end_of_comp_op_e; ++op)
            for(int masked = 0; masked < 2; ++masked)
            {
                // Both buffers start equal and are compared whole, so a stray write outside the
                // shape fails as well.
                std::vector<unsigned char> got = destination(), want = destination();
                tuk::row_ptr_cache<unsigned char> rb_got(got.data(), w, h, int(w * 4)),
                    rb_want(want.data(), w, h, int(w * 4));
                pixfmt pf_got(rb_got, tuk::comp_op_e(op)), pf_want(rb_want, tuk::comp_op_e(op));
                tuk::rasterizer_scanline_aa<> ras;
                if(masked)
                {
                    // The adaptor stands between the renderer and the pixel format and applies the
                    // mask to the covers; the pixels still land in got.
                    tuk::pixfmt_amask_adaptor<pixfmt, tuk::alpha_mask_gray8> adaptor(pf_got, alpha);
                    tuk::renderer_base<decltype(adaptor)> base(adaptor);
                    pc.draw_masked(base, ras);
                }
                else
                {
                    tuk::renderer_base<pixfmt> base(pf_got);
                    pc.draw(base, ras);
                }
                // Pixel by pixel: the operator with the paint's colour and the cover.
                std::vector<tuk::rgba8> row(w);
                for(unsigned y = 0; y < h; ++y)
                {
                    pc.colours(row.data(), int(y));
                    for(unsigned x = 0; x < w; ++x)
                    {
                        unsigned k = covers.cover(x, y);
                        if(masked) k = tuk::detail::multiply_cover(k, mask[y * w + x]);
                        // A cover of zero, whether from the shape or from the mask, must leave the
                        // destination alone under every operator, so the expected side skips the
                        // blend.
                        if(k) pf_want.blend_pixel(int(x), int(y), row[x], (unsigned char)k);
                    }
                }
                // Stops the test at the first mismatch; later combinations are then not run.
                ASSERT_EQ(got, want) << pc.name << ", operator " << op
                                     << (masked ? ", through the mask" : "");
            }
}

namespace
{
    // One format: the radial paint drawn through the renderer against the
    // same paint blended pixel by pixel through the format's blend_pixel.
    template <class PixFmt, unsigned Bytes> void check_format(const char* name)
    {
        tuk::gradient_lut lut;
        lut.add_color(0, tuk::rgba_d(0.9, 0.3, 0.1, 0.7));
        lut.add_color(1, tuk::rgba_d(0.1, 0.2, 1.0, 1.0));
        lut.build();
        tuk::span_gradient<tuk::gradient_radial> gen(tuk::gradient_radial(14, 9, 12, 20, 6), lut);
        std::vector<unsigned char> got(w * h * Bytes), want;
        // Any bytes will do as a background, provided both buffers start the same.
        for(size_t i = 0; i < got.size(); ++i) got[i] = (unsigned char)(i * 73 + 11);
        want = got;
        tuk::row_ptr_cache<unsigned char> rb_got(got.data(), w, h, int(w * Bytes)),
            rb_want(want.data(), w, h, int(w * Bytes));
        PixFmt pf_got(rb_got), pf_want(rb_want);
        tuk::renderer_base<PixFmt> base(pf_got);
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        tuk::span_allocator<tuk::rgba8> alloc;
        add_shape(ras);
        tuk::render_scanlines_aa(ras, sl, base, alloc, gen);

        colour_recorder covers(w, h);
        tuk::renderer_base<colour_recorder> cbase(covers);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<colour_recorder>> solid(cbase);
        add_shape(ras);
        tuk::render_scanlines(ras, sl, solid);
        std::vector<tuk::rgba8> row(w);
        for(unsigned y = 0; y < h; ++y)
        {
            gen.generate(row.data(), 0, int(y), w);
            for(unsigned x = 0; x < w; ++x)
            {
                const unsigned k = covers.cover(x, y);
                if(!k) continue;
                // The generator yields rgba8, but a format may take another colour type, so each
                // colour is converted before blending.
                pf_want.blend_pixel(int(x), int(y), tuk::convert_color<typename PixFmt::color_type>(row[x]),
                                    (unsigned char)k);
            }
        }
        // A mismatch does not end the test, so the remaining formats are still checked and named.
        EXPECT_EQ(got, want) << name;
    }
}

TEST(PaintOperators, EveryPixelFormatTakesThePaint)
{
    check_format<tuk::pixfmt_bgr24, 3>("bgr24");
    check_format<tuk::pixfmt_rgb24, 3>("rgb24");
    check_format<tuk::pixfmt_rgba32, 4>("rgba32");
    check_format<tuk::pixfmt_argb32, 4>("argb32");
    check_format<tuk::pixfmt_abgr32, 4>("abgr32");
    check_format<tuk::pixfmt_bgra32, 4>("bgra32");
    check_format<tuk::pixfmt_rgba32_pre, 4>("rgba32_pre");
    check_format<tuk::pixfmt_argb32_pre, 4>("argb32_pre");
    check_format<tuk::pixfmt_abgr32_pre, 4>("abgr32_pre");
    check_format<tuk::pixfmt_bgra32_pre, 4>("bgra32_pre");
    check_format<tuk::pixfmt_rgba32_pre_comp, 4>("rgba32_pre_comp");
    check_format<tuk::pixfmt_argb32_pre_comp, 4>("argb32_pre_comp");
    check_format<tuk::pixfmt_abgr32_pre_comp, 4>("abgr32_pre_comp");
    check_format<tuk::pixfmt_gray8, 1>("gray8");
}
