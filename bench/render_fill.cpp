// Filling benchmarks: stars of 10 and 1,000 vertices, circles of radius 100
// pixels as 256 chords and of radius 8 as 32, and 1,000 random triangles of
// 10 pixels and 10,000 of 16, each filled (non-zero rule, one opaque colour)
// into the 800 x 400 B, G, R buffer (fill_...) and as coverage into an
// 8-bit buffer (mask_...). Stars and circles are one fill each; every
// triangle is a fill of its own, so those cases measure the cost per shape.
//
// With TUK_BENCH_PEERS the same fills also run through FreeType's
// anti-aliasing rasterizer (spans blended into the same B, G, R buffer by a
// callback with the library's blend arithmetic; for the mask its own 8-bit
// bitmap target) and through Cairo (an 800 x 400 RGB24 image surface), as
// fill_<shape>/freetype, mask_<shape>/freetype and fill_<shape>/cairo
// beside the /tuk ones. fill_<shape>/tuk_bgra32_pre draws into a
// premultiplied B, G, R, A buffer, and fill_<shape>/cairo_argb32 into
// Cairo's ARGB32 surface, the same bytes.
//
// far_vertex/<value>/clipped and /open: one vertex of a quadrilateral into
// a 64 x 64 buffer far away or not finite, with and without the clip box.
//
// Counters: pixels/s is the shapes' exact area filled per second; for the
// triangles shapes/s counts triangles.
#include "common.h"

#include "tuk_path_storage.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"

#include <cmath>
#include <string>
#include <vector>

#if TUK_BENCH_PEERS
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

namespace
{
    using namespace tuk_bench;

    enum class shape_kind
    {
        star,
        circle,
        triangles,
        star10,
        circle8,
        triangles1000
    };

    struct fill_case
    {
        polygon_set shape;
        bool fill_per_contour; // one fill per contour instead of one for all
        double area;
    };

    fill_case make_case(polygon_set shape, bool per_contour)
    {
        double area = total_area(shape);
        return {std::move(shape), per_contour, area};
    }

    const fill_case& get_case(shape_kind kind)
    {
        static const fill_case star          = make_case(make_star(), false);
        static const fill_case circle        = make_case(make_circle(), false);
        static const fill_case triangles     = make_case(make_triangles(), true);
        static const fill_case star10        = make_case(make_star(10, 200.0, 100.0), false);
        static const fill_case circle8       = make_case(make_circle(32, 8.0), false);
        static const fill_case triangles1000 = make_case(make_triangles(1000, 20261222, 10.0), true);
        switch(kind)
        {
            case shape_kind::star: return star;
            case shape_kind::circle: return circle;
            case shape_kind::triangles: return triangles;
            case shape_kind::star10: return star10;
            case shape_kind::circle8: return circle8;
            default: return triangles1000;
        }
    }

    const char* case_name(shape_kind kind)
    {
        switch(kind)
        {
            case shape_kind::star: return "star";
            case shape_kind::circle: return "circle";
            case shape_kind::triangles: return "triangles";
            case shape_kind::star10: return "star10";
            case shape_kind::circle8: return "circle8";
            default: return "triangles1000";
        }
    }

    bool counts_shapes(shape_kind kind) { return get_case(kind).fill_per_contour; }

    // ---- tuk ----------------------------------------------------------------

    // The paths of a case as tuk draws them: one path per contour when the
    // case fills contour by contour, else one path.
    struct tuk_paths
    {
        tuk::path_storage path;
        std::vector<unsigned> ids;

        void set_case(const fill_case& c)
        {
            path.remove_all();
            ids.clear();
            for(size_t k = 0; k < c.shape.ends.size(); ++k)
            {
                if(c.fill_per_contour || k == 0) ids.push_back(path.start_new_path());
                unsigned start = c.shape.contour_start(k);
                path.move_to(c.shape.points[start].x, c.shape.points[start].y);
                for(unsigned i = start + 1; i < c.shape.ends[k]; ++i)
                {
                    path.line_to(c.shape.points[i].x, c.shape.points[i].y);
                }
                path.end_poly(tuk::flag_close);
            }
        }
    };

