// The accuracy claim: a paragraph of 1,000 glyphs of DejaVu Sans at 9, 16
// and 48 pixels, unhinted, each glyph's coverage as tuk fills its outline
// against the exact area of the outline's curves in each pixel (computed
// in double precision by the test) and against FreeType's own anti-aliased
// rendering of the same outline at the same position
// (FT_RENDER_MODE_NORMAL). Against the exact area at least 99.9 % of the
// pixels either touches lie within 2 levels, none beyond 8; FreeType's
// renderer is itself further from the exact area than that (it flattens
// the curves its own, coarser way), and tuk is checked to be at least as
// near to it. Rasterizer against rasterizer, FreeType's anti-aliasing
// rasterizer fills the very polygon tuk fills (the curves flattened as tuk
// flattens them, an outline of line segments only, its points in 26.6):
// with both given those rounded points the same bound holds, and tuk as it
// draws (points in 1/256 pixel) stays within 2 levels on about 99 %.
// The pens sit at the layout's fractional positions and 21/64 pixel below
// a pixel's edge, so horizontal and vertical phases are both exercised;
// the glyphs go through the solid renderer into a recording pixel format,
// the path any pixel format gets.
#include "exact_glyph.h"
#include "font_test_util.h"
#include "png_io.h"
#include "recording_pixfmt.h"

