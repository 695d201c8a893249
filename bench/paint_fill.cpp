// Paint benchmarks in six styles: rectangles at fractional positions (so
// every edge is anti-aliased) of 8 to 256 pixels, filled into a 512 x 600
// premultiplied B, G, R, A buffer with a solid colour, a linear, a radial
// (focal point off centre) and a conic gradient, and an image pattern under
// a rotation with nearest and bilinear filtering. Each shape gets its own
// colour or gradient geometry (placed on the shape) or pattern transform,
// drawn from a fixed seed; a gradient's colour stops, and so its table,
// are built once.
//
// With TUK_BENCH_PEERS the same fills run through Cairo (an ARGB32 image
// surface, the same layout) as paint_fill/<style>/<size>/cairo beside
// /tuk; Cairo has no conic gradient, so that style runs for tuk only.
// paint_generate/<style>/<size> runs the paint's generator alone over each
// shape's rows, without blending. Counter: shapes/s. TUK_BENCH_PICTURES=<folder> writes each style's
// picture of the 256-pixel case as PNG for checking by eye.
#include "common.h"

#include "tuk_gradient_lut.h"
#include "tuk_image_source.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_renderer_scanline_aa.h"
#include "tuk_span_allocator.h"
#include "tuk_span_gradient.h"
#include "tuk_span_image.h"
#include "tuk_trans_affine.h"

#include <string>
#include <vector>

namespace
{
    // Shape sizes stop at 256, so the unsigned differences width - size and height - size in
    // make_shapes() stay positive. A larger size than 512 would wrap them round.
    constexpr unsigned width = 512, height = 600;
    // One benchmark iteration handles this many shapes. The 1000 shapes of a list are therefore
    // used up in ten iterations, and the counters multiply by this number.
    constexpr unsigned shapes_per_round = 100;

    enum class style
    {
        solid,
        linear,
        radial,
        conic,
        nearest,
        bilinear
    };
    const char* style_name(style s)
    {
        switch(s)
        {
            case style::solid: return "solid";
            case style::linear: return "linear";
            case style::radial: return "radial";
            case style::conic: return "conic";
            case style::nearest: return "nearest_pattern";
            // Stands for style::bilinear. A new style without a case of its own would get this
            // name too, and so a duplicate benchmark name.
            default: return "bilinear_pattern";
        }
    }

    struct shape
    {
        double x, y, w, h; // rectangle
        double r, g, b, a; // solid colour
        double angle;      // pattern rotation
    };

    // The seed depends on the size alone, so all styles and both painters get the same rectangles
    // for a given size. The order of the unit(rng) calls is part of the result: moving or adding
    // one changes the values drawn after it.
    std::vector<shape> make_shapes(unsigned size)
    {
        std::mt19937 rng(1234 + size);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<shape> out;
        for(unsigned i = 0; i < 1000; ++i)
        {
            shape s;
            s.w     = size;
            s.h     = size;
            // Keeps the rectangle inside the target. With size 256, x lies between 0 and 256 and y
            // between 0 and 344, so the far edges stay within 512 and 600.
            s.x     = unit(rng) * (width - size);
            s.y     = unit(rng) * (height - size);
            s.r     = unit(rng);
            s.g     = unit(rng);
            s.b     = unit(rng);
            // Alpha runs from 0.5 to 1, so the solid fills have to blend with what lies below.
            s.a     = 0.5 + 0.5 * unit(rng);
            // From -0.3 to 0.3 radians, about 17 degrees either way.
            s.angle = unit(rng) * 0.6 - 0.3;
            out.push_back(s);
        }
        return out;
    }

    // The stops every gradient uses, straight colours.
    struct stop
    {
        double offset, r, g, b, a;
    };
    // The middle stop has alpha 0.8, so the gradients are partly translucent and cannot be written
    // as plain opaque copies. Offsets rise from 0 to 1.
    const stop stops[] = {{0.0, 0.9, 0.2, 0.1, 1.0}, {0.5, 0.1, 0.7, 0.3, 0.8}, {1.0, 0.2, 0.3, 1.0, 1.0}};