    // Into the B, G, R buffer (tuk_target) or a premultiplied B, G, R, A one.
    template <class Target> class tuk_filler_on
    {
    public:
        explicit tuk_filler_on(bgr_buffer& buf) : m_target(buf, to_rgba8(fill_colour)) {}

        void set_case(const fill_case& c) { m_paths.set_case(c); }

        TUK_BENCH_NOINLINE void draw()
        {
            for(unsigned id : m_paths.ids) m_target.draw(m_paths.path, id);
        }

        void picture(bgr_buffer& out) const { m_target.picture(out); }

    private:
        Target m_target;
        tuk_paths m_paths;
    };
    using tuk_filler            = tuk_filler_on<tuk_target>;
    using tuk_bgra32_pre_filler = tuk_filler_on<tuk_bgra32_pre_target>;

    // ---- 8-bit coverage ------------------------------------------------------

    // One byte of coverage per pixel, rows top-down, no padding.
    struct mask_buffer
    {
        std::vector<unsigned char> bytes =
            std::vector<unsigned char>(size_t(buffer_height) * buffer_width, 0);

        unsigned char* row(int y) { return bytes.data() + size_t(y) * buffer_width; }

        // As a B, G, R picture: coverage 0 white, 255 black.
        void picture(bgr_buffer& out) const
        {
            for(size_t i = 0; i < bytes.size(); ++i)
                out.bytes[i * 3] = out.bytes[i * 3 + 1] = out.bytes[i * 3 + 2] =
                    (unsigned char)(255 - bytes[i]);
        }
    };

    // A pixel format that stores the coverage of each pixel: the mask
    // target of the base renderer and the solid scanline renderer.
    class mask_pixfmt
    {
    public:
        using color_type = tuk::rgba8;

        explicit mask_pixfmt(mask_buffer& buf) : m_buffer(&buf) {}
        unsigned width() const { return buffer_width; }
        unsigned height() const { return buffer_height; }

        void blend_run(int x, int y, unsigned len, const color_type&, unsigned char cover)
        {
            std::memset(m_buffer->row(y) + x, cover, len);
        }
        void blend_span(int x, int y, unsigned len, const color_type&, const unsigned char* covers)
        {
            std::memcpy(m_buffer->row(y) + x, covers, len);
        }

    private:
        mask_buffer* m_buffer;
    };

    class tuk_masker
    {
    public:
        explicit tuk_masker(bgr_buffer&) : m_pixfmt(m_mask), m_base(m_pixfmt), m_solid(m_base) {}

        void set_case(const fill_case& c) { m_paths.set_case(c); }

        TUK_BENCH_NOINLINE void draw()
        {
            for(unsigned id : m_paths.ids)
            {
                m_ras.reset();
                m_ras.add_path(m_paths.path, id);
                tuk::render_scanlines(m_ras, m_sl, m_solid);
            }
        }

        void picture(bgr_buffer& out) const { m_mask.picture(out); }

    private:
        using base_type = tuk::renderer_base<mask_pixfmt>;
        mask_buffer m_mask;
        mask_pixfmt m_pixfmt;
        base_type m_base;
        tuk::renderer_scanline_aa_solid<base_type> m_solid;
        tuk::rasterizer_scanline_aa<1, 8> m_ras;
        tuk::scanline_p<unsigned char, short> m_sl;
        tuk_paths m_paths;
    };

#if TUK_BENCH_PEERS
    // ---- FreeType -------------------------------------------------------------

