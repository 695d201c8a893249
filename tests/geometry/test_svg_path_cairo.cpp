// SVG path data drawn by the whole pipeline (parse_svg_path, conv_transform,
// conv_curve, the rasterizer) against Cairo drawing the same strings. The
// Cairo side reads the strings with its own small reader written here
// (strtod, SVG's endpoint-to-centre arc conversion as its implementation
// notes give it, quadratics raised to cubics), so the two share
// nothing but the string. Both flatten finely (1/64 px here, 0.01 px in
// Cairo) so that the comparison sees the parsing and the coverage, not the
// tolerances. On a mismatch both pictures and their difference are written
// into the test output folder.
#include "tuk_conv_curve.h"
#include "tuk_conv_transform.h"
#include "tuk_path_storage.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_svg_path.h"

#include "exact_area.h"
#include "png_io.h"
#include "raster_recorder.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    const double pi = 3.14159265358979323846;

    // Icons and shapes of the kinds found in real files (written here): a
    // circle of two arcs with a hole, relative smooth curves, compact
    // numbers and flags, quadratic waves, rotated elliptical arcs, implicit
    // repeats, several sub-paths, an arc with radii too small to reach.
    struct named_path
    {
        // Selects the path in the straight-edge test and becomes part of a picture's file name, so
        // it must be unique and hold only characters allowed in file names.
        const char* name;
        const char* d;
    };
    // Coordinates must stay between about -1 and 24.9, because p lands at 4p + 4.25 and the
    // picture is 104 pixels wide: 24 goes to 100.25. Ink beyond that fails the bounds check in
    // tuk_coverage().
    const named_path paths[] = {
        {"ring",
         "M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-"
         "8 8-8 8 3.59 8 8-3.59 8-8 8z"},
        {"heart",
         "M12 21.35l-1.45-1.32C5.4 15.36 2 12.28 2 8.5 2 5.42 4.42 3 7.5 3c1.74 0 3.41.81 4.5 2.09C13.09 "
         "3.81 14.76 3 16.5 3 19.58 3 22 5.42 22 8.5c0 3.78-3.4 6.86-8.55 11.54L12 21.35z"},
        {"home", "M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z"},
        {"gear",
         "M19.14 12.94c.04-.3.06-.61.06-.94 0-.32-.02-.64-.07-.94l2.03-1.58a.49.49 0 00.12-.61l-1.92-3.32a."
         "488.488 0 00-.59-.22l-2.39.96c-.5-.38-1.03-.7-1.62-.94l-.36-2.54a.484.484 0 00-.48-.41h-3.84c-.24 "
         "0-.43.17-.47.41l-.36 2.54c-.59.24-1.13.57-1.62.94l-2.39-.96c-.22-.08-.47 0-.59.22L2.74 8.87c-.12.2"
         "1-.08.47.12.61l2.03 1.58c-.05.3-.09.63-.09.94s.02.64.07.94l-2.03 1.58a.49.49 0 00-.12.61l1.92 3.3"
         "2c.12.22.37.29.59.22l2.39-.96c.5.38 1.03.7 1.62.94l.36 2.54c.05.24.24.41.48.41h3.84c.24 0 .44-.17."
         "47-.41l.36-2.54c.59-.24 1.13-.56 1.62-.94l2.39.96c.22.08.47 0 .59-.22l1.92-3.32c.12-.22.07-.47-.12"
         "-.61l-2.01-1.58zM12 15.6c-1.98 0-3.6-1.62-3.6-3.6s1.62-3.6 3.6-3.6 3.6 1.62 3.6 3.6-1.62 3.6-3.6 "
         "3.6z"},
        {"waves", "M1 12Q4 4 7 12T13 12t6 0 4 0V22H1Z"},
        {"ellipses", "M3 8a6 3 30 1 0 12 4a6 3 30 1 0-12-4zM14 18A5 2.5-40 0 1 22 14L20 21z"},
        {"check", "m2.5 12.5 2-2 4.5 4.5 10-10 2 2-12 12z"},
        {"tiny_radii", "M4 20A1 1 0 0 1 20 20z"},
        {"star", "M12 1.5l3.09 6.26L22 8.77l-5 4.87 1.18 6.88L12 17.27l-6.18 3.25L7 13.64 2 8.77l6.91-1.01z"},
    };

    const double scale  = 4.0;
    const double offset = 4.25; // not a whole pixel, so that edges cut pixels
    const int size      = 104;

    // --- the Cairo side's own reader of path data --------------------------
    class cairo_reader
    {
    public:
        // Borrows both pointers: the string must outlive run(), and the caller still destroys the
        // context.
        cairo_reader(const char* d, cairo_t* context) : s(d), cr(context) {}

        // Each pass reads one command with its arguments, whether or not the letter is repeated.
        // Further pairs after a moveto are linetos, so in "m2.5 12.5 2-2" the second pair is a
        // relative line from (2.5, 12.5) to (4.5, 10.5). The data must be well formed, as nothing
        // here reports a syntax error.
        void run()
        {
            char command = 0;
            for(;;)
            {
                // Separators go first, so that trailing blanks end the loop instead of starting
                // another implicit repeat.
                skip();
                if(!*s) return;
                if(std::isalpha(static_cast<unsigned char>(*s)))
                    command = *s++;
                else if(command == 'M')
                    command = 'L';
                else if(command == 'm')
                    command = 'l';
                one(command);
            }
        }

    private:
        void skip()
        {
            while(*s && (std::isspace(static_cast<unsigned char>(*s)) || *s == ',')) ++s;
        }
        // strtod takes the longest prefix that forms a number, and that is what splits compact
        // data: "4.48-10" gives 4.48 and -10, ".49.49" gives .49 twice. It expects the decimal
        // point of the current C locale.
        double number()
        {
            skip();
            char* end;
            const double v = std::strtod(s, &end);
            s              = end;
            return v;
        }
        // Takes exactly one character, because flags may be packed against each other and the next
        // number. In "0 00.12-.61" the rotation is 0, both flags are 0 and the end point is (.12,
        // -.61); strtod would swallow "00.12" whole.
        bool flag()
        {
            skip();
            return *s++ == '1';
        }

        void one(char command)
        {
            const bool rel  = std::islower(static_cast<unsigned char>(command));
            // Fixed before any branch changes x or y, so that all pairs of a relative curve are
            // measured from the point where the command began, not from each other.
            const double ox = rel ? x : 0, oy = rel ? y : 0;
            const char kind = char(std::toupper(static_cast<unsigned char>(command)));
            if(kind == 'Z')
            {
                // Closing returns the current point to the start of the sub-path, and a following
                // relative command counts from there: in "ring" the "zm0 18" starts the hole at
                // (12, 2 + 18) = (12, 20).
                cairo_close_path(cr);
                x    = sx;
                y    = sy;
                last = 'Z';
                return;
            }
            if(kind == 'M')
            {
                // Also records the sub-path start that Z returns to. A leading "m" acts as an
                // absolute one, since x and y begin at 0.
                x = sx = number() + ox;
                y = sy = number() + oy;
                cairo_move_to(cr, x, y);
            }
            else if(kind == 'L')
            {
                x = number() + ox;
                y = number() + oy;
                cairo_line_to(cr, x, y);
            }
            else if(kind == 'H')
            {
                x = number() + ox;
                cairo_line_to(cr, x, y);
            }
            else if(kind == 'V')
            {
                y = number() + oy;
                cairo_line_to(cr, x, y);
            }
            else if(kind == 'C' || kind == 'S')
            {
                double x1, y1;
                if(kind == 'C')
                {
                    x1 = number() + ox;
                    y1 = number() + oy;
                }
                else
                {
                    // S mirrors the previous cubic's second control point in the current point,
                    // but only right after C or S; otherwise the first control point is the
                    // current point itself. In "ring", control (2, 6.48) and current point (2, 12)
                    // give (2, 17.52).
                    const bool smooth = last == 'C' || last == 'S';
                    x1                = smooth ? 2 * x - cx : x;
                    y1                = smooth ? 2 * y - cy : y;
                }
                // Declarators are evaluated left to right, so the numbers are read in string
                // order. Calling number() directly inside the cairo_curve_to() argument list would
                // leave that order unspecified.
                const double x2 = number() + ox, y2 = number() + oy;
                const double ex = number() + ox, ey = number() + oy;
                cairo_curve_to(cr, x1, y1, x2, y2, ex, ey);
                cx = x2;
                cy = y2;
                x  = ex;
                y  = ey;
            }
            else if(kind == 'Q' || kind == 'T')
            {
                double qx, qy;
                if(kind == 'Q')
                {
                    qx = number() + ox;
                    qy = number() + oy;
                }
                else
                {
                    // A quadratic control point is reflected only after Q or T. cx and cy are
                    // shared with the cubics, and last tells which kind of curve left them.
                    const bool smooth = last == 'Q' || last == 'T';
                    qx                = smooth ? 2 * x - cx : x;
                    qy                = smooth ? 2 * y - cy : y;
                }
                const double ex = number() + ox, ey = number() + oy;
                // The two cubic control points lie two thirds of the way from each end to the
                // quadratic one. For "M1 12Q4 4 7 12" they are (3, 6.67) and (5, 6.67). Writing
                // 2.0 keeps the fraction from becoming the integer 0.
                cairo_curve_to(cr, x + 2.0 / 3 * (qx - x), y + 2.0 / 3 * (qy - y), ex + 2.0 / 3 * (qx - ex),
                               ey + 2.0 / 3 * (qy - ey), ex, ey);
                // Stores the reflected point for T as well, so a chain keeps alternating: in
                // "waves" the controls run (4, 4), (10, 20), (16, 4), (22, 20).
                cx = qx;
                cy = qy;
                x  = ex;
                y  = ey;
            }
            else if(kind == 'A')
            {
                // A negative radius counts by its absolute value.
                double rx = std::fabs(number()), ry = std::fabs(number());
                const double phi = number() * pi / 180;
                const bool large = flag();
                const bool sweep = flag();
                const double ex = number() + ox, ey = number() + oy;
                // arc() takes its start from x and y, so these may move to the end point only
                // afterwards.
                arc(rx, ry, phi, large, sweep, ex, ey);
                x = ex;
                y = ey;
            }
            // Kept in upper case, so that "C" followed by "s" still counts as smooth. Any command
            // other than a matching curve ends the reflection.
            last = kind;
        }

        // The endpoint-to-centre conversion of the SVG implementation notes.
        void arc(double rx, double ry, double phi, bool large, bool sweep, double ex, double ey)
        {
            // With equal end points no single ellipse is determined, so nothing is drawn; further
            // down, x1 and y1 would both be 0 and the division under the root would be 0/0.
            if(ex == x && ey == y) return;
            // An arc with a zero radius degenerates to a line, and the divisions by rx and ry
            // below need both to be nonzero.
            if(rx == 0 || ry == 0)
            {
                cairo_line_to(cr, ex, ey);
                return;
            }
            const double c = std::cos(phi), s_ = std::sin(phi);
            // Half the chord, turned by -phi in the next step into the ellipse's own axes; there
            // the start is (x1, y1) and the end (-x1, -y1).
            const double dx = (x - ex) / 2, dy = (y - ey) / 2;
            const double x1 = c * dx + s_ * dy, y1 = -s_ * dx + c * dy;
            // Above 1, the ellipse cannot reach both ends, and the radii grow by its root until it
            // just does. In "tiny_radii" x1 is -8 with radii 1, so lambda is 64, the radii become
            // 8 and the centre falls on the chord's midpoint (12, 20).
            const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
            if(lambda > 1)
            {
                rx *= std::sqrt(lambda);
                ry *= std::sqrt(lambda);
            }
            double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
            // After the radii were enlarged this should be 0, and rounding can leave it slightly
            // negative, which would turn the root into NaN.
            if(num < 0) num = 0;
            double k = std::sqrt(num / (rx * rx * y1 * y1 + ry * ry * x1 * x1));
            // Two ellipses pass through both ends, with centres on opposite sides of the chord;
            // the flags choose the side.
            if(large == sweep) k = -k;
            const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
            const double ccx = c * cx1 - s_ * cy1 + (x + ex) / 2, ccy = s_ * cx1 + c * cy1 + (y + ey) / 2;
            // Signed angle from u to v, from their cross and dot products, so it lies within -pi
            // to pi.
            auto angle = [](double ux, double uy, double vx, double vy)
            { return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy); };
            // Dividing by the radii maps the ellipse to the unit circle, so theta and delta are
            // angles on that circle, as the scaled cairo_arc() call below needs.
            const double ux = (x1 - cx1) / rx, uy = (y1 - cy1) / ry;
            const double vx = (-x1 - cx1) / rx, vy = (-y1 - cy1) / ry;
            const double theta = angle(1, 0, ux, uy);
            double delta       = angle(ux, uy, vx, vy);
            // Adds or removes a full turn so that the sign of delta agrees with the sweep flag:
            // -pi/2 with sweep set becomes 3pi/2, the long way round.
            if(!sweep && delta > 0) delta -= 2 * pi;
            if(sweep && delta < 0) delta += 2 * pi;
            // Cairo transforms points as they join the path, so restoring the matrix afterwards
            // leaves the arc in place and only keeps later commands out of the ellipse's
            // coordinates. Points are scaled first, then rotated, then moved: the reverse of the
            // call order.
            cairo_save(cr);
            cairo_translate(cr, ccx, ccy);
            cairo_rotate(cr, phi);
            cairo_scale(cr, rx, ry);
            if(sweep)
                cairo_arc(cr, 0, 0, 1, theta, theta + delta);
            else
                cairo_arc_negative(cr, 0, 0, 1, theta, theta + delta);
            cairo_restore(cr);
        }

        const char* s;
        cairo_t* cr;
        // Current point, sub-path start and last control point, all absolute and in path units. cx
        // and cy mean something only while last names a curve command.
        double x = 0, y = 0, sx = 0, sy = 0, cx = 0, cy = 0;
        char last = 0;
    };

    // A new A8 surface is all zero and Cairo's default source is opaque, so each byte after the
    // fill is the pixel's coverage from 0 to 255.
    std::vector<int> cairo_coverage(const char* d)
    {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, size, size);
        cairo_t* cr              = cairo_create(surface);
        cairo_set_tolerance(cr, 0.01);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_BEST);
        // Under this rule a hole must run against its outline: in "ring" the inner circle turns
        // the other way, and 1 - 1 leaves winding number 0.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        // Translating before scaling gives 4p + 4.25, the same mapping as the matrix in
        // tuk_coverage(); swapped, the offset would be scaled too.
        cairo_translate(cr, offset, offset);
        cairo_scale(cr, scale, scale);
        cairo_reader(d, cr).run();
        cairo_fill(cr);
        // Pending drawing must be flushed before the pixel memory is read directly.
        cairo_surface_flush(surface);
        std::vector<int> out(size * size);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // Rows may be padded, so the source is indexed by stride and the copy by size.
        const int stride          = cairo_image_surface_get_stride(surface);
        for(int y = 0; y < size; ++y)
            for(int x = 0; x < size; ++x) out[y * size + x] = data[y * stride + x];
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return out;
    }

    std::vector<int> tuk_coverage(const char* d)
    {
        tuk::path_storage ps;
        // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns a vector.
        EXPECT_TRUE(tuk::parse_svg_path(d, ps)) << d;
        tuk::trans_affine m(scale, 0, 0, scale, offset, offset);
        tuk::conv_transform<tuk::path_storage> placed(ps, m);
        // Flattening comes after the transform, so its precision applies to pixels rather than
        // path units.
        tuk::conv_curve<tuk::conv_transform<tuk::path_storage>> curve(placed);
        curve.approximation_scale(16.0);
        tuk::rasterizer_scanline_aa<1, 8> ras;
        ras.add_path(curve);
        const tuk_test::coverage_map map = tuk_test::sweep_to_map(ras);
        // Starts at zero because pixels absent from the map have no coverage.
        std::vector<int> out(size * size, 0);
        for(const auto& a : map.alpha)
        {
            const int x = a.first.first, y = a.first.second;
            // Reports a stray pixel, then the same condition guards the write, since EXPECT does
            // not stop the function.
            EXPECT_TRUE(x >= 0 && y >= 0 && x < size && y < size) << "pixel outside the picture";
            if(x >= 0 && y >= 0 && x < size && y < size) out[y * size + x] = int(a.second);
        }
        return out;
    }

    void write_pictures(const std::string& name, const std::vector<int>& mine, const std::vector<int>& theirs)
    {
        const std::string base = std::string(TUK_TEST_OUTPUT_DIR) + "/svg_cairo_" + name;
        auto gray              = [](const std::vector<int>& v)
        {
            // The returned lambda refers to the vector without copying it; the caller's vectors
            // outlive the write_png() calls.
            return [&v](unsigned x, unsigned y, unsigned char* rgb)
            { rgb[0] = rgb[1] = rgb[2] = static_cast<unsigned char>(255 - v[y * size + x]); };
        };
        tuk_test::write_png(base + "_tuk.png", size, size, gray(mine));
        tuk_test::write_png(base + "_cairo.png", size, size, gray(theirs));
        tuk_test::write_png(base + "_difference.png", size, size,
                            [&](unsigned x, unsigned y, unsigned char* rgb)
                            {
                                // Red marks pixels where tuk covers more, blue where Cairo does.
                                // Differences are shown four times as strong, so 20 levels appear
                                // as 80 and anything from 64 up saturates.
                                const int d = mine[y * size + x] - theirs[y * size + x];
                                rgb[0]      = static_cast<unsigned char>(d > 0 ? std::min(255, 4 * d) : 0);
                                rgb[1]      = 0;
                                rgb[2]      = static_cast<unsigned char>(d < 0 ? std::min(255, -4 * d) : 0);
                            });
    }
}

