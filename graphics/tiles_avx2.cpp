// The tile loops in AVX2 intrinsics (this file is built for processors that have it).
// GCC's vectorisation of the plain loops folds the lanes of a comparison one by one before it can
// test them; here one instruction tests the whole vector. On an 874 x 607 picture this was 1.3
// times as fast as the plain loops built for the same vectors when a column is copied and its
// tiles noted, 1.2 times when a painted column's tiles are noted. The file defines no function but
// its own: an inline function of a header compiled here could otherwise stand in for the
// baseline's copy.
#include <immintrin.h>

#include "graphics/tiles.h"

namespace graphics::tiles {
namespace {

struct TAvx2Tile {
  [[gnu::always_inline]] static bool Differs(const TPixel* now, TPixel* before) {
    static_assert(kTileHeight == 32);
    const auto* n = reinterpret_cast<const __m256i*>(now);
    auto* b = reinterpret_cast<__m256i*>(before);
    const __m256i n0 = _mm256_loadu_si256(n), n1 = _mm256_loadu_si256(n + 1),
                  n2 = _mm256_loadu_si256(n + 2), n3 = _mm256_loadu_si256(n + 3);
    const __m256i d =
        _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(n0, _mm256_loadu_si256(b)),
                                        _mm256_xor_si256(n1, _mm256_loadu_si256(b + 1))),
                        _mm256_or_si256(_mm256_xor_si256(n2, _mm256_loadu_si256(b + 2)),
                                        _mm256_xor_si256(n3, _mm256_loadu_si256(b + 3))));
    if (_mm256_testz_si256(d, d)) return false;
    _mm256_storeu_si256(b, n0);
    _mm256_storeu_si256(b + 1, n1);
    _mm256_storeu_si256(b + 2, n2);
    _mm256_storeu_si256(b + 3, n3);
    return true;
  }
  [[gnu::always_inline]] static bool TakeAny(TPixel* changes) {
    auto* c = reinterpret_cast<__m256i*>(changes);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(_mm256_loadu_si256(c), _mm256_loadu_si256(c + 1)),
                        _mm256_or_si256(_mm256_loadu_si256(c + 2), _mm256_loadu_si256(c + 3)));
    for (int i = 0; i < 4; ++i) _mm256_storeu_si256(c + i, _mm256_setzero_si256());
    return !_mm256_testz_si256(any, any);
  }
};

}  // namespace

const TLoops kAvx2Loops = LoopsOf<TAvx2Tile>();

}  // namespace graphics::tiles
