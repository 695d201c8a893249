// The elementary functions of tuk_math.h, in plain double arithmetic.
//
// Every result is a fixed sequence of IEEE double additions, multiplications,
// divisions and square roots (each correctly rounded, so the same on every
// processor), integer operations on the bits, and nothing of the C library's
// but the exact std::sqrt and std::fabs. This file must be compiled without
// contraction of a * b + c into a fused multiply-add (the library builds with
// -ffp-contract=off): the exact products below (two_product) are made of the
// rounding errors of separate multiplications and adds, which a fused
// instruction would change. Accuracy, measured over the whole domain against
// long double references in the tests: within 1 ulp.
//
// Methods: sin and cos reduce the angle by pi/2, with three pieces of pi/2
// (Cody and Waite) below 2^20 and with the bits of 2/pi for anything larger
// (or closer to a multiple of pi/2), and sum near-minimax polynomials on
// [-pi/4, pi/4]. atan2 takes the nearest of
// the 65 angles atan(k/64) and the Taylor series of the rest; asin and acos
// are built on it. log takes the nearest of the 49 values log(j/64) in
// [0.75, 1.5] and the series of atanh; exp reduces by ln 2 and sums its
// Taylor series; pow carries log in double-double precision into exp.
#include "tuk_math.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// On x87 (32-bit x86 without SSE2) intermediate results keep 64-bit
// mantissas and are rounded again when stored: neither the exact products
// nor the identical results would hold.
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD != 0
#error                                                                                                       \
    "tuk needs double arithmetic evaluated in double (FLT_EVAL_METHOD 0); on 32-bit x86 build with -msse2 -mfpmath=sse"
#endif

// The small exact-arithmetic steps below are forced inline: called a few
// times in each function, a call would cost more than their work.
#if defined(__GNUC__)
#define TUK_MATH_INLINE inline __attribute__((always_inline))
#else
#define TUK_MATH_INLINE inline
#endif

namespace tuk
{
    namespace math
    {
        namespace
        {
            // A value as an unevaluated sum hi + lo with |lo| <= ulp(hi) / 2.
            struct double_double
            {
                double hi;
                double lo;
            };

            const double quiet_nan = std::numeric_limits<double>::quiet_NaN();
            const double infinity  = std::numeric_limits<double>::infinity();

            // pi / 2, pi and pi / 4 as a double and the rest.
            const double half_pi_hi    = 0x1.921fb54442d18p+0;
            const double half_pi_lo    = 0x1.1a62633145c07p-54;
            const double pi_hi         = 0x1.921fb54442d18p+1;
            const double pi_lo         = 0x1.1a62633145c07p-53;
            const double quarter_pi_hi = 0x1.921fb54442d18p-1;
            const double quarter_pi_lo = 0x1.1a62633145c07p-55;

            std::uint64_t bits_of(double x)
            {
                std::uint64_t bits;
                std::memcpy(&bits, &x, sizeof bits);
                return bits;
            }

            double from_bits(std::uint64_t bits)
            {
                double x;
                std::memcpy(&x, &bits, sizeof x);
                return x;
            }

            // 2^e for -1022 <= e <= 1023.
            double power_of_two(int e) { return from_bits(std::uint64_t(e + 1023) << 52); }

            // x * 2^e, rounded once, for the e of exp's results.
            double scale_by_power_of_two(double x, int e)
            {
                if(e > 1023) return x * power_of_two(1023) * power_of_two(e - 1023);
                // Below the normal range the last multiplication is the only
                // one that rounds.
                if(e < -1022)
                    return x * power_of_two(e + 1022 + 60) * power_of_two(-1022) * power_of_two(-60);
                return x * power_of_two(e);
            }

            // The nearest integer to x (ties to even) for |x| < 2^51.
            TUK_MATH_INLINE double nearest_integer(double x)
            {
                const double shifter = 0x1.8p52; // adding it leaves no fraction bits
                return (x + shifter) - shifter;
            }

            // a + b exactly (Knuth's two-sum).
            TUK_MATH_INLINE double_double two_sum(double a, double b)
            {
                const double sum     = a + b;
                const double b_part  = sum - a;
                const double a_part  = sum - b_part;
                const double a_error = a - a_part;
                const double b_error = b - b_part;
                return {sum, a_error + b_error};
            }

            // a + b exactly when |a| >= |b| or a is 0 (Dekker's fast two-sum).
            TUK_MATH_INLINE double_double fast_two_sum(double a, double b)
            {
                const double sum = a + b;
                return {sum, b - (sum - a)};
            }

            // a as two halves of 26 and 27 bits whose products are exact
            // (Veltkamp), for |a| below 2^995.
            TUK_MATH_INLINE void split(double a, double* high, double* low)
            {
                const double c = 0x1.0000002p27 * a; // 2^27 + 1
                *high          = c - (c - a);
                *low           = a - *high;
            }

            // a * b exactly (Dekker), for products that neither overflow nor
            // reach the subnormal range.
            TUK_MATH_INLINE double_double two_product(double a, double b)
            {
                const double product = a * b;
                double a_high, a_low, b_high, b_low;
                split(a, &a_high, &a_low);
                split(b, &b_high, &b_low);
                const double error =
                    ((a_high * b_high - product) + a_high * b_low + a_low * b_high) + a_low * b_low;
                return {product, error};
            }

