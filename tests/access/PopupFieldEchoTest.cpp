// A character of two units typed across the end of a popup field's visible
// part, in every popup that takes a line of text, in windows of many
// widths, as typed and drawn again at a new size: it shows whole, right
// after what is typed before it, or not at all; never half of it, which the
// terminal would show as U+FFFD.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "access/KeyfileDialogs.h"
#include "console/Popups.h"
#include "kit/ScriptedConsole.h"
#include "platform/TypedText.h"

namespace {

using Vorlane::ScriptedConsole;
using Vorlane::ScriptedPlatform;

const std::u16string kLock = u"\U0001F510";

struct Field {
  const char* name;
  std::u16string before;  // keys that open the field
  std::function<void()> run;
};

// The first cell holding half a pair on its own, or -1.
int HalfAPairAt(const std::u16string& row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (Vorlane::IsHighSurrogate(row[i]) && i + 1 < row.size() && Vorlane::IsLowSurrogate(row[i + 1])) {
      ++i;
    } else if (Vorlane::IsHighSurrogate(row[i]) || Vorlane::IsLowSurrogate(row[i])) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

TEST(PopupFieldEcho, APairAtTheEndOfTheVisiblePartShowsWholeOrNotAtAll) {
  const Field fields[] = {
      {"text popup", u"",
       [] { (void)Program::ShowTextInputPopup(u"Export", u"Where to", u"Path:", std::nullopt, std::nullopt); }},
      {"enable keyfile", u"", [] { (void)Program::PromptForKeyfileHashPopup(); }},
      {"create keyfile", u"k", [] { (void)Program::PromptForKeyfileHashPopup(); }},
  };
  for (const Field& field : fields) {
    for (int width = 40; width <= 66; ++width) {
      for (int typed = width - 7; typed <= width - 2; ++typed) {
        for (const bool resized : {false, true}) {
          SCOPED_TRACE(testing::Message() << field.name << ", " << width << " columns, " << typed << " typed"
                                          << (resized ? ", drawn again from 3 columns less" : ""));
          // Grown rather than shrunk: with no screen beneath to draw again, a
          // narrower window would keep what the wider one showed past the box.
          ScriptedPlatform platform(resized ? width - 3 : width, 30);
          auto& console = platform.console;
          const std::u16string run(static_cast<std::size_t>(typed), u'a');
          console.QueueKeys(field.before + run + kLock);
          if (resized) console.QueueResize(width, 30);
          // Left waiting for the next key, the screen as it stands.
          EXPECT_THROW(field.run(), Vorlane::ScriptExhaustedError);

          int fieldRow = -1;
          for (int row = 0; row < 30; ++row) {
            const std::u16string text = console.FullRow(row);
            EXPECT_EQ(HalfAPairAt(text), -1) << "row " << row;
            if (text.find(u"aaaa") != std::u16string::npos) fieldRow = row;
          }
          ASSERT_NE(fieldRow, -1);
          // Shown, the pair follows the typed run at once.
          const std::u16string text = console.FullRow(fieldRow);
          const std::size_t at = text.find(kLock);
          if (at != std::u16string::npos) {
            EXPECT_EQ(at, text.find(u"aaaa") + run.size());
          }
        }
      }
    }
  }
}

}  // namespace
