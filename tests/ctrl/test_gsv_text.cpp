// Stroke-font text: the built-in font's structure and example glyphs, the
// pen arithmetic of gsv_text, and load_font on well-formed and broken files.
#include "tuk_gsv_text.h"
#include "tuk_basics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{
    struct vertex_record
    {
        unsigned cmd;
        double x, y;
    };

    // Collects one whole pass; the closing cmd_stop is not stored. The limit ends the loop should
    // a pass fail to stop. The start point is not set here, so tests that compare coordinates call
    // start_point before each pass.
    std::vector<vertex_record> run(tuk::gsv_text& t, size_t limit = 100000)
    {
        std::vector<vertex_record> out;
        t.rewind(0);
        for(;;)
        {
            vertex_record v{0, 0, 0};
            v.cmd = t.vertex(&v.x, &v.y);
            if(v.cmd == tuk::cmd_stop || out.size() >= limit) break;
            out.push_back(v);
        }
        return out;
    }

    // Draws with a fresh object and its built-in font, which makes this the reference for the
    // comparisons below. A width of 0 gives x the same scale as y.
    std::vector<vertex_record> run_text(const char* s, double height, double width = 0)
    {
        tuk::gsv_text t;
        t.text(s);
        t.size(height, width);
        t.start_point(0, 0);
        return run(t);
    }

    // The font stores 16-bit values low byte first, so the bytes 0x40 0x00 read as 64. s16 reads
    // the same bytes as signed: 0xf9 0xff gives -7.
    unsigned u16(const unsigned char* p) { return p[0] | p[1] << 8; }
    int s16(const unsigned char* p) { return short(u16(p)); }

    const unsigned char* font = tuk::gsv_default_font;
    const unsigned index_at   = 64;
    // The index has 257 entries of two bytes, 514 in all, so the glyph area starts at 64 + 514 =
    // 578. Index entries are offsets from there.
    const unsigned area_at    = index_at + 514;
    unsigned entry(unsigned c) { return u16(font + index_at + 2 * c); }

    // A glyph runs from its own entry to the next one, which is why code 255 needs a 257th entry.
    // Two equal entries mean an empty glyph.
    std::vector<unsigned char> glyph_bytes(unsigned c)
    {
        return std::vector<unsigned char>(font + area_at + entry(c), font + area_at + entry(c + 1));
    }

    // An empty vector still creates a file, of length zero, which the tests of empty files rely
    // on. An existing file of the same name is overwritten.
    std::string temp_file(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = std::string(TUK_TEST_OUTPUT_DIR) + "/" + name;
        std::FILE* f           = std::fopen(path.c_str(), "wb");
        if(f)
        {
            if(!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

    std::vector<unsigned char> builtin_bytes()
    {
        return std::vector<unsigned char>(font, font + tuk::gsv_default_font_size);
    }

    // Compares coordinates exactly, without a tolerance, which suits passes that go through the
    // same arithmetic with the same numbers.
    bool same_output(const std::vector<vertex_record>& a, const std::vector<vertex_record>& b)
    {
        if(a.size() != b.size()) return false;
        for(size_t i = 0; i < a.size(); ++i)
            if(a[i].cmd != b[i].cmd || a[i].x != b[i].x || a[i].y != b[i].y) return false;
        return true;
    }

    const char* sample = "The quick brown fox, 0123456789 {[(|)]}";
}

TEST(GsvDefaultFont, header_and_index)
{
    // Stops the test here if the block is too short, because the checks below read the header and
    // the whole index.
    ASSERT_GT(tuk::gsv_default_font_size, area_at);
    EXPECT_EQ(u16(font + 0), index_at);
    EXPECT_EQ(u16(font + 4), 21u);
    EXPECT_EQ(s16(font + 6), 14);
    EXPECT_EQ(s16(font + 8), -7);
    for(unsigned i = 10; i < 20; ++i) EXPECT_EQ(font[i], 0) << i;
    // Comment: CR LF CR LF, a line of text, NUL, CR LF CR LF, NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(font + 20), 4), "\r\n\r\n");
    const std::string line(reinterpret_cast<const char*>(font + 24));
    EXPECT_FALSE(line.empty());
    // The comment line starts at 24 and its NUL is at 24 + size, so the tail begins at 25 + size.
    // The expected string needs its explicit length because it contains a NUL itself.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(font + 25 + line.size()), 5),
              std::string("\r\n\r\n\0", 5));

    for(unsigned c = 0; c < 256; ++c) EXPECT_LE(entry(c), entry(c + 1)) << c;
    EXPECT_EQ(u16(font + 2), entry(256)); // the size of the glyph area
    EXPECT_EQ(area_at + entry(256), tuk::gsv_default_font_size);
    EXPECT_TRUE(tuk::gsv_text::font_is_valid(font, tuk::gsv_default_font_size));
}

TEST(GsvDefaultFont, example_glyphs_byte_for_byte)
{
    // Each record is two bytes, a step in x and a step in y with the move flag in the top bit.
    // Here 0x10 0x80 moves 16 to the right. In A, 0x09 0x95 moves by (9, 21), and 0xf8 0x6b draws
    // a line by (-8, -21).
    EXPECT_EQ(glyph_bytes(' '), (std::vector<unsigned char>{0x10, 0x80}));
    EXPECT_EQ(glyph_bytes('A'), (std::vector<unsigned char>{0x09, 0x95, 0xf8, 0x6b, 0x08, 0x95, 0x08, 0x6b,
                                                            0xf3, 0x87, 0x0a, 0x00, 0x04, 0xf9}));
}

TEST(GsvDefaultFont, glyphs_begin_with_a_move_and_end_on_the_baseline)
{
    for(unsigned c = 0; c < 256; ++c)
    {
        const std::vector<unsigned char> g = glyph_bytes(c);
        if(c < 32 || c > 127)
        {
            EXPECT_TRUE(g.empty()) << c;
            continue;
        }
        ASSERT_FALSE(g.empty()) << c;
        ASSERT_EQ(g.size() % 2, 0u) << c;
        EXPECT_TRUE(g[1] & 0x80) << c;            // first record moves
        EXPECT_TRUE(g[g.size() - 1] & 0x80) << c; // last record moves
        int x = 0, y = 0, low = 0, high = 0;
        for(size_t i = 0; i < g.size(); i += 2)
        {
            x += static_cast<signed char>(g[i]);
            // The low seven bits are a signed number once the move flag is masked off: 0x15 is 21,
            // while 0x6b is 107 with bit 0x40 set, so 107 - 128 = -21.
            y += (g[i + 1] & 0x40) ? (g[i + 1] & 0x7f) - 128 : (g[i + 1] & 0x7f);
            low  = std::min(low, y);
            high = std::max(high, y);
        }
        // The next glyph starts where this one ends, so a remainder in y would shift the rest of
        // the line, and the final x is the advance width.
        EXPECT_EQ(y, 0) << c; // back on the baseline
        EXPECT_GE(x, 8) << c; // advance widths 8 .. 30
        EXPECT_LE(x, 30) << c;
        EXPECT_GE(low, -7) << c;
        EXPECT_LE(high, 25) << c;
    }
    // A few known metrics: capitals and ascenders 21, x-height 14, descenders -7.
    const struct
    {
        char c;
        int top, bottom, advance;
    } metrics[] = {{'H', 21, 0, 22}, {'x', 14, 0, 17}, {'l', 21, 0, 8},  {'p', 14, -7, 19},
                   {'m', 14, 0, 30}, {'I', 21, 0, 8},  {'(', 25, -7, 14}};
    for(const auto& m : metrics)
    {
        // At height 21, the font's base height, one unit is one font unit, so the metrics can be
        // compared exactly. The last vertex is the closing move, whose x is the advance.
        const std::vector<vertex_record> v = run_text(std::string(1, m.c).c_str(), 21);
        double top = -1e9, bottom = 1e9;
        for(const auto& r : v)
        {
            top    = std::max(top, r.y);
            bottom = std::min(bottom, r.y);
        }
        EXPECT_EQ(top, m.top) << m.c;
        EXPECT_EQ(bottom, m.bottom) << m.c;
        EXPECT_EQ(v.back().x, m.advance) << m.c;
    }
}

TEST(GsvText, capital_a_at_one_unit_per_font_unit)
{
    // The first vertex is a move to the pen position that comes before the glyph's own records:
    // seven records give eight vertices. The last one leaves the pen at the advance width, 18.
    const std::vector<vertex_record> expected = {{tuk::cmd_move_to, 0, 0},  {tuk::cmd_move_to, 9, 21},
                                                 {tuk::cmd_line_to, 1, 0},  {tuk::cmd_move_to, 9, 21},
                                                 {tuk::cmd_line_to, 17, 0}, {tuk::cmd_move_to, 4, 7},
                                                 {tuk::cmd_line_to, 14, 7}, {tuk::cmd_move_to, 18, 0}};
    EXPECT_TRUE(same_output(run_text("A", 21), expected));
}

TEST(GsvText, advances_add_the_extra_space)
{
    for(double space : {0.0, 2.5})
    {
        tuk::gsv_text t;
        t.text("A A");
        t.size(21);
        t.space(space);
        t.start_point(100, 50);
        const std::vector<vertex_record> v = run(t);
        // A (8 vertices), space (2), A: the second A starts at vertex 10.
        ASSERT_EQ(v.size(), 8u + 2u + 8u);
        // A advances by 18 and the space by 16, together 34. The extra space follows each
        // character, so two of them precede the second A: with 2.5 it starts at 100 + 34 + 5 =
        // 139.
        EXPECT_EQ(v[10].x, 100 + 34 + 2 * space); // the second A's first move
        EXPECT_EQ(v[10].cmd, tuk::cmd_move_to);
        EXPECT_EQ(v[11].x, 100 + 34 + 2 * space + 9);
    }
}

TEST(GsvText, line_feed_returns_to_the_start)
{
    for(bool flip : {false, true})
    {
        tuk::gsv_text t;
        t.text("AB\nA");
        t.size(10);
        t.line_space(3);
        t.flip(flip);
        t.start_point(5, 100);
        const std::vector<vertex_record> v = run(t);
        const vertex_record& second_line   = v[v.size() - 8]; // the last A: 8 vertices
        EXPECT_EQ(second_line.cmd, tuk::cmd_move_to);
        EXPECT_EQ(second_line.x, 5);
        // A line feed moves by the height plus the line space, 10 + 3 = 13: down from 100 to 87,
        // or up to 113 with flip.
        EXPECT_NEAR(second_line.y, flip ? 113 : 87, 1e-12); // 10 / 21 per unit rounds
        // With flip the glyph is mirrored: its apex lies below the baseline.
        EXPECT_NEAR(v[v.size() - 7].y, flip ? 113 - 10 : 87 + 10, 1e-12);
    }
}

TEST(GsvText, scales_follow_the_size)
{
    // The default size has zero height: everything on the start line.
    for(const auto& r : run_text(sample, 0, 10)) EXPECT_EQ(r.y, 0);
    // Height 8.4 and width 7: 0.4 per font unit in y, 1/3 in x.
    const std::vector<vertex_record> v = run_text("A", 8.4, 7);
    // The base height 21 divides both sizes. The apex (9, 21) lands at 9 / 3 = 3 and 21 * 0.4 =
    // 8.4, and the advance 18 becomes 6.
    EXPECT_DOUBLE_EQ(v[1].x, 3.0);
    EXPECT_DOUBLE_EQ(v[1].y, 8.4);
    EXPECT_DOUBLE_EQ(v[7].x, 6.0);
}

TEST(GsvText, bytes_without_glyph_only_advance)
{
    // The built-in font has empty glyphs for these codes. The last two are negative where char is
    // signed but stand for the entries 200 and 255.
    const char text[] = {'\x05', '\xc8', '\xff', 0};
    tuk::gsv_text t;
    t.text(text);
    t.size(21);
    t.space(1.5);
    t.start_point(0, 0);
    const std::vector<vertex_record> v = run(t);
    // An empty glyph still yields its opening move, and the pen then advances by the extra space
    // alone: 0, 1.5, 3.
    ASSERT_EQ(v.size(), 3u);
    for(size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(v[i].cmd, tuk::cmd_move_to);
        EXPECT_EQ(v[i].x, 1.5 * i);
    }
}

TEST(GsvText, empty_and_missing_font_or_text)
{
    EXPECT_TRUE(run_text("", 21).empty());
    EXPECT_TRUE(run_text(nullptr, 21).empty());

    tuk::gsv_text t;
    t.text("A");
    t.size(21);
    t.font(nullptr); // nothing loaded: no font
    EXPECT_TRUE(run(t).empty());
    double x, y;
    // Asking again after the end of a pass must keep answering cmd_stop.
    EXPECT_EQ(t.vertex(&x, &y), tuk::cmd_stop);
}

TEST(GsvText, changing_the_text_ends_the_pass)
{
    tuk::gsv_text t;
    t.text("AB");
    t.size(21);
    t.start_point(0, 0);
    t.rewind(0);
    double x, y;
    EXPECT_EQ(t.vertex(&x, &y), tuk::cmd_move_to);
    // The pass was still reading the old copy, so it has to end here: going on would read released
    // memory.
    t.text("a much longer text that needs a new copy"); // releases the old copy
    EXPECT_EQ(t.vertex(&x, &y), tuk::cmd_stop);
    t.start_point(0, 0);
    EXPECT_EQ(run(t).size(), run_text("a much longer text that needs a new copy", 21).size());
    // The tail of the longer text may still lie in the reused copy. The exact comparison fails if
    // more than the one A is drawn.
    t.text("A"); // shorter: the copy is reused
    t.start_point(0, 0);
    EXPECT_TRUE(same_output(run(t), run_text("A", 21)));
}

TEST(GsvTextLoadFont, a_copy_of_the_builtin_font_loads)
{
    const std::string path = temp_file("gsv_builtin_copy.bin", builtin_bytes());
    tuk::gsv_text t;
    t.load_font(path.c_str());
    t.text(sample);
    t.size(12);
    t.start_point(0, 0);
    const std::vector<vertex_record> loaded = run(t);
    EXPECT_TRUE(same_output(loaded, run_text(sample, 12)));

    // The loaded font stays selectable by font(nullptr) after another font.
    t.font(tuk::gsv_default_font);
    t.font(nullptr);
    t.start_point(0, 0);
    EXPECT_TRUE(same_output(run(t), loaded));
}

TEST(GsvTextLoadFont, broken_files_are_refused)
{
    const std::vector<unsigned char> good = builtin_bytes();
    struct broken_case
    {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    std::vector<broken_case> cases;
    cases.push_back({"empty", {}});
    // The cuts lie around the limits of the format: the six header bytes up to the base height,
    // the start of the index at 64 and its end at 578. The cut at 1000 leaves the index whole but
    // its last entry pointing past the end.
    for(size_t cut : {1, 5, 6, 63, 64, 300, 577, 578, 579, 1000})
        cases.push_back({"truncated", std::vector<unsigned char>(good.begin(), good.begin() + cut)});
    cases.push_back({"truncated_by_one", std::vector<unsigned char>(good.begin(), good.end() - 1)});

    std::vector<unsigned char> b = good;
    b[0]                         = 0xff;
    // The offset becomes 65535. The variants below likewise change one field of a good copy, so
    // that each is refused for a single reason.
    b[1]                         = 0xff; // index offset beyond the block
    cases.push_back({"index_offset_beyond", b});
    b    = good;
    b[0] = 0x00;
    b[1] = 0x10; // index runs past the end
    cases.push_back({"index_past_end", b});
    b                         = good;
    b[index_at + 2 * 256]     = 0xff;
    b[index_at + 2 * 256 + 1] = 0xff; // glyph area past the end
    cases.push_back({"glyph_area_past_end", b});
    b                         = good;
    b[index_at + 2 * 'A']     = 0xff;
    // The entry becomes 0x0fff = 4095, more than the entry of B, which would give A a negative
    // length.
    b[index_at + 2 * 'A' + 1] = 0x0f; // entry above its successor
    cases.push_back({"decreasing_index", b});
    b    = good;
    b[4] = 0;
    b[5] = 0; // base height 0 scales by infinity
    cases.push_back({"zero_base_height", b});

    for(const auto& c : cases)
    {
        // An empty vector may hand over a null pointer, so the size has to decide before a byte is
        // read.
        EXPECT_FALSE(tuk::gsv_text::font_is_valid(c.bytes.data(), c.bytes.size())) << c.name;
        const std::string path = temp_file(std::string("gsv_broken_") + c.name + ".bin", c.bytes);
        tuk::gsv_text t;
        t.text(sample);
        t.size(12);
        // Without this call the built-in font would stay active after the refused load, and the
        // pass below would not be empty.
        t.font(nullptr); // nothing loaded yet: no font
        t.load_font(path.c_str());
        t.start_point(0, 0);
        EXPECT_TRUE(run(t).empty()) << c.name; // still no font: nothing was loaded
    }
}

TEST(GsvTextLoadFont, directories_and_overlong_files)
{
    tuk::gsv_text t;
    t.text("A");
    t.size(21);
    t.font(nullptr);
    t.load_font(TUK_TEST_OUTPUT_DIR); // a directory: huge length, nothing to read
    t.start_point(0, 0);
    EXPECT_TRUE(run(t).empty());

    // A font followed by more bytes than any font can address still loads.
    std::vector<unsigned char> long_file = builtin_bytes();
    // Offsets are 16 bits wide, so a font can reach at most 65535 + 514 + 65535 = 131584 bytes.
    // The 300000 bytes here go well beyond that, and the surplus must be ignored.
    long_file.resize(300000, 0xAB);
    t.load_font(temp_file("gsv_overlong.bin", long_file).c_str());
    t.start_point(0, 0);
    EXPECT_TRUE(same_output(run(t), run_text("A", 21)));
    // Only emptiness matters in this second pass, so the start point is not set again.
    EXPECT_FALSE(run(t).empty());
}

TEST(GsvTextLoadFont, random_files_are_refused_or_read_safely)
{
    std::mt19937 rng(2024);
    for(int i = 0; i < 200; ++i)
    {
        std::vector<unsigned char> bytes(std::uniform_int_distribution<size_t>(0, 2000)(rng));
        for(auto& v : bytes) v = static_cast<unsigned char>(rng());
        // A random index offset mostly points outside such a small file. Every second file gets
        // the offset 6, directly behind the shortest header, so that the checks of the index and
        // its entries are reached too.
        if(i % 2)
        {
            bytes.resize(std::max<size_t>(bytes.size(), 6));
            bytes[0] = 6;
            bytes[1] = 0;
        }
        const std::string path = temp_file("gsv_random.bin", bytes);
        tuk::gsv_text t;
        t.load_font(path.c_str());
        t.text("\x01 Az\x7f\xfe\n");
        t.size(12);
        t.start_point(0, 0);
        const std::vector<vertex_record> v = run(t);
        const bool valid                   = tuk::gsv_text::font_is_valid(bytes.data(), bytes.size());
        if(!valid) // refused: the built-in font stays active
        {
            EXPECT_TRUE(same_output(v, run_text("\x01 Az\x7f\xfe\n", 12))) << i;
        }
        // A random file may happen to be valid. Its drawing is then unknown, and finite
        // coordinates are all that can be asked of it.
        for(const auto& r : v) EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y)) << i;
    }
}

