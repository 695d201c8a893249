// The stroker against an independent construction of the region a stroke
// covers: Boost.Geometry's buffer of the same polyline (round joins and ends;
// miter joins, no limit reached; flat ends, and square caps as flat ends of
// the polyline lengthened by half the width). Random polylines with unequal
// segments, widths 2 to 24. Both shapes go through tuk's rasterizer (itself
// checked against exact areas), and their pictures are compared per pixel
// and in total area.
//
// Where the tolerance comes from, per pixel: each rasterization lies within
// 1 + (2 + sqrt 2) L of 256 times the exact area (L, the boundary length in
// the pixel, below 1.5 here), so two differ by at most 12; round joins and
// caps are chords in both constructions, of sagitta s = r (1 - cos(step / 2))
// each, adding 256 x 1.5 x (s_tuk + s_boost).
//
// Excluded: pixels near the inner side of a join. There the stroker's
// outline pieces overlap (the inner corner is a miter or bevel from both
// segments' offsets), and the rasterizer adds their windings: a pixel
// partly covered twice counts more than the union does. The total area is
// compared over the whole picture.
#include "boost_stroke_region.h"

#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_path_storage.h"
#include "tuk_rasterizer_scanline_aa.h"
#include "tuk_vcgen_stroke.h"

#include "raster_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
    using boost_reference::point;
    typedef tuk::conv_adaptor_vcgen<tuk::path_storage, tuk::vcgen_stroke, tuk::null_markers> stroke_type;
    typedef tuk::rasterizer_scanline_aa<1, 8> rasterizer_type;

    const double pi              = 3.141592653589793;
    const double tuk_scale       = 4.0; // round joins and caps: a point per 1 / (4 r) radians
    const int boost_circle_steps = 720;

    struct buffer_case
    {
        const char* name;
        tuk::line_join_e join;
        tuk::line_cap_e cap;
        unsigned seed;
    };

    void PrintTo(const buffer_case& c, std::ostream* os) { *os << c.name; }

    // An x-monotone polyline: headings within 60 degrees of +x (turns up to
    // 120 degrees: miters reach at most 2 half widths, inside the default
    // limit of 4), each
    // segment at least 5 half widths long so that only neighbours meet.
    std::vector<point> random_polyline(std::mt19937& rng, double half_width)
    {
        std::uniform_real_distribution<double> heading(-pi / 3, pi / 3), extra(4, 60);
        std::vector<point> p = {{0, 0}};
        for(int i = 0; i < 6; ++i)
        {
            const double a = heading(rng), len = 5 * half_width + extra(rng);
            p.push_back({p.back().x + len * std::cos(a), p.back().y + len * std::sin(a)});
        }
        // Into the picture, with room for miters of two half widths.
        double min_x = 1e300, min_y = 1e300;
        for(const point& q : p) min_x = std::min(min_x, q.x), min_y = std::min(min_y, q.y);
        const double margin = 2 * half_width + 5.3; // off the pixel grid
        for(point& q : p) q.x += margin - min_x, q.y += margin - min_y;
        return p;
    }

    std::vector<point> lengthened(std::vector<point> p, double by)
    {
        auto push = [&](point& end, const point& towards)
        {
            const double dx = end.x - towards.x, dy = end.y - towards.y, len = std::hypot(dx, dy);
            end.x += dx / len * by;
            end.y += dy / len * by;
        };
        push(p.front(), p[1]);
        push(p.back(), p[p.size() - 2]);
        return p;
    }

    tuk_test::coverage_map tuk_stroke(const std::vector<point>& p, double width, const buffer_case& c)
    {
        tuk::path_storage path;
        path.move_to(p[0].x, p[0].y);
        for(size_t i = 1; i < p.size(); ++i) path.line_to(p[i].x, p[i].y);
        stroke_type stroke(path);
        stroke.vertex_generator().width(width);
        stroke.vertex_generator().line_join(c.join);
        stroke.vertex_generator().line_cap(c.cap);
        stroke.vertex_generator().approximation_scale(tuk_scale);
        rasterizer_type ras;
        ras.add_path(stroke);
        return tuk_test::sweep_to_map(ras);
    }

    tuk_test::coverage_map fill(const boost_reference::region& r)
    {
        rasterizer_type ras;
        for(const auto& ring : r.rings)
        {
            for(size_t i = 0; i < ring.size(); ++i)
                ras.add_vertex(ring[i].x, ring[i].y, i == 0 ? tuk::cmd_move_to : tuk::cmd_line_to);
            ras.add_vertex(0, 0, tuk::cmd_end_poly | tuk::flag_close);
        }
        return tuk_test::sweep_to_map(ras);
    }

    double sagitta(double r, double step) { return r * (1 - std::cos(step / 2)); }

    class StrokeAgainstBuffer : public testing::TestWithParam<buffer_case>
    {
    };

    TEST_P(StrokeAgainstBuffer, CoversTheBufferOfThePolyline)
    {
        const buffer_case& c = GetParam();
        std::mt19937 rng(c.seed);
        const double width = std::uniform_real_distribution<double>(2, 24)(rng), half = width / 2;
        const std::vector<point> line = random_polyline(rng, half);
        SCOPED_TRACE(std::string(c.name) + ", width " + std::to_string(width));

        const bool round_join = c.join == tuk::join_round, round_cap = c.cap == tuk::cap_round;
        const boost_reference::region region = boost_reference::stroke_region(
            c.cap == tuk::cap_square ? lengthened(line, half) : line, half,
            round_join ? boost_reference::join_round_points : boost_reference::join_miter_points,
            round_cap ? boost_reference::end_round_points : boost_reference::end_flat_points,
            boost_circle_steps);
        ASSERT_FALSE(region.rings.empty());

        const tuk_test::coverage_map ours   = tuk_stroke(line, width, c);
        const tuk_test::coverage_map theirs = fill(region);
        ASSERT_EQ(ours.problem, "");

        const bool any_round = round_join || round_cap;
        const double arcs =
            any_round ? sagitta(half, 1 / (half * tuk_scale)) + sagitta(half, 2 * pi / boost_circle_steps)
                      : 0;
        const unsigned tolerance = unsigned(12 + 256 * 1.5 * arcs + 0.999);

        // Near the inner side of each join: within 2 half widths (+ 2) of the
        // vertex, on the side the polyline turns to.
        auto near_inner_join = [&](int x, int y)
        {
            const double cx = x + 0.5, cy = y + 0.5;
            for(size_t i = 1; i + 1 < line.size(); ++i)
            {
                const point& v  = line[i];
                const double l1 = std::hypot(v.x - line[i - 1].x, v.y - line[i - 1].y);
                const double l2 = std::hypot(line[i + 1].x - v.x, line[i + 1].y - v.y);
                const double ix = (line[i + 1].x - v.x) / l2 - (v.x - line[i - 1].x) / l1;
                const double iy = (line[i + 1].y - v.y) / l2 - (v.y - line[i - 1].y) / l1;
                const double il = std::hypot(ix, iy);
                if(std::hypot(cx - v.x, cy - v.y) < 2 * half + 2 &&
                   (il < 1e-9 || ((cx - v.x) * ix + (cy - v.y) * iy) / il > -1.5))
                    return true;
            }
            return false;
        };

        std::set<std::pair<int, int>> pixels;
        for(const auto& a : ours.alpha) pixels.insert(a.first);
        for(const auto& a : theirs.alpha) pixels.insert(a.first);
        unsigned worst = 0, compared = 0, off = 0;
        double our_area = 0, their_area = 0;
        auto area_of = [](unsigned alpha) { return (alpha == 255 ? 256.0 : double(alpha)) / 256.0; };
        for(const auto& xy : pixels)
        {
            const unsigned a = ours.at(xy.first, xy.second), b = theirs.at(xy.first, xy.second);
            our_area += area_of(a);
            their_area += area_of(b);
            if(near_inner_join(xy.first, xy.second)) continue;
            ++compared;
            const unsigned d = a > b ? a - b : b - a;
            worst            = std::max(worst, d);
            if(d > tolerance)
            {
                if(++off <= 5)
                    ADD_FAILURE() << "pixel (" << xy.first << ", " << xy.second << "): tuk " << a
                                  << ", buffer " << b << ", tolerance " << tolerance;
            }
        }
        EXPECT_EQ(off, 0u) << "of " << compared << " pixels compared; worst difference " << worst;
        EXPECT_GT(compared * 2, pixels.size()) << "most pixels are compared";

        // Totals. Rasterizing loses up to 1/256 of a pixel per unit of
        // boundary (vertices truncated to 1/256) and per boundary pixel
        // (alpha floored), about 2.5 / 256 per unit of the perimeter in all:
        // the rasterized buffer against its exact area within perimeter /
        // 100, the stroke within twice that (its overlapping pieces add a
        // little at the inner corners).
        double perimeter = 0;
        for(const auto& ring : region.rings)
            for(size_t i = 0; i + 1 < ring.size(); ++i)
                perimeter += std::hypot(ring[i + 1].x - ring[i].x, ring[i + 1].y - ring[i].y);
        EXPECT_NEAR(their_area, region.area, perimeter / 100);
        EXPECT_NEAR(our_area, region.area, perimeter / 50)
            << "tuk " << our_area << ", buffer " << region.area;
    }

    const buffer_case cases[] = {
        {"round_joins_round_caps_1", tuk::join_round, tuk::cap_round, 1},
        {"round_joins_round_caps_2", tuk::join_round, tuk::cap_round, 2},
        {"round_joins_round_caps_3", tuk::join_round, tuk::cap_round, 3},
        {"round_joins_butt_caps_4", tuk::join_round, tuk::cap_butt, 4},
        {"round_joins_square_caps_5", tuk::join_round, tuk::cap_square, 5},
        {"miter_joins_butt_caps_6", tuk::join_miter, tuk::cap_butt, 6},
        {"miter_joins_butt_caps_7", tuk::join_miter, tuk::cap_butt, 7},
        {"miter_joins_square_caps_8", tuk::join_miter, tuk::cap_square, 8},
        {"miter_joins_square_caps_9", tuk::join_miter, tuk::cap_square, 9},
        {"miter_joins_round_caps_10", tuk::join_miter, tuk::cap_round, 10},
        {"miter_bevel_joins_butt_caps_11", tuk::join_miter_bevel, tuk::cap_butt, 11},
        {"round_joins_butt_caps_12", tuk::join_round, tuk::cap_butt, 12},
    };

    INSTANTIATE_TEST_SUITE_P(RandomPolylines, StrokeAgainstBuffer, testing::ValuesIn(cases),
                             [](const testing::TestParamInfo<buffer_case>& info)
                             { return std::string(info.param.name); });
}
