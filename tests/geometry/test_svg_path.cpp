// The SVG path-data parser: a table of strings with the vertices they must
// give (every command, absolute and relative, implicit repeats, the
// compact number forms, smooth-curve reflections), a table of errors with
// their offsets and what is kept before them, and arcs checked as ellipses.
#include "tuk_svg_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace tuk;

namespace
{
    struct vertex_record
    {
        unsigned cmd;
        double x, y;
    };

    const unsigned M = cmd_move_to, L = cmd_line_to, Q = cmd_curve3, C = cmd_curve4;
    const unsigned Z = cmd_end_poly | flag_close;

    std::vector<vertex_record> contents(const path_storage& ps)
    {
        std::vector<vertex_record> out;
        for(unsigned i = 0; i < ps.size(); ++i)
        {
            vertex_record v{0, 0, 0};
            v.cmd = ps.vertex_at(i, &v.x, &v.y);
            out.push_back(v);
        }
        return out;
    }

    std::string describe(const std::vector<vertex_record>& v)
    {
        std::string s;
        for(const vertex_record& r : v)
            s += std::to_string(r.cmd) + "(" + std::to_string(r.x) + "," + std::to_string(r.y) + ") ";
        return s;
    }

    void expect_vertices(const char* d, const std::vector<vertex_record>& got,
                         const std::vector<vertex_record>& want)
    {
        ASSERT_EQ(got.size(), want.size()) << d << "\n got: " << describe(got);
        for(size_t i = 0; i < want.size(); ++i)
        {
            EXPECT_EQ(got[i].cmd, want[i].cmd) << d << " vertex " << i;
            if(is_vertex_cmd(want[i].cmd))
            {
                EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << d << " vertex " << i;
                EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << d << " vertex " << i;
            }
        }
    }

    struct parse_case
    {
        const char* d;
        std::vector<vertex_record> want;
    };
}

