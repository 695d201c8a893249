// The UTF-8 decoder against the standard's table of well-formed sequences
// and its practice for malformed ones, the layout's pen positions against
// advances and kerning read one by one, and the glyph cache's reads.
#include "font_test_util.h"

#include "tuk_glyph_cache.h"
#include "tuk_text_line.h"

#include <string>
#include <vector>

namespace
{
    struct utf8_case
    {
        const char* name;
        // A std::string keeps its own length, so a row may contain a NUL. The "nul inside" row
        // passes the length 3, because a plain literal would end after the 'a'.
        std::string bytes;
        std::vector<std::uint32_t> code_points;
    };

    constexpr std::uint32_t fffd = tuk::replacement_character;

    TEST(Utf8, DecodesWellFormedAndReplacesMalformedSequences)
    {
        // The well-formed rows sit at the ends of each length's range: 0x7FF and 0x800, 0xFFFF and
        // 0x10000, up to 0x10FFFF. For C3 A9 the payload bits give (3 << 6) | 0x29 = 0xE9. In E0
        // 80 AF the 80 may not follow E0, so each byte is replaced by itself, while E2 82 is a
        // valid start and counts once. Some literals are split because a hex escape would
        // otherwise take in the following 'a' to 'f' or 'A' to 'F' as another digit.
        const utf8_case cases[] = {
            {"ascii", "Az~", {'A', 'z', '~'}},
            {"two bytes", "\xC3\xA9\xDF\xBF", {0xE9, 0x7FF}},
            {"three bytes", "\xE2\x82\xAC\xEF\xBF\xBF\xE0\xA0\x80", {0x20AC, 0xFFFF, 0x800}},
            {"four bytes", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\xF0\x90\x80\x80", {0x1F600, 0x10FFFF, 0x10000}},
            {"stray continuation",
             "a\x80\xBF"
             "b",
             {'a', fffd, fffd, 'b'}},
            {"overlong two bytes", "\xC0\xAF\xC1\xBF", {fffd, fffd, fffd, fffd}},
            {"overlong three bytes", "\xE0\x80\xAF", {fffd, fffd, fffd}},
            {"overlong four bytes", "\xF0\x8F\xBF\xBF", {fffd, fffd, fffd, fffd}},
            {"surrogate", "\xED\xA0\x80x", {fffd, fffd, fffd, 'x'}},
            {"last before surrogates", "\xED\x9F\xBF", {0xD7FF}},
            {"past U+10FFFF", "\xF4\x90\x80\x80", {fffd, fffd, fffd, fffd}},
            {"F5 lead", "\xF5\x80", {fffd, fffd}},
            // A sequence cut short is one replacement for its valid start.
            {"cut three bytes",
             "\xE2\x82"
             "A",
             {fffd, 'A'}},
            {"cut four bytes",
             "\xF0\x9F\x98"
             "A",
             {fffd, 'A'}},
            {"cut at the end", "A\xF0\x9F", {'A', fffd}},
            {"lead after lead", "\xC3\xC3\xA9", {fffd, 0xE9}},
            {"nul inside", std::string("a\0b", 3), {'a', 0, 'b'}},
        };
        for(const utf8_case& c : cases)
        {
            SCOPED_TRACE(c.name);
            std::vector<std::uint32_t> decoded;
            const char* p   = c.bytes.data();
            // The end comes from the size, not from a terminator, so a NUL is decoded as code
            // point 0 like any other byte.
            const char* end = p + c.bytes.size();
            while(p < end) decoded.push_back(tuk::utf8_next(&p, end));
            // The loop also stops if a step jumps past the end, as trusting the F0 lead in
            // "A\xF0\x9F" would do; only equality rules that out.
            EXPECT_EQ(p, end);
            EXPECT_EQ(decoded, c.code_points);
        }
    }

    // Googletest builds a new fixture for each test, so a size, transform or hinting set on the
    // face in one test does not reach the next.
    struct text_fixture : ::testing::Test
    {
        tuk::font_face face;
        void SetUp() override
        {
            TUK_REQUIRE_TEST_FONT();
            ASSERT_TRUE(face.open(tuk_test::test_font_path())) << face.error();
            ASSERT_TRUE(face.pixel_size(21.5));
        }
        // Takes a glyph index and asks the face directly, so the expected positions do not depend
        // on the cache. The check is EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        double advance(unsigned glyph)
        {
            tuk::path_storage p;
            tuk::glyph_metrics m;
            EXPECT_TRUE(face.glyph_outline(glyph, p, &m));
            return m.advance_x;
        }
        // Takes code points, unlike advance(), and maps them to glyph indices itself.
        double kern(std::uint32_t a, std::uint32_t b)
        {
            double dx = 0, dy = 0;
            face.kerning(face.glyph_index(a), face.glyph_index(b), &dx, &dy);
            return dx;
        }
    };

    TEST_F(text_fixture, PensMoveByAdvancesAndKerning)
    {
        tuk::glyph_cache cache(face);
        tuk::text_line line;
        EXPECT_TRUE(line.kerning());
        // 1/64-grid start: the positions stay exact.
        line.layout(cache, "AVa\xC3\xA9", 10.25, 30.0);
        // Five bytes give four glyphs, since C3 A9 is one character. The assertion stops the test
        // before line[3] could be read out of range.
        ASSERT_EQ(line.size(), 4u);
        const unsigned A = face.glyph_index('A'), V = face.glyph_index('V'), a = face.glyph_index('a'),
                       e = face.glyph_index(0xE9);
        EXPECT_EQ(line[0].glyph, A);
        EXPECT_EQ(line[1].glyph, V);
        EXPECT_EQ(line[2].glyph, a);
        EXPECT_EQ(line[3].glyph, e);
        // Without a pair that really kerns, the sums below would also hold for a layout that
        // ignores kerning.
        ASSERT_LT(kern('A', 'V'), 0.0);
        EXPECT_EQ(line[0].x, 10.25);
        // A pair's kerning shifts its second glyph, so it is added to the first one's advance; the
        // last glyph has no successor and adds its advance alone.
        EXPECT_EQ(line[1].x, 10.25 + advance(A) + kern('A', 'V'));
        EXPECT_EQ(line[2].x, line[1].x + advance(V) + kern('V', 'a'));
        EXPECT_EQ(line[3].x, line[2].x + advance(a) + kern('a', 0xE9));
        EXPECT_EQ(line.end_x(), line[3].x + advance(e));
        for(const tuk::positioned_glyph& g : line) EXPECT_EQ(g.y, 30.0);
        EXPECT_EQ(line.end_y(), 30.0);

        line.kerning(false);
        line.layout(cache, "AV", 0.0, 0.0);
        ASSERT_EQ(line.size(), 2u);
        EXPECT_EQ(line[1].x, advance(A));
    }

    TEST_F(text_fixture, ControlCharactersPlaceNothingAndMalformedBytesShowTheReplacement)
    {
        tuk::glyph_cache cache(face);
        tuk::text_line line;
        line.kerning(false);
        line.layout(cache, "a\tb\n\x7F\xFF", 0.0, 0.0);
        // Six bytes leave three glyphs: tab, newline and 0x7F are dropped, and 0xFF, which can
        // start no sequence, becomes the replacement.
        ASSERT_EQ(line.size(), 3u);
        EXPECT_EQ(line[1].glyph, face.glyph_index('b'));
        EXPECT_EQ(line[1].x, advance(face.glyph_index('a')));
        EXPECT_EQ(line[2].glyph, face.glyph_index(fffd));
        // Glyph 0 stands for a character the font lacks; if U+FFFD were missing, the comparison
        // above would pass as 0 == 0.
        EXPECT_NE(line[2].glyph, 0u);
        // A new layout replaces the old; an empty or null text has no glyph.
        line.layout(cache, "", 5.0, 6.0);
        EXPECT_EQ(line.size(), 0u);
        EXPECT_EQ(line.end_x(), 5.0);
        line.layout(cache, nullptr, 1.0, 2.0);
        EXPECT_EQ(line.size(), 0u);
        // A length stops the text before its end.
        line.layout(cache, "abc", 2, 0.0, 0.0);
        EXPECT_EQ(line.size(), 2u);
    }

    TEST_F(text_fixture, TheLineFollowsTheTransform)
    {
        tuk::glyph_cache cache(face);
        tuk::text_line line;
        line.layout(cache, "To", 0.0, 0.0);
        // Taken before the face is turned, as the reference length for the turned line.
        const double along = line.end_x();
        // A quarter turn (y down: the pen then moves down the picture).
        face.transform(tuk::trans_affine(0.0, 1.0, -1.0, 0.0, 0.0, 0.0));
        line.layout(cache, "To", 3.0, 4.0);
        ASSERT_EQ(line.size(), 2u);
        // The turn maps an advance (d, 0) to (0, d), so x stays at its start and y grows by the
        // whole length.
        EXPECT_DOUBLE_EQ(line.end_x(), 3.0);
        EXPECT_DOUBLE_EQ(line.end_y(), 4.0 + along);
        EXPECT_GT(line[1].y, 4.0);
    }

    TEST_F(text_fixture, TheCacheReadsEachGlyphOncePerGeneration)
    {
        tuk::glyph_cache cache(face);
        tuk::text_line line;
        line.layout(cache, "abracadabra", 0.0, 0.0);
        EXPECT_EQ(cache.glyph_reads(), 5u); // a, b, r, c, d
        line.layout(cache, "cab", 0.0, 0.0);
        EXPECT_EQ(cache.glyph_reads(), 5u);
        const unsigned a           = face.glyph_index('a');
        const tuk::cached_glyph* g = cache.glyph(a);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->loaded);
        // Copied out now, because the entry is read again at the new size and its old values are
        // then gone.
        const double small_advance = g->metrics.advance_x;
        const unsigned blocks      = g->outline.blocks_allocated();

        ASSERT_TRUE(face.pixel_size(43.0)); // twice 21.5
        g = cache.glyph(a);
        // Only the requested glyph is read again, 5 + 1 = 6, not all five known ones.
        EXPECT_EQ(cache.glyph_reads(), 6u);
        // Doubling the small advance doubles its rounding too, hence a tolerance of two 1/64
        // units.
        EXPECT_NEAR(g->metrics.advance_x, 2 * small_advance, 1.0 / 32);
        EXPECT_EQ(g->outline.blocks_allocated(), blocks); // memory is reused
        face.hinting(true);
        cache.glyph(a);
        EXPECT_EQ(cache.glyph_reads(), 7u);
        cache.clear();
        cache.glyph(a);
        cache.glyph(a);
        // Clearing forces one more read, and the second request is served from the cache: 7 + 1 =
        // 8.
        EXPECT_EQ(cache.glyph_reads(), 8u);
        // Indices run from 0 to glyph_count() - 1, so the count itself is the first invalid one;
        // it yields null and is not counted as a read.
        EXPECT_EQ(cache.glyph(face.glyph_count()), nullptr);
        EXPECT_EQ(cache.glyph_reads(), 8u);
    }
}