TEST(GsvTextLoadFont, random_well_formed_fonts_draw_every_byte)
{
    // Random glyph areas behind sorted random indices: accepted, and every
    // character code reads only inside the block (odd lengths included).
    std::mt19937 rng(77);
    // Code 0 is left out because it would end the text.
    std::string all_bytes;
    for(int c = 1; c < 256; ++c) all_bytes += char(c);
    for(int i = 0; i < 50; ++i)
    {
        const unsigned area            = std::uniform_int_distribution<unsigned>(0, 3000)(rng);
        const unsigned index_at_offset = std::uniform_int_distribution<unsigned>(6, 100)(rng);
        std::vector<unsigned> entries(257);
        for(auto& e : entries) e = std::uniform_int_distribution<unsigned>(0, area)(rng);
        // Sorting gives the non-decreasing index that font_is_valid demands. Equal neighbours
        // remain possible and make empty glyphs.
        std::sort(entries.begin(), entries.end());
        // The block ends exactly at the last entry, so reading past the final glyph would leave
        // the block.
        std::vector<unsigned char> bytes(index_at_offset + 514 + entries[256]);
        for(auto& b : bytes) b = static_cast<unsigned char>(rng());
        bytes[0] = index_at_offset & 0xff;
        bytes[1] = index_at_offset >> 8;
        // The base height is 1 to 40, since zero is refused. Bytes 2 and 3 stay random: the size
        // stored there does not decide whether a font is valid.
        bytes[4] = 1 + rng() % 40;
        bytes[5] = 0;
        for(unsigned c = 0; c < 257; ++c)
        {
            bytes[index_at_offset + 2 * c]     = entries[c] & 0xff;
            bytes[index_at_offset + 2 * c + 1] = entries[c] >> 8;
        }
        ASSERT_TRUE(tuk::gsv_text::font_is_valid(bytes.data(), bytes.size()));
        tuk::gsv_text t;
        t.load_font(temp_file("gsv_random_valid.bin", bytes).c_str());
        t.text(all_bytes.c_str());
        t.size(10);
        t.start_point(0, 0);
        const std::vector<vertex_record> v = run(t);
        // The text has 255 characters, and the line feed is the one that yields no vertex.
        EXPECT_GE(v.size(), 254u); // at least one move per character but the line feed
        for(const auto& r : v) EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y)) << i;
    }
}

