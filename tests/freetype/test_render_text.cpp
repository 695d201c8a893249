// Drawing laid-out text: into the B, G, R pixel format through the solid
// renderer, into a renderer of its own that only takes scanlines, from the
// outline and from cached coverage; the coverage cache's reuse, budget and
// size limit.
#include "font_test_util.h"
#include "png_io.h"
#include "recording_pixfmt.h"

#include "tuk_glyph_flattener.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_pixfmt_rgba.h"
#include "tuk_render_text.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace
{
    const char* sample = "Hamburgefonstiv AVWAY, 0123: \xC3\xA9\xC3\xBC\xC3\x9F";

    struct render_fixture : ::testing::Test
    {
        tuk::font_face face;
        void SetUp() override
        {
            TUK_REQUIRE_TEST_FONT();
            ASSERT_TRUE(face.open(tuk_test::test_font_path())) << face.error();
            ASSERT_TRUE(face.pixel_size(17.0));
        }
    };

    // A renderer that is no solid renderer: it takes the scanlines and keeps
    // the largest cover each pixel got and how many spans reached it.
    struct cover_collector
    {
        std::map<std::pair<int, int>, int> covers;
        template <class Scanline> void render(const Scanline& sl)
        {
            auto span = sl.begin();
            for(unsigned n = sl.span_count(); n > 0; --n, ++span)
            {
                const int len = span->len > 0 ? span->len : -span->len;
                for(int i = 0; i < len; ++i)
                {
                    const int c = span->len > 0 ? span->covers[i] : *span->covers;
                    int& slot   = covers[{span->x + i, sl.y()}];
                    slot        = std::max(slot, c);
                }
            }
        }
    };

    TEST_F(render_fixture, TextInTheBgrFormatIsEachGlyphsCoverageBlended)
    {
        const unsigned width = 400, height = 40;
        std::vector<unsigned char> bytes(width * height * 3, 255);
        tuk::row_ptr_cache<unsigned char> rbuf(bytes.data(), width, height, int(width * 3));
        using pixfmt_type = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
        pixfmt_type pixf(rbuf);
        tuk::renderer_base<pixfmt_type> base(pixf);
        tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt_type>> solid(base);
        solid.color(tuk::rgba8(10, 20, 200, 255));
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        tuk::glyph_cache cache(face);
        tuk::text_line line;
        const double end = tuk::render_text(ras, sl, solid, cache, line, sample, 4.5, 27.0);
        EXPECT_EQ(end, line.end_x());
        EXPECT_GT(end, 250.0);
        tuk_test::write_bgr24_png(std::string(TUK_TEST_OUTPUT_DIR) + "/text_bgr.png", bytes.data(), width,
                                  height, int(width * 3), false);

        // The same glyphs, one by one, into a collector: every pixel of the
        // picture is white blended with the colour by the covers it got.
        tuk_test::recording_pixfmt rec(width, height, false);
        std::vector<unsigned char> expected(bytes.size(), 255);
        for(const tuk::positioned_glyph& g : line)
        {
            tuk_test::recording_pixfmt one(width, height, false);
            tuk::renderer_base<tuk_test::recording_pixfmt> one_base(one);
            tuk::renderer_scanline_aa_solid<tuk::renderer_base<tuk_test::recording_pixfmt>> one_solid(
                one_base);
            tuk::render_glyph(ras, sl, one_solid, cache, g.glyph, g.x, g.y);
            for(unsigned y = 0; y < height; ++y)
                for(unsigned x = 0; x < width; ++x)
                    if(one.writes(x, y))
                    {
                        unsigned char* p     = &expected[(y * width + x) * 3];
                        const unsigned alpha = (255u * (one.cover(x, y) + 1)) >> 8;
                        if(alpha == 255)
                        {
                            p[0] = 200;
                            p[1] = 20;
                            p[2] = 10;
                            continue;
                        }
                        const int channel[3] = {200, 20, 10};
                        for(int k = 0; k < 3; ++k)
                            p[k] = (unsigned char)(p[k] + (((channel[k] - int(p[k])) * int(alpha)) >> 8));
                    }
        }
        EXPECT_TRUE(bytes == expected);
        // Ink where the text is, none above the ascender or left of the start.
        unsigned inked = 0;
        for(unsigned y = 0; y < height; ++y)
            for(unsigned x = 0; x < width; ++x)
            {
                const bool ink = bytes[(y * width + x) * 3] != 255;
                inked += ink;
                if(!ink) continue;
                EXPECT_GE(x, 4u);
                EXPECT_GE(y, 27u - 17u);
            }
        EXPECT_GT(inked, 500u);
    }

    // Every pixel of a glyph drawn by render_glyph, whose points go into the
    // rasterizer as subpixels where the glyph is near what it shows,
    // against the same outline added point by point through add_vertex
    // (which cuts far pieces and skips points that are not finite): glyphs
    // inside, across each edge of a clip box smaller than the canvas, far
    // outside it, and larger than the subpixel path takes, with and without
    // the rasterizer's clip box.
    TEST_F(render_fixture, SubpixelPointsDrawWhatAddVertexDraws)
    {
        using rec_base       = tuk::renderer_base<tuk_test::recording_pixfmt>;
        const unsigned width = 260, height = 150;
        const struct
        {
            double size, x, y;
        } cases[] = {{40, 30.25, 60.5},   {40, -17.75, 70.125},  {40, 235.5, 33.0},       {40, 100.125, 12.0},
                     {40, 120.0, 160.75}, {40, -3000.5, 80.0},   {40, 90.0, 5000.25},     {40, 4.0e7, 50.0},
                     {700, -90.5, 420.0}, {700, -300.0, 200.25}, {3000, -1210.5, 1690.25}};
        for(bool clip : {true, false})
            for(const auto& c : cases)
            {
                ASSERT_TRUE(face.pixel_size(c.size));
                tuk::glyph_cache cache(face);
                const unsigned glyph = face.glyph_index('g');
                tuk_test::recording_pixfmt mine(width, height, false), theirs(width, height, false);
                rec_base mine_base(mine), their_base(theirs);
                tuk::renderer_scanline_aa_solid<rec_base> mine_solid(mine_base), their_solid(their_base);
                tuk::rasterizer_scanline_aa<> ras;
                if(clip) ras.clip_box(12.0, 9.0, 241.0, 133.0);
                tuk::scanline_p<unsigned char, short> sl;
                tuk::render_glyph(ras, sl, mine_solid, cache, glyph, c.x, c.y);
                ras.reset();
                tuk::add_glyph_outline(ras, cache.glyph(glyph)->outline, c.x, c.y,
                                       cache.approximation_scale());
                tuk::render_scanlines(ras, sl, their_solid);
                unsigned differ = 0, inked = 0;
                for(unsigned y = 0; y < height; ++y)
                    for(unsigned x = 0; x < width; ++x)
                    {
                        differ += mine.cover(x, y) != theirs.cover(x, y) ||
                                  mine.writes(x, y) != theirs.writes(x, y);
                        inked += theirs.cover(x, y) != 0;
                    }
                EXPECT_EQ(differ, 0u) << c.size << " px at (" << c.x << ", " << c.y << "), clip " << clip;
                if(c.x == 30.25 || c.size > 512) { EXPECT_GT(inked, 100u) << c.size << " px at " << c.x; }
            }
    }

    TEST_F(render_fixture, AnyScanlineRendererTakesTheTextAndTheCachedCoverageIsTheSameShape)
    {
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        tuk::glyph_cache cache(face);
        tuk::text_line line;
        line.layout(cache, sample, 3.0, 20.0); // on the 1/64 grid
        cover_collector from_outline, from_coverage;
        tuk::render_text(ras, sl, from_outline, cache, line);
        cache.cache_coverage(true);
        tuk::render_text(ras, sl, from_coverage, cache, line);
        ASSERT_GT(from_outline.covers.size(), 500u);
        // The coverage is made where the glyph sits near the origin, the
        // outline's curves where it is drawn: their flattened points differ
        // in the last bits, and a point rounded to the next 1/256 pixel
        // moves a pixel's coverage by a level at most.
        for(const auto& pixel : from_outline.covers)
        {
            auto other       = from_coverage.covers.find(pixel.first);
            const int theirs = other == from_coverage.covers.end() ? 0 : other->second;
            EXPECT_LE(std::abs(pixel.second - theirs), 1);
        }
        for(const auto& pixel : from_coverage.covers)
        {
            const bool only_here = from_outline.covers.find(pixel.first) == from_outline.covers.end();
            EXPECT_TRUE(!only_here || pixel.second <= 1);
        }
    }

    // The cached coverage of glyphs with stems, bars and curves, unpacked
    // pixel by pixel, against the rasterizer's own sweep of the same outline
    // at the same phase: the same cover at every pixel, none for the pixels
    // it leaves empty. Its spans are ordered, apart, and joined wherever
    // they touch, except beside a run of 16 pixels or more, which stays a
    // run; and there are fewer of them than the sweep's.
    TEST_F(render_fixture, CachedCoverageKeepsEveryCoverInFewerSpans)
    {
        const int phase_x = 13, phase_y = 41;
        for(double size : {48.0, 120.0})
        {
            ASSERT_TRUE(face.pixel_size(size));
            tuk::glyph_cache cache(face);
            cache.cache_coverage(true);
            unsigned long cached_spans = 0, swept_spans = 0, long_runs = 0;
            for(char letter : std::string("HmW@e"))
            {
                const unsigned glyph         = face.glyph_index(std::uint32_t(letter));
                const tuk::glyph_coverage* c = cache.coverage(glyph, phase_x, phase_y);
                ASSERT_NE(c, nullptr);
                std::map<std::pair<int, int>, int> cached, swept;
                for(const tuk::coverage_row& row : c->rows)
                {
                    int right       = INT_MIN;
                    bool right_long = false;
                    for(unsigned k = 0; k < row.span_count; ++k)
                    {
                        const tuk::coverage_span& span = c->spans[row.first_span + k];
                        const int count                = span.len < 0 ? -span.len : span.len;
                        const bool is_long             = span.len < 0 && count >= 16;
                        ASSERT_GT(count, 0);
                        ASSERT_GE(span.x, right) << letter << " row " << row.y << ": spans out of order";
                        EXPECT_TRUE(span.x > right || is_long || right_long)
                            << size << " px " << letter << " row " << row.y << ": touching spans not joined";
                        long_runs += is_long;
                        for(int i = 0; i < count; ++i)
                            cached[{span.x + i, row.y}] =
                                c->covers[span.cover_offset + unsigned(span.len < 0 ? 0 : i)];
                        right      = span.x + count;
                        right_long = is_long;
                    }
                    cached_spans += row.span_count;
                }
                tuk::rasterizer_scanline_aa<> ras;
                tuk::scanline_p<unsigned char, short> sl;
                tuk::add_glyph_outline(ras, cache.glyph(glyph)->outline, phase_x / 64.0, phase_y / 64.0,
                                       cache.approximation_scale());
                ASSERT_TRUE(ras.rewind_rows());
                sl.reset(ras.min_x(), ras.max_x());
                while(ras.sweep_row(sl))
                {
                    auto span = sl.begin();
                    for(unsigned n = sl.span_count(); n > 0; --n, ++span)
                    {
                        ++swept_spans;
                        const int count = span->len < 0 ? -span->len : span->len;
                        for(int i = 0; i < count; ++i)
                        {
                            const int cover = span->covers[span->len < 0 ? 0 : i];
                            if(cover) swept[{span->x + i, sl.y()}] = cover;
                        }
                    }
                }
                EXPECT_EQ(cached, swept) << size << " px " << letter;
            }
            EXPECT_LT(cached_spans, swept_spans) << size << " px";
            if(size > 100) { EXPECT_GT(long_runs, 10u) << "runs of 16 pixels or more stay runs"; }
        }
    }

    // A renderer that only passes the scanlines on to the solid renderer:
    // it takes the cached coverage through the scanline view and the base
    // renderer's clipping of every span.
    template <class Solid> struct passing_renderer
    {
        Solid* solid;
        template <class Scanline> void render(const Scanline& sl) { solid->render(sl); }
    };

    // Cached coverage blended straight into the pixel format where a glyph
    // lies inside the base renderer's clip box, and through the scanlines
    // where it does not: the same bytes as through the scanlines always.
    // The clip box is smaller than the buffer and off its corner, and the
    // glyphs sit inside it, across each of its edges and just inside them.
    template <class PixelFormat> void blends_inside_as_the_scanlines(tuk::font_face& face)
    {
        const unsigned width = 120, height = 90, bytes = PixelFormat::pixel_bytes;
        using pixfmt_type = PixelFormat;
        using base_type   = tuk::renderer_base<pixfmt_type>;
        using solid_type  = tuk::renderer_scanline_aa_solid<base_type>;
        std::vector<unsigned char> direct(width * height * bytes, 250), passed(width * height * bytes, 250);
        tuk::row_ptr_cache<unsigned char> direct_rows(direct.data(), width, height, int(width * bytes)),
            passed_rows(passed.data(), width, height, int(width * bytes));
        pixfmt_type direct_pixels(direct_rows), passed_pixels(passed_rows);
        base_type direct_base(direct_pixels), passed_base(passed_pixels);
        for(base_type* b : {&direct_base, &passed_base}) b->clip_box(7, 5, 101, 77);
        solid_type direct_solid(direct_base), passed_solid(passed_base);
        for(solid_type* s : {&direct_solid, &passed_solid}) s->color(tuk::rgba8(30, 140, 60, 200));
        passing_renderer<solid_type> passing{&passed_solid};
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        tuk::glyph_cache cache(face);
        cache.cache_coverage(true);
        const unsigned glyph       = face.glyph_index('B');
        const tuk::cached_glyph* g = cache.glyph(glyph);
        ASSERT_TRUE(g);
        // Pens that put the glyph's ink against each edge of the clip box.
        const double left = 7 - g->metrics.x1, right = 101 - g->metrics.x2, top = 5 - g->metrics.y1,
                     bottom    = 77 - g->metrics.y2;
        const double pens[][2] = {{40.25, 40.5},        {left + 0.5, 30.0},   {left - 2.0, 30.0},
                                  {right - 0.75, 50.0}, {right + 1.5, 50.0},  {60.0, top + 0.25},
                                  {60.0, top - 3.0},    {30.0, bottom - 0.5}, {30.0, bottom + 2.0}};
        for(const auto& pen : pens)
        {
            tuk::render_glyph(ras, sl, direct_solid, cache, glyph, pen[0], pen[1]);
            tuk::render_glyph(ras, sl, passing, cache, glyph, pen[0], pen[1]);
        }
        EXPECT_TRUE(direct == passed);
        unsigned changed = 0, outside = 0;
        for(unsigned y = 0; y < height; ++y)
            for(unsigned x = 0; x < width; ++x)
            {
                const bool ink = direct[(y * width + x) * bytes + 1] != 250;
                changed += ink;
                outside += ink && (x < 7 || x > 101 || y < 5 || y > 77);
            }
        EXPECT_GT(changed, 400u);
        EXPECT_EQ(outside, 0u);
    }

    // The 3-byte format takes the pieces; the 4-byte one the rows of spans.
    TEST_F(render_fixture, CachedCoverageBlendsInsideTheClipBoxAsTheScanlinesDo)
    {
        blends_inside_as_the_scanlines<tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>>(
            face);
        blends_inside_as_the_scanlines<tuk::pixfmt_bgra32>(face);
    }

    TEST_F(render_fixture, CoverageIsMadeOncePerGlyphAndPhase)
    {
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        tuk::glyph_cache cache(face);
        cache.cache_coverage(true);
        cover_collector sink;
        tuk::text_line line;
        line.kerning(false);
        // Two whole pixels apart: the same phase.
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('o'), 10.25, 20.0);
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('o'), 12.25, 21.0);
        EXPECT_EQ(cache.coverage_renders(), 1u);
        // A quarter pixel further: another phase. Less than 1/128 pixel off
        // the grid, either way, rounds to the nearest step.
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('o'), 10.5, 20.0);
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('o'), 30.255, 20.0);
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('o'), 30.245, 20.0);
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('o'), 30.5, 20.004);
        EXPECT_EQ(cache.coverage_renders(), 2u);
        // Negative pens find the phase by floor division.
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('o'), -5.75, -3.0);
        EXPECT_EQ(cache.coverage_renders(), 2u);
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('o'), -7.125, -3.0);
        EXPECT_EQ(cache.coverage_renders(), 3u) << "a negative pen's own phase, 56 / 64";
        EXPECT_NE(cache.coverage(face.glyph_index('o'), 56, 0), nullptr);
        EXPECT_EQ(cache.coverage_renders(), 3u);
        // The two drawings of one phase are the same shape two pixels apart.
        const tuk::glyph_coverage* c = cache.coverage(face.glyph_index('o'), 16, 0);
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->rows.empty());
        EXPECT_EQ(cache.coverage_renders(), 3u);
        EXPECT_EQ(cache.coverage(face.glyph_index('o'), 64, 0), nullptr);
        EXPECT_EQ(cache.coverage(face.glyph_index('o'), 0, -1), nullptr);

        // A new size makes new coverage.
        ASSERT_TRUE(face.pixel_size(30));
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('o'), 10.25, 20.0);
        EXPECT_EQ(cache.coverage_renders(), 4u);
        EXPECT_GT(cache.coverage_bytes(), 0u);
    }

    TEST_F(render_fixture, TheCoverageBudgetDropsAndReusesAndLargeGlyphsUseTheirOutline)
    {
        tuk::glyph_cache cache(face);
        cache.cache_coverage(true);
        cache.coverage_budget(2000); // bytes: a few glyphs
        for(int round = 0; round < 3; ++round)
            for(char c = 'a'; c <= 'z'; ++c) cache.coverage(face.glyph_index(std::uint32_t(c)), 0, 0);
        EXPECT_LE(cache.coverage_bytes(), 2000u + 4000u); // the budget plus one glyph
        EXPECT_EQ(cache.coverage_renders(), 78u);

        // Larger than the limit: no coverage; drawing uses the outline.
        cache.coverage_size_limit(5.0);
        EXPECT_EQ(cache.coverage(face.glyph_index('W'), 0, 0), nullptr);
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        cover_collector sink;
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('W'), 10.0, 20.0);
        EXPECT_GT(sink.covers.size(), 20u);
        // A pen far away is drawn from the outline, clipped by the rasterizer.
        const unsigned long renders = cache.coverage_renders();
        cache.coverage_size_limit(256.0);
        tuk::render_glyph(ras, sl, sink, cache, face.glyph_index('W'), 3e9, 20.0);
        EXPECT_EQ(cache.coverage_renders(), renders);
    }
}

