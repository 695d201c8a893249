// tuk::math: the library's own elementary functions against long double
// references over their whole domains (largest error in ulps), their
// special values, exact symmetries and monotonicity across the points where
// the methods change (table entries, reduction steps).
#include "tuk_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The error of r against the exact value, in ulps of the double nearest
    // to it (the subnormal ulp below the normal range).
    double ulp_error(double r, long double exact)
    {
        // Two NaNs agree and count as no error. One NaN alone counts as infinite, not NaN, because
        // worst::note compares with > and a NaN error would pass through it unnoticed.
        if(std::isnan(r) || std::isnan(exact)) return std::isnan(r) && std::isnan(exact) ? 0.0 : inf;
        const double nearest = double(exact);
        // The reference overflows on rounding to double, so the only right answer is the infinity
        // of the same sign; the largest finite double counts as infinitely wrong. An infinite r
        // against a finite reference needs no case here, as the division below already gives
        // infinity.
        if(std::isinf(nearest)) return r == nearest ? 0.0 : inf;
        int exponent = 0;
        // frexp puts the mantissa in [0.5, 1), so 1.0 has exponent 1 and the ulp below becomes
        // 2^(1 - 53) = 2^-52. It gives exponent 0 for zero, which would mean an ulp of 2^-53 and
        // hide large errors; the smallest subnormal stands in, so that the ulp is 2^-1074.
        std::frexp(nearest == 0.0 ? 0x1p-1074 : nearest, &exponent);
        const long double ulp = std::ldexp(1.0L, std::max(exponent - 53, -1074));
        // The difference is taken against exact, not nearest: two doubles differ by whole ulps,
        // and the limits below 1 can only be tested with the fraction that long double keeps.
        return double(std::fabs((long double)r - exact) / ulp);
    }

    // Copies the bytes because reading an integer through a double pointer is undefined behaviour.
    double bits_to_double(std::uint64_t bits)
    {
        double x;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }

    // Magnitude 2^e, e uniform in [lo, hi], times a uniform mantissa; either sign.
    double log_uniform(std::mt19937_64& rng, int lo, int hi, bool both_signs = true)
    {
        // Both ends are included. With lo = -1074 the result may be subnormal, where ldexp rounds
        // the mantissa away, but it is never zero because the mantissa is at least 1.
        std::uniform_int_distribution<int> exponent(lo, hi);
        std::uniform_real_distribution<double> mantissa(1.0, 2.0);
        const double m = std::ldexp(mantissa(rng), exponent(rng));
        // The sign takes a draw of its own. With both_signs false the test stops before calling
        // rng, so such a call uses up one number less of the sequence.
        return both_signs && (rng() & 1u) ? -m : m;
    }

    double uniform(std::mt19937_64& rng, double lo, double hi)
    {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    }

    // Keeps the largest error seen so far and the arguments that gave it, so that a loop over many
    // samples reports one failure with its worst point, not thousands. Arguments are stored in the
    // order of the call; functions of one argument leave y at 0.
    struct worst
    {
        double error = 0.0;
        double x     = 0.0;
        double y     = 0.0;
        void note(double e, double at_x, double at_y = 0.0)
        {
            // The strict comparison keeps the first of equal errors. If no error is above 0, x and
            // y stay 0 and mean nothing.
            if(e > error)
            {
                error = e;
                x     = at_x;
                y     = at_y;
            }
        }
    };

    // Every function promises 1 ulp; each is held to a little above the
    // largest error it was measured with, so that a lost correction term
    // shows even where it would stay within the promise.
    const double sin_cos_ulps = 0.8, atan2_ulps = 0.75, asin_acos_ulps = 0.75, exp_ulps = 0.8,
                 log_ulps = 0.55, pow_ulps = 0.65, hypot_ulps = 0.8;
    // Samples per accuracy test. Each of those tests seeds its own generator, so its points do not
    // depend on which other tests ran or in what order.
    const int samples = 400000;

    TEST(Math, SinAndCosWithinAnUlpOverTheWholeDomain)
    {
        std::mt19937_64 rng(20);
        worst sin_worst, cos_worst, sincos_worst;
        for(int i = 0; i < samples; ++i)
        {
            // Half in the angles the pipeline uses, half over every exponent.
            const double x = i % 2 ? uniform(rng, -7.0, 7.0) : log_uniform(rng, -40, 1023);
            const double s = tuk::math::sin(x), c = tuk::math::cos(x);
            // The cast selects the long double overload of std::sin; without it the reference
            // would be rounded to double and carry an error of its own. The other references are
            // cast for the same reason.
            sin_worst.note(ulp_error(s, std::sin((long double)x)), x);
            cos_worst.note(ulp_error(c, std::cos((long double)x)), x);
            double s2 = 0.0, c2 = 0.0;
            tuk::math::sincos(x, &s2, &c2);
            // sincos has to give the very same values as the separate calls, not merely close
            // ones. The 1.0 is only a flag: later mismatches do not exceed it, so the first x that
            // differs is the one reported. The plain != works because x is finite and no NaN is
            // expected.
            if(s2 != s || c2 != c) sincos_worst.note(1.0, x);
        }
        EXPECT_LE(sin_worst.error, sin_cos_ulps) << "at x = " << sin_worst.x;
        EXPECT_LE(cos_worst.error, sin_cos_ulps) << "at x = " << cos_worst.x;
        EXPECT_EQ(sincos_worst.error, 0.0) << "sincos differs from sin, cos at " << sincos_worst.x;
        std::printf("sin %.3f ulp, cos %.3f ulp\n", sin_worst.error, cos_worst.error);
    }

    TEST(Math, SinAndCosNearMultiplesOfHalfPi)
    {
        // The double nearest to a multiple of pi/2 (about 2^-61 away from
        // it), the doubles nearest to one below 2^20 (2^-60.5 away, and
        // 2^-54 away at k = 204551; at 0x1.93c05c9ed3cbcp+19 three parts of
        // pi/2 leave the rest 2e-16 wrong),
        // doubles beside small multiples, and the edges of the reduction's
        // ranges.
        std::vector<double> xs = {0x1.6ac5b262ca1ffp+849,
                                  0x1.6c6cbc45dc8dep+5,
                                  0x1.39c6fd67805a7p+18,
                                  0x1.93c05c9ed3cbcp+19,
                                  0x1.93c05c9ed3cbcp+18,
                                  0x1.65a1dd290660fp+19,
                                  0x1.a9adcc7f96cf0p+19,
                                  0x1.921fb54442d18p+0,
                                  0x1.921fb54442d18p+1,
                                  0x1.2d97c7f3321d2p+2,
                                  0x1.921fb54442d18p+2,
                                  0x1.f6a7a2955385ep+2,
                                  0x1.0p20,
                                  std::nextafter(0x1.0p20, 0.0),
                                  0x1.921fb54442d18p+19,
                                  0x1.921fb54442d18p+20,
                                  0x1.921fb54442d18p-1,
                                  std::nextafter(0x1.921fb54442d18p-1, 1.0),
                                  1e22,
                                  1e300,
                                  0x1.fffffffffffffp+1023};
        // The step 997 is 1 modulo 4, so successive k (1, 998, 1995, ...) go through the four
        // quadrants in turn, and both sin and cos get arguments near their zeros.
        for(int k = 1; k < 200000; k += 997)
        {
            // The product is rounded and its factor is itself a rounded pi/2, so it may miss the
            // double nearest to the true multiple. The loops below therefore take a run of
            // neighbours.
            const double multiple = k * 0x1.921fb54442d18p+0;
            double x              = multiple;
            for(int step = 0; step < 3; ++step) x = std::nextafter(x, 0.0);
            // Starts three doubles below the product and pushes before stepping, so the six values
            // are those at -3, -2, -1, 0, +1 and +2 steps.
            for(int step = 0; step < 6; ++step, x = std::nextafter(x, inf)) xs.push_back(x);
        }
        for(double x : xs)
        {
            for(double sign : {1.0, -1.0})
            {
                const double v = sign * x;
                // Near a zero the result is tiny, and so is its ulp. At the double nearest to pi,
                // sin is about 1.22e-16 with an ulp of 2^-105, so an error in the reduced angle
                // that would vanish elsewhere costs many ulps here.
                EXPECT_LE(ulp_error(tuk::math::sin(v), std::sin((long double)v)), sin_cos_ulps)
                    << "sin " << v;
                EXPECT_LE(ulp_error(tuk::math::cos(v), std::cos((long double)v)), sin_cos_ulps)
                    << "cos " << v;
            }
        }
    }

    TEST(Math, Atan2WithinAnUlpForEveryQuadrantAndScale)
    {
        std::mt19937_64 rng(21);
        worst w;
        for(int i = 0; i < samples; ++i)
        {
            double y, x;
            // Independent exponents mostly give lengths far apart, with angles close to an axis.
            // The quotient may go far below the double range, for instance 2^-1074 / 2^1023; the
            // reference then rounds to zero and ulp_error measures with the subnormal ulp.
            if(i % 3 == 0)
            {
                y = log_uniform(rng, -1074, 1023);
                x = log_uniform(rng, -1074, 1023);
            }
            else
            {
                // Comparable lengths, where every table entry is used.
                y = log_uniform(rng, -3, 3);
                // Scaling by y's own exponent keeps |y / x| between 2^-5 and 2^5. For y = 6, ilogb
                // is 2 and |x| falls between 0.25 and 128.
                x = std::ldexp(log_uniform(rng, -4, 4), std::ilogb(y));
            }
            w.note(ulp_error(tuk::math::atan2(y, x), std::atan2((long double)y, (long double)x)), y, x);
        }
        // note was given y first, so w.x holds atan2's y and w.y its x.
        EXPECT_LE(w.error, atan2_ulps) << "at y = " << w.x << ", x = " << w.y;
        std::printf("atan2 %.3f ulp\n", w.error);
    }

    TEST(Math, AsinAndAcosWithinAnUlp)
    {
        std::mt19937_64 rng(22);
        worst asin_worst, acos_worst;
        for(int i = 0; i < samples; ++i)
        {
            double x;
            switch(i % 3)
            {
                case 0: x = uniform(rng, -1.0, 1.0); break;
                // Closes in on +-1 with the distance spread over the exponents, which uniform
                // samples would hardly ever do. acos changes fastest there: at 1 - 2^-53 it is
                // already about 2^-26.
                case 1: x = (rng() & 1u ? 1.0 : -1.0) * (1.0 - log_uniform(rng, -53, -1, false)); break;
                // Tiny arguments down to the subnormals, where asin(x) is nearly x itself and
                // acos(x) nearly pi/2.
                default: x = log_uniform(rng, -1074, -1); break;
            }
            asin_worst.note(ulp_error(tuk::math::asin(x), std::asin((long double)x)), x);
            acos_worst.note(ulp_error(tuk::math::acos(x), std::acos((long double)x)), x);
        }
        EXPECT_LE(asin_worst.error, asin_acos_ulps) << "at x = " << asin_worst.x;
        EXPECT_LE(acos_worst.error, asin_acos_ulps) << "at x = " << acos_worst.x;
        std::printf("asin %.3f ulp, acos %.3f ulp\n", asin_worst.error, acos_worst.error);
    }

    TEST(Math, ExpAndLogWithinAnUlp)
    {
        std::mt19937_64 rng(23);
        worst exp_worst, log_worst;
        for(int i = 0; i < samples; ++i)
        {
            // exp down into the subnormal results and up to overflow.
            const double x = i % 2 ? uniform(rng, -745.2, 709.8) : log_uniform(rng, -60, 3);
            // The range runs slightly past both ends: results overflow above about 709.78 and
            // round to zero below about -745.13. In those strips ulp_error accepts only infinity
            // at the top and measures with the subnormal ulp at the bottom.
            exp_worst.note(ulp_error(tuk::math::exp(x), std::exp((long double)x)), x);

            // log of any positive double (subnormals included) and near 1.
            const double v =
                i % 2 ? bits_to_double(rng() & 0x7FEFFFFFFFFFFFFFull) : 1.0 + log_uniform(rng, -60, -2);
            // The mask clears the sign and the lowest exponent bit, so the exponent field can
            // never be 0x7FF, which means infinity or NaN. A field of 0 gives subnormals, about
            // one draw in 1024. All bits zero would give 0, which is left to SpecialValues.
            if(v > 0.0) log_worst.note(ulp_error(tuk::math::log(v), std::log((long double)v)), v);
        }
        EXPECT_LE(exp_worst.error, exp_ulps) << "at x = " << exp_worst.x;
        EXPECT_LE(log_worst.error, log_ulps) << "at x = " << log_worst.x;
        std::printf("exp %.3f ulp, log %.3f ulp\n", exp_worst.error, log_worst.error);
    }

    TEST(Math, PowWithinAnUlpIncludingLargeResults)
    {
        std::mt19937_64 rng(24);
        worst w;
        for(int i = 0; i < samples; ++i)
        {
            double x, y;
            if(i % 2)
            {
                // Gamma curves: a fraction to a power.
                x = uniform(rng, 0.0, 1.0);
                y = uniform(rng, 0.1, 8.0);
            }
            else
            {
                // Anything with a finite, normal result: y log x up to +-700,
                // where an error in the logarithm shows most.
                x                  = log_uniform(rng, -1000, 1000, false);
                // Bounds |y log x| by 700, which keeps the result between about 1e-304 and 1e304.
                // For x = 2^100 the logarithm is 69.3 and y stays within +-10.1. At that bound a
                // relative error of 2^-53 in the logarithm grows to 700 * 2^-53 in the result,
                // hundreds of ulps. The rounded std::log is good enough to set a range.
                const double range = 700.0 / std::fabs(std::log(x));
                y                  = uniform(rng, -range, range);
            }
            w.note(ulp_error(tuk::math::pow(x, y), std::pow((long double)x, (long double)y)), x, y);
        }
        EXPECT_LE(w.error, pow_ulps) << "at x = " << w.x << ", y = " << w.y;
        std::printf("pow %.3f ulp\n", w.error);
    }

    TEST(Math, HypotWithinAnUlpAtEveryScale)
    {
        std::mt19937_64 rng(25);
        worst w;
        for(int i = 0; i < samples; ++i)
        {
            const double x = log_uniform(rng, -1074, 1023);
            const double y =
                i % 2 ? log_uniform(rng, -1074, 1023) : std::ldexp(log_uniform(rng, -3, 3), std::ilogb(x));
            // Squaring such lengths directly would overflow or vanish in double. When the true
            // length lies beyond the largest double, the reference rounds to infinity and hypot
            // must return infinity too.
            w.note(ulp_error(tuk::math::hypot(x, y), std::hypot((long double)x, (long double)y)), x, y);
        }
        EXPECT_LE(w.error, hypot_ulps) << "at x = " << w.x << ", y = " << w.y;
        std::printf("hypot %.3f ulp\n", w.error);
    }

    TEST(Math, ExactSymmetries)
    {
        std::mt19937_64 rng(26);
        for(int i = 0; i < 20000; ++i)
        {
            const double x = i % 2 ? uniform(rng, 0.0, 10.0) : log_uniform(rng, -30, 1000, false);
            // Compared for equality, not in ulps: two results can both be within the error limit
            // and still differ in the last bit. EXPECT_EQ takes 0 and -0 as equal, so signs of
            // zero are checked in SpecialValues.
            EXPECT_EQ(tuk::math::sin(-x), -tuk::math::sin(x)) << x;
            EXPECT_EQ(tuk::math::cos(-x), tuk::math::cos(x)) << x;
            const double y = uniform(rng, 0.0, 5.0);
            const double a = tuk::math::atan2(y, x);
            EXPECT_EQ(tuk::math::atan2(-y, x), -a);
            // With a negative second argument the results lie near +pi and -pi on the two sides of
            // the cut, and they must still mirror each other exactly.
            EXPECT_EQ(tuk::math::atan2(y, -x), -tuk::math::atan2(-y, -x));
            const double u = uniform(rng, -1.0, 1.0);
            EXPECT_EQ(tuk::math::asin(-u), -tuk::math::asin(u));
            // Swaps the arguments and flips a sign at once, so one comparison covers both
            // symmetries.
            EXPECT_EQ(tuk::math::hypot(x, y), tuk::math::hypot(-y, x));
        }
    }

    // Walks n doubles up from start and checks that f never steps the wrong way.
    template <class F> void expect_monotonic(F f, double start, int n, bool increasing, const char* what)
    {
        // Calls f at n + 1 neighbouring doubles. Moving towards +infinity is upwards for negative
        // starts as well.
        double x    = start;
        double last = f(x);
        for(int i = 0; i < n; ++i)
        {
            x              = std::nextafter(x, inf);
            const double v = f(x);
            // Equal neighbours are allowed, since rounding often gives the same result for
            // adjacent arguments. Only a step against the direction fails, and the walk ends there
            // so that one fault does not print thousands of messages.
            if(increasing ? v < last : v > last)
            {
                ADD_FAILURE() << what << " steps back at " << x;
                return;
            }
            last = v;
        }
    }

    TEST(Math, MonotonicAcrossTheMethodsBreakpoints)
    {
        // atan's table points k/16 and midpoints between them, on both
        // sides of the diagonal (t and 1/t), and asin's and acos's switch at
        // 1/2; sin and cos across pi/4 where the reduction starts.
        const int n = 3000;
        for(int k = 1; k <= 32; ++k)
        {
            // Exact in binary. Even k give the table points (k = 2 is 1/16), odd k the midpoints
            // (k = 3 is 3/32).
            const double t = k / 32.0;
            expect_monotonic([](double v) { return tuk::math::atan2(v, 1.0); }, t - n * 0x1p-53, 2 * n, true,
                             "atan2(t, 1)");
            expect_monotonic([](double v) { return tuk::math::atan2(1.0, v); }, 1.0 / t - n * 0x1p-50, 2 * n,
                             false, "atan2(1, t)");
            // Falls as v rises: in the second quadrant the angle is pi - atan(v), from pi near v =
            // 0 down to 3 pi/4 at v = 1.
            expect_monotonic([](double v) { return tuk::math::atan2(v, -1.0); }, t - n * 0x1p-53, 2 * n,
                             false, "atan2(t, -1)");
        }
        for(double x : {0.5, -0.5})
        {
            // Doubles are 2^-54 apart just inside 1/2 and 2^-53 apart just outside. The walk of
            // 6000 steps thus has 3000 before 0.5 and 3000 after, but at -0.5 it has 1500 before
            // and 4500 after; either way it crosses the switch.
            expect_monotonic([](double v) { return tuk::math::asin(v); }, x - n * 0x1p-54, 2 * n, true,
                             "asin");
            expect_monotonic([](double v) { return tuk::math::acos(v); }, x - n * 0x1p-54, 2 * n, false,
                             "acos");
        }
        for(int k = 1; k < 8; k += 2)
        {
            const double x        = k * 0x1.921fb54442d18p-1; // k pi/4
            // Odd multiples of pi/4 lie midway between the turning points of sin and cos, so the
            // direction is fixed over these short walks. sin rises at pi/4 and 7 pi/4 and falls at
            // 3 pi/4 and 5 pi/4; cos falls for k = 1 and 3 and rises for 5 and 7.
            const bool sin_rising = k == 1 || k == 7;
            expect_monotonic([](double v) { return tuk::math::sin(v); }, x - n * 0x1p-52, 2 * n, sin_rising,
                             "sin");
            expect_monotonic([](double v) { return tuk::math::cos(v); }, x - n * 0x1p-52, 2 * n, k >= 4,
                             "cos");
        }
        expect_monotonic([](double v) { return tuk::math::exp(v); }, -n * 0x1p-60, 2 * n, true, "exp");
        // Doubles in [1, 2) are 2^-52 apart, so this walk covers 3000 on either side of 1.5. The
        // pow walk does the same around 0.75, where they are 2^-53 apart.
        expect_monotonic([](double v) { return tuk::math::log(v); }, 1.5 - n * 0x1p-52, 2 * n, true, "log");
        expect_monotonic([](double v) { return tuk::math::pow(v, 2.2); }, 0.75 - n * 0x1p-53, 2 * n, true,
                         "pow");
    }

    // Special values: what the C standard's annex F gives, which callers
    // know, except that asin and acos clamp their argument to [-1, 1].
    struct special_case
    {
        // Names the call in failure messages. The result is computed while the table is being
        // built, so the calls have all run before the first check.
        const char* name;
        double result;
        double expected;
    };

    TEST(Math, SpecialValues)
    {
        // Dividing by 2 or 4 is exact, so pi / 2 and pi / 4 are also the doubles nearest to their
        // true values. 3 pi/4 cannot be had that way and is written out in its row.
        const double pi            = 0x1.921fb54442d18p+1;
        // Some rows sit on a rounding edge: exp(-745) is about 0.57 of the smallest subnormal and
        // rounds up to it, while exp(-746) is about 0.21 of it and rounds to zero. hypot(1e308,
        // 1e308) fits in a double although its squares do not.
        const special_case cases[] = {
            {"sin(-0)", tuk::math::sin(-0.0), -0.0},
            {"sin(inf)", tuk::math::sin(inf), nan},
            {"sin(nan)", tuk::math::sin(nan), nan},
            {"cos(0)", tuk::math::cos(0.0), 1.0},
            {"cos(-inf)", tuk::math::cos(-inf), nan},
            {"atan2(0, 0)", tuk::math::atan2(0.0, 0.0), 0.0},
            {"atan2(-0, 0)", tuk::math::atan2(-0.0, 0.0), -0.0},
            {"atan2(0, -0)", tuk::math::atan2(0.0, -0.0), pi},
            {"atan2(-0, -0)", tuk::math::atan2(-0.0, -0.0), -pi},
            {"atan2(-0, -1)", tuk::math::atan2(-0.0, -1.0), -pi},
            {"atan2(1, 0)", tuk::math::atan2(1.0, 0.0), pi / 2},
            {"atan2(-1, -0)", tuk::math::atan2(-1.0, -0.0), -pi / 2},
            {"atan2(inf, inf)", tuk::math::atan2(inf, inf), pi / 4},
            {"atan2(inf, -inf)", tuk::math::atan2(inf, -inf), 0x1.2d97c7f3321d2p+1},
            {"atan2(-3, inf)", tuk::math::atan2(-3.0, inf), -0.0},
            {"atan2(3, -inf)", tuk::math::atan2(3.0, -inf), pi},
            {"atan2(nan, 1)", tuk::math::atan2(nan, 1.0), nan},
            {"atan2(1, nan)", tuk::math::atan2(1.0, nan), nan},
            {"asin(1)", tuk::math::asin(1.0), pi / 2},
            {"asin(2)", tuk::math::asin(2.0), pi / 2},
            {"asin(-0)", tuk::math::asin(-0.0), -0.0},
            {"asin(nan)", tuk::math::asin(nan), nan},
            {"acos(1)", tuk::math::acos(1.0), 0.0},
            {"acos(-1)", tuk::math::acos(-1.0), pi},
            {"acos(-7)", tuk::math::acos(-7.0), pi},
            {"acos(0)", tuk::math::acos(0.0), pi / 2},
            {"exp(0)", tuk::math::exp(0.0), 1.0},
            {"exp(710)", tuk::math::exp(710.0), inf},
            {"exp(-746)", tuk::math::exp(-746.0), 0.0},
            {"exp(-inf)", tuk::math::exp(-inf), 0.0},
            {"exp(inf)", tuk::math::exp(inf), inf},
            {"exp(-745)", tuk::math::exp(-745.0), 0x1p-1074},
            {"log(1)", tuk::math::log(1.0), 0.0},
            {"log(0)", tuk::math::log(0.0), -inf},
            {"log(-0)", tuk::math::log(-0.0), -inf},
            {"log(-1)", tuk::math::log(-1.0), nan},
            {"log(inf)", tuk::math::log(inf), inf},
            {"log(2^-1074)", tuk::math::log(0x1p-1074), -0x1.74385446d71c3p+9},
            {"pow(nan, 0)", tuk::math::pow(nan, 0.0), 1.0},
            {"pow(1, nan)", tuk::math::pow(1.0, nan), 1.0},
            {"pow(-2, 3)", tuk::math::pow(-2.0, 3.0), -8.0},
            {"pow(-2, 0.5)", tuk::math::pow(-2.0, 0.5), nan},
            {"pow(-0, -3)", tuk::math::pow(-0.0, -3.0), -inf},
            {"pow(0, -2)", tuk::math::pow(0.0, -2.0), inf},
            {"pow(-0, 3)", tuk::math::pow(-0.0, 3.0), -0.0},
            {"pow(-inf, 3)", tuk::math::pow(-inf, 3.0), -inf},
            {"pow(-inf, -2)", tuk::math::pow(-inf, -2.0), 0.0},
            {"pow(0.5, inf)", tuk::math::pow(0.5, inf), 0.0},
            {"pow(-1, inf)", tuk::math::pow(-1.0, inf), 1.0},
            {"pow(2, 1024)", tuk::math::pow(2.0, 1024.0), inf},
            {"pow(2, -1074)", tuk::math::pow(2.0, -1074.0), 0x1p-1074},
            {"pow(10, 2)", tuk::math::pow(10.0, 2.0), 100.0},
            {"hypot(3, 4)", tuk::math::hypot(3.0, 4.0), 5.0},
            {"hypot(inf, nan)", tuk::math::hypot(inf, nan), inf},
            {"hypot(nan, 1)", tuk::math::hypot(nan, 1.0), nan},
            {"hypot(1e308, 1e308)", tuk::math::hypot(1e308, 1e308), 0x1.92c80954c51f5p+1023},
            {"hypot(3e-320, 4e-320)", tuk::math::hypot(3e-320, 4e-320), 5e-320},
        };
        for(const special_case& c : cases)
        {
            // NaN is unequal even to itself, so it needs its own test. The continue also skips the
            // sign check, as the sign of a NaN carries no meaning here.
            if(std::isnan(c.expected))
            {
                EXPECT_TRUE(std::isnan(c.result)) << c.name << " = " << c.result;
                continue;
            }
            EXPECT_EQ(c.result, c.expected) << c.name;
            // -0.0 == 0.0 holds, so the comparison above cannot tell them apart; rows such as
            // atan2(-3, inf), which must give -0, depend on this line.
            EXPECT_EQ(std::signbit(c.result), std::signbit(c.expected)) << c.name << ": sign";
        }
    }
}
