// The one-pass stroke of open lines against the two-sided stroke it stands
// for. Without a pen its outline must be vcgen_stroke's, point for point as
// doubles and command for command; with the rasterizer as its pen (the left
// side handed out in chunks between jumps) the picture must be the very
// same bytes as the two-sided stroke's, and the memory it holds must not
// grow with the line.
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_conv_stroke_one_pass.h"
#include "tuk_path_storage.h"
#include "tuk_vcgen_stroke.h"

#include "tuk_color_rgba.h"
#include "tuk_pixel_formats_rgb.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_renderer_base.h"
#include "tuk_renderer_scanline.h"
#include "tuk_rendering_buffer.h"
#include "tuk_scanline_packed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace tuk;

namespace
{
    typedef rasterizer_scanline_aa<1, 8> rasterizer;
    typedef conv_adaptor_vcgen<path_storage, vcgen_stroke, null_markers> two_sided;

    struct style
    {
        double width;
        line_cap_e cap;
        line_join_e join;
        line_join_e inner;
        double miter_limit;
        double scale;
    };

    template <class Stroke> void apply(Stroke& s, const style& st)
    {
        s.width(st.width);
        s.line_cap(st.cap);
        s.line_join(st.join);
        s.inner_join(st.inner);
        s.miter_limit(st.miter_limit);
        s.approximation_scale(st.scale);
    }

    struct vertex_record
    {
        unsigned cmd;
        double x, y;
    };

    template <class Source> std::vector<vertex_record> drain(Source& src)
    {
        std::vector<vertex_record> out;
        src.rewind(0);
        double x = 0, y = 0;
        for(;;)
        {
            const unsigned cmd = src.vertex(&x, &y);
            if(is_stop_cmd(cmd)) break;
            if(is_end_poly_cmd(cmd)) x = y = 0; // coordinates meaningless
            out.push_back({cmd, x, y});
        }
        return out;
    }

    // Exact comparison of two outlines (doubles compared bit for bit).
    ::testing::AssertionResult same_outline(const std::vector<vertex_record>& a,
                                            const std::vector<vertex_record>& b)
    {
        if(a.size() != b.size())
            return ::testing::AssertionFailure() << a.size() << " vertices against " << b.size();
        for(size_t i = 0; i < a.size(); ++i)
        {
            if(a[i].cmd != b[i].cmd || std::memcmp(&a[i].x, &b[i].x, sizeof(double)) != 0 ||
               std::memcmp(&a[i].y, &b[i].y, sizeof(double)) != 0)
                return ::testing::AssertionFailure()
                       << "vertex " << i << ": cmd " << a[i].cmd << " (" << a[i].x << ", " << a[i].y
                       << ") against cmd " << b[i].cmd << " (" << b[i].x << ", " << b[i].y << ")";
        }
        return ::testing::AssertionSuccess();
    }

    // A line wandering over (and, with leave > 0, out of) a box of w x h,
    // n vertices about `step` apart, from a fixed seed (a generator of
    // our own, the same on every library).
    void wander(path_storage& p, unsigned n, double w, double h, double step, double leave,
                std::uint32_t seed)
    {
        std::uint32_t state = seed;
        auto next           = [&state]
        {
            state = state * 1664525u + 1013904223u;
            return double(state >> 8) / double(1u << 24);
        };
        double x = w * 0.37, y = h * 0.61, angle = 0.3;
        p.remove_all();
        for(unsigned i = 0; i < n; ++i)
        {
            if(i == 0)
                p.move_to(x, y);
            else
                p.line_to(x, y);
            angle += (next() - 0.5) * 0.9;
            x += step * std::cos(angle);
            y += step * std::sin(angle);
            if(x < -leave || x > w + leave)
            {
                angle = 3.141592653589793 - angle;
                x     = x < -leave ? -leave : w + leave;
            }
            if(y < -leave || y > h + leave)
            {
                angle = -angle;
                y     = y < -leave ? -leave : h + leave;
            }
        }
    }

    const style styles[] = {
        {6.0, cap_round, join_round, join_miter_bevel, 4.0, 1.0},
        {0.3, cap_butt, join_miter, join_miter_bevel, 4.0, 1.0},
        {2.5, cap_square, join_bevel, join_miter, 4.0, 1.0},
        {11.0, cap_round, join_miter_bevel, join_miter_bevel, 1.5, 0.37},
        {4.0, cap_butt, join_round, join_round, 4.0, 2.5},
        {1.0, cap_square, join_miter, join_miter, 10.0, 1.0},
    };

