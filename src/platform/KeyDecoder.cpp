/*
 * Turns terminal input bytes into queued KeyInfo events. Feed routes each byte by what pending_
 * holds: nothing goes to StartFresh, an ESC-led sequence to FeedEscape, and a partial UTF-8
 * character to FeedUtf8. A completed sequence is decoded by DecodeCsi or DecodeSs3. TimeoutElapsed
 * settles whatever is still pending, and PopKey hands the keys out oldest first.
 */
#include "platform/KeyDecoder.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/Utf8.h"

namespace Vorlane {
namespace {

constexpr unsigned char kEsc = 0x1B;
// Bytes of a sequence kept before overlong_ is set, below PendingBytes::kCapacity of 40, so the
// final byte always still fits.
constexpr std::size_t kMaxSequence = 32;

KeyInfo Key(int key, char16_t c = 0, unsigned modifiers = ConsoleModifiers::None) { return KeyInfo{key, c, modifiers}; }

// Whether a byte of 0x80 or above can start a UTF-8 sequence.
bool StartsUtf8(unsigned char byte) { return DecodeUtf8Step(&byte, 1).status == Utf8Status::Incomplete; }

// xterm-style modifier parameter: the value minus one is a bit mask, so 2 gives Shift, 5 gives
// Control and 6 gives Shift+Control. A missing parameter parses as 0 and, like 1, means no
// modifiers.
unsigned ModifiersFromParameter(int p) {
  if (p < 2) return ConsoleModifiers::None;
  unsigned bits = static_cast<unsigned>(p - 1);
  unsigned mods = ConsoleModifiers::None;
  if (bits & 1u) mods |= ConsoleModifiers::Shift;
  if (bits & 2u) mods |= ConsoleModifiers::Alt;
  if (bits & 4u) mods |= ConsoleModifiers::Control;
  return mods;
}

// Numbers of ESC [ n ~ sequences, which skip 16 and 22: 15 gives F1 + 4, 17 gives F1 + 5 and 23
// gives F1 + 10.
int TildeKey(int n) {
  switch (n) {
    case 1: case 7: return ConsoleKey::Home;
    case 2: return ConsoleKey::Insert;
    case 3: return ConsoleKey::Delete;
    case 4: case 8: return ConsoleKey::End;
    case 5: return ConsoleKey::PageUp;
    case 6: return ConsoleKey::PageDown;
    case 11: case 12: case 13: case 14: case 15: return ConsoleKey::F1 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return ConsoleKey::F1 + 5 + (n - 17);
    case 23: case 24: return ConsoleKey::F1 + 10 + (n - 23);
    default: return ConsoleKey::None;
  }
}

// Keys shared by CSI and SS3 finals: arrows, Home, End, F1-F4.
int FinalKey(char final) {
  switch (final) {
    case 'A': return ConsoleKey::UpArrow;
    case 'B': return ConsoleKey::DownArrow;
    case 'C': return ConsoleKey::RightArrow;
    case 'D': return ConsoleKey::LeftArrow;
    case 'H': return ConsoleKey::Home;
    case 'F': return ConsoleKey::End;
    case 'P': case 'Q': case 'R': case 'S': return ConsoleKey::F1 + (final - 'P');
    default: return ConsoleKey::None;
  }
}

}  // namespace

KeyInfo KeyForCharacter(char16_t c) {
  switch (c) {
    case u'\r': case u'\n': return Key(ConsoleKey::Enter, u'\r');
    case u'\b': case 0x7F: return Key(ConsoleKey::Backspace, u'\b');
    case u'\t': return Key(ConsoleKey::Tab, u'\t');
    case u' ': return Key(ConsoleKey::Spacebar, u' ');
    case 0x1B: return Key(ConsoleKey::Escape, 0x1B);
    default: break;
  }
  // \b, \t, \n and \r already went to the switch above, so for example 0x03 becomes key A + 2 with
  // Control.
  if (c >= 0x01 && c <= 0x1A) return Key(ConsoleKey::A + (c - 1), c, ConsoleModifiers::Control);
  if (c >= u'0' && c <= u'9') return Key(ConsoleKey::D0 + (c - u'0'), c);
  if (c >= u'a' && c <= u'z') return Key(ConsoleKey::A + (c - u'a'), c);
  if (c >= u'A' && c <= u'Z') return Key(ConsoleKey::A + (c - u'A'), c, ConsoleModifiers::Shift);
  // What is left here is 0x00 and 0x1C-0x1F, with 0x1B handled above: no key, but flagged Control.
  if (c < 0x20) return Key(ConsoleKey::None, c, ConsoleModifiers::Control);
  return Key(ConsoleKey::None, c);
}

KeyInfo KeyDecoder::PopKey() {
  return keys_.PopFront();
}

void KeyDecoder::Emit(KeyInfo key) { keys_.push_back(key); }

void KeyDecoder::EmitIgnored() {
  Emit(Key(ConsoleKey::None));
  pending_.clear();
  overlong_ = false;
}

// A code point above U+FFFF becomes two events carrying a UTF-16 surrogate pair. For U+1F600, v is
// 0xF600, giving 0xD83D and then 0xDE00, both with Alt when set.
void KeyDecoder::EmitCodePoint(char32_t cp, bool alt) {
  unsigned mods = alt ? ConsoleModifiers::Alt : ConsoleModifiers::None;
  if (cp < 0x80) {
    KeyInfo key = KeyForCharacter(static_cast<char16_t>(cp));
    key.Modifiers |= mods;
    Emit(key);
  } else if (cp < 0x10000) {
    Emit(Key(ConsoleKey::None, static_cast<char16_t>(cp), mods));
  } else {
    char32_t v = cp - 0x10000;
    Emit(Key(ConsoleKey::None, static_cast<char16_t>(0xD800 + (v >> 10)), mods));
    Emit(Key(ConsoleKey::None, static_cast<char16_t>(0xDC00 + (v & 0x3FF)), mods));
  }
}

void KeyDecoder::Feed(std::string_view bytes) {
  for (char b : bytes) Feed(static_cast<unsigned char>(b));
}

void KeyDecoder::Feed(unsigned char byte) {
  if (pending_.empty()) {
    StartFresh(byte);
  } else if (static_cast<unsigned char>(pending_[0]) == kEsc) {
    FeedEscape(byte);
  } else {
    FeedUtf8(byte);
  }
}

// A byte of 0x80 or more that cannot lead UTF-8, such as a stray continuation byte, becomes U+FFFD
// at once.
void KeyDecoder::StartFresh(unsigned char byte) {
  if (byte == kEsc) {
    pending_.assign(1, static_cast<char>(byte));
  } else if (byte < 0x80) {
    Emit(KeyForCharacter(byte));
  } else if (StartsUtf8(byte)) {
    altUtf8_ = false;
    pending_.assign(1, static_cast<char>(byte));
  } else {
    Emit(Key(ConsoleKey::None, 0xFFFD));
  }
}

void KeyDecoder::FeedUtf8(unsigned char byte) {
  pending_.push_back(static_cast<char>(byte));
  // The whole pending character is decoded again with each byte; Incomplete keeps waiting.
  const Utf8Step step = DecodeUtf8Step(reinterpret_cast<const std::uint8_t*>(pending_.data()), pending_.size());
  if (step.status == Utf8Status::Incomplete) return;
  const bool alt = altUtf8_;
  pending_.clear();
  if (step.status == Utf8Status::Complete) {
    EmitCodePoint(step.scalar, alt);
    return;
  }
  // What came before the byte (the longest well-formed start) becomes one
  // U+FFFD; the byte starts afresh.
  Emit(Key(ConsoleKey::None, 0xFFFD, alt ? ConsoleModifiers::Alt : ConsoleModifiers::None));
  // The offending byte is read again from scratch, so it may be ESC, ASCII or a new lead byte.
  StartFresh(byte);
}

void KeyDecoder::FeedEscape(unsigned char byte) {
  // Second byte after ESC: '[' starts CSI, 'O' starts SS3, and another ASCII byte is that key with
  // Alt.
  if (pending_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      pending_.push_back(static_cast<char>(byte));
    } else if (byte == kEsc) {
      // Esc pressed twice: the first one is a key of its own.
      Emit(KeyForCharacter(0x1B));
    } else if (byte < 0x80) {
      pending_.clear();
      KeyInfo key = KeyForCharacter(byte);
      key.Modifiers |= ConsoleModifiers::Alt;
      Emit(key);
    } else {
      pending_.clear();
      if (StartsUtf8(byte)) {
        // ESC before a UTF-8 lead byte: the character is decoded as usual and altUtf8_ carries Alt
        // to it.
        altUtf8_ = true;
        pending_.assign(1, static_cast<char>(byte));
      } else {
        Emit(Key(ConsoleKey::None, 0xFFFD, ConsoleModifiers::Alt));
      }
    }
    return;
  }
  const bool ss3 = pending_[1] == 'O';
  if (!ss3 && pending_.size() == 2 && byte == '[') {  // Linux console F1-F5: ESC [ [ A..E
    pending_.push_back(static_cast<char>(byte));
    return;
  }
  if (!ss3 && pending_.size() == 3 && pending_[2] == '[') {
    pending_.clear();
    // For example ESC [ [ C gives F1 + 2. Any other fourth byte ends the sequence as one ignored
    // key.
    Emit(byte >= 'A' && byte <= 'E' ? Key(ConsoleKey::F1 + (byte - 'A')) : Key(ConsoleKey::None));
    return;
  }
  // A final byte in 0x40-0x7E ends the sequence. One that overflowed kMaxSequence is reported as
  // an ignored key, not decoded from its cut-off start.
  if (byte >= 0x40 && byte <= 0x7E) {
    pending_.push_back(static_cast<char>(byte));
    if (overlong_) {
      Emit(Key(ConsoleKey::None));
    } else {
      ss3 ? DecodeSs3() : DecodeCsi();
    }
    pending_.clear();
    overlong_ = false;
    return;
  }
  // Parameter and intermediate bytes; past the limit they are dropped but the sequence keeps being
  // read to its final byte.
  if (byte >= 0x20 && byte <= 0x3F) {
    // However long, a sequence stays one key; only its start is kept.
    if (pending_.size() < kMaxSequence) {
      pending_.push_back(static_cast<char>(byte));
    } else {
      overlong_ = true;
    }
    return;
  }
  // Not part of any sequence: what came so far is one ignored key, and the
  // byte is read on its own.
  EmitIgnored();
  // For example ESC [ 1 followed by CR emits an ignored key, then Enter.
  StartFresh(byte);
}