    // The pattern image: 96 x 80 premultiplied B, G, R, A pixels of
    // diagonal stripes and a soft disc, with transparent corners.
    constexpr unsigned image_w = 96, image_h = 80;
    std::vector<unsigned char> make_image()
    {
        std::vector<unsigned char> px(image_w * image_h * 4);
        for(unsigned y = 0; y < image_h; ++y)
            for(unsigned x = 0; x < image_w; ++x)
            {
                unsigned char* p  = &px[(y * image_w + x) * 4];
                // Diagonal bands 8 pixels wide: x + y = 7 gives 7 / 8 = 0, no stripe, and x + y =
                // 9 gives 1, a stripe.
                const bool stripe = ((x + y) / 8) % 2;
                const double dx = x - 48.0, dy = y - 40.0;
                // Alpha is 255 within 40 pixels of (48, 40) and 96 elsewhere, with no ramp between
                // the two.
                const unsigned a = dx * dx + dy * dy < 40.0 * 40.0 ? 255 : 96;
                const unsigned r = stripe ? 230 : 40, g = (x * 255) / image_w, b = (y * 255) / image_h;
                // Premultiplies with rounding to nearest. A stripe's red of 230 under alpha 96
                // gives (22080 + 127) / 255 = 87. The result never exceeds alpha, which
                // premultiplied pixels require.
                p[0] = (unsigned char)((b * a + 127) / 255);
                p[1] = (unsigned char)((g * a + 127) / 255);
                p[2] = (unsigned char)((r * a + 127) / 255);
                p[3] = (unsigned char)a;
            }
        return px;
    }

    // The pattern's placement on a shape: rotated about the shape's corner.
    tuk::trans_affine pattern_matrix(const shape& s)
    {
        const double c = std::cos(s.angle), sn = std::sin(s.angle);
        // Takes pattern pixels to target pixels: a rotation, a scale of 1.1 and a shift to the
        // shape's corner. At angle 0, pattern pixel (10, 0) lands at (s.x + 11, s.y). The
        // determinant is 1.21 for any angle, so the matrix can always be inverted.
        return tuk::trans_affine(c * 1.1, sn * 1.1, -sn * 1.1, c * 1.1, s.x, s.y);
    }

    struct target
    {
        std::vector<unsigned char> bytes = std::vector<unsigned char>(size_t(width) * height * 4, 0);
        // White with full alpha, the same start as Cairo's white paint, so the two painters blend
        // onto equal backgrounds.
        void clear() { std::fill(bytes.begin(), bytes.end(), 255); }
    };

    // The stride is passed in because the rows may come from a Cairo surface, whose stride Cairo
    // chooses. Without the environment variable the call does nothing.
    void write_picture(const std::string& name, const unsigned char* bgra, int stride)
    {
        const char* dir = std::getenv("TUK_BENCH_PICTURES");
        if(!dir) return;
        tuk_test::rgb_picture pic;
        pic.width  = width;
        pic.height = height;
        pic.rgb.resize(size_t(width) * height * 3);
        for(unsigned y = 0; y < height; ++y)
            for(unsigned x = 0; x < width; ++x)
            {
                const unsigned char* p = bgra + size_t(y) * unsigned(stride) + x * 4;
                // The index 2 - k below turns B, G, R into R, G, B. A premultiplied colour goes
                // over white by adding 255 - alpha: 87 with alpha 96 becomes 87 + 159 = 246. The
                // sum fits a byte as long as the colour does not exceed alpha.
                unsigned char* q       = &pic.rgb[(size_t(y) * width + x) * 3];
                // over white
                for(int k = 0; k < 3; ++k) q[k] = (unsigned char)(p[2 - k] + (255 - p[3]));
            }
        tuk_test::write_rgb_png(std::string(dir) + "/" + name + ".png", pic);
    }