            // --- sine and cosine ---------------------------------------

            // pi / 2 in three parts of 33, 33 and 53 bits: k times either
            // of the first two is exact for k < 2^20.
            const double half_pi_part1           = 0x1.921fb544p+0;
            const double half_pi_part2           = 0x1.0b4611a6p-34;
            const double half_pi_part3           = 0x1.3198a2e037073p-69;
            const double two_over_pi             = 0x1.45f306dc9c883p-1;
            const double cody_waite_limit        = 0x1p20;
            const double reduction_not_needed_at = 0x1.921fb54442d18p-1; // pi / 4

            // The bits of 2 / pi, 32 at a time from the binary point: 40
            // words reach 1280 bits, past the exponent of the largest double
            // plus the 224 bits that the reduction below multiplies.
            const std::uint32_t two_over_pi_bits[40] = {
                0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0, 0xDB629599, 0x3C439041, 0xFE5163AB,
                0xDEBBC561, 0xB7246E3A, 0x424DD2E0, 0x06492EEA, 0x09D1921C, 0xFE1DEB1C, 0xB129A73E,
                0xE88235F5, 0x2EBB4484, 0xE99C7026, 0xB45F7E41, 0x3991D639, 0x835339F4, 0x9C845F8B,
                0xBDF9283B, 0x1FF897FF, 0xDE05980F, 0xEF2F118B, 0x5A0A6D1F, 0x6D367ECF, 0x27CB09B7,
                0x4F463F66, 0x9E5FEA2D, 0x7527BAC7, 0xEBE5F17B, 0x3D0739F7, 0x8A5292EA, 0x6BFB5FB1,
                0x1F8D5D08, 0x56033046, 0xFC7B6BAB, 0xF0CFBC20, 0x9AF4361D};

            // A reduced angle: r = hi + lo in [-pi/4, pi/4] and the number
            // of quarter turns taken off, modulo 4.
            struct reduced_angle
            {
                double hi;
                double lo;
                unsigned quadrant;
            };

            // The 64 bits of the number in words (32 bits each, least
            // significant first) that start at bit `position`; bits below 0
            // read as zeros.
            std::uint64_t bits_at(const std::uint32_t* words, int word_count, int position)
            {
                std::uint64_t result = 0;
                for(int bit = 63; bit >= 0; --bit)
                {
                    const int index = position + bit;
                    result <<= 1;
                    if(index < 0 || index >= word_count * 32) continue;
                    result |= (words[index / 32] >> (index % 32)) & 1u;
                }
                return result;
            }

            // The reduction of a finite |x| >= pi/4 (Payne and Hanek): x is
            // an integer m times 2^e; only the bits of 2/pi whose product
            // with m lies below 4 (and down to 2^-190 of it) decide x * 2/pi
            // modulo 4, which are found in integer arithmetic.
            reduced_angle reduce_large(double x)
            {
                const std::uint64_t bits     = bits_of(x) & 0x7FFFFFFFFFFFFFFFull;
                const std::uint64_t mantissa = (bits & 0xFFFFFFFFFFFFFull) | 0x10000000000000ull;
                const int exponent           = int(bits >> 52) - 1075; // x = mantissa * 2^exponent, >= -32

                // Word k of 2/pi has the weight 2^(-32 (k + 1)); its product
                // with m * 2^exponent is a multiple of 4 while 32 (k + 1) <=
                // exponent - 2. Seven words from the first one that is not.
                const int first_word = exponent - 2 >= 32 ? (exponent - 2) / 32 : 0;
                const int word_count = 7;
                std::uint32_t factor[word_count]; // least significant first
                for(int i = 0; i < word_count; ++i)
                    factor[i] = two_over_pi_bits[first_word + word_count - 1 - i];

                std::uint32_t product[word_count + 2] = {};
                const std::uint32_t m_words[2] = {std::uint32_t(mantissa), std::uint32_t(mantissa >> 32)};
                for(int i = 0; i < 2; ++i)
                {
                    std::uint64_t carry = 0;
                    for(int j = 0; j < word_count; ++j)
                    {
                        const std::uint64_t t =
                            std::uint64_t(m_words[i]) * factor[j] + product[i + j] + carry;
                        product[i + j] = std::uint32_t(t);
                        carry          = t >> 32;
                    }
                    product[i + word_count] = std::uint32_t(carry);
                }
                const int product_words = word_count + 2;

                // The product times 2^-fraction_bits is x * 2/pi modulo a
                // multiple of 4.
                const int fraction_bits = 32 * (first_word + word_count) - exponent;
                unsigned quadrant       = unsigned(bits_at(product, product_words, fraction_bits) & 3u);
                bool negative           = false;
                if(bits_at(product, product_words, fraction_bits - 1) & 1u)
                {
                    // A fraction of a half or more: one quarter turn more and
                    // the fraction 1 - f, negated.
                    quadrant += 1;
                    negative             = true;
                    std::uint64_t borrow = 0;
                    for(int i = 0; i < product_words; ++i)
                    {
                        const std::uint64_t t = std::uint64_t(0) - product[i] - borrow;
                        product[i]            = std::uint32_t(t);
                        borrow                = (t >> 32) ? 1 : 0;
                    }
                }
                // The fraction's leading bit, then 106 bits from there.
                int lead = fraction_bits - 1;
                while(lead >= 0 && !((product[lead / 32] >> (lead % 32)) & 1u)) --lead;
                if(lead < 0)
                    return {0.0, 0.0, (std::signbit(x) ? 0u - quadrant : quadrant) & 3u}; // no double
                const std::uint64_t top  = bits_at(product, product_words, lead - 63);
                const std::uint64_t next = bits_at(product, product_words, lead - 127);
                const double scale       = power_of_two(lead + 1 - fraction_bits);
                const double f_hi        = double(top >> 11) * 0x1p-53 * scale;
                const double f_lo        = double(((top & 0x7FFu) << 42) | (next >> 22)) * 0x1p-106 * scale;

                // r = f * pi / 2 in double-double.
                const double_double p = two_product(f_hi, half_pi_hi);
                const double lo       = p.lo + (f_hi * half_pi_lo + f_lo * half_pi_hi);
                double_double r       = fast_two_sum(p.hi, lo);
                // sin and cos of -x: the quadrants and the rest mirrored.
                if(negative != std::signbit(x))
                {
                    r.hi = -r.hi;
                    r.lo = -r.lo;
                }
                if(std::signbit(x)) quadrant = 0u - quadrant;
                return {r.hi, r.lo, quadrant & 3u};
            }

