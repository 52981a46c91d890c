#pragma once
// Brings a terminal from what it shows to what the screen model's window
// holds, as one byte string: only changed cells are sent, with absolute
// cursor moves, explicit colours and never a raw control character. What
// the window shows may be a secret being typed: the rows it remembers and
// the bytes it makes are zeroed when their memory is given back.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ScreenModel.h"
#include "platform/SecureBuffer.h"

namespace Vorlane {

// SGR parameters of a console attribute: the console's colour numbers keep
// red in bit 2 and blue in bit 0, ANSI the other way round; bit 3 selects the
// bright range.
std::string AttributeSgr(std::uint16_t attribute);

class TerminalRenderer {
 public:
  // Alternate screen, autowrap off, numeric keypad, colours reset.
  static const char* EnterSequence();
  // Colours reset, cursor shown, autowrap on, main screen back.
  static const char* LeaveSequence();

  // Forget what the terminal shows (it was resumed or cleared behind our
  // back): the next Render paints every cell.
  void Invalidate() { valid_ = false; }

  // The bytes that make the terminal show the model's window and cursor.
  // Empty when nothing changed.
  WipingString Render(const ScreenModel& model);

 private:
  struct Writer;
  void PaintRow(Writer& out, int row, const CellRow& cells);
  void PaintRun(Writer& out, int row, const CellRow& cells, int from, int to);

  bool valid_ = false;
  int width_ = 0;
  int height_ = 0;
  int windowTop_ = 0;
  std::uint64_t generation_ = 0;
  std::vector<CellRow> shown_;
  CellRow read_;  // the row being compared with what is shown
  std::size_t fullFrameBytes_ = 0;  // of the last frame that painted every row
  std::vector<bool> shownWhole_;  // the row holds characters not one cell wide
  // What the terminal's cursor and pen are known to be; -1 = unknown.
  int cursorRow_ = -1;
  int cursorColumn_ = -1;
  int attribute_ = -1;
  int cursorVisible_ = -1;
};

}  // namespace Vorlane
