#pragma once
// The rules of UTF-8 in one place: which bytes make a well-formed sequence
// (shortest form only, no surrogates, nothing past U+10FFFF) and how a
// scalar value is written. Inline, as the readers of large texts call it
// once per character.
#include <cstddef>
#include <cstdint>

namespace Vorlane {

enum class Utf8Status : std::uint8_t {
  Complete,    // a whole well-formed sequence
  Incomplete,  // the bytes given are a well-formed start that needs more
  Invalid,     // the bytes cannot be read as a sequence
};

struct Utf8Step {
  Utf8Status status;
  // Complete: the sequence's bytes. Incomplete: the bytes given. Invalid:
  // the bytes of the longest well-formed start before the fault (0 when the
  // first byte starts no sequence).
  std::size_t length;
  char32_t scalar;  // Complete only
};

// Reads the one sequence at the start of [bytes, bytes + size), size > 0.
// Serves whole texts (anything but Complete is malformed) and byte streams
// (Incomplete waits for more bytes) alike.
inline Utf8Step DecodeUtf8Step(const std::uint8_t* bytes, std::size_t size) noexcept {
  const std::uint8_t lead = bytes[0];
  if (lead < 0x80) return {Utf8Status::Complete, 1, lead};
  std::size_t length = 0;
  char32_t scalar = 0;
  // The second byte's range is where overlong forms, surrogates and values
  // past U+10FFFF show.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, scalar = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, scalar = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, scalar = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {Utf8Status::Invalid, 0, 0};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= size) return {Utf8Status::Incomplete, k, 0};
    const std::uint8_t next = bytes[k];
    if (next < low || next > high) return {Utf8Status::Invalid, k, 0};
    scalar = (scalar << 6) | (next & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {Utf8Status::Complete, length, scalar};
}

// Appends the UTF-8 of `scalar` (at most U+10FFFF, not a surrogate) to
// `out`, a container of bytes or chars.
template <class Out>
void AppendUtf8Scalar(Out& out, char32_t scalar) {
  using Byte = typename Out::value_type;
  const auto put = [&out](char32_t value) { out.push_back(static_cast<Byte>(value)); };
  if (scalar < 0x80) {
    put(scalar);
  } else if (scalar < 0x800) {
    put(0xC0u | (scalar >> 6));
    put(0x80u | (scalar & 0x3Fu));
  } else if (scalar < 0x10000) {
    put(0xE0u | (scalar >> 12));
    put(0x80u | ((scalar >> 6) & 0x3Fu));
    put(0x80u | (scalar & 0x3Fu));
  } else {
    put(0xF0u | (scalar >> 18));
    put(0x80u | ((scalar >> 12) & 0x3Fu));
    put(0x80u | ((scalar >> 6) & 0x3Fu));
    put(0x80u | (scalar & 0x3Fu));
  }
}

}  // namespace Vorlane