TEST(SvgPath, StringsGiveTheirVertices)
{
    const parse_case cases[] = {
        {"M10 20L30 40", {{M, 10, 20}, {L, 30, 40}}},
        {"m10 20l5 5 h3v-2H0V1", {{M, 10, 20}, {L, 15, 25}, {L, 18, 25}, {L, 18, 23}, {L, 0, 23}, {L, 0, 1}}},
        // Implicit line_to after a move_to, absolute and relative.
        {"M1 2 3 4 5 6", {{M, 1, 2}, {L, 3, 4}, {L, 5, 6}}},
        {"m1 2 3 4 5 6", {{M, 1, 2}, {L, 4, 6}, {L, 9, 12}}},
        // Repeated commands, commas and spaces of every kind.
        {" M 10,20\tL 30 , 40\n\r\f 50,60 ", {{M, 10, 20}, {L, 30, 40}, {L, 50, 60}}},
        {"M0 0H1 2 3V4 5", {{M, 0, 0}, {L, 1, 0}, {L, 2, 0}, {L, 3, 0}, {L, 3, 4}, {L, 3, 5}}},
        // Numbers written compactly.
        {"M1.5.5-1-2 1e-3.5", {{M, 1.5, 0.5}, {L, -1, -2}, {L, 0.001, 0.5}}},
        {"M+3E1-.25 1.e2,2e+1", {{M, 30, -0.25}, {L, 100, 20}}},
        {"M1e300 2.5e-300 -7E+307 0.000001e-5", {{M, 1e300, 2.5e-300}, {L, -7e307, 1e-11}}},
        {"M0.1 0.2 0.30000000000000004 1234567890123456789012",
         {{M, 0.1, 0.2}, {L, 0.30000000000000004, 1.234567890123456789012e21}}},
        // Cubic curves and their smooth forms, absolute and relative.
        {"M0 0C1 2 3 4 5 6S7 8 9 10",
         {{M, 0, 0}, {C, 1, 2}, {C, 3, 4}, {C, 5, 6}, {C, 7, 8}, {C, 7, 8}, {C, 9, 10}}},
        {"m1 1c1 1 2 2 3 3s1 1 2 2",
         {{M, 1, 1}, {C, 2, 2}, {C, 3, 3}, {C, 4, 4}, {C, 5, 5}, {C, 5, 5}, {C, 6, 6}}},
        {"M0 0S1 2 3 4", {{M, 0, 0}, {C, 0, 0}, {C, 1, 2}, {C, 3, 4}}}, // nothing to reflect
        // Quadratic curves and their smooth forms.
        {"M0 0Q1 2 3 4T5 6", {{M, 0, 0}, {Q, 1, 2}, {Q, 3, 4}, {Q, 5, 6}, {Q, 5, 6}}},
        {"M0 0q1 2 3 4t2 2", {{M, 0, 0}, {Q, 1, 2}, {Q, 3, 4}, {Q, 5, 6}, {Q, 5, 6}}},
        {"M0 0T5 6", {{M, 0, 0}, {Q, 0, 0}, {Q, 5, 6}}},
        // A smooth cubic after a quadratic reflects nothing, and the reverse.
        {"M0 0Q1 1 2 0S3 3 4 0", {{M, 0, 0}, {Q, 1, 1}, {Q, 2, 0}, {C, 2, 0}, {C, 3, 3}, {C, 4, 0}}},
        {"M0 0C1 1 2 1 3 0T6 0", {{M, 0, 0}, {C, 1, 1}, {C, 2, 1}, {C, 3, 0}, {Q, 3, 0}, {Q, 6, 0}}},
        // Close, then drawing goes on from the sub-path's first point.
        {"M0 0 L4 0 Z L 5 5", {{M, 0, 0}, {L, 4, 0}, {Z, 0, 0}, {M, 0, 0}, {L, 5, 5}}},
        {"M1 1 l10 0 z m 5 5 l 1 1", {{M, 1, 1}, {L, 11, 1}, {Z, 0, 0}, {M, 6, 6}, {L, 7, 7}}},
        {"M1 1 l10 0 zl 1 1zz", {{M, 1, 1}, {L, 11, 1}, {Z, 0, 0}, {M, 1, 1}, {L, 2, 2}, {Z, 0, 0}}},
        // An arc of zero radius is a line; one ending where it starts is nothing.
        {"M0 0A0 5 0 0 1 10 0", {{M, 0, 0}, {L, 10, 0}}},
        {"M3 4a7 7 0 1 1 0 0", {{M, 3, 4}}},
        // Empty path data parses.
        {"", {}},
        {"  \n ", {}},
    };
    for(const parse_case& c : cases)
    {
        path_storage ps;
        const svg_path_result r = parse_svg_path(c.d, ps);
        EXPECT_TRUE(r) << c.d << ": " << r.message << " at " << r.offset;
        EXPECT_EQ(r.offset, std::strlen(c.d)) << c.d;
        EXPECT_STREQ(r.message, "");
        expect_vertices(c.d, contents(ps), c.want);
    }
}

TEST(SvgPath, ErrorsAreReportedAtTheirOffsetAndKeepWhatCameBefore)
{
    struct error_case
    {
        const char* d;
        std::size_t offset;
        const char* message_part;
        std::vector<vertex_record> kept;
    };
    const error_case cases[] = {
        {"L 10 10", 0, "moveto", {}},
        {"10 10", 0, "moveto", {}},
        {"M 10", 4, "number", {}},
        {"M,0 0", 1, "number", {}},
        {"M 10 10 L 20", 12, "number", {{M, 10, 10}}},
        {"M 10 10 L 20 20 X 5", 16, "command", {{M, 10, 10}, {L, 20, 20}}},
        {"M 10 10 L 20 20,", 16, "number", {{M, 10, 10}, {L, 20, 20}}},
        {"M 0 0 ,L 1 1", 7, "number", {{M, 0, 0}}},
        {"M 0 0 L . 5", 8, "number", {{M, 0, 0}}},
        {"M 0 0 L 1 1 L 2 2 C 1 2 3", 25, "number", {{M, 0, 0}, {L, 1, 1}, {L, 2, 2}}},
        {"M 10 10 a 5 5 0 2 0 10 10", 16, "flag", {{M, 10, 10}}},
        {"M 10 10 a 5 5 0 1 -1 10 10", 18, "flag", {{M, 10, 10}}},
        {"M 1e400 0", 2, "range", {}},
        {"M 0 0 L 1 -1e999", 10, "range", {{M, 0, 0}}},
        {"M 0 0 Z 5", 8, "command", {{M, 0, 0}, {Z, 0, 0}}},
        {"M 1.e", 4, "number", {}},
        {"M 1 1.e", 6, "command", {{M, 1, 1}}},
        {"M 1 2 3", 7, "number", {{M, 1, 2}}},
        {"M 1 2 L 3 4 5", 13, "number", {{M, 1, 2}, {L, 3, 4}}},
    };
    for(const error_case& c : cases)
    {
        path_storage ps;
        const svg_path_result r = parse_svg_path(c.d, ps);
        EXPECT_FALSE(r) << c.d;
        EXPECT_EQ(r.offset, c.offset) << c.d << ": " << r.message;
        EXPECT_NE(std::strstr(r.message, c.message_part), nullptr) << c.d << ": " << r.message;
        EXPECT_EQ(std::strchr(r.message, '\n'), nullptr);
        expect_vertices(c.d, contents(ps), c.kept);
    }
}

