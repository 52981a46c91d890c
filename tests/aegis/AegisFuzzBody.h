#pragma once
// The body of the Aegis fuzz target, shared with the unit tests that replay
// its corpus. It parses any input both ways, checks that the backup writer
// writes every lenient document as strict JSON that reads back the same,
// reads every member with the lenient field readers, and opens the input as
// an encrypted backup when its password slots are cheap enough to derive.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "aegis/AegisBackupOpener.h"
#include "aegis/BackupWriter.h"
#include "aegis/Json.h"
#include "aegis/JsonFieldReaders.h"
#include "platform/Errors.h"

namespace AegisFuzz {

inline void Require(bool condition) {
  if (!condition) std::abort();
}

inline bool SameTree(const Program::JsonValue& a, const Program::JsonValue& b) {
  if (a.Kind() != b.Kind() || a.StringUtf8() != b.StringUtf8()) return false;
  if (a.Elements().size() != b.Elements().size() || a.Members().size() != b.Members().size()) return false;
  for (std::size_t i = 0; i < a.Elements().size(); ++i)
    if (!SameTree(a.Elements()[i], b.Elements()[i])) return false;
  for (std::size_t i = 0; i < a.Members().size(); ++i)
    if (a.Members()[i].name != b.Members()[i].name || !SameTree(a.Members()[i].value, b.Members()[i].value))
      return false;
  return true;
}

inline void ReadFields(const Program::JsonValue& value) {
  for (const Program::JsonMember& member : value.Members()) {
    (void)Program::GetJsonString(value, member.name);
    (void)Program::GetJsonInt32(value, member.name, -1);
    (void)Program::ParseAegisAlgorithm(Program::GetJsonString(value, member.name));
    ReadFields(member.value);
  }
  for (const Program::JsonValue& element : value.Elements()) ReadFields(element);
}

// Slots whose derivation would take long are left out of fuzzing.
inline bool CheapSlots(const Program::JsonValue& root) {
  const Program::JsonValue* header = root.Find("header");
  const Program::JsonValue* slots = header ? header->Find("slots") : nullptr;
  if (slots == nullptr) return true;
  for (const Program::JsonValue& slot : slots->Elements()) {
    if (!slot.IsObject() || Program::GetJsonInt32(slot, "type", -1) != 1) continue;
    const std::int64_t cost = std::int64_t{Program::GetJsonInt32(slot, "n", 0)} * Program::GetJsonInt32(slot, "r", 0) *
                              Program::GetJsonInt32(slot, "p", 0);
    if (cost > 4096) return false;
  }
  return true;
}

inline void RunInput(std::span<const std::uint8_t> data) {
  try {
    (void)Program::ParseJson(data, Program::kStrictJson);
  } catch (const Program::JsonError&) {
  }
  Program::JsonValue root;
  try {
    root = Program::ParseJson(data, Program::kLenientJson);
  } catch (const Program::JsonError&) {
    return;
  }
  ReadFields(root);

  Program::BackupWriter writer;
  writer.Value(root);
  const Vorlane::SecureBytes written = writer.TakeBytes();
  for (std::uint8_t b : written) Require(b == '\r' || b == '\n' || (b >= 0x20 && b < 0x7F));
  Require(SameTree(Program::ParseJson(written.view(), Program::kStrictJson), root));

  if (!CheapSlots(root)) return;
  try {
    (void)Program::DecryptAegisDatabase(root, std::u16string_view(u"test"));
  } catch (const Vorlane::InvalidDataError&) {
  } catch (const Vorlane::CryptographicError&) {
  }
}

}  // namespace AegisFuzz
