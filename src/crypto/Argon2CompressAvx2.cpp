// The compression function with AVX2: four words of a sixteen-word state in
// each register, two rows or two columns of the block at a time. Like the
// portable kernel, its temporaries are left to the lane thread's stack scrub.
#if defined(__x86_64__)
#include <immintrin.h>

#include "crypto/Argon2Block.h"

#define VORLANE_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace Vorlane {
namespace {

VORLANE_AVX2 __m256i RotateRight32(__m256i x) { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }

VORLANE_AVX2 __m256i RotateRight24(__m256i x) {
  const __m256i bytes = _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10,  //
                                         3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10);
  return _mm256_shuffle_epi8(x, bytes);
}

VORLANE_AVX2 __m256i RotateRight16(__m256i x) {
  const __m256i bytes = _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9,  //
                                         2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9);
  return _mm256_shuffle_epi8(x, bytes);
}

VORLANE_AVX2 __m256i RotateRight63(__m256i x) { return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x)); }

VORLANE_AVX2 __m256i BlaMka(__m256i x, __m256i y) {
  const __m256i product = _mm256_mul_epu32(x, y);
  return _mm256_add_epi64(_mm256_add_epi64(x, y), _mm256_add_epi64(product, product));
}

// The four mixes of one half-round, across the four words of each register.
VORLANE_AVX2 void Mix(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
  a = BlaMka(a, b);
  d = RotateRight32(_mm256_xor_si256(d, a));
  c = BlaMka(c, d);
  b = RotateRight24(_mm256_xor_si256(b, c));
  a = BlaMka(a, b);
  d = RotateRight16(_mm256_xor_si256(d, a));
  c = BlaMka(c, d);
  b = RotateRight63(_mm256_xor_si256(b, c));
}

// P on the state (a: v0-v3, b: v4-v7, c: v8-v11, d: v12-v15): the column
// mixes, then the diagonal ones with b, c and d turned so the diagonals
// line up, then turned back.
VORLANE_AVX2 void Permute(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
  Mix(a, b, c, d);
  b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
  c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
  Mix(a, b, c, d);
  b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
  c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
  d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

VORLANE_AVX2 __m256i Load(const std::uint64_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
VORLANE_AVX2 void Store(std::uint64_t* p, __m256i x) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), x); }

// Row `row` is words 16*row to 16*row+15, in order v0 to v15. The row
// starts as previous XOR reference, which is kept in r for the end.
VORLANE_AVX2 void PermuteRow(const Argon2Block& previous, const Argon2Block& reference, std::uint64_t* r,
                             std::uint64_t* z, int row) {
  const std::size_t at = 16 * static_cast<std::size_t>(row);
  __m256i v[4];
  for (std::size_t i = 0; i < 4; ++i) {
    v[i] = _mm256_xor_si256(Load(previous.Words + at + 4 * i), Load(reference.Words + at + 4 * i));
    Store(r + at + 4 * i, v[i]);
  }
  Permute(v[0], v[1], v[2], v[3]);
  for (std::size_t i = 0; i < 4; ++i) Store(z + at + 4 * i, v[i]);
}

// Columns `column` and `column`+1 (column even): column j holds words
// 16k+2j and 16k+2j+1 of each row k, so one load of four words of a row
// gives both columns' two words, and pairs of rows fill the registers. The
// result, XORed with r (and with what `next` held, when accumulating), goes
// straight to `next`.
VORLANE_AVX2 void PermuteColumnPair(const std::uint64_t* z, const std::uint64_t* r, std::uint64_t* next, int column,
                                    bool accumulate) {
  const std::size_t offset = 2 * static_cast<std::size_t>(column);
  __m256i rows[8];
  for (std::size_t k = 0; k < 8; ++k) rows[k] = Load(z + offset + 16 * k);
  __m256i a0 = _mm256_permute2x128_si256(rows[0], rows[1], 0x20);
  __m256i a1 = _mm256_permute2x128_si256(rows[0], rows[1], 0x31);
  __m256i b0 = _mm256_permute2x128_si256(rows[2], rows[3], 0x20);
  __m256i b1 = _mm256_permute2x128_si256(rows[2], rows[3], 0x31);
  __m256i c0 = _mm256_permute2x128_si256(rows[4], rows[5], 0x20);
  __m256i c1 = _mm256_permute2x128_si256(rows[4], rows[5], 0x31);
  __m256i d0 = _mm256_permute2x128_si256(rows[6], rows[7], 0x20);
  __m256i d1 = _mm256_permute2x128_si256(rows[6], rows[7], 0x31);
  Permute(a0, b0, c0, d0);
  Permute(a1, b1, c1, d1);
  rows[0] = _mm256_permute2x128_si256(a0, a1, 0x20);
  rows[1] = _mm256_permute2x128_si256(a0, a1, 0x31);
  rows[2] = _mm256_permute2x128_si256(b0, b1, 0x20);
  rows[3] = _mm256_permute2x128_si256(b0, b1, 0x31);
  rows[4] = _mm256_permute2x128_si256(c0, c1, 0x20);
  rows[5] = _mm256_permute2x128_si256(c0, c1, 0x31);
  rows[6] = _mm256_permute2x128_si256(d0, d1, 0x20);
  rows[7] = _mm256_permute2x128_si256(d0, d1, 0x31);
  for (std::size_t k = 0; k < 8; ++k) {
    const std::size_t at = offset + 16 * k;
    __m256i out = _mm256_xor_si256(rows[k], Load(r + at));
    if (accumulate) out = _mm256_xor_si256(out, Load(next + at));
    Store(next + at, out);
  }
}

}  // namespace

__attribute__((target("avx2"))) void Argon2CompressAvx2(const Argon2Block& previous, const Argon2Block& reference,
                                                        Argon2Block& next, bool accumulate) noexcept {
  // The reference block is anywhere in memory, and so, in later passes, is
  // the one overwritten: asking for all their cache lines at once lets the
  // misses overlap instead of meeting them a row at a time.
  for (std::size_t line = 0; line < kArgon2BlockWords; line += 8) {
    _mm_prefetch(reinterpret_cast<const char*>(reference.Words + line), _MM_HINT_T0);
    if (accumulate) _mm_prefetch(reinterpret_cast<const char*>(next.Words + line), _MM_HINT_T0);
  }
  Argon2Block r;
  Argon2Block z;
  for (int row = 0; row < 8; ++row) PermuteRow(previous, reference, r.Words, z.Words, row);
  for (int column = 0; column < 8; column += 2) PermuteColumnPair(z.Words, r.Words, next.Words, column, accumulate);
}

}  // namespace Vorlane
#endif
