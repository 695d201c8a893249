/// \file
/// Whole-span blends of 8-bit channels shared by the pixel formats: the
/// exactly rounded source-over of the premultiplied and gray formats where
/// the cover is full. Each comes twice, as plain C++ and with SSE2 (which every
/// x86-64 processor has); both give the same bytes, and the formats take the
/// SSE2 one when the compiler targets it. Integer arithmetic only.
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
        // one by one (n need not be a multiple of 4).
        inline void mix_run_sse2(unsigned char* p, std::size_t n, const std::uint16_t* k, unsigned keep)
        {
            const __m128i zero = _mm_setzero_si128();
            const __m128i kv =
                _mm_set_epi16(static_cast<short>(k[3]), static_cast<short>(k[2]), static_cast<short>(k[1]),
                              static_cast<short>(k[0]), static_cast<short>(k[3]), static_cast<short>(k[2]),
                              static_cast<short>(k[1]), static_cast<short>(k[0]));
            const __m128i kp = _mm_set1_epi16(static_cast<short>(keep));
            std::size_t i    = 0;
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
#endif

        // The formats' choice, made when compiling.
        inline void mix_run(unsigned char* p, std::size_t n, const std::uint16_t* k, unsigned keep)
        {
#if defined(__SSE2__)
            mix_run_sse2(p, n, k, keep);
#else
            mix_run_scalar(p, n, k, keep);
#endif
        }
    }
}

#endif
