#include "crypto/Scrypt.h"

#include <openssl/evp.h>

#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "crypto/KeyArena.h"
#include "platform/Errors.h"
#include "crypto/StackScrub.h"

namespace Vorlane {
namespace {

using Words = Vorlane::WipingBuffer<std::uint32_t>;

std::uint32_t LoadLe(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void StoreLe(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

void LoadWords(std::span<const std::uint8_t> bytes, std::uint32_t* words) {
  for (std::size_t i = 0; i < bytes.size() / 4; ++i) words[i] = LoadLe(bytes.data() + 4 * i);
}

void StoreWords(const std::uint32_t* words, std::span<std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size() / 4; ++i) StoreLe(bytes.data() + 4 * i, words[i]);
}

// Always inlined: unoptimised (sanitizer) builds would otherwise pay a call
// per operation of the hottest loop in the program.
[[gnu::always_inline]] inline std::uint32_t Rotl(std::uint32_t v, int c) { return (v << c) | (v >> (32 - c)); }

// Salsa20/8 core on 16 words in place. Its working copy lives on the stack
// and is overwritten by the next call; the callers wipe their own buffers.
void SalsaWords(std::uint32_t b[16]) {
  std::uint32_t x[16];
  std::memcpy(x, b, sizeof x);
  for (int i = 0; i < 8; i += 2) {
    x[4] ^= Rotl(x[0] + x[12], 7);   x[8] ^= Rotl(x[4] + x[0], 9);
    x[12] ^= Rotl(x[8] + x[4], 13);  x[0] ^= Rotl(x[12] + x[8], 18);
    x[9] ^= Rotl(x[5] + x[1], 7);    x[13] ^= Rotl(x[9] + x[5], 9);
    x[1] ^= Rotl(x[13] + x[9], 13);  x[5] ^= Rotl(x[1] + x[13], 18);
    x[14] ^= Rotl(x[10] + x[6], 7);  x[2] ^= Rotl(x[14] + x[10], 9);
    x[6] ^= Rotl(x[2] + x[14], 13);  x[10] ^= Rotl(x[6] + x[2], 18);
    x[3] ^= Rotl(x[15] + x[11], 7);  x[7] ^= Rotl(x[3] + x[15], 9);
    x[11] ^= Rotl(x[7] + x[3], 13);  x[15] ^= Rotl(x[11] + x[7], 18);
    x[1] ^= Rotl(x[0] + x[3], 7);    x[2] ^= Rotl(x[1] + x[0], 9);
    x[3] ^= Rotl(x[2] + x[1], 13);   x[0] ^= Rotl(x[3] + x[2], 18);
    x[6] ^= Rotl(x[5] + x[4], 7);    x[7] ^= Rotl(x[6] + x[5], 9);
    x[4] ^= Rotl(x[7] + x[6], 13);   x[5] ^= Rotl(x[4] + x[7], 18);
    x[11] ^= Rotl(x[10] + x[9], 7);  x[8] ^= Rotl(x[11] + x[10], 9);
    x[9] ^= Rotl(x[8] + x[11], 13);  x[10] ^= Rotl(x[9] + x[8], 18);
    x[12] ^= Rotl(x[15] + x[14], 7); x[13] ^= Rotl(x[12] + x[15], 9);
    x[14] ^= Rotl(x[13] + x[12], 13); x[15] ^= Rotl(x[14] + x[13], 18);
  }
  for (int i = 0; i < 16; ++i) b[i] += x[i];
}

// scryptBlockMix from `in` (32r words) into `out`; `t` is 16 words of scratch.
void BlockMixWords(const std::uint32_t* in, std::uint32_t* out, std::uint32_t* t, std::size_t r) {
  std::memcpy(t, in + (2 * r - 1) * 16, 64);
  for (std::size_t i = 0; i < 2 * r; ++i) {
    for (int k = 0; k < 16; ++k) t[k] ^= in[i * 16 + static_cast<std::size_t>(k)];
    SalsaWords(t);
    // Even-numbered results fill the first half, odd-numbered the second.
    std::memcpy(out + ((i / 2) + (i % 2) * r) * 16, t, 64);
  }
}

// ROMix's table of N blocks, derived from the password: a key arena, which
// is zeroed before it is given back however the derivation ends. One
// derivation fills one table for each of its p blocks in turn.
class Table {
 public:
  Table(std::size_t n, std::size_t r) : arena_(TableBytes(n, r)) {
    if (arena_.empty()) throw std::bad_alloc();
  }
  std::uint32_t* data() const noexcept { return reinterpret_cast<std::uint32_t*>(arena_.data()); }

 private:
  static std::size_t TableBytes(std::size_t n, std::size_t r) {
    if (n > std::numeric_limits<std::size_t>::max() / 128 / r) throw std::bad_alloc();
    return n * 128 * r;
  }

  Vorlane::KeyArena arena_;
};

void RomixWords(std::uint32_t* x, std::size_t n, std::size_t r, const Table& v) {
  const std::size_t blockWords = 32 * r;
  Words y(blockWords);
  Words t(16);
  // V_0 = X and V_(i+1) = BlockMix(V_i): each mix writes straight into the table.
  std::memcpy(v.data(), x, blockWords * 4);
  for (std::size_t i = 0; i + 1 < n; ++i)
    BlockMixWords(v.data() + i * blockWords, v.data() + (i + 1) * blockWords, t.data(), r);
  BlockMixWords(v.data() + (n - 1) * blockWords, x, t.data(), r);
  std::uint32_t* current = x;
  std::uint32_t* next = y.data();
  for (std::size_t i = 0; i < n; ++i) {
    // Integerify: the first word of the last sub-block; N is a power of two.
    const std::size_t j = current[(2 * r - 1) * 16] & (n - 1);
    const std::uint32_t* vj = v.data() + j * blockWords;
    for (std::size_t k = 0; k < blockWords; ++k) current[k] ^= vj[k];
    BlockMixWords(current, next, t.data(), r);
    std::swap(current, next);
  }
  // N is even, so the result is back in x.
}

void Pbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                  std::span<std::uint8_t> out) {
  static const std::uint8_t kEmpty = 0;
  const auto* pass = password.empty() ? &kEmpty : password.data();
  const auto* saltBytes = salt.empty() ? &kEmpty : salt.data();
  if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(pass), static_cast<int>(password.size()), saltBytes,
                        static_cast<int>(salt.size()), 1, EVP_sha256(), static_cast<int>(out.size()),
                        out.data()) != 1)
    throw Vorlane::CryptographicError(u"PBKDF2-HMAC-SHA256 failed.");
}

}  // namespace

