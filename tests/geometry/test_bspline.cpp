// bspline against a natural cubic spline computed another way: the slope
// formulation (unknown first derivatives at the knots, dense elimination)
// evaluated with cubic Hermite pieces, and its straight end continuations.
#include "tuk_bspline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
    // Natural cubic spline through (x[i], y[i]) in slope form: the knot
    // slopes k solve a tridiagonal system that is here written out as a
    // dense matrix and solved by Gaussian elimination with partial pivoting.
    struct slope_spline
    {
        // k[i] is the first derivative at knot i. It stays empty until the constructor has solved
        // for it, and it is the only result operator() needs besides the points.
        std::vector<double> x, y, k;

        // Needs at least two points with strictly increasing x, because the rows divide by the
        // knot distances and read the neighbouring points. Column n of the augmented matrix a
        // holds the right-hand side.
        slope_spline(const std::vector<double>& xs, const std::vector<double>& ys) : x(xs), y(ys)
        {
            const size_t n = x.size();
            std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
            for(size_t i = 0; i < n; ++i)
            {
                if(i == 0)
                {
                    // The natural end condition: setting the Hermite piece's second derivative at
                    // x[0] to zero gives 2 k0 / h + k1 / h = 3 (y1 - y0) / h^2. The last row is
                    // its mirror image.
                    const double h = x[1] - x[0];
                    a[0][0]        = 2.0 / h;
                    a[0][1]        = 1.0 / h;
                    a[0][n]        = 3.0 * (y[1] - y[0]) / (h * h);
                }
                else if(i == n - 1)
                {
                    const double h = x[n - 1] - x[n - 2];
                    a[i][n - 2]    = 1.0 / h;
                    a[i][n - 1]    = 2.0 / h;
                    a[i][n]        = 3.0 * (y[n - 1] - y[n - 2]) / (h * h);
                }
                else
                {
                    // An inner row makes the second derivatives of the pieces left and right of
                    // knot i equal. With both distances 1 it reads k[i-1] + 4 k[i] + k[i+1] = 3
                    // (y[i+1] - y[i-1]).
                    const double hl = x[i] - x[i - 1], hr = x[i + 1] - x[i];
                    a[i][i - 1] = 1.0 / hl;
                    a[i][i]     = 2.0 / hl + 2.0 / hr;
                    a[i][i + 1] = 1.0 / hr;
                    a[i][n]     = 3.0 * ((y[i] - y[i - 1]) / (hl * hl) + (y[i + 1] - y[i]) / (hr * hr));
                }
            }
            for(size_t c = 0; c < n; ++c)
            {
                // The pivot search starts at row c because the rows above already hold the pivots
                // of earlier columns.
                size_t pivot = c;
                for(size_t r = c + 1; r < n; ++r)
                    if(std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
                std::swap(a[c], a[pivot]);
                // Column c is cleared above the pivot as well as below it, so the matrix ends up
                // diagonal and each slope is a single division, with no back substitution.
                for(size_t r = 0; r < n; ++r)
                {
                    if(r == c) continue;
                    // The factor must be taken before the inner loop, whose first pass at j = c
                    // overwrites a[r][c].
                    const double f = a[r][c] / a[c][c];
                    for(size_t j = c; j <= n; ++j) a[r][j] -= f * a[c][j];
                }
            }
            k.resize(n);
            for(size_t i = 0; i < n; ++i) k[i] = a[i][n] / a[i][i];
        }

        double operator()(double t) const
        {
            const size_t n = x.size();
            if(t < x[0]) return y[0] + (t - x[0]) * k[0];
            // The comparison includes the last knot, which therefore yields y[n - 1] exactly. It
            // also keeps the search below from reading past x[n - 1].
            if(t >= x[n - 1]) return y[n - 1] + (t - x[n - 1]) * k[n - 1];
            size_t i = 0;
            while(t >= x[i + 1]) ++i;
            // s runs from 0 up to but not including 1 within the interval. The Hermite weights are
            // written in s, so the slopes, which are per unit of x, are multiplied by h.
            const double h = x[i + 1] - x[i], s = (t - x[i]) / h;
            const double h00 = (1 + 2 * s) * (1 - s) * (1 - s), h10 = s * (1 - s) * (1 - s);
            const double h01 = s * s * (3 - 2 * s), h11 = s * s * (s - 1);
            return h00 * y[i] + h10 * h * k[i] + h01 * y[i + 1] + h11 * h * k[i + 1];
        }
    };

    struct point_set
    {
        std::vector<double> x, y;
    };

    point_set random_points(unsigned seed, int n)
    {
        std::mt19937 rng(seed);
        // The smallest gap of 0.2 keeps x strictly increasing, so no interval has zero length.
        std::uniform_real_distribution<double> gap(0.2, 3.0), value(-50.0, 50.0);
        point_set p;
        double x = value(rng);
        for(int i = 0; i < n; ++i)
        {
            p.x.push_back(x);
            p.y.push_back(value(rng));
            x += gap(rng);
        }
        return p;
    }
}