void KeyDecoder::DecodeCsi() {
  std::string_view body(pending_);
  body.remove_prefix(2);
  char final = body.back();
  body.remove_suffix(1);
  // A first body byte outside '0'-';' (digits, ':' or ';') is one of the private markers < = > ?.
  if (!body.empty() && (body[0] < '0' || body[0] > ';')) {  // private markers < = > ?
    Emit(Key(ConsoleKey::None));
    return;
  }
  std::vector<int> params;
  std::size_t start = 0;
  // Uses <= so that an empty body, or one ending in ';', still yields a 0 parameter. params
  // therefore always has an entry for params[0]. For "1;5" with final 'A', params is {1, 5},
  // giving UpArrow with Control.
  while (start <= body.size()) {
    std::size_t end = body.find(';', start);
    if (end == std::string_view::npos) end = body.size();
    int value = 0;
    std::from_chars(body.data() + start, body.data() + end, value);
    params.push_back(value);
    start = end + 1;
  }
  unsigned mods = params.size() >= 2 ? ModifiersFromParameter(params[1]) : ConsoleModifiers::None;
  int key = final == '~' ? TildeKey(params[0]) : FinalKey(final);
  // An unrecognised key is emitted as None and its modifiers are dropped.
  Emit(Key(key, 0, key == ConsoleKey::None ? ConsoleModifiers::None : mods));
}

