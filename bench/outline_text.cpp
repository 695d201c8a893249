// Text in an outline font: a paragraph of 1,000 glyphs of DejaVu Sans,
// unhinted, laid out in lines across the 800 x 400 B, G, R buffer and
// drawn in one colour:
//
//     outline_text/<px>/tuk_uncached   each glyph's outline read from FreeType,
//                                      flattened, filled and blended every time
//     outline_text/<px>/tuk_uncached_conv_curve  the same with the curves
//                                      flattened by conv_curve
//     outline_text/<px>/tuk_uncached_scale4  the same with the curves kept
//                                      within 1/16 pixel instead of 1/512
//     outline_text/<px>/tuk_outlines   outlines from the glyph cache
//     outline_text/<px>/tuk_coverage   coverage from the glyph cache
//     outline_text/<px>/layout         the UTF-8 layout with kerning alone
//
// and with TUK_BENCH_PEERS the same glyphs at the same positions through
//
//     outline_text/<px>/freetype       FT_Load_Glyph, FT_Render_Glyph and the
//                                      bitmap blended, for every glyph
//     outline_text/<px>/cairo          cairo_show_glyphs, with its glyph cache
#include "common.h"

#include <memory>

#include "tuk_conv_curve.h"
#include "tuk_font_face.h"
#include "tuk_glyph_cache.h"
#include "tuk_render_text.h"
#include "tuk_text_line.h"

#if TUK_BENCH_PEERS
#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#endif

namespace
{
    using namespace tuk_bench;

    // A cached outline moved by (dx, dy): its vertices with the offset
    // added, curve commands unchanged, for conv_curve.
    class glyph_outline_at
    {
    public:
        // Keeps only the address of the outline, so the path_storage must outlive this object and
        // stay unchanged while it is read.
        glyph_outline_at(const tuk::path_storage& outline, double dx, double dy) :
                m_outline(&outline), m_dx(dx), m_dy(dy), m_index(0)
        {
        }

        // The path number is ignored: the whole storage is read as one sequence from vertex 0.
        void rewind(unsigned) { m_index = 0; }
        unsigned vertex(double* x, double* y)
        {
            // The offset is added to curve control points as well as end points. Moving all the
            // control points of a Bézier curve moves the curve without changing its shape, so
            // conv_curve can flatten after the move.
            const unsigned cmd = m_outline->vertex_at(m_index, x, y);
            // The stop command returns before the index advances, so a further call asks for the
            // same index again.
            if(tuk::is_stop_cmd(cmd)) return cmd;
            ++m_index;
            *x += m_dx;
            *y += m_dy;
            return cmd;
        }

    private:
        const tuk::path_storage* m_outline; // not owned
        double m_dx, m_dy;                  // pixels
        unsigned m_index;                   // next vertex
    };

    // Counts characters of the paragraph, not placed glyphs: the space at each line break is left
    // out of the final layout, so the throughput counters use glyphs.size() instead.
    constexpr unsigned glyph_count = 1000;