TEST(SvgPath, ArcsAreEllipsesThroughBothEnds)
{
    struct arc_case
    {
        const char* d;
        double cx, cy, rx, ry; // the ellipse the arc must lie on (unrotated cases)
        double end_x, end_y;
        double extreme_y; // y of the arc's farthest point from the chord
    };
    const arc_case cases[] = {
        // Half circle over the chord (0,0)-(20,0), sweep 1: the angle grows
        // from pi towards 2 pi, so y goes negative (up on SVG's y-down screen,
        // clockwise there).
        {"M0 0 A 10 10 0 0 1 20 0", 10, 0, 10, 10, 20, 0, -10},
        {"M0 0 A 10 10 0 0 0 20 0", 10, 0, 10, 10, 20, 0, 10},
        // Compact flags: "a10 10 0 0020 0" is rx ry angle large sweep x y.
        {"M0 0a10 10 0 0020 0", 10, 0, 10, 10, 20, 0, 10},
        // Radii too small to reach: enlarged to the half chord (50), as SVG asks.
        {"M0 0 A1 1 0 0 1 100 0", 50, 0, 50, 50, 100, 0, -50},
        // The large arc (three quarters, against the angle) of the ellipse
        // rx 20, ry 10 from (0, 0) to (20, 10): centre (0, 10), through (-20, 10)
        // and (0, 20).
        {"M0 0 A20 10 0 1 0 20 10", 0, 10, 20, 10, 20, 10, 20},
    };
    for(const arc_case& c : cases)
    {
        path_storage ps;
        ASSERT_TRUE(parse_svg_path(c.d, ps)) << c.d;
        const std::vector<vertex_record> v = contents(ps);
        ASSERT_GE(v.size(), 5u) << c.d;
        EXPECT_NEAR(v.back().x, c.end_x, 1e-9) << c.d;
        EXPECT_NEAR(v.back().y, c.end_y, 1e-9) << c.d;
        double extreme = 0;
        for(size_t i = 1; i < v.size(); ++i)
        {
            if(v[i].cmd != C) continue;
            // End points of the cubic segments (every third) lie on the ellipse.
            if((i - 1) % 3 == 0 && i > 1)
            {
                const double ex = (v[i].x - c.cx) / c.rx, ey = (v[i].y - c.cy) / c.ry;
                EXPECT_NEAR(ex * ex + ey * ey, 1.0, 1e-7) << c.d << " vertex " << i;
                if(std::fabs(v[i].y) > std::fabs(extreme)) extreme = v[i].y;
            }
        }
        EXPECT_NEAR(extreme, c.extreme_y, 0.02 * std::fabs(c.extreme_y)) << c.d;
    }
}

TEST(SvgPath, AppendsToWhatThePathHolds)
{
    path_storage ps;
    ps.move_to(-1, -1);
    ps.line_to(-2, -2);
    ASSERT_TRUE(parse_svg_path("m 1 1 l 1 0", ps));
    const std::vector<vertex_record> v = contents(ps);
    ASSERT_EQ(v.size(), 4u);
    // A first relative move_to is absolute, whatever the storage held.
    EXPECT_EQ(v[2].x, 1);
    EXPECT_EQ(v[3].x, 2);
    EXPECT_TRUE(parse_svg_path(nullptr, ps));
    EXPECT_EQ(ps.size(), 4u);
}