TEST(Bspline, matches_independent_natural_spline_inside_and_outside)
{
    for(unsigned seed : {1u, 2u, 3u, 4u, 5u})
    {
        for(int n : {3, 4, 7, 40})
        {
            // As n stays below 100, each pair of seed and n gets its own generator seed, from 103
            // to 540.
            const point_set p = random_points(seed * 100 + n, n);
            tuk::bspline s(n, p.x.data(), p.y.data());
            const slope_spline reference(p.x, p.y);

            // Ten units beyond either end bring the straight continuations into the comparison,
            // not just the cubic pieces.
            const double lo = p.x.front() - 10, hi = p.x.back() + 10;
            for(int i = 0; i <= 2000; ++i)
            {
                const double t        = lo + (hi - lo) * i / 2000.0;
                const double expected = reference(t);
                EXPECT_NEAR(s.get(t), expected, 1e-9 * (1 + std::fabs(expected)))
                    << "seed " << seed << " n " << n << " t " << t;
            }
            for(int i = 0; i < n; ++i) EXPECT_NEAR(s.get(p.x[i]), p.y[i], 1e-9 * (1 + std::fabs(p.y[i])));
        }
    }
}

TEST(Bspline, natural_ends_and_continuous_first_derivative)
{
    const point_set p = random_points(77, 12);
    tuk::bspline s(12, p.x.data(), p.y.data());
    EXPECT_EQ(s.second_derivative(0), 0.0);
    EXPECT_EQ(s.second_derivative(11), 0.0);
    // Central differences across every interior knot agree from both sides.
    const double h = 1e-6;
    for(int i = 1; i < 11; ++i)
    {
        // Each one-sided difference is off from the true slope by about h / 2 times the second
        // derivative, so the two sides cannot match exactly; the tolerance covers that and the
        // rounding.
        const double left  = (s.get(p.x[i]) - s.get(p.x[i] - h)) / h;
        const double right = (s.get(p.x[i] + h) - s.get(p.x[i])) / h;
        EXPECT_NEAR(left, right, 1e-3 * (1 + std::fabs(left)));
    }
}

TEST(Bspline, three_point_arch)
{
    const double x[] = {0, 1, 2}, y[] = {0, 1, 0};
    tuk::bspline s(3, x, y);
    EXPECT_DOUBLE_EQ(s.second_derivative(0), 0.0);
    // With unit spacing and zero end values the middle equation is 4 M = 6 ((0 - 1) - (1 - 0)) =
    // -12, hence M = -3.
    EXPECT_DOUBLE_EQ(s.second_derivative(1), -3.0);
    EXPECT_DOUBLE_EQ(s.second_derivative(2), 0.0);

    const struct
    {
        // At 0.5 the chord gives 0.5 and the bending adds 0.375 / 6 * 3 = 0.1875, together 0.6875.
        // The slope at 0 is 1 + 3 / 6 = 1.5, so the straight continuation reaches -1.5 at x = -1
        // and, by symmetry, at x = 3. The order of the cases also makes get_stateful step
        // backwards and leave the range on both sides.
        double x, y;
    } cases[] = {{0.5, 0.6875}, {1.5, 0.6875}, {1, 1}, {0, 0}, {-1, -1.5}, {3, -1.5}, {2, 0}};
    for(const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ(s.get(c.x), c.y) << c.x;
        EXPECT_DOUBLE_EQ(s.get_stateful(c.x), c.y) << c.x;
    }
    // x at the last point comes from the right continuation: exactly y.
    EXPECT_EQ(s.get(2.0), 0.0);
}

TEST(Bspline, straight_line_is_reproduced_everywhere)
{
    const double x[] = {-3, -1, 0.5, 4, 9}, y[] = {-8, -4, -1, 6, 16}; // y = 2x - 2
    tuk::bspline s(5, x, y);
    for(int i = 0; i < 5; ++i) EXPECT_NEAR(s.second_derivative(i), 0.0, 1e-12);
    // The knots cover only -3 to 9, so much of this range tests the continuations, which must
    // carry on with slope 2.
    for(double t = -20; t <= 20; t += 0.37) EXPECT_NEAR(s.get(t), 2 * t - 2, 1e-11) << t;
}

