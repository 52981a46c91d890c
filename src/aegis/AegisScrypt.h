#pragma once
// What an Aegis backup may ask of scrypt: bounds on each password slot's
// cost parameters, a budget for all the password slots of one backup, and
// the derivation of a slot's key within those bounds.
#include <cstdint>
#include <span>

#include "platform/SecureBuffer.h"

namespace Program {

// Raises InvalidDataError for the first bound that fails: N a power of two
// from 2 to 2^20; r 1 to 64 and p 1 to 16; a table of N * 128 * r bytes of
// at most 512 MiB.
void ValidateAegisScryptParameters(std::int32_t n, std::int32_t r, std::int32_t p);

// scrypt (RFC 7914) of the password and salt; validates N, r and p first.
// The inputs are neither changed nor wiped. An output length below 1 is an
// ArgumentOutOfRangeError.
Vorlane::SecureBytes AegisScrypt(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                 std::int32_t n, std::int32_t r, std::int32_t p, std::int32_t outputLength);

// Aegis writes one or two password slots; a backup with more than this many
// is refused, whatever each would cost.
inline constexpr std::int32_t kMaxAegisPasswordSlots = 32;

// What the password slots of one backup may cost together, counted slot by
// slot before the first derivation, so that no backup keeps the import busy
// for long whatever the password.
class AegisSlotBudget {
 public:
  // Counts one password slot whose N, r and p passed
  // ValidateAegisScryptParameters. Raises InvalidDataError when it is one
  // slot more than kMaxAegisPasswordSlots ("Aegis backup holds more than 32
  // password slots.") or when its N * r * p brings the slots' sum past 16
  // times Aegis's own ("Aegis backup asks for more key-derivation work than
  // 16 password slots of Aegis's own strength.").
  void Charge(std::int32_t n, std::int32_t r, std::int32_t p);

 private:
  std::int32_t slots_ = 0;
  std::int64_t work_ = 0;
};

}  // namespace Program
