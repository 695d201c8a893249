// font_face against FreeType itself: what opens and what fails with which
// error, outlines that render exactly as FreeType's own once turned back
// into a FreeType outline, advances and kerning against the font's design
// units, the transform's conventions and the hinting switch.
#include "font_test_util.h"

#include "tuk_font_face.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using tuk::font_face;
    using tuk_test::freetype_reference;

    // Puts files written by the tests into the build's output directory, away from the sources.
    std::string output_file(const char* name) { return std::string(TUK_TEST_OUTPUT_DIR) + "/" + name; }

    TEST(FontFace, OpensDejaVuSansByPathAndFromMemory)
    {
        TUK_REQUIRE_TEST_FONT();
        font_face face;
        EXPECT_FALSE(face.is_open());
        ASSERT_TRUE(face.open(tuk_test::test_font_path())) << face.error();
        EXPECT_STREQ(face.family_name(), "DejaVu Sans");
        EXPECT_GT(face.glyph_count(), 1000u);
        EXPECT_STREQ(face.error(), "");

        std::vector<unsigned char> bytes = tuk_test::test_font_bytes();
        font_face from_memory;
        ASSERT_TRUE(from_memory.open_memory(bytes.data(), bytes.size())) << from_memory.error();
        // The face keeps its own copy: the caller's bytes may go.
        std::fill(bytes.begin(), bytes.end(), 0);
        // shrink_to_fit is a mere request and may leave the storage in place, which is why the
        // bytes are zeroed first: a face still reading them would then find no font.
        bytes.clear();
        bytes.shrink_to_fit();
        tuk::path_storage a, b;
        ASSERT_TRUE(face.glyph_outline(face.glyph_index('g'), a));
        ASSERT_TRUE(from_memory.glyph_outline(from_memory.glyph_index('g'), b));
        ASSERT_EQ(a.size(), b.size());
        // Two empty outlines would pass the comparison as well, so the glyph must have a real
        // number of vertices.
        ASSERT_GT(a.size(), 10u);
        for(unsigned i = 0; i < a.size(); ++i)
        {
            double ax, ay, bx, by;
            // Both faces read the same bytes at the same default size, so the coordinates must
            // agree exactly, without a tolerance.
            ASSERT_EQ(a.vertex_at(i, &ax, &ay), b.vertex_at(i, &bx, &by));
            ASSERT_EQ(ax, bx);
            ASSERT_EQ(ay, by);
        }
    }

    // One way for an open to fail. The same bytes are tried through a file and from memory, and
    // both must report the expected code.
    struct open_failure
    {
        const char* name;
        std::vector<unsigned char> bytes; // written to a file first; empty: the file does not exist
        unsigned face_index;
        font_face::error_e expected;
    };

    TEST(FontFace, FailuresSayWhatWentWrong)
    {
        TUK_REQUIRE_TEST_FONT();
        const std::vector<unsigned char> font = tuk_test::test_font_bytes();
        const std::string text                = "not a font, just a line of text\n";
        // The first 3000 bytes keep the font's header, so the data is recognised as a font and
        // fails as a broken one. The line of text is not recognised at all and gives error_format
        // instead. The slice needs a font longer than that, which the check for the test font at
        // the top has to precede.
        std::vector<unsigned char> truncated(font.begin(), font.begin() + 3000);
        // The table directory intact, every table's bytes zero.
        std::vector<unsigned char> zeroed(font.size(), 0);
        std::copy(font.begin(), font.begin() + 12 + 16 * 20, zeroed.begin());
        const open_failure cases[] = {
            {"missing", {}, 0, font_face::error_open},
            {"text", std::vector<unsigned char>(text.begin(), text.end()), 0, font_face::error_format},
            {"truncated", truncated, 0, font_face::error_bad_font},
            {"second_face", font, 1, font_face::error_face_index},
        };
        for(const open_failure& c : cases)
        {
            SCOPED_TRACE(c.name);
            const std::string path = output_file((std::string("font_failure_") + c.name + ".ttf").c_str());
            // A file left by an earlier run would spoil the missing case, which writes nothing.
            // For the others there may be nothing to remove, so the result is ignored.
            std::remove(path.c_str());
            if(!c.bytes.empty())
            {
                // The stream lives in this block so that it is flushed and closed before the face
                // opens the file.
                std::ofstream out(path, std::ios::binary);
                out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
            }
            font_face face;
            // A good font is opened first, so that the checks below can tell a face closed by the
            // failure from one that was never open.
            ASSERT_TRUE(face.open(tuk_test::test_font_path()));
            EXPECT_FALSE(face.open(path.c_str(), c.face_index));
            EXPECT_EQ(face.error_code(), c.expected) << face.error();
            EXPECT_NE(std::string(face.error()).find(path), std::string::npos) << face.error();
            // The failed open closed the face opened before.
            EXPECT_FALSE(face.is_open());
            tuk::path_storage p;
            // The path starts with a vertex in it: the size of 0 below shows that a failing
            // glyph_outline empties the path instead of leaving old content for the caller to
            // draw.
            p.move_to(1, 1);
            EXPECT_FALSE(face.glyph_outline(36, p));
            EXPECT_EQ(face.error_code(), font_face::error_no_face);
            EXPECT_EQ(p.size(), 0u);

            // The missing case has no bytes, so there is nothing to open from memory.
            if(c.bytes.empty()) continue;
            font_face from_memory;
            EXPECT_FALSE(from_memory.open_memory(c.bytes.data(), c.bytes.size(), c.face_index));
            EXPECT_EQ(from_memory.error_code(), c.expected) << from_memory.error();
            EXPECT_NE(std::string(from_memory.error()).find("in memory"), std::string::npos);
        }
        font_face face;
        // Null arguments are reported like other bad input: no data counts as an unknown format,
        // no path as a file that can't be opened.
        EXPECT_FALSE(face.open_memory(nullptr, 0));
        EXPECT_EQ(face.error_code(), font_face::error_format);
        EXPECT_FALSE(face.open(nullptr));
        EXPECT_EQ(face.error_code(), font_face::error_open);
    }

    TEST(FontFace, PixelSizesOutsideTheRangeAreRefusedAndChangeNothing)
    {
        TUK_REQUIRE_TEST_FONT();
        font_face face;
        ASSERT_TRUE(face.open(tuk_test::test_font_path()));
        // 13.3 * 64 = 851.2, which rounds to 851, so the face reports 13.296875. A fraction over
        // 64 is exact in a double, hence the exact comparisons here and in the loop.
        ASSERT_TRUE(face.pixel_size(13.3));
        EXPECT_EQ(face.pixel_size(), 851.0 / 64); // 13.3 rounded to 1/64 pixel
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // 1/128 lies below the smallest step of 1/64, and 16384.5 just above the largest size. NaN
        // is listed because every ordered comparison with it is false, so a check that merely
        // looks for too small or too large would let it pass.
        for(double bad : {0.0, -4.0, 1.0 / 128, 16384.5, 1e300, nan, inf, -inf})
        {
            const unsigned generation = face.generation();
            EXPECT_FALSE(face.pixel_size(bad)) << bad;
            EXPECT_EQ(face.error_code(), font_face::error_size);
            EXPECT_EQ(face.pixel_size(), 851.0 / 64);
            EXPECT_EQ(face.generation(), generation);
        }
        // Both ends of the range belong to it.
        EXPECT_TRUE(face.pixel_size(16384.0));
        EXPECT_TRUE(face.pixel_size(1.0 / 64));
    }

    TEST(FontFace, GlyphIndicesBeyondTheFaceFail)
    {
        TUK_REQUIRE_TEST_FONT();
        font_face face;
        ASSERT_TRUE(face.open(tuk_test::test_font_path()));
        tuk::path_storage p;
        tuk::glyph_metrics m;
        // Glyph indices start at 0, so the count itself is the first one out of range and the
        // count less one the last that works.
        EXPECT_FALSE(face.glyph_outline(face.glyph_count(), p, &m));
        EXPECT_EQ(face.error_code(), font_face::error_glyph);
        EXPECT_NE(std::string(face.error()).find("beyond"), std::string::npos) << face.error();
        EXPECT_TRUE(face.glyph_outline(face.glyph_count() - 1, p, &m)) << face.error();
        // A character the font lacks is no error: it gets index 0, the glyph fonts reserve for
        // missing characters.
        EXPECT_EQ(face.glyph_index(0x10FFFF), 0u);
        EXPECT_NE(face.glyph_index(0x263A), 0u); // DejaVu Sans has the smiling face
    }

    // ---- outlines rendered back through FreeType ---------------------------

    // path_storage (pixels, y down) back into a FreeType outline (26.6, y up).
    struct rebuilt_outline
    {
        // Points and tags run in parallel, one tag for each point. contour_ends holds the index of
        // the last point of each contour, as FreeType wants it, not a count.
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<short> contour_ends;

        // The first loop copies the vertices and tags them by their command; the second corrects
        // the tags of the curves' end points. The path is not const because reading it with rewind
        // and vertex moves its read position.
        explicit rebuilt_outline(tuk::path_storage& path)
        {
            path.rewind(0);
            double x, y;
            unsigned cmd;
            while(!tuk::is_stop_cmd(cmd = path.vertex(&x, &y)))
            {
                // Closing commands carry no point, and FreeType closes each contour by itself.
                if(tuk::is_end_poly_cmd(cmd)) continue;
                // A move shows that the contour before it has ended. With contours of 20 and 12
                // points the second move stores 19, and the line after the loops stores 31. The
                // first move has nothing before it.
                if(tuk::is_move_to_cmd(cmd) && !points.empty())
                    contour_ends.push_back(short(points.size() - 1));
                FT_Vector v;
                // For example (12.25, -3.5) in pixels becomes (784, 224) in 1/64 units with y up.
                // The two checks below make sure that the rounding changed nothing, so the picture
                // drawn later is that of the face's own points.
                v.x = FT_Pos(std::lround(x * 64));
                v.y = FT_Pos(std::lround(-y * 64));
                EXPECT_EQ(double(v.x), x * 64) << "a point off the 26.6 grid";
                EXPECT_EQ(double(v.y), -y * 64) << "a point off the 26.6 grid";
                points.push_back(v);
                tags.push_back(cmd == tuk::cmd_curve3   ? char(FT_CURVE_TAG_CONIC)
                               : cmd == tuk::cmd_curve4 ? char(FT_CURVE_TAG_CUBIC)
                                                        : char(FT_CURVE_TAG_ON));
            }
            // The curve commands mark control points and end points alike;
            // the end point of each curve is on the outline.
            for(size_t i = 0; i < tags.size(); ++i)
            {
                // A quadratic curve takes two vertices and a cubic three, with the end point last.
                // Jumping over the end point means that a curve tag met here belongs to a first
                // control point: four conic tags in a row become conic, on, conic, on. The path
                // must hold whole curves, since the end point is reached without a bounds check.
                if(tags[i] == FT_CURVE_TAG_CONIC)
                {
                    tags[i + 1] = FT_CURVE_TAG_ON;
                    ++i;
                }
                else if(tags[i] == FT_CURVE_TAG_CUBIC)
                {
                    tags[i + 2] = FT_CURVE_TAG_ON;
                    i += 2;
                }
            }
            // No move follows the last contour, so its end is stored here. An empty path gets no
            // contour.
            if(!points.empty()) contour_ends.push_back(short(points.size() - 1));
        }

        // The outline returned borrows the vectors' storage and owns nothing: it is good as long
        // as this object lives and its vectors are left alone. FreeType counts in shorts here,
        // which limits the points to 32767.
        FT_Outline outline()
        {
            FT_Outline o;
            o.n_points   = short(points.size());
            o.n_contours = short(contour_ends.size());
            o.points     = points.data();
            o.tags       = tags.data();
            o.contours   = contour_ends.data();
            o.flags      = FT_OUTLINE_NONE;
            return o;
        }
    };

    // An outline rendered by FreeType into a 160 x 160 gray bitmap, moved
    // so that the pen sits at (40, 40) from its lower left corner.
    std::vector<unsigned char> freetype_picture(FT_Library library, FT_Outline outline)
    {
        const unsigned size = 160;
        // FreeType draws into this buffer without clearing it, so it has to start out as zeros.
        std::vector<unsigned char> pixels(size * size, 0);
        FT_Bitmap bitmap;
        bitmap.rows         = size;
        bitmap.width        = size;
        bitmap.pitch        = int(size);
        bitmap.buffer       = pixels.data();
        bitmap.num_grays    = 256;
        bitmap.pixel_mode   = FT_PIXEL_MODE_GRAY;
        bitmap.palette_mode = 0;
        bitmap.palette      = nullptr;
        // The outline is passed by value, but its points are shared with the caller, so this moves
        // the caller's points too. The opposite move after rendering puts them back; without it a
        // glyph's bounds read afterwards would be off by 40 pixels.
        FT_Outline_Translate(&outline, 40 * 64, 40 * 64);
        EXPECT_EQ(FT_Outline_Get_Bitmap(library, &outline, &bitmap), 0);
        FT_Outline_Translate(&outline, -40 * 64, -40 * 64);
        return pixels;
    }

    // FreeType's decomposition rounds the implied on-curve point between
    // two quadratic control points to the 1/64 grid, and its rasterizer
    // renders an outline with those points written out a level or a few
    // apart from the original at a handful of pixels. A turned axis, a
    // quadratic read as a cubic or a lost contour is off by far more.
    void expect_close_pictures(const std::vector<unsigned char>& actual,
                               const std::vector<unsigned char>& expected)
    {
        // A fatal check, because the loop indexes both pictures by the size of the first.
        ASSERT_EQ(actual.size(), expected.size());
        unsigned differing = 0, inked = 0;
        int largest = 0;
        for(size_t i = 0; i < actual.size(); ++i)
        {
            const int d = std::abs(int(actual[i]) - int(expected[i]));
            differing += d > 0;
            inked += expected[i] > 0;
            largest = std::max(largest, d);
        }
        EXPECT_LE(largest, 16);
        // At most a fifth of the inked pixels may differ: 400 inked ones allow 80. Multiplying
        // avoids the rounding of an integer division.
        EXPECT_LE(differing * 5, inked) << differing << " of " << inked << " pixels differ";
        // Two blank pictures are equal too, so some ink is required.
        EXPECT_GT(inked, 10u);
    }

    TEST(FontFace, OutlinesRenderAsFreeTypesOwn)
    {
        TUK_REQUIRE_TEST_FONT();
        // A char32_t literal holds one code point per element and ends with a zero, which stops
        // the loop below. The text mixes Latin letters, a Cyrillic one and signs.
        const char32_t text[] = U"agQ&%@8Ш∑ß{";
        // 100/3 is not a multiple of 1/64. The reference and the face both have to round it to
        // 2133/64, or the pictures would differ in scale.
        for(double size : {9.0, 16.0, 48.0, 100.0 / 3})
        {
            SCOPED_TRACE(size);
            freetype_reference reference(size);
            ASSERT_NE(reference.face(), nullptr);
            font_face face;
            ASSERT_TRUE(face.open(tuk_test::test_font_path()));
            ASSERT_TRUE(face.pixel_size(size));
            for(const char32_t* c = text; *c; ++c)
            {
                SCOPED_TRACE(unsigned(*c));
                const unsigned glyph = face.glyph_index(*c);
                ASSERT_NE(glyph, 0u);
                tuk::path_storage path;
                tuk::glyph_metrics m;
                ASSERT_TRUE(face.glyph_outline(glyph, path, &m)) << face.error();
                rebuilt_outline rebuilt(path);

                ASSERT_EQ(FT_Load_Glyph(reference.face(), glyph, FT_LOAD_NO_HINTING), 0);
                // This refers to the face's glyph slot, which the next FT_Load_Glyph overwrites,
                // so it is used up within this round.
                FT_Outline& original = reference.face()->glyph->outline;
                expect_close_pictures(freetype_picture(reference.library(), rebuilt.outline()),
                                      freetype_picture(reference.library(), original));
                EXPECT_EQ(rebuilt.contour_ends.size(), size_t(original.n_contours));

                // The bounds are those of every point, y turned down.
                FT_BBox box;
                // The control box takes in control points off the curve as well, so it can be
                // larger than the visible shape. Turning y down swaps the two ends: a yMax of 720
                // becomes the top bound y1 = -11.25.
                FT_Outline_Get_CBox(&original, &box);
                EXPECT_EQ(m.x1, double(box.xMin) / 64);
                EXPECT_EQ(m.x2, double(box.xMax) / 64);
                EXPECT_EQ(m.y1, -double(box.yMax) / 64);
                EXPECT_EQ(m.y2, -double(box.yMin) / 64);
            }
        }
    }

    // Cubic outlines: a CFF font made from DejaVu Sans (its quadratic
    // curves raised to cubic ones, exactly), kept with the tests.
    TEST(FontFace, CubicOutlinesRenderAsFreeTypesOwn)
    {
        // The library and face are set up by hand because freetype_reference opens the usual test
        // font and takes no other path.
        FT_Library library;
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
        FT_Face reference;
        ASSERT_EQ(FT_New_Face(library, TUK_TEST_CUBIC_FONT, 0, &reference), 0);
        font_face face;
        ASSERT_TRUE(face.open(TUK_TEST_CUBIC_FONT)) << face.error();
        for(double size : {16.0, 48.0})
        {
            SCOPED_TRACE(size);
            ASSERT_TRUE(face.pixel_size(size));
            ASSERT_EQ(FT_Set_Char_Size(reference, 0, FT_F26Dot6(size * 64), 72, 72), 0);
            for(char c : std::string("AVago&S8"))
            {
                SCOPED_TRACE(c);
                const unsigned glyph = face.glyph_index(std::uint32_t(c));
                ASSERT_NE(glyph, 0u);
                tuk::path_storage path;
                ASSERT_TRUE(face.glyph_outline(glyph, path)) << face.error();
                unsigned cubic = 0, quadratic = 0;
                // Each vertex of a cubic curve carries the command, so a curve counts three times,
                // and more than 6 means at least three curves. A and V are exempt, as they may
                // consist of straight lines.
                for(unsigned i = 0; i < path.size(); ++i)
                {
                    cubic += path.command_at(i) == tuk::cmd_curve4;
                    quadratic += path.command_at(i) == tuk::cmd_curve3;
                }
                EXPECT_EQ(quadratic, 0u);
                if(c != 'A' && c != 'V') { EXPECT_GT(cubic, 6u); }
                rebuilt_outline rebuilt(path);
                ASSERT_EQ(FT_Load_Glyph(reference, glyph, FT_LOAD_NO_HINTING), 0);
                expect_close_pictures(freetype_picture(library, rebuilt.outline()),
                                      freetype_picture(library, reference->glyph->outline));
            }
        }
        // The face goes before the library it was created from.
        FT_Done_Face(reference);
        FT_Done_FreeType(library);
    }

    TEST(FontFace, ContoursEndClosedAndCurvesStayCurves)
    {
        TUK_REQUIRE_TEST_FONT();
        font_face face;
        ASSERT_TRUE(face.open(tuk_test::test_font_path()));
        ASSERT_TRUE(face.pixel_size(48));
        tuk::path_storage path;
        ASSERT_TRUE(face.glyph_outline(face.glyph_index('o'), path));
        unsigned moves = 0, closes = 0, curves = 0;
        for(unsigned i = 0; i < path.size(); ++i)
        {
            double x, y;
            const unsigned cmd = path.vertex_at(i, &x, &y);
            moves += tuk::is_move_to_cmd(cmd);
            closes += tuk::is_close_cmd(cmd);
            curves += cmd == tuk::cmd_curve3;
            // A close comes before every move but the first, and last.
            if(tuk::is_move_to_cmd(cmd) && i > 0) { EXPECT_TRUE(tuk::is_close_cmd(path.command_at(i - 1))); }
        }
        EXPECT_EQ(moves, 2u); // the outer and the inner ring of an o
        EXPECT_EQ(closes, 2u);
        EXPECT_TRUE(tuk::is_close_cmd(path.command_at(path.size() - 1)));
        // Each quadratic curve has two vertices with this command, so more than 8 means at least
        // five curves. Outlines flattened into lines would give 0.
        EXPECT_GT(curves, 8u);
    }

    // ---- metrics -----------------------------------------------------------------

    struct scaled_units
    {
        // Turns font design units into pixels without FreeType's own scaling and rounding: with
        // 2048 units per em and size 16, 1024 units are 8 pixels. The face is borrowed and has to
        // stay open.
        FT_Face face;
        double size;
        double operator()(FT_Fixed units) const { return double(units) * size / face->units_per_EM; }
    };

    TEST(FontFace, AdvancesAndKerningAreTheDesignUnitsScaled)
    {
        TUK_REQUIRE_TEST_FONT();
        for(double size : {9.0, 16.0, 48.0, 100.0 / 3})
        {
            SCOPED_TRACE(size);
            freetype_reference reference(size);
            font_face face;
            ASSERT_TRUE(face.open(tuk_test::test_font_path()));
            ASSERT_TRUE(face.pixel_size(size));
            // Uses the size the face reports, not the one asked for: 100/3 is held as 33.328125,
            // and scaling by the unrounded value would add an error of its own.
            const scaled_units scale{reference.face(), face.pixel_size()};
            for(char c : std::string("AVWiml .,"))
            {
                const unsigned glyph = face.glyph_index(std::uint32_t(c));
                tuk::path_storage path;
                tuk::glyph_metrics m;
                ASSERT_TRUE(face.glyph_outline(glyph, path, &m));
                FT_Fixed units;
                // FT_LOAD_NO_SCALE yields the advance in design units, independent of the size set
                // on the reference. The comparison then allows one 1/64 pixel step for the
                // rounding of the scaled value.
                ASSERT_EQ(FT_Get_Advance(reference.face(), glyph, FT_LOAD_NO_SCALE, &units), 0);
                EXPECT_NEAR(m.advance_x, scale(units), 1.0 / 64) << c;
                EXPECT_EQ(m.advance_y, 0.0);
            }
            ASSERT_TRUE(face.has_kerning());
            for(const char* pair : {"AV", "To", "LT", "Av", "ll"})
            {
                const unsigned left  = face.glyph_index(std::uint32_t(pair[0]));
                const unsigned right = face.glyph_index(std::uint32_t(pair[1]));
                FT_Vector units;
                ASSERT_EQ(FT_Get_Kerning(reference.face(), left, right, FT_KERNING_UNSCALED, &units), 0);
                // Starting from values other than zero tells adding from overwriting, and dy must
                // come back untouched because the pairs are kerned along x.
                double dx = 0.25, dy = 0.5; // kerning adds to what is there
                face.kerning(left, right, &dx, &dy);
                EXPECT_NEAR(dx - 0.25, scale(units.x), 1.0 / 64) << pair;
                EXPECT_EQ(dy, 0.5);
            }
        }
        // Kerning pairs that exist: AV pulls the V closer.
        font_face face;
        ASSERT_TRUE(face.open(tuk_test::test_font_path()));
        // The comparison above would also hold if both sides reported 0 throughout; this asks for
        // a real negative distance.
        double dx = 0, dy = 0;
        face.kerning(face.glyph_index('A'), face.glyph_index('V'), &dx, &dy);
        EXPECT_LT(dx, -0.1);
    }

    TEST(FontFace, AscenderDescenderAndLineHeightScaleWithTheSize)
    {
        TUK_REQUIRE_TEST_FONT();
        freetype_reference reference(20);
        font_face face;
        ASSERT_TRUE(face.open(tuk_test::test_font_path()));
        ASSERT_TRUE(face.pixel_size(20));
        // 20 is a multiple of 1/64, so the plain number equals the size the face holds.
        const scaled_units scale{reference.face(), 20};
        EXPECT_NEAR(face.ascender(), scale(reference.face()->ascender), 1.0 / 64);
        // FreeType gives the descender as a negative height below the baseline, while the face
        // reports a positive distance, hence the sign.
        EXPECT_NEAR(face.descender(), -scale(reference.face()->descender), 1.0 / 64);
        EXPECT_NEAR(face.line_height(), scale(reference.face()->height), 1.0 / 64);
        EXPECT_GT(face.descender(), 0.0);
        // Lines set line_height apart must not overlap, give or take one rounding step.
        EXPECT_GT(face.line_height(), face.ascender() + face.descender() - 1.0 / 64);
    }

    // ---- transform and hinting ------------------------------------------------------

    TEST(FontFace, TheTransformMapsPointsAndAdvancesAfterScaling)
    {
        TUK_REQUIRE_TEST_FONT();
        // Same font and size for both, so a difference in the results comes from the transform
        // alone.
        font_face plain, turned;
        ASSERT_TRUE(plain.open(tuk_test::test_font_path()));
        ASSERT_TRUE(turned.open(tuk_test::test_font_path()));
        ASSERT_TRUE(plain.pixel_size(30));
        ASSERT_TRUE(turned.pixel_size(30));
        // x' = 2x - 0.5y, y' = 0.25x + y; the translation is not used.
        const tuk::trans_affine m(2.0, 0.25, -0.5, 1.0, 100.0, -70.0);
        // The generation has to change with the transform, so that results taken under the old
        // setting can be told from new ones.
        const unsigned generation = turned.generation();
        turned.transform(m);
        EXPECT_NE(turned.generation(), generation);
        // The matrix above has a translation of 100, yet the face reports 0: it is dropped when
        // the transform is stored.
        EXPECT_EQ(turned.transform().e, 0.0);

        const unsigned glyph = plain.glyph_index('R');
        tuk::path_storage a, b;
        tuk::glyph_metrics ma, mb;
        ASSERT_TRUE(plain.glyph_outline(glyph, a, &ma));
        ASSERT_TRUE(turned.glyph_outline(glyph, b, &mb));
        ASSERT_EQ(a.size(), b.size());
        for(unsigned i = 0; i < a.size(); ++i)
        {
            double ax, ay, bx, by;
            ASSERT_EQ(a.vertex_at(i, &ax, &ay), b.vertex_at(i, &bx, &by));
            // A closing command has no point to map. For the others, (8, -12) has to become (22,
            // -10).
            if(tuk::is_end_poly_cmd(a.command_at(i))) continue;
            EXPECT_DOUBLE_EQ(bx, 2.0 * ax - 0.5 * ay);
            EXPECT_DOUBLE_EQ(by, 0.25 * ax + ay);
        }
        // The plain advance is the vector (advance, 0), so the matrix leaves 2 and 0.25 times its
        // length. The kerning below follows the same rule.
        EXPECT_DOUBLE_EQ(mb.advance_x, 2.0 * ma.advance_x);
        EXPECT_DOUBLE_EQ(mb.advance_y, 0.25 * ma.advance_x);

        double kx = 0, ky = 0, tx = 0, ty = 0;
        plain.kerning(plain.glyph_index('A'), plain.glyph_index('V'), &kx, &ky);
        // The indices looked up in plain serve for turned too, as both have the same font open.
        turned.kerning(plain.glyph_index('A'), plain.glyph_index('V'), &tx, &ty);
        EXPECT_DOUBLE_EQ(tx, 2.0 * kx);
        EXPECT_DOUBLE_EQ(ty, 0.25 * kx);
    }

    TEST(FontFace, HintingIsOffByDefaultAndMovesPointsWhenOn)
    {
        TUK_REQUIRE_TEST_FONT();
        font_face face;
        ASSERT_TRUE(face.open(tuk_test::test_font_path()));
        // At a small size hinting moves points by a visible part of a pixel, and the plain advance
        // of this glyph is not a whole number. The two rounding checks below rely on that to tell
        // the modes apart.
        ASSERT_TRUE(face.pixel_size(9));
        EXPECT_FALSE(face.hinting());
        const unsigned glyph = face.glyph_index('e');
        tuk::path_storage unhinted, hinted;
        tuk::glyph_metrics mu, mh;
        ASSERT_TRUE(face.glyph_outline(glyph, unhinted, &mu));
        const unsigned generation = face.generation();
        face.hinting(true);
        EXPECT_NE(face.generation(), generation);
        ASSERT_TRUE(face.glyph_outline(glyph, hinted, &mh));
        EXPECT_EQ(mh.advance_x, std::round(mh.advance_x)); // hinted advances are whole pixels
        EXPECT_NE(mu.advance_x, std::round(mu.advance_x));
        unsigned moved = 0;
        // Stops at the shorter outline, so that both vertices exist. Several points have to move:
        // a switch that rounded nothing but the advance would fail here.
        for(unsigned i = 0; i < unhinted.size() && i < hinted.size(); ++i)
        {
            double ux, uy, hx, hy;
            unhinted.vertex_at(i, &ux, &uy);
            hinted.vertex_at(i, &hx, &hy);
            moved += (ux != hx || uy != hy);
        }
        EXPECT_GT(moved, 3u);
        // Hinted outlines render as FreeType's hinted ones.
        tuk_test::freetype_reference reference(9);
        // FT_LOAD_DEFAULT loads with hinting, and the reference has the face's size of 9, so both
        // outlines went through the same hinting.
        ASSERT_EQ(FT_Load_Glyph(reference.face(), glyph, FT_LOAD_DEFAULT), 0);
        rebuilt_outline rebuilt(hinted);
        expect_close_pictures(freetype_picture(reference.library(), rebuilt.outline()),
                              freetype_picture(reference.library(), reference.face()->glyph->outline));
    }
}
