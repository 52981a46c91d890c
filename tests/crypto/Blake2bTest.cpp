// BLAKE2b against RFC 7693's vector, short digests computed elsewhere, and
// OpenSSL's BLAKE2b-512 for messages around the block boundary.
#include "crypto/Blake2b.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "support/Hex.h"

namespace {

using TestSupport::Hex;

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Digest(std::size_t length, std::span<const std::uint8_t> message, std::size_t chunk) {
  Vorlane::Blake2b hash(length);
  for (std::size_t at = 0; at < message.size(); at += chunk)
    hash.Update(message.subspan(at, std::min(chunk, message.size() - at)));
  std::vector<std::uint8_t> out(length);
  hash.Final(out);
  return Hex(out);
}

TEST(Blake2bTest, KnownDigests) {
  struct Case {
    std::size_t Length;
    std::string_view Message;
    std::string Expected;
  };
  std::string counting;
  for (int i = 0; i < 200; ++i) counting += static_cast<char>(i);
  const Case cases[] = {
      // RFC 7693, appendix A.
      {64, "abc",
       "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
       "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"},
      // The length is part of the parameter block, so a short digest is no prefix of a long one.
      {32, "abc", "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319"},
      {20, "", "3345524abf6bbe1809449224b5972c41790b6cf2"},
      {1, counting, "5f"},
  };
  for (const Case& c : cases) EXPECT_EQ(Digest(c.Length, Bytes(c.Message), 7), c.Expected) << c.Length;
}

TEST(Blake2bTest, AgreesWithOpenSslAroundTheBlockBoundary) {
  for (std::size_t size : {0, 1, 127, 128, 129, 255, 256, 257, 1000}) {
    std::vector<std::uint8_t> message(size);
    for (std::size_t i = 0; i < size; ++i) message[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::uint8_t expected[64];
    unsigned int length = 0;
    ASSERT_EQ(EVP_Digest(message.data(), message.size(), expected, &length, EVP_blake2b512(), nullptr), 1);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{128}, std::max<std::size_t>(size, 1)})
      EXPECT_EQ(Digest(64, message, chunk), Hex(expected)) << size << " bytes in chunks of " << chunk;
  }
}

}  // namespace