void KeyDecoder::DecodeSs3() {
  char final = pending_.back();
  // Keypad digits: 'p' gives NumPad0 carrying '0', up to 'y' giving NumPad9 carrying '9'.
  if (final >= 'p' && final <= 'y') {
    Emit(Key(ConsoleKey::NumPad0 + (final - 'p'), static_cast<char16_t>(u'0' + (final - 'p'))));
  } else if (final == 'M') {  // keypad Enter
    Emit(Key(ConsoleKey::Enter, u'\r'));
  } else {
    Emit(Key(FinalKey(final)));
  }
}

void KeyDecoder::TimeoutElapsed() {
  if (pending_.empty()) return;
  // Not ESC-led means a cut-short UTF-8 character, which gives one U+FFFD with Alt when an ESC
  // preceded it.
  if (static_cast<unsigned char>(pending_[0]) != kEsc) {
    bool alt = altUtf8_;
    pending_.clear();
    Emit(Key(ConsoleKey::None, 0xFFFD, alt ? ConsoleModifiers::Alt : ConsoleModifiers::None));
    return;
  }
  if (pending_.size() == 1) {
    pending_.clear();
    Emit(KeyForCharacter(0x1B));
  } else if (pending_.size() == 2) {
    // Alt with '[' or 'O' typed: nothing followed.
    KeyInfo key = KeyForCharacter(static_cast<char16_t>(pending_[1]));
    key.Modifiers |= ConsoleModifiers::Alt;
    pending_.clear();
    Emit(key);
  } else {
    // Three or more bytes form a cut-short CSI or SS3 sequence, which becomes one ignored key.
    EmitIgnored();
  }
}

}  // namespace Vorlane
