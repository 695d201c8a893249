// Dashes, the stroke converter and the shapes: dashed lengths and the
// places of dash ends computed independently (absolute positions along the
// path), closed paths, patterns longer than the path, zero-length dashes as
// dots; conv_stroke against the adaptor it stands for; filled ellipses and
// rounded rectangles against their exact areas.
#include "tuk_conv_dash.h"
#include "tuk_conv_stroke.h"
#include "tuk_ellipse.h"
#include "tuk_path_storage.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_rounded_rect.h"

#include "raster_recorder.h"
#include "vertex_drain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace tuk;

namespace
{
    using tuk::pi;
    using tuk_test::out_vertex;

    struct pt
    {
        double x, y;
    };

    // A dash as handed out: its vertices from the move_to on.
    typedef std::vector<pt> dash_type;

    // Splits a drained vertex stream into dashes: each move_to opens a new entry and each later
    // vertex joins the last one. An end_poly command is recorded as a failure, so a path that
    // comes through still closed has to be checked on its raw vertices, as
    // ClosedPathWithoutPatternStaysClosed does.
    std::vector<dash_type> dashes_of(const std::vector<out_vertex>& v)
    {
        std::vector<dash_type> out;
        for(const out_vertex& o : v)
        {
            if(is_move_to_cmd(o.cmd))
                out.push_back({{o.x, o.y}});
            else if(is_vertex_cmd(o.cmd))
            {
                EXPECT_FALSE(out.empty()) << "a line_to before any move_to";
                // EXPECT_FALSE records a failure and carries on, so this test is what keeps back()
                // from being called on an empty vector.
                if(!out.empty()) out.back().push_back({o.x, o.y});
            }
            else
                ADD_FAILURE() << "dashes carry no end_poly";
        }
        return out;
    }

    // Sums the segment lengths along the vertices, so a dash bent round a corner counts both legs.
    // A dot, whose two vertices coincide, gives 0, and so does a dash of fewer than two vertices.
    double polyline_length(const dash_type& d)
    {
        double sum = 0;
        for(size_t i = 1; i < d.size(); ++i) sum += std::hypot(d[i].x - d[i - 1].x, d[i].y - d[i - 1].y);
        return sum;
    }

    // The path's length and the point at distance s along it.
    struct walked_path
    {
        std::vector<pt> points; // closed paths repeat their first point at the end
        std::vector<double> at; // distance of each point from the start