    class freetype_filler
    {
    public:
        explicit freetype_filler(bgr_buffer& buf, bool mask = false) : m_buffer(buf), m_mask_mode(mask)
        {
            FT_Init_FreeType(&m_library);
            m_bitmap.rows       = buffer_height;
            m_bitmap.width      = buffer_width;
            m_bitmap.pitch      = int(buffer_width);
            m_bitmap.buffer     = m_mask.bytes.data();
            m_bitmap.num_grays  = 256;
            m_bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        }
        ~freetype_filler() { FT_Done_FreeType(m_library); }
        freetype_filler(const freetype_filler&)            = delete;
        freetype_filler& operator=(const freetype_filler&) = delete;

        // Outlines in 26.6 fixed point, built once; FreeType renders from
        // this form directly.
        void set_case(const fill_case& c)
        {
            m_points.clear();
            m_tags.clear();
            m_contour_ends.clear();
            m_local_ends.clear();
            m_outlines.clear();
            for(const point& p : c.shape.points)
            {
                m_points.push_back({FT_Pos(std::lround(p.x * 64.0)), FT_Pos(std::lround(p.y * 64.0))});
                m_tags.push_back(FT_CURVE_TAG_ON);
            }
            for(unsigned e : c.shape.ends) m_contour_ends.push_back(short(e - 1));
            if(c.fill_per_contour)
            {
                for(size_t k = 0; k < c.shape.ends.size(); ++k)
                {
                    unsigned start = c.shape.contour_start(k);
                    FT_Outline o   = {};
                    o.n_contours   = 1;
                    o.n_points     = short(c.shape.ends[k] - start);
                    o.points       = m_points.data() + start;
                    o.tags         = m_tags.data() + start;
                    m_local_ends.push_back(short(o.n_points - 1));
                    o.flags = FT_OUTLINE_NONE;
                    m_outlines.push_back(o);
                }
                // Every one-contour outline ends at its own last point.
                for(size_t k = 0; k < m_outlines.size(); ++k) m_outlines[k].contours = &m_local_ends[k];
            }
            else
            {
                FT_Outline o = {};
                o.n_contours = short(m_contour_ends.size());
                o.n_points   = short(m_points.size());
                o.points     = m_points.data();
                o.tags       = m_tags.data();
                o.contours   = m_contour_ends.data();
                o.flags      = FT_OUTLINE_NONE;
                m_outlines.push_back(o);
            }
        }

        TUK_BENCH_NOINLINE void draw()
        {
            if(m_mask_mode)
            {
                // FreeType's own coverage target: an 8-bit bitmap.
                FT_Raster_Params params = {};
                params.flags            = FT_RASTER_FLAG_AA;
                params.target           = &m_bitmap;
                for(FT_Outline& o : m_outlines) FT_Outline_Render(m_library, &o, &params);
                return;
            }
            FT_Raster_Params params = {};
            params.flags            = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
            params.gray_spans       = &freetype_filler::spans;
            params.user             = this;
            params.clip_box.xMin    = 0;
            params.clip_box.yMin    = 0;
            params.clip_box.xMax    = buffer_width;
            params.clip_box.yMax    = buffer_height;
            for(FT_Outline& o : m_outlines) FT_Outline_Render(m_library, &o, &params);
        }

        void picture(bgr_buffer& out) const
        {
            if(!m_mask_mode)
            {
                out = m_buffer;
                return;
            }
            // The bitmap's first row is the top of the outline's y-up space.
            mask_buffer flipped;
            for(unsigned y = 0; y < buffer_height; ++y)
                std::memcpy(flipped.row(int(y)),
                            m_mask.bytes.data() + size_t(buffer_height - 1 - y) * buffer_width, buffer_width);
            flipped.picture(out);
        }

    private:
        static void spans(int y, int count, const FT_Span* spans, void* user)
        {
            freetype_filler* self = static_cast<freetype_filler*>(user);
            unsigned char* row    = self->m_buffer.row(y);
            for(int i = 0; i < count; ++i)
            {
                blend_bgr_run(row + spans[i].x * 3, spans[i].len, fill_colour, spans[i].coverage);
            }
        }

