// The slider: the demo slider's geometry and label, step snapping, mouse and
// arrow keys, the resize matrix, and a picture of the demo slider.
#include "tuk_slider_ctrl.h"
#include "tuk_render_ctrl.h"

#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"
#include "tuk_trans_viewport.h"

#include "png_io.h"

#include "vertex_drain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    using tuk_test::drain;
    using tuk_test::out_vertex;

    struct circle
    {
        double x, y, r;
    };

    // Centre and radius of a pointer path: the mean of its 32 points and
    // their distance from it.
    circle pointer_circle(tuk::slider_ctrl_impl& s, unsigned id)
    {
        const std::vector<out_vertex> v = drain(s, id);
        EXPECT_EQ(v.size(), 33u);
        double sx = 0, sy = 0;
        for(size_t i = 0; i < 32; ++i)
        {
            sx += v[i].x;
            sy += v[i].y;
        }
        circle c{sx / 32, sy / 32, 0};
        c.r = std::hypot(v[0].x - c.x, v[0].y - c.y);
        return c;
    }

    double segment_distance(double px, double py, const out_vertex& a, const out_vertex& b)
    {
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
        t        = t < 0 ? 0 : (t > 1 ? 1 : t);
        return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
    }

    // The label checked against the centre lines of its text (gsv_text, at
    // the start point and size the label must use), without the stroker:
    // every outline point lies within half the thickness of a centre line,
    // every centre-line vertex has outline points exactly that far (the
    // round caps and joins), and the outline reaches half the thickness
    // above the top of the capitals, which stand the text height above the
    // start point.
    void expect_label(const std::vector<out_vertex>& outline, const char* s, double x, double y,
                      double height, double width, double thickness)
    {
        tuk::gsv_text text;
        text.text(s);
        text.start_point(x, y);
        text.size(height, width);
        const std::vector<out_vertex> centre = drain(text, 0);
        ASSERT_FALSE(centre.empty());
        ASSERT_FALSE(outline.empty());
        const double half = thickness / 2;
        double top        = -1e300;
        for(const out_vertex& o : outline)
        {
            if(!tuk::is_vertex_cmd(o.cmd)) continue;
            top      = std::max(top, o.y);
            double d = 1e300;
            for(size_t i = 1; i < centre.size(); ++i)
                if(centre[i].cmd == tuk::cmd_line_to)
                    d = std::min(d, segment_distance(o.x, o.y, centre[i - 1], centre[i]));
            EXPECT_LE(d, half + 1e-9) << "outline point (" << o.x << ", " << o.y << ")";
        }
        for(size_t i = 0; i < centre.size(); ++i)
        {
            // Only vertices of drawn segments: pen moves between glyphs draw nothing.
            const bool drawn = centre[i].cmd == tuk::cmd_line_to ||
                               (i + 1 < centre.size() && centre[i + 1].cmd == tuk::cmd_line_to);
            if(!drawn) continue;
            const out_vertex& c = centre[i];
            double nearest      = 1e300;
            for(const out_vertex& o : outline)
                if(tuk::is_vertex_cmd(o.cmd))
                    nearest = std::min(nearest, std::fabs(std::hypot(o.x - c.x, o.y - c.y) - half));
            EXPECT_LT(nearest, 1e-9) << "centre-line vertex (" << c.x << ", " << c.y << ")";
        }
        EXPECT_NEAR(top, y + height + half, 1e-9);
    }

    // The stroked outline of a text, for the tests of which text a label
    // shows; how a label is drawn is checked by expect_label.
    std::vector<out_vertex> stroked_text(const char* s, double x, double y, double height, double width,
                                         double thickness)
    {
        tuk::gsv_text text;
        tuk::conv_adaptor_vcgen<tuk::gsv_text, tuk::vcgen_stroke, tuk::null_markers> stroke(text);
        text.text(s);
        text.start_point(x, y);
        text.size(height, width);
        stroke.vertex_generator().width(thickness);
        stroke.vertex_generator().line_join(tuk::join_round);
        stroke.vertex_generator().line_cap(tuk::cap_round);
        return drain(stroke, 0);
    }

    bool same_path(const std::vector<out_vertex>& a, const std::vector<out_vertex>& b, double tolerance = 0)
    {
        if(a.size() != b.size()) return false;
        for(size_t i = 0; i < a.size(); ++i)
        {
            if(a[i].cmd != b[i].cmd) return false;
            if(tuk::is_vertex_cmd(a[i].cmd) &&
               (std::fabs(a[i].x - b[i].x) > tolerance || std::fabs(a[i].y - b[i].y) > tolerance))
                return false;
        }
        return true;
    }

    struct DemoSlider : ::testing::Test
    {
        tuk::slider_ctrl<tuk::rgba8> slider{5, 5, 340, 12, false};

        void SetUp() override
        {
            slider.range(1, 30);
            slider.value(10);
            slider.label("Degree = %.0f");
        }
    };

    const double demo_pointer_x = 6 + 333.0 * 9 / 29; // about 109.34
}

