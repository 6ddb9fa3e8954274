// The tile loops in AVX-512 intrinsics (this file is built for processors that have it).
// GCC's vectorisation of the plain loops folds the lanes of a comparison one by one before it can
// test them; here one instruction tests the whole vector. On an 874 x 607 picture this was 1.2
// times as fast as the plain loops built for the same vectors when a column is copied and its
// tiles noted, 1.1 times when a painted column's tiles are noted. The file defines no function but
// its own: an inline function of a header compiled here could otherwise stand in for the
// baseline's copy.
#include <immintrin.h>

#include "graphics/tiles.h"

namespace graphics::tiles {
namespace {

struct TAvx512Tile {
  [[gnu::always_inline]] static bool Differs(const TPixel* now, TPixel* before) {
    const __m512i n0 = _mm512_loadu_si512(now), n1 = _mm512_loadu_si512(now + 16);
    const __m512i d = _mm512_or_si512(_mm512_xor_si512(n0, _mm512_loadu_si512(before)),
                                      _mm512_xor_si512(n1, _mm512_loadu_si512(before + 16)));
    if (_mm512_test_epi32_mask(d, d) == 0) return false;
    _mm512_storeu_si512(before, n0);
    _mm512_storeu_si512(before + 16, n1);
    return true;
  }
  [[gnu::always_inline]] static bool TakeAny(TPixel* changes) {
    const __m512i any =
        _mm512_or_si512(_mm512_loadu_si512(changes), _mm512_loadu_si512(changes + 16));
    _mm512_storeu_si512(changes, _mm512_setzero_si512());
    _mm512_storeu_si512(changes + 16, _mm512_setzero_si512());
    return _mm512_test_epi32_mask(any, any) != 0;
  }
};

}  // namespace

const TLoops kAvx512Loops = LoopsOf<TAvx512Tile>();

}  // namespace graphics::tiles