namespace
{
    // Rows of cached coverage with more spans than the view holds at once
    // are handed on in parts, every span at its place.
    TEST(CoverageScanline, RowsOfManySpansArriveWhole)
    {
        tuk::glyph_coverage c;
        const unsigned spans = 3 * tuk::detail::coverage_scanline::capacity + 5;
        c.rows.push_back({-2, 0, spans});
        for(unsigned i = 0; i < spans; ++i)
        {
            c.spans.push_back({int(3 * i), 1, unsigned(c.covers.size())});
            c.covers.push_back(static_cast<unsigned char>(1 + i % 250));
        }
        c.rows.push_back({5, spans, 1});
        c.spans.push_back({-4, -7, unsigned(c.covers.size())});
        c.covers.push_back(200);
        c.min_x = -4;
        c.max_x = int(3 * (spans - 1));

        cover_collector sink;
        tuk::detail::coverage_scanline view;
        view.render(c, 10, 100, sink);
        EXPECT_EQ(sink.covers.size(), spans + 7);
        for(unsigned i = 0; i < spans; ++i)
        {
            const std::pair<int, int> at(10 + int(3 * i), 98);
            EXPECT_EQ(sink.covers[at], int(1 + i % 250)) << i;
        }
        for(int x = 6; x < 13; ++x)
        {
            const std::pair<int, int> at(x, 105);
            EXPECT_EQ(sink.covers[at], 200);
        }
    }
}