    // Prose with capitals, digits, punctuation and accents, to 1,000 glyphs.
    const std::string& paragraph()
    {
        // Built on the first call and kept until the program ends, so pointers into its data stay
        // valid for each later layout.
        static const std::string text = []
        {
            // A hex escape takes in every hex digit that follows it. Each one here is followed by
            // a backslash or a character that is not a hex digit; a letter from a to f after one
            // would need the literal split.
            const std::string source =
                "Quick zephyrs blow, vexing daft Jim; the five boxing wizards jump quickly. "
                "Sphinx of black quartz, judge my vow! 0123456789 (a+b)*[c/d]={e%f} & \"g\" "
                "Fran\xC3\xA7ois \xC3\xA9tait s\xC3\xBBr: \xC3\xA0 l'\xC3\xA9t\xC3\xA9. ";
            std::string s;
            unsigned glyphs = 0;
            // The source wraps round until enough characters are counted. It holds 177 characters
            // in 183 bytes, so five full rounds give 885 and the last 115 end after "01" of the
            // digits: 1,030 bytes in all. The count rises on a character's first byte, so a
            // changed source must not let the end fall on an accented letter.
            for(size_t i = 0; glyphs < glyph_count; i = (i + 1) % source.size())
            {
                s += source[i];
                // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so é,
                // stored as C3 A9, counts once.
                if((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) ++glyphs;
            }
            return s;
        }();
        return text;
    }

    // The glyphs at their positions: lines broken at the last space that
    // keeps them inside the buffer, laid out by tuk with kerning.
    struct laid_out
    {
        // Must stay declared before cache, whose initializer uses it: members are constructed in
        // the order of declaration.
        tuk::font_face face;
        tuk::glyph_cache cache{face};
        std::vector<tuk::positioned_glyph> glyphs;
        // The end is exclusive and leaves out the space at the break; run_layout replays these
        // ranges.
        std::vector<std::pair<size_t, size_t>> lines; // byte ranges of the paragraph
        // The key by which scene() finds this layout again.
        double size;

        explicit laid_out(double pixels) : size(pixels)
        {
            // The cache already exists at this point but is first used below, once the face is
            // open and has its size. Without a font nothing can be measured, so a failure ends the
            // whole program.
            if(!face.open(TUK_BENCH_FONT) || !face.pixel_size(pixels))
            {
                std::fprintf(stderr, "outline_text: %s\n", face.error());
                std::exit(1);
            }
            const std::string& text = paragraph();
            tuk::text_line line;
            // A margin of 4 pixels on each side: with a buffer 800 wide, a line may end at x = 796
            // at most, unless it is a single word.
            const double left = 4.0, width = buffer_width - 8.0;
            // y is the baseline. The ascender is rounded up and so is each line step, which keeps
            // every baseline on a whole pixel.
            double y     = std::ceil(face.ascender()) + 2.0;
            size_t start = 0;
            while(start < text.size())
            {
                // good is the end of the longest run of words found to fit, and end is where the
                // search for the next space resumes.
                size_t end = start, good = start;
                while(end < text.size())
                {
                    // Searching from end + 1 steps over the space that end stands on; the last
                    // word has no space after it and runs to the end of the text.
                    size_t next = text.find(' ', end + 1);
                    if(next == std::string::npos) next = text.size();
                    // Laid out again from the start of the line for each added word, so that
                    // end_x() measures the whole candidate line, kerning included.
                    line.layout(cache, text.data() + start, next - start, left, y);
                    // The first word is accepted even when it is too wide. Otherwise good would
                    // stay at start, and the line would be empty and one byte of the word lost.
                    if(line.end_x() > left + width && good > start) break;
                    good = end = next;
                }
                lines.push_back({start, good});
                // The last trial may have included the word that did not fit, so the accepted
                // range is laid out once more before its glyphs are copied.
                line.layout(cache, text.data() + start, good - start, left, y);
                glyphs.insert(glyphs.end(), line.begin(), line.end());
                // Skips the space at the break. After the last line good equals text.size(), so
                // start passes the end and the loop stops.
                start = good + 1;
                // y is not compared with the buffer's height: lines below the bottom edge are
                // placed too, and are left to the clip box or to freetype_text's row test.
                y += std::ceil(face.line_height());
            }
        }
    };

    // One layout per size, made on first use and shared by all benchmarks of that size, so cache
    // settings carry over from one run to the next. The exact comparison works because the sizes
    // are the same constants from the registration. The unique_ptr keeps returned references valid
    // when the vector grows.
    laid_out& scene(double size)
    {
        static std::vector<std::unique_ptr<laid_out>> scenes;
        for(auto& s : scenes)
            if(s->size == size) return *s;
        scenes.emplace_back(new laid_out(size));
        return *scenes.back();
    }

    struct tuk_text_target
    {
        using pixfmt_type = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
        using base_type   = tuk::renderer_base<pixfmt_type>;
        // The declaration order matters: pixf is built from rbuf, base from pixf and solid from
        // base.
        tuk::row_ptr_cache<unsigned char> rbuf;
        pixfmt_type pixf;
        base_type base;
        tuk::renderer_scanline_aa_solid<base_type> solid;
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;

        // rbuf receives a raw pointer into b's bytes, so b must outlive the target and its storage
        // must not move.
        explicit tuk_text_target(bgr_buffer& b) :
                rbuf(b.bytes.data(), buffer_width, buffer_height, buffer_stride), pixf(rbuf), base(pixf),
                solid(base)
        {
            solid.color(to_rgba8(fill_colour));
            ras.clip_box(0, 0, buffer_width, buffer_height);
        }
    };

    // outlines and coverage share draw_cached and differ only in the cache's coverage setting.
    // uncached_scale4 is turned into uncached by run_tuk before anything is drawn.
    enum class tuk_mode
    {
        uncached,
        uncached_conv_curve,
        uncached_scale4,
        outlines,
        coverage
    };

    // Each way of drawing in a function of its own, so that the code of one
    // does not change how the compiler lays out another.
    TUK_BENCH_NOINLINE void draw_cached(tuk_text_target& t, laid_out& s)
    {
        for(const tuk::positioned_glyph& g : s.glyphs)
            tuk::render_glyph(t.ras, t.sl, t.solid, s.cache, g.glyph, g.x, g.y);
    }

    TUK_BENCH_NOINLINE void draw_uncached(tuk_text_target& t, laid_out& s, tuk_mode mode,
                                          tuk::path_storage& scratch)
    {
        for(const tuk::positioned_glyph& g : s.glyphs)
        {
            tuk::glyph_metrics m;
            // Glyphs without an outline, such as the space, have nothing to fill. Nothing here
            // empties scratch between glyphs, so glyph_outline is relied on to replace the
            // previous contents.
            if(!s.face.glyph_outline(g.glyph, scratch, &m) || scratch.size() == 0) continue;
            // Each glyph is rasterized and blended by itself; without the reset, earlier glyphs
            // would still be in the rasterizer.
            t.ras.reset();
            if(mode == tuk_mode::uncached)
            {
                // As render_glyph draws a cached outline.
                tuk::detail::subpixel_front<tuk::rasterizer_scanline_aa<>> front{&t.ras};
                // The glyph's metrics and position decide whether the outline goes through front
                // or straight to the rasterizer; the flattening scale is the same either way.
                if(tuk::detail::fits_subpixels(m, g.x, g.y))
                    tuk::add_glyph_outline(front, scratch, g.x, g.y, s.cache.approximation_scale());
                else
                    tuk::add_glyph_outline(t.ras, scratch, g.x, g.y, s.cache.approximation_scale());
            }
            else
            {
                // A chain that works on demand: add_path pulls from curves, which pulls from
                // moved, which reads scratch. The scale must therefore be set before add_path.
                glyph_outline_at moved(scratch, g.x, g.y);
                tuk::conv_curve<glyph_outline_at> curves(moved);
                curves.approximation_scale(s.cache.approximation_scale());
                t.ras.add_path(curves);
            }
            tuk::render_scanlines(t.ras, t.sl, t.solid);
        }
    }

    // Every mode not named here goes to draw_cached, so uncached_scale4 must not arrive
    // unconverted.
    TUK_BENCH_NOINLINE void draw_tuk(tuk_text_target& t, laid_out& s, tuk_mode mode,
                                     tuk::path_storage& scratch)
    {
        if(mode == tuk_mode::uncached || mode == tuk_mode::uncached_conv_curve)
            draw_uncached(t, s, mode, scratch);
        else
            draw_cached(t, s);
    }

    void run_tuk(benchmark::State& state, double size, tuk_mode mode, const std::string& name)
    {
        laid_out& s = scene(size);
        // Set on every run, because the scene is shared and an earlier mode may have left it
        // otherwise.
        s.cache.cache_coverage(mode == tuk_mode::coverage);
        // Set only when it changes: setting it drops the coverage, which
        // each of the benchmark's runs would otherwise make again.
        const double scale = mode == tuk_mode::uncached_scale4 ? 4.0 : tuk::text_approximation_scale;
        // Together the two comparisons mean "not equal". After a scale4 run, the next mode finds
        // 4.0 here and puts the usual scale back.
        if(s.cache.approximation_scale() < scale || s.cache.approximation_scale() > scale)
            s.cache.approximation_scale(scale);
        // Only after the scale is chosen, since the distinction is lost from here on.
        if(mode == tuk_mode::uncached_scale4) mode = tuk_mode::uncached;
        bgr_buffer buffer;
        tuk_text_target target(buffer);
        tuk::path_storage scratch;
        draw_tuk(target, s, mode, scratch); // fills the caches
        for(auto _ : state)
        {
            // The buffer is not cleared between passes, so each one blends over the last and the
            // clearing is not timed.
            draw_tuk(target, s, mode, scratch);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.glyphs.size()));
        // The benchmark library may call this function several times while it settles the
        // iteration count, hence first_run. The buffer is cleared first because repeated blending
        // has darkened the soft edges.
        if(picture_dir() && first_run(name))
        {
            buffer.clear_white();
            draw_tuk(target, s, mode, scratch);
            save_picture(name, buffer);
        }
    }

