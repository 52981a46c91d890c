#pragma once
// SHA-256 (FIPS 180-4) over bytes in memory, bytes that arrive in parts,
// and a whole regular file read as a stream. Digests are 32 bytes of
// wiping memory.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/SecureBuffer.h"

struct evp_md_ctx_st;

namespace Vorlane {

inline constexpr std::size_t kSha256Bytes = 32;

class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void Update(std::span<const std::uint8_t> part);
  SecureBytes Finish();

 private:
  evp_md_ctx_st* context_;
};

SecureBytes Sha256(std::span<const std::uint8_t> bytes);

// The digest of a regular file's whole content, read in parts through
// memory that is wiped afterwards, whatever the file's size.
SecureBytes Sha256OfRegularFile(std::u16string_view path);

}  // namespace Vorlane