TEST(SvgPathCairo, RenderedPathsMatchCairoWithinAFewLevels)
{
    for(const named_path& p : paths)
    {
        const std::vector<int> mine = tuk_coverage(p.d), theirs = cairo_coverage(p.d);
        int worst  = 0;
        long total = 0, covered = 0, inked_mine = 0, inked_theirs = 0;
        for(size_t i = 0; i < mine.size(); ++i)
        {
            const int d = std::abs(mine[i] - theirs[i]);
            worst       = std::max(worst, d);
            total += d;
            // The mean is taken over inked pixels only, as the empty background would dilute it.
            // If neither side drew anything, 0.0 / 0.0 is NaN, the comparison is false and the
            // path fails.
            if(mine[i] || theirs[i]) ++covered;
            inked_mine += mine[i];
            inked_theirs += theirs[i];
        }
        // Edge pixels differ by a few levels: Cairo's own covers are off
        // by up to 16 (see below), the flattening by up to 4. A parsing
        // slip moves whole edges and differs by far more. The inked totals
        // agree to a fraction of a pixel per edge.
        const bool ok = worst <= 20 && double(total) / double(covered) < 1.0 &&
                        std::abs(inked_mine - inked_theirs) < 255 * 3;
        EXPECT_TRUE(ok) << p.name << ": worst " << worst << ", mean " << double(total) / double(covered)
                        << " over " << covered << " pixels, ink " << inked_mine << " vs " << inked_theirs;
        // Two blank or nearly blank pictures would agree perfectly, so at least the ink of 50 full
        // pixels is demanded.
        EXPECT_GT(inked_theirs, 255 * 50) << p.name << " draws something";
        std::printf("%s: worst %d levels, mean %.3f over %ld pixels, ink %ld against Cairo's %ld\n", p.name,
                    worst, double(total) / double(covered), covered, inked_mine, inked_theirs);
        if(!ok) write_pictures(p.name, mine, theirs);
    }
}

