#pragma once
// Shared by the keyfile digest, dialog and switch tests: hex of a digest, SHA-256
// known answers, and where the ENABLE KEYFILE box stands on a 100 x 30
// window.
#include <cstdint>
#include <string>

#include "kit/ScriptedConsole.h"
#include "support/Hex.h"
#include "platform/SecureBuffer.h"

namespace KeyfileTest {

// SHA-256 known answers (FIPS 180-2 "abc" and the digest of no bytes).
constexpr const char* kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kAbcDigest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// SHA-256 of the 32 bytes 01 02 .. 20, as sha256sum computes it.
constexpr const char* kCountingDigest = "ae216c2ef5247a3782c135efa279a3e4cdc61094270f5d2be58c6204b7a612c9";

using TestSupport::Hex;

// On a 100 x 30 window the box is 88 wide at column 6; its top row is 7,
// or 6 while an error row is shown (centred for 15 or 17 rows).
constexpr int kWidth = 100;
constexpr int kHeight = 30;
constexpr int kLeft = 6;
constexpr int kInner = 84;
constexpr int kTop = 7;
constexpr int kTopWithError = 6;

// The text inside the frame of a box row, trailing blanks removed; empty
// when the row is not a framed row at column kLeft.
inline std::u16string Inside(const Vorlane::ScriptedConsole& console, int row) {
  const std::u16string full = console.FullRow(row);
  if (full.size() < static_cast<std::size_t>(kLeft + kInner + 4) || full[kLeft] != u'\u2502') return u"";
  std::u16string text = full.substr(static_cast<std::size_t>(kLeft + 2), static_cast<std::size_t>(kInner));
  text.erase(text.find_last_not_of(u' ') + 1);
  return text;
}

}  // namespace KeyfileTest