            // A finite x as quarter turns and a rest in [-pi/4, pi/4].
            TUK_MATH_INLINE reduced_angle reduce(double x)
            {
                if(std::fabs(x) <= reduction_not_needed_at) return {x, 0.0, 0};
                if(!(std::fabs(x) < cody_waite_limit)) return reduce_large(x);
                const double k = nearest_integer(x * two_over_pi);
                // x - k * part1 is exact (the two are within a factor of 2),
                // k * part2 is exact; the rest carries its rounding along.
                const double r1         = x - k * half_pi_part1;
                const double_double r2  = two_sum(r1, -(k * half_pi_part2));
                const double_double r3  = two_sum(r2.hi, -(k * half_pi_part3));
                const double_double sum = fast_two_sum(r3.hi, r3.lo + r2.lo);
                // The three parts leave k 2^-120 of pi/2 unaccounted for: a
                // rest so close to 0 that this shows (an angle very close to
                // a large multiple of pi/2) takes the exact reduction.
                if(std::fabs(sum.hi) < std::fabs(k) * 0x1p-56) return reduce_large(x);
                return {sum.hi, sum.lo, unsigned(long(k)) & 3u};
            }

            // The polynomials of the two kernels: near-minimax fits (by
            // Chebyshev interpolation, in 200-bit arithmetic) of
            // (sin(x) / x - 1) / x^2 and (cos(x) - 1 + x^2 / 2) / x^4 as
            // polynomials in z = x^2 on |x| <= pi/4 + 0.005 %, within 2^-66
            // and 2^-59 of them: sin and cos then within 2^-66 and 2^-60 of 1.
            //
            // sin(x + y) for |x + y| <= pi/4 + a little, |y| tiny.
            TUK_MATH_INLINE double sin_kernel(double x, double y)
            {
                const double z = x * x;
                const double p =
                    -0x1.5555555555555p-3 +
                    z * (0x1.1111111111110p-7 +
                         z * (-0x1.a01a01a019937p-13 +
                              z * (0x1.71de3a54607a5p-19 +
                                   z * (-0x1.ae64541295cdfp-26 +
                                        z * (0x1.61217ee5cca1bp-33 + z * -0x1.ab17bdcbd3414p-41)))));
                // sin(x + y) = sin x + y cos x, cos x = 1 - z / 2 to y's precision.
                return x + (x * z * p + y * (1.0 - 0.5 * z));
            }

            // cos(x + y) for |x + y| <= pi/4 + a little; 1 - z/2 is summed
            // with its rounding error.
            TUK_MATH_INLINE double cos_kernel(double x, double y)
            {
                const double z = x * x;
                const double p = 0x1.5555555555555p-5 +
                                 z * (-0x1.6c16c16c16967p-10 +
                                      z * (0x1.a01a019f4e9b4p-16 +
                                           z * (-0x1.27e4fa17bf139p-22 +
                                                z * (0x1.1eeb68cd22f56p-29 + z * -0x1.907d8f29fe831p-37))));
                const double half_z = 0.5 * z;
                const double w      = 1.0 - half_z;
                // cos(x + y) = cos x - y sin x.
                return w + (((1.0 - w) - half_z) + (z * z * p - x * y));
            }

            // --- arc tangent -------------------------------------------