TEST_F(DemoSlider, geometry_of_the_paths)
{
    EXPECT_DOUBLE_EQ(slider.value(), 10);
    EXPECT_EQ(slider.num_paths(), 6u);

    const std::vector<out_vertex> background = drain(slider, 0);
    const out_vertex expected_background[]   = {{tuk::cmd_move_to, 1.5, 1.5},
                                                {tuk::cmd_line_to, 343.5, 1.5},
                                                {tuk::cmd_line_to, 343.5, 15.5},
                                                {tuk::cmd_line_to, 1.5, 15.5}};
    ASSERT_EQ(background.size(), 4u); // no end_poly
    for(size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(background[i].cmd, expected_background[i].cmd);
        EXPECT_EQ(background[i].x, expected_background[i].x);
        EXPECT_EQ(background[i].y, expected_background[i].y);
    }

    const std::vector<out_vertex> triangle = drain(slider, 1);
    ASSERT_EQ(triangle.size(), 4u);
    const double tx[] = {5, 340, 340, 5}, ty[] = {5, 5, 12, 5};
    for(size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(triangle[i].x, tx[i]);
        EXPECT_EQ(triangle[i].y, ty[i]);
    }
    slider.descending(true);
    EXPECT_EQ(drain(slider, 1)[2].x, 5); // rising to the left
    slider.descending(false);

    for(unsigned id : {3u, 4u})
    {
        const circle c = pointer_circle(slider, id);
        EXPECT_NEAR(c.x, demo_pointer_x, 1e-9);
        EXPECT_NEAR(c.y, 8.5, 1e-9);
        EXPECT_NEAR(c.r, 7, 1e-9);
        const std::vector<out_vertex> v = drain(slider, id);
        EXPECT_EQ(v[0].cmd, unsigned(tuk::cmd_move_to));
        EXPECT_EQ(v[32].cmd, tuk::cmd_end_poly | tuk::flag_close | tuk::flag_ccw);
    }
    EXPECT_TRUE(drain(slider, 5).empty()); // no steps, no marks
    EXPECT_TRUE(drain(slider, 6).empty());
}

TEST_F(DemoSlider, label_reads_degree_10)
{
    // Text 1.2 times the control's height, glyphs as wide as it is high.
    expect_label(drain(slider, 2), "Degree = 10", 5, 5, 8.4, 7, 1.0);
    slider.text_thickness(2.5);
    expect_label(drain(slider, 2), "Degree = 10", 5, 5, 8.4, 7, 2.5);
    slider.label(nullptr);
    EXPECT_TRUE(drain(slider, 2).empty());
}

TEST(SliderCtrl, long_labels_are_cut)
{
    tuk::slider_ctrl_impl s(0, 0, 100, 10);
    const std::string seventy(70, 'x');
    s.label(seventy.c_str());
    EXPECT_TRUE(same_path(drain(s, 2), stroked_text(std::string(63, 'x').c_str(), 0, 0, 12, 10, 1)));

    // The formatted text is cut at 255 characters.
    s.label("%0300.0f");
    EXPECT_TRUE(same_path(drain(s, 2), stroked_text(std::string(255, '0').c_str(), 0, 0, 12, 10, 1)));
}