        bgr_buffer& m_buffer;
        bool m_mask_mode;
        mask_buffer m_mask;
        FT_Bitmap m_bitmap   = {};
        FT_Library m_library = nullptr;
        std::vector<FT_Vector> m_points;
        std::vector<char> m_tags;
        std::vector<short> m_contour_ends;
        std::vector<short> m_local_ends;
        std::vector<FT_Outline> m_outlines;
    };

    class freetype_masker : public freetype_filler
    {
    public:
        explicit freetype_masker(bgr_buffer& buf) : freetype_filler(buf, true) {}
    };

    // ---- Cairo ----------------------------------------------------------------

    class cairo_filler
    {
    public:
        explicit cairo_filler(bgr_buffer&, cairo_format_t format = CAIRO_FORMAT_RGB24)
        {
            m_surface = cairo_image_surface_create(format, buffer_width, buffer_height);
            m_cr      = cairo_create(m_surface);
            cairo_set_source_rgb(m_cr, 1, 1, 1);
            cairo_paint(m_cr);
            cairo_set_source_rgb(m_cr, fill_colour.r / 255.0, fill_colour.g / 255.0, fill_colour.b / 255.0);
            cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
        }
        ~cairo_filler()
        {
            cairo_destroy(m_cr);
            cairo_surface_destroy(m_surface);
        }
        cairo_filler(const cairo_filler&)            = delete;
        cairo_filler& operator=(const cairo_filler&) = delete;

        void set_case(const fill_case& c) { m_case = &c; }

        // The path is given to Cairo anew for every fill, as a Cairo user
        // does: Cairo keeps no path between fills.
        TUK_BENCH_NOINLINE void draw()
        {
            const polygon_set& s = m_case->shape;
            for(size_t k = 0; k < s.ends.size(); ++k)
            {
                unsigned start = s.contour_start(k);
                cairo_move_to(m_cr, s.points[start].x, s.points[start].y);
                for(unsigned i = start + 1; i < s.ends[k]; ++i)
                {
                    cairo_line_to(m_cr, s.points[i].x, s.points[i].y);
                }
                cairo_close_path(m_cr);
                if(m_case->fill_per_contour) cairo_fill(m_cr);
            }
            if(!m_case->fill_per_contour) cairo_fill(m_cr);
        }

        void picture(bgr_buffer& out) { cairo_picture(m_surface, out); }

    private:
        cairo_surface_t* m_surface = nullptr;
        cairo_t* m_cr              = nullptr;
        const fill_case* m_case    = nullptr;
    };

    // Cairo into its premultiplied ARGB32 surface, beside tuk's bgra32_pre.
    class cairo_argb32_filler : public cairo_filler
    {
    public:
        explicit cairo_argb32_filler(bgr_buffer& buf) : cairo_filler(buf, CAIRO_FORMAT_ARGB32) {}
    };
#endif

    // With TUK_BENCH_PICTURES set: the picture of one drawing, and how far it
    // lies from the library's own on the same target.
    template <class Drawer, class Reference> void check_picture(shape_kind kind, const std::string& name)
    {
        const fill_case& c = get_case(kind);
        bgr_buffer pic     = draw_once<Drawer>(c);
        save_picture(name, pic);
        print_difference(name + " against tuk", pic, draw_once<Reference>(c));
    }

    template <class Drawer, class Reference>
    void run_fill(benchmark::State& state, shape_kind kind, const std::string& name)
    {
        const fill_case& c = get_case(kind);
        if(picture_dir() && first_run(name)) check_picture<Drawer, Reference>(kind, name);
        bgr_buffer buf;
        Drawer drawer(buf);
        drawer.set_case(c);
        for(auto _ : state)
        {
            drawer.draw();
            benchmark::ClobberMemory();
        }
        report_rates(state, c.area, counts_shapes(kind) ? double(c.shape.ends.size()) : 0, "shapes/s");
    }

    // ---- far vertices ------------------------------------------------------------

