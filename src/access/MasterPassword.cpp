#include "access/MasterPassword.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "access/PasswordPolicy.h"
#include "console/LineEditor.h"
#include "console/PopupLayer.h"
#include "console/SafeConsole.h"
#include "platform/Current.h"
#include "platform/Utf16.h"

namespace Program {

namespace Key = Vorlane::ConsoleKey;

namespace {

constexpr int kRefusalBeepHz = 500;
constexpr int kRefusalBeepMs = 70;

// Where the field lives on the buffer, fixed when it is drawn.
struct FieldLayout {
  std::int32_t inputRow;
  std::int32_t inputColumn;
  std::int32_t statusRow1;
  std::int32_t statusRow2;
};

// Writes the prompt and the three line ends below it and works the rows out
// backwards from where the cursor ends. Rows noted on the way down would go
// stale when those line ends push the buffer's content up (a field opened on
// the buffer's last rows); counted from the end, they hold either way.
FieldLayout DrawField(Vorlane::Console& console) {
  console.Write(u"  Master password: ");
  const std::int32_t inputColumn = console.GetCursorPosition().Left;
  console.WriteLine();
  console.WriteLine();
  console.WriteLine();
  const std::int32_t bottom = console.GetCursorPosition().Top;
  return FieldLayout{bottom - 3, inputColumn, bottom - 2, bottom - 1};
}

// Asterisks stop before the window's last column: a row never wraps into
// the status rows below it, and characters typed beyond are still taken.
std::size_t EchoCapacity(const FieldLayout& layout) {
  return static_cast<std::size_t>(std::max(0, SafeRowWidth() - 1 - layout.inputColumn));
}

void TryDrawStatus(std::u16string_view password, const FieldLayout& layout) {
  // A status row the buffer no longer reaches (a window shrunk meanwhile) is
  // skipped; the field itself keeps working.
  try {
    DrawPasswordPolicyStatus(password, layout.statusRow1, layout.statusRow2, kPasswordMeterWidth);
  } catch (const Vorlane::ConsoleError&) {
  }
}

void TryPlaceCursor(Vorlane::Console& console, const FieldLayout& layout, std::size_t count) {
  try {
    const std::size_t column = std::min(count, EchoCapacity(layout));
    console.SetCursorPosition(layout.inputColumn + static_cast<int>(column), layout.inputRow);
  } catch (const Vorlane::ConsoleError&) {
  }
}

// Leaves the field: the cursor goes to the start of the third row below the
// second status row. It is put on the row right below the status rows (the
// cursor's own row when the field was drawn, so it exists) and taken down
// with line ends, which scroll the buffer if the field sits on its last rows.
void LeaveField(Vorlane::Console& console, const FieldLayout& layout) {
  try {
    console.SetCursorPosition(0, layout.statusRow2 + 1);
  } catch (const Vorlane::ConsoleError&) {
  }
  console.WriteLine();
  console.WriteLine();
}

// The field drawn anew with `length` characters typed.
FieldLayout DrawFieldWithAsterisks(Vorlane::Console& console, std::size_t length) {
  const FieldLayout layout = DrawField(console);
  TryPlaceCursor(console, layout, 0);
  WriteEcho(std::u16string(length, u'*'), /*masked=*/true, EchoCapacity(layout));
  return layout;
}

void TryRefusalBeep(Vorlane::Console& console) {
  try {
    console.Beep(kRefusalBeepHz, kRefusalBeepMs);
  } catch (const Vorlane::ConsoleError&) {
  }
}

}  // namespace

std::optional<Vorlane::SecureChars> ReadNewVaultPassword() {
  // The field lies over the page like a popup: at a new size the page is
  // written again and the field drawn anew below it, with its asterisks
  // and meter.
  PopupDetail::PopupLayer layer;
  Vorlane::Console& console = Vorlane::CurrentConsole();
  FieldLayout layout = DrawField(console);
  // The line editor keeps the characters in wiping memory throughout; the
  // field reads its keys, shows the meter before each one and refuses Enter
  // below five rules.
  const LineEcho echo{true, [&] { return EchoCapacity(layout); }};
  std::optional<Vorlane::SecureChars> password = EditLine(echo, [&](std::u16string_view typed) {
    for (;;) {
      TryDrawStatus(typed, layout);
      TryPlaceCursor(console, layout, typed.size());
      const Vorlane::KeyInfo key = layer.ReadKey([&] {
        layout = DrawFieldWithAsterisks(console, typed.size());
        TryDrawStatus(typed, layout);
        TryPlaceCursor(console, layout, typed.size());
      });
      if (key.Key != Key::Enter || GetPasswordPolicyScore(typed) == kPasswordPolicyRuleCount) return key;
      TryRefusalBeep(console);
    }
  });
  LeaveField(console, layout);
  if (!password) return std::nullopt;
  // Drawn again on the page at a new size with only what it shows: as many
  // asterisks, and the rules met.
  layer.CloseWithinForm([length = password->size(), rules = EvaluatePasswordPolicy(password->view())] {
    Vorlane::Console& current = Vorlane::CurrentConsole();
    const FieldLayout last = DrawFieldWithAsterisks(current, length);
    try {
      DrawPasswordPolicyStatus(rules, last.statusRow1, last.statusRow2, kPasswordMeterWidth);
    } catch (const Vorlane::ConsoleError&) {
    }
    LeaveField(current, last);
  });
  return password;
}

}  // namespace Program