TEST(SliderCtrl, only_a_format_of_one_double_is_formatted)
{
    // "%s %s" and "%n" crashed in snprintf. A format is used only when it
    // takes exactly one double; any other text is drawn as it stands.
    const struct
    {
        const char* label;
        const char* shown;
    } cases[] = {
        {"%.2f", "0.25"},
        {"Degree = %.0f", "Degree = 0"},
        {"%5.2e", "2.50e-01"},
        {"%lf", "0.250000"},
        {"%.f!", "0!"},
        {"%+08.3f", "+000.250"},
        {"%#g", "0.250000"},
        {"%a", "0x1p-2"},
        {"100%% of %.1F", "100% of 0.2"},
        {"%s %s", "%s %s"},
        {"%n", "%n"},
        {"%d", "%d"},
        {"%c", "%c"},
        {"%p", "%p"},
        {"%.1f and %.1f", "%.1f and %.1f"},
        {"%Lf", "%Lf"},
        {"%hf", "%hf"},
        {"%*f", "%*f"},
        {"%.*f", "%.*f"},
        {"%1$f", "%1$f"},
        {"%1000f", "%1000f"},
        {"%.1000f", "%.1000f"},
        {"%", "%"},
        {"value %", "value %"},
        {"no conversion", "no conversion"},
        {"50%%", "50%%"},
        {"%f%", "%f%"},
    };
    for(const auto& c : cases)
    {
        tuk::slider_ctrl_impl s(0, 0, 100, 10);
        s.value(0.25);
        s.label(c.label);
        EXPECT_TRUE(same_path(drain(s, 2), stroked_text(c.shown, 0, 0, 12, 10, 1))) << c.label;
    }

    // A conversion cut in half by the 63-character limit is no format.
    tuk::slider_ctrl_impl s(0, 0, 100, 10);
    const std::string cut = std::string(61, 'x') + "%.2f";
    s.label(cut.c_str());
    EXPECT_TRUE(same_path(drain(s, 2), stroked_text((std::string(61, 'x') + "%.").c_str(), 0, 0, 12, 10, 1)));
}

TEST(SliderCtrl, steps_snap_the_value)
{
    const struct
    {
        double v;
        double snapped;
    } cases[] = {{0.625, 0.75}, {0.62, 0.5},   {0.0, 0.0}, {1.0, 1.0},
                 {0.124, 0.0},  {0.126, 0.25}, {-3, 0},    {7, 1}};
    for(const auto& c : cases)
    {
        tuk::slider_ctrl_impl s(0, 0, 100, 10);
        s.num_steps(4);
        s.value(c.v);
        EXPECT_DOUBLE_EQ(s.value(), c.snapped) << c.v;
    }
    tuk::slider_ctrl_impl s(0, 0, 100, 10);
    s.range(10, 20);
    s.value(13.3);
    EXPECT_DOUBLE_EQ(s.value(), 13.3); // continuous
    s.range(0, 100);
    EXPECT_NEAR(s.value(), 33, 1e-12); // the fraction stays
}

TEST(SliderCtrl, step_marks_hang_below_the_bar)
{
    tuk::slider_ctrl_impl s(0, 10, 100, 20);
    s.num_steps(4);
    const std::vector<out_vertex> v = drain(s, 5);
    ASSERT_EQ(v.size(), 15u); // five marks of three vertices
    for(unsigned i = 0; i <= 4; ++i)
    {
        const double x = 1 + 98.0 * i / 4;
        EXPECT_EQ(v[3 * i].cmd, unsigned(tuk::cmd_move_to));
        EXPECT_DOUBLE_EQ(v[3 * i].x, x);
        EXPECT_DOUBLE_EQ(v[3 * i].y, 10);
        EXPECT_DOUBLE_EQ(v[3 * i + 1].x, x - 0.4); // 0.004 of the width
        EXPECT_DOUBLE_EQ(v[3 * i + 1].y, 5);
        EXPECT_DOUBLE_EQ(v[3 * i + 2].x, x + 0.4);
    }
}

TEST(SliderCtrl, huge_step_counts_draw_a_bounded_number_of_marks)
{
    // num_steps(20000000) took 7.7 s and 1.2 GB to draw; UINT_MAX never
    // ended. Every mark drawn must still sit on a step, in order, from the
    // start of the bar to its end, and the last one at the end.
    for(unsigned steps : {1024u, 1025u, 3000u, 20000000u, 4294967295u})
    {
        tuk::slider_ctrl_impl s(0, 10, 100, 20);
        s.num_steps(steps);
        const std::vector<out_vertex> v = drain(s, 5, 100000);
        ASSERT_EQ(v.size() % 3, 0u) << steps;
        const size_t marks = v.size() / 3;
        EXPECT_LE(marks, 1025u) << steps;
        EXPECT_GE(marks, 513u) << steps;
        if(steps <= 1024) { EXPECT_EQ(marks, steps + 1u); }
        EXPECT_EQ(v.front().x, 1.0) << steps;
        EXPECT_EQ(v[3 * (marks - 1)].x, 99.0) << steps;
        double last_step = -1;
        for(size_t m = 0; m < marks; ++m)
        {
            EXPECT_EQ(v[3 * m].cmd, unsigned(tuk::cmd_move_to));
            const double step = (v[3 * m].x - 1.0) / 98.0 * steps;
            EXPECT_NEAR(step, std::round(step), 1e-3) << steps << " mark " << m;
            EXPECT_GT(step, last_step) << steps << " mark " << m;
            last_step = step;
        }
    }
}