namespace
{
    // A glyph's cached pieces read back: the cover of every pixel they
    // blend, padding included, and the pieces' heads in order.
    struct read_pieces
    {
        std::map<std::pair<int, int>, int> covers;
        std::vector<tuk::coverage_piece> heads;
        std::vector<int> last_ink; // per piece: index of its last cover that is not 0

        explicit read_pieces(const tuk::glyph_coverage& c)
        {
            const unsigned char* at  = c.pieces.data();
            const unsigned char* end = at + c.pieces.size();
            while(at < end)
            {
                tuk::coverage_piece p;
                std::memcpy(&p, at, sizeof p);
                at += sizeof p;
                heads.push_back(p);
                const int count = p.len < 0 ? -p.len : p.len;
                int ink = -1, empty = 0;
                for(int i = 0; i < count; ++i)
                {
                    const int cover = p.len < 0 ? at[0] : at[i];
                    if(cover) ink = i;
                    empty = cover ? 0 : empty + 1;
                    if(ink >= 0 && cover == 0 && i < count - 3)
                    {
                        EXPECT_LT(empty, 16) << "a gap of 16 pixels inside a piece, row " << p.y;
                    }
                    EXPECT_TRUE(covers.emplace(std::make_pair(p.x + i, p.y), cover).second)
                        << "pixel " << p.x + i << ", " << p.y << " in two pieces";
                }
                last_ink.push_back(ink);
                at += p.len < 0 ? 1 : count;
            }
            EXPECT_EQ(at, end);
        }
    };

