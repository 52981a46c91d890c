#include "screens/CreditsScreen.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>

#include "console/SafeConsole.h"
#include "console/WholeScreen.h"
#include "platform/Current.h"

namespace Program {
namespace {

using Vorlane::ConsoleColor;

constexpr std::u16string_view kTitle = u"Vorlane";
constexpr std::u16string_view kMaker = u"Created by Brindlewick";
constexpr std::u16string_view kVersion = u"Version 1.0.0";
constexpr std::u16string_view kWebLabel = u"Webpage";
constexpr std::u16string_view kFooter = u"Press Any Key To Go Back...";
constexpr int kFrameMs = 16;

class CreditsAnimation {
 public:
  CreditsAnimation() : console_(Vorlane::CurrentConsole()) {}

  void Run() {
    try {
      console_.Clear();
    } catch (const std::exception&) {
    }
    TrySetCursorVisible(false);
    ReadWindowSize();

    const int step = std::max(1, width_ / 90);
    const LineRows entry = EntryRows();
    int titleRow = entry.title;
    int makerRow = entry.maker;
    int versionRow = entry.version;
    const int webRow = WebRow();

    // The title slides in from the left edge.
    const int titleColumn = Centre(kTitle);
    for (int x = -Length(kTitle); x <= titleColumn; x += step) Frame([&] { Blit(titleRow, kTitle, x, ConsoleColor::Cyan); });
    Blit(titleRow, kTitle, titleColumn, ConsoleColor::Cyan);
    BeepSafe(740, 120);

    // The maker line slides in from the right edge.
    const int makerColumn = Centre(kMaker);
    for (int x = width_; x >= makerColumn; x -= step) Frame([&] { Blit(makerRow, kMaker, x, ConsoleColor::Magenta); });
    Blit(makerRow, kMaker, makerColumn, ConsoleColor::Magenta);
    BeepSafe(622, 120);

    // The version rises from the bottom row.
    for (int r = height_ - 1; r >= versionRow; --r) {
      Frame([&] {
        DrawVersion(r);
        if (r != height_ - 1) ClearLine(r + 1);
      });
    }
    DrawVersion(versionRow);
    BeepSafe(523, 140);

    // The three lines move up together to rows 1, 2 and 3.
    while (titleRow > 1 || makerRow > 2 || versionRow > 3) {
      const int oldRows[3] = {titleRow, makerRow, versionRow};
      if (titleRow > 1) --titleRow;
      if (makerRow > 2) --makerRow;
      if (versionRow > 3) --versionRow;
      Frame([&] {
        Blit(titleRow, kTitle, titleColumn, ConsoleColor::Cyan);
        Blit(makerRow, kMaker, makerColumn, ConsoleColor::Magenta);
        DrawVersion(versionRow);
        for (const int old : oldRows) {
          if (old != titleRow && old != makerRow && old != versionRow) ClearLine(old);
        }
      });
    }

    // The web lines rise from below the window.
    for (int r = height_; r >= webRow; --r) {
      Frame([&] {
        DrawWebLines(r);
        if (r != height_) ClearLine(r + 2);
      });
    }
    DrawWebLines(webRow);
    BeepSafe(880, 120);

    Blit(height_ - 2, kFooter, Centre(kFooter), ConsoleColor::DarkYellow);
    // A window of another size gets the settled screen at once, not the
    // animation again.
    WholeScreen settled([this] { DrawSettled(); });
    settled.DrawnFor({width_, height_});
    (void)settled.ReadKey();
    TrySetCursorVisible(false);
  }

 private:
  struct LineRows {
    int title;
    int maker;
    int version;
  };

  // The rows the title, maker and version lines enter on.
  LineRows EntryRows() const {
    const int title = std::max(1, height_ / 2 - 2);
    const int maker = std::min(height_ - 4, title + 2);
    return {title, maker, std::min(height_ - 3, maker + 2)};
  }

  int WebRow() const { return std::max(5, (height_ - 2) / 2); }

  static int Length(std::u16string_view text) { return static_cast<int>(text.size()); }

  int Centre(std::u16string_view text) const { return std::max(0, (width_ - Length(text)) / 2); }

  void ReadWindowSize() {
    try {
      width_ = console_.WindowWidth();
      height_ = console_.WindowHeight();
      if (width_ >= 1 && height_ >= 1) return;
    } catch (const std::exception&) {
    }
    width_ = 80;
    height_ = 25;
  }

  // Where the animation leaves every line, drawn in the animation's order.
  void DrawSettled() {
    try {
      console_.Clear();
    } catch (const std::exception&) {
    }
    windowTop_ = 0;
    ReadWindowSize();
    const LineRows entry = EntryRows();
    Blit(std::min(entry.title, 1), kTitle, Centre(kTitle), ConsoleColor::Cyan);
    Blit(std::min(entry.maker, 2), kMaker, Centre(kMaker), ConsoleColor::Magenta);
    DrawVersion(std::min(entry.version, 3));
    DrawWebLines(WebRow());
    Blit(height_ - 2, kFooter, Centre(kFooter), ConsoleColor::DarkYellow);
  }

  template <typename Draw>
  void Frame(Draw draw) {
    draw();
    Vorlane::CurrentClock().Sleep(kFrameMs);
  }

  void DrawVersion(int row) { Blit(row, kVersion, Centre(kVersion), ConsoleColor::Gray); }

  void DrawWebLines(int labelRow) {
    Blit(labelRow, kWebLabel, Centre(kWebLabel), ConsoleColor::Yellow);
    Blit(labelRow + 1, kCreditsWebAddress, Centre(kCreditsWebAddress), ConsoleColor::White);
  }

  // Blanks the whole row, its last column too: a text that reached the right
  // edge in one frame must not leave its last character behind in the next.
  void ClearLine(int row) {
    if (row < 0 || row >= height_) return;
    try {
      console_.SetCursorPosition(0, row);
      console_.Write(std::u16string(static_cast<std::size_t>(width_), u' '));
      KeepWindowInPlace();
    } catch (const std::exception&) {
    }
  }

  // Filling a row's last cell pushes the cursor onto the row below, and on
  // the window's last row the window would follow it out of place.
  void KeepWindowInPlace() {
    if (console_.WindowTop() != windowTop_) console_.SetWindowTop(windowTop_);
  }

  // Draws the text on the row from column x, cut at both edges of the window.
  void Blit(int row, std::u16string_view text, int x, ConsoleColor colour) {
    if (row < 0 || row >= height_ || text.empty()) return;
    ClearLine(row);
    const int cut = x < 0 ? -x : 0;
    const int start = x < 0 ? 0 : x;
    if (cut >= Length(text) || start >= width_) return;
    const int count = std::min(Length(text) - cut, width_ - start);
    try {
      console_.SetCursorPosition(start, row);
      console_.SetForegroundColor(colour);
      console_.Write(text.substr(static_cast<std::size_t>(cut), static_cast<std::size_t>(count)));
      console_.ResetColor();
      KeepWindowInPlace();
    } catch (const std::exception&) {
      try {
        console_.ResetColor();
      } catch (const std::exception&) {
      }
    }
  }

  Vorlane::Console& console_;
  int width_ = 80;
  int height_ = 25;
  int windowTop_ = 0;  // a cleared console shows its first row at the top
};

}  // namespace

void ShowCredits() { CreditsAnimation().Run(); }

}  // namespace Program