    // Every sort of line the outline must get right: degenerate segments
    // (coincident points in the middle and at the end, a trailing run that
    // the end folds back), two and one vertices, several sub-paths,
    // non-finite and far vertices, curve commands, end_poly with and
    // without a close flag on a cut sub-path.
    std::vector<path_storage> awkward_lines()
    {
        std::vector<path_storage> lines(14);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        lines[0].move_to(10.25, 20.5);
        lines[0].line_to(110.75, 22.125);
        lines[0].line_to(60.5, 90.0);
        lines[0].line_to(200.0, 95.5);
        // Repeated points in the middle and at the end.
        lines[1].move_to(5.0, 5.0);
        lines[1].line_to(5.0, 5.0);
        lines[1].line_to(40.0, 7.0);
        lines[1].line_to(40.0, 7.0);
        lines[1].line_to(40.0, 7.0);
        lines[1].line_to(80.0, 50.0);
        lines[1].line_to(80.0, 50.0);
        // A run of points closer than 1e-14 at the end, alternating, that
        // the end folds into the last one.
        lines[2].move_to(1.0, 1.0);
        lines[2].line_to(30.0, 4.0);
        lines[2].line_to(60.0, 40.0);
        lines[2].line_to(0.0, 0.0);
        lines[2].line_to(1.2e-14, 0.0);
        lines[2].line_to(0.0, 0.0);
        lines[2].line_to(1.2e-14, 0.0);
        lines[2].line_to(0.6e-14, 0.0);
        // Two vertices; one vertex; two coincident ones.
        lines[3].move_to(3.0, 4.0);
        lines[3].line_to(50.0, 70.0);
        lines[4].move_to(3.0, 4.0);
        lines[5].move_to(3.0, 4.0);
        lines[5].line_to(3.0, 4.0);
        // Several sub-paths, one of them ended by end_poly.
        lines[6].move_to(10.0, 10.0);
        lines[6].line_to(20.0, 30.0);
        lines[6].line_to(35.0, 12.0);
        lines[6].end_poly(0);
        lines[6].move_to(100.0, 100.0);
        lines[6].line_to(130.0, 140.0);
        lines[6].move_to(200.0, 10.0);
        lines[6].line_to(210.0, 10.0);
        lines[6].line_to(220.0, 30.0);
        // Non-finite vertices cut it.
        lines[7].move_to(nan, 1.0);
        lines[7].line_to(10.0, 10.0);
        lines[7].line_to(40.0, 20.0);
        lines[7].line_to(inf, 5.0);
        lines[7].line_to(50.0, 50.0);
        lines[7].line_to(80.0, 60.0);
        lines[7].line_to(90.0, 10.0);
        lines[7].line_to(nan, nan);
        // A cut loop: its last piece runs on to the start.
        lines[8].move_to(10.0, 10.0);
        lines[8].line_to(60.0, 12.0);
        lines[8].line_to(inf, 0.0);
        lines[8].line_to(70.0, 70.0);
        lines[8].line_to(15.0, 60.0);
        lines[8].end_poly(flag_close);
        // Far vertices and one beyond the stroker's limit.
        lines[9].move_to(-3e9, 150.0);
        lines[9].line_to(200.0, 180.0);
        lines[9].line_to(400.0, 2e12);
        lines[9].line_to(1e300, 1e300);
        lines[9].line_to(300.0, 50.0);
        lines[9].line_to(310.0, 60.0);
        // Curve commands are polyline vertices.
        lines[10].move_to(0.0, 0.0);
        lines[10].curve3(50.0, 80.0, 100.0, 0.0);
        lines[10].curve4(120.0, 30.0, 140.0, -30.0, 160.0, 0.0);
        // A straight run and a reversal (parallel offsets).
        lines[11].move_to(0.0, 0.0);
        lines[11].line_to(10.0, 0.0);
        lines[11].line_to(20.0, 0.0);
        lines[11].line_to(5.0, 0.0);
        lines[11].line_to(5.0, 30.0);
        // A start that is not a move_to.
        lines[12].line_to(7.0, 9.0);
        lines[12].line_to(70.0, 19.0);
        lines[12].line_to(75.0, 60.0);
        // A longer run of that kind after a longer line: more vertices
        // than are joined at a time wait for the end.
        for(int i = 0; i < 40; ++i)
            lines[13].add_vertex(3.0 * (40 - i), 2.0 * (i % 3), i ? cmd_line_to : cmd_move_to);
        for(int i = 0; i < 41; ++i) lines[13].line_to((i % 2) * 1.2e-14, 0.0);
        lines[13].line_to(0.6e-14, 0.0);
        return lines;
    }