        // Builds points and at in step, one distance for each point. The path must have at least
        // one point. The closed 10 by 10 square gets five points at 0, 10, 20, 30 and 40, so its
        // closing side is measured like the others.
        explicit walked_path(std::vector<pt> p, bool closed)
        {
            if(closed) p.push_back(p.front());
            points = p;
            at.push_back(0);
            for(size_t i = 1; i < p.size(); ++i)
                at.push_back(at.back() + std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y));
        }
        double length() const { return at.back(); }
        // Finds the segment that holds s and interpolates on it. It needs at least two points and
        // a segment of non-zero length, since it divides by that length. On the closed square, s =
        // 35 falls between at[3] = 30 and at[4] = 40, so t = 0.5 and the point is (0, 5).
        pt point(double s) const
        {
            // Starting at 1 keeps i - 1 valid for s = 0. The search stops at the last segment, so
            // an s that rounding has put just past the end is extrapolated along that segment and
            // does not run off the vectors.
            size_t i = 1;
            while(i + 1 < at.size() && at[i] < s) ++i;
            const double t = (s - at[i - 1]) / (at[i] - at[i - 1]);
            return {points[i - 1].x + t * (points[i].x - points[i - 1].x),
                    points[i - 1].y + t * (points[i].y - points[i - 1].y)};
        }
    };

    // The dashes' intervals along a path of length L, from absolute
    // positions: period k's dash j covers [k T + p_j - o, k T + p_j + d_j - o].
    std::vector<std::pair<double, double>> expected_intervals(const std::vector<double>& pattern,
                                                              double start, double length)
    {
        // The pattern must hold dash and gap in pairs and sum to more than zero: with a period of
        // zero the offset is NaN and the loop below would never reach its break.
        double period = 0;
        for(double v : pattern) period += v;
        double offset = std::fmod(start, period);
        // fmod keeps the sign of its first argument. For the pattern {7, 2, 1, 4.5} the period is
        // 14.5, and a start of -3 becomes an offset of 11.5, which lies in the last gap; the first
        // dash then begins at 14.5 - 11.5 = 3.
        if(offset < 0) offset += period;
        std::vector<std::pair<double, double>> out;
        // Counting from k = 0 is enough: the offset lies within one period, so the period before
        // this one ends at or before the start of the path.
        for(long k = 0;; ++k)
        {
            // Computed afresh from k, so rounding errors do not build up from one period to the
            // next.
            double base = k * period - offset;
            // Strictly greater, so that a period beginning exactly at the path's end is still
            // looked at; its first dash may be a dot there.
            if(base > length) break;
            for(size_t j = 0; j < pattern.size(); j += 2)
            {
                const double a = base, b = base + pattern[j];
                base += pattern[j] + pattern[j + 1];
                // Drops what lies wholly before or after the path. With {5, 3} started at 6.5 the
                // first dash covers [-6.5, -1.5] and goes; the next, [1.5, 6.5], is the first one
                // kept.
                if(b < 0 || a > length) continue;
                // A dash with length that would begin at the very end has nothing left to cover,
                // while a zero-length dash there is a dot and stays.
                if(a >= length && pattern[j] > 0) continue;
                // Clips to the path. With {0.3, 0.1} started at 0.05 on a length of 40, the first
                // dash [-0.05, 0.25] becomes [0, 0.25] and the last, [39.95, 40.25], becomes
                // [39.95, 40].
                out.push_back({std::max(a, 0.0), std::min(b, length)});
            }
        }
        return out;
    }

    // Closing is done with an end_poly flag and without repeating the first point, unlike
    // walked_path, which appends that point itself. Both therefore take the same list of points.
    // The list must not be empty.
    path_storage make_path(const std::vector<pt>& p, bool closed)
    {
        path_storage ps;
        ps.move_to(p[0].x, p[0].y);
        for(size_t i = 1; i < p.size(); ++i) ps.line_to(p[i].x, p[i].y);
        if(closed) ps.end_poly(flag_close);
        return ps;
    }

    // Adds up pixel coverage, with 255 counting as one whole pixel. The result is in square pixels
    // and carries the rounding of each edge pixel's coverage, which the tolerances of the callers
    // allow for.
    double filled_area(tuk_test::coverage_map map)
    {
        double area = 0;
        for(const auto& a : map.alpha) area += a.second / 255.0;
        return area;
    }

    // Each call uses a new rasterizer, so a source can be filled again after its settings change
    // without earlier coverage being added in.
    template <class Source> tuk_test::coverage_map fill(Source& s)
    {
        rasterizer_scanline_aa<1, 8> ras;
        ras.add_path(s);
        return tuk_test::sweep_to_map(ras);
    }
}

