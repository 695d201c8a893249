// Filling benchmarks: a 1,000-vertex star, a circle of radius 100 pixels as
// 256 chords, and 10,000 small random triangles, each filled (non-zero rule,
// one opaque colour) into the 800 x 400 B, G, R buffer. The star and the
// circle are one fill each; every triangle is a fill of its own, so that
// case measures the cost per shape.
//
// With TUK_BENCH_PEERS the same fills also run through FreeType's
// anti-aliasing rasterizer (spans blended into the same B, G, R buffer by a
// callback with the library's blend arithmetic) and through Cairo (an
// 800 x 400 RGB24 image surface), as fill_<shape>/freetype and
// fill_<shape>/cairo beside fill_<shape>/tuk.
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
        triangles
    };

    struct fill_case
    {
        polygon_set shape;
        bool fill_per_contour; // one fill per contour instead of one for all
        double area;
    };

    const fill_case& get_case(shape_kind kind)
    {
        static const fill_case star      = {make_star(), false, total_area(make_star())};
        static const fill_case circle    = {make_circle(), false, total_area(make_circle())};
        static const fill_case triangles = {make_triangles(), true, total_area(make_triangles())};
        switch(kind)
        {
            case shape_kind::star: return star;
            case shape_kind::circle: return circle;
            default: return triangles;
        }
    }

    const char* case_name(shape_kind kind)
    {
        switch(kind)
        {
            case shape_kind::star: return "fill_star";
            case shape_kind::circle: return "fill_circle";
            default: return "fill_triangles";
        }
    }

    // ---- tuk ----------------------------------------------------------------

    class tuk_filler
    {
    public:
        explicit tuk_filler(bgr_buffer& buf) : buffer_(buf), target_(buf, to_rgba8(fill_colour)) {}

        void set_case(const fill_case& c)
        {
            per_contour_ = c.fill_per_contour;
            path_.remove_all();
            path_ids_.clear();
            for(size_t k = 0; k < c.shape.ends.size(); ++k)
            {
                if(per_contour_ || k == 0) path_ids_.push_back(path_.start_new_path());
                unsigned start = c.shape.contour_start(k);
                path_.move_to(c.shape.points[start].x, c.shape.points[start].y);
                for(unsigned i = start + 1; i < c.shape.ends[k]; ++i)
                {
                    path_.line_to(c.shape.points[i].x, c.shape.points[i].y);
                }
                path_.end_poly(tuk::flag_close);
            }
        }

        TUK_BENCH_NOINLINE void draw()
        {
            for(unsigned id : path_ids_) target_.draw(path_, id);
        }

        void picture(bgr_buffer& out) const { out = buffer_; }

    private:
        bgr_buffer& buffer_;
        tuk_target target_;
        tuk::path_storage path_;
        std::vector<unsigned> path_ids_;
        bool per_contour_ = false;
    };