    struct picture
    {
        static constexpr unsigned width = 331, height = 197; // asymmetric, odd
        std::vector<unsigned char> pixels = std::vector<unsigned char>(width * height * 3, 255);
    };

    typedef pixel_formats_rgb<blender_rgb<rgba8, order_bgr>> pixfmt;

    // Renders what add draws into ras, as the demo renders its stroke.
    template <class Add> picture render(rasterizer& ras, Add add)
    {
        picture pic;
        row_ptr_cache<unsigned char> rbuf(pic.pixels.data(), picture::width, picture::height,
                                          int(picture::width * 3));
        pixfmt pf(rbuf);
        renderer_base<pixfmt> rb(pf);
        renderer_scanline_aa_solid<renderer_base<pixfmt>> ren(rb);
        scanline_p<unsigned char, short> sl;
        ras.clip_box(rb.clip_x1(), rb.clip_y1(), rb.clip_x2() + 1, rb.clip_y2() + 1);
        add();
        ren.color(rgba8(204, 0, 0, 102));
        render_scanlines(ras, sl, ren);
        return pic;
    }

    // Counts the jumps that took effect.
    struct counting_pen
    {
        rasterizer* ras;
        unsigned taken = 0, refused = 0;
        bool jump_to(double x, double y)
        {
            const bool ok = ras->jump_to(x, y);
            (ok ? taken : refused) += 1;
            return ok;
        }
    };

