// The cell accumulator on its own: what each kind of segment stores, the
// sorted index, the cell limit, and the sort of cell pointers.
#include "tuk_rasterizer_scanline_aa.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace
{
    using tuk::cell_aa;
    using tuk::outline_aa;

    // All stored cells after sorting, in index order, checking the index on the way.
    std::vector<cell_aa> sorted_cells(outline_aa& o)
    {
        o.sort_cells();
        std::vector<cell_aa> out;
        if(o.cell_count() == 0) return out;
        unsigned total = 0;
        for(int y = o.min_y(); y <= o.max_y(); ++y)
        {
            const auto& r = o.row(y);
            EXPECT_EQ(r.start, total);
            for(unsigned i = 0; i < r.count; ++i)
            {
                const cell_aa* c = o.cells()[r.start + i];
                EXPECT_EQ(c->y, y);
                if(i) { EXPECT_LE(o.cells()[r.start + i - 1]->x, c->x); }
                out.push_back(*c);
            }
            total += r.count;
        }
        EXPECT_EQ(total, o.cell_count());
        return out;
    }

    // Cover and area per (x, y), summing cells that share a pixel.
    std::map<std::pair<int, int>, std::pair<long long, long long>> summed(const std::vector<cell_aa>& cells)
    {
        std::map<std::pair<int, int>, std::pair<long long, long long>> m;
        for(const auto& c : cells)
        {
            auto& v = m[{c.x, c.y}];
            v.first += c.cover;
            v.second += c.area;
        }
        return m;
    }

    void polygon(outline_aa& o, const std::vector<std::pair<int, int>>& points)
    {
        o.move_to(points[0].first, points[0].second);
        for(size_t i = 1; i < points.size(); ++i) o.line_to(points[i].first, points[i].second);
        o.line_to(points[0].first, points[0].second);
    }

    TEST(OutlineAa, ClosedContourCoversSumToZeroAlongEveryRow)
    {
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> coord(-3000, 9000);
        for(int k = 0; k < 50; ++k)
        {
            outline_aa o;
            std::vector<std::pair<int, int>> pts;
            for(int i = 0; i < 7; ++i) pts.push_back({coord(rng), coord(rng)});
            polygon(o, pts);
            std::map<int, long long> row_cover;
            for(const auto& c : sorted_cells(o)) row_cover[c.y] += c.cover;
            for(const auto& r : row_cover) EXPECT_EQ(r.second, 0) << "row " << r.first;
        }
    }

    TEST(OutlineAa, HorizontalSegmentStoresNothingAndMovesTheCurrentCell)
    {
        outline_aa o;
        o.move_to(100, 300);
        o.line_to(2000, 300);
        o.sort_cells();
        EXPECT_EQ(o.cell_count(), 0u);
        EXPECT_FALSE(o.sorted()); // nothing to sort
        // The walk continues from the end point's cell.
        o.line_to(2000, 800);
        auto cells = sorted_cells(o);
        ASSERT_EQ(cells.size(), 3u);
        for(const auto& c : cells) EXPECT_EQ(c.x, 2000 >> 8);
        EXPECT_EQ(cells[0].y, 1);
    }

    TEST(OutlineAa, SegmentInsideOnePixelAddsItsWholeExtentToOneCell)
    {
        outline_aa o;
        o.move_to(256 * 3 + 10, 256 * 5 + 20);
        o.line_to(256 * 3 + 200, 256 * 5 + 250);
        auto cells = sorted_cells(o);
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0].x, 3);
        EXPECT_EQ(cells[0].y, 5);
        EXPECT_EQ(cells[0].cover, 230);
        EXPECT_EQ(cells[0].area, (10 + 200) * 230);
    }

    TEST(OutlineAa, VerticalSegmentGivesEachInnerRowAFullCover)
    {
        for(int direction : {+1, -1})
        {
            outline_aa o;
            int x = 256 * 7 + 64, top = 256 * 2 + 100, bottom = 256 * 6 + 30;
            if(direction > 0)
            {
                o.move_to(x, top);
                o.line_to(x, bottom);
            }
            else
            {
                o.move_to(x, bottom);
                o.line_to(x, top);
            }
            auto cells = sorted_cells(o);
            ASSERT_EQ(cells.size(), 5u);
            for(const auto& c : cells)
            {
                EXPECT_EQ(c.x, 7);
                int expected = c.y == 2 ? 156 : c.y == 6 ? 30 : 256;
                EXPECT_EQ(c.cover, direction * expected) << c.y;
                EXPECT_EQ(c.area, 2 * 64 * c.cover);
            }
        }
    }

    TEST(OutlineAa, NegativeCoordinatesFloorToTheirPixel)
    {
        outline_aa o;
        o.move_to(-1, -1 - 256 * 3);
        o.line_to(-1, -1);
        auto cells = sorted_cells(o);
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(o.min_x(), -1);
        EXPECT_EQ(o.max_x(), -1);
        EXPECT_EQ(o.min_y(), -4);
        EXPECT_EQ(o.max_y(), -1);
        for(const auto& c : cells) EXPECT_EQ(c.area, 2 * 255 * c.cover);
    }

    // A segment 0x400000 units wide or wider is walked in halves: the cells
    // must be those of one straight walk, each contribution counted once.
    TEST(OutlineAa, WideSegmentSplitsAndContributesExactlyOnce)
    {
        struct
        {
            int x1, y1, x2, y2;
        } cases[] = {
            {0, 0, 0x400000, 256 * 3 + 17},
            {-0x600000, 100, 0x600000, 256 * 40},
            {0x7FFFFF00, 5, -0x7FFFFF00, 256 * 2},
        };
        for(const auto& k : cases)
        {
            outline_aa o;
            // Wide enough that no cell falls outside the window.
            o.window(-0x800000, -0x800000, 0x800000, 0x800000);
            o.move_to(k.x1, k.y1);
            o.line_to(k.x2, k.y2);
            long long cover = 0;
            for(const auto& c : sorted_cells(o)) cover += c.cover;
            EXPECT_EQ(cover, k.y2 - k.y1);
        }
    }

    TEST(OutlineAa, SortingTwiceDoesNothingAndAMoveToAfterSortingStartsAfresh)
    {
        outline_aa o;
        polygon(o, {{0, 0}, {2560, 0}, {2560, 2560}});
        o.sort_cells();
        unsigned n = o.cell_count();
        ASSERT_GT(n, 0u);
        EXPECT_TRUE(o.sorted());
        o.sort_cells();
        EXPECT_EQ(o.cell_count(), n);
        o.move_to(256 * 50, 256 * 50);
        EXPECT_EQ(o.cell_count(), 0u);
        o.line_to(256 * 50, 256 * 51);
        auto cells = sorted_cells(o);
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0].x, 50);
        EXPECT_EQ(o.min_y(), 50);
    }

    TEST(OutlineAa, RowsWithoutCellsHaveCountZero)
    {
        outline_aa o;
        o.move_to(0, 0);
        o.line_to(100, 200);
        o.move_to(0, 256 * 10);
        o.line_to(100, 256 * 10 + 200);
        o.sort_cells();
        EXPECT_EQ(o.min_y(), 0);
        EXPECT_EQ(o.max_y(), 10);
        for(int y = 1; y < 10; ++y) EXPECT_EQ(o.row(y).count, 0u);
        EXPECT_GT(o.row(0).count, 0u);
        EXPECT_GT(o.row(10).count, 0u);
    }

    // After a sort the walk may continue from the pen with a line_to. The
    // cell that the sort flushed stays current but empty: the continued walk
    // must not store its cover and area a second time, so two passes give
    // the cells of one.
    TEST(OutlineAa, LineToAfterSortingDoesNotStoreTheFlushedCellTwice)
    {
        std::vector<std::pair<int, int>> path = {{300, 300}, {2000, 900}, {1500, 3000}, {100, 2000}};
        outline_aa in_one_pass, in_two_passes;
        in_one_pass.move_to(path[0].first, path[0].second);
        in_two_passes.move_to(path[0].first, path[0].second);
        for(size_t i = 1; i < path.size(); ++i)
        {
            in_one_pass.line_to(path[i].first, path[i].second);
            in_two_passes.line_to(path[i].first, path[i].second);
            if(i == 2) in_two_passes.sort_cells(); // a render in the middle of the walk
        }
        in_one_pass.line_to(path[0].first, path[0].second);
        in_two_passes.line_to(path[0].first, path[0].second);
        EXPECT_EQ(summed(sorted_cells(in_two_passes)), summed(sorted_cells(in_one_pass)));
    }

    // The debug check of the sweep: a closed contour's covers sum to zero in
    // every row, an open one's do not, and one whose cells right of the
    // window were dropped is not checked.
    TEST(OutlineAa, CoversBalanceOnlyForClosedContours)
    {
        const std::vector<std::pair<int, int>> triangle = {{300, 200}, {2600, 900}, {900, 2500}};
        outline_aa closed;
        polygon(closed, triangle);
        closed.sort_cells();
        EXPECT_TRUE(closed.covers_balanced());

        outline_aa open;
        open.move_to(triangle[0].first, triangle[0].second);
        open.line_to(triangle[1].first, triangle[1].second);
        open.line_to(triangle[2].first, triangle[2].second);
        open.sort_cells();
        EXPECT_FALSE(open.covers_balanced());

        outline_aa cut;
        cut.window(0, 0, 5, 20);
        polygon(cut, triangle);
        cut.sort_cells();
        EXPECT_TRUE(cut.covers_balanced());
    }

    // Draws about n cells: a zig-zag between two rows far apart.
    void many_cells(outline_aa& o, unsigned n)
    {
        o.move_to(0, 0);
        int x                    = 0;
        unsigned rows_per_stroke = 4000;
        for(unsigned drawn = 0; drawn < n; drawn += rows_per_stroke)
        {
            x += 256;
            o.line_to(x, (drawn / rows_per_stroke) % 2 ? 0 : 256 * rows_per_stroke);
        }
        o.line_to(0, 0);
    }

    // Cover and area per pixel of every band, summed.
    std::map<std::pair<int, int>, std::pair<long long, long long>> summed_over_bands(outline_aa& o)
    {
        std::vector<cell_aa> all;
        std::vector<cell_aa> band = sorted_cells(o);
        for(;;)
        {
            all.insert(all.end(), band.begin(), band.end());
            if(!o.banded() || !o.next_band()) break;
            band.clear();
            for(int y = o.min_y(); y <= o.max_y(); ++y)
                for(unsigned i = 0; i < o.row(y).count; ++i) band.push_back(*o.cells()[o.row(y).start + i]);
        }
        return summed(all);
    }

    // Past the budget the shape goes in bands of rows, and every pixel's
    // cover and area, summed over the bands, is what one unlimited pass gives.
    TEST(OutlineAa, ShapeBeyondTheCellBudgetComesOutInBandsWithEveryCell)
    {
        outline_aa unlimited;
        many_cells(unlimited, 200000);
        auto expected = summed_over_bands(unlimited);
        ASSERT_FALSE(unlimited.banded());
        for(unsigned blocks : {1u, 2u, 7u})
        {
            outline_aa o;
            o.cell_block_limit(blocks);
            many_cells(o, 200000);
            o.sort_cells();
            EXPECT_TRUE(o.banded()) << blocks;
            EXPECT_LE(o.cell_count(), blocks * tuk::cells_per_block);
            EXPECT_EQ(summed_over_bands(o), expected) << blocks << " blocks";
        }
    }

    // The cell limit counts the blocks of the current pass, not every block
    // ever allocated: after a pass has used all the blocks the limit allows,
    // a later small pass still stores all of its cells in one band.
    TEST(OutlineAa, CellLimitCountsTheBlocksOfTheCurrentPassOnly)
    {
        outline_aa o;
        o.cell_block_limit(4);
        many_cells(o, 60000);
        o.sort_cells();
        ASSERT_EQ(o.block_count(), 4u);

        o.reset();
        polygon(o, {{0, 0}, {2560, 0}, {2560, 2560}, {0, 2560}});
        auto cells = sorted_cells(o);
        EXPECT_EQ(cells.size(), 20u); // two vertical edges through ten rows
        EXPECT_FALSE(o.banded());
    }

    // A window keeps the cells inside it as they are, the cover of the
    // cells left of it in the column just before it (their area cannot be
    // seen), and nothing right of, above or below it: checked against the
    // same outline through a window around all of it.
    TEST(OutlineAa, WindowKeepsItsCellsAndTheCoverFromTheLeft)
    {
        const std::vector<std::pair<int, int>> shape = {{-300 * 256, 3 * 256 + 17},
                                                        {45 * 256 + 100, -20 * 256 + 5},
                                                        {70 * 256 + 9, 30 * 256},
                                                        {-10 * 256 + 33, 58 * 256 + 200}};
        outline_aa whole, windowed;
        whole.window(-1000, -1000, 1000, 1000);
        windowed.window(0, 0, 50, 40);
        polygon(whole, shape);
        polygon(windowed, shape);
        auto all  = summed(sorted_cells(whole));
        auto kept = summed(sorted_cells(windowed));
        std::map<int, long long> cover_left; // row -> cover of the cells left of column 0
        for(const auto& c : all)
        {
            int x = c.first.first, y = c.first.second;
            if(y < 0 || y > 40 || x > 50) continue;
            if(x < 0)
            {
                cover_left[y] += c.second.first;
                continue;
            }
            auto k = kept.find(c.first);
            ASSERT_NE(k, kept.end()) << x << "," << y;
            EXPECT_EQ(k->second, c.second) << x << "," << y;
        }
        for(const auto& k : kept)
        {
            int x = k.first.first, y = k.first.second;
            EXPECT_TRUE(x >= -1 && x <= 50 && y >= 0 && y <= 40) << x << "," << y;
            if(x == -1) { EXPECT_EQ(k.second.first, cover_left[y]) << "row " << y; }
            else
            {
                auto a = all.find(k.first);
                EXPECT_TRUE(a != all.end() && a->second == k.second) << x << "," << y;
            }
        }
        EXPECT_EQ(windowed.max_x(), 50); // a cover runs on past column 50
    }

    struct sort_case
    {
        const char* name;
        std::vector<int> xs;
    };

    TEST(QsortCells, SortsAnyInputAscendingByX)
    {
        std::mt19937 rng(11);
        std::vector<sort_case> cases = {
            {"empty", {}},
            {"one", {5}},
            {"nine", {9, 3, 7, 1, 8, 2, 6, 4, 5}},
            {"ten", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        };
        std::vector<int> many(5000), dup(3000), rev(4000), same(1000, 42);
        for(int& v : many) v = int(rng() % 100000) - 50000;
        for(int& v : dup) v = int(rng() % 7);
        for(size_t i = 0; i < rev.size(); ++i) rev[i] = int(rev.size() - i);
        cases.push_back({"many", many});
        cases.push_back({"duplicates", dup});
        cases.push_back({"reversed", rev});
        cases.push_back({"all equal", same});
        for(const auto& k : cases)
        {
            std::vector<cell_aa> cells;
            for(size_t i = 0; i < k.xs.size(); ++i) cells.push_back({k.xs[i], int(i), 0, 0});
            std::vector<cell_aa*> ptrs;
            for(auto& c : cells) ptrs.push_back(&c);
            tuk::qsort_cells(ptrs.data(), unsigned(ptrs.size()));
            std::vector<int> got, expected = k.xs;
            for(auto* p : ptrs) got.push_back(p->x);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got, expected) << k.name;
            std::vector<cell_aa*> unique_ptrs = ptrs; // a permutation: each cell once
            std::sort(unique_ptrs.begin(), unique_ptrs.end());
            EXPECT_EQ(std::unique(unique_ptrs.begin(), unique_ptrs.end()), unique_ptrs.end()) << k.name;
        }
    }

    // ---- the dense walk against the cell walk ---------------------------------

    // A contour's vertices, subpixels.
    using subpixel_contour = std::vector<std::pair<int, int>>;

    // Cover and area per pixel of a shape in the dense accumulator, with
    // the carried multiples of 2^30 added back.
    std::map<std::pair<int, int>, std::pair<long long, long long>> dense_sums(const outline_aa& o)
    {
        std::map<std::pair<int, int>, std::pair<long long, long long>> m;
        const tuk::dense_view& d = o.dense_rows();
        for(int y = o.min_y(); y <= o.max_y(); ++y)
            for(int x = o.min_x(); x <= o.max_x(); ++x)
            {
                const size_t at = size_t(y - d.y0) * d.width + size_t(x - d.x0);
                long long cover = d.cells[at].cover, area = d.cells[at].area;
                if(d.carry)
                {
                    cover += d.carry[at].cover * (1ll << 30);
                    area += d.carry[at].area * (1ll << 30);
                }
                const bool marked =
                    (d.bits[size_t(y - d.y0) * d.words + size_t(x - d.x0) / 64] >> (size_t(x - d.x0) % 64)) &
                    1u;
                // A pixel with sums is marked for the sweep.
                EXPECT_TRUE(marked || (cover == 0 && area == 0)) << x << ", " << y;
                if(cover || area) m[{x, y}] = {cover, area};
            }
        return m;
    }

    // Twice the contours' signed area (shoelace, exact in integers), and
    // how far the walk may stray from it: it rounds each point where an
    // edge crosses a pixel border to a subpixel, which moves the area by
    // less than one subpixel times the pixel's side.
    long long twice_area(const std::vector<subpixel_contour>& shape, long long& tolerance)
    {
        long long sum = 0;
        tolerance     = 0;
        for(const auto& c : shape)
            for(size_t i = 0; i < c.size(); ++i)
            {
                const auto& p = c[i];
                const auto& q = c[(i + 1) % c.size()];
                sum +=
                    static_cast<long long>(p.first) * q.second - static_cast<long long>(q.first) * p.second;
                const long long crossings = std::llabs(static_cast<long long>(q.first) - p.first) / 256 +
                                            std::llabs(static_cast<long long>(q.second) - p.second) / 256 + 2;
                tolerance += crossings * 2 * 256;
            }
        return sum;
    }

    // The same total from the pixels' sums as the sweep reads them: per
    // row, the running cover times 512 minus the pixel's area, for every
    // pixel up to the last one with sums (the covers after it sum to zero).
    long long swept_total(const std::map<std::pair<int, int>, std::pair<long long, long long>>& sums)
    {
        // The map runs column by column: row by row here.
        std::map<std::pair<int, int>, std::pair<long long, long long>> rows;
        for(const auto& [at, s] : sums) rows[{at.second, at.first}] = s;
        long long total = 0, cover = 0;
        int row = 0, last_x = 0;
        bool first = true;
        for(const auto& [at, s] : rows)
        {
            const int y = at.first, x = at.second;
            if(first || y != row)
            {
                EXPECT_EQ(cover, 0) << "row " << row;
                cover = 0;
                row   = y;
                first = false;
            }
            else
                total += cover * 512 * (x - last_x - 1); // the run between
            cover += s.first;
            total += cover * 512 - s.second;
            last_x = x;
        }
        return total;
    }

    // The dense walk (pieces added straight to their pixels, its fast
    // paths for edges inside one pixel and rows inside one column, and
    // for short shapes no carry test) must give every pixel the integers
    // the cell walk gives it. Random closed contours with asymmetric
    // coordinates; vertices on pixel borders, on one pixel axis only,
    // edges of huge slope both ways, edges inside one subpixel row, and a
    // box wide enough that edges of more than 16,384 pixels are halved.
    // Each shape is also checked against its exact area.
    TEST(OutlineAa, TheDenseWalkGivesEveryPixelTheSumsOfTheCells)
    {
        enum class kind
        {
            anywhere,      // any subpixel
            pixel_borders, // both coordinates multiples of 256
            column_border, // x on a pixel border, y anywhere
            steep,         // runs of edges of dx 1 .. 3, dy up to the box
            flat,          // runs of edges of dy 0 .. 2, dx up to the box
            in_one_pixel,  // small edges that rarely leave a pixel
        };
        struct dense_case
        {
            const char* name;
            kind k;
            int width, height; // pixels of the box the vertices lie in
            int x0, y0;        // its first pixel
            int contours, vertices;
        };
        const dense_case cases[] = {
            {"random", kind::anywhere, 97, 61, 3, 5, 4, 9},
            {"random, many edges (carry test)", kind::anywhere, 53, 41, 300, 2, 30, 100},
            {"pixel borders", kind::pixel_borders, 40, 29, 0, 7, 5, 7},
            {"column borders", kind::column_border, 37, 51, 11, 0, 5, 7},
            {"steep", kind::steep, 23, 300, 4, 9, 3, 12},
            {"flat", kind::flat, 300, 19, 7, 2, 3, 12},
            {"inside pixels", kind::in_one_pixel, 12, 9, 1, 1, 6, 40},
            {"halved: wider than 16,384 pixels", kind::anywhere, 20000, 45, 13, 3, 3, 5},
            {"halved and flat", kind::flat, 19000, 13, 2, 6, 2, 6},
        };
        std::mt19937 rng(20261221);
        auto uniform = [&rng](int n) { return int(rng() % unsigned(n)); };
        for(const dense_case& c : cases)
            for(int repeat = 0; repeat < 20; ++repeat)
            {
                const int xs = c.x0 * 256, ys = c.y0 * 256, w = c.width * 256, h = c.height * 256;
                std::vector<subpixel_contour> shape;
                for(int k = 0; k < c.contours; ++k)
                {
                    subpixel_contour contour;
                    int x = xs + uniform(w), y = ys + uniform(h);
                    for(int v = 0; v < c.vertices; ++v)
                    {
                        switch(c.k)
                        {
                            case kind::anywhere:
                                x = xs + uniform(w);
                                y = ys + uniform(h);
                                break;
                            case kind::pixel_borders:
                                x = xs + 256 * uniform(c.width);
                                y = ys + 256 * uniform(c.height);
                                break;
                            case kind::column_border:
                                x = xs + 256 * uniform(c.width);
                                y = ys + uniform(h);
                                break;
                            case kind::steep:
                                x += uniform(7) - 3;
                                y = ys + uniform(h);
                                break;
                            case kind::flat:
                                x = xs + uniform(w);
                                y += uniform(5) - 2;
                                break;
                            case kind::in_one_pixel:
                                x += uniform(121) - 60;
                                y += uniform(97) - 48;
                                break;
                        }
                        x = std::min(std::max(x, xs), xs + w - 1);
                        y = std::min(std::max(y, ys), ys + h - 1);
                        contour.push_back({x, y});
                    }
                    shape.push_back(contour);
                }
                outline_aa dense, cells;
                dense.dense_sweep(true);
                for(const auto& contour : shape)
                {
                    polygon(dense, contour);
                    polygon(cells, contour);
                }
                dense.sort_cells();
                ASSERT_TRUE(dense.dense()) << c.name;
                // Pixels whose cells cancel hold no sums in the dense accumulator.
                auto expected = summed(sorted_cells(cells));
                for(auto it = expected.begin(); it != expected.end();)
                    it = it->second == std::make_pair(0ll, 0ll) ? expected.erase(it) : std::next(it);
                ASSERT_FALSE(cells.dense());
                const auto got = dense_sums(dense);
                EXPECT_EQ(got, expected) << c.name << ", shape " << repeat;
                // The walk measures area to the right of an edge going down:
                // the shoelace's sign turned.
                long long tolerance    = 0;
                const long long exact  = -twice_area(shape, tolerance);
                const long long walked = swept_total(got);
                EXPECT_LE(std::llabs(walked - exact), tolerance) << c.name << ", shape " << repeat;
            }
    }
}
