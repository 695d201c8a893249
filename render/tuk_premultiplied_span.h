/// \file
/// Premultiplied colour spans: colours handed from a paint to a pixel format
/// already multiplied by their opacity, so that neither side divides or
/// multiplies per pixel only to undo the other.
///
/// A colour is kept on the scale 0..65025 (255 * 255): each colour channel is
/// the straight byte times the opacity byte, the opacity is the opacity byte
/// times 255. Nothing is rounded on the way: the colour is exactly the
/// straight rgba8 c it was made from (c.r = r / (a / 255) for a > 0), and a
/// pixel format blends it into the very bytes blend_color_hspan gives c. A
/// span holds only such colours (every channel a multiple of a / 255, at most
/// a); premultiply_wide() makes one.
#ifndef TUK_PREMULTIPLIED_SPAN_H
#define TUK_PREMULTIPLIED_SPAN_H

#include "tuk_color_rgba.h"
#include "tuk_span_blend.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tuk
{
    /// A premultiplied colour on the scale 0..65025 (see the file note).
    struct rgba16_pre
    {
        std::uint16_t r; ///< straight red times opacity (both 0..255)
        std::uint16_t g; ///< straight green times opacity
        std::uint16_t b; ///< straight blue times opacity
        std::uint16_t a; ///< opacity times 255
    };

    /// The straight colour c on the premultiplied scale 0..65025.
    inline rgba16_pre premultiply_wide(const rgba8& c)
    {
        const unsigned a = c.a;
        return {static_cast<std::uint16_t>(c.r * a), static_cast<std::uint16_t>(c.g * a),
                static_cast<std::uint16_t>(c.b * a), static_cast<std::uint16_t>(255u * a)};
    }

    /// The straight colour a premultiplied one was made from (exact for the colours premultiply_wide() makes).
    inline rgba8 straight_of(const rgba16_pre& c)
    {
        const unsigned a = c.a / 255u;
        if(a == 0) return rgba8(0, 0, 0, 0);
        return rgba8(c.r / a, c.g / a, c.b / a, a);
    }

    namespace detail
    {
        // Pixels p[0..n) (4 bytes each, channel j of the target at byte
        // pos[j]: 0 red, 1 green, 2 blue, 3 opacity) mixed with the
        // premultiplied colors[i] under full cover: round((v + d (255 - a)) / 255)
        // per byte, v the colour's channel on the scale 0..65025 (the very
        // sum mix_colors_scalar forms from the straight colour: c a = v).
        inline void mix_premultiplied_scalar(unsigned char* p, const rgba16_pre* colors, std::size_t n,
                                             const unsigned* pos)
        {
            for(std::size_t i = 0; i < n; ++i, p += 4)
            {
                const rgba16_pre c  = colors[i];
                const unsigned keep = 255u - c.a / 255u;
                p[pos[0]]           = static_cast<unsigned char>(round_255(c.r + p[pos[0]] * keep + 128));
                p[pos[1]]           = static_cast<unsigned char>(round_255(c.g + p[pos[1]] * keep + 128));
                p[pos[2]]           = static_cast<unsigned char>(round_255(c.b + p[pos[2]] * keep + 128));
                p[pos[3]]           = static_cast<unsigned char>(round_255(c.a + p[pos[3]] * keep + 128));
            }
        }

#if defined(__SSE2__)
        // Two pixels of 16-bit channels d (target order) mixed with two
        // premultiplied colours c (r, g, b, a lanes); Perm moves r, g, b, a
        // to the target's lanes. The opacity byte is (255 a + 1) 257 >> 16
        // (exact for a <= 257); every sum stays below 65025 + 128.
        template <int Perm> inline __m128i mix_premultiplied2(__m128i d, __m128i c)
        {
            const __m128i wide_a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
            const __m128i a = _mm_mulhi_epu16(_mm_add_epi16(wide_a, _mm_set1_epi16(1)), _mm_set1_epi16(257));
            const __m128i keep = _mm_xor_si128(a, _mm_set1_epi16(255));
            const __m128i cp   = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, Perm), Perm);
            const __m128i t = _mm_add_epi16(_mm_add_epi16(cp, _mm_mullo_epi16(d, keep)), _mm_set1_epi16(128));
            return round_255_sse2(t);
        }

        // mix_premultiplied_scalar with SSE2, four pixels a step; Perm's
        // field j is the channel that lies in byte j.
        template <int Perm>
        inline void mix_premultiplied_sse2(unsigned char* p, const rgba16_pre* colors, std::size_t n,
                                           const unsigned* pos)
        {
            const __m128i zero = _mm_setzero_si128();
            std::size_t i      = 0;
            for(; i + 4 <= n; i += 4, p += 16)
            {
                const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i));
                const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i + 2));
                const __m128i d  = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i lo = mix_premultiplied2<Perm>(_mm_unpacklo_epi8(d, zero), c0);
                const __m128i hi = mix_premultiplied2<Perm>(_mm_unpackhi_epi8(d, zero), c1);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
            }
            if(i < n) mix_premultiplied_scalar(p, colors + i, n - i, pos);
        }
#endif
    }
}

#endif