            // atan(k / 64) as a double and the rest, k = 0 .. 64.
            const double_double atan_of_64ths[65] = {
                {0x0.0p+0, 0x0.0p+0},
                {0x1.fff555bbb729bp-7, -0x1.220c39d4dff50p-61},
                {0x1.ffd55bba97625p-6, -0x1.5ec431444912cp-60},
                {0x1.7fb818430da2ap-5, -0x1.86ef8f794f105p-63},
                {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},
                {0x1.3f59f0e7c559dp-4, 0x1.ac4ce285df847p-58},
                {0x1.7ee182602f10fp-4, -0x1.cfb654c0c3d98p-58},
                {0x1.be39ebe6f07c3p-4, 0x1.f7b8f29a05987p-58},
                {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},
                {0x1.1e1fafb043727p-3, -0x1.b485914dacf8cp-59},
                {0x1.3d6eee8c6626cp-3, 0x1.61a3b0ce9281bp-57},
                {0x1.5c9811e3ec26ap-3, -0x1.054ab2c010f3dp-58},
                {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},
                {0x1.9a6a8e96c8626p-3, 0x1.cf601e7b4348ep-59},
                {0x1.b90d7529260a2p-3, 0x1.17b10d2e0e5abp-61},
                {0x1.d77d5df205736p-3, 0x1.c648d1534597ep-57},
                {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},
                {0x1.09dc597d86362p-2, 0x1.62e47390cb865p-56},
                {0x1.18bf5a30bf178p-2, 0x1.30ca4748b1bf9p-57},
                {0x1.278372057ef46p-2, -0x1.077cdd36dfc81p-56},
                {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},
                {0x1.44aa436c2af0ap-2, -0x1.5d5e43c55b3bap-56},
                {0x1.530ad9951cd4ap-2, -0x1.2566480884082p-57},
                {0x1.614840309cfe2p-2, -0x1.a725715711f00p-56},
                {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},
                {0x1.7d5604b63b3f7p-2, 0x1.69c885c2b249ap-56},
                {0x1.8b24d394a1b25p-2, 0x1.b6d0ba3748fa8p-56},
                {0x1.98cd5454d6b18p-2, 0x1.9e6c988fd0a77p-56},
                {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},
                {0x1.b3a911da65c6cp-2, 0x1.ae187b1ca5040p-56},
                {0x1.c0db4c94ec9f0p-2, -0x1.cc1ce70934c34p-56},
                {0x1.cde53432c1351p-2, -0x1.a2cfa4418f1adp-56},
                {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},
                {0x1.e77eb7f175a34p-2, 0x1.0e53dc1bf3435p-56},
                {0x1.f40dd0b541418p-2, -0x1.a3992dc382a23p-57},
                {0x1.0039c73c1a40cp-1, -0x1.b32c949c9d593p-55},
                {0x1.0657e94db30d0p-1, -0x1.d5b495f6349e6p-56},
                {0x1.0c6145b5b43dap-1, 0x1.974fa13b5404fp-58},
                {0x1.1255d9bfbd2a9p-1, -0x1.2bdaee1c0ee35p-58},
                {0x1.1835a88be7c13p-1, 0x1.c621cec00c301p-55},
                {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},
                {0x1.23b71e2cc9e6ap-1, 0x1.c421c9f38224ep-57},
                {0x1.2958e59308e31p-1, -0x1.09e73b0c6c087p-56},
                {0x1.2ee628406cbcap-1, 0x1.c5d5e9ff0cf8dp-55},
                {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},
                {0x1.39c391cd4171ap-1, -0x1.2304331d8bf46p-55},
                {0x1.3f13fb89e96f4p-1, 0x1.ecf8b492644f0p-56},
                {0x1.445065b795b56p-1, -0x1.f76d0163f79c8p-56},
                {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},
                {0x1.4e8de5bb6ec04p-1, 0x1.4a33dbeb3796cp-55},
                {0x1.538f57b89061fp-1, -0x1.1bb74abda520cp-55},
                {0x1.587d81f732fbbp-1, -0x1.5e5c9d8c5a950p-56},
                {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},
                {0x1.6220d115d7b8ep-1, -0x1.2b785350ee8c1p-57},
                {0x1.66d663923e087p-1, -0x1.6ea6febe8bbbap-56},
                {0x1.6b798920b3d99p-1, -0x1.a80386188c50ep-55},
                {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},
                {0x1.748978fba8e0fp-1, 0x1.7b2a6165884a1p-59},
                {0x1.78f6bbd5d315ep-1, 0x1.406a089803740p-55},
                {0x1.7d528289fa093p-1, 0x1.560821e2f3aa9p-55},
                {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},
                {0x1.85d69576cc2c5p-1, 0x1.6b66e7fc8b8c3p-57},
                {0x1.89ff5ff57f1f8p-1, -0x1.55b9a5e177a1bp-55},
                {0x1.8e17aa99cc05ep-1, -0x1.ec182ab042f61p-56},
                {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},
            };