TEST(Bspline, fewer_than_three_points_evaluate_to_zero)
{
    tuk::bspline s(5);
    for(int count = 0; count < 3; ++count)
    {
        s.init(5);
        // The values start at 10, so a result of zero cannot have come from the points themselves.
        for(int i = 0; i < count; ++i) s.add_point(i, 10 + i);
        s.prepare();
        for(double t : {-1.0, 0.0, 0.5, 1.0, 3.0})
        {
            EXPECT_EQ(s.get(t), 0.0);
            EXPECT_EQ(s.get_stateful(t), 0.0);
        }
    }
    // init with two points leaves everything as it was.
    const double x[] = {0, 1}, y[] = {5, 6};
    tuk::bspline empty(2, x, y);
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.get(0.5), 0.0);
}

TEST(Bspline, storage_only_grows)
{
    tuk::bspline s;
    s.init(2);
    EXPECT_EQ(s.capacity(), 0);
    s.add_point(0, 0);
    EXPECT_EQ(s.size(), 0);

    s.init(20);
    EXPECT_EQ(s.capacity(), 20);
    s.init(10);
    EXPECT_EQ(s.capacity(), 20);
    // The limit is the capacity kept from init(20), not the 10 asked for last, so the final five
    // points find no room.
    for(int i = 0; i < 25; ++i) s.add_point(i, i * i);
    EXPECT_EQ(s.size(), 20); // the rest were dropped

    // A second, smaller point set in the reused storage fits like a fresh one.
    const point_set p = random_points(9, 6);
    s.init(6);
    for(int i = 0; i < 6; ++i) s.add_point(p.x[i], p.y[i]);
    s.prepare();
    tuk::bspline fresh(6, p.x.data(), p.y.data());
    // Exact equality is intended: both splines get the same points, so anything left over from the
    // 20 earlier ones would show as a difference.
    for(double t = p.x[0] - 2; t < p.x[5] + 2; t += 0.05) EXPECT_EQ(s.get(t), fresh.get(t));
}

TEST(Bspline, stateful_evaluation_follows_any_order)
{
    const point_set p = random_points(31, 15);
    tuk::bspline s(15, p.x.data(), p.y.data());
    // The margin of 1 makes the sweeps enter and leave the range at both ends, where a remembered
    // interval is no longer the right one.
    const double lo = p.x.front() - 1, hi = p.x.back() + 1;

    std::vector<double> sweep;
    for(int i = 0; i <= 700; ++i) sweep.push_back(lo + (hi - lo) * i / 700.0); // forwards
    for(int i = 700; i >= 0; --i) sweep.push_back(lo + (hi - lo) * i / 700.0); // backwards
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> anywhere(lo, hi);
    for(int i = 0; i < 500; ++i) sweep.push_back(anywhere(rng)); // jumps
    for(double knot : p.x) sweep.push_back(knot);                // on the knots

    for(double t : sweep)
    {
        const double expected = s.get(t);
        // get serves as the reference at the same t; the small tolerance leaves room for rounding
        // between the two evaluations.
        EXPECT_NEAR(s.get_stateful(t), expected, 1e-12 * (1 + std::fabs(expected))) << t;
    }
}

TEST(Bspline, binary_search_finds_the_interval)
{
    const double x[] = {0, 1, 2, 4, 8, 16};
    const struct
    {
        // A knot belongs to the interval it starts: 4 gives 3, for [4, 8), while 3.9 still gives
        // 2. Six points make five intervals, so 4 is the highest index.
        double x0;
        int i;
    } cases[] = {{0, 0}, {0.5, 0}, {1, 1}, {1.99, 1}, {2, 2}, {3.9, 2}, {4, 3}, {15.9, 4}, {7.5, 3}};
    for(const auto& c : cases)
    {
        // Starting from -1, which is no valid interval, reveals a search that leaves its output
        // unwritten.
        int i = -1;
        tuk::bspline::bsearch(6, x, c.x0, &i);
        EXPECT_EQ(i, c.i) << c.x0;
    }
    int i = -1;
    tuk::bspline::bsearch(6, x, NAN, &i); // unordered: the lower bound moves
    // Comparisons with NaN are false, so the search ends in the last interval, 6 - 2 = 4, and
    // still returns a usable index.
    EXPECT_EQ(i, 4);

    // With two points the answer is 0 without looking at the array at all.
    i = -1;
    tuk::bspline::bsearch(2, nullptr, 5.0, &i);
    EXPECT_EQ(i, 0);
}