#include "tuk_glyph_flattener.h"
#include "tuk_render_text.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    using pixfmt_type = tuk_test::recording_pixfmt;
    using base_type   = tuk::renderer_base<pixfmt_type>;

    // 1,000 glyphs: prose with capitals, digits, punctuation, accented
    // Latin, Greek and Cyrillic; spaces do not count.
    std::string paragraph()
    {
        const std::string source =
            "Quick zephyrs blow, vexing daft Jim; the five boxing wizards jump quickly. "
            "Sphinx of black quartz, judge my vow! 0123456789 (a+b)*[c/d]={e%f} & \"g\" @ #h $i? "
            "Fran\xC3\xA7ois \xC3\xA9tait s\xC3\xBBr: \xC3\xA0 l'\xC3\xA9t\xC3\xA9, "
            "l'\xC5\x93uvre na\xC3\xAFve. "
            "\xCE\x93\xCE\xB1\xCE\xB6\xCE\xAD\xCE\xB5\xCF\x82 \xCE\xBA\xCE\xB1\xE1\xBD\xB6 "
            "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91. "
            "Gr\xC3\xBC\xC3\x9F Gott, \xC3\x85ngstr\xC3\xB6m ~ \xE2\x82\xAC 42 \xE2\x80\x94 fin. ";
        std::string text;
        unsigned visible = 0;
        for(size_t i = 0; visible < 1000; i = (i + 1) % source.size())
        {
            const unsigned char c = static_cast<unsigned char>(source[i]);
            text += source[i];
            // A glyph starts at every byte that is no continuation byte.
            if(c != ' ' && (c & 0xC0) != 0x80) ++visible;
        }
        return text;
    }

    struct accuracy
    {
        unsigned long pixels = 0, within_2 = 0, beyond_8 = 0;
        int largest     = 0;
        unsigned glyphs = 0;
        std::string worst; // where the largest difference was

        void add(const accuracy& a)
        {
            pixels += a.pixels;
            within_2 += a.within_2;
            beyond_8 += a.beyond_8;
            glyphs += a.glyphs;
            if(a.largest > largest)
            {
                largest = a.largest;
                worst   = a.worst;
            }
        }
    };

    // Counts one pixel's difference.
    void count(accuracy& a, int mine, int theirs, const std::string& where)
    {
        if(mine == 0 && theirs == 0) return;
        const int d = std::abs(mine - theirs);
        ++a.pixels;
        a.within_2 += d <= 2;
        a.beyond_8 += d > 8;
        if(d > a.largest)
        {
            a.largest = d;
            a.worst   = where + ": " + std::to_string(mine) + " against " + std::to_string(theirs);
        }
    }

    // What the three pictures of a glyph give against each other.
    struct comparison
    {
        accuracy tuk_freetype; // tuk against FreeType's rendering of the glyph
        accuracy tuk_exact;    // tuk against the exact area
        accuracy freetype_exact;
        accuracy tuk_polygon;  // tuk against FreeType's rasterizer filling tuk's polygon in 26.6
        accuracy same_polygon; // both rasterizers filling that polygon in 26.6

        void add(const comparison& c)
        {
            tuk_freetype.add(c.tuk_freetype);
            tuk_exact.add(c.tuk_exact);
            freetype_exact.add(c.freetype_exact);
            tuk_polygon.add(c.tuk_polygon);
            same_polygon.add(c.same_polygon);
        }
    };

    // The vertices a rasterizer is handed, as add_glyph_outline hands them.
    struct polygon_recorder
    {
        struct vertex
        {
            double x, y;
            unsigned cmd;
        };
        std::vector<vertex> vertices;
        void add_vertex(double x, double y, unsigned cmd) { vertices.push_back({x, y, cmd}); }
    };

    // A canvas pixel position to FreeType's 26.6, y up from the canvas's bottom edge.
    FT_Pos to_26_6(double v) { return FT_Pos(std::lround(v * 64)); }

    // The polygon filled by FreeType's anti-aliasing rasterizer
    // (FT_Outline_Get_Bitmap, non-zero rule): an outline of line segments
    // only, its points rounded to 1/64 pixel, into a canvas of width x
    // height. Also hands the rounded polygon to ras, in canvas pixels, for
    // tuk's rasterizer to fill the very same points.
    template <class Rasterizer>
    std::vector<unsigned char> freetype_fill(FT_Library library, const polygon_recorder& polygon,
                                             unsigned width, unsigned height, Rasterizer& ras)
    {
        std::vector<FT_Vector> points;
        std::vector<short> ends;
        bool open = false;
        for(const polygon_recorder::vertex& v : polygon.vertices)
        {
            if(tuk::is_move_to_cmd(v.cmd) && open) ends.push_back(short(points.size() - 1));
            if(tuk::is_vertex_cmd(v.cmd))
            {
                const FT_Vector p = {to_26_6(v.x), to_26_6(double(height) - v.y)};
                points.push_back(p);
                open = true;
                ras.add_vertex(double(p.x) / 64, double(height) - double(p.y) / 64, v.cmd);
            }
            else if(tuk::is_close_cmd(v.cmd) && open)
            {
                ends.push_back(short(points.size() - 1));
                open = false;
                ras.add_vertex(0, 0, v.cmd);
            }
        }
        if(open) ends.push_back(short(points.size() - 1));
        std::vector<unsigned char> coverage(size_t(width) * height, 0);
        std::vector<char> tags(points.size(), FT_CURVE_TAG_ON);
        FT_Outline outline{};
        outline.n_points   = decltype(outline.n_points)(points.size());
        outline.n_contours = decltype(outline.n_contours)(ends.size());
        outline.points     = points.data();
        outline.tags       = reinterpret_cast<decltype(outline.tags)>(tags.data());
        outline.contours   = reinterpret_cast<decltype(outline.contours)>(ends.data());
        outline.flags      = FT_OUTLINE_NONE;
        FT_Bitmap bitmap{};
        bitmap.rows       = height;
        bitmap.width      = width;
        bitmap.pitch      = int(width);
        bitmap.buffer     = coverage.data();
        bitmap.num_grays  = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        EXPECT_EQ(FT_Outline_Get_Bitmap(library, &outline, &bitmap), 0);
        return coverage;
    }

    // The exact coverage as the rasterizer's 256 levels: floor(256 c), at most 255.
    int exact_level(double c) { return std::min(255, int(std::floor(c * 256))); }

    // One glyph at pen (x, y), drawn by tuk, by FreeType and exactly,
    // compared pixel by pixel over the union of the pictures.
    comparison compare_glyph(tuk::glyph_cache& cache, tuk_test::freetype_reference& reference, unsigned glyph,
                             double x, double y)
    {
        comparison result;
        const tuk::cached_glyph* g = cache.glyph(glyph);
        if(!g || !g->loaded)
        {
            ADD_FAILURE() << "glyph " << glyph << " does not load";
            return result;
        }
        // The pen's pixel and its phase, in 1/64 pixel (the layout's grid).
        const long px = std::lround(x * 64), py = std::lround(y * 64);
        EXPECT_EQ(double(px), x * 64) << "pen off the 1/64 grid";
        const long ix = px >> 6, iy = py >> 6; // floor: the positions are positive
        tuk_test::reference_glyph ref;
        if(!reference.render(glyph, px - ix * 64, -(py - iy * 64), ref))
        {
            ADD_FAILURE() << "FreeType does not render glyph " << glyph;
            return result;
        }
        // The canvas holds both pictures with a margin of 2 pixels.
        const int left   = std::min(int(std::floor(g->metrics.x1)), ref.left) - 2;
        const int top    = std::min(int(std::floor(g->metrics.y1)), -ref.top) - 2;
        const int right  = std::max(int(std::ceil(g->metrics.x2)) + 1, ref.left + int(ref.width)) + 2;
        const int bottom = std::max(int(std::ceil(g->metrics.y2)) + 1, -ref.top + int(ref.rows)) + 2;
        pixfmt_type canvas(unsigned(right - left), unsigned(bottom - top), false);
        base_type base(canvas);
        tuk::renderer_scanline_aa_solid<base_type> solid(base);
        solid.color(tuk::rgba8(0, 0, 0, 255));
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        // The canvas's pixel (0, 0) is pixel (left, top) around the pen's pixel.
        const double fx = double(px - ix * 64) / 64, fy = double(py - iy * 64) / 64;
        tuk::render_glyph(ras, sl, solid, cache, glyph, fx - left, fy - top);
        EXPECT_EQ(canvas.problem(), "");
        const tuk_test::exact_glyph exact(g->outline, fx, fy, left, top, right, bottom);

        // The polygon tuk filled (its curves flattened as render_glyph
        // flattens them), filled by FreeType's rasterizer, and by tuk's
        // from the same points rounded to 1/64 pixel.
        const unsigned width = unsigned(right - left), height = unsigned(bottom - top);
        polygon_recorder polygon;
        tuk::add_glyph_outline(polygon, g->outline, fx - left, fy - top, cache.approximation_scale());
        pixfmt_type rounded_canvas(width, height, false);
        base_type rounded_base(rounded_canvas);
        tuk::renderer_scanline_aa_solid<base_type> rounded_solid(rounded_base);
        rounded_solid.color(tuk::rgba8(0, 0, 0, 255));
        ras.reset();
        const std::vector<unsigned char> filled =
            freetype_fill(reference.library(), polygon, width, height, ras);
        tuk::render_scanlines(ras, sl, rounded_solid);
        result.tuk_polygon.glyphs = result.same_polygon.glyphs = 1;

        result.tuk_freetype.glyphs = result.tuk_exact.glyphs = result.freetype_exact.glyphs = 1;
        for(int row = top; row < bottom; ++row)
            for(int column = left; column < right; ++column)
            {
                const int mine          = int(canvas.cover(unsigned(column - left), unsigned(row - top)));
                const int theirs        = ref.at(column, row);
                const int truth         = exact_level(exact.coverage(column, row));
                const std::string where = "glyph " + std::to_string(glyph) + " at (" + std::to_string(x) +
                                          ", " + std::to_string(y) + "), pixel (" + std::to_string(column) +
                                          ", " + std::to_string(row) + ")";
                count(result.tuk_freetype, mine, theirs, where);
                count(result.tuk_exact, mine, truth, where);
                count(result.freetype_exact, theirs, truth, where);
                const size_t at   = size_t(row - top) * width + size_t(column - left);
                const int rounded = int(rounded_canvas.cover(unsigned(column - left), unsigned(row - top)));
                count(result.tuk_polygon, mine, filled[at], where);
                count(result.same_polygon, rounded, filled[at], where);
            }
        return result;
    }

    comparison measure_paragraph(double size, bool cached_coverage)
    {
        tuk::font_face face;
        EXPECT_TRUE(face.open(tuk_test::test_font_path())) << face.error();
        EXPECT_TRUE(face.pixel_size(size));
        tuk::glyph_cache cache(face);
        cache.cache_coverage(cached_coverage);
        tuk_test::freetype_reference reference(size);

        const std::string text = paragraph();
        const double baseline  = 21.0 / 64;
        comparison total;
        tuk::text_line line;
        // Lines of about 60 glyphs, each laid out from x = 3.
        size_t start = 0;
        while(start < text.size())
        {
            size_t end = std::min(text.size(), start + 70);
            while(end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
            line.layout(cache, text.data() + start, end - start, 3.0, 7.0 + baseline);
            for(const tuk::positioned_glyph& g : line)
            {
                const tuk::cached_glyph* cg = cache.glyph(g.glyph);
                if(cg && cg->outline.size() == 0) continue; // a space
                total.add(compare_glyph(cache, reference, g.glyph, g.x, g.y));
            }
            start = end;
        }
        return total;
    }

    class TextAccuracy : public ::testing::TestWithParam<double>
    {
    };

    double share_within_2(const accuracy& a)
    {
        return a.pixels ? double(a.within_2) / double(a.pixels) : 0.0;
    }

    void report(const char* what, const accuracy& a, double size)
    {
        std::printf("  %g px, %s: %u glyphs, %lu pixels, %.3f %% within 2 levels, %lu beyond 8, largest %d\n",
                    size, what, a.glyphs, a.pixels, 100.0 * share_within_2(a), a.beyond_8, a.largest);
    }

    void check(const comparison& c, double size)
    {
        report("tuk - exact", c.tuk_exact, size);
        report("tuk - FreeType", c.tuk_freetype, size);
        report("FreeType - exact", c.freetype_exact, size);
        report("tuk - FreeType's rasterizer, tuk's polygon in 26.6", c.tuk_polygon, size);
        report("both rasterizers, tuk's polygon in 26.6", c.same_polygon, size);
        EXPECT_GE(c.tuk_exact.glyphs, 1000u);
        // Rasterizer against rasterizer on the polygon tuk fills, its points
        // rounded to 1/64 pixel for FreeType (its outlines have no finer
        // unit) and given to both: at least 99.9 % of the pixels within 2
        // levels, none beyond 8, and in fact none beyond 3.
        EXPECT_GE(c.same_polygon.glyphs, 1000u);
        EXPECT_GE(share_within_2(c.same_polygon), 0.999) << "worst: " << c.same_polygon.worst;
        EXPECT_EQ(c.same_polygon.beyond_8, 0u) << "worst: " << c.same_polygon.worst;
        EXPECT_LE(c.same_polygon.largest, 3) << "worst: " << c.same_polygon.worst;
        // tuk as it draws, its points in 1/256 pixel, against FreeType's
        // fill of the rounded points: the rounding moves an edge by up to
        // 1/128 pixel, 2 levels of a pixel it crosses, which takes the share
        // within 2 levels down to about 99 % (measured 99.6 % at 9 px, 99.1 %
        // at 48 px); still none beyond 8, none beyond 6.
        EXPECT_GE(share_within_2(c.tuk_polygon), 0.99) << "worst: " << c.tuk_polygon.worst;
        EXPECT_EQ(c.tuk_polygon.beyond_8, 0u) << "worst: " << c.tuk_polygon.worst;
        EXPECT_LE(c.tuk_polygon.largest, 6) << "worst: " << c.tuk_polygon.worst;
        // tuk against the exact area of the outline: the claim.
        EXPECT_GE(share_within_2(c.tuk_exact), 0.999) << "worst: " << c.tuk_exact.worst;
        EXPECT_EQ(c.tuk_exact.beyond_8, 0u) << "worst: " << c.tuk_exact.worst;
        // FreeType's renderer flattens the curves more coarsely: its own
        // coverage strays from the exact area by up to about 20 levels
        // where a curved edge crosses a pixel, so tuk cannot come within 2
        // levels of it everywhere. What holds: tuk is at least as near the
        // exact area as FreeType is, and apart from FreeType by no more
        // than FreeType is apart from the exact area, give or take tuk's
        // own 3 levels.
        EXPECT_GE(share_within_2(c.tuk_exact), share_within_2(c.freetype_exact));
        EXPECT_LE(c.tuk_exact.largest, c.freetype_exact.largest);
        EXPECT_LE(c.tuk_freetype.largest, c.freetype_exact.largest + 3) << "worst: " << c.tuk_freetype.worst;
        EXPECT_GT(c.freetype_exact.pixels, c.tuk_exact.pixels * 9 / 10); // FreeType drew the same glyphs
    }

    TEST_P(TextAccuracy, OutlinesMatchTheExactAreaAndFreeTypesRendering)
    {
        TUK_REQUIRE_TEST_FONT();
        check(measure_paragraph(GetParam(), false), GetParam());
    }

    TEST_P(TextAccuracy, CachedCoverageMatchesTheExactAreaAndFreeTypesRendering)
    {
        TUK_REQUIRE_TEST_FONT();
        check(measure_paragraph(GetParam(), true), GetParam());
    }

    INSTANTIATE_TEST_SUITE_P(Sizes, TextAccuracy, ::testing::Values(9.0, 16.0, 48.0));
}

