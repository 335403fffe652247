#pragma once

// The nearest of eight candidates whose channels are kept as eight 16-bit lanes each, as the
// searches' cells hold them. The channel differences fit 16 bits and three squares summed fit
// 31, so madd sums two channels, and the third with a zero, in 32-bit lanes.

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstdint>

namespace tintwell {

struct LeastOfEight {
    int32_t least;  // the least squared distance
    int first;      // the first of the eight lanes that has it
};

inline LeastOfEight leastOfEight(__m128i d0, __m128i d1, __m128i d2) {
    const __m128i zero = _mm_setzero_si128();
    auto squares = [](__m128i x, __m128i y) {
        return _mm_add_epi32(_mm_madd_epi16(x, x), _mm_madd_epi16(y, y));
    };
    const __m128i lo = squares(_mm_unpacklo_epi16(d0, d1), _mm_unpacklo_epi16(d2, zero));
    const __m128i hi = squares(_mm_unpackhi_epi16(d0, d1), _mm_unpackhi_epi16(d2, zero));
    auto smaller = [](__m128i x, __m128i y) {
        const __m128i less = _mm_cmplt_epi32(x, y);
        return _mm_or_si128(_mm_and_si128(less, x), _mm_andnot_si128(less, y));
    };
    __m128i m = smaller(lo, hi);
    m = smaller(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = smaller(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
    auto equal = [&](__m128i d) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(d, m))));
    };
    return {_mm_cvtsi128_si32(m), __builtin_ctz(equal(lo) | (equal(hi) << 4))};
}

}  // namespace tintwell
#endif