    // The pieces blend every cover of the spans, cover 0 between them only
    // where the spans leave a pixel empty; rows top to bottom, pieces left
    // to right and apart by 16 pixels or more unless one is a run of 16 or
    // more; pieces of covers three pixels or longer padded with less than
    // four covers of 0 to a multiple of four; the bounds cover the pieces.
    TEST_F(render_fixture, CachedPiecesBlendTheSpansCoversInFewBlocks)
    {
        const int phase_x = 13, phase_y = 41;
        for(double size : {9.0, 17.0, 48.0, 120.0})
        {
            ASSERT_TRUE(face.pixel_size(size));
            tuk::glyph_cache cache(face);
            cache.cache_coverage(true);
            for(char letter : std::string("HmWo@eil|"))
            {
                const tuk::glyph_coverage* c =
                    cache.coverage(face.glyph_index(std::uint32_t(letter)), phase_x, phase_y);
                ASSERT_NE(c, nullptr);
                std::map<std::pair<int, int>, int> spans;
                for(const tuk::coverage_row& row : c->rows)
                    for(unsigned k = 0; k < row.span_count; ++k)
                    {
                        const tuk::coverage_span& s = c->spans[row.first_span + k];
                        const int count             = s.len < 0 ? -s.len : s.len;
                        for(int i = 0; i < count; ++i)
                            spans[{s.x + i, row.y}] = c->covers[s.cover_offset + unsigned(s.len < 0 ? 0 : i)];
                    }
                const read_pieces pieces(*c);
                for(const auto& pixel : spans)
                {
                    auto found = pieces.covers.find(pixel.first);
                    ASSERT_TRUE(found != pieces.covers.end()) << size << " px " << letter;
                    EXPECT_EQ(found->second, pixel.second) << size << " px " << letter;
                }
                int right = INT_MIN, rightmost = INT_MIN, previous_y = INT_MIN;
                bool right_run = false;
                for(size_t i = 0; i < pieces.heads.size(); ++i)
                {
                    const tuk::coverage_piece& p = pieces.heads[i];
                    const int count              = p.len < 0 ? -p.len : p.len;
                    const bool run               = p.len < 0;
                    if(run) { EXPECT_GE(count, 16) << "a short run is a piece of covers"; }
                    // Padded unless the padding would reach the next piece.
                    const bool next_near = i + 1 < pieces.heads.size() && pieces.heads[i + 1].y == p.y &&
                                           pieces.heads[i + 1].x < p.x + ((count + 3) & ~3);
                    if(!run && count >= 3 && !next_near)
                    {
                        EXPECT_EQ(count % 4, 0) << size << " px " << letter;
                    }
                    if(!run) { EXPECT_GE(pieces.last_ink[i], count - 4) << "padded by less than four"; }
                    EXPECT_GE(pieces.last_ink[i], 0) << "a piece with no ink";
                    ASSERT_GE(p.y, previous_y);
                    if(p.y != previous_y)
                        right = INT_MIN;
                    else
                        EXPECT_TRUE(p.x >= right + 16 || run || right_run)
                            << size << " px " << letter << " row " << p.y << ": close pieces not joined";
                    ASSERT_GE(p.x, right);
                    EXPECT_GE(p.x, c->min_x);
                    previous_y = p.y;
                    right      = run ? p.x + count : p.x + pieces.last_ink[i] + 1;
                    right_run  = run;
                    rightmost  = std::max(rightmost, p.x + count - 1);
                }
                for(const auto& pixel : pieces.covers)
                    if(pixel.second)
                    {
                        EXPECT_EQ(spans.count(pixel.first), 1u) << "ink the spans do not have";
                    }
                EXPECT_EQ(c->pieces_max_x, rightmost) << size << " px " << letter;
                EXPECT_GE(c->pieces_max_x, c->max_x);
                EXPECT_EQ(c->min_y, c->rows.front().y);
                EXPECT_EQ(c->max_y, c->rows.back().y);
                // Small text: every row one piece.
                if(size < 10) { EXPECT_EQ(pieces.heads.size(), c->rows.size()) << letter; }
            }
        }
    }

