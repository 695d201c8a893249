// pod_deque, vertex_sequence and shorten_path: block growth, coincidence
// removal (which of two coincident points survives), and cutting lengths
// off a polyline.
#include "tuk_array.h"
#include "tuk_vertex_sequence.h"

#include "alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tuk;

namespace
{
    typedef vertex_sequence<vertex_dist, 6> sequence;

    sequence make_sequence(std::initializer_list<point_type> pts)
    {
        sequence vs;
        for(const point_type& p : pts) vs.add(vertex_dist(p.x, p.y));
        return vs;
    }

    std::vector<double> xy_of(const sequence& vs)
    {
        std::vector<double> out;
        for(unsigned i = 0; i < vs.size(); ++i)
        {
            out.push_back(vs[i].x);
            out.push_back(vs[i].y);
        }
        return out;
    }
}

TEST(PodDeque, BlocksGrowInOrderAndElementsStayPut)
{
    pod_deque<point_type, 6> d;
    EXPECT_EQ(d.blocks_allocated(), 0u);
    for(int i = 0; i < 64; ++i) d.add(point_type(i, -i));
    EXPECT_EQ(d.blocks_allocated(), 1u);
    const point_type* first = &d[0];
    d.add(point_type(64, -64)); // the 65th element opens the second block
    EXPECT_EQ(d.blocks_allocated(), 2u);
    EXPECT_EQ(&d[0], first); // nothing moved

    for(int i = 65; i < 4096; ++i) d.add(point_type(i, -i));
    EXPECT_EQ(d.table_capacity(), 64u);
    d.add(point_type(4096, -4096)); // the 4097th element grows the table
    EXPECT_EQ(d.table_capacity(), 128u);
    EXPECT_EQ(&d[0], first);
    for(unsigned i = 0; i < d.size(); i += 37) EXPECT_EQ(d[i].y, -double(i));
}

TEST(PodDeque, LongContentCopiesTheTableLogarithmicallyOften)
{
    // 2^20 elements fill 16384 blocks of 64. A table doubling from 64
    // entries is allocated at 64, 128, ..., 16384: 9 times. Growing it by
    // 64 entries at a time took 256 allocations and copied the table
    // quadratically often; a ten-million-vertex stroke spent minutes there.
    const unsigned n = 1u << 20;
    pod_deque<point_type, 6> d;
    tuk_test::allocation_scope scope;
    for(unsigned i = 0; i < n; ++i) d.add(point_type(i, 0.5 * i));
    EXPECT_EQ(d.blocks_allocated(), 16384u);
    EXPECT_EQ(d.table_capacity(), 16384u);
    EXPECT_EQ(scope.count(), 16384u + 9u);
    d.add(point_type(-1, -1)); // one element more: a new block and a table of 32768
    EXPECT_EQ(d.table_capacity(), 32768u);
    EXPECT_EQ(scope.count(), 16384u + 9u + 2u);
    for(unsigned i = 0; i < n; i += 4099) EXPECT_EQ(d[i].y, 0.5 * i);
}

TEST(PodDeque, ModifyAndRemoveLast)
{
    pod_deque<point_type, 6> d;
    d.modify_last(point_type(1, 2)); // empty: appends
    ASSERT_EQ(d.size(), 1u);
    d.add(point_type(3, 4));
    d.modify_last(point_type(5, 6));
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].x, 5);
    d.remove_last();
    d.remove_last();
    d.remove_last(); // on an empty deque: nothing
    EXPECT_EQ(d.size(), 0u);
}

TEST(PodDeque, RefillAllocatesNothingAndCopiesAreDeep)
{
    pod_deque<vertex_dist, 6> d;
    for(int i = 0; i < 10000; ++i) d.add(vertex_dist(i, i));
    d.remove_all();
    {
        tuk_test::allocation_scope scope;
        for(int i = 0; i < 10000; ++i) d.add(vertex_dist(-i, i));
        EXPECT_EQ(scope.count(), 0u);
    }
    pod_deque<vertex_dist, 6> copy(d);
    copy[5].x = 1e9;
    EXPECT_EQ(d[5].x, -5);
    EXPECT_EQ(copy.size(), d.size());
    EXPECT_EQ(copy[9999].x, -9999);
}

TEST(VertexSequence, EarlierOfTwoCoincidentPointsStaysOnAdd)
{
    sequence vs = make_sequence({{0, 0}, {0, 0}, {3, 4}});
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[0].dist, 1e14); // measured against its twin, not yet against B
    EXPECT_EQ(vs[1].x, 3);
    vs.close(false);
    EXPECT_EQ(vs[0].dist, 5);
}