    // A quadrilateral into a 64 x 64 buffer with one vertex far away or not
    // finite, with the clip box set to the buffer and without it: with it
    // only the target is walked; without it, what a 16-bit scanline can hold.
    void run_far_vertex(benchmark::State& state, double far, bool clipped)
    {
        const unsigned size = 64;
        std::vector<unsigned char> pixels(size * size * 3, 255);
        tuk::row_ptr_cache<unsigned char> rbuf(pixels.data(), size, size, int(size * 3));
        using pixfmt = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
        pixfmt pf(rbuf);
        tuk::renderer_base<pixfmt> rb(pf);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt>> ren(rb);
        ren.color(tuk::rgba8(10, 20, 200, 200));
        tuk::rasterizer_scanline_aa<1, 8> ras;
        tuk::scanline_p<unsigned char, short> sl;
        if(clipped) ras.clip_box(rb.clip_x1(), rb.clip_y1(), rb.clip_x2() + 1, rb.clip_y2() + 1);
        const double xs[] = {5, 60, far, 8}, ys[] = {6, 10, far, 58};
        for(auto _ : state)
        {
            for(int i = 0; i < 4; ++i) ras.add_vertex(xs[i], ys[i], i ? tuk::cmd_line_to : tuk::cmd_move_to);
            tuk::render_scanlines(ras, sl, ren);
            benchmark::ClobberMemory();
        }
    }

    void register_far_vertices()
    {
        const struct
        {
            const char* name;
            double value;
        } values[] = {{"nan", std::nan("")}, {"inf", HUGE_VAL}, {"-inf", -HUGE_VAL}, {"1e300", 1e300},
                      {"-1e300", -1e300},    {"3e9", 3e9},      {"-3e9", -3e9},      {"1e20", 1e20},
                      {"8.4e6", 8.4e6},      {"near", 40.0}};
        for(bool clipped : {true, false})
            for(const auto& v : values)
            {
                std::string name = std::string("far_vertex/") + v.name + (clipped ? "/clipped" : "/open");
                double value     = v.value;
                benchmark::RegisterBenchmark(name.c_str(), [value, clipped](benchmark::State& st)
                                             { run_far_vertex(st, value, clipped); });
            }
    }

    // fill_<shape>/<renderer> draws into the B, G, R target (Cairo into its
    // RGB24 surface), mask_<shape>/<renderer> into 8-bit coverage.
    template <class Drawer, class Reference>
    void register_one(const char* target, shape_kind kind, const char* renderer_name)
    {
        std::string name = std::string(target) + "_" + case_name(kind) + "/" + renderer_name;
        benchmark::RegisterBenchmark(name.c_str(), [kind, name](benchmark::State& st)
                                     { run_fill<Drawer, Reference>(st, kind, name); });
    }
}

int main(int argc, char** argv)
{
    // Shape by shape, so that the renderers of one shape are listed next to
    // each other.
    for(shape_kind kind : {shape_kind::star10, shape_kind::circle, shape_kind::circle8, shape_kind::star,
                           shape_kind::triangles1000, shape_kind::triangles})
    {
        register_one<tuk_masker, tuk_masker>("mask", kind, "tuk");
#if TUK_BENCH_PEERS
        register_one<freetype_masker, tuk_masker>("mask", kind, "freetype");
#endif
        register_one<tuk_filler, tuk_filler>("fill", kind, "tuk");
#if TUK_BENCH_PEERS
        register_one<freetype_filler, tuk_filler>("fill", kind, "freetype");
        register_one<cairo_filler, tuk_filler>("fill", kind, "cairo");
#endif
        register_one<tuk_bgra32_pre_filler, tuk_filler>("fill", kind, "tuk_bgra32_pre");
#if TUK_BENCH_PEERS
        register_one<cairo_argb32_filler, tuk_filler>("fill", kind, "cairo_argb32");
#endif
    }
    register_far_vertices();
    benchmark::Initialize(&argc, argv);
    if(benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
