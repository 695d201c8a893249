// The rasterizer's alpha against the exact area of the shape inside each
// pixel, computed independently in double precision (tests/support/exact_area.h).
//
// The bound. The rasterizer truncates every vertex toward zero to 1/256
// pixel, then walks each edge with integer steppers that round the points
// where it crosses a row boundary (in x) and, within a row, a column
// boundary (in y) down to whole subpixels; the area it accumulates is the
// exact area of the polygon through those rounded points, and the sweep
// turns twice that area over 512 into alpha with a floor (or, for the other
// orientation, a ceiling). So per pixel, with A the exact covered fraction
// and L the length (in pixels) of the shape's boundary near the pixel:
//   - against the shape with its vertices truncated to 1/256 pixel, every
//     crossing point moves by less than two subpixels across the edge (one
//     for the row rounding, one for the column rounding of the rounded row
//     piece), so |alpha - 256 A| < 1 + 2 L;
//   - against the exact shape the truncation adds less than sqrt(2)
//     subpixels, so |alpha - 256 A| < 1 + (2 + sqrt 2) L.
// 256 A is clamped to 255 as alpha is. "Near" means inside the pixel square
// grown by 4/256 pixel on each side, which catches boundary pieces that the
// rounding moves in from a neighbouring pixel.
#include "exact_area.h"
#include "raster_recorder.h"
#include "tuk_rasterizer_scanline_aa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{
    using rasterizer = tuk::rasterizer_scanline_aa<1, 8>;
    using tuk_test::contour;
    using tuk_test::signed_contour;

    double quantize(double v) { return std::trunc(v * 256.0) / 256.0; }

    contour quantized(const contour& c)
    {
        contour q;
        for(const auto& p : c) q.push_back({quantize(p.x), quantize(p.y)});
        return q;
    }

    void add_contour(rasterizer& ras, const contour& c)
    {
        ras.add_vertex(c[0].x, c[0].y, tuk::cmd_move_to);
        for(size_t i = 1; i < c.size(); ++i) ras.add_vertex(c[i].x, c[i].y, tuk::cmd_line_to);
        ras.add_vertex(0, 0, tuk::cmd_end_poly | tuk::flag_close);
    }

    struct error_report
    {
        double worst_exact     = 0; // largest |error| / (1 + (2 + sqrt 2) L) seen
        double worst_quantized = 0; // largest |error| / (1 + 2 L) seen
        double worst_abs       = 0; // largest |error| in alpha units
        unsigned pixels        = 0;
    };

    // Renders the shape and checks every pixel of its neighbourhood.
    void check_shape(const std::vector<signed_contour>& shape, tuk::fill_rule_e rule, error_report& report,
                     const char* what)
    {
        rasterizer ras;
        ras.filling_rule(rule);
        std::vector<signed_contour> shape_q;
        double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
        for(const auto& c : shape)
        {
            add_contour(ras, c.points);
            shape_q.push_back({quantized(c.points), c.sign});
            for(const auto& p : c.points)
            {
                x1 = std::min(x1, p.x);
                y1 = std::min(y1, p.y);
                x2 = std::max(x2, p.x);
                y2 = std::max(y2, p.y);
            }
        }
        tuk_test::coverage_map map = tuk_test::sweep_to_map(ras);
        ASSERT_EQ(map.problem, "") << what;

        const double grow    = 4.0 / 256.0;
        const double k_exact = 2.0 + std::sqrt(2.0);
        for(int y = int(std::floor(y1)) - 2; y <= int(std::floor(y2)) + 2; ++y)
        {
            for(int x = int(std::floor(x1)) - 2; x <= int(std::floor(x2)) + 2; ++x)
            {
                tuk_test::box pixel = tuk_test::pixel_box(x, y);
                tuk_test::box near  = tuk_test::pixel_box(x, y, grow);
                double alpha        = map.at(x, y);
                double exact        = std::min(255.0, 256.0 * tuk_test::coverage_in_box(shape, pixel));
                double exact_q      = std::min(255.0, 256.0 * tuk_test::coverage_in_box(shape_q, pixel));
                double length       = tuk_test::boundary_length_in_box(shape, near);
                double length_q     = tuk_test::boundary_length_in_box(shape_q, near);
                double bound        = 1.0 + k_exact * length;
                double bound_q      = 1.0 + 2.0 * length_q;
                double error        = std::fabs(alpha - exact);
                double error_q      = std::fabs(alpha - exact_q);
                ASSERT_LT(error, bound) << what << " pixel " << x << "," << y << " alpha " << alpha
                                        << " exact " << exact << " boundary " << length;
                ASSERT_LT(error_q, bound_q) << what << " pixel " << x << "," << y << " alpha " << alpha
                                            << " exact (quantized) " << exact_q << " boundary " << length_q;
                report.worst_exact     = std::max(report.worst_exact, error / bound);
                report.worst_quantized = std::max(report.worst_quantized, error_q / bound_q);
                report.worst_abs       = std::max(report.worst_abs, error);
                ++report.pixels;
            }
        }
    }

    void print(const error_report& r, const char* name)
    {
        std::printf("%s: %u pixels, largest error %.3f alpha, %.3f of the exact bound, "
                    "%.3f of the quantized bound\n",
                    name, r.pixels, r.worst_abs, r.worst_exact, r.worst_quantized);
    }

    TEST(RasterizerCoverage, RandomSimplePolygonsMatchTheExactAreaPerPixel)
    {
        std::mt19937 rng(20261221);
        std::uniform_real_distribution<double> centre(-20.0, 60.0);
        std::uniform_int_distribution<unsigned> vertices(3, 40);
        std::uniform_real_distribution<double> size(0.3, 25.0);
        error_report report;
        for(int i = 0; i < 300; ++i)
        {
            double r = size(rng);
            contour c =
                tuk_test::random_star_polygon(rng, centre(rng), centre(rng), vertices(rng), r * 0.2, r);
            if(i % 2) c = tuk_test::reversed(c);
            check_shape({{c, +1}}, tuk::fill_rule_non_zero, report, "polygon");
            if(HasFatalFailure()) return;
        }
        print(report, "random polygons");
    }

    TEST(RasterizerCoverage, TinyPolygonsWithManyVerticesPerPixelMatchTheExactArea)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> centre(0.0, 4.0);
        error_report report;
        for(int i = 0; i < 300; ++i)
        {
            contour c = tuk_test::random_star_polygon(rng, centre(rng), centre(rng), 12, 0.05, 0.9);
            check_shape({{c, +1}}, tuk::fill_rule_non_zero, report, "tiny polygon");
            if(HasFatalFailure()) return;
        }
        print(report, "tiny polygons");
    }

    // A hole reversed against its outline is empty under the non-zero rule;
    // a hole with the outline's orientation is empty under even-odd. The
    // even-odd fold acts on a pixel's integral of the winding, so a pixel
    // holding uncovered and doubly covered parts at once is not exact: the
    // holes keep two pixels away from the outline.
    TEST(RasterizerCoverage, ShapesWithHolesMatchTheExactAreaUnderBothFillRules)
    {
        std::mt19937 rng(99);
        std::uniform_real_distribution<double> centre(0.0, 50.0);
        std::uniform_real_distribution<double> size(6.0, 30.0);
        error_report report;
        for(int i = 0; i < 150; ++i)
        {
            double r = size(rng), inner = 0;
            double cx = centre(rng), cy = centre(rng);
            contour outer = tuk_test::random_star_polygon(rng, cx, cy, 24, r * 0.6, r, &inner);
            if(inner < 3.0) continue;
            contour hole  = tuk_test::random_star_polygon(rng, cx, cy, 16, (inner - 2) * 0.3, inner - 2);
            bool even_odd = i % 2;
            if(!even_odd) hole = tuk_test::reversed(hole);
            check_shape({{outer, +1}, {hole, -1}},
                        even_odd ? tuk::fill_rule_even_odd : tuk::fill_rule_non_zero, report, "with hole");
            if(HasFatalFailure()) return;
        }
        print(report, "shapes with holes");
    }

    // Stars of many spikes have far more cells in a row than the row has
    // columns: the case in which the cells are ordered by column before
    // they go into their rows.
    TEST(RasterizerCoverage, DenseManySpikedStarsMatchTheExactArea)
    {
        std::mt19937 rng(31);
        std::uniform_real_distribution<double> centre(30.0, 50.0);
        std::uniform_int_distribution<unsigned> vertices(150, 400);
        std::uniform_real_distribution<double> size(15.0, 40.0);
        error_report report;
        for(int i = 0; i < 12; ++i)
        {
            double r = size(rng);
            contour c =
                tuk_test::random_star_polygon(rng, centre(rng), centre(rng), vertices(rng), r * 0.3, r);
            check_shape({{c, +1}}, tuk::fill_rule_non_zero, report, "dense star");
            if(HasFatalFailure()) return;
        }
        print(report, "dense stars");
    }
}
