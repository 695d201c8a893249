// Stroking benchmarks: a 10,000-vertex random polyline (a random walk with
// steps of 2 to 12 pixels, fixed seed) stroked at widths 0.3, 1 and 6 with
// each line join and butt caps, and a 10,000-vertex spiral stroked with
// round joins and round caps at widths 1 and 6. Every stroke is drawn in
// one opaque colour into the 800 x 400 B, G, R buffer; the time covers the
// whole pipeline: path, stroke generator, rasterizer and blending.
//
// With TUK_BENCH_PEERS the same strokes also run through Cairo (an
// 800 x 400 RGB24 image surface, same width, join, cap and miter limit)
// beside tuk, as stroke_<line>/<width>/<join>/cairo.
// .../tuk_bgra32_pre strokes into a premultiplied B, G, R, A buffer, and
// .../cairo_argb32 into Cairo's ARGB32 surface, the same bytes.
//
// Counters: vertices/s counts input vertices; pixels/s counts the pixels the
// stroke touches (measured once on a white buffer, the same number for
// every renderer of a case).
#include "common.h"

#include <map>

#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_path_storage.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"
#include "tuk_vcgen_stroke.h"

#if TUK_BENCH_PEERS
#include <cairo.h>
#endif

namespace
{
    using namespace tuk_bench;

    enum class join_kind
    {
        miter,
        miter_bevel,
        round,
        bevel
    };
    enum class cap_kind
    {
        butt,
        round
    };

    struct stroke_case
    {
        std::string name; // stroke_<line>/<width>/<join>
        const std::vector<point>* line;
        double width;
        join_kind join;
        cap_kind cap;
    };

    const std::vector<point>& random_polyline()
    {
        static const std::vector<point> line = make_random_polyline();
        return line;
    }

    const std::vector<point>& spiral()
    {
        static const std::vector<point> line = make_spiral();
        return line;
    }

    const char* join_name(join_kind j)
    {
        switch(j)
        {
            case join_kind::miter: return "miter";
            case join_kind::miter_bevel: return "miter_bevel";
            case join_kind::round: return "round";
            default: return "bevel";
        }
    }

    std::string width_name(double w)
    {
        char text[32];
        std::snprintf(text, sizeof text, "w%g", w);
        return text;
    }

    std::vector<stroke_case> all_cases()
    {
        std::vector<stroke_case> cases;
        for(double w : {0.3, 1.0, 6.0})
        {
            for(join_kind j : {join_kind::miter, join_kind::miter_bevel, join_kind::round, join_kind::bevel})
            {
                cases.push_back({"stroke_polyline/" + width_name(w) + "/" + join_name(j), &random_polyline(),
                                 w, j, cap_kind::butt});
            }
        }
        for(double w : {1.0, 6.0})
        {
            cases.push_back({"stroke_spiral/" + width_name(w) + "/round", &spiral(), w, join_kind::round,
                             cap_kind::round});
        }
        return cases;
    }

    // The miter limit of every case, in units of the half width beyond the
    // vertex (the same ratio Cairo counts in line widths along the miter).
    constexpr double miter_limit = 4.0;

    // ---- tuk ----------------------------------------------------------------

    // Into the B, G, R buffer (tuk_target) or a premultiplied B, G, R, A one.
    template <class Target> class tuk_stroker_on
    {
    public:
        using stroke_type = tuk::conv_adaptor_vcgen<tuk::path_storage, tuk::vcgen_stroke, tuk::null_markers>;

        explicit tuk_stroker_on(bgr_buffer& buf) : m_target(buf, to_rgba8(fill_colour)), m_stroke(m_path) {}

        void set_case(const stroke_case& c)
        {
            m_path.remove_all();
            const std::vector<point>& line = *c.line;
            m_path.move_to(line[0].x, line[0].y);
            for(size_t i = 1; i < line.size(); ++i) m_path.line_to(line[i].x, line[i].y);

            tuk::vcgen_stroke& gen = m_stroke.vertex_generator();
            gen.width(c.width);
            gen.miter_limit(miter_limit);
            gen.line_cap(c.cap == cap_kind::round ? tuk::cap_round : tuk::cap_butt);
            switch(c.join)
            {
                case join_kind::miter: gen.line_join(tuk::join_miter); break;
                case join_kind::miter_bevel: gen.line_join(tuk::join_miter_bevel); break;
                case join_kind::round: gen.line_join(tuk::join_round); break;
                case join_kind::bevel: gen.line_join(tuk::join_bevel); break;
            }
        }

        TUK_BENCH_NOINLINE void draw() { m_target.draw(m_stroke); }

        void picture(bgr_buffer& out) const { m_target.picture(out); }

    private:
        Target m_target;
        tuk::path_storage m_path;
        stroke_type m_stroke;
    };
    using tuk_stroker            = tuk_stroker_on<tuk_target>;
    using tuk_bgra32_pre_stroker = tuk_stroker_on<tuk_bgra32_pre_target>;

#if TUK_BENCH_PEERS
    // ---- Cairo ----------------------------------------------------------------