Vorlane::SecureBytes Scrypt(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt, std::int32_t n,
                            std::int32_t r, std::int32_t p, std::int32_t outputLength) {
  if (n < 2 || (n & (n - 1)) != 0) throw Vorlane::ArgumentOutOfRangeError(u"n");
  if (r < 1) throw Vorlane::ArgumentOutOfRangeError(u"r");
  // B, p blocks of 128 * r bytes, goes through PBKDF2 whole.
  if (p < 1 || std::int64_t{128} * r * p > std::numeric_limits<std::int32_t>::max())
    throw Vorlane::ArgumentOutOfRangeError(u"p");
  if (outputLength < 1) throw Vorlane::ArgumentOutOfRangeError(u"outputLength");
  const auto blockBytes = static_cast<std::size_t>(128 * r);
  Vorlane::SecureBytes b(blockBytes * static_cast<std::size_t>(p));
  Pbkdf2Sha256(password, salt, b.span());
  {
    const Table table(static_cast<std::size_t>(n), static_cast<std::size_t>(r));
    Words x(blockBytes / 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(p); ++i) {
      std::span<std::uint8_t> block = b.span().subspan(i * blockBytes, blockBytes);
      LoadWords(block, x.data());
      RomixWords(x.data(), static_cast<std::size_t>(n), static_cast<std::size_t>(r), table);
      StoreWords(x.data(), block);
    }
  }
  Vorlane::SecureBytes result(static_cast<std::size_t>(outputLength));
  Pbkdf2Sha256(password, b.view(), result.span());
  Vorlane::ScrubStackBelow();
  return result;
}

void ScryptRomix(std::span<std::uint8_t> block, std::int32_t n, std::int32_t r) {
  const Table table(static_cast<std::size_t>(n), static_cast<std::size_t>(r));
  Words x(block.size() / 4);
  LoadWords(block, x.data());
  RomixWords(x.data(), static_cast<std::size_t>(n), static_cast<std::size_t>(r), table);
  StoreWords(x.data(), block);
}

void ScryptBlockMix(std::span<std::uint8_t> block, std::int32_t r) {
  Words x(block.size() / 4);
  Words y(block.size() / 4);
  Words t(16);
  LoadWords(block, x.data());
  BlockMixWords(x.data(), y.data(), t.data(), static_cast<std::size_t>(r));
  StoreWords(y.data(), block);
}

void Salsa208(std::span<std::uint8_t, 64> subBlock) {
  std::uint32_t words[16];
  LoadWords(subBlock, words);
  SalsaWords(words);
  StoreWords(words, subBlock);
  Vorlane::Cleanse(words, sizeof words);
}

}  // namespace Vorlane
