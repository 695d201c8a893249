// What "exact area" means where contours overlap. The rasterizer adds up
// each pixel's winding over its area: for contours that do not overlap that
// is the exact area of the shape in the pixel, but where two contours of
// one fill overlap inside a pixel, the overlap counts twice (capped at a
// full pixel under the non-zero rule, folded under even-odd), which is not
// the area of their union (nor, for even-odd, of the part covered an odd
// number of times). The pixel (0, 0) below is cut by both contours.
#include "tuk_rasterizer_scanline_aa.h"

#include "raster_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    struct box
    {
        double x1, y1, x2, y2;
    };

    void add_box(tuk::rasterizer_scanline_aa<1, 8>& ras, const box& b)
    {
        ras.add_vertex(b.x1, b.y1, tuk::cmd_move_to);
        ras.add_vertex(b.x2, b.y1, tuk::cmd_line_to);
        ras.add_vertex(b.x2, b.y2, tuk::cmd_line_to);
        ras.add_vertex(b.x1, b.y2, tuk::cmd_line_to);
        ras.add_vertex(0, 0, tuk::cmd_end_poly | tuk::flag_close);
    }

    unsigned pixel_of_two(const box& a, const box& b, tuk::fill_rule_e rule)
    {
        tuk::rasterizer_scanline_aa<1, 8> ras;
        ras.filling_rule(rule);
        add_box(ras, a);
        add_box(ras, b);
        const tuk_test::coverage_map map = tuk_test::sweep_to_map(ras);
        EXPECT_TRUE(map.problem.empty()) << map.problem;
        return map.at(0, 0);
    }

    struct overlap_case
    {
        const char* what;
        box a, b;
        unsigned non_zero, even_odd; // what the pixel gets
        double union_area, odd_area; // the exact areas inside the pixel, in pixels
    };
}

TEST(OverlapCoverage, OverlappingContoursAddTheirAreasInsteadOfTakingTheirUnion)
{
    const overlap_case cases[] = {
        // Side by side: the areas add up to the union, exactly.
        {"touching, no overlap", {0, 0, 0.5, 1}, {0.5, 0, 1, 0.25}, 160, 160, 0.625, 0.625},
        // 0.5 + 0.375 = 0.875 (224); the union is 0.6875 (176), and the
        // part covered once 0.5 (128).
        {"crossing inside the pixel", {0.25, 0, 0.75, 1}, {0, 0.5, 1, 0.875}, 224, 224, 0.6875, 0.5},
        // A full pixel and half of one: 1.5, capped at 255; folded by
        // even-odd to 0.5, which is the part covered once.
        {"one inside the other", {-1, -1, 2, 2}, {0, 0, 0.5, 1}, 255, 128, 1.0, 0.5},
    };
    for(const overlap_case& c : cases)
    {
        EXPECT_EQ(pixel_of_two(c.a, c.b, tuk::fill_rule_non_zero), c.non_zero) << c.what;
        EXPECT_EQ(pixel_of_two(c.a, c.b, tuk::fill_rule_even_odd), c.even_odd) << c.what;
        // Against the exact areas: right without overlap, wrong with it.
        const unsigned union_level = std::min(255u, unsigned(c.union_area * 256 + 0.5));
        const unsigned odd_level   = std::min(255u, unsigned(c.odd_area * 256 + 0.5));
        const bool overlaps        = c.union_area != c.odd_area;
        EXPECT_EQ(c.non_zero == union_level, !overlaps || c.union_area >= 1.0) << c.what;
        EXPECT_EQ(c.even_odd == odd_level, !overlaps || c.union_area >= 1.0) << c.what;
    }
}