    // The pieces' padding of cover 0 reaches past the ink: a glyph whose ink
    // ends at the clip box's right edge but whose padding does not is not
    // blended straight into the pixels (the padding would write outside the
    // box, where another thread may be drawing), and is drawn through the
    // scanlines with the same bytes.
    TEST_F(render_fixture, PaddedPiecesStayInsideTheClipBox)
    {
        const unsigned width = 60, height = 40;
        using pixfmt_type = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_rgb>>;
        using base_type   = tuk::renderer_base<pixfmt_type>;
        std::vector<unsigned char> bytes(width * height * 3, 240), passed(width * height * 3, 240);
        tuk::row_ptr_cache<unsigned char> rows(bytes.data(), width, height, int(width * 3)),
            passed_rows(passed.data(), width, height, int(width * 3));
        pixfmt_type pixels(rows), passed_pixels(passed_rows);
        base_type base(pixels), passed_base(passed_pixels);
        base.clip_box(3, 2, 41, 33);
        passed_base.clip_box(3, 2, 41, 33);
        tuk::renderer_scanline_aa_solid<base_type> solid(base), passed_solid(passed_base);
        solid.color(tuk::rgba8(200, 30, 90, 230));
        passed_solid.color(tuk::rgba8(200, 30, 90, 230));
        passing_renderer<tuk::renderer_scanline_aa_solid<base_type>> passing{&passed_solid};
        std::vector<unsigned char> scratch(width * height * 3, 240);
        tuk::row_ptr_cache<unsigned char> scratch_rows(scratch.data(), width, height, int(width * 3));
        pixfmt_type scratch_pixels(scratch_rows);
        base_type scratch_base(scratch_pixels);
        scratch_base.clip_box(3, 2, 41, 33);
        tuk::renderer_scanline_aa_solid<base_type> scratch_solid(scratch_base);
        scratch_solid.color(tuk::rgba8(200, 30, 90, 230));
        tuk::glyph_cache cache(face);
        cache.cache_coverage(true);
        tuk::rasterizer_scanline_aa<> ras;
        tuk::scanline_p<unsigned char, short> sl;
        unsigned padded = 0;
        for(char letter : std::string("oHmeW"))
            for(int phase = 0; phase < 64; phase += 7)
            {
                const unsigned glyph         = face.glyph_index(std::uint32_t(letter));
                const tuk::glyph_coverage* c = cache.coverage(glyph, phase, 0);
                ASSERT_NE(c, nullptr);
                const int dy = 20;
                // (Blends into a buffer of its own when it takes the glyph.)
                EXPECT_TRUE(tuk::detail::blend_inside(scratch_solid, *c, 41 - c->pieces_max_x, dy)) << letter;
                if(c->pieces_max_x == c->max_x) continue;
                ++padded;
                EXPECT_FALSE(tuk::detail::blend_inside(scratch_solid, *c, 41 - c->max_x, dy))
                    << letter << " " << phase;
                // Drawn there, through the scanlines: the bytes they give.
                const double pen_x = 41 - c->max_x + phase / 64.0;
                tuk::render_glyph(ras, sl, solid, cache, glyph, pen_x, dy);
                tuk::render_glyph(ras, sl, passing, cache, glyph, pen_x, dy);
            }
        EXPECT_GT(padded, 5u);
        EXPECT_TRUE(bytes == passed);
    }