    unsigned differing_bytes(const picture& a, const picture& b)
    {
        unsigned n = 0;
        for(size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
        return n;
    }
}

TEST(StrokeOnePass, WithoutAPenTheOutlineIsTheTwoSidedStrokes)
{
    std::vector<path_storage> lines = awkward_lines();
    path_storage wandering, long_one;
    wander(wandering, 300, 400, 300, 3.0, 40.0, 7);
    wander(long_one, 5000, 300, 200, 0.7, 0.0, 11);
    lines.push_back(wandering);
    lines.push_back(long_one);
    for(size_t l = 0; l < lines.size(); ++l)
        for(const style& st : styles)
        {
            two_sided reference(lines[l]);
            apply(reference.vertex_generator(), st);
            conv_stroke_one_pass<path_storage> one_pass(lines[l]);
            apply(one_pass, st);
            const std::vector<vertex_record> expected = drain(reference);
            EXPECT_TRUE(same_outline(drain(one_pass), expected))
                << "line " << l << ", width " << st.width << ", cap " << st.cap << ", join " << st.join;
            // A second pass over the kept buffers gives the same.
            EXPECT_TRUE(same_outline(drain(one_pass), expected)) << "again: line " << l;
        }
}

// The pen's jumps change the order of the edges, never an edge: the
// rasterizer takes them only for a long shape in the window-sized
// accumulator, so the picture is the two-sided stroke's.
TEST(StrokeOnePass, WithTheRasterizerAsPenThePictureIsTheTwoSidedStrokes)
{
    struct line_case
    {
        unsigned vertices;
        double step, leave;
        std::uint32_t seed;
    };
    // Lines shorter and longer than a chunk and than the rasterizer's
    // collection; inside the box, leaving it by a little and by far.
    const line_case cases[] = {
        {40, 2.0, 0.0, 1},      {3000, 1.3, 0.0, 2},    {40000, 0.9, 0.0, 3},   {40000, 1.1, 12.0, 4},
        {30000, 1.7, 400.0, 5}, {150000, 0.25, 0.0, 6}, {120000, 0.7, 30.0, 8},
    };
    rasterizer ras;
    for(const line_case& c : cases)
    {
        path_storage line;
        wander(line, c.vertices, picture::width, picture::height, c.step, c.leave, c.seed);
        for(const style& st : styles)
        {
            two_sided reference(line);
            apply(reference.vertex_generator(), st);
            const picture expected = render(ras, [&] { ras.add_path(reference); });

            conv_stroke_one_pass<path_storage, counting_pen> one_pass(line);
            apply(one_pass, st);
            counting_pen pen{&ras};
            one_pass.pen(&pen);
            const picture got = render(ras, [&] { ras.add_path(one_pass); });
            EXPECT_EQ(differing_bytes(got, expected), 0u)
                << c.vertices << " vertices, seed " << c.seed << ", width " << st.width << ", jumps "
                << pen.taken;
            // The long lines inside the box are handed out in chunks.
            if(c.vertices >= 150000) { EXPECT_GT(pen.taken, 10u) << c.seed; }
        }
    }
}

// Far vertices, cuts and sub-paths with a pen: each piece is its own
// contour, and a jump never crosses from one to the next.
TEST(StrokeOnePass, AwkwardLinesAfterALongOneGiveTheTwoSidedPicture)
{
    rasterizer ras;
    path_storage line;
    wander(line, 50000, picture::width, picture::height, 0.8, 0.0, 9);
    const std::vector<path_storage> awkward = awkward_lines();
    for(const path_storage& extra : awkward)
    {
        path_storage both = line;
        for(unsigned i = 0; i < extra.size(); ++i)
        {
            double x, y;
            const unsigned cmd = extra.vertex_at(i, &x, &y);
            both.add_vertex(x, y, cmd);
        }
        for(const style& st : styles)
        {
            two_sided reference(both);
            apply(reference.vertex_generator(), st);
            const picture expected = render(ras, [&] { ras.add_path(reference); });
            conv_stroke_one_pass<path_storage, rasterizer> one_pass(both);
            apply(one_pass, st);
            one_pass.pen(&ras);
            const picture got = render(ras, [&] { ras.add_path(one_pass); });
            EXPECT_EQ(differing_bytes(got, expected), 0u) << "width " << st.width;
        }
    }
}

// The demo's frame: a shape rendered, then the long stroke in the same
// rasterizer (whose first contour after a render starts without the cut of
// far edges), its jumps taken.
TEST(StrokeOnePass, AStrokeAfterAnotherShapesRenderGivesTheTwoSidedPicture)
{
    path_storage line;
    wander(line, 80000, picture::width, picture::height, 0.6, 0.0, 17);
    auto frame = [&line](auto& stroke, rasterizer& ras)
    {
        picture pic;
        row_ptr_cache<unsigned char> rbuf(pic.pixels.data(), picture::width, picture::height,
                                          int(picture::width * 3));
        pixfmt pf(rbuf);
        renderer_base<pixfmt> rb(pf);
        renderer_scanline_aa_solid<renderer_base<pixfmt>> ren(rb);
        scanline_p<unsigned char, short> sl;
        ras.clip_box(rb.clip_x1(), rb.clip_y1(), rb.clip_x2() + 1, rb.clip_y2() + 1);
        ras.add_vertex(20.5, 10.25, cmd_move_to);
        ras.add_vertex(300.75, 40.5, cmd_line_to);
        ras.add_vertex(120.125, 180.0, cmd_line_to);
        ren.color(rgba8(0, 128, 179, 255));
        render_scanlines(ras, sl, ren);
        ras.add_path(stroke);
        ren.color(rgba8(204, 0, 0, 102));
        render_scanlines(ras, sl, ren);
        return pic;
    };
    rasterizer ras;
    two_sided reference(line);
    apply(reference.vertex_generator(), styles[0]);
    const picture expected = frame(reference, ras);
    conv_stroke_one_pass<path_storage, counting_pen> one_pass(line);
    apply(one_pass, styles[0]);
    counting_pen pen{&ras};
    one_pass.pen(&pen);
    const picture got = frame(one_pass, ras);
    EXPECT_EQ(differing_bytes(got, expected), 0u);
    EXPECT_GT(pen.taken, 10u);
}

// What the converter holds stays the same for a line ten times as long
// when the pen takes the jumps; without them it holds the left side.
TEST(StrokeOnePass, HeldMemoryIsBoundedWithThePen)
{
    rasterizer ras;
    std::size_t held[2][2]    = {};
    const unsigned lengths[2] = {60000, 600000};
    for(int l = 0; l < 2; ++l)
    {
        path_storage line;
        wander(line, lengths[l], picture::width, picture::height, 0.6, 0.0, 21);
        conv_stroke_one_pass<path_storage, rasterizer> with_pen(line);
        with_pen.width(6.0);
        with_pen.line_join(join_round);
        with_pen.line_cap(cap_round);
        with_pen.pen(&ras);
        render(ras, [&] { ras.add_path(with_pen); });
        held[l][0] = with_pen.held_bytes();
        conv_stroke_one_pass<path_storage, rasterizer> no_pen(line);
        no_pen.width(6.0);
        no_pen.line_join(join_round);
        no_pen.line_cap(cap_round);
        render(ras, [&] { ras.add_path(no_pen); });
        held[l][1] = no_pen.held_bytes();
    }
    EXPECT_EQ(held[1][0], held[0][0]);
    EXPECT_LT(held[1][0], std::size_t(4) << 20);
    // Without the jumps the left side is held: about 16 bytes a vertex.
    EXPECT_GT(held[1][1], std::size_t(lengths[1]) * 8);
}

// The rasterizer's jump: refused where it could change a pixel, and a
// refused jump changes nothing.
TEST(RasterizerJump, TakenOnlyInsideTheClipBoxForALongShapeInTheWindowAccumulator)
{
    rasterizer ras;
    // No clip box.
    ras.reset_clipping();
    ras.add_vertex(10.0, 10.0, cmd_move_to);
    ras.add_vertex(20.0, 10.0, cmd_line_to);
    EXPECT_FALSE(ras.jump_to(15.0, 15.0));

    // A short shape (collected, not in the window accumulator).
    ras.clip_box(0, 0, 100, 80);
    ras.add_vertex(10.0, 10.0, cmd_move_to);
    ras.add_vertex(20.0, 10.0, cmd_line_to);
    EXPECT_FALSE(ras.jump_to(15.0, 15.0));

    // A long one: a zig-zag of 70,000 vertices.
    auto zigzag = [&ras](unsigned n)
    {
        ras.add_vertex(5.0, 5.0, cmd_move_to);
        for(unsigned i = 1; i < n; ++i) ras.add_vertex(5.0 + (i % 2) * 60.25, 5.0 + i * 0.001, cmd_line_to);
    };
    zigzag(70000);
    EXPECT_TRUE(ras.jump_to(30.5, 40.25));
    EXPECT_FALSE(ras.jump_to(-1.0, 40.0)) << "outside the clip box";
    EXPECT_FALSE(ras.jump_to(30.0, 80.5)) << "outside the clip box";
    EXPECT_FALSE(ras.jump_to(std::numeric_limits<double>::quiet_NaN(), 3.0));
    EXPECT_TRUE(ras.jump_to(99.9, 79.9)) << "inside, by the right and top edges";
}

// A refused jump leaves the shape as it was: the picture of the shape with
// the refused calls equals the picture without them.
TEST(RasterizerJump, ARefusedJumpChangesNothing)
{
    rasterizer ras;
    auto shape = [&ras](bool try_jumps)
    {
        ras.add_vertex(5.0, 5.0, cmd_move_to);
        for(unsigned i = 1; i < 1000; ++i)
        {
            ras.add_vertex(5.0 + (i % 7) * 30.125, 5.0 + i * 0.15, cmd_line_to);
            if(try_jumps && i % 100 == 0) { EXPECT_FALSE(ras.jump_to(200.0, 100.0)); }
        }
        ras.add_vertex(400.0, 150.0, cmd_line_to); // outside the box
        if(try_jumps) { EXPECT_FALSE(ras.jump_to(400.0, 150.0)); }
    };
    const picture plain = render(ras, [&] { shape(false); });
    const picture tried = render(ras, [&] { shape(true); });
    EXPECT_EQ(differing_bytes(plain, tried), 0u);
}

// After a jump the clip starts from the jump's point: an edge from there to
// a point outside the box is clipped as the same edge after a line_to. The
// shape's edges are the same in both orders, E -> P, P -> Q, Q -> R and
// the closing R -> start; only their order differs.
TEST(RasterizerJump, TheClipContinuesFromTheJumpsPoint)
{
    rasterizer ras;
    auto zigzag = [&ras]
    {
        ras.add_vertex(5.0, 5.0, cmd_move_to);
        for(unsigned i = 1; i < 70000; ++i)
            ras.add_vertex(5.0 + (i % 2) * 60.25, 5.0 + i * 0.001, cmd_line_to);
    };
    const double ex = 5.0 + 60.25, ey = 5.0 + 69999 * 0.001; // the zigzag's end E
    const picture in_order  = render(ras,
                                     [&]
                                     {
                                        zigzag();
                                        ras.add_vertex(50.5, 60.25, cmd_line_to);  // P
                                        ras.add_vertex(500.0, 20.75, cmd_line_to); // Q, right of the box
                                        ras.add_vertex(30.125, 10.5, cmd_line_to); // R
                                    });
    const picture reordered = render(ras,
                                     [&]
                                     {
                                         zigzag();
                                         EXPECT_TRUE(ras.jump_to(50.5, 60.25));
                                         ras.add_vertex(500.0, 20.75, cmd_line_to);
                                         ras.add_vertex(30.125, 10.5, cmd_line_to);
                                         EXPECT_TRUE(ras.jump_to(ex, ey));
                                         ras.add_vertex(50.5, 60.25, cmd_line_to);
                                         EXPECT_TRUE(ras.jump_to(30.125, 10.5));
                                     });
    EXPECT_EQ(differing_bytes(in_order, reordered), 0u);
}