    void run_layout(benchmark::State& state, double size)
    {
        laid_out& s = scene(size);
        tuk::text_line line;
        for(auto _ : state)
        {
            // Every line is placed at the same fixed point, as nothing is drawn; the constructor
            // of laid_out has already passed these ranges through this cache.
            for(const auto& range : s.lines)
                line.layout(s.cache, paragraph().data() + range.first, range.second - range.first, 4.0, 20.0);
            benchmark::DoNotOptimize(line.end_x());
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.glyphs.size()));
    }

#if TUK_BENCH_PEERS
    // FreeType's own path for every glyph: load the outline, move it by the
    // pen's fraction of a pixel, render its bitmap, blend the bitmap.
    struct freetype_text
    {
        FT_Library library = nullptr;
        FT_Face face       = nullptr;
        explicit freetype_text(double size)
        {
            FT_Init_FreeType(&library);
            FT_New_Face(library, TUK_BENCH_FONT, 0, &face);
            // FreeType takes the size in 1/64 point, and at 72 dpi a point is a pixel: 9 becomes
            // 576. The width of 0 means the same as the height.
            FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72);
        }
        ~freetype_text()
        {
            // The face belongs to the library and has to go first.
            FT_Done_Face(face);
            FT_Done_FreeType(library);
        }
        freetype_text(const freetype_text&)            = delete;
        freetype_text& operator=(const freetype_text&) = delete;

        TUK_BENCH_NOINLINE void draw(bgr_buffer& buffer, const std::vector<tuk::positioned_glyph>& glyphs)
        {
            for(const tuk::positioned_glyph& g : glyphs)
            {
                // Positions in 1/64 pixel, split into a whole pixel and a remainder from 0 to 63.
                // For x = 10.3, px is 659, ix is 10 and the remainder 19. The shift rounds down,
                // so -32 gives pixel -1 and remainder 32.
                const long px = std::lround(g.x * 64), py = std::lround(g.y * 64);
                const long ix = px >> 6, iy = py >> 6;
                if(FT_Load_Glyph(face, g.glyph, FT_LOAD_NO_HINTING) != 0) continue;
                // Moved before rendering, so that the fraction shows in the coverage. The y part
                // is negated because FreeType's y axis points up and the buffer's points down.
                FT_Outline_Translate(&face->glyph->outline, px - ix * 64, -(py - iy * 64));
                if(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
                // The bitmap lives in the face's glyph slot and is overwritten by the next load,
                // so it is blended at once.
                const FT_Bitmap& b = face->glyph->bitmap;
                const int left = int(ix) + face->glyph->bitmap_left, top = int(iy) - face->glyph->bitmap_top;
                for(unsigned r = 0; r < b.rows; ++r)
                {
                    const int y = top + int(r);
                    if(y < 0 || y >= int(buffer_height)) continue;
                    // The cast keeps the product signed: unsigned r times the int pitch would be
                    // computed as unsigned.
                    const unsigned char* covers = b.buffer + long(r) * b.pitch;
                    unsigned char* row          = buffer.row(y);
                    for(unsigned c = 0; c < b.width; ++c)
                    {
                        const int x = left + int(c);
                        if(x < 0 || x >= int(buffer_width) || covers[c] == 0) continue;
                        blend_bgr_pixel(row + x * 3, fill_colour, covers[c]);
                    }
                }
            }
        }
    };

    void run_freetype(benchmark::State& state, double size, const std::string& name)
    {
        // Takes the positions from tuk's layout, so line breaks and kerning are identical and only
        // the drawing differs.
        laid_out& s = scene(size);
        freetype_text ft(size);
        bgr_buffer buffer;
        for(auto _ : state)
        {
            ft.draw(buffer, s.glyphs);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.glyphs.size()));
        if(picture_dir() && first_run(name))
        {
            buffer.clear_white();
            ft.draw(buffer, s.glyphs);
            save_picture(name, buffer);
        }
    }

    // Cairo's text path: the same glyphs at the same positions, unhinted,
    // gray anti-aliasing, through its own glyph cache.
    struct cairo_text
    {
        FT_Library library = nullptr;
        FT_Face face       = nullptr;
        cairo_surface_t* surface;
        cairo_t* cr;
        std::vector<cairo_glyph_t> glyphs;

        cairo_text(double size, const std::vector<tuk::positioned_glyph>& placed)
        {
            FT_Init_FreeType(&library);
            FT_New_Face(library, TUK_BENCH_FONT, 0, &face);
            surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, buffer_width, buffer_height);
            cr      = cairo_create(surface);
            cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
            cairo_set_font_face(cr, font);
            // The context holds its own reference to the font face, so this one can be dropped.
            cairo_font_face_destroy(font);
            cairo_set_font_size(cr, size);
            cairo_font_options_t* options = cairo_font_options_create();
            cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
            cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
            cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
            cairo_set_font_options(cr, options);
            cairo_font_options_destroy(options);
            cairo_set_source_rgb(cr, fill_colour.r / 255.0, fill_colour.g / 255.0, fill_colour.b / 255.0);
            // Converted once here, so that draw() times cairo alone.
            for(const tuk::positioned_glyph& g : placed) glyphs.push_back({g.glyph, g.x, g.y});
        }
        ~cairo_text()
        {
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            FT_Done_Face(face);
            FT_Done_FreeType(library);
        }
        cairo_text(const cairo_text&)            = delete;
        cairo_text& operator=(const cairo_text&) = delete;

        TUK_BENCH_NOINLINE void draw() { cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size())); }
    };

    void run_cairo(benchmark::State& state, double size, const std::string& name)
    {
        laid_out& s = scene(size);
        cairo_text c(size, s.glyphs);
        c.draw(); // fills its glyph cache
        for(auto _ : state)
        {
            c.draw();
            // Completes any pending drawing inside the timed loop.
            cairo_surface_flush(c.surface);
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.glyphs.size()));
        if(picture_dir() && first_run(name))
        {
            // The source colour is part of the saved state, so restoring it brings back the text
            // colour after the white fill.
            cairo_save(c.cr);
            cairo_set_source_rgb(c.cr, 1, 1, 1);
            cairo_paint(c.cr);
            cairo_restore(c.cr);
            c.draw();
            bgr_buffer picture;
            cairo_picture(c.surface, picture);
            save_picture(name, picture);
        }
    }
