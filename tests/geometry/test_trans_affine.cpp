// trans_affine: worked examples, inverse and composition identities for
// random matrices, parallelogram mappings onto their corners.
#include "tuk_basics.h"
#include "tuk_trans_affine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tuk;

namespace
{
    using tuk::pi;

    // EXPECT_NEAR accepts a difference equal to the tolerance, so passing 0 demands exact
    // equality; tests whose arithmetic is exact do so.
    void expect_matrix(const trans_affine& m, double a, double b, double c, double d, double e, double f,
                       double tol = 1e-12)
    {
        EXPECT_NEAR(m.a, a, tol);
        EXPECT_NEAR(m.b, b, tol);
        EXPECT_NEAR(m.c, c, tol);
        EXPECT_NEAR(m.d, d, tol);
        EXPECT_NEAR(m.e, e, tol);
        EXPECT_NEAR(m.f, f, tol);
    }

    // A random matrix whose determinant is kept away from zero.
    trans_affine random_invertible(std::mt19937& rng)
    {
        std::uniform_real_distribution<double> u(-5.0, 5.0);
        for(;;)
        {
            trans_affine m(u(rng), u(rng), u(rng), u(rng), 20 * u(rng), 20 * u(rng));
            // Entries are at most 5 in size, so a determinant above 0.5 keeps those of the
            // inverse's linear part below 10, and rounding errors stay far under the 1e-9 allowed
            // later.
            if(std::fabs(m.a * m.d - m.b * m.c) > 0.5) return m;
        }
    }
}

TEST(TransAffine, ConstructionAndHelpers)
{
    expect_matrix(trans_affine(), 1, 0, 0, 1, 0, 0, 0);
    expect_matrix(affine_scaling(2, 3), 2, 0, 0, 3, 0, 0, 0);
    expect_matrix(affine_translation(4, 5), 1, 0, 0, 1, 4, 5, 0);
    const trans_affine r = affine_rotation(pi / 2);
    double x = 1, y = 0;
    // Takes (1, 0) to (0, 1) only approximately, since the cosine of the rounded pi / 2 is not
    // quite 0.
    r.apply(&x, &y); // counter-clockwise for y up
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 1, 1e-15);
}

TEST(TransAffine, ScalingThenTranslation)
{
    trans_affine m = affine_scaling(2, 3);
    // multiply() appends its argument: (1, 1) is scaled to (2, 3), then moved to (12, 23). The
    // opposite order would give (22, 63).
    m.multiply(affine_translation(10, 20));
    expect_matrix(m, 2, 0, 0, 3, 10, 20, 0);
    double x = 1, y = 1;
    m.apply(&x, &y);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 23);
}

TEST(TransAffine, ApplyUsesTheIncomingCoordinates)
{
    const trans_affine m(1, 2, 3, 4, 5, 6);
    double x = 7, y = 11;
    // apply() overwrites both arguments, and y must still be computed from the old x: 14 + 44 + 6
    // = 64. Using the new x, 45, would give 140.
    m.apply(&x, &y);
    EXPECT_EQ(x, 1 * 7 + 3 * 11 + 5);
    EXPECT_EQ(y, 2 * 7 + 4 * 11 + 6);
}

TEST(TransAffine, InverseAndCompositionIdentities)
{
    // The fixed seed makes a failing trial repeatable with the same standard library.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> coord(-100.0, 100.0);
    for(int trial = 0; trial < 200; ++trial)
    {
        const trans_affine m = random_invertible(rng);
        const trans_affine n = random_invertible(rng);
        trans_affine inv     = m;
        // invert() works in place, so m is copied first and stays available for comparison.
        inv.invert();

        trans_affine identity = m;
        // Both orders are checked, as the inverse has to cancel m from either side.
        identity.multiply(inv);
        EXPECT_TRUE(identity.is_identity(1e-9));
        trans_affine identity2 = inv;
        identity2.multiply(m);
        EXPECT_TRUE(identity2.is_identity(1e-9));

        trans_affine twice = inv;
        twice.invert();
        EXPECT_TRUE(twice.is_equal(m, 1e-9));

        trans_affine mn = m;
        mn.multiply(n);
        for(int k = 0; k < 5; ++k)
        {
            const double px = coord(rng), py = coord(rng);
            double x = px, y = py;
            m.apply(&x, &y);
            double ix = x, iy = y;
            // The point goes back by two routes, apply_inverse() on m and apply() on the inverted
            // matrix, and both must reach the start.
            m.apply_inverse(&ix, &iy);
            EXPECT_NEAR(ix, px, 1e-9);
            EXPECT_NEAR(iy, py, 1e-9);
            double jx = x, jy = y;
            inv.apply(&jx, &jy);
            EXPECT_NEAR(jx, px, 1e-9);
            EXPECT_NEAR(jy, py, 1e-9);

            // this-then-m: the left matrix acts first.
            n.apply(&x, &y);
            // x and y already hold m's image when n acts on them, so they are compared with the
            // single step through mn. Coordinates can reach about 11000 here, hence a tolerance
            // that grows with the value.
            double cx = px, cy = py;
            mn.apply(&cx, &cy);
            EXPECT_NEAR(cx, x, 1e-9 * (1 + std::fabs(x)));
            EXPECT_NEAR(cy, y, 1e-9 * (1 + std::fabs(y)));
        }
    }
}

