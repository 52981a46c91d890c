#pragma once
// HMAC (RFC 2104) keyed once: the digest states after the key's inner and
// outer pads. Each MAC starts from copies of them, so a key used again and
// again (an account's secret, every second on the live screen) is hashed
// once instead of twice per message.
#include <cstddef>
#include <cstdint>
#include <span>

struct evp_md_ctx_st;

namespace Vorlane {

enum class HmacHash { Sha1, Sha256, Sha512 };

// Room for the longest MAC, HMAC-SHA-512's.
inline constexpr std::size_t kMaxHmacBytes = 64;

class PreparedHmac {
 public:
  PreparedHmac(std::span<const std::uint8_t> key, HmacHash hash);
  ~PreparedHmac();
  PreparedHmac(const PreparedHmac&) = delete;
  PreparedHmac& operator=(const PreparedHmac&) = delete;

  // Writes the MAC of `message` to the start of `out` and answers its
  // length. Raises CryptographicError once wiped.
  std::size_t Mac(std::span<const std::uint8_t> message, std::span<std::uint8_t, kMaxHmacBytes> out) const;

  // Frees both digest states now (OpenSSL zeroes a digest state as it frees
  // it). A wiped key makes no more MACs.
  void Wipe() noexcept;
  bool Wiped() const noexcept { return inner_ == nullptr; }

 private:
  evp_md_ctx_st* inner_ = nullptr;
  evp_md_ctx_st* outer_ = nullptr;
};

}  // namespace Vorlane
