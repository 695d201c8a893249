/// \file
/// Whole-span blends of 8-bit channels shared by the pixel formats: the
/// exactly rounded source-over of the premultiplied and gray formats where
/// the cover is full, the premultiplied runs of one partial cover, and the 3-byte formats' blend of one colour under a
/// row of covers (glyph masks). Each comes twice, as plain C++ and with SSE2 (which every
/// x86-64 processor has); both give the same bytes, and the formats take the
/// SSE2 one when the compiler targets it. The full-cover run mix comes a
/// third time with AVX2 on x86-64: compiled for it whatever the compiler's
/// target and taken when the processor has it (asked once, then
/// remembered), or always when the compiler targets AVX2; the same bytes
/// again. Integer arithmetic only.
///
/// Full cover makes the premultiplied source-over a mix of two bytes:
/// with as = a * 255 / 65025, d' = round((c as 65025 + d (65025 - as 255)) / 65025)
/// = round((c a + d (255 - a)) / 255), whose numerator T is at most 65025.
/// round(T / 255) = (t + (t >> 8)) >> 8 with t = T + 128, exact for every
/// such T, fits 16 bits: eight channels at a time in one SSE2 register.
#ifndef TUK_SPAN_BLEND_H
#define TUK_SPAN_BLEND_H

#include "tuk_color_rgba.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace tuk
{
    namespace detail
    {
        static_assert(sizeof(rgba8) == 4, "rgba8 arrays are read as four bytes a colour");

        // round(t' / 255) for t = t' + 128, t' at most 65025.
        constexpr unsigned round_255(unsigned t) { return (t + (t >> 8)) >> 8; }

        // Bytes p[0..n) mixed with a colour at opacity a under full cover:
        // p[i] = round((k'[i % 4] + p[i] (255 - a)) / 255), where k[j] =
        // k'[j] + 128 = c_j a + 128 (255 a + 128 for the opacity byte).
        inline void mix_run_scalar(unsigned char* p, std::size_t n, const std::uint16_t* k, unsigned keep)
        {
            for(std::size_t i = 0; i < n; ++i)
                p[i] = static_cast<unsigned char>(round_255(k[i & 3] + p[i] * keep));
        }

        // Pixels p[0..n) (4 bytes each, channel j of the target at byte
        // pos[j]) mixed with colors[i] (straight) under full cover.
        inline void mix_colors_scalar(unsigned char* p, const rgba8* colors, std::size_t n,
                                      const unsigned* pos)
        {
            for(std::size_t i = 0; i < n; ++i, p += 4)
            {
                const rgba8 c       = colors[i];
                const unsigned a    = c.a;
                const unsigned keep = 255 - a;
                p[pos[0]]           = static_cast<unsigned char>(round_255(c.r * a + p[pos[0]] * keep + 128));
                p[pos[1]]           = static_cast<unsigned char>(round_255(c.g * a + p[pos[1]] * keep + 128));
                p[pos[2]]           = static_cast<unsigned char>(round_255(c.b * a + p[pos[2]] * keep + 128));
                p[pos[3]]           = static_cast<unsigned char>(round_255(255 * a + p[pos[3]] * keep + 128));
            }
        }

        // Pixels p[0..n) (4 bytes each) under one partial cover, the exact
        // source-over: byte j becomes (k[j % 4] + p_j keep) / 65025 with k[j]
        // = c_j s + 32512 (255 s + 32512 for the opacity byte), keep = 65025 - s,
        // s = a cover; as blend_pixel's div65025.
        inline void cover_run_scalar(unsigned char* p, std::size_t n, const std::uint32_t* k, unsigned keep)
        {
            for(std::size_t i = 0; i < 4 * n; ++i)
                p[i] = static_cast<unsigned char>((k[i & 3] + p[i] * keep) / color_math::full_2);
        }

        // The 3-byte formats' blend of one colour under covers: pattern holds
        // the colour's three bytes in the target's order; pixel i gets alpha =
        // ca (covers[i] + 1) >> 8 and each byte s becomes the colour's v when
        // alpha is 255, else s + ((v - s) alpha >> 8).
        inline void blend_rgb_span_scalar(unsigned char* p, std::size_t n, const unsigned char* pattern,
                                          unsigned ca, const unsigned char* covers)
        {
            const unsigned char v0 = pattern[0], v1 = pattern[1], v2 = pattern[2];
            for(std::size_t i = 0; i < n; ++i, p += 3)
            {
                const int alpha = int((ca * (covers[i] + 1u)) >> 8);
                if(alpha == 255)
                {
                    p[0] = v0;
                    p[1] = v1;
                    p[2] = v2;
                    continue;
                }
                const int s0 = p[0], s1 = p[1], s2 = p[2];
                p[0] = static_cast<unsigned char>(s0 + (((v0 - s0) * alpha) >> 8));
                p[1] = static_cast<unsigned char>(s1 + (((v1 - s1) * alpha) >> 8));
                p[2] = static_cast<unsigned char>(s2 + (((v2 - s2) * alpha) >> 8));
            }
        }

#if defined(__SSE2__)
        // round_255 of eight 16-bit t: (t + (t >> 8)) >> 8 is the high half
        // of t * 257 (t + t / 256 and t + floor(t / 256) have the same
        // floor after division by 256, the first's fraction being below 1).
        inline __m128i round_255_sse2(__m128i t) { return _mm_mulhi_epu16(t, _mm_set1_epi16(257)); }

        // Eight 16-bit channels d mixed: round((k' + d keep) / 255).
        inline __m128i mix8(__m128i d, __m128i k, __m128i keep)
        {
            return round_255_sse2(_mm_add_epi16(_mm_mullo_epi16(d, keep), k));
        }

        // Sixteen bytes d mixed.
        inline __m128i mix16(__m128i d, __m128i k, __m128i keep)
        {
            const __m128i zero = _mm_setzero_si128();
            return _mm_packus_epi16(mix8(_mm_unpacklo_epi8(d, zero), k, keep),
                                    mix8(_mm_unpackhi_epi8(d, zero), k, keep));
        }

        // mix_run_scalar with SSE2: 32 bytes a step, then 16, 8, 4, then
        // one by one (n need not be a multiple of 4). A run of whole pixels
        // of 16 bytes or more has its last 16 bytes mixed from the bytes as
        // they were before the steps and stored after them, as the AVX2
        // kernel's last 32.
        inline void mix_run_sse2(unsigned char* p, std::size_t n, const std::uint16_t* k, unsigned keep)
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i k4 =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k)); // the four factors, twice
            const __m128i kv = _mm_unpacklo_epi64(k4, k4);
            const __m128i kp = _mm_set1_epi16(static_cast<short>(keep));
            const bool whole = n >= 16 && n % 4 == 0; // whole pixels: the last 16 bytes start at a pixel
            const __m128i last =
                whole ? mix16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), kv, kp) : zero;
            std::size_t i = 0;
            for(; i + 32 <= n; i += 32)
            {
                const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), mix16(d0, kv, kp));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i + 16), mix16(d1, kv, kp));
            }
            if(i + 16 <= n)
            {
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), mix16(d, kv, kp));
                i += 16;
            }
            if(whole)
            {
                if(i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 16), last);
                return;
            }
            if(i + 8 <= n)
            {
                const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p + i),
                                 _mm_packus_epi16(mix8(_mm_unpacklo_epi8(d, zero), kv, kp), zero));
                i += 8;
            }
            if(i + 4 <= n)
            {
                int word;
                std::memcpy(&word, p + i, 4);
                const __m128i d = _mm_cvtsi32_si128(word);
                word = _mm_cvtsi128_si32(_mm_packus_epi16(mix8(_mm_unpacklo_epi8(d, zero), kv, kp), zero));
                std::memcpy(p + i, &word, 4);
                i += 4;
            }
            if(i < n) mix_run_scalar(p + i, n - i, k, keep); // i is a multiple of 4: k stays in step
        }

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        // Whether the processor runs AVX2 (and the system saves its
        // registers): asked once, then remembered.
        inline bool has_avx2()
        {
#if defined(__AVX2__)
            return true;
#else
            static const bool yes = __builtin_cpu_supports("avx2") != 0;
            return yes;
#endif
        }

        // mix16 of 32 bytes.
        [[gnu::target("avx2")]] inline __m256i mix32_avx2(__m256i d, __m256i k, __m256i keep)
        {
            const __m256i zero = _mm256_setzero_si256();
            const __m256i m    = _mm256_set1_epi16(257);
            // Unpacking and packing work within each 16-byte half, so the bytes come back in place.
            const __m256i lo = _mm256_mulhi_epu16(
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), keep), k), m);
            const __m256i hi = _mm256_mulhi_epu16(
                _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), keep), k), m);
            return _mm256_packus_epi16(lo, hi);
        }

        // mix_run_scalar with AVX2 (below 32 bytes, SSE2's): 64 bytes a step,
        // then 32. When n is a multiple of 4 the last 32 bytes are mixed
        // from the bytes as they were before the steps and stored after
        // them: the bytes the steps mixed too get the same values again.
        // Otherwise the SSE2 kernel takes the last 0..31 bytes.
        [[gnu::target("avx2")]] inline void mix_run_avx2(unsigned char* p, std::size_t n,
                                                         const std::uint16_t* k, unsigned keep)
        {
            if(n < 32)
            {
                mix_run_sse2(p, n, k, keep);
                return;
            }
            std::uint64_t k4;
            std::memcpy(&k4, k, sizeof k4);
            const __m256i kv = _mm256_set1_epi64x(static_cast<long long>(k4)); // the four factors, four times
            const __m256i kp = _mm256_set1_epi16(static_cast<short>(keep));
            const bool whole = n % 4 == 0; // whole pixels: the last 32 bytes start at a pixel
            const __m256i last =
                whole ? mix32_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n - 32)), kv, kp)
                      : kv;
            std::size_t i = 0;
            for(; i + 64 <= n; i += 64)
            {
                const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
                const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), mix32_avx2(d0, kv, kp));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 32), mix32_avx2(d1, kv, kp));
            }
            if(i + 32 <= n)
            {
                const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), mix32_avx2(d, kv, kp));
                i += 32;
            }
            if(i == n) return;
            if(whole)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 32), last);
            else
                mix_run_sse2(p + i, n - i, k, keep); // i is a multiple of 4: k stays in step
        }