namespace
{
    // Cubic curves (a CFF font made from DejaVu Sans) against the exact area.
    TEST(TextAccuracyCubic, CubicOutlinesMatchTheExactArea)
    {
        tuk::font_face face;
        ASSERT_TRUE(face.open(TUK_TEST_CUBIC_FONT)) << face.error();
        for(double size : {9.0, 16.0, 48.0})
        {
            ASSERT_TRUE(face.pixel_size(size));
            tuk::glyph_cache cache(face);
            accuracy a;
            for(char c : std::string("AVago&S8"))
                for(int phase = 0; phase < 64; phase += 13)
                {
                    const unsigned glyph       = face.glyph_index(std::uint32_t(c));
                    const tuk::cached_glyph* g = cache.glyph(glyph);
                    ASSERT_TRUE(g && g->loaded);
                    const int left   = int(std::floor(g->metrics.x1)) - 2,
                              top    = int(std::floor(g->metrics.y1)) - 2;
                    const int right  = int(std::ceil(g->metrics.x2)) + 3,
                              bottom = int(std::ceil(g->metrics.y2)) + 3;
                    pixfmt_type canvas(unsigned(right - left), unsigned(bottom - top), false);
                    base_type base(canvas);
                    tuk::renderer_scanline_aa_solid<base_type> solid(base);
                    tuk::rasterizer_scanline_aa<> ras;
                    tuk::scanline_p<unsigned char, short> sl;
                    const double fx = phase / 64.0, fy = (63 - phase) / 64.0;
                    tuk::render_glyph(ras, sl, solid, cache, glyph, fx - left, fy - top);
                    const tuk_test::exact_glyph exact(g->outline, fx, fy, left, top, right, bottom);
                    ++a.glyphs;
                    for(int row = top; row < bottom; ++row)
                        for(int column = left; column < right; ++column)
                            count(a, int(canvas.cover(unsigned(column - left), unsigned(row - top))),
                                  exact_level(exact.coverage(column, row)), std::string(1, c));
                }
            report("cubic, tuk - exact", a, size);
            EXPECT_GT(a.pixels, 100u);
            EXPECT_GE(share_within_2(a), 0.999) << a.worst;
            EXPECT_EQ(a.beyond_8, 0u) << a.worst;
        }
    }
}