// Compares the number of dashes, both ends of each one and the total length with positions worked
// out without the dash generator. The ends alone would not be enough: a dash that cut across a
// corner would end in the right places but come out too short, which the total shows.
TEST(ConvDash, LengthsAndEndsMatchThePatternAlongThePath)
{
    struct dash_case
    {
        std::vector<pt> path;
        bool closed;
        std::vector<double> pattern; // dash, gap, dash, gap...
        double start;
    };
    const std::vector<pt> zigzag = {{3.5, 2.25}, {40.5, 2.25}, {40.5, 31}, {12, 48.75}, {70, 60}};
    const std::vector<pt> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const dash_case cases[]      = {
             {zigzag, false, {5, 3}, 0},
             {zigzag, false, {5, 3}, 6.5},        // starts in the gap
             {zigzag, false, {7, 2, 1, 4.5}, -3}, // two pairs, negative start
             {zigzag, false, {4, 4}, 1000.25},    // far beyond one period
             {zigzag, true, {9, 4}, 2},
             {square, true, {7, 7}, 0},        // the last dash runs over the closing corner
             {square, false, {100, 5}, 0},     // the pattern is longer than the path
             {square, true, {0.3, 0.1}, 0.05}, // many short dashes
    };
    for(const dash_case& c : cases)
    {
        path_storage ps = make_path(c.path, c.closed);
        conv_dash<path_storage> dash(ps);
        for(size_t j = 0; j < c.pattern.size(); j += 2) dash.add_dash(c.pattern[j], c.pattern[j + 1]);
        dash.dash_start(c.start);
        const std::vector<dash_type> got = dashes_of(tuk_test::drain(dash));
        const walked_path walk(c.path, c.closed);
        const auto want = expected_intervals(c.pattern, c.start, walk.length());
        // Has to be an ASSERT: the loop below indexes want by the positions in got, so a differing
        // count must end the test here.
        ASSERT_EQ(got.size(), want.size()) << "start " << c.start;
        double got_total = 0, want_total = 0;
        for(size_t i = 0; i < got.size(); ++i)
        {
            got_total += polyline_length(got[i]);
            want_total += want[i].second - want[i].first;
            const pt a = walk.point(want[i].first), b = walk.point(want[i].second);
            EXPECT_NEAR(got[i].front().x, a.x, 1e-9) << "dash " << i;
            EXPECT_NEAR(got[i].front().y, a.y, 1e-9) << "dash " << i;
            EXPECT_NEAR(got[i].back().x, b.x, 1e-9) << "dash " << i;
            EXPECT_NEAR(got[i].back().y, b.y, 1e-9) << "dash " << i;
        }
        EXPECT_NEAR(got_total, want_total, 1e-9 * want_total);
    }
}

TEST(ConvDash, ClosedSquareDashedAcrossItsClosingSegment)
{
    path_storage ps = make_path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    conv_dash<path_storage> dash(ps);
    dash.add_dash(7, 7);
    const std::vector<dash_type> d = dashes_of(tuk_test::drain(dash));
    // Dashes over [0, 7], [14, 21] and [28, 35]; the last from (2, 10)
    // round the corner (0, 10) down the closing side to (0, 5).
    ASSERT_EQ(d.size(), 3u);
    // Distance 28 is 8 along the third side, hence x = 2. The dash spends 2 of its 7 reaching the
    // corner and the other 5 on the closing side. The corner itself must appear as a vertex
    // between the two ends.
    ASSERT_EQ(d[2].size(), 3u);
    EXPECT_DOUBLE_EQ(d[2][0].x, 2);
    EXPECT_DOUBLE_EQ(d[2][0].y, 10);
    EXPECT_DOUBLE_EQ(d[2][1].x, 0);
    EXPECT_DOUBLE_EQ(d[2][1].y, 10);
    EXPECT_DOUBLE_EQ(d[2][2].x, 0);
    EXPECT_DOUBLE_EQ(d[2][2].y, 5);
}

// Checks only the total dashed length over many shapes, with open and closed paths in turn and
// starts on both sides of zero. The fixed seed makes a failing path number repeatable with the
// same standard library.
TEST(ConvDash, RandomPathsCoverThePatternsShare)
{
    std::mt19937 rng(2016);
    std::uniform_real_distribution<double> coord(-100, 100), len(0.0, 9.0);
    for(int i = 0; i < 30; ++i)
    {
        std::vector<pt> p;
        for(int k = 0; k < 12; ++k) p.push_back({coord(rng), coord(rng)});
        const bool closed           = i % 2 == 1;
        // The added constants keep the first dash longer than zero and the period at least 0.51,
        // so expected_intervals always has a positive period to divide by.
        std::vector<double> pattern = {len(rng) + 0.01, len(rng), len(rng), len(rng) + 0.5};
        const double start          = coord(rng);
        path_storage ps             = make_path(p, closed);
        conv_dash<path_storage> dash(ps);
        dash.add_dash(pattern[0], pattern[1]);
        dash.add_dash(pattern[2], pattern[3]);
        dash.dash_start(start);
        const std::vector<dash_type> got = dashes_of(tuk_test::drain(dash));
        const walked_path walk(p, closed);
        double got_total = 0, want_total = 0;
        for(const dash_type& d : got) got_total += polyline_length(d);
        for(const auto& w : expected_intervals(pattern, start, walk.length()))
            want_total += w.second - w.first;
        EXPECT_NEAR(got_total, want_total, 1e-9 * want_total) << "path " << i;
    }
}