#endif

    // The initializer runs before main, so the benchmarks are registered by the time the library
    // reads its filter; the value itself only gives the lambda something to return.
    const int registered = []
    {
        for(double size : {9.0, 16.0, 48.0})
        {
            // The size is cut to an integer for the name, so 9.5 would share its names with 9.
            const std::string prefix = "outline_text/" + std::to_string(int(size)) + "/";
            const std::pair<const char*, tuk_mode> modes[] = {
                {"tuk_uncached", tuk_mode::uncached},
                {"tuk_uncached_conv_curve", tuk_mode::uncached_conv_curve},
                {"tuk_uncached_scale4", tuk_mode::uncached_scale4},
                {"tuk_outlines", tuk_mode::outlines},
                {"tuk_coverage", tuk_mode::coverage}};
            for(const auto& m : modes)
            {
                const std::string name = prefix + m.first;
                const tuk_mode mode    = m.second;
                // Captured by copy, because the loop variables and name are gone when the
                // benchmark runs.
                benchmark::RegisterBenchmark(name.c_str(),
                                             [=](benchmark::State& st) { run_tuk(st, size, mode, name); });
            }
            benchmark::RegisterBenchmark((prefix + "layout").c_str(),
                                         [=](benchmark::State& st) { run_layout(st, size); });
#if TUK_BENCH_PEERS
            const std::string ft = prefix + "freetype", ca = prefix + "cairo";
            benchmark::RegisterBenchmark(ft.c_str(),
                                         [=](benchmark::State& st) { run_freetype(st, size, ft); });
            benchmark::RegisterBenchmark(ca.c_str(), [=](benchmark::State& st) { run_cairo(st, size, ca); });
#endif
        }
        return 0;
    }();
}

BENCHMARK_MAIN();