#if TUK_BENCH_PEERS
    // ---- FreeType -------------------------------------------------------------

    class freetype_filler
    {
    public:
        explicit freetype_filler(bgr_buffer& buf) : buffer_(buf) { FT_Init_FreeType(&library_); }
        ~freetype_filler() { FT_Done_FreeType(library_); }
        freetype_filler(const freetype_filler&)            = delete;
        freetype_filler& operator=(const freetype_filler&) = delete;

        // Outlines in 26.6 fixed point, built once; FreeType renders from
        // this form directly.
        void set_case(const fill_case& c)
        {
            points_.clear();
            tags_.clear();
            contour_ends_.clear();
            local_ends_.clear();
            outlines_.clear();
            for(const point& p : c.shape.points)
            {
                points_.push_back({FT_Pos(std::lround(p.x * 64.0)), FT_Pos(std::lround(p.y * 64.0))});
                tags_.push_back(FT_CURVE_TAG_ON);
            }
            for(unsigned e : c.shape.ends) contour_ends_.push_back(short(e - 1));
            if(c.fill_per_contour)
            {
                for(size_t k = 0; k < c.shape.ends.size(); ++k)
                {
                    unsigned start = c.shape.contour_start(k);
                    FT_Outline o   = {};
                    o.n_contours   = 1;
                    o.n_points     = short(c.shape.ends[k] - start);
                    o.points       = points_.data() + start;
                    o.tags         = tags_.data() + start;
                    local_ends_.push_back(short(o.n_points - 1));
                    o.flags = FT_OUTLINE_NONE;
                    outlines_.push_back(o);
                }
                // Every one-contour outline ends at its own last point.
                for(size_t k = 0; k < outlines_.size(); ++k) outlines_[k].contours = &local_ends_[k];
            }
            else
            {
                FT_Outline o = {};
                o.n_contours = short(contour_ends_.size());
                o.n_points   = short(points_.size());
                o.points     = points_.data();
                o.tags       = tags_.data();
                o.contours   = contour_ends_.data();
                o.flags      = FT_OUTLINE_NONE;
                outlines_.push_back(o);
            }
        }

        TUK_BENCH_NOINLINE void draw()
        {
            FT_Raster_Params params = {};
            params.flags            = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
            params.gray_spans       = &freetype_filler::spans;
            params.user             = this;
            params.clip_box.xMin    = 0;
            params.clip_box.yMin    = 0;
            params.clip_box.xMax    = buffer_width;
            params.clip_box.yMax    = buffer_height;
            for(FT_Outline& o : outlines_) FT_Outline_Render(library_, &o, &params);
        }

        void picture(bgr_buffer& out) const { out = buffer_; }

    private:
        static void spans(int y, int count, const FT_Span* spans, void* user)
        {
            freetype_filler* self = static_cast<freetype_filler*>(user);
            unsigned char* row    = self->buffer_.row(y);
            for(int i = 0; i < count; ++i)
            {
                blend_bgr_run(row + spans[i].x * 3, spans[i].len, fill_colour, spans[i].coverage);
            }
        }

        bgr_buffer& buffer_;
        FT_Library library_ = nullptr;
        std::vector<FT_Vector> points_;
        std::vector<char> tags_;
        std::vector<short> contour_ends_;
        std::vector<short> local_ends_;
        std::vector<FT_Outline> outlines_;
    };

    // ---- Cairo ----------------------------------------------------------------

    class cairo_filler
    {
    public:
        explicit cairo_filler(bgr_buffer&)
        {
            surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, buffer_width, buffer_height);
            cr_      = cairo_create(surface_);
            cairo_set_source_rgb(cr_, 1, 1, 1);
            cairo_paint(cr_);
            cairo_set_source_rgb(cr_, fill_colour.r / 255.0, fill_colour.g / 255.0, fill_colour.b / 255.0);
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        }
        ~cairo_filler()
        {
            cairo_destroy(cr_);
            cairo_surface_destroy(surface_);
        }
        cairo_filler(const cairo_filler&)            = delete;
        cairo_filler& operator=(const cairo_filler&) = delete;

        void set_case(const fill_case& c) { case_ = &c; }

        // The path is given to Cairo anew for every fill, as a Cairo user
        // does: Cairo keeps no path between fills.
        TUK_BENCH_NOINLINE void draw()
        {
            const polygon_set& s = case_->shape;
            for(size_t k = 0; k < s.ends.size(); ++k)
            {
                unsigned start = s.contour_start(k);
                cairo_move_to(cr_, s.points[start].x, s.points[start].y);
                for(unsigned i = start + 1; i < s.ends[k]; ++i)
                {
                    cairo_line_to(cr_, s.points[i].x, s.points[i].y);
                }
                cairo_close_path(cr_);
                if(case_->fill_per_contour) cairo_fill(cr_);
            }
            if(!case_->fill_per_contour) cairo_fill(cr_);
        }

        void picture(bgr_buffer& out) { cairo_picture(surface_, out); }

    private:
        cairo_surface_t* surface_ = nullptr;
        cairo_t* cr_              = nullptr;
        const fill_case* case_    = nullptr;
    };
#endif

    // With TUK_BENCH_PICTURES set: the picture of one drawing, and how far it
    // lies from the library's own.
    template <class Filler> void check_picture(shape_kind kind, const char* renderer_name)
    {
        const fill_case& c = get_case(kind);
        std::string name   = std::string(case_name(kind)) + "/" + renderer_name;
        bgr_buffer pic     = draw_once<Filler>(c);
        save_picture(name, pic);
        print_difference(name + " against tuk", pic, draw_once<tuk_filler>(c));
    }

    template <class Filler> void run_fill(benchmark::State& state, shape_kind kind, const char* renderer_name)
    {
        const fill_case& c = get_case(kind);
        if(picture_dir() && first_run(std::string(case_name(kind)) + "/" + renderer_name))
        {
            check_picture<Filler>(kind, renderer_name);
        }
        bgr_buffer buf;
        Filler filler(buf);
        filler.set_case(c);
        for(auto _ : state)
        {
            filler.draw();
            benchmark::ClobberMemory();
        }
        report_rates(state, c.area, kind == shape_kind::triangles ? double(c.shape.ends.size()) : 0,
                     "shapes/s");
    }

    template <class Filler> void register_one(shape_kind kind, const char* renderer_name)
    {
        std::string name = std::string(case_name(kind)) + "/" + renderer_name;
        benchmark::RegisterBenchmark(name.c_str(), [kind, renderer_name](benchmark::State& st)
                                     { run_fill<Filler>(st, kind, renderer_name); });
    }
}

int main(int argc, char** argv)
{
    // Shape by shape, so that the renderers of one shape are listed next to
    // each other.
    for(shape_kind kind : {shape_kind::star, shape_kind::circle, shape_kind::triangles})
    {
        register_one<tuk_filler>(kind, "tuk");
#if TUK_BENCH_PEERS
        register_one<freetype_filler>(kind, "freetype");
        register_one<cairo_filler>(kind, "cairo");
#endif
    }
    benchmark::Initialize(&argc, argv);
    if(benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