TEST(ConvDash, ZeroLengthDashesAreDotsAndZeroPatternsAreIgnored)
{
    path_storage ps = make_path({{10.5, 20.25}, {30.5, 20.25}}, false);
    conv_dash<path_storage> dash(ps);
    dash.add_dash(0, 5);
    std::vector<dash_type> d = dashes_of(tuk_test::drain(dash));
    // Dots at 0, 5, 10, 15 and 20 along the line, the last at its end.
    ASSERT_EQ(d.size(), 5u);
    for(size_t i = 0; i < d.size(); ++i)
    {
        // A dot is handed out as a move_to and a line_to on the same point, which gives the
        // stroker a sub-path to put caps on.
        ASSERT_EQ(d[i].size(), 2u);
        EXPECT_DOUBLE_EQ(d[i][0].x, 10.5 + 5.0 * i);
        EXPECT_DOUBLE_EQ(d[i][1].x, d[i][0].x);
        EXPECT_DOUBLE_EQ(d[i][1].y, 20.25);
    }
    // Stroked with round caps: five discs of radius 2.
    conv_stroke<conv_dash<path_storage>> stroke(dash);
    stroke.width(4);
    stroke.line_cap(cap_round);
    // The dots are 5 apart and the discs 4 across, so they do not overlap and their areas simply
    // add up, to about 62.8. The tolerance per disc is a fixed 0.1 plus 0.03 for each unit of its
    // circumference, 2 * pi * 2, about 2.4 in all.
    EXPECT_NEAR(filled_area(fill(stroke)), 5 * pi * 4, 5 * (0.1 + 2 * pi * 2 * 0.03));
    stroke.line_cap(cap_butt);
    // Butt caps add nothing beyond the ends, so a stroke of zero length covers no area at all.
    EXPECT_EQ(filled_area(fill(stroke)), 0.0);
    stroke.line_cap(cap_square);
    // Square caps reach half the width to each side, which makes every dot a 4 by 4 square.
    EXPECT_NEAR(filled_area(fill(stroke)), 5 * 16.0, 5 * 0.1);

    // A pattern of zero total length: the path passes whole.
    conv_dash<path_storage> none(ps);
    none.add_dash(0, 0);
    d = dashes_of(tuk_test::drain(none));
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].size(), 2u);
    EXPECT_EQ(d[0][1].x, 30.5);
    // Negative and NaN lengths count as zero.
    none.add_dash(-3, std::numeric_limits<double>::quiet_NaN());
    // With those two counted as zero the pattern still totals zero, so the path again comes
    // through as one piece.
    EXPECT_EQ(dashes_of(tuk_test::drain(none)).size(), 1u);
    conv_dash<path_storage> negative(ps), zero(ps);
    negative.add_dash(5, 3);
    negative.add_dash(-2, 4);
    zero.add_dash(5, 3);
    zero.add_dash(0, 4);
    const std::vector<out_vertex> with_negative = tuk_test::drain(negative),
                                  with_zero     = tuk_test::drain(zero);
    ASSERT_EQ(with_negative.size(), with_zero.size());
    // Comparing x is enough because the path is horizontal. The pattern 5, 3, 0, 4 repeats every
    // 12: a dash over [0, 5], a dot at 8, a dash over [12, 17] and a dot at 20, the end of the
    // path.
    for(size_t i = 0; i < with_zero.size(); ++i) EXPECT_EQ(with_negative[i].x, with_zero[i].x);
}