    // Holds a complete pipeline for each style but uses the one picked by the style. Construction
    // and the gradient table stay outside the timed calls, which change just the colour, geometry
    // or transform. The image is passed on as a raw pointer, so the caller keeps the vector alive
    // as long as the painter.
    class tuk_painter
    {
    public:
        using pixfmt  = tuk::pixfmt_bgra32_pre;
        using base    = tuk::renderer_base<pixfmt>;
        using source  = tuk::image_source_rgba32<tuk::order_bgra, true>;
        using alloc   = tuk::span_allocator<tuk::rgba8>;
        using linear  = tuk::span_gradient<tuk::gradient_linear>;
        using radial  = tuk::span_gradient<tuk::gradient_radial>;
        using conic   = tuk::span_gradient<tuk::gradient_conic>;
        using pattern = tuk::span_image<source>;

        tuk_painter(style st, const std::vector<unsigned char>& image) :
                m_style(st), m_rbuf(m_target.bytes.data(), width, height, int(width * 4)), m_pf(m_rbuf),
                m_base(m_pf), m_solid(m_base),
                m_image_rbuf(const_cast<unsigned char*>(image.data()), image_w, image_h, int(image_w * 4)),
                m_source(m_image_rbuf), m_linear(tuk::gradient_linear(), m_lut),
                m_radial(tuk::gradient_radial(), m_lut), m_conic(tuk::gradient_conic(), m_lut),
                m_pattern(m_source), m_ren_linear(m_base, m_alloc, m_linear),
                m_ren_radial(m_base, m_alloc, m_radial), m_ren_conic(m_base, m_alloc, m_conic),
                m_ren_pattern(m_base, m_alloc, m_pattern)
        {
            // The three gradients were constructed on m_lut while it was still empty. All stops go
            // in before build(), and later calls to shape() leave the table alone.
            for(const stop& s : stops) m_lut.add_color(s.offset, tuk::rgba_d(s.r, s.g, s.b, s.a));
            m_lut.build();
            m_pattern.filter(st == style::nearest ? tuk::image_filter::nearest : tuk::image_filter::bilinear);
            // At scale 1.1 one copy of the image covers about 106 by 88 pixels, so the larger
            // shapes need it tiled.
            m_pattern.extend(tuk::extend_mode::repeat);
            m_target.clear();
        }

        // Blends one shape onto whatever the earlier calls left, as the target is not cleared
        // between shapes. The rasterizer is shared, so reset() has to drop the previous outline
        // first.
        TUK_BENCH_NOINLINE void draw(const shape& s)
        {
            m_ras.reset();
            m_ras.add_vertex(s.x, s.y, tuk::cmd_move_to);
            m_ras.add_vertex(s.x + s.w, s.y, tuk::cmd_line_to);
            m_ras.add_vertex(s.x + s.w, s.y + s.h, tuk::cmd_line_to);
            m_ras.add_vertex(s.x, s.y + s.h, tuk::cmd_line_to);
            m_ras.close_polygon();
            switch(m_style)
            {
                case style::solid:
                    m_solid.color(tuk::rgba8(tuk::rgba_d(s.r, s.g, s.b, s.a)));
                    tuk::render_scanlines(m_ras, m_sl, m_solid);
                    break;
                case style::linear:
                    // The gradient runs along the diagonal from the top left to the bottom right
                    // corner. The Cairo painter uses the same two points.
                    m_linear.shape(tuk::gradient_linear(s.x, s.y, s.x + s.w, s.y + s.h));
                    tuk::render_scanlines(m_ras, m_sl, m_ren_linear);
                    break;
                case style::radial:
                    // The circle touches the sides of the square and the focal point lies about
                    // 0.19 of the width from its centre, well inside the radius of 0.5. The
                    // shape's corners fall outside the circle.
                    m_radial.shape(tuk::gradient_radial(s.x + s.w / 2, s.y + s.h / 2, s.w / 2, s.x + s.w / 3,
                                                        s.y + s.h / 2.5));
                    tuk::render_scanlines(m_ras, m_sl, m_ren_radial);
                    break;
                case style::conic:
                    m_conic.shape(tuk::gradient_conic(s.x + s.w / 2, s.y + s.h / 2, 0.0));
                    tuk::render_scanlines(m_ras, m_sl, m_ren_conic);
                    break;
                // Serves both pattern styles; they differ by the filter set in the constructor.
                default:
                    m_pattern.transform(pattern_matrix(s));
                    tuk::render_scanlines(m_ras, m_sl, m_ren_pattern);
                    break;
            }
        }
        // The paint's colours alone over the shape's bounding rows, nothing
        // blended: the generator's share of draw().
        TUK_BENCH_NOINLINE void generate(const shape& s)
        {
            // Geometry is set for each shape exactly as in draw(), so that cost is part of the
            // measurement and the two timings can be compared. There is no case for solid: it
            // would run the pattern generator, and register_all() does not register it here.
            switch(m_style)
            {
                case style::linear:
                    m_linear.shape(tuk::gradient_linear(s.x, s.y, s.x + s.w, s.y + s.h));
                    generate_rows(s, m_linear);
                    break;
                case style::radial:
                    m_radial.shape(tuk::gradient_radial(s.x + s.w / 2, s.y + s.h / 2, s.w / 2, s.x + s.w / 3,
                                                        s.y + s.h / 2.5));
                    generate_rows(s, m_radial);
                    break;
                case style::conic:
                    m_conic.shape(tuk::gradient_conic(s.x + s.w / 2, s.y + s.h / 2, 0.0));
                    generate_rows(s, m_conic);
                    break;
                default:
                    m_pattern.transform(pattern_matrix(s));
                    generate_rows(s, m_pattern);
                    break;
            }
        }
        void picture(const std::string& name) { write_picture(name, m_target.bytes.data(), int(width * 4)); }

