/*
 * Films the credits animation: a virtual clock copies the top rows of the scripted console at
 * every sleep, and each copy is one frame. For restates the layout rows and the slide step, Drawn
 * and Centre restate how a text lands on a row, and CheckAnimation walks the frames phase by phase
 * (title, maker, version, block move, web lines) with one frame counter, so every frame is
 * accounted for. Other tests cover fixed sizes, failing console calls, beeps and keys pressed
 * during the animation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "kit/ScriptedConsole.h"
#include "kit/VirtualClock.h"
#include "platform/Current.h"
#include "screens/CreditsScreen.h"

namespace {

using Vorlane::ConsoleColor;
using Vorlane::ConsoleOp;
using Vorlane::ScriptedConsole;

const std::u16string kTitle = u"Vorlane";
const std::u16string kMaker = u"Created by Brindlewick";
const std::u16string kVersion = u"Version 1.0.0";
const std::u16string kLabel = u"Webpage";
// Taken from the program's own constant, so the address is never repeated here.
const std::u16string kAddress(Program::kCreditsWebAddress);
const std::u16string kFooter = u"Press Any Key To Go Back...";

struct FrameShot {
  std::vector<std::u16string> rows;  // buffer rows 0 .. window height + 2
  int windowTop;
};

// A virtual clock that photographs the screen at every sleep, which is where
// each frame of the animation ends.
class FilmingClock : public Vorlane::VirtualClock {
 public:
  // Set by Film once the console exists.
  ScriptedConsole* console = nullptr;
  std::vector<FrameShot> frames;

  // The base class runs first so the clock has advanced before the shot is taken.
  void Sleep(int milliseconds) override {
    VirtualClock::Sleep(milliseconds);
    FrameShot shot{{}, console->CurrentWindowTop()};
    // Three rows below the window are kept too, so ExpectInsideTheWindow can catch anything drawn
    // there.
    for (int r = 0; r < console->CurrentWindowHeight() + 3; ++r) shot.rows.push_back(console->Row(r));
    frames.push_back(std::move(shot));
  }
};

struct Film {
  // Members start in declaration order: clock, then the console built on it, then the scope over
  // both.
  Film(int width, int height) : console(width, height, clock), scope(console, clock) { clock.console = &console; }
  FilmingClock clock;
  ScriptedConsole console;
  Vorlane::ScopedPlatform scope;
};

// What a row shows once `text` is drawn on it at column x in a window
// `width` columns wide, right-trimmed.
std::u16string Drawn(const std::u16string& text, int x, int width) {
  std::u16string row;
  // A negative x starts the text left of column 0 and cuts its first -x units: "Vorlane" at x = -6
  // leaves "e".
  if (x < 0) {
    row = text.substr(std::min<std::size_t>(static_cast<std::size_t>(-x), text.size()));
  } else {
    row = std::u16string(static_cast<std::size_t>(x), u' ') + text;
  }
  // Cut at the right edge first, then trimmed, so a text ending in the window's last column still
  // matches.
  if (row.size() > static_cast<std::size_t>(width)) row.resize(static_cast<std::size_t>(width));
  const auto end = row.find_last_not_of(u' ');
  row.erase(end == std::u16string::npos ? 0 : end + 1);
  return row;
}

// "Vorlane" in 80 columns: (80 - 7) / 2 = 36.
int Centre(const std::u16string& text, int width) { return std::max(0, (width - static_cast<int>(text.size())) / 2); }

struct Geometry {
  int width, height, step, title, maker, version, web;
};

Geometry For(int width, int height) {
  // At 80x25: title max(1, 12 - 2) = 10, maker min(21, 12) = 12, version min(22, 14) = 14, step
  // max(1, 80 / 90) = 1, web max(5, 23 / 2) = 11.
  const int title = std::max(1, height / 2 - 2);
  const int maker = std::min(height - 4, title + 2);
  return {width, height, std::max(1, width / 90), title, maker, std::min(height - 3, maker + 2),
          std::max(5, (height - 2) / 2)};
}

// Nothing may be drawn outside the window or move it.
void ExpectInsideTheWindow(const Film& film, int height) {
  for (std::size_t f = 0; f < film.clock.frames.size(); ++f) {
    const FrameShot& shot = film.clock.frames[f];
    // The window must never scroll.
    ASSERT_EQ(shot.windowTop, 0) << "frame " << f;
    for (std::size_t r = static_cast<std::size_t>(height); r < shot.rows.size(); ++r)
      ASSERT_EQ(shot.rows[r], u"") << "frame " << f << " row " << r;
  }
}

// Runs the whole animation and checks every frame against the layout.
void CheckAnimation(int width, int height) {
  SCOPED_TRACE(testing::Message() << width << "x" << height);
  const Geometry g = For(width, height);
  Film film(width, height);
  film.console.QueueKey('Q', u'q');

  Program::ShowCredits();

  const auto& frames = film.clock.frames;
  std::size_t f = 0;
  // Rows outside the window read as empty, so the phases below can name rows past either edge.
  auto row = [&](std::size_t frame, int r) -> std::u16string {
    if (r < 0 || r >= height) return u"";
    return frames.at(frame).rows[static_cast<std::size_t>(r)];
  };

  // The title slides in from the left, `step` columns per frame.
  const int titleColumn = Centre(kTitle, width);
  // At 80 columns x runs from -7 to 36: 44 frames.
  for (int x = -static_cast<int>(kTitle.size()); x <= titleColumn; x += g.step, ++f)
    ASSERT_EQ(row(f, g.title), Drawn(kTitle, x, width)) << "title frame " << f;
  // The maker line slides in from the right.
  const int makerColumn = Centre(kMaker, width);
  // The 22-unit maker line runs from x = 80 down to 29: 52 frames.
  for (int x = width; x >= makerColumn; x -= g.step, ++f) {
    ASSERT_EQ(row(f, g.maker), Drawn(kMaker, x, width)) << "maker frame " << f;
    // In small windows the title and maker share a row, where only the maker can be checked.
    if (g.title != g.maker) { ASSERT_EQ(row(f, g.title), Drawn(kTitle, titleColumn, width)); }
  }
  // The version rises from the bottom row, leaving blank rows behind.
  const int versionColumn = Centre(kVersion, width);
  // From row 24 up to 14: 11 frames.
  for (int r = height - 1; r >= g.version; --r, ++f) {
    ASSERT_EQ(row(f, r), Drawn(kVersion, versionColumn, width)) << "version frame " << f;
    ASSERT_EQ(row(f, r + 1), u"");
  }
  // The block moves up to rows 1, 2 and 3.
  int t = g.title, m = g.maker, v = g.version;
  // Each line climbs until it reaches its own target row; at 80x25 the version needs the most
  // steps, 14 to 3, so 11 frames.
  while (t > 1 || m > 2 || v > 3) {
    if (t > 1) --t;
    if (m > 2) --m;
    if (v > 3) --v;
    if (t != m) { ASSERT_EQ(row(f, t), Drawn(kTitle, titleColumn, width)) << "block frame " << f; }
    ASSERT_EQ(row(f, m), Drawn(kMaker, makerColumn, width)) << "block frame " << f;
    ASSERT_EQ(row(f, v), Drawn(kVersion, versionColumn, width)) << "block frame " << f;
    // Everything below the version must be blank in every block frame.
    for (int r = std::max(v + 1, 0); r < height; ++r) ASSERT_EQ(row(f, r), u"") << "block frame " << f << " row " << r;
    ++f;
  }
  // The web lines rise from below; both show whenever their rows are inside.
  for (int r = height; r >= g.web; --r, ++f) {
    if (r < height) { ASSERT_EQ(row(f, r), Drawn(kLabel, Centre(kLabel, width), width)) << "web frame " << f; }
    if (r + 1 < height) { ASSERT_EQ(row(f, r + 1), Drawn(kAddress, Centre(kAddress, width), width)) << "web frame " << f; }
    ASSERT_EQ(row(f, r + 2), u"");
  }
  EXPECT_EQ(f, frames.size());
  ExpectInsideTheWindow(film, height);
  // Each frame sleeps 16 ms.
  for (int sleep : film.clock.Sleeps()) ASSERT_EQ(sleep, 16);

  EXPECT_EQ(film.console.PendingEvents(), 0u);
  EXPECT_FALSE(film.console.CursorVisible());
  const std::vector<std::pair<int, int>> beeps = {{740, 120}, {622, 120}, {523, 140}, {880, 120}};
  ASSERT_EQ(film.console.Beeps().size(), beeps.size());
  for (std::size_t i = 0; i < beeps.size(); ++i) {
    EXPECT_EQ(film.console.Beeps()[i].FrequencyHz, beeps[i].first);
    EXPECT_EQ(film.console.Beeps()[i].DurationMs, beeps[i].second);
  }
}

TEST(CreditsScreen, AnimatesFrameByFrameInEverySize) {
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{
           {80, 25}, {179, 25}, {180, 30}, {270, 40}, {70, 7}, {60, 8}, {12, 25}, {20, 12}, {20, 5}})
    CheckAnimation(width, height);
}

TEST(CreditsScreen, EightyByTwentyFiveLayout) {
  Film film(80, 25);
  film.console.QueueKey('Q', u'q');

  Program::ShowCredits();

  const Geometry g = For(80, 25);
  EXPECT_EQ(g.title, 10);
  EXPECT_EQ(g.maker, 12);
  EXPECT_EQ(g.version, 14);
  EXPECT_EQ(g.step, 1);
  // 44 title frames, 52 maker frames, 11 rising, 11 moving up, 15 web frames.
  EXPECT_EQ(film.clock.frames.size(), 133u);
  // Frame 0 has the title at x = -7, fully outside; frame 1 at x = -6 shows "e".
  EXPECT_EQ(film.clock.frames[0].rows[10], u"");  // just outside the left edge
  EXPECT_EQ(film.clock.frames[1].rows[10], u"e");
  // Frame 44 is the first maker frame, at x = 80; frame 45 puts its first letter in column 79.
  EXPECT_EQ(film.clock.frames[44].rows[12], u"");  // just outside the right edge
  EXPECT_EQ(film.clock.frames[45].rows[12], std::u16string(79, u' ') + u"C");

  auto& console = film.console;
  const std::vector<std::tuple<int, std::u16string, ConsoleColor>> finalRows = {
      {1, kTitle, ConsoleColor::Cyan},     {2, kMaker, ConsoleColor::Magenta}, {3, kVersion, ConsoleColor::Gray},
      {11, kLabel, ConsoleColor::Yellow},  {12, kAddress, ConsoleColor::White},
      {23, kFooter, ConsoleColor::DarkYellow}};
  for (int r = 0; r < 25; ++r) {
    const auto it = std::find_if(finalRows.begin(), finalRows.end(), [&](const auto& e) { return std::get<0>(e) == r; });
    if (it == finalRows.end()) {
      EXPECT_EQ(console.Row(r), u"") << r;
      continue;
    }
    const auto& [rowIndex, text, colour] = *it;
    EXPECT_EQ(console.Row(r), Drawn(text, Centre(text, 80), 80)) << r;
    EXPECT_EQ(console.TextColor(r, text), colour) << r;
  }
  // The 27-unit footer: (80 - 27) / 2 = 26.
  EXPECT_EQ(console.Row(23), std::u16string(26, u' ') + kFooter);
  // The first beep sounds once the title has arrived.
  EXPECT_EQ(console.Beeps()[0].At - Vorlane::VirtualClock::DefaultStart(), std::chrono::milliseconds(44 * 16));
}

TEST(CreditsScreen, AnUnreadableWindowSizeGivesTheEightyByTwentyFiveLayout) {
  for (const ConsoleOp failing : {ConsoleOp::WindowWidth, ConsoleOp::WindowHeight}) {
    Film film(100, 40);
    // Either size read failing gives the 80x25 layout in a 100x40 window: title at 36, address at
    // 30, footer on row 23.
    film.console.FailAlways(failing);
    film.console.QueueKey('Q', u'q');

    Program::ShowCredits();

    EXPECT_EQ(film.clock.frames.size(), 133u);
    EXPECT_EQ(film.console.Row(1), std::u16string(36, u' ') + kTitle);
    EXPECT_EQ(film.console.Row(12), std::u16string(30, u' ') + kAddress);
    EXPECT_EQ(film.console.Row(23), std::u16string(26, u' ') + kFooter);
    EXPECT_EQ(film.console.FindRow(kFooter), 23);
  }
}

TEST(CreditsScreen, WideWindowsSlideFaster) {
  struct Case {
    int width;
    int step;
  };
  // step is width / 90, at least 1: 179 gives 1, 180 gives 2, 269 gives 2, 270 gives 3.
  for (const Case c : {Case{179, 1}, Case{180, 2}, Case{269, 2}, Case{270, 3}}) {
    EXPECT_EQ(For(c.width, 25).step, c.step);
    Film film(c.width, 25);
    film.console.QueueKey('Q', u'q');
    Program::ShowCredits();
    // The title's frames: from -7 up to its centred column in steps.
    const int titleFrames = (Centre(kTitle, c.width) + 7) / c.step + 1;
    const auto& frames = film.clock.frames;
    const auto columnOf = [&](std::size_t frame) {
      // Row 10 is the title row at height 25.
      return static_cast<int>(frames[frame].rows[10].find(kTitle));
    };
    // The last two title frames are one step apart, however close the last one lands to the
    // centre.
    EXPECT_EQ(columnOf(static_cast<std::size_t>(titleFrames - 1)) - columnOf(static_cast<std::size_t>(titleFrames - 2)),
              c.step)
        << c.width;
  }
}

TEST(CreditsScreen, SevenAndEightRowWindowsKeepMakerAndVersionApart) {
  for (const int height : {7, 8}) {
    const Geometry g = For(60, height);
    EXPECT_EQ(g.version, g.maker + 1) << height;
    Film film(60, height);
    film.console.QueueKey('Q', u'q');

    Program::ShowCredits();

    EXPECT_EQ(film.console.Row(1), Drawn(kTitle, Centre(kTitle, 60), 60)) << height;
    EXPECT_EQ(film.console.Row(2), Drawn(kMaker, Centre(kMaker, 60), 60)) << height;
    EXPECT_EQ(film.console.Row(3), Drawn(kVersion, Centre(kVersion, 60), 60)) << height;
    // The footer, drawn last, stands on row H - 2 over any web line there.
    EXPECT_EQ(film.console.Row(height - 2), Drawn(kFooter, Centre(kFooter, 60), 60)) << height;
    // Height 7 puts the web lines on rows 5 and 6, with the footer over the label on row 5; height
    // 8 puts the footer on row 6 over the address.
    if (height == 7) { EXPECT_EQ(film.console.Row(6), Drawn(kAddress, Centre(kAddress, 60), 60)); }
    if (height == 8) { EXPECT_EQ(film.console.Row(5), Drawn(kLabel, Centre(kLabel, 60), 60)); }
  }
}

TEST(CreditsScreen, TextsWiderThanTheWindowAreCutAtTheRightEdge) {
  Film film(12, 25);
  film.console.QueueKey('Q', u'q');

  Program::ShowCredits();

  // "Vorlane" centres at (12 - 7) / 2 = 2; longer texts start at column 0 and are cut at 12.
  EXPECT_EQ(film.console.Row(1), u"  Vorlane");
  EXPECT_EQ(film.console.Row(2), u"Created by B");
  EXPECT_EQ(film.console.Row(3), u"Version 1.0.");
  EXPECT_EQ(film.console.Row(11), u"  Webpage");
  EXPECT_EQ(film.console.Row(12), u"vorlane.exam");
  EXPECT_EQ(film.console.Row(23), u"Press Any Ke");
  EXPECT_EQ(film.console.CurrentWindowTop(), 0);
  ExpectInsideTheWindow(film, 25);
}

TEST(CreditsScreen, RowsOutsideAVerySmallWindowAreSkipped) {
  for (const auto& [width, height] : std::vector<std::pair<int, int>>{{30, 3}, {30, 2}, {5, 1}}) {
    Film film(width, height);
    film.console.QueueKey('Q', u'q');

    ASSERT_NO_THROW(Program::ShowCredits());

    ExpectInsideTheWindow(film, height);
    // At height 1 the footer row would be -1, so it is not checked.
    if (height - 2 >= 0) {
      EXPECT_EQ(film.console.Row(height - 2), Drawn(kFooter, Centre(kFooter, width), width));
    }
    // All four beeps sound even when rows are skipped.
    EXPECT_EQ(film.console.Beeps().size(), 4u);
  }
}

TEST(CreditsScreen, BeepsFallBackToTheBell) {
  Film film(80, 25);
  // With Beep failing, the same four sounds come as bells, at the same moments.
  film.console.FailAlways(ConsoleOp::Beep);
  film.console.QueueKey('Q', u'q');

  Program::ShowCredits();

  EXPECT_TRUE(film.console.Beeps().empty());
  ASSERT_EQ(film.console.Bells().size(), 4u);
  EXPECT_EQ(film.console.Bells()[0] - Vorlane::VirtualClock::DefaultStart(), std::chrono::milliseconds(44 * 16));
}

TEST(CreditsScreen, ConsoleFailuresWhileDrawingAreIgnored) {
  for (const ConsoleOp op : {ConsoleOp::SetCursorPosition, ConsoleOp::Write, ConsoleOp::SetForegroundColor,
                             ConsoleOp::Clear, ConsoleOp::SetCursorVisible, ConsoleOp::WriteBell}) {
    Film film(80, 25);
    film.console.FailAlways(op);
    // Beep fails as well, so neither sound path works.
    if (op == ConsoleOp::WriteBell) film.console.FailAlways(ConsoleOp::Beep);
    film.console.QueueKey('Q', u'q');

    EXPECT_NO_THROW(Program::ShowCredits()) << Vorlane::ConsoleOpName(op);
    EXPECT_EQ(film.console.PendingEvents(), 0u);
    // Every failure is absorbed: all 133 frames still run.
    EXPECT_EQ(film.clock.frames.size(), 133u);
  }
}

TEST(CreditsScreen, AKeyPressedDuringTheAnimationEndsItOnlyAtTheFooter) {
  Film film(80, 25);
  // Both keys arrive well inside the 133 × 16 ms animation; the first ends the screen only once
  // the footer shows, and the second stays queued.
  film.console.QueueKeyAfter(std::chrono::milliseconds(100), 'Q', u'q');
  film.console.QueueKeyAfter(std::chrono::milliseconds(200), 'W', u'w');

  Program::ShowCredits();

  EXPECT_EQ(film.clock.frames.size(), 133u);
  EXPECT_EQ(film.console.FindRow(kFooter), 23);
  EXPECT_EQ(film.console.PendingEvents(), 1u);
}

}  // namespace