TEST(GsvTextLoadFont, failed_load_after_a_loaded_font_falls_back_to_the_builtin)
{
    // A font whose A is a single line: easy to tell from the built-in one.
    std::vector<unsigned char> small(64 + 514, 0);
    small[0]                    = 64;
    small[4]                    = 10;
    const unsigned char glyph[] = {0x00, 0x8a, 0x05, 0x76, 0x05, 0x80};
    // Entries up to A stay 0 and those after it are 6, so A alone has a glyph. The high bytes can
    // stay 0 because 6 fits in one byte.
    for(unsigned c = 'A' + 1; c <= 256; ++c) small[64 + 2 * c] = sizeof glyph;
    small.insert(small.end(), glyph, glyph + sizeof glyph);
    const std::string good_path = temp_file("gsv_small.bin", small);

    tuk::gsv_text t;
    t.text("A");
    t.size(10);
    t.load_font(good_path.c_str());
    t.start_point(0, 0);
    const std::vector<vertex_record> v = run(t);
    // The opening move at (0, 0) is followed by the three records: a move to (0, 10), a line to
    // (5, 0) and a move to (10, 0). The base height equals the size, so the scale is 1.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[3].x, 10);

    temp_file("gsv_fallback_empty.bin", {});
    for(const char* bad : {"gsv_no_such_file.bin", "gsv_fallback_empty.bin"})
    {
        // Loaded again in each round, because the failed load of the round before went back to the
        // built-in font.
        t.load_font(good_path.c_str());
        t.rewind(0);
        double x, y;
        t.vertex(&x, &y); // a pass in progress over the loaded font
        t.load_font((std::string(TUK_TEST_OUTPUT_DIR) + "/" + bad).c_str());
        // The pass was reading the bytes of the loaded font, which the failed load gives up, so it
        // must not continue.
        EXPECT_EQ(t.vertex(&x, &y), tuk::cmd_stop); // the pass ended
        t.start_point(0, 0);
        EXPECT_TRUE(same_output(run(t), run_text("A", 10))) << bad;
    }
}

TEST(GsvTextLoadFont, odd_glyph_length_stops_inside_the_block)
{
    // The last glyph has 3 bytes and ends the file: the lone byte is skipped.
    std::vector<unsigned char> odd(64 + 514, 0);
    odd[0] = 64;
    odd[4] = 10;
    // Entries after A are 3, so A owns the three bytes at the end: one whole record, a move by 5,
    // and a lone byte that cannot form another.
    for(unsigned c = 'B'; c <= 256; ++c) odd[64 + 2 * c] = 3;
    const unsigned char glyph[] = {0x05, 0x80, 0x7f};
    odd.insert(odd.end(), glyph, glyph + 3);
    ASSERT_TRUE(tuk::gsv_text::font_is_valid(odd.data(), odd.size()));
    const std::string path = temp_file("gsv_odd.bin", odd);

    tuk::gsv_text t;
    t.load_font(path.c_str());
    t.text("AA");
    t.size(10);
    t.start_point(0, 0);
    const std::vector<vertex_record> v = run(t);
    // Each A gives its opening move and one record, so x runs 0, 5, 5, 10. A lone byte read as a
    // record would add vertices.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[2].x, 5);
    EXPECT_EQ(v[3].x, 10);
}
