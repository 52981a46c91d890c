// The compression function in plain C++, for processors without AVX2. Its
// temporaries live on the stack of a lane's thread, which that thread
// scrubs when its lane is done.
#include <bit>

#include "crypto/Argon2Block.h"

namespace Vorlane {
namespace {

// BLAKE2b's addition with the product of the low halves added twice.
constexpr std::uint64_t BlaMka(std::uint64_t x, std::uint64_t y) {
  return x + y + 2 * (x & 0xFFFFFFFFu) * (y & 0xFFFFFFFFu);
}

inline void Mix(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d) {
  a = BlaMka(a, b);
  d = std::rotr(d ^ a, 32);
  c = BlaMka(c, d);
  b = std::rotr(b ^ c, 24);
  a = BlaMka(a, b);
  d = std::rotr(d ^ a, 16);
  c = BlaMka(c, d);
  b = std::rotr(b ^ c, 63);
}

// The permutation P over sixteen words, given by their positions in the block.
inline void Permute(std::uint64_t* w, const int (&at)[16]) {
  std::uint64_t& v0 = w[at[0]];
  std::uint64_t& v1 = w[at[1]];
  std::uint64_t& v2 = w[at[2]];
  std::uint64_t& v3 = w[at[3]];
  std::uint64_t& v4 = w[at[4]];
  std::uint64_t& v5 = w[at[5]];
  std::uint64_t& v6 = w[at[6]];
  std::uint64_t& v7 = w[at[7]];
  std::uint64_t& v8 = w[at[8]];
  std::uint64_t& v9 = w[at[9]];
  std::uint64_t& v10 = w[at[10]];
  std::uint64_t& v11 = w[at[11]];
  std::uint64_t& v12 = w[at[12]];
  std::uint64_t& v13 = w[at[13]];
  std::uint64_t& v14 = w[at[14]];
  std::uint64_t& v15 = w[at[15]];
  Mix(v0, v4, v8, v12);
  Mix(v1, v5, v9, v13);
  Mix(v2, v6, v10, v14);
  Mix(v3, v7, v11, v15);
  Mix(v0, v5, v10, v15);
  Mix(v1, v6, v11, v12);
  Mix(v2, v7, v8, v13);
  Mix(v3, v4, v9, v14);
}

}  // namespace

void Argon2CompressPortable(const Argon2Block& previous, const Argon2Block& reference, Argon2Block& next,
                            bool accumulate) noexcept {
  // As in the AVX2 kernel: the misses on both far blocks overlap.
  for (std::size_t line = 0; line < kArgon2BlockWords; line += 8) {
    __builtin_prefetch(reference.Words + line);
    if (accumulate) __builtin_prefetch(next.Words + line);
  }
  Argon2Block r;
  Argon2Block z;
  for (std::size_t i = 0; i < kArgon2BlockWords; ++i) z.Words[i] = r.Words[i] = previous.Words[i] ^ reference.Words[i];
  // The block as an 8x8 matrix of 16-byte registers: P on each row, then on
  // each column.
  for (int row = 0; row < 8; ++row) {
    int at[16];
    for (int k = 0; k < 16; ++k) at[k] = 16 * row + k;
    Permute(z.Words, at);
  }
  for (int column = 0; column < 8; ++column) {
    int at[16];
    for (int k = 0; k < 8; ++k) {
      at[2 * k] = 16 * k + 2 * column;
      at[2 * k + 1] = 16 * k + 2 * column + 1;
    }
    Permute(z.Words, at);
  }
  for (std::size_t i = 0; i < kArgon2BlockWords; ++i) {
    const std::uint64_t out = z.Words[i] ^ r.Words[i];
    next.Words[i] = accumulate ? next.Words[i] ^ out : out;
  }
}

}  // namespace Vorlane