#endif

        // floor(y / 65025) in each 32-bit lane, y at most 255 * 65025 + 32512:
        // (y * 16909061) >> 40 is exact there (checked for every such y).
        inline __m128i div65025_sse2(__m128i y)
        {
            const __m128i m    = _mm_set1_epi32(16909061); // _mm_mul_epu32 reads lanes 0 and 2
            const __m128i even = _mm_srli_epi64(_mm_mul_epu32(y, m), 40);
            const __m128i odd  = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(y, 32), m), 40);
            return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
        }

        // Two pixels of 16-bit channels d under one partial cover: (k + d keep) / 65025.
        inline __m128i cover2(__m128i d, __m128i k, __m128i keep)
        {
            const __m128i lo = _mm_mullo_epi16(d, keep), hi = _mm_mulhi_epu16(d, keep);
            const __m128i y0 = _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), k);
            const __m128i y1 = _mm_add_epi32(_mm_unpackhi_epi16(lo, hi), k);
            return _mm_packs_epi32(div65025_sse2(y0), div65025_sse2(y1));
        }

        // cover_run_scalar with SSE2, four pixels a step.
        inline void cover_run_sse2(unsigned char* p, std::size_t n, const std::uint32_t* k, unsigned keep)
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i kv   = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
            const __m128i kp   = _mm_set1_epi16(static_cast<short>(keep));
            for(; n >= 4; n -= 4, p += 16)
            {
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i r = _mm_packus_epi16(cover2(_mm_unpacklo_epi8(d, zero), kv, kp),
                                                   cover2(_mm_unpackhi_epi8(d, zero), kv, kp));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), r);
            }
            if(n) cover_run_scalar(p, n, k, keep);
        }

        // Two pixels of 16-bit channels d (target order) mixed with two
        // colours c (16-bit r, g, b, a); Perm moves r, g, b, a to the target's
        // lanes, opaque has 255 in each pixel's opacity lane.
        template <int Perm> inline __m128i mix_colors2(__m128i d, __m128i c, __m128i opaque)
        {
            const __m128i a  = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
            const __m128i cp = _mm_or_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(c, Perm), Perm), opaque);
            const __m128i keep = _mm_xor_si128(a, _mm_set1_epi16(255));
            const __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(cp, a), _mm_mullo_epi16(d, keep)),
                                            _mm_set1_epi16(128));
            return round_255_sse2(t);
        }

        // mix_colors_scalar with SSE2, four pixels a step; Perm and
        // AlphaLane describe pos (Perm's field j is the rgba8 channel that
        // lies in byte j).
        template <int Perm, int AlphaLane>
        inline void mix_colors_sse2(unsigned char* p, const rgba8* colors, std::size_t n, const unsigned* pos)
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i opaque =
                _mm_set_epi16(AlphaLane == 3 ? 255 : 0, AlphaLane == 2 ? 255 : 0, AlphaLane == 1 ? 255 : 0,
                              AlphaLane == 0 ? 255 : 0, AlphaLane == 3 ? 255 : 0, AlphaLane == 2 ? 255 : 0,
                              AlphaLane == 1 ? 255 : 0, AlphaLane == 0 ? 255 : 0);
            std::size_t i = 0;
            for(; i + 4 <= n; i += 4, p += 16)
            {
                const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i lo =
                    mix_colors2<Perm>(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(c, zero), opaque);
                const __m128i hi =
                    mix_colors2<Perm>(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(c, zero), opaque);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
            }
            if(i < n) mix_colors_scalar(p, colors + i, n - i, pos);
        }

        // Eight 16-bit bytes s blended with colour bytes v at weights b (0..256): (s (256 - b) + v b) >> 8.
        inline __m128i blend_rgb8(__m128i s, __m128i v, __m128i b, __m128i full)
        {
            return _mm_srli_epi16(
                _mm_add_epi16(_mm_mullo_epi16(s, _mm_sub_epi16(full, b)), _mm_mullo_epi16(v, b)), 8);
        }

        // blend_rgb_span_scalar with SSE2, eight pixels a step, then four,
        // then one by one (spans below four pixels all so). s + ((v - s) alpha >> 8) = (s (256 - alpha) + v
        // alpha) >> 8, at most 65280, and alpha 255 taken as 256 gives v: so
        // a byte is (s (256 - b) + v b) >> 8 with b = alpha + (alpha + 1) >> 8.
        inline void blend_rgb_span_sse2(unsigned char* p, std::size_t n, const unsigned char* pattern,
                                        unsigned ca, const unsigned char* covers)
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i one  = _mm_set1_epi16(1);
            const __m128i full = _mm_set1_epi16(256);
            const __m128i cav  = _mm_set1_epi16(static_cast<short>(ca));
            if(n < 4)
            {
                blend_rgb_span_scalar(p, n, pattern, ca, covers);
                return;
            }
            // The colour's bytes 0..7, 8..15 and 16..23 of a run of 8 pixels.
            const std::uint64_t px =
                std::uint64_t(pattern[0]) | std::uint64_t(pattern[1]) << 8 | std::uint64_t(pattern[2]) << 16;
            const std::uint64_t w0 = px | px << 24 | px << 48;
            const std::uint64_t w1 = px >> 16 | px << 8 | px << 32 | px << 56;
            const std::uint64_t w2 = px >> 8 | px << 16 | px << 40;
            const __m128i c0       = _mm_unpacklo_epi8(_mm_set_epi64x(0, static_cast<long long>(w0)), zero);
            const __m128i c1       = _mm_unpacklo_epi8(_mm_set_epi64x(0, static_cast<long long>(w1)), zero);
            const __m128i c2       = _mm_unpacklo_epi8(_mm_set_epi64x(0, static_cast<long long>(w2)), zero);
            std::size_t i          = 0;
            for(; i + 8 <= n; i += 8, p += 24)
            {
                __m128i b =
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(covers + i)), zero);
                b = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(b, one), cav), 8);
                b = _mm_add_epi16(b, _mm_srli_epi16(_mm_add_epi16(b, one), 8));
                // b of pixel k in the lanes of its three bytes.
                const __m128i lo = _mm_unpacklo_epi64(b, b), hi = _mm_unpackhi_epi64(b, b);
                const __m128i e0  = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, _MM_SHUFFLE(1, 0, 0, 0)),
                                                        _MM_SHUFFLE(2, 2, 1, 1));
                const __m128i e1  = _mm_shufflehi_epi16(_mm_shufflelo_epi16(b, _MM_SHUFFLE(3, 3, 3, 2)),
                                                        _MM_SHUFFLE(1, 0, 0, 0));
                const __m128i e2  = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, _MM_SHUFFLE(2, 2, 1, 1)),
                                                        _MM_SHUFFLE(3, 3, 3, 2));
                const __m128i d01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i d2  = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
                const __m128i r0  = blend_rgb8(_mm_unpacklo_epi8(d01, zero), c0, e0, full);
                const __m128i r1  = blend_rgb8(_mm_unpackhi_epi8(d01, zero), c1, e1, full);
                const __m128i r2  = blend_rgb8(_mm_unpacklo_epi8(d2, zero), c2, e2, full);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(r0, r1));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm_packus_epi16(r2, zero));
            }
            if(i + 4 <= n)
            {
                int word;
                std::memcpy(&word, covers + i, 4);
                __m128i b        = _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero);
                b                = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(b, one), cav), 8);
                b                = _mm_add_epi16(b, _mm_srli_epi16(_mm_add_epi16(b, one), 8));
                const __m128i lo = _mm_unpacklo_epi64(b, b);
                const __m128i e0 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, _MM_SHUFFLE(1, 0, 0, 0)),
                                                       _MM_SHUFFLE(2, 2, 1, 1));
                const __m128i e1 = _mm_shufflelo_epi16(b, _MM_SHUFFLE(3, 3, 3, 2));
                std::memcpy(&word, p + 8, 4);
                const __m128i d0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
                const __m128i d1 = _mm_cvtsi32_si128(word);
                const __m128i r0 = blend_rgb8(_mm_unpacklo_epi8(d0, zero), c0, e0, full);
                const __m128i r1 = blend_rgb8(_mm_unpacklo_epi8(d1, zero), c1, e1, full);
                const __m128i r  = _mm_packus_epi16(r0, r1);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p), r);
                word = _mm_cvtsi128_si32(_mm_srli_si128(r, 8));
                std::memcpy(p + 8, &word, 4);
                i += 4;
                p += 12;
            }
            if(i < n) blend_rgb_span_scalar(p, n - i, pattern, ca, covers + i);
        }
