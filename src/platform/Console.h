#pragma once
// The console the screens draw on: a Windows-style screen buffer taller than
// the window, a window that follows the cursor, rows that can be written
// straight into the buffer, and key events with virtual-key codes. Every
// operation may throw ConsoleError; callers decide what a failure means.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Vorlane {

enum class ConsoleColor : int {
  Black = 0,
  DarkBlue = 1,
  DarkGreen = 2,
  DarkCyan = 3,
  DarkRed = 4,
  DarkMagenta = 5,
  DarkYellow = 6,
  Gray = 7,
  DarkGray = 8,
  Blue = 9,
  Green = 10,
  Cyan = 11,
  Red = 12,
  Magenta = 13,
  Yellow = 14,
  White = 15,
};

// Key codes equal the Windows virtual-key codes.
namespace ConsoleKey {
constexpr int None = 0;
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Enter = 13;
constexpr int Escape = 27;
constexpr int Spacebar = 32;
constexpr int PageUp = 33;
constexpr int PageDown = 34;
constexpr int End = 35;
constexpr int Home = 36;
constexpr int LeftArrow = 37;
constexpr int UpArrow = 38;
constexpr int RightArrow = 39;
constexpr int DownArrow = 40;
constexpr int Insert = 45;
constexpr int Delete = 46;
constexpr int D0 = 48;  // D0..D9 = 48..57
constexpr int A = 65;   // A..Z = 65..90
constexpr int NumPad0 = 96;  // NumPad0..NumPad9 = 96..105
constexpr int F1 = 112;      // F1..F12 = 112..123
}  // namespace ConsoleKey

namespace ConsoleModifiers {
constexpr unsigned None = 0;
constexpr unsigned Alt = 1;
constexpr unsigned Shift = 2;
constexpr unsigned Control = 4;
}  // namespace ConsoleModifiers

struct KeyInfo {
  int Key = ConsoleKey::None;
  char16_t KeyChar = 0;  // one UTF-16 unit; 0 for keys that deliver no character
  unsigned Modifiers = ConsoleModifiers::None;
};

struct CursorPosition {
  int Left = 0;
  int Top = 0;
};

class ConsoleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Console {
 public:
  virtual ~Console() = default;

  // Text at the cursor in the current colour; wraps at the buffer width.
  virtual void Write(std::u16string_view text) = 0;
  virtual void WriteLine(std::u16string_view text = {}) = 0;
  // Moves the cursor one cell back (to the end of the previous row at column 0).
  virtual void Backspace() = 0;

  virtual ConsoleColor ForegroundColor() = 0;
  virtual void SetForegroundColor(ConsoleColor color) = 0;
  virtual void ResetColor() = 0;
  // All cells blank, cursor at 0,0, window top 0.
  virtual void Clear() = 0;

  virtual CursorPosition GetCursorPosition() = 0;
  // Buffer coordinates; scrolls the window to show the cursor; fails outside the buffer.
  virtual void SetCursorPosition(int left, int top) = 0;
  virtual void SetCursorVisible(bool visible) = 0;

  virtual int WindowWidth() = 0;
  virtual int WindowHeight() = 0;
  virtual int WindowTop() = 0;
  virtual int WindowLeft() = 0;
  virtual int BufferWidth() = 0;
  virtual int BufferHeight() = 0;
  virtual void SetWindowTop(int top) = 0;

  // Direct buffer writes at column 0 of `row`: move neither cursor nor window,
  // answer how many cells were written.
  virtual int WriteRowCharacters(int row, std::u16string_view text) = 0;
  virtual int WriteRowAttributes(int row, std::span<const std::uint16_t> attributes) = 0;

  // Fails outside 37-32767 Hz or with a non-positive duration.
  virtual void Beep(int frequencyHz, int durationMs) = 0;
  virtual void WriteBell() = 0;

  // Blocks until a key arrives; no echo.
  virtual KeyInfo ReadKey() = 0;
  // Never blocks.
  virtual bool KeyAvailable() = 0;
  // Blocks until a key is waiting (true) or the window's size changes
  // (false), so that a screen waiting for a key can draw itself anew at the
  // new size at once rather than at the next key.
  virtual bool WaitForKeyOrResize() = 0;

  // Puts what was drawn on the screen (the terminal renders lazily).
  virtual void Flush() {}
};

}  // namespace Vorlane