            // atan(t) for t = t_hi + t_lo in [0, 1], in double-double: the
            // nearest atan(k/64) plus atan(u), u = (t - c) / (1 + t c), whose
            // argument is at most 1/128 and whose series stops at u^9 (the
            // first term left out is below 2^-70 u). The quotient u is
            // rounded once; its low part carries t_lo and the rounding of
            // the denominator.
            double_double atan_unit(double t_hi, double t_lo)
            {
                const int k            = int(t_hi * 64.0 + 0.5);
                const double c         = k * 0x1p-6;
                const double numerator = t_hi - c; // exact: c lies on t_hi's grid, within t_hi
                // t c exactly: t_hi cut to 46 bits after the point times c
                // (at most 7 bits) is exact, and the rest of t is tiny.
                const double t_head      = (t_hi + 0x1p6) - 0x1p6;
                const double t_tail      = t_hi - t_head;
                const double_double den  = fast_two_sum(1.0, t_head * c);
                const double den_lo      = den.lo + (t_tail + t_lo) * c;
                const double u           = numerator / den.hi;
                const double u_lo        = (t_lo - u * den_lo) / den.hi;
                const double z           = u * u;
                const double series_tail = u * z *
                                           (-0x1.5555555555555p-2 +                // -1/3
                                            z * (0x1.999999999999ap-3 +            // 1/5
                                                 z * (-0x1.2492492492492p-3 +      // -1/7
                                                      z * 0x1.c71c71c71c71cp-4))); // 1/9
                const double_double& a = atan_of_64ths[k];
                const double_double s  = fast_two_sum(a.hi, u);
                return fast_two_sum(s.hi, s.lo + (a.lo + (u_lo + series_tail)));
            }

            // (c_hi + c_lo) - a for a constant c, as a double-double.
            double_double constant_minus(double c_hi, double c_lo, const double_double& a)
            {
                const double_double d = two_sum(c_hi, -a.hi);
                return fast_two_sum(d.hi, d.lo + (c_lo - a.lo));
            }

            // atan2 of finite or infinite, not NaN, y and x as a double-double.
            double_double atan2_double_double(double y, double x)
            {
                const double ay     = std::fabs(y);
                const double ax     = std::fabs(x);
                const bool steep    = ay > ax;
                const double big    = steep ? ay : ax;
                const double small  = steep ? ax : ay;
                double_double angle = {0.0, 0.0};
                if(big == infinity)
                {
                    // Both infinite: a diagonal; else an axis.
                    if(small == infinity) angle = {quarter_pi_hi, quarter_pi_lo};
                }
                else if(big != 0.0)
                {
                    // t = small / big in double-double; scaled so that the
                    // exact product t * b = s stays clear of overflow, and
                    // made only where it stays clear of underflow.
                    double s = small, b = big;
                    if(b > 0x1p900)
                    {
                        s *= 0x1p-200;
                        b *= 0x1p-200;
                    }
                    else if(b < 0x1p-500)
                    {
                        s *= 0x1p600;
                        b *= 0x1p600;
                    }
                    const double t = s / b;
                    double t_lo    = 0.0;
                    if(s > 0x1p-900)
                    {
                        const double_double tb = two_product(t, b);
                        t_lo                   = ((s - tb.hi) - tb.lo) / b;
                    }
                    angle = atan_unit(t, t_lo);
                }
                if(steep) angle = constant_minus(half_pi_hi, half_pi_lo, angle);
                if(std::signbit(x)) angle = constant_minus(pi_hi, pi_lo, angle);
                if(std::signbit(y))
                {
                    angle.hi = -angle.hi;
                    angle.lo = -angle.lo;
                }
                return angle;
            }

            // sqrt(t + t_lo) for t >= 0 as a double-double.
            double_double sqrt_double_double(double t, double t_lo = 0.0)
            {
                const double r = std::sqrt(t);
                if(!(r > 0x1p-450)) return {r, 0.0};
                const double_double rr = two_product(r, r);
                return {r, (((t - rr.hi) - rr.lo) + t_lo) / (2.0 * r)};
            }

            // asin(x + x_lo) for |x| <= 1/2 in double-double, as
            // atan2(x, y) with y = sqrt(1 - x^2) = y_hi + y_lo, plus the
            // derivatives' shares of x_lo and y_lo (x^2 + y^2 = 1).
            double_double asin_half(double x, double x_lo)
            {
                if(std::fabs(x) < 0x1p-30) return {x, x_lo}; // x^3 / 6 is below 2^-60 x
                const double_double xx   = two_product(x, x);
                const double_double rest = two_sum(1.0, -xx.hi);
                const double_double root = sqrt_double_double(rest.hi, rest.lo - xx.lo);
                const double_double a    = atan2_double_double(x, root.hi);
                return fast_two_sum(a.hi, a.lo + (x_lo / root.hi - x * root.lo));
            }

            // c - k (a.hi + a.lo) for the constant c_hi + c_lo, k = 1 or 2
            // (k a is exact).
            double minus_multiple(double c_hi, double c_lo, double k, const double_double& a)
            {
                return constant_minus(c_hi, c_lo, {k * a.hi, k * a.lo}).hi;
            }

            // --- logarithm and exponential -----------------------------

            // ln 2 in 42 bits (so that e ln2_hi is exact for every exponent
            // e of a double) and the rest.
            const double ln2_hi      = 0x1.62e42fefa3800p-1;
            const double ln2_lo      = 0x1.ef35793c76730p-45;
            const double inverse_ln2 = 0x1.71547652b82fep+0;