TEST(VertexSequence, LaterOfTwoCoincidentPointsStaysOnClose)
{
    sequence vs;
    vs.add(vertex_dist(0, 0));
    vs.add(vertex_dist(3, 4));
    vertex_dist twin(3, 4 + 1e-15);
    vs.add(twin);
    vs.close(false);
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_EQ(vs[1].y, 4 + 1e-15); // the second B survived
    EXPECT_DOUBLE_EQ(vs[0].dist, 5);
}

TEST(VertexSequence, ClosedPolygonLosesTheRepeatedStart)
{
    sequence vs = make_sequence({{0, 0}, {4, 0}, {4, 3}, {0, 0}});
    vs.close(true);
    EXPECT_EQ(xy_of(vs), (std::vector<double>{0, 0, 4, 0, 4, 3}));
    EXPECT_EQ(vs[0].dist, 4);
    EXPECT_EQ(vs[1].dist, 3);
    EXPECT_EQ(vs[2].dist, 5); // the closing segment

    sequence one = make_sequence({{1, 1}});
    one.close(true);
    EXPECT_EQ(one.size(), 1u);

    sequence all_same = make_sequence({{1, 1}, {1, 1}, {1, 1}, {1, 1}});
    all_same.close(true);
    EXPECT_EQ(all_same.size(), 1u);
}

TEST(VertexSequence, NoNeighboursCoincideAfterClose)
{
    // Runs of duplicates anywhere, including at both ends.
    sequence vs =
        make_sequence({{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 1}, {0, 0}, {0, 0}});
    vs.close(true);
    EXPECT_EQ(xy_of(vs), (std::vector<double>{0, 0, 1, 0, 2, 0, 2, 1}));
    for(unsigned i = 0; i < vs.size(); ++i)
    {
        const vertex_dist& a = vs[i];
        const vertex_dist& b = vs[(i + 1) % vs.size()];
        EXPECT_DOUBLE_EQ(a.dist, std::hypot(b.x - a.x, b.y - a.y)) << i;
    }
}

TEST(ShortenPath, Table)
{
    struct case_t
    {
        double s;
        std::vector<double> expected; // x, y pairs left
    } cases[] = {
        {0, {0, 0, 10, 0, 20, 0}},
        {-3, {0, 0, 10, 0, 20, 0}},
        {5, {0, 0, 10, 0, 15, 0}},
        {10, {0, 0, 10, 0}},
        {15, {0, 0, 5, 0}},
        {20, {}},
        {25, {}},
    };
    for(const case_t& c : cases)
    {
        sequence vs = make_sequence({{0, 0}, {10, 0}, {20, 0}});
        vs.close(false);
        shorten_path(vs, c.s, 0);
        EXPECT_EQ(xy_of(vs), c.expected) << "s = " << c.s;
    }
}

TEST(ShortenPath, ZeroLengthDoesNotClose)
{
    // Without close() the trailing duplicate would have been dropped.
    sequence vs = make_sequence({{0, 0}, {10, 0}, {10, 0}});
    shorten_path(vs, 0.0, 0);
    EXPECT_EQ(vs.size(), 3u);
}

TEST(ShortenPath, DiagonalCutKeepsTheDirection)
{
    sequence vs = make_sequence({{0, 0}, {30, 40}});
    vs.close(false);
    shorten_path(vs, 20, 0);
    ASSERT_EQ(vs.size(), 2u);
    EXPECT_NEAR(vs[1].x, 18, 1e-12);
    EXPECT_NEAR(vs[1].y, 24, 1e-12);
    EXPECT_NEAR(vs[0].dist, 30, 1e-12);
}

TEST(VertexSequence, NonFiniteCoordinatesTerminate)
{
    // NaN distances count as coincident, infinite ones as long segments:
    // either way every loop removes an element or stops, so close() and
    // shorten_path() end for any input.
    const double nan        = std::nan("");
    const double inf        = INFINITY;
    const double specials[] = {nan, inf, -inf};
    for(double v : specials)
    {
        for(unsigned where = 0; where < 4; ++where)
        {
            for(int closed = 0; closed < 2; ++closed)
            {
                sequence vs;
                for(unsigned i = 0; i < 4; ++i)
                {
                    vs.add(i == where ? vertex_dist(v, 1) : vertex_dist(i, i * i));
                }
                vs.close(closed != 0);
                EXPECT_LE(vs.size(), 4u);
                sequence copy = vs;
                shorten_path(copy, nan, closed);
                shorten_path(vs, inf, closed);
                EXPECT_LE(vs.size(), 1u);
            }
        }
    }
}