TEST(SliderCtrl, drag_with_steps_previews_then_snaps)
{
    tuk::slider_ctrl_impl s(0, 0, 102, 10); // bar 1 .. 101, pointer at 51
    s.range(0, 8);
    s.num_steps(4);
    EXPECT_TRUE(s.on_mouse_button_down(53, 6));    // 2 units from the centre
    EXPECT_TRUE(s.on_mouse_move(61 + 2, 6, true)); // pointer centre to 61: fraction 0.6
    EXPECT_NEAR(pointer_circle(s, 3).x, 61, 1e-9);
    EXPECT_NEAR(pointer_circle(s, 4).x, 51, 1e-9);
    EXPECT_TRUE(s.on_mouse_button_up(59, 6));
    EXPECT_NEAR(pointer_circle(s, 3).x, 51, 1e-9);
    EXPECT_NEAR(pointer_circle(s, 4).x, 51, 1e-9);
    EXPECT_DOUBLE_EQ(s.value(), 4);

    // Dragging beyond the end clamps; a move without the button releases.
    EXPECT_TRUE(s.on_mouse_button_down(51, 5));
    EXPECT_TRUE(s.on_mouse_move(500, 5, true));
    EXPECT_TRUE(s.on_mouse_move(500, 5, false));
    EXPECT_DOUBLE_EQ(s.value(), 8);
    EXPECT_FALSE(s.on_mouse_move(10, 5, true)); // no drag any more
}

TEST_F(DemoSlider, presses_only_grab_the_pointer)
{
    EXPECT_FALSE(slider.on_mouse_button_down(demo_pointer_x + 8, 8.5));
    EXPECT_FALSE(slider.on_mouse_move(demo_pointer_x + 20, 8.5, true)); // no drag started
    EXPECT_DOUBLE_EQ(slider.value(), 10);
    EXPECT_FALSE(slider.on_mouse_button_down(300, 8.5));               // on the bar, beside the pointer
    EXPECT_TRUE(slider.on_mouse_button_down(demo_pointer_x, 8.5 + 7)); // on the radius
    EXPECT_TRUE(slider.on_mouse_button_up(0, 0));
}

TEST_F(DemoSlider, arrow_keys_move_by_a_step)
{
    tuk::slider_ctrl_impl s(0, 0, 100, 10);
    s.value(0.998);
    EXPECT_TRUE(s.on_arrow_keys(false, true, false, false));
    EXPECT_DOUBLE_EQ(s.value(), 1.0);
    s.value(0.5);
    EXPECT_TRUE(s.on_arrow_keys(false, false, false, true)); // up acts as right
    EXPECT_DOUBLE_EQ(s.value(), 0.505);
    EXPECT_TRUE(s.on_arrow_keys(false, false, true, false)); // down acts as left
    EXPECT_DOUBLE_EQ(s.value(), 0.5);
    s.value(0.002);
    EXPECT_TRUE(s.on_arrow_keys(true, false, false, false));
    EXPECT_DOUBLE_EQ(s.value(), 0.0);
    EXPECT_FALSE(s.on_arrow_keys(false, false, false, false));

    slider.num_steps(29); // one step per degree
    slider.value(10);
    EXPECT_TRUE(slider.on_arrow_keys(false, true, false, false));
    EXPECT_NEAR(slider.value(), 11, 1e-12);
    EXPECT_TRUE(slider.on_arrow_keys(true, true, false, false)); // right wins
    EXPECT_NEAR(slider.value(), 12, 1e-12);
}

