// path_storage: command bookkeeping, block layout, orientation and memory reuse.
#include "tuk_path_storage.h"

#include "alloc_counter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tuk;

namespace
{
    // Holds one entry as the tests see it, so a whole path compares with an expected list in a
    // single EXPECT_EQ. Equality is exact, without a tolerance, so expected coordinates must be
    // values that double reproduces exactly.
    struct stored_vertex
    {
        double x, y;
        unsigned cmd;
        bool operator==(const stored_vertex& o) const { return x == o.x && y == o.y && cmd == o.cmd; }
    };

    // GoogleTest uses this to print mismatching entries. It must sit in the same namespace as
    // stored_vertex to be found by argument-dependent lookup.
    std::ostream& operator<<(std::ostream& os, const stored_vertex& v)
    {
        // std::hex stays set on the stream, so std::dec restores it before the next entry is
        // printed.
        return os << "(" << v.x << ", " << v.y << ", 0x" << std::hex << v.cmd << std::dec << ")";
    }

    // Reads a path through the vertex source protocol up to and including
    // the first stop (which writes no coordinates unless it is stored).
    std::vector<stored_vertex> read_path(path_storage& ps, unsigned id)
    {
        std::vector<stored_vertex> out;
        ps.rewind(id);
        for(;;)
        {
            // Reset on every turn, so a stop that writes nothing shows up as (-999, -999), while a
            // stored separator shows up as (0, 0).
            double x = -999, y = -999;
            const unsigned cmd = ps.vertex(&x, &y);
            out.push_back({x, y, cmd});
            if(is_stop_cmd(cmd)) break;
        }
        return out;
    }

    // Reads by index, so it runs on past stored separators, where read_path would end, and does
    // not disturb the read position.
    std::vector<stored_vertex> all_vertices(const path_storage& ps)
    {
        std::vector<stored_vertex> out;
        for(unsigned i = 0; i < ps.size(); ++i)
        {
            stored_vertex v;
            // v starts uninitialised; this relies on vertex_at writing both coordinates for
            // commands that carry none, too.
            v.cmd = ps.vertex_at(i, &v.x, &v.y);
            out.push_back(v);
        }
        return out;
    }

    // Stores four entries: vertices at offsets 0 to 2 and the end_poly at offset 3. The index
    // arithmetic in the tests below depends on this.
    void add_triangle(path_storage& ps, double x0, double y0, double x1, double y1, double x2, double y2)
    {
        ps.move_to(x0, y0);
        ps.line_to(x1, y1);
        ps.line_to(x2, y2);
        ps.end_poly(flag_close);
    }
}

TEST(PathStorage, EmptyStorageYieldsStopAndIgnoresSeparators)
{
    path_storage ps;
    double x = 7, y = 8;
    EXPECT_EQ(ps.vertex(&x, &y), unsigned(cmd_stop));
    EXPECT_EQ(x, 7); // stop past the end writes nothing
    EXPECT_EQ(y, 8);
    // With no vertex before it, an end_poly is dropped, and start_new_path has nothing to
    // separate, so the next path still begins at index 0.
    ps.end_poly(flag_close);
    EXPECT_EQ(ps.start_new_path(), 0u);
    EXPECT_EQ(ps.size(), 0u);
    // Unlike vertex(), last_vertex writes zeros when there is nothing to return, so x goes from 7
    // to 0.
    EXPECT_EQ(ps.last_vertex(&x, &y), unsigned(cmd_stop));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(ps.previous_vertex(&x, &y), unsigned(cmd_stop));
    // Blocks are allocated on the first stored entry, not by the constructor.
    EXPECT_EQ(ps.blocks_allocated(), 0u);
}

