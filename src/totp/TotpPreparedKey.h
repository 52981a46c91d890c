#pragma once
// An account's HMAC keyed once, so the key is hashed once per record instead
// of twice per code; the live screen makes a code for every row every second.
#include <cstdint>
#include <span>
#include <string>

#include "crypto/PreparedHmac.h"
#include "totp/TotpAlgorithm.h"

namespace Totp {

class PreparedKey {
 public:
  // An algorithm outside the enumeration keys HMAC-SHA-1. Refuses an empty
  // secret with the argument error of Generate.
  PreparedKey(std::span<const std::uint8_t> secret, Program::TotpAlgorithm algorithm);
  ~PreparedKey();
  PreparedKey(const PreparedKey&) = delete;
  PreparedKey& operator=(const PreparedKey&) = delete;

  // The code at `unixSeconds`, equal to Generate's over the same secret;
  // refuses digits outside 6..10 and a period below 1 as Generate does. The
  // last code is kept with its counter and made again only when they change:
  // the screen asks every second, and a code changes once a period.
  std::u16string Code(std::int64_t unixSeconds, std::int32_t digits, std::int32_t periodSeconds) const;

  // Frees the HMAC key's states now, zeroed as they go, and zeroes the kept
  // code. A wiped key makes no more codes.
  void Wipe() noexcept;
  bool Wiped() const noexcept { return hmac_.Wiped(); }

 private:
  Vorlane::PreparedHmac hmac_;
  mutable std::int64_t lastCounter_ = 0;
  mutable std::int32_t lastDigits_ = 0;  // 0: no code kept
  mutable std::u16string lastCode_;
};

}  // namespace Totp