TEST_F(DemoSlider, hit_test_is_the_rectangle_inclusive)
{
    const struct
    {
        double x, y;
        bool inside;
    } cases[] = {{5, 5, true},       {340, 12, true},     {100, 8, true}, {4.99, 8, false},
                 {340.01, 8, false}, {100, 12.01, false}, {2, 2, false}}; // the margin does not count
    for(const auto& c : cases) EXPECT_EQ(slider.in_rect(c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST_F(DemoSlider, follows_the_resize_matrix)
{
    const tuk::trans_affine m = tuk::resize_transform(1000, 400, 800, 400, true); // +100 in x
    slider.set_matrix(m);
    const std::vector<out_vertex> background = drain(slider, 0);
    EXPECT_EQ(background[0].x, 101.5);
    EXPECT_EQ(background[0].y, 1.5);
    EXPECT_NEAR(pointer_circle(slider, 4).x, demo_pointer_x + 100, 1e-9);
    EXPECT_TRUE(slider.in_rect(105, 5));
    EXPECT_FALSE(slider.in_rect(6, 6));
    EXPECT_TRUE(slider.on_mouse_button_down(demo_pointer_x + 100, 8.5));
    // The label moves too.
    expect_label(drain(slider, 2), "Degree = 10", 105, 5, 8.4, 7, 1.0);
}

// A drag is measured in the control's own coordinates: a drag in a resized
// window, or in one whose controls keep their aspect, moves the pointer by
// the window distance taken back through the control's transform.
TEST(SliderCtrl, drag_follows_the_control_transform)
{
    const struct
    {
        const char* name;
        tuk::trans_affine matrix;
        bool flip_y;
    } cases[] = {
        {"window twice as wide", tuk::affine_scaling(2.0, 1.0), false},
        {"aspect kept, centred", tuk::resize_transform(1000, 400, 800, 400, true), false},
        {"scaled, with the control's own flip_y", tuk::affine_scaling(1.5, 1.5), true},
    };
    for(const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        tuk::slider_ctrl_impl s(0, 10, 102, 20, c.flip_y); // bar 1 .. 101, pointer at 51
        s.set_matrix(c.matrix);
        double px = 51, py = 15, tx = 71, ty = 15; // pointer centre, drag target: fraction 0.7
        c.matrix.apply(&px, &py);
        c.matrix.apply(&tx, &ty);
        ASSERT_TRUE(s.on_mouse_button_down(px, py));
        EXPECT_TRUE(s.on_mouse_move(tx, ty, true));
        EXPECT_TRUE(s.on_mouse_button_up(tx, ty));
        EXPECT_NEAR(s.value(), 0.7, 1e-12);
    }
}

TEST(SliderCtrl, flip_y_mirrors_inside_the_rectangle)
{
    tuk::slider_ctrl_impl s(0, 10, 100, 20, true);
    const std::vector<out_vertex> triangle = drain(s, 1);
    EXPECT_EQ(triangle[0].y, 20);
    EXPECT_EQ(triangle[2].y, 10);
    EXPECT_TRUE(s.on_mouse_button_down(50, 15));
}

TEST(SliderCtrl, an_empty_range_keeps_coordinates_finite)
{
    tuk::slider_ctrl_impl s(0, 0, 100, 10);
    s.range(5, 5);
    s.value(5);
    EXPECT_EQ(s.value(), 5);
    const circle c = pointer_circle(s, 4);
    EXPECT_TRUE(std::isfinite(c.x));

    tuk::slider_ctrl_impl thin(0, 0, 2, 10); // the bar has no width
    EXPECT_TRUE(thin.on_mouse_button_down(1, 5));
    EXPECT_TRUE(thin.on_mouse_move(1, 5, true));
    EXPECT_TRUE(std::isfinite(pointer_circle(thin, 3).x));
}

TEST(SliderCtrl, colours)
{
    tuk::slider_ctrl<tuk::rgba8> s(0, 0, 100, 10);
    const struct
    {
        unsigned path, r, g, b, a;
    } cases[] = {{0, 255, 230, 204, 255},
                 {2, 0, 0, 0, 255},
                 {3, 153, 102, 102, 102},
                 {4, 204, 0, 0, 153},
                 {5, 0, 0, 0, 255}};
    for(const auto& c : cases)
    {
        const tuk::rgba8& col = s.color(c.path);
        EXPECT_EQ(col.r, c.r) << c.path;
        EXPECT_EQ(col.g, c.g) << c.path;
        EXPECT_EQ(col.b, c.b) << c.path;
        EXPECT_EQ(col.a, c.a) << c.path;
    }
    // 0.7 x 255 + 0.5 lies a hair below 179: 178 or 179 by the evaluation.
    EXPECT_TRUE(s.color(1).r == 178 || s.color(1).r == 179);
    EXPECT_EQ(s.color(1).g, 153);
    s.pointer_color(tuk::rgba8(1, 2, 3, 4));
    EXPECT_EQ(s.color(4).b, 3);
}

TEST(SliderPicture, demo_slider_on_white)
{
    const unsigned width = 800, height = 400;
    const int stride = int(width * 3);
    std::vector<unsigned char> pixels(size_t(height) * stride, 255);
    tuk::row_ptr_cache<unsigned char> rbuf(pixels.data(), width, height, -stride); // y up
    using pixfmt_type = tuk::pixel_formats_rgb<tuk::blender_rgb<tuk::rgba8, tuk::order_bgr>>;
    pixfmt_type pixfmt(rbuf);
    tuk::renderer_base<pixfmt_type> base(pixfmt);
    tuk::renderer_scanline_aa_solid<tuk::renderer_base<pixfmt_type>> ren(base);
    tuk::rasterizer_scanline_aa<1, 8> ras;
    tuk::scanline_p<unsigned char, short> sl;

    tuk::slider_ctrl<tuk::rgba8> slider(5, 5, 340, 12, false);
    slider.range(1, 30);
    slider.value(10);
    slider.label("Degree = %.0f");
    tuk::render_ctrl(ras, sl, ren, slider);

    tuk_test::write_bgr24_png(std::string(TUK_TEST_OUTPUT_DIR) + "/slider_demo.png", pixels.data(), width,
                              height, stride, false); // rows top-down in memory
    // An eight times enlarged view of the slider's corner of the picture.
    const unsigned zoom = 8, crop_w = 360, crop_h = 20;
    tuk_test::write_png(std::string(TUK_TEST_OUTPUT_DIR) + "/slider_demo_zoom.png", crop_w * zoom,
                        crop_h * zoom,
                        [&](unsigned x, unsigned y, unsigned char* rgb)
                        {
                            const unsigned char* p = rbuf.row(crop_h - 1 - y / zoom) + 3 * (x / zoom);
                            rgb[0]                 = p[2];
                            rgb[1]                 = p[1];
                            rgb[2]                 = p[0];
                        });

    // pixel(x, y) with y up, as B, G, R.
    auto pixel = [&](unsigned x, unsigned y) { return rbuf.row(y) + 3 * x; };
    auto is    = [&](unsigned x, unsigned y, unsigned r, unsigned g, unsigned b)
    {
        const unsigned char* p = pixel(x, y);
        return p[2] == r && p[1] == g && p[0] == b;
    };

    // Background alone: the margin left of the rectangle and above the wedge.
    EXPECT_TRUE(is(2, 14, 255, 230, 204));
    EXPECT_TRUE(is(200, 13, 255, 230, 204));
    // Triangle alone, far right where the wedge is tall.
    const unsigned tri_r = slider.color(1).r;
    EXPECT_TRUE(is(330, 6, tri_r, 153, 153));
    EXPECT_TRUE(is(335, 10, tri_r, 153, 153));
    // Pointer: red over the background at its centre, above the wedge.
    {
        const unsigned char* p = pixel(109, 9);
        EXPECT_GT(p[2], 150);
        EXPECT_LT(p[1], 110);
        EXPECT_LT(p[0], 110);
    }
    // Text: dark pixels inside the label box (x from 5, 11 characters of at
    // most 30/21 * 7 units, y from 5 to 13.4), none of them white.
    unsigned dark = 0;
    for(unsigned y = 4; y < 15; ++y)
        for(unsigned x = 4; x < 100; ++x)
        {
            const unsigned char* p = pixel(x, y);
            if(p[0] < 80 && p[1] < 80 && p[2] < 80) ++dark;
        }
    EXPECT_GT(dark, 40u);
    // Nothing outside the background, (1.5, 1.5) - (343.5, 15.5).
    unsigned stray = 0;
    for(unsigned y = 0; y < height; ++y)
        for(unsigned x = 0; x < width; ++x)
        {
            if(x >= 1 && x <= 343 && y >= 1 && y <= 15) continue;
            const unsigned char* p = pixel(x, y);
            if(p[0] != 255 || p[1] != 255 || p[2] != 255) ++stray;
        }
    EXPECT_EQ(stray, 0u);
}
