// The viewport's aspect modes and the resize transform of the controls.
#include "tuk_trans_viewport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Scale and translation may differ by 1e-12 for rounding, but the shear terms must be exactly
    // 0, since none of these mappings turns or skews. The label what goes into each failure
    // message and names the case.
    void expect_matrix(const tuk::trans_affine& m, double sx, double sy, double tx, double ty,
                       const char* what)
    {
        EXPECT_NEAR(m.a, sx, 1e-12) << what;
        EXPECT_EQ(m.b, 0.0) << what;
        EXPECT_EQ(m.c, 0.0) << what;
        EXPECT_NEAR(m.d, sy, 1e-12) << what;
        EXPECT_NEAR(m.e, tx, 1e-12) << what;
        EXPECT_NEAR(m.f, ty, 1e-12) << what;
    }
}

TEST(ResizeTransform, follows_the_window_from_800_by_400)
{
    // With keep the smaller of the two ratios scales both axes and the spare room is halved.
    // 1000x400 has the ratios 1.25 and 1, so the scale is 1 and the 200 pixels left over in x give
    // tx = 100. 400x400 scales by 0.5, fills 200 of 400 rows and gets ty = 100.
    const struct
    {
        int w, h;
        bool keep;
        double sx, sy, tx, ty;
    } cases[] = {
        {1000, 500, false, 1.25, 1.25, 0, 0}, {1000, 400, false, 1.25, 1.0, 0, 0}, // stretched
        {1000, 400, true, 1, 1, 100, 0},                                           // same size, centred
        {400, 400, true, 0.5, 0.5, 0, 100},   {1600, 800, true, 2, 2, 0, 0},
        {800, 400, true, 1, 1, 0, 0},         {800, 400, false, 1, 1, 0, 0},
        {600, 200, false, 0.75, 0.5, 0, 0},
    };
    for(const auto& c : cases)
    {
        const std::string what =
            std::to_string(c.w) + "x" + std::to_string(c.h) + (c.keep ? " keep" : " stretch");
        expect_matrix(tuk::resize_transform(c.w, c.h, 800, 400, c.keep), c.sx, c.sy, c.tx, c.ty,
                      what.c_str());
    }
    EXPECT_TRUE(tuk::resize_transform(800, 400, 800, 400, true).is_identity());
}

TEST(ResizeTransform, maps_the_initial_window_into_the_new_one)
{
    // With keep_aspect the corners of the initial window land inside the new
    // one and touch two of its opposite sides.
    const int sizes[][2] = {{1000, 400}, {400, 400}, {1600, 800}, {801, 1999}, {3000, 17}};
    for(const auto& s : sizes)
    {
        // For 801x1999 the scale is 801 / 800 = 1.00125, the picture is 400.5 high and starts at
        // 799.25. The corners become (0, 799.25) and (801, 1199.75), so the y sum is 1999, as the
        // centring check below expects.
        const tuk::trans_affine m = tuk::resize_transform(s[0], s[1], 800, 400, true);
        double x1 = 0, y1 = 0, x2 = 800, y2 = 400;
        m.apply(&x1, &y1);
        m.apply(&x2, &y2);
        // 2.0 is 800 / 400, the shape that must survive. Equal margins mean x1 = width - x2, which
        // is why the next checks compare the sum of the corners with the window size.
        EXPECT_NEAR((x2 - x1) / (y2 - y1), 2.0, 1e-9);
        EXPECT_NEAR(x1 + x2, s[0], 1e-9); // centred
        EXPECT_NEAR(y1 + y2, s[1], 1e-9);
        EXPECT_TRUE(std::fabs(x2 - x1 - s[0]) < 1e-9 || std::fabs(y2 - y1 - s[1]) < 1e-9);
    }
}

TEST(ResizeTransform, without_an_initial_size_is_the_identity)
{
    // One zero dimension is enough for the identity, with either setting of keep_aspect. No ratio
    // can be formed from it.
    EXPECT_TRUE(tuk::resize_transform(1000, 500, 0, 400, false).is_identity());
    EXPECT_TRUE(tuk::resize_transform(1000, 500, 800, 0, true).is_identity());
    // A window shrunk to nothing gives a finite (singular) matrix.
    const tuk::trans_affine m = tuk::resize_transform(0, 400, 800, 400, true);
    for(double v : {m.a, m.b, m.c, m.d, m.e, m.f}) EXPECT_TRUE(std::isfinite(v));
}