            // log(j / 64) as a double and the rest, j = 48 .. 96.
            const double_double log_of_64ths[49] = {{-0x1.269621134db92p-2, -0x1.e0efadd9db02bp-56},
                                                    {-0x1.1178e8227e47cp-2, 0x1.0e63a5f01c691p-57},
                                                    {-0x1.f991c6cb3b379p-3, -0x1.f665066f980a2p-57},
                                                    {-0x1.d1037f2655e7bp-3, -0x1.60629242471a2p-57},
                                                    {-0x1.a93ed3c8ad9e3p-3, -0x1.bcafa9de97203p-57},
                                                    {-0x1.823c16551a3c2p-3, 0x1.1232ce70be781p-57},
                                                    {-0x1.5bf406b543db2p-3, 0x1.1f5b44c0df7e7p-61},
                                                    {-0x1.365fcb0159016p-3, -0x1.7d411a5b944adp-58},
                                                    {-0x1.1178e8227e47cp-3, 0x1.0e63a5f01c691p-58},
                                                    {-0x1.da727638446a2p-4, -0x1.401fa71733019p-58},
                                                    {-0x1.9335e5d594989p-4, 0x1.478a85704ccb7p-58},
                                                    {-0x1.4d3115d207eacp-4, -0x1.769f42c7842ccp-58},
                                                    {-0x1.08598b59e3a07p-4, 0x1.dd7009902bf32p-58},
                                                    {-0x1.894aa149fb343p-5, -0x1.a8be97660a23dp-60},
                                                    {-0x1.0415d89e74444p-5, -0x1.c05cf1d753622p-59},
                                                    {-0x1.0205658935847p-6, -0x1.27c8e8416e71fp-60},
                                                    {0x0.0p+0, 0x0.0p+0},
                                                    {0x1.fc0a8b0fc03e4p-7, -0x1.83092c59642a1p-62},
                                                    {0x1.f829b0e783300p-6, 0x1.33e3f04f1ef23p-60},
                                                    {0x1.77458f632dcfcp-5, 0x1.18d3ca87b9296p-59},
                                                    {0x1.f0a30c01162a6p-5, 0x1.85f325c5bbacdp-59},
                                                    {0x1.341d7961bd1d1p-4, -0x1.b599f227becbbp-58},
                                                    {0x1.6f0d28ae56b4cp-4, -0x1.906d99184b992p-58},
                                                    {0x1.a926d3a4ad563p-4, 0x1.942f48aa70ea9p-58},
                                                    {0x1.e27076e2af2e6p-4, -0x1.61578001e0162p-60},
                                                    {0x1.0d77e7cd08e59p-3, 0x1.9a5dc5e9030acp-57},
                                                    {0x1.29552f81ff523p-3, 0x1.301771c407dbfp-57},
                                                    {0x1.44d2b6ccb7d1ep-3, 0x1.9f4f6543e1f88p-57},
                                                    {0x1.5ff3070a793d4p-3, -0x1.bc60efafc6f6ep-58},
                                                    {0x1.7ab890210d909p-3, 0x1.be36b2d6a0608p-59},
                                                    {0x1.9525a9cf456b4p-3, 0x1.d904c1d4e2e26p-57},
                                                    {0x1.af3c94e80bff3p-3, -0x1.398cff3641985p-58},
                                                    {0x1.c8ff7c79a9a22p-3, -0x1.4f689f8434012p-57},
                                                    {0x1.e27076e2af2e6p-3, -0x1.61578001e0162p-59},
                                                    {0x1.fb9186d5e3e2bp-3, -0x1.caaae64f21acbp-57},
                                                    {0x1.0a324e27390e3p-2, 0x1.7dcfde8061c03p-56},
                                                    {0x1.1675cababa60ep-2, 0x1.ce63eab883717p-61},
                                                    {0x1.22941fbcf7966p-2, -0x1.76f5eb09628afp-56},
                                                    {0x1.2e8e2bae11d31p-2, -0x1.8f4cdb95ebdf9p-56},
                                                    {0x1.3a64c556945eap-2, -0x1.c68651945f97cp-57},
                                                    {0x1.4618bc21c5ec2p-2, 0x1.f42decdeccf1dp-56},
                                                    {0x1.51aad872df82dp-2, 0x1.3927ac19f55e3p-59},
                                                    {0x1.5d1bdbf5809cap-2, 0x1.4236383dc7fe1p-56},
                                                    {0x1.686c81e9b14afp-2, -0x1.ddea0f7f58e3dp-57},
                                                    {0x1.739d7f6bbd007p-2, -0x1.8c76ceb014b04p-56},
                                                    {0x1.7eaf83b82afc3p-2, 0x1.92ce979ed2950p-56},
                                                    {0x1.89a3386c1425bp-2, -0x1.29639dfbbf0fbp-56},
                                                    {0x1.947941c2116fbp-2, -0x1.16cc8bae0bbe4p-56},
                                                    {0x1.9f323ecbf984cp-2, -0x1.a92e513217f5cp-59}};