TEST(ConvDash, ClosedPathWithoutPatternStaysClosed)
{
    path_storage ps = make_path({{0, 0}, {10, 0}, {10, 10}}, true);
    conv_dash<path_storage> dash(ps);
    const std::vector<out_vertex> v = tuk_test::drain(dash);
    // Three corners and the end_poly. The raw vertices are read here because dashes_of treats an
    // end_poly as a failure.
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(is_close_cmd(v[3].cmd));
}

// Tries inputs that could make the walk endless or its output enormous. A period of 2e-300 on a
// path of length 100 would ask for about 5e301 dashes, so the generator has to stop at
// max_dash_entries.
TEST(ConvDash, FinePatternsAreBounded)
{
    path_storage ps = make_path({{0, 0}, {100, 0}}, false);
    conv_dash<path_storage> dash(ps);
    dash.add_dash(1e-300, 1e-300);
    const std::vector<out_vertex> v = tuk_test::drain(dash, 0, 10000000);
    EXPECT_LE(v.size(), size_t(vcgen_dash::max_dash_entries) + 4);
    // The rest beyond the bound is one dash to the end.
    EXPECT_EQ(v.back().x, 100);
    // Segments too long to measure (their length overflows to infinity)
    // still end the walk: it moves on a segment or an entry every step.
    path_storage far = make_path({{-1e300, -1e300}, {1e300, 1e300}, {-1e300, 1e300}, {5, 5}}, true);
    conv_dash<path_storage> far_dash(far);
    far_dash.add_dash(3, 1.5);
    EXPECT_LT(tuk_test::drain(far_dash, 0, 10000000).size(), size_t(vcgen_dash::max_dash_entries) * 2 + 20);
    conv_dash<path_storage> huge(ps);
    huge.add_dash(std::numeric_limits<double>::infinity(), 1);
    const std::vector<dash_type> d = dashes_of(tuk_test::drain(huge));
    // An infinite dash outlasts any path, so a single dash must run to the end at x = 100.
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].back().x, 100);
}

// Gives the same path and settings to conv_stroke and to the plain adaptor, one through its own
// setters and the other through vertex_generator(). A setter that passed on a wrong value would
// show as a difference in the vertices. A new conv_stroke setting needs a line on both sides here.
TEST(ConvStroke, SameVerticesAsTheAdaptor)
{
    std::mt19937 rng(77);
    std::uniform_real_distribution<double> coord(-50, 50);
    for(int i = 0; i < 20; ++i)
    {
        path_storage ps;
        // The order in which the two arguments are evaluated is up to the compiler, but both
        // strokers are built on this one path, so the comparison does not depend on it.
        ps.move_to(coord(rng), coord(rng));
        for(int k = 0; k < 6; ++k) ps.line_to(coord(rng), coord(rng));
        if(i % 2) ps.end_poly(flag_close);
        conv_stroke<path_storage> mine(ps);
        conv_adaptor_vcgen<path_storage, vcgen_stroke> theirs(ps);
        const double w         = 1 + i * 0.7;
        // The remainders by 4 and by 3 repeat together only after 12 rounds, so the 20 rounds
        // cover each pairing of the four join values with the three cap values.
        const line_join_e join = line_join_e(i % 4);
        const line_cap_e cap   = line_cap_e(i % 3);
        mine.width(w);
        mine.line_join(join);
        mine.line_cap(cap);
        mine.inner_join(join_bevel);
        mine.miter_limit(2.5);
        mine.inner_miter_limit(1.2);
        mine.approximation_scale(1.5);
        mine.shorten(i * 0.1);
        vcgen_stroke& g = theirs.vertex_generator();
        g.width(w);
        g.line_join(join);
        g.line_cap(cap);
        g.inner_join(join_bevel);
        g.miter_limit(2.5);
        g.inner_miter_limit(1.2);
        g.approximation_scale(1.5);
        g.shorten(i * 0.1);
        EXPECT_EQ(mine.width(), w);
        EXPECT_EQ(mine.line_cap(), cap);
        const std::vector<out_vertex> a = tuk_test::drain(mine), b = tuk_test::drain(theirs);
        ASSERT_EQ(a.size(), b.size());
        for(size_t k = 0; k < a.size(); ++k)
        {
            // Exact equality is meant, even for the coordinates: the same calculation on the same
            // input has to give identical doubles, so no tolerance is needed.
            EXPECT_EQ(a[k].cmd, b[k].cmd);
            EXPECT_EQ(a[k].x, b[k].x);
            EXPECT_EQ(a[k].y, b[k].y);
        }
    }
}