TEST(TransViewport, meet_widens_and_slice_narrows)
{
    tuk::trans_viewport meet;
    meet.set_aspect(0.5, 0.5, tuk::aspect_meet);
    meet.set_device(0, 0, 400, 400);
    meet.set_world(0, 0, 800, 400);
    double x1, y1, x2, y2;
    // Fitting 800 units into 400 pixels takes a scale of 0.5, and at that scale 400 pixels show
    // 800 units of height. The 400 units added to the world are split by the alignment 0.5, which
    // gives -200 to 600.
    meet.fitted_world(&x1, &y1, &x2, &y2);
    EXPECT_DOUBLE_EQ(x1, 0);
    EXPECT_DOUBLE_EQ(x2, 800);
    EXPECT_DOUBLE_EQ(y1, -200);
    EXPECT_DOUBLE_EQ(y2, 600);

    tuk::trans_viewport slice;
    slice.set_aspect(0.5, 0.5, tuk::aspect_slice);
    slice.set_device(0, 0, 1000, 400);
    slice.set_world(0, 0, 800, 400);
    // Slice takes the larger ratio, 1.25, so 400 pixels show 320 units of height. The 80 units cut
    // off are halved, leaving 40 to 360, and the matrix moves y by -40 * 1.25 = -50.
    slice.fitted_world(&x1, &y1, &x2, &y2);
    EXPECT_DOUBLE_EQ(y1, 40);
    EXPECT_DOUBLE_EQ(y2, 360);
    expect_matrix(slice.to_matrix(), 1.25, 1.25, 0, -50, "slice");

    tuk::trans_viewport other; // any other mode acts as slice
    other.set_aspect(0.5, 0.5, 7);
    other.set_device(0, 0, 1000, 400);
    other.set_world(0, 0, 800, 400);
    expect_matrix(other.to_matrix(), 1.25, 1.25, 0, -50, "mode 7");

    // No set_aspect call here: a new viewport stretches. Each axis has its own scale, and the
    // world's origin lands on the device corner (10, 20).
    tuk::trans_viewport stretch;
    stretch.set_device(10, 20, 1010, 420);
    stretch.set_world(0, 0, 800, 400);
    expect_matrix(stretch.to_matrix(), 1.25, 1.0, 10, 20, "stretch");
}

TEST(TransViewport, alignment_places_the_widened_world)
{
    // The scale is 1 and the device is 200 pixels wider than the world, so tx is 200 times the
    // alignment: 0.25 gives 50.
    const struct
    {
        double align, tx;
    } cases[] = {{0.0, 0}, {0.5, 100}, {1.0, 200}, {0.25, 50}};
    for(const auto& c : cases)
    {
        tuk::trans_viewport v;
        v.set_aspect(c.align, 0.5, tuk::aspect_meet);
        v.set_device(0, 0, 1000, 400);
        v.set_world(0, 0, 800, 400);
        expect_matrix(v.to_matrix(), 1, 1, c.tx, 0, "align");
    }
}

// The world widened in y is placed by the y alignment alone: 0.75 with an x
// alignment of 0, so that the one taken for the other shows.
TEST(TransViewport, vertical_alignment_places_the_world_widened_in_y)
{
    // The world grows from 400 to 800 units in height, and y1 is -400 times the alignment. For
    // 0.75 that is -300, which the scale 0.5 turns into ty = 150.
    const struct
    {
        double align_y, y1, ty;
    } cases[] = {{0.75, -300, 150}, {0.0, 0, 0}, {1.0, -400, 200}};
    for(const auto& c : cases)
    {
        tuk::trans_viewport v;
        v.set_aspect(0.0, c.align_y, tuk::aspect_meet);
        v.set_device(0, 0, 400, 400);
        v.set_world(0, 0, 800, 400);
        double x1, y1, x2, y2;
        v.fitted_world(&x1, &y1, &x2, &y2);
        EXPECT_DOUBLE_EQ(x1, 0) << c.align_y;
        EXPECT_DOUBLE_EQ(x2, 800) << c.align_y;
        EXPECT_DOUBLE_EQ(y1, c.y1) << c.align_y;
        EXPECT_DOUBLE_EQ(y2, c.y1 + 800) << c.align_y;
        expect_matrix(v.to_matrix(), 0.5, 0.5, 0, c.ty, "align_y");
    }
}

TEST(TransViewport, empty_rectangles_give_finite_matrices)
{
    // The first four numbers of a row are the world, the last four the device. The values of the
    // matrices are left open; an infinity or NaN from dividing by a zero extent fails.
    const double rects[][8] = {
        {0, 0, 0, 400, 0, 0, 800, 400}, // world of zero width
        {0, 0, 800, 400, 0, 0, 0, 0},   // device of zero size
        {5, 5, 5, 5, 5, 5, 5, 5},
    };
    for(int mode : {tuk::aspect_stretch, tuk::aspect_meet, tuk::aspect_slice})
    {
        for(const auto& r : rects)
        {
            tuk::trans_viewport v;
            v.set_aspect(0.5, 0.5, mode);
            v.set_world(r[0], r[1], r[2], r[3]);
            v.set_device(r[4], r[5], r[6], r[7]);
            const tuk::trans_affine m = v.to_matrix();
            for(double value : {m.a, m.b, m.c, m.d, m.e, m.f}) EXPECT_TRUE(std::isfinite(value)) << mode;
        }
    }
}