            // log(x) for finite x > 0 in double-double, within about 2^-68
            // relative: x = 2^e m with m in [0.75, 1.5), c = j/64 the nearest
            // table point, log m = log c + 2 atanh(s), s = (m - c) / (m + c),
            // |s| < 1/190, the series stopping at s^7.
            double_double log_double_double(double x)
            {
                int e = 0;
                if(x < 0x1p-1022)
                {
                    x *= 0x1p54; // subnormal: made normal
                    e = -54;
                }
                const std::uint64_t bits = bits_of(x);
                e += int(bits >> 52) - 1023;
                double m = from_bits((bits & 0xFFFFFFFFFFFFFull) | 0x3FF0000000000000ull); // [1, 2)
                if(m >= 1.5)
                {
                    m *= 0.5;
                    e += 1;
                }
                const int j             = int(m * 64.0 + 0.5);
                const double c          = j * 0.015625;
                const double numerator  = m - c; // exact: both on the grid of m's ulp
                const double_double den = two_sum(m, c);
                const double s          = numerator / den.hi;
                const double_double q   = two_product(s, den.hi);
                const double s_lo       = ((numerator - q.hi) - q.lo - s * den.lo) / den.hi;
                const double z          = s * s;
                const double tail       = s * z *
                                    (0x1.5555555555555p-1 +           // 2/3
                                     z * (0x1.999999999999ap-2 +      // 2/5
                                          z * 0x1.2492492492492p-2)); // 2/7
                const double_double& log_c = log_of_64ths[j - 48];
                const double de            = double(e);

                // e ln2_hi + log_c.hi + 2 s: the large parts, exactly summed.
                const double_double a = two_sum(de * ln2_hi, log_c.hi);
                const double_double b = two_sum(a.hi, 2.0 * s);
                const double lo       = a.lo + b.lo + (de * ln2_lo + log_c.lo + 2.0 * s_lo + tail);
                return fast_two_sum(b.hi, lo);
            }

            // exp(hi + lo) for |lo| <= ulp(hi), hi finite: hi = k ln 2 + r,
            // |r| <= ln(2)/2, the Taylor series of e^r to r^13 (the first
            // term left out is below 2^-57).
            double exp_double_double(double hi, double lo)
            {
                if(hi > 709.8) return infinity;
                if(hi < -745.2) return 0.0;
                const double k         = nearest_integer(hi * inverse_ln2);
                const double_double r1 = two_sum(hi - k * ln2_hi, -(k * ln2_lo)); // hi - k ln2_hi is exact
                const double r         = r1.hi;
                const double r_lo      = r1.lo + lo;
                const double p =
                    0.5 +
                    r * (0x1.5555555555555p-3 +                                               // 1/3!
                         r * (0x1.5555555555555p-5 +                                          // 1/4!
                              r * (0x1.1111111111111p-7 +                                     // 1/5!
                                   r * (0x1.6c16c16c16c17p-10 +                               // 1/6!
                                        r * (0x1.a01a01a01a01ap-13 +                          // 1/7!
                                             r * (0x1.a01a01a01a01ap-16 +                     // 1/8!
                                                  r * (0x1.71de3a556c734p-19 +                // 1/9!
                                                       r * (0x1.27e4fb7789f5cp-22 +           // 1/10!
                                                            r * (0x1.ae64567f544e4p-26 +      // 1/11!
                                                                 r * (0x1.1eed8eff8d898p-29 + // 1/12!
                                                                      r * 0x1.6124613a86d09p-33)))))))))); // 1/13!
                // e^r - 1 = r + r^2 p; e^(r + r_lo) = e^r (1 + r_lo).
                // Summed in double-double and rounded once at the end.
                const double_double expm1 = fast_two_sum(r, r * r * p);
                const double_double y     = fast_two_sum(1.0, expm1.hi);
                const double rest         = y.lo + (expm1.lo + r_lo * (1.0 + expm1.hi));
                return scale_by_power_of_two(y.hi + rest, int(k));
            }

            bool is_integer(double y) { return std::floor(y) == y; }
            bool is_odd_integer(double y)
            {
                return is_integer(y) && std::fabs(y) < 0x1p53 && std::floor(y * 0.5) != y * 0.5;
            }
        }

        double sin(double a)
        {
            if(!std::isfinite(a)) return a - a;  // NaN for NaN and both infinities
            if(std::fabs(a) < 0x1p-26) return a; // x^3 / 6 is below half an ulp; keeps -0
            const reduced_angle r = reduce(a);
            switch(r.quadrant)
            {
                case 0: return sin_kernel(r.hi, r.lo);
                case 1: return cos_kernel(r.hi, r.lo);
                case 2: return -sin_kernel(r.hi, r.lo);
                default: return -cos_kernel(r.hi, r.lo);
            }
        }

        double cos(double a)
        {
            if(!std::isfinite(a)) return a - a;
            const reduced_angle r = reduce(a);
            switch(r.quadrant)
            {
                case 0: return cos_kernel(r.hi, r.lo);
                case 1: return -sin_kernel(r.hi, r.lo);
                case 2: return -cos_kernel(r.hi, r.lo);
                default: return sin_kernel(r.hi, r.lo);
            }
        }

        void sincos(double a, double* s, double* c)
        {
            if(!std::isfinite(a))
            {
                *s = a - a;
                *c = a - a;
                return;
            }
            if(std::fabs(a) < 0x1p-26)
            {
                *s = a;
                *c = cos_kernel(a, 0.0);
                return;
            }
            const reduced_angle r = reduce(a);
            const double sine     = sin_kernel(r.hi, r.lo);
            const double cosine   = cos_kernel(r.hi, r.lo);
            switch(r.quadrant)
            {
                case 0: *s = sine, *c = cosine; return;
                case 1: *s = cosine, *c = -sine; return;
                case 2: *s = -sine, *c = -cosine; return;
                default: *s = -cosine, *c = sine; return;
            }
        }

