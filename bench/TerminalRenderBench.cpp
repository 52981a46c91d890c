// Rewriting one row of an otherwise unchanged 80x25 screen (what the TOTP
// screen does every second) must cost bytes in proportion to the row's
// changed cells, not to the screen. The frames go through a pipe, as they
// would to the terminal. Compare bytes_per_changed_cell of the two cases.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/ScreenModel.h"
#include "platform/TerminalRenderer.h"

namespace {
using namespace Vorlane;

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
  }
  ~Pipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  // One write per frame, then the reader side takes it all.
  void Send(std::string_view bytes) {
    std::size_t sent = 0;
    char sink[65536];
    while (sent < bytes.size()) {
      ssize_t n = ::write(fds_[1], bytes.data() + sent, bytes.size() - sent);
      if (n > 0) sent += static_cast<std::size_t>(n);
      while (::read(fds_[0], sink, sizeof sink) > 0) {
      }
    }
  }

 private:
  int fds_[2];
};

ScreenModel FilledScreen() {
  ScreenModel model(80, 25);
  model.SetCursorVisible(false);
  for (int row = 0; row < 25; ++row) {
    model.WriteRowCharacters(row, std::u16string(79, static_cast<char16_t>(u'A' + row % 26)));
  }
  return model;
}

std::u16string RowText(bool odd) {
  std::u16string text;
  for (int i = 0; i < 79; ++i) text.push_back(static_cast<char16_t>((odd ? u'a' : u'0') + i % 10));
  return text;
}

void RowRewrite(benchmark::State& state) {
  ScreenModel model = FilledScreen();
  TerminalRenderer renderer;
  Pipe pipe;
  pipe.Send(renderer.Render(model));
  std::size_t bytes = 0;
  std::size_t changed = 0;
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    model.WriteRowCharacters(12, RowText(odd));  // all 79 cells differ from the last frame
    const Vorlane::WipingString frame = renderer.Render(model);
    pipe.Send(frame);
    bytes += frame.size();
    changed += 79;
  }
  state.counters["bytes_per_rewrite"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
  state.counters["bytes_per_changed_cell"] = static_cast<double>(bytes) / static_cast<double>(changed);
}
BENCHMARK(RowRewrite);

// The reference: the same change sent as a full repaint of the screen.
void FullRepaint(benchmark::State& state) {
  ScreenModel model = FilledScreen();
  TerminalRenderer renderer;
  Pipe pipe;
  std::size_t bytes = 0;
  std::size_t changed = 0;
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    model.WriteRowCharacters(12, RowText(odd));
    renderer.Invalidate();
    const Vorlane::WipingString frame = renderer.Render(model);
    pipe.Send(frame);
    bytes += frame.size();
    changed += 79;
  }
  state.counters["bytes_per_rewrite"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
  state.counters["bytes_per_changed_cell"] = static_cast<double>(bytes) / static_cast<double>(changed);
}
BENCHMARK(FullRepaint);

}  // namespace
