// conv_bspline over a path storage: every sub-path replaced by its curve,
// and the demo's chain of spline and stroke.
#include "tuk_conv_bspline.h"
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_path_storage.h"
#include "tuk_vcgen_stroke.h"

#include "vertex_drain.h"

#include <gtest/gtest.h>

#include <vector>

using tuk_test::drain;
using tuk_test::out_vertex;

TEST(ConvBspline, replaces_each_sub_path_by_its_curve)
{
    tuk::path_storage path;
    path.move_to(0, 0);
    path.line_to(10, 10);
    path.line_to(20, 0);
    path.move_to(100, 0); // a closed triangle
    path.line_to(110, 10);
    path.line_to(120, 0);
    path.end_poly(tuk::flag_close);

    tuk::conv_bspline<tuk::path_storage> spline(path);
    // Half steps give two curve points per interval. The open sub-path has two intervals, the
    // closed one three, since it also returns to its first vertex.
    spline.vertex_generator().parameter_step(0.5);
    const std::vector<out_vertex> v = drain(spline);
    // Open: four curve points, the exact last vertex and an end_poly make 6. Closed: six curve
    // points and an end_poly make 7, with no repeated first vertex.
    ASSERT_EQ(v.size(), 6u + 7u);
    EXPECT_EQ(v[0].cmd, unsigned(tuk::cmd_move_to));
    EXPECT_NEAR(v[1].y, 6.875, 1e-12);
    EXPECT_EQ(v[4].x, 20);
    EXPECT_EQ(v[5].cmd, unsigned(tuk::cmd_end_poly));
    EXPECT_EQ(v[6].cmd, unsigned(tuk::cmd_move_to));
    EXPECT_EQ(v[6].x, 100);
    // An open curve would have x = 105 here; the neighbours wrapped around the closed triangle
    // pull the point to about 101.232.
    EXPECT_NEAR(v[7].x, 101.232, 1e-3);
    EXPECT_NEAR(v[7].y, 6.253, 1e-3);
    EXPECT_EQ(v[12].cmd, tuk::cmd_end_poly | tuk::flag_close);

    // The same sequence again after a rewind.
    const std::vector<out_vertex> again = drain(spline);
    ASSERT_EQ(again.size(), v.size());
    // Only the commands are compared here, not the coordinates.
    for(size_t i = 0; i < v.size(); ++i) EXPECT_EQ(again[i].cmd, v[i].cmd);
}

TEST(ConvBspline, stroked_curve_is_one_closed_outline)
{
    tuk::path_storage path;
    using spline_type = tuk::conv_bspline<tuk::path_storage>;
    spline_type spline(path);
    tuk::conv_adaptor_vcgen<spline_type, tuk::vcgen_stroke, tuk::null_markers> stroke(spline);
    stroke.vertex_generator().width(6.0);
    stroke.vertex_generator().line_join(tuk::join_round);
    stroke.vertex_generator().line_cap(tuk::cap_round);
    spline.vertex_generator().parameter_step(0.1);
    EXPECT_TRUE(drain(stroke).empty()); // empty path: stop at once

    // The path is filled after the converters were built and drained once, so the next drain must
    // pick up the new vertices through the whole chain. The heights cycle through 0, 7 and 14.
    for(int i = 0; i < 20; ++i)
        i == 0 ? path.move_to(i * 10, (i % 3) * 7) : path.line_to(i * 10, (i % 3) * 7);
    const std::vector<out_vertex> v = drain(stroke);
    ASSERT_GT(v.size(), 2u);
    EXPECT_EQ(v.front().cmd, unsigned(tuk::cmd_move_to));
    EXPECT_EQ(v.back().cmd, 0x6Fu);
    // A second contour would put another move_to or end_poly between the first and last entries,
    // so finding only line_to there proves a single outline.
    for(size_t i = 1; i + 1 < v.size(); ++i) EXPECT_EQ(v[i].cmd, unsigned(tuk::cmd_line_to)) << i;
}
