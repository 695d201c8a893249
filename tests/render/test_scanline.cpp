// The packed scanline: how cells and runs become spans, and what happens to
// columns and lengths that its 16-bit spans cannot hold.
#include "alloc_counter.h"
#include "tuk_scanline_packed.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace
{
    using scanline = tuk::scanline_p<unsigned char, short>;

    struct expected_span
    {
        int x, len;
        std::vector<unsigned> covers;
    };

    std::vector<expected_span> spans_of(const scanline& sl)
    {
        std::vector<expected_span> out;
        for(auto s = sl.begin(); s != sl.end(); ++s)
        {
            expected_span e{s->x, s->len, {}};
            int n = s->len > 0 ? s->len : 1;
            for(int i = 0; i < n; ++i) e.covers.push_back(s->covers[i]);
            out.push_back(e);
        }
        EXPECT_EQ(out.size(), sl.span_count());
        return out;
    }

    bool operator==(const expected_span& a, const expected_span& b)
    {
        return a.x == b.x && a.len == b.len && a.covers == b.covers;
    }

    void PrintTo(const expected_span& s, std::ostream* os)
    {
        *os << "{x " << s.x << ", len " << s.len << ", covers";
        for(unsigned c : s.covers) *os << " " << c;
        *os << "}";
    }

    struct op
    {
        bool cell;
        int x;
        unsigned len, cover;
    };

    struct scanline_case
    {
        const char* name;
        std::vector<op> ops;
        std::vector<expected_span> expected;
    };

    TEST(ScanlineP, CellsAndRunsMergeOnlyWithTheirOwnKind)
    {
        const scanline_case cases[] = {
            {"adjacent cells",
             {{true, 5, 0, 10}, {true, 6, 0, 20}, {true, 7, 0, 30}},
             {{5, 3, {10, 20, 30}}}},
            {"gap between cells", {{true, 5, 0, 10}, {true, 7, 0, 30}}, {{5, 1, {10}}, {7, 1, {30}}}},
            {"adjacent runs, same cover", {{false, 5, 10, 255}, {false, 15, 4, 255}}, {{5, -14, {255}}}},
            {"adjacent runs, other cover",
             {{false, 5, 10, 255}, {false, 15, 4, 254}},
             {{5, -10, {255}}, {15, -4, {254}}}},
            {"cell then run", {{true, 4, 0, 9}, {false, 5, 3, 9}}, {{4, 1, {9}}, {5, -3, {9}}}},
            {"run then cell", {{false, 5, 3, 9}, {true, 8, 0, 9}}, {{5, -3, {9}}, {8, 1, {9}}}},
            {"negative columns",
             {{true, -3, 0, 1}, {true, -2, 0, 2}, {false, -1, 2, 3}},
             {{-3, 2, {1, 2}}, {-1, -2, {3}}}},
        };
        scanline sl;
        sl.reset(-10, 100);
        for(const auto& k : cases)
        {
            sl.reset_spans();
            for(const auto& o : k.ops)
            {
                if(o.cell)
                    sl.add_cell(o.x, o.cover);
                else
                    sl.add_span(o.x, o.len, o.cover);
            }
            EXPECT_EQ(spans_of(sl), k.expected) << k.name;
        }
    }

    TEST(ScanlineP, FirstAdditionAfterResetAlwaysStartsASpan)
    {
        scanline sl;
        sl.reset(0, 10);
        sl.add_cell(3, 7);
        sl.reset_spans();
        EXPECT_EQ(sl.span_count(), 0u);
        sl.add_cell(4, 7); // adjacent to the last row's cell, but a new row
        sl.reset_spans();
        sl.add_span(5, 2, 7);
        EXPECT_EQ(spans_of(sl), (std::vector<expected_span>{{5, -2, {7}}}));
        sl.set_y(42);
        EXPECT_EQ(sl.y(), 42);
    }

    TEST(ScanlineP, CoverKeepsItsLowEightBits)
    {
        scanline sl;
        sl.reset(0, 10);
        sl.add_cell(1, 256 + 5);
        sl.add_span(2, 3, 512 + 6);
        EXPECT_EQ(spans_of(sl), (std::vector<expected_span>{{1, 1, {5}}, {2, -3, {6}}}));
    }

    // Columns are ints: those beyond the 16 bits of the lengths are kept
    // (a 16-bit column would wrap around into the buffer), and a run longer
    // than 32767 pixels is split into several runs (stored as one, its
    // length would turn negative and read covers never written).
    TEST(ScanlineP, ColumnsBeyondSixteenBitsAreKeptAndLongRunsSplit)
    {
        scanline sl;
        sl.reset(-100000, 100000);
        sl.add_cell(-40000, 1);
        sl.add_span(-39999, 39999, 2); // 32767 pixels, then the rest
        sl.add_cell(0, 3);
        sl.add_span(1, 70000, 4); // split at 32767 pixels
        sl.add_cell(70001, 5);
        std::vector<expected_span> expected = {
            {-40000, 1, {1}}, {-39999, -32767, {2}}, {-7232, -7232, {2}}, {0, 1, {3}},
            {1, -32767, {4}}, {32768, -32767, {4}},  {65535, -4466, {4}}, {70001, 1, {5}},
        };
        EXPECT_EQ(spans_of(sl), expected);

        // A merge that would pass 32767 pixels starts a new span instead.
        sl.reset_spans();
        sl.add_span(0, 30000, 9);
        sl.add_span(30000, 2767, 9); // exactly 32767 in all
        sl.add_span(32767, 1, 9);
        std::vector<expected_span> merged = {{0, -32767, {9}}, {32767, -1, {9}}};
        EXPECT_EQ(spans_of(sl), merged);

        // A per-pixel span stops growing at 32767 covers.
        sl.reset_spans();
        for(int x = -32768; x <= 32767; ++x) sl.add_cell(x, unsigned(x & 255) | 1);
        auto cells = spans_of(sl);
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells[0].x, -32768);
        EXPECT_EQ(cells[0].len, 32767);
        EXPECT_EQ(cells[1].x, -1);
        EXPECT_EQ(cells[1].len, 32767);
        EXPECT_EQ(cells[2].x, 32766);
        EXPECT_EQ(cells[2].len, 2);
        for(const auto& s : cells)
            for(int i = 0; i < s.len; ++i) EXPECT_EQ(s.covers[size_t(i)], unsigned((s.x + i) & 255) | 1u);
    }

    // Growing the arrays frees the old ones first; when the new covers
    // cannot be had, the scanline must hold no freed pointer, or its
    // destructor frees the old arrays a second time (a crash, or a report
    // of the sanitizer build).
    TEST(ScanlineP, FailedGrowthLeavesNothingToFreeTwice)
    {
        bool thrown = false;
        {
            scanline sl;
            sl.reset(0, 10);
            tuk_test::fail_allocation(1);
            try
            {
                sl.reset(0, 1000);
            }
            catch(const std::bad_alloc&)
            {
                thrown = true;
            }
            tuk_test::fail_allocation(0);
            sl.reset(0, 20); // usable again: it allocates afresh
            sl.add_cell(5, 7);
            EXPECT_EQ(sl.span_count(), 1u);
        }
        EXPECT_TRUE(thrown);
    }

    TEST(ScanlineP, EveryRowOfTheWidestRangeFitsTheArrays)
    {
        // The most a row can hold: alternating single cells and runs over
        // the whole reset range (run under AddressSanitizer this checks the
        // arrays' size).
        scanline sl;
        sl.reset(-5, 5);
        for(int x = -5; x <= 5; x += 2)
        {
            sl.add_cell(x, 1);
            if(x + 1 <= 5) sl.add_span(x + 1, 1, 2);
        }
        EXPECT_EQ(sl.span_count(), 11u);
        sl.reset(0, 3); // narrower: arrays kept
        sl.add_span(0, 4, 1);
        EXPECT_EQ(sl.span_count(), 1u);
    }
}