    class cairo_stroker
    {
    public:
        explicit cairo_stroker(bgr_buffer&, cairo_format_t format = CAIRO_FORMAT_RGB24)
        {
            m_surface = cairo_image_surface_create(format, buffer_width, buffer_height);
            m_cr      = cairo_create(m_surface);
            cairo_set_source_rgb(m_cr, 1, 1, 1);
            cairo_paint(m_cr);
            cairo_set_source_rgb(m_cr, fill_colour.r / 255.0, fill_colour.g / 255.0, fill_colour.b / 255.0);
        }
        ~cairo_stroker()
        {
            cairo_destroy(m_cr);
            cairo_surface_destroy(m_surface);
        }
        cairo_stroker(const cairo_stroker&)            = delete;
        cairo_stroker& operator=(const cairo_stroker&) = delete;

        // Cairo has one miter join, bevelled beyond the limit: the same
        // picture as tuk's miter_bevel join.
        void set_case(const stroke_case& c)
        {
            m_case = &c;
            cairo_set_line_width(m_cr, c.width);
            cairo_set_miter_limit(m_cr, miter_limit);
            cairo_set_line_cap(m_cr, c.cap == cap_kind::round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            switch(c.join)
            {
                case join_kind::miter:
                case join_kind::miter_bevel: cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER); break;
                case join_kind::round: cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND); break;
                case join_kind::bevel: cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_BEVEL); break;
            }
        }

        // The path is given anew for every stroke, as a Cairo user does.
        TUK_BENCH_NOINLINE void draw()
        {
            const std::vector<point>& line = *m_case->line;
            cairo_move_to(m_cr, line[0].x, line[0].y);
            for(size_t i = 1; i < line.size(); ++i) cairo_line_to(m_cr, line[i].x, line[i].y);
            cairo_stroke(m_cr);
        }

        void picture(bgr_buffer& out) { cairo_picture(m_surface, out); }

    private:
        cairo_surface_t* m_surface = nullptr;
        cairo_t* m_cr              = nullptr;
        const stroke_case* m_case  = nullptr;
    };

    // Cairo into its premultiplied ARGB32 surface, beside tuk's bgra32_pre.
    class cairo_argb32_stroker : public cairo_stroker
    {
    public:
        explicit cairo_argb32_stroker(bgr_buffer& buf) : cairo_stroker(buf, CAIRO_FORMAT_ARGB32) {}
    };
#endif

    // Pixels a case touches, measured once with the library's own stroker
    // and shared by all renderers, so that the rates compare like times.
    double touched_pixels(const stroke_case& c)
    {
        static std::map<std::string, double> counted;
        auto it = counted.find(c.name);
        if(it != counted.end()) return it->second;
        double n        = double(draw_once<tuk_stroker>(c).touched_pixels());
        counted[c.name] = n;
        return n;
    }

    template <class Stroker>
    void run_stroke(benchmark::State& state, const stroke_case& c, const char* renderer_name)
    {
        double pixels = touched_pixels(c);
        if(picture_dir() && first_run(c.name + "/" + renderer_name))
        {
            bgr_buffer pic = draw_once<Stroker>(c);
            save_picture(c.name + "/" + renderer_name, pic);
            print_difference(c.name + "/" + renderer_name + " against tuk", pic, draw_once<tuk_stroker>(c));
        }
        bgr_buffer buf;
        Stroker stroker(buf);
        stroker.set_case(c);
        for(auto _ : state)
        {
            stroker.draw();
            benchmark::ClobberMemory();
        }
        report_rates(state, pixels, double(c.line->size()), "vertices/s");
    }

    template <class Stroker> void register_one(const stroke_case& c, const char* renderer_name)
    {
        std::string name = c.name + "/" + renderer_name;
        benchmark::RegisterBenchmark(name.c_str(), [c, renderer_name](benchmark::State& st)
                                     { run_stroke<Stroker>(st, c, renderer_name); });
    }
}

int main(int argc, char** argv)
{
    for(const stroke_case& c : all_cases())
    {
        register_one<tuk_stroker>(c, "tuk");
#if TUK_BENCH_PEERS
        // Cairo's miter join is tuk's miter_bevel; one measurement serves both.
        if(c.join != join_kind::miter) register_one<cairo_stroker>(c, "cairo");
#endif
        register_one<tuk_bgra32_pre_stroker>(c, "tuk_bgra32_pre");
#if TUK_BENCH_PEERS
        if(c.join != join_kind::miter) register_one<cairo_argb32_stroker>(c, "cairo_argb32");
#endif
    }
    benchmark::Initialize(&argc, argv);
    if(benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
