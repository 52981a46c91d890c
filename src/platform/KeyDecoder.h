#pragma once
// Turns the bytes a terminal sends into console key events. A pure state
// machine: it is fed bytes as they arrive and told when the short escape
// timeout has passed without a further byte, so that a lone ESC (or a
// sequence cut short) can be settled.
#include <cstddef>
#include <string_view>

#include "platform/Console.h"
#include "platform/KeyQueue.h"

namespace Vorlane {

// The key a terminal's plain character stands for: Enter for CR/LF,
// Backspace for DEL/BS, Ctrl+letter for the other control codes 01-1A,
// letters (Shift for capitals), digits, Space, Tab, Escape; anything else is
// key 0 carrying the character.
KeyInfo KeyForCharacter(char16_t c);

class KeyDecoder {
 public:
  void Feed(unsigned char byte);
  void Feed(std::string_view bytes);
  // No byte arrived within the escape timeout: whatever is pending becomes
  // keys (a lone ESC is Escape; a cut-short sequence one ignored key; a
  // cut-short UTF-8 character U+FFFD).
  void TimeoutElapsed();

  // A partial sequence waits for more bytes or for the timeout.
  bool Pending() const { return !pending_.empty(); }
  bool HasKey() const { return !keys_.empty(); }
  std::size_t KeyCount() const { return keys_.size(); }
  // Takes the oldest key; its record is zeroed in the queue.
  KeyInfo PopKey();

  // Seams for tests: the storage of the queue and of the pending bytes.
  const KeyQueue& Keys() const { return keys_; }
  const PendingBytes& PendingStorage() const { return pending_; }

 private:
  void Emit(KeyInfo key);
  void EmitCodePoint(char32_t cp, bool alt);
  void FeedEscape(unsigned char byte);
  void FeedUtf8(unsigned char byte);
  void StartFresh(unsigned char byte);
  void DecodeCsi();
  void DecodeSs3();
  void EmitIgnored();

  PendingBytes pending_;
  bool altUtf8_ = false;   // the pending UTF-8 character followed an ESC
  bool overlong_ = false;  // the pending sequence outgrew what is kept of it
  KeyQueue keys_;
};

}  // namespace Vorlane
