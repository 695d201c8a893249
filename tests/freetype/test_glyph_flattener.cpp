// The glyph flattener: the number of equal steps of a quadratic measured
// against the curve's distance from its polyline (sampled densely in double
// precision, both ways), and add_glyph_outline against conv_curve followed
// by add_path: the same commands, the cubics' very points, the quadratics'
// points on their curves, and no more segments than conv_curve over a
// paragraph of DejaVu Sans (within 0.2 %).
#include "font_test_util.h"

#include "tuk_conv_curve.h"
#include "tuk_glyph_flattener.h"
#include "tuk_text_line.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    struct point
    {
        double x, y;
    };

    point quadratic_at(const point* p, double t)
    {
        const double u = 1.0 - t;
        return {u * u * p[0].x + 2.0 * u * t * p[1].x + t * t * p[2].x,
                u * u * p[0].y + 2.0 * u * t * p[1].y + t * t * p[2].y};
    }

    double segment_distance(point q, point a, point b)
    {
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        double t = len2 > 0.0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0.0;
        t        = std::min(1.0, std::max(0.0, t));
        return std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy));
    }

    // The distance, both ways, between the quadratic and its polyline of n
    // equal parameter steps: every curve point from the polyline, every
    // polyline point from the curve. The curve is sampled densely: from the
    // polyline its samples are measured exactly (the largest distance, a
    // smooth function, lies between two samples only by a second-order
    // amount), while a polyline point's distance from the samples may
    // exceed its distance from the curve by half their spacing, which is
    // taken off.
    double polyline_distance(const point* p, unsigned n)
    {
        const unsigned fine = 400;
        std::vector<point> curve;
        for(unsigned i = 0; i <= n * fine; ++i) curve.push_back(quadratic_at(p, double(i) / (n * fine)));
        std::vector<point> poly;
        for(unsigned k = 0; k <= n; ++k) poly.push_back(quadratic_at(p, double(k) / n));
        double worst = 0.0, spacing = 0.0;
        for(size_t i = 1; i < curve.size(); ++i)
            spacing = std::max(spacing, std::hypot(curve[i].x - curve[i - 1].x, curve[i].y - curve[i - 1].y));
        // Near points lie in the same step or the next ones: the curve's
        // steps are searched one step either side.
        for(size_t i = 0; i < curve.size(); ++i)
        {
            const unsigned step = std::min(n - 1, unsigned(i / fine));
            double d            = 1e300;
            for(unsigned k = step > 0 ? step - 1 : 0; k <= std::min(n - 1, step + 1); ++k)
                d = std::min(d, segment_distance(curve[i], poly[k], poly[k + 1]));
            worst = std::max(worst, d);
        }
        for(unsigned k = 0; k < n; ++k)
            for(unsigned j = 0; j <= 64; ++j)
            {
                const double s     = j / 64.0;
                const point q      = {poly[k].x + s * (poly[k + 1].x - poly[k].x),
                                      poly[k].y + s * (poly[k + 1].y - poly[k].y)};
                double d           = 1e300;
                const size_t first = k > 0 ? size_t(k - 1) * fine : 0;
                const size_t last  = std::min(curve.size(), size_t(k + 2) * fine + 1);
                for(size_t i = first; i < last; ++i)
                    d = std::min(d, std::hypot(q.x - curve[i].x, q.y - curve[i].y));
                worst = std::max(worst, d - spacing / 2);
            }
        return worst;
    }

    unsigned steps(const point* p, double scale)
    {
        return tuk::quadratic_steps(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, scale);
    }

    // Quadratics of glyph size, none symmetric about its chord's normal
    // except the parabolas marked so, a few with the control near an end.
    struct quadratic_case
    {
        point p[3];
        bool symmetric; // a parabola symmetric about its axis: its bound is tight
    };
    const quadratic_case quadratics[] = {
        {{{0.0, 0.0}, {3.0, 1.25}, {6.0, 0.0}}, true},      {{{1.5, 2.0}, {4.5, 9.0}, {7.5, 2.0}}, true},
        {{{0.0, 0.0}, {5.0, 0.0}, {5.0, 7.0}}, false},    // a quarter turn, the tangent turns 90 degrees
        {{{0.25, 0.5}, {0.5, 0.625}, {9.0, 3.0}}, false}, // control near the start: uneven speed
        {{{2.0, 3.0}, {11.0, 4.0}, {11.5, 4.1}}, false},  // control near the end
        {{{0.0, 0.0}, {8.0, 6.0}, {1.0, 0.5}}, false},    // turns back on itself
        {{{10.0, 1.0}, {-3.0, 4.0}, {10.0, 7.0}}, false}, // a sharp turn round its control
        {{{0.0, 0.0}, {2.0, 1.0}, {4.0, 2.0}}, false},    // straight, control in the middle
        {{{0.0, 0.0}, {4.5, 2.25}, {4.0, 2.0}}, false},   // straight, running past its end and back
        {{{0.0, 0.0}, {1.0, 3.0}, {9.0, 5.0}}, false},    // slowest at the start
        {{{0.0, 0.0}, {10.0, 0.0}, {10.1, 10.0}}, false}, // slowest in the middle, 40 % slower than at the ends
        {{{0.0, 0.0}, {11.02, 2.3}, {10.86, 9.91}}, false}, // slowest just after a step's middle
        {{{0.0, 0.0}, {3.54, 2.2}, {5.3, 0.74}}, false},
    };

    TEST(QuadraticSteps, KeepEveryCurveWithinTheToleranceOfItsPolyline)
    {
        for(double scale : {1.0, 4.0, 32.0, 128.0})
            for(const quadratic_case& c : quadratics)
            {
                const unsigned n = steps(c.p, scale);
                ASSERT_GE(n, 1u);
                const double distance = polyline_distance(c.p, n);
                EXPECT_LE(distance, 0.25 / scale * (1 + 1e-9))
                    << "scale " << scale << ", curve from (" << c.p[0].x << ", " << c.p[0].y << "), " << n
                    << " steps";
            }
    }

    TEST(QuadraticSteps, TakeNoMoreStepsThanTheCurveNeeds)
    {
        for(double scale : {4.0, 32.0, 128.0})
            for(const quadratic_case& c : quadratics)
            {
                const unsigned n = steps(c.p, scale);
                // Never more than the bound of the second difference alone.
                const double ax = c.p[0].x - 2 * c.p[1].x + c.p[2].x, ay = c.p[0].y - 2 * c.p[1].y + c.p[2].y;
                EXPECT_LE(n, std::max(1u, unsigned(std::ceil(std::sqrt(std::hypot(ax, ay) * scale)))));
                // The symmetric parabolas are as far from one step fewer as
                // the bound says: one step fewer leaves the tolerance.
                if(c.symmetric && n > 1)
                {
                    EXPECT_GT(polyline_distance(c.p, n - 1), 0.25 / scale)
                        << "scale " << scale << ", " << n << " steps";
                }
            }
        // A straight curve is one segment, however its speed varies.
        EXPECT_EQ(steps(quadratics[7].p, 128.0), 1u);
        // Uneven speed: far fewer steps than the second difference asks for.
        const point* uneven = quadratics[3].p;
        const double ax     = uneven[0].x - 2 * uneven[1].x + uneven[2].x,
                     ay     = uneven[0].y - 2 * uneven[1].y + uneven[2].y;
        EXPECT_LT(2 * steps(uneven, 128.0), unsigned(std::ceil(std::sqrt(std::hypot(ax, ay) * 128.0))));
    }

    TEST(QuadraticSteps, BoundedForAnyInput)
    {
        const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
        EXPECT_EQ(tuk::quadratic_steps(0, 0, 1e300, -1e300, 0, 1, 128.0), tuk::max_quadratic_steps);
        EXPECT_EQ(tuk::quadratic_steps(0, 0, nan, 1, 2, 0, 128.0), tuk::max_quadratic_steps);
        EXPECT_EQ(tuk::quadratic_steps(0, 0, 1, inf, 2, 0, 128.0), tuk::max_quadratic_steps);
        EXPECT_EQ(tuk::quadratic_steps(0, 0, 1, 1, 2, 0, nan), tuk::max_quadratic_steps);
        EXPECT_EQ(tuk::quadratic_steps(0, 0, 1, 1, 2, 0, 0.0), 1u);
        EXPECT_EQ(tuk::quadratic_steps(3, 4, 3, 4, 3, 4, 128.0), 1u); // a point
    }

    // A rasterizer's front as the flattener drives it: the vertices it gets.
    struct vertex_log
    {
        struct entry
        {
            double x, y;
            unsigned cmd;
        };
        std::vector<entry> entries;
        void add_vertex(double x, double y, unsigned cmd) { entries.push_back({x, y, cmd}); }
    };

    // A path moved by (dx, dy) through conv_curve, as the rasterizer would read it.
    class moved_path
    {
    public:
        moved_path(const tuk::path_storage& path, double dx, double dy) : m_path(&path), m_dx(dx), m_dy(dy) {}
        void rewind(unsigned) { m_index = 0; }
        unsigned vertex(double* x, double* y)
        {
            const unsigned cmd = m_path->vertex_at(m_index, x, y);
            if(tuk::is_stop_cmd(cmd)) return cmd;
            ++m_index;
            *x += m_dx;
            *y += m_dy;
            return cmd;
        }

    private:
        const tuk::path_storage* m_path;
        double m_dx, m_dy;
        unsigned m_index = 0;
    };

    vertex_log through_conv_curve(const tuk::path_storage& path, double dx, double dy, double scale)
    {
        moved_path moved(path, dx, dy);
        tuk::conv_curve<moved_path> curves(moved);
        curves.approximation_scale(scale);
        vertex_log log;
        curves.rewind(0);
        double x, y;
        unsigned cmd;
        while(!tuk::is_stop_cmd(cmd = curves.vertex(&x, &y))) log.add_vertex(x, y, cmd);
        return log;
    }

    vertex_log through_flattener(const tuk::path_storage& path, double dx, double dy, double scale)
    {
        vertex_log log;
        tuk::add_glyph_outline(log, path, dx, dy, scale);
        return log;
    }

    void expect_same(const vertex_log& mine, const vertex_log& theirs)
    {
        ASSERT_EQ(mine.entries.size(), theirs.entries.size());
        for(size_t i = 0; i < mine.entries.size(); ++i)
        {
            EXPECT_EQ(mine.entries[i].cmd, theirs.entries[i].cmd) << "vertex " << i;
            EXPECT_EQ(mine.entries[i].x, theirs.entries[i].x) << "vertex " << i;
            EXPECT_EQ(mine.entries[i].y, theirs.entries[i].y) << "vertex " << i;
        }
    }

    TEST(AddGlyphOutline, CubicsLinesAndBrokenRunsAsConvCurveGivesThem)
    {
        tuk::path_storage path;
        path.move_to(1.0, 2.0);
        path.curve4(9.0, -3.0, 14.0, 12.0, 3.0, 8.5);
        path.line_to(0.5, 6.0);
        path.end_poly(tuk::flag_close);
        // A cubic right after the close starts from the contour's start.
        path.curve4(4.0, 0.0, 6.0, 1.0, 7.0, 3.0);
        path.end_poly(tuk::flag_close);
        // Runs cut short by another command, and a curve with no current point.
        path.add_vertex(20.0, 21.0, tuk::cmd_move_to);
        path.add_vertex(25.0, 22.0, tuk::cmd_curve3);
        path.add_vertex(26.0, 30.0, tuk::cmd_line_to);
        path.add_vertex(27.0, 31.0, tuk::cmd_curve4);
        path.add_vertex(28.0, 33.0, tuk::cmd_curve4);
        path.add_vertex(22.0, 34.0, tuk::cmd_line_to);
        path.end_poly(tuk::flag_close);
        path.add_vertex(0.0, 0.0, tuk::cmd_stop);
        path.add_vertex(40.0, 41.0, tuk::cmd_curve3);
        path.add_vertex(42.0, 41.5, tuk::cmd_line_to);
        for(double scale : {1.0, 128.0})
            expect_same(through_flattener(path, 3.25, -7.5, scale),
                        through_conv_curve(path, 3.25, -7.5, scale));
    }

    TEST(AddGlyphOutline, QuadraticsOnTheirCurvesWithTheirEndsExact)
    {
        // Two contours of quadratics, the second after a close starting
        // from its own move_to, then a quadratic right after a close.
        tuk::path_storage path;
        path.move_to(0.5, 1.0);
        path.curve3(6.0, -2.0, 9.0, 4.0);
        path.curve3(8.0, 9.5, 2.0, 7.0);
        path.end_poly(tuk::flag_close);
        path.move_to(20.0, 1.0);
        path.line_to(25.0, 1.0);
        path.curve3(27.0, 6.0, 21.0, 5.0);
        path.end_poly(tuk::flag_close);
        path.curve3(24.0, -4.0, 30.0, 0.0);
        path.end_poly(tuk::flag_close);
        const double dx = 3.25, dy = -7.5, scale = 128.0;
        const vertex_log mine   = through_flattener(path, dx, dy, scale);
        const vertex_log theirs = through_conv_curve(path, dx, dy, scale);
        // The commands are conv_curve's, runs of line_to taken as one.
        std::vector<unsigned> mine_cmds, their_cmds;
        for(const vertex_log* log : {&mine, &theirs})
        {
            std::vector<unsigned>& cmds = log == &mine ? mine_cmds : their_cmds;
            for(const auto& e : log->entries)
                if(cmds.empty() || e.cmd != tuk::cmd_line_to || cmds.back() != tuk::cmd_line_to)
                    cmds.push_back(e.cmd);
        }
        EXPECT_EQ(mine_cmds, their_cmds);
        // Every point lies on one of the path's curves or is a vertex of the
        // path, and the curves' end points come out exactly.
        const point curves[][3] = {{{0.5, 1.0}, {6.0, -2.0}, {9.0, 4.0}},
                                   {{9.0, 4.0}, {8.0, 9.5}, {2.0, 7.0}},
                                   {{25.0, 1.0}, {27.0, 6.0}, {21.0, 5.0}},
                                   {{20.0, 1.0}, {24.0, -4.0}, {30.0, 0.0}}};
        for(const point end : {point{9.0, 4.0}, point{2.0, 7.0}, point{21.0, 5.0}, point{30.0, 0.0}})
        {
            bool found = false;
            for(const auto& e : mine.entries) found = found || (e.x == end.x + dx && e.y == end.y + dy);
            EXPECT_TRUE(found) << "the end point (" << end.x << ", " << end.y << ")";
        }
        for(const auto& e : mine.entries)
        {
            if(!tuk::is_vertex_cmd(e.cmd)) continue;
            double nearest = 1e300;
            for(const auto& c : curves)
                for(unsigned i = 0; i <= 20000; ++i)
                {
                    const point q = quadratic_at(c, i / 20000.0);
                    nearest       = std::min(nearest, std::hypot(e.x - dx - q.x, e.y - dy - q.y));
                }
            EXPECT_LT(nearest, 1e-3) << "(" << e.x << ", " << e.y << ") is on no curve";
        }
        // The first point after the start: the curve at 1/n, not the control point.
        ASSERT_GE(mine.entries.size(), 3u);
        EXPECT_EQ(mine.entries[0].cmd, unsigned(tuk::cmd_move_to));
        EXPECT_NE(mine.entries[1].x, 6.0 + dx);
    }

    TEST(AddGlyphOutline, NoMoreSegmentsThanConvCurveOverAParagraph)
    {
        TUK_REQUIRE_TEST_FONT();
        tuk::font_face face;
        ASSERT_TRUE(face.open(tuk_test::test_font_path())) << face.error();
        const char* text =
            "Quick zephyrs blow, vexing daft Jim; Sphinx of black quartz, judge my vow! 0123456789 "
            "(a+b)*[c/d]={e%f} & \"g\" @ #h $i? Fran\xC3\xA7ois \xC3\xA9tait s\xC3\xBBr";
        for(double size : {9.0, 16.0, 48.0})
        {
            ASSERT_TRUE(face.pixel_size(size));
            tuk::glyph_cache cache(face);
            tuk::text_line line;
            line.layout(cache, text, 3.0, 40.0 + 21.0 / 64);
            size_t mine = 0, theirs = 0;
            for(const tuk::positioned_glyph& g : line)
            {
                const tuk::cached_glyph* cg = cache.glyph(g.glyph);
                ASSERT_TRUE(cg);
                mine += through_flattener(cg->outline, g.x, g.y, 128.0).entries.size();
                theirs += through_conv_curve(cg->outline, g.x, g.y, 128.0).entries.size();
            }
            std::printf("  %g px: %zu vertices, conv_curve %zu\n", size, mine, theirs);
            // conv_curve halves long curves and measures each half's steps
            // on their own, which saves a few segments more at large sizes.
            EXPECT_LE(mine, theirs + theirs / 500) << size << " px";
            EXPECT_GT(mine, theirs / 2) << size << " px";
        }
    }
}
