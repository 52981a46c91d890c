#include "aegis/AegisScrypt.h"

#include "crypto/Scrypt.h"
#include "platform/Errors.h"
#include "platform/Utf16.h"

namespace Program {
namespace {

using Vorlane::InvalidDataError;

constexpr std::int64_t kMaxTableBytes = 512LL * 1024 * 1024;

// Aegis gives each password slot N = 2^15, r = 8 and p = 1. scrypt's time
// grows with N * r * p, so that product, summed over the slots, is the work
// a backup asks for. Sixteen of Aegis's slots take a few seconds; one slot
// may ask for 256 times Aegis's work.
constexpr std::int64_t kAegisSlotWork = std::int64_t{32768} * 8 * 1;
constexpr std::int64_t kMaxAegisSlotsOfWork = 16;
constexpr std::int64_t kMaxScryptWork = kMaxAegisSlotsOfWork * kAegisSlotWork;

}  // namespace

void ValidateAegisScryptParameters(std::int32_t n, std::int32_t r, std::int32_t p) {
  if (n < 2 || n > 1048576 || (n & (n - 1)) != 0)
    throw InvalidDataError(u"Aegis backup contains an unsupported scrypt N parameter.");
  if (r < 1 || r > 64 || p < 1 || p > 16)
    throw InvalidDataError(u"Aegis backup contains unsupported scrypt r/p parameters.");
  if (std::int64_t{n} * 128 * r > kMaxTableBytes)
    throw InvalidDataError(u"Aegis scrypt parameters request too much memory.");
}

Vorlane::SecureBytes AegisScrypt(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                 std::int32_t n, std::int32_t r, std::int32_t p, std::int32_t outputLength) {
  ValidateAegisScryptParameters(n, r, p);
  return Vorlane::Scrypt(password, salt, n, r, p, outputLength);
}

void AegisSlotBudget::Charge(std::int32_t n, std::int32_t r, std::int32_t p) {
  if (++slots_ > kMaxAegisPasswordSlots)
    throw InvalidDataError(u"Aegis backup holds more than " + Vorlane::ToU16(kMaxAegisPasswordSlots) +
                           u" password slots.");
  // Validated parameters keep each product under 2^31, and the sum stops
  // growing once it is past the budget.
  work_ += std::int64_t{n} * r * p;
  if (work_ > kMaxScryptWork)
    throw InvalidDataError(u"Aegis backup asks for more key-derivation work than " +
                           Vorlane::ToU16(kMaxAegisSlotsOfWork) + u" password slots of Aegis's own strength.");
}

}  // namespace Program