// Where the path has straight edges only, the exact area of each pixel is
// known, and says which of the two renderers the differences above come
// from: tuk's covers are exact but for the rounding of vertices to 1/256
// pixel and of covers to 8 bits (3 levels at the star's tips), Cairo's
// best anti-aliasing is off by up to some 16 levels at edges.
TEST(SvgPathCairo, StraightEdgedPathsAgainstTheirExactArea)
{
    for(const named_path& p : paths)
    {
        // Only single-contour paths without curves qualify, because every vertex below goes into
        // one polygon.
        if(std::string(p.name) != "star" && std::string(p.name) != "home" && std::string(p.name) != "check")
            continue;
        tuk::path_storage ps;
        ASSERT_TRUE(tuk::parse_svg_path(p.d, ps));
        tuk_test::contour polygon;
        for(unsigned i = 0; i < ps.size(); ++i)
        {
            double x, y;
            // Skips commands that carry no point, such as closing the polygon, and applies the
            // renderers' scale and offset by hand.
            if(tuk::is_vertex_cmd(ps.vertex_at(i, &x, &y)))
                polygon.push_back({x * scale + offset, y * scale + offset});
        }
        const std::vector<tuk_test::signed_contour> shape = {{polygon, 1}};
        const std::vector<int> mine = tuk_coverage(p.d), theirs = cairo_coverage(p.d);
        int worst_mine = 0, worst_theirs = 0;
        for(int y = 0; y < size; ++y)
        {
            for(int x = 0; x < size; ++x)
            {
                const double exact = 255.0 * tuk_test::coverage_in_box(shape, tuk_test::pixel_box(x, y));
                // Rounded up, so the limits below are strict: an error of 2.2 levels counts as 3,
                // and 3.01 counts as 4 and fails.
                worst_mine = std::max(worst_mine, int(std::ceil(std::fabs(mine[y * size + x] - exact))));
                worst_theirs =
                    std::max(worst_theirs, int(std::ceil(std::fabs(theirs[y * size + x] - exact))));
            }
        }
        EXPECT_LE(worst_mine, 3) << p.name;
        EXPECT_LE(worst_theirs, 17) << p.name;
        std::printf("%s: worst error against the exact area: tuk %d, Cairo %d levels\n", p.name, worst_mine,
                    worst_theirs);
    }
}