    private:
        template <class Generator> void generate_rows(const shape& s, Generator& gen)
        {
            // Whole pixels touched by the shape, partly covered ones included. With x = 10.3 and
            // width 8, x0 is 10 and x1 is 19, so 9 colours are made per row.
            const int x0 = int(std::floor(s.x)), x1 = int(std::ceil(s.x + s.w));
            const int y0 = int(std::floor(s.y)), y1 = int(std::ceil(s.y + s.h));
            // One row's buffer, overwritten by each following row. It comes from the allocator the
            // renderers also use.
            tuk::rgba8* colors = m_alloc.allocate(unsigned(x1 - x0));
            for(int y = y0; y < y1; ++y)
            {
                gen.generate(colors, x0, y, unsigned(x1 - x0));
                // Lets the pointer escape, so that together with ClobberMemory() below the colours
                // count as used. Otherwise the compiler could drop the generator's work.
                benchmark::DoNotOptimize(colors);
            }
            benchmark::ClobberMemory();
        }

        style m_style;
        // Members are constructed in the order declared here, whatever the initialiser list says,
        // and many are built on earlier ones: target, row cache, pixel format, base renderer, then
        // the span renderers on the base, allocator and generators. Keep each member below those
        // it is built on.
        target m_target;
        tuk::row_ptr_cache<unsigned char> m_rbuf;
        pixfmt m_pf;
        base m_base;
        tuk::renderer_scanline_aa_solid<base> m_solid;
        tuk::row_ptr_cache<unsigned char> m_image_rbuf;
        source m_source;
        tuk::gradient_lut m_lut;
        linear m_linear;
        radial m_radial;
        conic m_conic;
        pattern m_pattern;
        alloc m_alloc;
        tuk::renderer_scanline_aa<base, alloc, linear> m_ren_linear;
        tuk::renderer_scanline_aa<base, alloc, radial> m_ren_radial;
        tuk::renderer_scanline_aa<base, alloc, conic> m_ren_conic;
        tuk::renderer_scanline_aa<base, alloc, pattern> m_ren_pattern;
        tuk::rasterizer_scanline_aa<> m_ras;
        tuk::scanline_p<unsigned char, short> m_sl;
    };

#if TUK_BENCH_PEERS
    // Offers the same constructor, draw() and picture() as tuk_painter, so that run() works with
    // either. It owns its Cairo objects and releases them in the destructor, which is why copying
    // is deleted.
    class cairo_painter
    {
    public:
        cairo_painter(style st, const std::vector<unsigned char>& image) : m_style(st)
        {
            m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            m_cr      = cairo_create(m_surface);
            cairo_set_source_rgb(m_cr, 1, 1, 1);
            cairo_paint(m_cr);
            // ARGB32 pixels are premultiplied 32-bit words in native byte order. On a
            // little-endian machine their bytes lie as B, G, R, A, so the image's rows can be
            // copied unchanged.
            m_image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image_w, image_h);
            // Cairo requires a flush before the pixels are touched directly and mark_dirty
            // afterwards, or it may work from stale contents.
            cairo_surface_flush(m_image);
            // The copy goes row by row because Cairo's stride may be larger than the 384 bytes of
            // an image row.
            const int stride = cairo_image_surface_get_stride(m_image);
            for(unsigned y = 0; y < image_h; ++y)
                std::memcpy(cairo_image_surface_get_data(m_image) + y * unsigned(stride),
                            &image[y * image_w * 4], image_w * 4);
            cairo_surface_mark_dirty(m_image);
            m_pattern = cairo_pattern_create_for_surface(m_image);
            cairo_pattern_set_extend(m_pattern, CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(m_pattern,
                                     st == style::nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
        }
        ~cairo_painter()
        {
            cairo_pattern_destroy(m_pattern);
            cairo_surface_destroy(m_image);
            cairo_destroy(m_cr);
            cairo_surface_destroy(m_surface);
        }
        cairo_painter(const cairo_painter&)            = delete;
        cairo_painter& operator=(const cairo_painter&) = delete;

        TUK_BENCH_NOINLINE void draw(const shape& s)
        {
            cairo_rectangle(m_cr, s.x, s.y, s.w, s.h);
            // Stays null for the solid and pattern styles, which set the source themselves. Just
            // the two gradients go through the block after the switch.
            cairo_pattern_t* p = nullptr;
            switch(m_style)
            {
                case style::solid: cairo_set_source_rgba(m_cr, s.r, s.g, s.b, s.a); break;
                case style::linear: p = cairo_pattern_create_linear(s.x, s.y, s.x + s.w, s.y + s.h); break;
                case style::radial:
                    // Cairo describes a radial gradient by two circles: the first, of radius 0, is
                    // the focal point and the second is the outer circle. The numbers match those
                    // in tuk_painter.
                    p = cairo_pattern_create_radial(s.x + s.w / 3, s.y + s.h / 2.5, 0, s.x + s.w / 2,
                                                    s.y + s.h / 2, s.w / 2);
                    break;
                // Conic would land here as well and be drawn as an image, so register_all() leaves
                // that style out for Cairo.
                default:
                {
                    const tuk::trans_affine m = pattern_matrix(s);
                    cairo_matrix_t cm;
                    cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.e, m.f);
                    // Cairo's pattern matrix goes from user space to pattern space, the opposite
                    // direction of pattern_matrix(). At angle 0, x = s.x + 11 must give pattern x
                    // = 10.
                    cairo_matrix_invert(&cm);
                    cairo_pattern_set_matrix(m_pattern, &cm);
                    cairo_set_source(m_cr, m_pattern);
                    break;
                }
            }
            if(p)
            {
                // A new pattern with its stops is made for each shape, so this work is inside
                // Cairo's timing, while tuk_painter fills its table once in the constructor.
                for(const stop& st : stops)
                    cairo_pattern_add_color_stop_rgba(p, st.offset, st.r, st.g, st.b, st.a);
                cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
                cairo_set_source(m_cr, p);
                // The context holds its own reference after cairo_set_source(), so this gives up
                // the local one without ending the pattern before the fill.
                cairo_pattern_destroy(p);
            }
            // Also clears the current path, so the next rectangle starts from an empty one.
            cairo_fill(m_cr);
        }
        void picture(const std::string& name)
        {
            // Finishes pending drawing before the pixels are read.
            cairo_surface_flush(m_surface);
            write_picture(name, cairo_image_surface_get_data(m_surface),
                          cairo_image_surface_get_stride(m_surface));
        }

