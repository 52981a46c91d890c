#pragma once
#include <cstdint>

namespace Program {

// The HMAC hash of an account's codes; stored in vault files by its number.
enum class TotpAlgorithm : std::int32_t { Sha1 = 0, Sha256 = 1, Sha512 = 2 };

}  // namespace Program