// Covers two ways of writing a sub-path without length, a line_to onto its own start and a move_to
// closed at once, with a lone move_to between them that must leave no polygon.
TEST(ConvStroke, ZeroLengthSubPathsGetTheirCaps)
{
    path_storage ps;
    ps.move_to(7.5, 3.25);
    ps.line_to(7.5, 3.25);
    ps.move_to(40, 40); // a move_to alone draws nothing
    ps.move_to(20, 30);
    ps.end_poly(flag_close); // "M 20 30 Z"
    conv_stroke<path_storage> stroke(ps);
    stroke.width(6);
    stroke.line_cap(cap_round);
    std::vector<out_vertex> v = tuk_test::drain(stroke);
    unsigned polygons         = 0;
    for(const out_vertex& o : v)
    {
        if(is_end_poly_cmd(o.cmd))
        {
            ++polygons;
            continue;
        }
        // The two dots are about 29 apart and their caps have radius 3, so a distance below 4
        // tells safely which dot a vertex belongs to.
        const bool first = std::hypot(o.x - 7.5, o.y - 3.25) < 4;
        const double r   = first ? std::hypot(o.x - 7.5, o.y - 3.25) : std::hypot(o.x - 20, o.y - 30);
        EXPECT_NEAR(r, 3.0, 1e-12);
    }
    EXPECT_EQ(polygons, 2u);
    stroke.line_cap(cap_square);
    v = tuk_test::drain(stroke);
    // Two squares, each of four corners and an end_poly. Half the width is 3, so the first runs
    // from (7.5 - 3, 3.25 - 3) to (7.5 + 3, 3.25 + 3), which v[0] and its opposite corner v[2]
    // confirm.
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v[0].x, 4.5);
    EXPECT_EQ(v[0].y, 0.25);
    EXPECT_EQ(v[2].x, 10.5);
    EXPECT_EQ(v[2].y, 6.25);
}

