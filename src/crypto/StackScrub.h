#pragma once
// Libraries that derive keys leave their locals (digest states, the last
// blocks of a derivation, the output on its way out) on the stack below
// their caller, where nothing overwrites them until the stack grows that
// deep again.
#include <cstddef>

namespace Vorlane {

// How much of the stack below the caller ScrubStackBelow zeroes: several
// times the deepest frames of our Argon2id and of OpenSSL's PBKDF2 and HMAC.
inline constexpr std::size_t kStackScrubBytes = 64 * 1024;

// Zeroes kStackScrubBytes of the stack below the caller's frame. Call it
// from the function that called the derivation, after it returned.
void ScrubStackBelow() noexcept;

// ScrubStackBelow when the scope it stands in is left, by an exception too:
// for work that goes through secrets and may end in an error. Declared
// first in the scope, it scrubs after every buffer there has wiped itself.
class StackScrubOnExit {
 public:
  StackScrubOnExit() = default;
  StackScrubOnExit(const StackScrubOnExit&) = delete;
  StackScrubOnExit& operator=(const StackScrubOnExit&) = delete;
  ~StackScrubOnExit() { ScrubStackBelow(); }
};

}  // namespace Vorlane