#endif

        // The formats' choice: AVX2 for runs of 8 pixels or more where the
        // processor has it, else SSE2 where the compiler targets it, else plain C++.
        inline void mix_run(unsigned char* p, std::size_t n, const std::uint16_t* k, unsigned keep)
        {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
            if(n >= 32 && has_avx2())
                mix_run_avx2(p, n, k, keep);
            else
                mix_run_sse2(p, n, k, keep);
#elif defined(__SSE2__)
            mix_run_sse2(p, n, k, keep);
#else
            mix_run_scalar(p, n, k, keep);
#endif
        }

        // The 4-byte formats' choice for runs of one partial cover, made when compiling.
        inline void cover_run(unsigned char* p, std::size_t n, const std::uint32_t* k, unsigned keep)
        {
#if defined(__SSE2__)
            cover_run_sse2(p, n, k, keep);
#else
            cover_run_scalar(p, n, k, keep);
#endif
        }

        // The 3-byte formats' choice, made when compiling.
        inline void blend_rgb_span(unsigned char* p, std::size_t n, const unsigned char* pattern, unsigned ca,
                                   const unsigned char* covers)
        {
#if defined(__SSE2__)
            blend_rgb_span_sse2(p, n, pattern, ca, covers);
#else
            blend_rgb_span_scalar(p, n, pattern, ca, covers);
#endif
        }
    }
}

#endif
