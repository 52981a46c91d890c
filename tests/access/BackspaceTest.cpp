// Backspace in every kind of field that takes typed text, over a character
// of the BMP, a wide one and one outside the BMP (two keys, one per UTF-16
// unit, as the terminal delivers it). The character goes whole, and the
// screen shows what typing without it shows.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "access/KeyfileDialogs.h"
#include "access/MasterPassword.h"
#include "console/Popups.h"
#include "console/Prompts.h"
#include "kit/ScriptedConsole.h"
#include "platform/TypedText.h"
#include "platform/Utf16.h"

namespace {

using Vorlane::ScriptedConsole;
using Vorlane::ScriptedPlatform;

struct Field {
  const char* name;
  // Runs the field and answers what it returned as text (nullopt when none).
  std::function<std::optional<std::u16string>()> run;
};

std::optional<std::u16string> AsText(const std::optional<Vorlane::SecureChars>& chars) {
  if (!chars) return std::nullopt;
  return std::u16string(chars->begin(), chars->end());
}

const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      {"line prompt", [] { return Program::ReadLineOrCancel(u"  Display name *: "); }},
      {"password prompt", [] { return AsText(Program::ReadPassword(u"  Master password: ")); }},
      {"text popup", [] { return Program::ShowTextInputPopup(u"Export", u"Where to", u"Path:", std::nullopt, std::nullopt); }},
      {"password popup", [] { return AsText(Program::ShowPasswordInputPopup(u"Export", u"Encrypted", u"Password:")); }},
      {"new master password", [] { return AsText(Program::ReadNewVaultPassword()); }},
      {"keyfile path prompt", [] { return Program::ReadLineOrCancelWithKeyfileCreate(u"  Keyfile path: "); }},
  };
  return fields;
}

struct Outcome {
  std::optional<std::u16string> result;
  std::vector<std::u16string> rows;
};

Outcome Type(const Field& field, std::u16string_view keys) {
  ScriptedPlatform platform(100, 30);
  platform.console.QueueKeys(keys);
  Outcome outcome;
  outcome.result = field.run();
  for (int row = 0; row < 30; ++row) outcome.rows.push_back(platform.console.Row(row));
  return outcome;
}

// Meets every rule of a new master password, so Enter is taken.
const std::u16string kTyped = u"Abcdefgh1!xyzw";

TEST(Backspace, TakesBackAWholeCharacterInEveryField) {
  struct Character {
    const char* name;
    std::u16string units;
  };
  const Character characters[] = {
      {"BMP", u"\u00e9"},
      {"wide", u"\u6f22"},
      {"astral", u"\U0001F510"},
      {"two astral", u"\U0001F510\U0001F511"},
  };
  for (const Field& field : Fields()) {
    for (const Character& character : characters) {
      SCOPED_TRACE(testing::Message() << field.name << ", " << character.name);
      std::u16string withBackspaces = kTyped + character.units;
      for (std::size_t i = 0; i < character.units.size(); ++i) {
        if (!Vorlane::IsLowSurrogate(character.units[i])) withBackspaces += u'\b';
      }
      const Outcome corrected = Type(field, withBackspaces + u"c\r");
      const Outcome plain = Type(field, kTyped + u"c\r");
      EXPECT_EQ(corrected.result, kTyped + u"c");
      EXPECT_EQ(corrected.rows, plain.rows);
      // Kept, the character stays whole: the pair is not cut by a later key.
      EXPECT_EQ(Type(field, kTyped + character.units + u"c\r").result, kTyped + character.units + u"c");
    }
  }
}

// Half a pair typed on its own is one character, and goes alone.
TEST(Backspace, UnitsOfTheLastCharacter) {
  struct Case {
    std::u16string typed;
    std::size_t units;
  };
  const Case cases[] = {
      {u"", 0},
      {u"a", 1},
      {u"a\U0001F510", 2},
      {u"\U0001F510", 2},
      {std::u16string(1, char16_t(0xD83D)), 1},
      {std::u16string(1, char16_t(0xDD10)), 1},
      {std::u16string{char16_t(0xDD10), char16_t(0xDD10)}, 1},
      {std::u16string{char16_t(0xDD10), char16_t(0xD83D)}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Vorlane::LastCharacterUnits(c.typed), c.units) << Vorlane::Utf16ToUtf8(c.typed);
    std::u16string typed = c.typed;
    EXPECT_EQ(Vorlane::RemoveLastCharacter(typed), c.units);
    EXPECT_EQ(typed.size(), c.typed.size() - c.units);
  }
}

}  // namespace
