/*
 * Computes BLAKE2b digests and Argon2's variable-length H' built on them. Update buffers input
 * into 128-byte blocks, Compress folds one block into the eight-word state h_, and Final zero-pads
 * the last block, compresses it with the final flag and writes h_ out little-endian. Blake2bLong
 * either runs one digest of the requested length or chains 64-byte digests for longer outputs.
 */
#include "crypto/Blake2b.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/SecureBuffer.h"

namespace Vorlane {
namespace {

constexpr std::array<std::uint64_t, 8> kIv{0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                           0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                           0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

constexpr std::uint8_t kSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

// One G step mixes two message words into four state words with rotations of 32, 24, 16 and 63;
// every sum wraps modulo 2^64.
inline void Mix(std::uint64_t* v, int a, int b, int c, int d, std::uint64_t x, std::uint64_t y) {
  v[a] = v[a] + v[b] + x;
  v[d] = std::rotr(v[d] ^ v[a], 32);
  v[c] = v[c] + v[d];
  v[b] = std::rotr(v[b] ^ v[c], 24);
  v[a] = v[a] + v[b] + y;
  v[d] = std::rotr(v[d] ^ v[a], 16);
  v[c] = v[c] + v[d];
  v[b] = std::rotr(v[b] ^ v[c], 63);
}

// Builds the word from the last byte down, so the bytes read as little-endian on any host.
std::uint64_t LoadLe64(const std::uint8_t* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

}  // namespace

Blake2b::Blake2b(std::size_t digestBytes) noexcept : h_(kIv), digestBytes_(digestBytes) {
  // Folds in the parameter block: no key, fanout and depth 1, and the digest length in the low
  // byte, so a 64-byte digest XORs 0x01010040.
  h_[0] ^= 0x01010000u ^ digestBytes;
}

Blake2b::~Blake2b() {
  Cleanse(h_.data(), sizeof h_);
  Cleanse(buffer_.data(), buffer_.size());
}

void Blake2b::Compress(bool last) noexcept {
  std::uint64_t m[16];
  std::uint64_t v[16];
  for (int i = 0; i < 16; ++i) m[i] = LoadLe64(buffer_.data() + 8 * i);
  for (std::size_t i = 0; i < 8; ++i) {
    v[i] = h_[i];
    v[i + 8] = kIv[i];
  }
  // Callers add a block's bytes to counter_ before compressing it, so the counter includes this
  // block.
  v[12] ^= counter_;
  if (last) v[14] = ~v[14];
  // Twelve rounds, one row of kSigma each, choosing the order in which message words enter the
  // column steps and then the diagonal steps.
  for (const auto& s : kSigma) {
    Mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    Mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    Mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    Mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    Mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    Mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    Mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    Mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  for (std::size_t i = 0; i < 8; ++i) h_[i] ^= v[i] ^ v[i + 8];
  Cleanse(m, sizeof m);
  Cleanse(v, sizeof v);
}

void Blake2b::Update(std::span<const std::uint8_t> bytes) noexcept {
  // A full buffer is compressed only once more input arrives: the last
  // block must be compressed with the final flag.
  while (!bytes.empty()) {
    if (filled_ == kBlockBytes) {
      counter_ += kBlockBytes;
      Compress(false);
      filled_ = 0;
    }
    const std::size_t take = std::min(bytes.size(), kBlockBytes - filled_);
    std::memcpy(buffer_.data() + filled_, bytes.data(), take);
    filled_ += take;
    bytes = bytes.subspan(take);
  }
}

void Blake2b::UpdateLe32(std::uint32_t value) noexcept {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  Update(bytes);
}

void Blake2b::Final(std::span<std::uint8_t> out) noexcept {
  // Empty input still compresses one all-zero block with counter 0; after 200 bytes, Update has
  // counted 128 and the 72 buffered here make 200.
  counter_ += filled_;
  std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(filled_), buffer_.end(), std::uint8_t{0});
  Compress(true);
  // Byte i comes from word i / 8, shifted right by 8 * (i % 8), and no more than digestBytes_
  // bytes are written.
  for (std::size_t i = 0; i < out.size() && i < digestBytes_; ++i)
    out[i] = static_cast<std::uint8_t>(h_[i / 8] >> (8 * (i % 8)));
}

void Blake2bLong(std::span<std::uint8_t> out, std::span<const std::span<const std::uint8_t>> input) noexcept {
  // The prefix is the whole requested length, even when it exceeds 64 bytes.
  const auto length = static_cast<std::uint32_t>(out.size());
  if (out.size() <= Blake2b::kMaxDigestBytes) {
    Blake2b hash(out.size());
    hash.UpdateLe32(length);
    for (const auto part : input) hash.Update(part);
    hash.Final(out);
    return;
  }
  // Chained 64-byte digests; each gives its first half to the output, and
  // the last one is as long as what remains.
  std::uint8_t v[Blake2b::kMaxDigestBytes];
  {
    Blake2b hash(sizeof v);
    hash.UpdateLe32(length);
    for (const auto part : input) hash.Update(part);
    hash.Final(v);
  }
  std::size_t at = 0;
  // For 100 bytes, V1 gives bytes 0 to 31, V2 gives 32 to 63, and V3, made 36 bytes long, gives
  // the last 36. Each Update(v) hashes a full 64-byte digest, because a shorter digest always ends
  // the loop.
  while (out.size() - at > Blake2b::kMaxDigestBytes) {
    std::memcpy(out.data() + at, v, 32);
    at += 32;
    const std::size_t next = std::min(out.size() - at, Blake2b::kMaxDigestBytes);
    Blake2b hash(next);
    hash.Update(v);
    hash.Final(std::span<std::uint8_t>(v, next));
  }
  std::memcpy(out.data() + at, v, out.size() - at);
  Cleanse(v, sizeof v);
}

}  // namespace Vorlane