        double atan2(double y, double x)
        {
            if(std::isnan(x) || std::isnan(y)) return x + y;
            const double_double a = atan2_double_double(y, x);
            return a.hi + a.lo;
        }

        double asin(double x)
        {
            if(std::isnan(x)) return x;
            if(x > 1.0) x = 1.0;
            if(x < -1.0) x = -1.0;
            const double ax = std::fabs(x);
            if(ax < 0x1p-26) return x; // x^3 / 6 is below half an ulp; keeps -0
            if(ax <= 0.5)
            {
                const double_double a = asin_half(x, 0.0);
                return a.hi + a.lo;
            }
            // asin x = pi/2 - 2 asin(sqrt((1 - x) / 2)), where 1 - x is exact.
            const double_double root = sqrt_double_double((1.0 - ax) * 0.5);
            const double r = minus_multiple(half_pi_hi, half_pi_lo, 2.0, asin_half(root.hi, root.lo));
            return x < 0.0 ? -r : r;
        }

        double acos(double x)
        {
            if(std::isnan(x)) return x;
            if(x > 1.0) x = 1.0;
            if(x < -1.0) x = -1.0;
            // acos x = 2 asin(sqrt((1 - x) / 2)) = pi - 2 asin(sqrt((1 + x) / 2)),
            // whichever has the exact difference under the root.
            if(x > 0.5)
            {
                const double_double root = sqrt_double_double((1.0 - x) * 0.5);
                const double_double a    = asin_half(root.hi, root.lo);
                return 2.0 * a.hi + 2.0 * a.lo;
            }
            if(x < -0.5)
            {
                const double_double root = sqrt_double_double((1.0 + x) * 0.5);
                return minus_multiple(pi_hi, pi_lo, 2.0, asin_half(root.hi, root.lo));
            }
            return minus_multiple(half_pi_hi, half_pi_lo, 1.0, asin_half(x, 0.0));
        }

        double exp(double x)
        {
            if(std::isnan(x)) return x;
            return exp_double_double(x, 0.0);
        }

        double log(double x)
        {
            if(std::isnan(x)) return x;
            if(x < 0.0) return quiet_nan;
            if(x == 0.0) return -infinity;
            if(x == infinity) return infinity;
            const double_double l = log_double_double(x);
            return l.hi + l.lo;
        }

        double pow(double x, double y)
        {
            // The cases of the C standard's annex F, which callers know.
            if(y == 0.0 || x == 1.0) return 1.0;
            if(std::isnan(x) || std::isnan(y)) return x + y;
            const double ax = std::fabs(x);
            if(std::isinf(y))
            {
                if(ax == 1.0) return 1.0;
                return (ax > 1.0) == (y > 0.0) ? infinity : 0.0;
            }
            const bool odd = is_odd_integer(y);
            double sign    = 1.0;
            if(x < 0.0 || (x == 0.0 && std::signbit(x)))
            {
                if(x < 0.0 && !is_integer(y)) return quiet_nan;
                if(odd) sign = -1.0;
            }
            if(ax == 0.0) return y < 0.0 ? sign * infinity : sign * 0.0;
            if(ax == infinity) return y < 0.0 ? sign * 0.0 : sign * infinity;

            const double_double l = log_double_double(ax);
            const double z        = y * l.hi;
            if(!(std::fabs(z) < 1e4)) return z > 0.0 ? sign * infinity : sign * 0.0;
            const double_double yl = two_product(y, l.hi);
            const double_double w  = fast_two_sum(yl.hi, yl.lo + y * l.lo);
            return sign * exp_double_double(w.hi, w.lo);
        }

        double hypot(double x, double y)
        {
            double ax = std::fabs(x), ay = std::fabs(y);
            if(ax == infinity || ay == infinity) return infinity; // even beside a NaN
            if(std::isnan(ax) || std::isnan(ay)) return ax + ay;
            if(ax < ay)
            {
                const double t = ax;
                ax             = ay;
                ay             = t;
            }
            if(ay == 0.0 || ay < ax * 0x1p-60) return ax + ay;
            // Scaled by a power of two into a range where the squares and
            // their exact products neither overflow nor underflow.
            double scale = 1.0;
            if(ax > 0x1p500)
            {
                ax *= 0x1p-600;
                ay *= 0x1p-600;
                scale = 0x1p600;
            }
            else if(ay < 0x1p-500)
            {
                ax *= 0x1p600;
                ay *= 0x1p600;
                scale = 0x1p-600;
            }
            const double_double xx = two_product(ax, ax);
            const double_double yy = two_product(ay, ay);
            const double_double s  = two_sum(xx.hi, yy.hi);
            const double sum_lo    = s.lo + xx.lo + yy.lo;
            const double h         = std::sqrt(s.hi);
            // One Newton step on the exact square of h.
            const double_double hh = two_product(h, h);
            const double r         = h + ((s.hi - hh.hi) - hh.lo + sum_lo) / (2.0 * h);
            return r * scale;
        }
    }
}