TEST(TransAffine, ParallelogramMappingsHitTheCorners)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    for(int trial = 0; trial < 100; ++trial)
    {
        double src[6], dst[6];
        for(double& v : src) v = u(rng);
        for(double& v : dst) v = u(rng);
        // Skip nearly degenerate source parallelograms.
        const double area = (src[2] - src[0]) * (src[5] - src[1]) - (src[3] - src[1]) * (src[4] - src[0]);
        // The cross product of two edge vectors is the parallelogram's area. Only the source has
        // to be inverted, so a flat target is allowed.
        if(std::fabs(area) < 10) continue;
        trans_affine m;
        m.parl_to_parl(src, dst);
        for(int i = 0; i < 3; ++i)
        {
            double x = src[2 * i], y = src[2 * i + 1];
            m.apply(&x, &y);
            EXPECT_NEAR(x, dst[2 * i], 1e-9);
            EXPECT_NEAR(y, dst[2 * i + 1], 1e-9);
        }
        // The fourth corner is never passed in; it is p0 + p2 - p1, and an affine map must carry
        // it to the same combination of the target corners.
        double x = src[0] + src[4] - src[2], y = src[1] + src[5] - src[3];
        m.apply(&x, &y);
        EXPECT_NEAR(x, dst[0] + dst[4] - dst[2], 1e-9);
        EXPECT_NEAR(y, dst[1] + dst[5] - dst[3], 1e-9);
    }
}

TEST(TransAffine, RectangleToParallelogramAndBack)
{
    const double parl[6] = {10, 10, 20, 10, 20, 30};
    trans_affine m;
    // The three points receive the rectangle's corners (0, 0), (1, 0) and (1, 1), which gives a =
    // 20 - 10, d = 30 - 10 and the origin at (10, 10). The corner (0, 1) then falls on (10, 30).
    m.rect_to_parl(0, 0, 1, 1, parl);
    expect_matrix(m, 10, 0, 0, 20, 10, 10);
    double x = 0, y = 1;
    m.apply(&x, &y);
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_NEAR(y, 30, 1e-12);

    trans_affine back;
    back.parl_to_rect(parl, 0, 0, 1, 1);
    back.multiply(m);
    EXPECT_TRUE(back.is_identity(1e-12));
}

TEST(TransAffine, Decomposition)
{
    trans_affine m = affine_scaling(2, 3);
    m.multiply(affine_rotation(pi / 6));
    m.multiply(affine_translation(5, 7));
    EXPECT_NEAR(m.rotation(), pi / 6, 1e-12);
    double sx = -1, sy = -1;
    m.scaling(&sx, &sy);
    EXPECT_NEAR(sx, 2, 1e-12);
    EXPECT_NEAR(sy, 3, 1e-12);
    double dx = 0, dy = 0;
    m.translation(&dx, &dy);
    // translation() reports the offset with the rotation undone, not the stored (5, 7): 4.330 +
    // 3.5 = 7.830 and -2.5 + 6.062 = 3.562.
    EXPECT_NEAR(dx, 5 * std::cos(pi / 6) + 7 * std::sin(pi / 6), 1e-12);
    EXPECT_NEAR(dy, -5 * std::sin(pi / 6) + 7 * std::cos(pi / 6), 1e-12);
    EXPECT_NEAR(dx, 7.830, 5e-4);
    EXPECT_NEAR(dy, 3.562, 5e-4);

    EXPECT_NEAR(affine_rotation(pi).rotation(), pi, 1e-12); // in (-pi, pi]
}

TEST(TransAffine, StrictComparisons)
{
    const trans_affine id;
    // The comparison is "less than", so with a tolerance of 0 even a matrix and itself differ. The
    // same rule separates 0.6 from 0.5 below, where the entries differ by exactly 0.5.
    EXPECT_FALSE(id.is_identity(0.0));
    EXPECT_TRUE(id.is_identity(1e-300));
    EXPECT_TRUE(id.is_identity());
    EXPECT_FALSE(id.is_equal(id, 0.0));
    EXPECT_TRUE(id.is_equal(trans_affine(1, 0, 0, 1, 0, 0.5), 0.6));
    EXPECT_FALSE(id.is_equal(trans_affine(1, 0, 0, 1, 0, 0.5), 0.5));
    EXPECT_FALSE(affine_translation(0, 1e-3).is_identity(1e-4));
}

TEST(TransAffine, FlipsAndReset)
{
    trans_affine m(1, 2, 3, 4, 5, 6);
    // Negates a, b and e, while flip_y() negates c, d and f; a second call of either restores the
    // matrix exactly.
    m.flip_x();
    expect_matrix(m, -1, -2, 3, 4, -5, 6, 0);
    m.flip_x();
    expect_matrix(m, 1, 2, 3, 4, 5, 6, 0);
    m.flip_y();
    expect_matrix(m, 1, 2, -3, -4, 5, -6, 0);
    m.flip_y();
    expect_matrix(m, 1, 2, 3, 4, 5, 6, 0);
    m.reset();
    EXPECT_TRUE(m.is_identity());
}

TEST(TransAffine, SingularMatrixGivesNonFiniteValuesWithoutTrapping)
{
    // The determinant is exactly 1 * 4 - 2 * 2 = 0, so no inverse exists. Callers see this from
    // non-finite entries, not from an exception.
    trans_affine m(1, 2, 2, 4, 0, 0);
    m.invert();
    EXPECT_FALSE(std::isfinite(m.a));
}