TEST(PathStorage, EndPolyIsAddedOnceAfterAVertex)
{
    path_storage ps;
    ps.move_to(1, 2);
    ps.line_to(3, 4);
    ps.line_to(5, 6);
    ps.end_poly(flag_close);
    // The last entry is now an end_poly rather than a vertex, so this call adds nothing and the
    // size stays 4.
    ps.end_poly(flag_close);
    const std::vector<stored_vertex> want = {
        {1, 2, cmd_move_to}, {3, 4, cmd_line_to}, {5, 6, cmd_line_to}, {0, 0, 0x4F}};
    EXPECT_EQ(all_vertices(ps), want);

    double x, y;
    EXPECT_EQ(ps.last_vertex(&x, &y), 0x4Fu);
    // previous_vertex means the entry before the last one, here index 2, because the end_poly
    // counts as an entry.
    EXPECT_EQ(ps.previous_vertex(&x, &y), unsigned(cmd_line_to));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST(PathStorage, BlockBoundariesAndTableGrowth)
{
    path_storage ps;
    // The cast comes before the minus sign: negating the unsigned i would wrap to a large positive
    // number.
    for(unsigned i = 0; i < 256; ++i) ps.line_to(i, -double(i));
    EXPECT_EQ(ps.blocks_allocated(), 1u);
    ps.line_to(256, -256); // the 257th vertex opens the second block
    EXPECT_EQ(ps.blocks_allocated(), 2u);
    double x, y;
    // Indices 256 and 255 lie on either side of the boundary: the first entry of block two and the
    // last of block one.
    EXPECT_EQ(ps.vertex_at(256, &x, &y), unsigned(cmd_line_to));
    EXPECT_EQ(x, 256);
    EXPECT_EQ(ps.vertex_at(255, &x, &y), unsigned(cmd_line_to));
    EXPECT_EQ(y, -255);

    EXPECT_EQ(ps.table_capacity(), 256u);
    // 65537 is 256 * 256 + 1, so the last vertex needs block 257, one more than the table's 256
    // entries, and the table doubles to 512. 1 + i % 14 cycles through the commands 1 to 14, all
    // of them vertex commands.
    for(unsigned i = ps.size(); i < 65537; ++i) ps.add_vertex(i, i * 0.5, 1 + i % 14);
    EXPECT_EQ(ps.blocks_allocated(), 257u);
    EXPECT_EQ(ps.table_capacity(), 512u);
    // Every vertex survived the table reallocation.
    for(unsigned i = 257; i < 65537; i += 97)
    {
        EXPECT_EQ(ps.vertex_at(i, &x, &y), 1 + i % 14);
        EXPECT_EQ(x, double(i));
        EXPECT_EQ(y, i * 0.5);
    }
}

TEST(PathStorage, LongPathCopiesTheTableLogarithmicallyOften)
{
    // 2^22 vertices fill 16384 blocks of 256; the tables double from 256
    // entries: allocated at 256, 512, ..., 16384, 7 times.
    const unsigned n = 1u << 22;
    path_storage ps;
    // Opened after the storage is constructed, so the count covers the appends alone.
    tuk_test::allocation_scope scope;
    for(unsigned i = 0; i < n; ++i) ps.add_vertex(i, -double(i), 1 + i % 14);
    EXPECT_EQ(ps.blocks_allocated(), 16384u);
    EXPECT_EQ(ps.table_capacity(), 16384u);
    EXPECT_EQ(scope.count(), 16384u + 7u);
    double x, y;
    // The stride gives 65 samples, the last at index 4193344, so the check reaches from the first
    // block to near the end of the path.
    for(unsigned i = 0; i < n; i += 65521)
    {
        EXPECT_EQ(ps.vertex_at(i, &x, &y), 1 + i % 14);
        EXPECT_EQ(x, double(i));
        EXPECT_EQ(y, -double(i));
    }
}

TEST(PathStorage, RefillingAfterRemoveAllAllocatesNothing)
{
    path_storage ps;
    // 70000 vertices take 274 blocks, which also forces the table past its first 256 entries; the
    // refill therefore tests reuse of both.
    for(int i = 0; i < 70000; ++i) ps.line_to(i, i);
    // Resets the vertex count but keeps the blocks and the table for the next fill.
    ps.remove_all();
    EXPECT_EQ(ps.size(), 0u);
    tuk_test::allocation_scope scope;
    for(int i = 0; i < 70000; ++i) ps.line_to(-i, i);
    EXPECT_EQ(scope.count(), 0u);
}

TEST(PathStorage, RewindPastTheEndGivesStop)
{
    path_storage ps;
    ps.move_to(1, 1);
    ps.line_to(2, 2);
    double x, y;
    // 2 equals the size, the first index past the end; 100 is far beyond it. Both positions are
    // accepted and read as stop.
    ps.rewind(2);
    EXPECT_EQ(ps.vertex(&x, &y), unsigned(cmd_stop));
    ps.rewind(100);
    EXPECT_EQ(ps.vertex(&x, &y), unsigned(cmd_stop));
}

TEST(PathStorage, SeparatedPathsAreReadByTheirIds)
{
    path_storage ps;
    add_triangle(ps, 0, 0, 1, 0, 1, 1);
    // The separator is a stop stored at index 4, after the triangle's four entries, so the new
    // path begins at 5.
    const unsigned id = ps.start_new_path();
    EXPECT_EQ(ps.start_new_path(), id); // a second call adds no second separator
    EXPECT_EQ(id, 5u);
    add_triangle(ps, 5, 5, 6, 5, 6, 6);

    const std::vector<stored_vertex> first = {
        {0, 0, cmd_move_to}, {1, 0, cmd_line_to}, {1, 1, cmd_line_to}, {0, 0, 0x4F}, {0, 0, cmd_stop}};
    EXPECT_EQ(read_path(ps, 0), first);
    std::vector<stored_vertex> second = read_path(ps, id);
    // ASSERT rather than EXPECT, because the lines below index into the vector.
    ASSERT_EQ(second.size(), 5u);
    EXPECT_EQ(second[0], (stored_vertex{5, 5, cmd_move_to}));
    EXPECT_EQ(second[3].cmd, 0x4Fu);
    EXPECT_EQ(second[4], (stored_vertex{-999, -999, cmd_stop})); // past the end: nothing written
}

TEST(PathStorage, ReadingWhileAppending)
{
    path_storage ps;
    ps.move_to(0, 0);
    double x, y;
    ps.rewind(0);
    EXPECT_EQ(ps.vertex(&x, &y), unsigned(cmd_move_to));
    // A stop at the end does not advance the read position; otherwise the vertex appended next
    // would be skipped.
    EXPECT_EQ(ps.vertex(&x, &y), unsigned(cmd_stop));
    ps.line_to(3, 4);
    EXPECT_EQ(ps.vertex(&x, &y), unsigned(cmd_line_to));
    EXPECT_EQ(x, 3);
}

TEST(PathStorage, PerceivedOrientation)
{
    struct case_t
    {
        const char* name;
        std::vector<double> pts; // vertices after the start point, all line_to
        unsigned orientation;
        double xs = 0, ys = 0; // the start point
    } cases[] = {
        {"ccw", {10, 0, 10, 10}, flag_ccw},
        {"cw", {10, 10, 10, 0}, flag_cw},
        {"collinear", {10, 0, 20, 0}, 0},
        {"none", {}, 0},
        // Away from the origin the closing edge's term decides: without it
        // this counter-clockwise triangle sums to -900, clockwise.
        {"ccw away from the origin", {10, 100, 10, 110}, flag_ccw, 0, 100},
        {"cw away from the origin", {10, 110, 10, 100}, flag_cw, 0, 100},
    };
    // In the fifth case the two edge terms give -1000 + 100 = -900; the closing edge from (10,
    // 110) to (0, 100) adds 1000, leaving +100, which is counter-clockwise.
    for(const case_t& c : cases)
    {
        path_storage ps;
        ps.move_to(c.xs, c.ys);
        for(size_t i = 0; i < c.pts.size(); i += 2) ps.line_to(c.pts[i], c.pts[i + 1]);
        ps.end_poly(flag_close);
        // A value that is no orientation, so a call that failed to write its result would be
        // noticed.
        unsigned o = 99;
        // The walk starts at index 1, since the start point is passed separately, and returns the
        // index of the end_poly: 3 with two further points, 1 with none.
        EXPECT_EQ(ps.perceive_polygon_orientation(1, c.xs, c.ys, &o), 1 + c.pts.size() / 2) << c.name;
        EXPECT_EQ(o, c.orientation) << c.name;
    }
    // Without a terminating command the walk ends at the vertex count.
    path_storage ps;
    ps.move_to(0, 0);
    ps.line_to(10, 0);
    ps.line_to(10, 10);
    unsigned o;
    EXPECT_EQ(ps.perceive_polygon_orientation(1, 0, 0, &o), 3u);
    EXPECT_EQ(o, unsigned(flag_ccw));
}

TEST(PathStorage, ReversePolygonKeepsTheFirstCommandInPlace)
{
    path_storage ps;
    ps.move_to(1, 1);
    ps.line_to(2, 2);
    ps.line_to(3, 3);
    // Both indices are inclusive.
    ps.reverse_polygon(0, 2);
    const std::vector<stored_vertex> want = {{3, 3, cmd_move_to}, {2, 2, cmd_line_to}, {1, 1, cmd_line_to}};
    EXPECT_EQ(all_vertices(ps), want);

    // Mixed commands: position s holds (v_e, c_s), s+1 holds (v_(e-1), c_e), ...
    path_storage mixed;
    mixed.move_to(0, 0);      // c0 = 1
    mixed.curve3(1, 1, 2, 2); // c1 = c2 = 3
    mixed.line_to(3, 3);      // c3 = 2
    // Coordinates are fully reversed, but the first command stays put and the others reverse among
    // themselves: 1, 3, 3, 2 becomes 1, 2, 3, 3. The path therefore still begins with its move_to.
    mixed.reverse_polygon(0, 3);
    const std::vector<stored_vertex> want_mixed = {
        {3, 3, cmd_move_to}, {2, 2, cmd_line_to}, {1, 1, cmd_curve3}, {0, 0, cmd_curve3}};
    EXPECT_EQ(all_vertices(mixed), want_mixed);
}

TEST(PathStorage, ArrangeOrientationsReversesBothTriangles)
{
    path_storage ps;
    add_triangle(ps, 0, 0, 10, 0, 10, 10);
    add_triangle(ps, 20, 0, 30, 0, 30, 10);
    // No separator follows, so one call handles both polygons and returns the size, 8. Each
    // end_poly gains the clockwise flag: 0x4F becomes 0x6F.
    EXPECT_EQ(ps.arrange_orientations(0, flag_cw), ps.size());
    const std::vector<stored_vertex> want = {
        {10, 10, cmd_move_to}, {10, 0, cmd_line_to}, {0, 0, cmd_line_to},  {0, 0, 0x6F},
        {30, 10, cmd_move_to}, {30, 0, cmd_line_to}, {20, 0, cmd_line_to}, {0, 0, 0x6F}};
    EXPECT_EQ(all_vertices(ps), want);

    // Every polygon now has clockwise signed area.
    unsigned o;
    ps.perceive_polygon_orientation(1, 10, 10, &o);
    EXPECT_EQ(o, unsigned(flag_cw));

    // Asking for the orientation it already has changes only nothing.
    const std::vector<stored_vertex> before = all_vertices(ps);
    // The winding already matches, so no points are swapped; a second reversal would undo the
    // first.
    ps.arrange_orientations(0, flag_cw);
    EXPECT_EQ(all_vertices(ps), before);
}

TEST(PathStorage, ArrangeOrientationsMarksFlagsAndStopsAtSeparators)
{
    path_storage ps;
    add_triangle(ps, 0, 0, 10, 10, 10, 0); // clockwise already
    const unsigned id = ps.start_new_path();
    add_triangle(ps, 0, 0, 10, 0, 10, 10); // counter-clockwise
    // The walk ends at the stop stored at index 4 and returns the index after it, which is where
    // the next path begins.
    EXPECT_EQ(ps.arrange_orientations(0, flag_ccw), id);
    EXPECT_EQ(ps.command_at(3), 0x5Fu);
    double x, y;
    ps.vertex_at(0, &x, &y);
    EXPECT_EQ(x, 10); // reversed: last point first
    EXPECT_EQ(y, 0);
    EXPECT_EQ(ps.command_at(id + 3), 0x4Fu); // the second path is untouched

    // Carries on across separators: the first path, just made counter-clockwise, is turned back,
    // and the second is turned for the first time.
    ps.arrange_orientations_all_paths(flag_cw);
    EXPECT_EQ(ps.command_at(3), 0x6Fu);
    EXPECT_EQ(ps.command_at(id + 3), 0x6Fu);
    ps.vertex_at(id, &x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);

    path_storage unchanged;
    add_triangle(unchanged, 0, 0, 10, 0, 10, 10);
    // flag_none requests no orientation: the points stay and the end_poly gains no flag, but the
    // returned index is still the end of the path.
    EXPECT_EQ(unchanged.arrange_orientations(0, flag_none), unchanged.size());
    EXPECT_EQ(unchanged.command_at(3), 0x4Fu);
}

TEST(PathStorage, ArrangeOrientationsContinuesAfterEndPolyFromTheSameStart)
{
    // Vertices after an end_poly without a move_to form a further polygon
    // measured from the first start point; only they are reversed.
    path_storage ps;
    ps.move_to(0, 0);
    ps.line_to(10, 0);
    ps.line_to(10, 10);
    ps.end_poly(flag_close); // index 3
    ps.line_to(-10, 0);      // (0,0) -> (-10,0) -> (-10,-10): ccw
    ps.line_to(-10, -10);
    ps.end_poly(flag_close); // index 6
    // The second reversal covers indices 4 and 5; the shared start point is not stored there
    // again, so it takes part in the area but is not moved.
    ps.arrange_orientations(0, flag_cw);
    const std::vector<stored_vertex> want = {
        {10, 10, cmd_move_to},   {10, 0, cmd_line_to},  {0, 0, cmd_line_to}, {0, 0, 0x6F},
        {-10, -10, cmd_line_to}, {-10, 0, cmd_line_to}, {0, 0, 0x6F}};
    EXPECT_EQ(all_vertices(ps), want);
}

TEST(PathStorage, AddPoly)
{
    const double v[] = {1, 2, 3, 4, 5, 6};
    path_storage ps;
    // The count is in vertices, not doubles: six numbers make three points.
    ps.add_poly(v, 3, false, flag_close);
    const std::vector<stored_vertex> closed = {
        {1, 2, cmd_move_to}, {3, 4, cmd_line_to}, {5, 6, cmd_line_to}, {0, 0, 0x4F}};
    EXPECT_EQ(all_vertices(ps), closed);

    path_storage cont;
    // With true the first point is a line_to, so the points can continue an existing path;
    // flag_none leaves out the end_poly.
    cont.add_poly(v, 3, true, flag_none);
    const std::vector<stored_vertex> lines = {{1, 2, cmd_line_to}, {3, 4, cmd_line_to}, {5, 6, cmd_line_to}};
    EXPECT_EQ(all_vertices(cont), lines);

    path_storage none;
    // With no points, even the requested end_poly is left out.
    none.add_poly(v, 0, false, flag_close);
    EXPECT_EQ(none.size(), 0u);
}

TEST(PathStorage, FlipMirrorsOnlyVertices)
{
    path_storage ps;
    ps.move_to(30, 40);
    ps.line_to(100, 0);
    ps.end_poly(flag_close);
    ps.start_new_path();
    // The new x is the sum of both arguments minus the old one: 30 becomes 90 and 100 becomes 20.
    ps.flip_x(20, 100); // x to 120 - x: the mirror about x = 60
    ps.flip_y(10, 20);  // y to 30 - y
    const std::vector<stored_vertex> want = {
        {90, -10, cmd_move_to}, {20, 30, cmd_line_to}, {0, 0, 0x4F}, {0, 0, cmd_stop}};
    // The end_poly and the separator keep (0, 0); if they were mirrored as well they would read
    // (120, 30).
    EXPECT_EQ(all_vertices(ps), want);
}

TEST(PathStorage, MakeAbsoluteOnlyAfterAVertex)
{
    path_storage ps;
    double x = 1, y = 2;
    ps.make_absolute(&x, &y);
    EXPECT_EQ(x, 1);
    ps.move_to(10, 20);
    // Adds the last vertex to the relative point: (1, 2) + (10, 20) = (11, 22).
    ps.make_absolute(&x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    ps.end_poly(flag_close);
    // The last entry is now an end_poly, which offers no base point, so the values pass through
    // unchanged.
    ps.make_absolute(&x, &y);
    EXPECT_EQ(x, 11);
}

TEST(PathStorage, CopiesAreDeepAndRewound)
{
    path_storage ps;
    // 300 vertices fill one block and 44 entries of a second, so the copy has to handle a partly
    // filled block.
    for(unsigned i = 0; i < 300; ++i) ps.add_vertex(i, 2.0 * i, i % 3 ? cmd_line_to : cmd_move_to);
    ps.rewind(17);
    path_storage copy(ps);
    EXPECT_EQ(copy.blocks_allocated(), 2u);
    EXPECT_EQ(all_vertices(copy), all_vertices(ps));
    double x, y;
    EXPECT_EQ(copy.vertex(&x, &y), unsigned(cmd_move_to)); // read position 0
    EXPECT_EQ(x, 0);
    // Reading from the copy did not move the source's position, still 17; 17 % 3 is 2, hence a
    // line_to.
    EXPECT_EQ(ps.vertex(&x, &y), unsigned(cmd_line_to)); // source untouched
    EXPECT_EQ(x, 17);

    // Shared blocks would let this write show through in ps.
    copy.set_command(5, cmd_curve4);
    EXPECT_EQ(ps.command_at(5), unsigned(cmd_line_to));

    path_storage assigned;
    assigned.move_to(-1, -1);
    // The single vertex already held is replaced, not appended to.
    assigned = ps;
    EXPECT_EQ(all_vertices(assigned), all_vertices(ps));
    path_storage& alias = assigned;
    assigned            = alias; // self-assignment keeps the vertices
    EXPECT_EQ(assigned.size(), 300u);
    // Source and destination are the same object, so clearing the destination first would lose the
    // vertices.
    assigned.copy_from(assigned);
    EXPECT_EQ(assigned.size(), 300u);
}

TEST(PathStorage, CommandsAreStoredAsOneByte)
{
    path_storage ps;
    // Storing keeps the low byte: 0x1234F becomes 0x4F.
    ps.add_vertex(0, 0, 0x1234F);
    EXPECT_EQ(ps.command_at(0), 0x4Fu);
    // The predicates look at the full value.
    EXPECT_FALSE(is_close_cmd(0x1234F));
    // The orientation bits 0x10 and 0x20 do not matter for closing, but the close bit 0x40 must be
    // set, which 0x0F lacks.
    EXPECT_TRUE(is_close_cmd(0x6F));
    EXPECT_TRUE(is_close_cmd(0x5F));
    EXPECT_FALSE(is_close_cmd(0x0F));
    EXPECT_TRUE(is_end_poly_cmd(0x0F));
    // Vertex commands run from 1 to 14; 0 is stop and 15 is end_poly.
    EXPECT_TRUE(is_vertex_cmd(14));
    EXPECT_FALSE(is_vertex_cmd(15));
    EXPECT_FALSE(is_vertex_cmd(0));
}

TEST(PathStorage, IndicesBeyondThePathChangeNothing)
{
    // These read and wrote memory outside the blocks. Two clockwise
    // triangles (8 entries), so a wrong reversal would show, over the
    // stale vertices of an earlier, longer path, so that a read just past
    // the end would not find zeros there by luck.
    path_storage ps;
    for(unsigned i = 0; i < 600; ++i) ps.line_to(i + 1.0, i + 2.0);
    ps.remove_all();
    add_triangle(ps, 0, 0, 0, 1, 1, 0);
    add_triangle(ps, 5, 5, 5, 6, 6, 5);
    const unsigned n                        = ps.size();
    const std::vector<stored_vertex> before = all_vertices(ps);

    // With n = 8, the first three indices fall into blocks kept from the longer path, while
    // 1000000 would need block 3906, past the table's 256 entries. The largest unsigned value
    // makes index arithmetic wrap.
    const unsigned beyond[] = {n, n + 1, 256, 1000000, 0xFFFFFFFFu};
    for(unsigned idx : beyond)
    {
        double x = -7, y = -7;
        EXPECT_EQ(ps.vertex_at(idx, &x, &y), unsigned(cmd_stop)) << idx;
        EXPECT_EQ(x, 0.0) << idx;
        EXPECT_EQ(y, 0.0) << idx;
        EXPECT_EQ(ps.command_at(idx), unsigned(cmd_stop)) << idx;
        ps.set_command(idx, cmd_line_to);
        // The returned index is held to the vertex count here, while perceive_polygon_orientation
        // hands back the start index it was given.
        EXPECT_EQ(ps.arrange_orientations(idx, flag_ccw), n) << idx;
        unsigned orientation = 99;
        EXPECT_EQ(ps.perceive_polygon_orientation(idx, 0, 0, &orientation), idx) << idx;
        EXPECT_EQ(orientation, 0u) << idx;
        // An end beyond the path rejects the call; cutting it down to the last entry would reverse
        // both triangles.
        ps.reverse_polygon(0, idx);
        // For the largest index, idx + 3 wraps to 2, giving a start after the end.
        ps.reverse_polygon(idx, idx + 3);
        // With idx = n the start is the valid last entry and only the end is out of range.
        ps.reverse_polygon(idx - 1, idx);
        EXPECT_EQ(all_vertices(ps), before) << idx;
    }
    // A reversed range (start after end) is empty, not a wrap-around.
    ps.reverse_polygon(3, 1);
    ps.reverse_polygon(n - 1, 0);
    EXPECT_EQ(all_vertices(ps), before);
    EXPECT_EQ(ps.size(), n);

    // In range, the same calls still work: the second triangle is mirrored
    // whole, (5,5) (5,6) (6,5) becoming (6,5) (5,6) (5,5).
    EXPECT_EQ(ps.arrange_orientations(4, flag_ccw), n);
    const std::vector<stored_vertex> turned = {{6, 5, cmd_move_to}, {5, 6, cmd_line_to}, {5, 5, cmd_line_to}};
    for(unsigned i = 0; i < 3; ++i) EXPECT_EQ(all_vertices(ps)[4 + i], turned[i]);
    EXPECT_EQ(ps.command_at(7), cmd_end_poly | flag_close | flag_ccw);
    // Entries before the start index 4 are left as they were, although the first triangle is
    // clockwise too.
    for(unsigned i = 0; i < 4; ++i) EXPECT_EQ(all_vertices(ps)[i], before[i]);
}