    // Coverage found again is the glyph's own, through the direct-mapped
    // table: over more glyphs and phases than the table has slots, after
    // the budget drops everything (its memory then holds other glyphs), and
    // after the size limit is lowered below a cached glyph.
    TEST_F(render_fixture, CoverageFoundAgainIsTheGlyphsOwn)
    {
        tuk::glyph_cache cache(face);
        cache.cache_coverage(true);
        std::vector<unsigned> glyphs;
        for(char c = 'a'; c <= 'z'; ++c) glyphs.push_back(face.glyph_index(std::uint32_t(c)));
        for(char c = 'A'; c <= 'N'; ++c) glyphs.push_back(face.glyph_index(std::uint32_t(c)));
        std::map<std::tuple<unsigned, int, int>, const tuk::glyph_coverage*> first;
        for(int round = 0; round < 2; ++round)
            for(unsigned g : glyphs)
                for(int py : {5, 50})
                    for(int px = 0; px < 64; ++px)
                    {
                        const tuk::glyph_coverage* c = cache.coverage(g, px, py);
                        ASSERT_NE(c, nullptr);
                        if(round == 0)
                            first[std::make_tuple(g, px, py)] = c;
                        else
                            ASSERT_EQ(c, first[std::make_tuple(g, px, py)]) << g << " " << px << " " << py;
                    }
        EXPECT_EQ(cache.coverage_renders(), glyphs.size() * 128u);

        // A budget of a few glyphs: the covers are still each glyph's own.
        tuk::glyph_cache small(face);
        small.cache_coverage(true);
        small.coverage_budget(3000);
        for(int round = 0; round < 3; ++round)
            for(size_t i = 0; i < 12; ++i)
                for(int px : {0, 9, 0, 33})
                {
                    const tuk::glyph_coverage* c    = small.coverage(glyphs[i], px, 5);
                    const tuk::glyph_coverage* mine = first[std::make_tuple(glyphs[i], px, 5)];
                    ASSERT_NE(c, nullptr);
                    ASSERT_TRUE(c->pieces == mine->pieces && c->covers == mine->covers) << i << " " << px;
                }
        EXPECT_GT(small.coverage_renders(), 48u);

        // A limit below a cached glyph's size hides it; raised again, the
        // same coverage returns without being made again.
        const unsigned w                = face.glyph_index('W');
        const tuk::glyph_coverage* kept = cache.coverage(w, 3, 4);
        ASSERT_NE(kept, nullptr);
        const unsigned long renders = cache.coverage_renders();
        cache.coverage_size_limit(4.0);
        EXPECT_EQ(cache.coverage(w, 3, 4), nullptr);
        cache.coverage_size_limit(256.0);
        EXPECT_EQ(cache.coverage(w, 3, 4), kept);
        EXPECT_EQ(cache.coverage_renders(), renders);
    }
}