    private:
        style m_style;
        cairo_surface_t* m_surface = nullptr;
        cairo_surface_t* m_image   = nullptr;
        cairo_pattern_t* m_pattern = nullptr;
        cairo_t* m_cr              = nullptr;
    };
#endif

    // The generator alone (paint_generate/<style>/<size>), tuk only.
    void run_generate(benchmark::State& state, style st, unsigned size)
    {
        const std::vector<shape> shapes        = make_shapes(size);
        const std::vector<unsigned char> image = make_image();
        tuk_painter painter(st, image);
        // Carries on from one iteration to the next, so successive iterations work on different
        // hundreds of shapes. After the last shape it returns to 0.
        size_t next = 0;
        for(auto _ : state)
        {
            for(unsigned i = 0; i < shapes_per_round; ++i)
            {
                painter.generate(shapes[next]);
                next = next + 1 == shapes.size() ? 0 : next + 1;
            }
        }
        state.counters["shapes/s"] =
            benchmark::Counter(double(state.iterations()) * shapes_per_round, benchmark::Counter::kIsRate);
    }

    // Shapes, image and painter are made before the timed loop. The image is declared ahead of the
    // painter and so is destroyed after it.
    template <class Painter> void run(benchmark::State& state, style st, unsigned size, const char* who)
    {
        const std::vector<shape> shapes        = make_shapes(size);
        const std::vector<unsigned char> image = make_image();
        Painter painter(st, image);
        size_t next = 0;
        for(auto _ : state)
        {
            for(unsigned i = 0; i < shapes_per_round; ++i)
            {
                painter.draw(shapes[next]);
                next = next + 1 == shapes.size() ? 0 : next + 1;
            }
        }
        // kIsRate divides the total by the elapsed time: 5000 iterations stand for 500,000 shapes.
        state.counters["shapes/s"] =
            benchmark::Counter(double(state.iterations()) * shapes_per_round, benchmark::Counter::kIsRate);
        // Runs after timing has ended. The picture shows all shapes of this run painted over each
        // other, so it depends on the iteration count. A later run with the same style and painter
        // writes to the same name.
        if(size == 256) painter.picture(std::string("paint_fill_") + style_name(st) + "_" + who);
    }