TEST(Ellipse, FilledAreaAndChordsWithinTheTolerance)
{
    struct ellipse_case
    {
        double cx, cy, rx, ry, scale;
    };
    const ellipse_case cases[] = {
        {60.3, 50.7, 40, 25.5, 1.0}, {100.5, 80.25, 90, 12, 1.0}, {30, 40, 7, 19, 1.0}, {50, 50, 10, 6, 4.0}};
    for(const ellipse_case& c : cases)
    {
        ellipse e(c.cx, c.cy, c.rx, c.ry);
        e.approximation_scale(c.scale);
        const std::vector<out_vertex> v = tuk_test::drain(e);
        ASSERT_EQ(v.size(), e.num_steps() + 1);
        EXPECT_TRUE(is_close_cmd(v.back().cmd));
        EXPECT_EQ(v.back().cmd & flag_ccw, unsigned(flag_ccw));
        // Every vertex on the ellipse; the chords' middles within 0.25 px.
        double worst = 0;
        for(size_t i = 0; i + 1 < v.size(); ++i)
        {
            const double ex = (v[i].x - c.cx) / c.rx, ey = (v[i].y - c.cy) / c.ry;
            EXPECT_NEAR(ex * ex + ey * ey, 1.0, 1e-12);
            // The last entry of v is the end_poly, so the modulus leaves it out and joins the last
            // real vertex back to the first.
            const out_vertex& n = v[(i + 1) % (v.size() - 1)];
            // The distance from the chord's middle to the ellipse, by
            // Newton's method on the nearest point's parameter.
            const double mx = (v[i].x + n.x) / 2 - c.cx, my = (v[i].y + n.y) / 2 - c.cy;
            // For a point on the ellipse this would be its exact parameter. The chord's middle
            // lies just inside, so the iteration starts close to the solution.
            double t = std::atan2(my * c.rx, mx * c.ry);
            for(int k = 0; k < 30; ++k)
            {
                const double px = c.rx * std::cos(t), py = c.ry * std::sin(t);
                const double dx = -c.rx * std::sin(t), dy = c.ry * std::cos(t);
                // Half the derivative of the squared distance from (mx, my) to the ellipse. It is
                // zero where the connecting line is at right angles to the tangent (dx, dy).
                const double f  = (px - mx) * dx + (py - my) * dy;
                // The derivative of f by t; the second derivatives of the ellipse's point are
                // simply -px and -py.
                const double df = dx * dx + dy * dy + (px - mx) * (-px) + (py - my) * (-py);
                t -= f / df;
            }
            worst = std::max(worst, std::hypot(c.rx * std::cos(t) - mx, c.ry * std::sin(t) - my));
        }
        // The tolerance is in pixels after scaling: at scale 4 a chord may stray at most 0.25 / 4
        // = 0.0625 in path units. The factor 1.0001 leaves room for rounding.
        EXPECT_LE(worst * c.scale, 0.25 * 1.0001);
        EXPECT_GT(worst * c.scale, 0.25 * 0.3); // not far finer than needed
        if(c.scale == 1.0)
        {
            const double area            = filled_area(fill(e));
            // The circumference of a circle on the larger radius, which is never shorter than the
            // ellipse's own perimeter.
            const double perimeter_bound = 2 * pi * std::max(c.rx, c.ry);
            // A flat arc of height h over a chord encloses about 2/3 of h times the chord, so the
            // polygon may lose up to 0.25 * 2 / 3 per unit of perimeter; 2 / 255 covers coverage
            // rounding. For radii 40 and 25.5 that allows about 44 on an area of about 3204.
            EXPECT_NEAR(area, pi * c.rx * c.ry, perimeter_bound * (0.25 * 2 / 3 + 2 / 255.0));
            // The vertices lie on the ellipse and the chords inside it, so the polygon must be the
            // smaller of the two.
            EXPECT_LT(area, pi * c.rx * c.ry);
        }
    }
    ellipse cw(10, 10, 5, 5, 16, true);
    const std::vector<out_vertex> v = tuk_test::drain(cw);
    ASSERT_EQ(v.size(), 17u);
    EXPECT_LT(v[1].y, 10); // the first step goes down from (15, 10)
    EXPECT_EQ(v.back().cmd & flag_cw, unsigned(flag_cw));
}

TEST(Ellipse, HostileRadiiAreBounded)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for(double r : {0.0, 1e-300, 1e300, inf, nan, -5.0})
    {
        ellipse e(0, 0, r, 3);
        EXPECT_GE(e.num_steps(), 4u);
        EXPECT_LE(e.num_steps(), unsigned(ellipse::max_steps));
        // The vertex count must agree with num_steps() even for a radius that is zero, negative,
        // infinite or NaN; the coordinates are not looked at.
        EXPECT_EQ(tuk_test::drain(e).size(), e.num_steps() + 1);
    }
}

