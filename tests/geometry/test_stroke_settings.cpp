// Settings given nonsense: a miter limit that is negative, NaN or infinite
// (directly or through an angle) cuts every miter at its base, which is the
// outline of a bevel join, and a shorten length that is negative, NaN or
// infinite cuts nothing. Each case is compared vertex for vertex with the
// stroke it must equal, written with sound settings.
#include "tuk_conv_adaptor_vcgen.h"
#include "tuk_path_storage.h"
#include "tuk_vcgen_stroke.h"

#include "vertex_drain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace tuk;
using tuk_test::drain;
using tuk_test::out_vertex;

namespace
{
    typedef conv_adaptor_vcgen<path_storage, vcgen_stroke, null_markers> conv_stroke;

    const double not_a_number = std::numeric_limits<double>::quiet_NaN();
    const double infinity     = std::numeric_limits<double>::infinity();

    // A sharp turn each way (its miters reach far beyond any small limit),
    // a turn back on itself (parallel offsets) and a gentle turn; the
    // sides are of unequal lengths.
    path_storage zigzag()
    {
        path_storage ps;
        ps.move_to(20, 30);
        ps.line_to(170, 42);
        ps.line_to(31, 61);
        ps.line_to(160, 95);
        ps.line_to(60, 95);
        ps.line_to(90, 95.000000001);
        ps.line_to(130, 150);
        ps.line_to(140, 190);
        return ps;
    }

    std::vector<out_vertex> stroke_of(const std::function<void(vcgen_stroke&)>& set)
    {
        path_storage ps = zigzag();
        conv_stroke stroke(ps);
        stroke.vertex_generator().width(9.0);
        set(stroke.vertex_generator());
        return drain(stroke);
    }

    void expect_same(const std::vector<out_vertex>& got, const std::vector<out_vertex>& want,
                     const std::string& what)
    {
        ASSERT_EQ(got.size(), want.size()) << what;
        for(size_t i = 0; i < got.size(); ++i)
        {
            EXPECT_EQ(got[i].cmd, want[i].cmd) << what << " vertex " << i;
            if(!is_vertex_cmd(want[i].cmd)) continue;
            EXPECT_EQ(got[i].x, want[i].x) << what << " vertex " << i;
            EXPECT_EQ(got[i].y, want[i].y) << what << " vertex " << i;
        }
    }

    std::string show(double v)
    {
        std::ostringstream out;
        out << v;
        return out.str();
    }

    bool within(const std::vector<out_vertex>& v, double x0, double y0, double x1, double y1)
    {
        for(const out_vertex& o : v)
        {
            if(is_vertex_cmd(o.cmd) && !(o.x >= x0 && o.x <= x1 && o.y >= y0 && o.y <= y1)) return false;
        }
        return true;
    }
}

TEST(StrokeSettings, AnInvalidMiterLimitGivesBevels)
{
    const std::vector<out_vertex> bevel = stroke_of([](vcgen_stroke& s) { s.line_join(join_bevel); });
    // The bevel outline stays near the path (the box grown by the half width).
    ASSERT_TRUE(within(bevel, 15.5, 25.5, 174.5, 194.5));
    for(double limit : {-1e300, -1.0, -infinity, not_a_number, infinity})
    {
        for(line_join_e join : {join_miter, join_miter_bevel})
        {
            const std::string what = "miter_limit(" + show(limit) + "), join " + std::to_string(join);
            vcgen_stroke probe;
            probe.miter_limit(limit);
            EXPECT_EQ(probe.miter_limit(), 0.0) << what;
            expect_same(stroke_of(
                            [&](vcgen_stroke& s)
                            {
                                s.line_join(join);
                                s.miter_limit(limit);
                            }),
                        bevel, what);
        }
    }
    for(double theta : {not_a_number, infinity, -infinity, -0.5, 0.0, 4 * pi})
    {
        const std::string what = "miter_limit_theta(" + show(theta) + ")";
        expect_same(stroke_of(
                        [&](vcgen_stroke& s)
                        {
                            s.line_join(join_miter);
                            s.miter_limit_theta(theta);
                        }),
                    bevel, what);
    }
    // A sound limit is kept: 0.5 rad gives 1 / sin(0.25).
    vcgen_stroke probe;
    probe.miter_limit_theta(0.5);
    EXPECT_NEAR(probe.miter_limit(), 4.0420, 1e-4);
    probe.miter_limit(2.5);
    EXPECT_EQ(probe.miter_limit(), 2.5);
}

TEST(StrokeSettings, AnInvalidInnerMiterLimitCutsInnerMitersAtTheirBase)
{
    // Inner miters cut at their base are their bevels, whichever inner join.
    const std::vector<out_vertex> base = stroke_of(
        [](vcgen_stroke& s)
        {
            s.inner_join(join_miter_bevel);
            s.inner_miter_limit(0.0);
        });
    for(double limit : {-1e300, -infinity, not_a_number, infinity})
    {
        const std::string what = "inner_miter_limit(" + show(limit) + ")";
        expect_same(stroke_of(
                        [&](vcgen_stroke& s)
                        {
                            s.inner_join(join_miter);
                            s.inner_miter_limit(limit);
                        }),
                    base, what);
    }
}

TEST(StrokeSettings, AnInvalidShortenCutsNothing)
{
    const std::vector<out_vertex> whole = stroke_of([](vcgen_stroke&) {});
    ASSERT_FALSE(whole.empty());
    for(double length : {not_a_number, -1.0, -infinity, infinity})
    {
        const std::string what = "shorten(" + show(length) + ")";
        vcgen_stroke probe;
        probe.shorten(length);
        EXPECT_EQ(probe.shorten(), 0.0) << what;
        expect_same(stroke_of([&](vcgen_stroke& s) { s.shorten(length); }), whole, what);
    }
    // A sound length still cuts: 5 off the last segment, which runs down
    // to (140, 190), so the outline no longer reaches y = 190.
    double lowest = 0.0;
    for(const out_vertex& v : stroke_of([](vcgen_stroke& s) { s.shorten(5.0); }))
    {
        if(is_vertex_cmd(v.cmd)) lowest = std::max(lowest, v.y);
    }
    EXPECT_LT(lowest, 187.0);
    EXPECT_GT(lowest, 180.0);
}