    void register_all()
    {
        const style styles[] = {style::solid, style::linear,  style::radial,
                                style::conic, style::nearest, style::bilinear};
        for(style st : styles)
            for(unsigned size : {8u, 16u, 32u, 64u, 128u, 256u})
            {
                const std::string base =
                    std::string("paint_fill/") + style_name(st) + "/" + std::to_string(size);
                // The style and size are captured by value, because the benchmark runs long after
                // these loop variables are gone.
                benchmark::RegisterBenchmark((base + "/tuk").c_str(), [st, size](benchmark::State& s)
                                             { run<tuk_painter>(s, st, size, "tuk"); });
#if TUK_BENCH_PEERS
                if(st != style::conic)
                    benchmark::RegisterBenchmark((base + "/cairo").c_str(), [st, size](benchmark::State& s)
                                                 { run<cairo_painter>(s, st, size, "cairo"); });
#endif
            }
        for(style st : styles)
            if(st != style::solid)
                for(unsigned size : {8u, 16u, 32u, 64u, 128u, 256u})
                {
                    const std::string name =
                        std::string("paint_generate/") + style_name(st) + "/" + std::to_string(size);
                    benchmark::RegisterBenchmark(name.c_str(), [st, size](benchmark::State& s)
                                                 { run_generate(s, st, size); });
                }
    }
}

int main(int argc, char** argv)
{
    // The benchmarks are registered at run time, so this has to come before
    // RunSpecifiedBenchmarks(), which looks through the registered list.
    register_all();
    benchmark::Initialize(&argc, argv);
    // Initialize() removes the flags it knows; anything left over ends the program with status 1
    // before a benchmark runs.
    if(benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