TEST(RoundedRect, FilledAreaIsTheRectangleLessTheCornersOutsideTheirArcs)
{
    struct rect_case
    {
        double x1, y1, x2, y2;
        double r[8]; // rx, ry per corner: bottom left, bottom right, top right, top left
    };
    const rect_case cases[] = {
        {10.5, 20.25, 150.5, 90.75, {10, 10, 10, 10, 10, 10, 10, 10}},
        {150.5, 90.75, 10.5, 20.25, {0, 0, 25, 12, 5, 30, 18, 18}}, // corners given the other way round
    };
    for(const rect_case& c : cases)
    {
        rounded_rect rr;
        rr.rect(c.x1, c.y1, c.x2, c.y2);
        rr.radius(c.r[0], c.r[1], c.r[2], c.r[3], c.r[4], c.r[5], c.r[6], c.r[7]);
        double exact = std::fabs(c.x2 - c.x1) * std::fabs(c.y2 - c.y1);
        double arcs  = 0;
        for(int k = 0; k < 4; ++k)
        {
            // A rounded corner loses its rx by ry box less a quarter ellipse, (1 - pi / 4) * rx *
            // ry. In the first case that is four times about 21.5 off 140 * 70.5 = 9870, leaving
            // about 9784. A radius of zero takes nothing off.
            exact -= (1 - pi / 4) * c.r[2 * k] * c.r[2 * k + 1];
            // An upper bound for the corner's arc length, taken from a quarter circle on the
            // larger radius. Only the arcs are made of chords, so only they bring a chord error
            // into the tolerance.
            arcs += pi / 2 * std::max(c.r[2 * k], c.r[2 * k + 1]);
        }
        const double area = filled_area(fill(rr));
        EXPECT_NEAR(area, exact, arcs * 0.25 * 2 / 3 + 2 * (c.x2 - c.x1 + c.y2 - c.y1) / 255.0 + 1);
        EXPECT_LT(area, exact + 0.5);
        // The bottom-right corner of the second: (150.5 - 25, 20.25) starts its arc.
        std::vector<out_vertex> v = tuk_test::drain(rr);
        EXPECT_EQ(v[0].cmd, unsigned(cmd_move_to));
        EXPECT_TRUE(is_close_cmd(v.back().cmd));
        for(size_t i = 0; i + 1 < v.size(); ++i)
        {
            // The bounds go through min and max because the second case gives its corners in
            // reverse. The loop stops before the end_poly, which is no point of the outline.
            EXPECT_GE(v[i].x, std::min(c.x1, c.x2) - 1e-9);
            EXPECT_LE(v[i].x, std::max(c.x1, c.x2) + 1e-9);
            EXPECT_GE(v[i].y, std::min(c.y1, c.y2) - 1e-9);
            EXPECT_LE(v[i].y, std::max(c.y1, c.y2) + 1e-9);
        }
    }
}

TEST(RoundedRect, NormalizeRadiusKeepsCornersFromOverlapping)
{
    // 40 wide, 100 high: radii of 30 overlap along the width; all scale by 40 / 60.
    rounded_rect rr(0, 0, 40, 100, 30);
    rr.normalize_radius();
    for(unsigned k = 0; k < 4; ++k)
    {
        // Along the width 30 + 30 = 60 must fit into 40, which gives the factor 2/3. The y radii
        // would fit the height of 100 but shrink by the same factor, so the corners keep their
        // shape.
        EXPECT_DOUBLE_EQ(rr.radius_x(k), 20.0);
        EXPECT_DOUBLE_EQ(rr.radius_y(k), 20.0);
    }
    // Uneven radii: the tightest side decides (right side: 70 + 50 = 120 on 100).
    rr.radius(5, 10, 8, 70, 9, 50, 4, 6);
    rr.normalize_radius();
    EXPECT_DOUBLE_EQ(rr.radius_y(1), 70 * 100.0 / 120);
    EXPECT_DOUBLE_EQ(rr.radius_y(2), 50 * 100.0 / 120);
    // The left corners fit on their own sides, yet they are scaled by 100 / 120 too: one factor
    // applies to all the corners.
    EXPECT_DOUBLE_EQ(rr.radius_x(0), 5 * 100.0 / 120);
    // Radii that fit stay.
    rr.radius(3);
    rr.normalize_radius();
    // The sums are 6 on sides of 40 and 100, so the radius must come back exactly as it was set,
    // also after the earlier calls have scaled other radii down.
    EXPECT_EQ(rr.radius_x(2), 3);
    const double area = filled_area(fill(rr));
    EXPECT_NEAR(area, 4000 - 4 * (1 - pi / 4) * 9, 2);
}
