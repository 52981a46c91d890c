// The terminal console against a real pseudo-terminal: the test holds the
// master side and plays the user; the program side runs in a forked child
// whose stdin/stdout are the slave side.
#include "platform/TerminalSession.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/Current.h"

namespace {
using namespace Vorlane;
using Clock = std::chrono::steady_clock;

// Long enough that the test's short pauses inside a split sequence never
// reach it, even on a loaded machine.
constexpr int kTestEscapeTimeoutMs = 500;

void WriteAllTo(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

// What the child reports back about each key it read.
struct KeyReport {
  int key;
  int keyChar;
  unsigned modifiers;
};

// The child must never return into the test runner (which would catch an
// escaping exception and go on running tests in the child): anything that is
// not a std::exception ends it through std::terminate.
int RunChild(const std::function<int(int)>& body, int fd) noexcept {
  try {
    return body(fd);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "child failed: %s\n", error.what());
    return 99;
  }
}

class PtyChild {
 public:
  ~PtyChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, report_, stderrRead_}) {
      if (fd >= 0) ::close(fd);
    }
  }

  enum class Mode {
    ControllingTerminal,  // a session of its own with the pty as its terminal
    ProcessGroup,         // a process group of its own in the test's session, so a stop is not ignored
    OrphanedGroupMember,  // in the group of a session leader that only waits for it: a stop is discarded
    NoTerminalStdin,      // stdin is /dev/null
  };

  // Runs `body` in a child whose stdin/stdout are the pty; `body` gets the
  // fd to report on.
  void Start(const std::function<int(int)>& body, Mode mode = Mode::ControllingTerminal) {
    const bool noTerminalStdin = mode == Mode::NoTerminalStdin;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ASSERT_EQ(::tcgetattr(slave_, &before_), 0);
    int report[2];
    int err[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(err), 0);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::close(master_);
      ::close(report[0]);
      ::close(err[0]);
      if (mode == Mode::ProcessGroup) {
        ::setpgid(0, 0);
      } else {
        ::setsid();
        ::ioctl(slave_, TIOCSCTTY, 0);
        if (mode == Mode::OrphanedGroupMember) {
          pid_t member = ::fork();
          if (member > 0) {
            int status = 0;
            while (::waitpid(member, &status, 0) < 0 && errno == EINTR) {
            }
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
          }
        }
      }
      if (noTerminalStdin) {
        int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
      } else {
        ::dup2(slave_, 0);
      }
      ::dup2(slave_, 1);
      ::dup2(err[1], 2);
      ::_exit(RunChild(body, report[1]));
    }
    ::close(report[1]);
    ::close(err[1]);
    report_ = report[0];
    stderrRead_ = err[0];
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    ::fcntl(stderrRead_, F_SETFL, O_NONBLOCK);
  }

  void Send(const std::string& bytes) { WriteAllTo(master_, bytes.data(), bytes.size()); }

  // Reads exactly `size` report bytes, draining the terminal meanwhile.
  std::string ReadReport(std::size_t size, int timeoutMs = 10000) {
    std::string data;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (data.size() < size && Clock::now() < deadline) {
      pollfd fds[2] = {{report_, POLLIN, 0}, {master_, POLLIN, 0}};
      ::poll(fds, 2, 20);
      Drain();
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        char buffer[256];
        ssize_t n = ::read(report_, buffer, std::min(sizeof buffer, size - data.size()));
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return data;
  }

  std::vector<KeyReport> ReadKeys(std::size_t count) {
    std::string data = ReadReport(count * sizeof(KeyReport));
    std::vector<KeyReport> keys(data.size() / sizeof(KeyReport));
    std::memcpy(keys.data(), data.data(), keys.size() * sizeof(KeyReport));
    return keys;
  }

  // Waits for the child to end; its wait status.
  int Wait(int timeoutMs = 10000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = -1;
    while (Clock::now() < deadline) {
      pid_t done = ::waitpid(pid_, &status, WNOHANG);
      Drain();
      if (done == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "child did not end";
    return -1;
  }

  void Signal(int signal) { ::kill(pid_, signal); }

  bool WaitStopped(int timeoutMs = 10000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
      int status = 0;
      pid_t done = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
      Drain();
      if (done == pid_) return WIFSTOPPED(status);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void ResizeTerminal(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }

  termios Settings() {
    termios now{};
    ::tcgetattr(slave_, &now);
    return now;
  }

  // Waits until the pty's echo flag is `echo`.
  bool WaitForEcho(bool echo, int timeoutMs = 10000) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
      Drain();
      if (((Settings().c_lflag & ECHO) != 0) == echo) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  // The pty's settings equal those before the child took it over.
  void ExpectTerminalRestored() {
    termios after{};
    ASSERT_EQ(::tcgetattr(slave_, &after), 0);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_cflag, before_.c_cflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc), 0);
    EXPECT_EQ(output_.rfind("\x1b[?1049l"), output_.size() - 8) << "the main screen is back last";
    EXPECT_NE(output_.find("\x1b[?25h"), std::string::npos);
  }

  const std::string& Output() const { return output_; }
  std::string Stderr() {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(stderrRead_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  void Drain() {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) output_.append(buffer, static_cast<std::size_t>(n));
  }

  int master_ = -1;
  int slave_ = -1;
  int report_ = -1;
  int stderrRead_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  std::string output_;
};

void Report(int fd, const KeyInfo& key) {
  KeyReport report{key.Key, key.KeyChar, key.Modifiers};
  WriteAllTo(fd, &report, sizeof report);
}

// Child body: start a session, say "ready", then read `count` keys and report them.
std::function<int(int)> ReadKeysChild(int count, int sleepFirstMs = 0) {
  return [count, sleepFirstMs](int fd) {
    TerminalSession session(kTestEscapeTimeoutMs);
    ScopedPlatform platform(session.GetConsole(), session.GetClock());
    int facts[2] = {::prctl(PR_GET_DUMPABLE), 0};
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    facts[1] = static_cast<int>(core.rlim_max);
    WriteAllTo(fd, facts, sizeof facts);
    if (sleepFirstMs > 0) CurrentClock().Sleep(sleepFirstMs);
    for (int i = 0; i < count; ++i) Report(fd, CurrentConsole().ReadKey());
    return 0;
  };
}

// Child body: paint "still here", say "R", then read `count` keys and report them.
std::function<int(int)> StillHereChild(int count) {
  return [count](int fd) {
    TerminalSession session(kTestEscapeTimeoutMs);
    session.GetConsole().Write(u"still here");
    session.GetConsole().Flush();
    WriteAllTo(fd, "R", 1);
    for (int i = 0; i < count; ++i) Report(fd, session.GetConsole().ReadKey());
    return 0;
  };
}

std::string Sorted(std::vector<KeyReport> keys) {
  std::string text;
  for (const KeyReport& k : keys) text += std::to_string(k.key) + "/" + std::to_string(k.keyChar) + "/" + std::to_string(k.modifiers) + " ";
  return text;
}

TEST(TerminalSessionTest, DecodesWhatTheTerminalSendsAndRestoresItAfterwards) {
  PtyChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start(ReadKeysChild(7)));
  std::string facts = child.ReadReport(2 * sizeof(int));
  ASSERT_EQ(facts.size(), 2 * sizeof(int));
  int dumpable;
  int coreLimit;
  std::memcpy(&dumpable, facts.data(), sizeof(int));
  std::memcpy(&coreLimit, facts.data() + sizeof(int), sizeof(int));
  EXPECT_EQ(dumpable, 0);
  EXPECT_EQ(coreLimit, 0);

  auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
  child.Send("\x1b[");  // an arrow split across two reads
  pause();
  child.Send("A");
  child.Send("\x1b[99~");  // unknown: one ignored key
  child.Send("\x1b[5~");   // PageUp scrolls, is no key
  child.Send("\x1bOq");    // keypad 1 in application mode
  child.Send("\xf0\x9f");  // U+1F600, split
  pause();
  child.Send("\x98\x80");
  child.Send("\x1b");  // a lone ESC: Escape once the timeout has passed
  std::vector<KeyReport> first = child.ReadKeys(6);
  child.Send("x");
  std::vector<KeyReport> last = child.ReadKeys(1);
  first.insert(first.end(), last.begin(), last.end());
  EXPECT_EQ(Sorted(first), Sorted({{ConsoleKey::UpArrow, 0, 0},
                                   {ConsoleKey::None, 0, 0},
                                   {ConsoleKey::NumPad0 + 1, u'1', 0},
                                   {ConsoleKey::None, 0xD83D, 0},
                                   {ConsoleKey::None, 0xDE00, 0},
                                   {ConsoleKey::Escape, 0x1b, 0},
                                   {ConsoleKey::A + 23, u'x', 0}}) +
                               "");
  int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << child.Stderr();
  EXPECT_EQ(child.Output().rfind("\x1b[?1049h", 0), 0u) << "starts on the alternate screen";
  EXPECT_EQ(child.Output().find('x'), std::string::npos) << "nothing typed is echoed";
  child.ExpectTerminalRestored();
}

TEST(TerminalSessionTest, KeysTypedAheadSurviveASleepUnechoed) {
  PtyChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start(ReadKeysChild(3, 150)));
  ASSERT_EQ(child.ReadReport(2 * sizeof(int)).size(), 2 * sizeof(int));
  child.Send("qz\r");  // arrives while the child sleeps
  std::vector<KeyReport> keys = child.ReadKeys(3);
  EXPECT_EQ(Sorted(keys), Sorted({{ConsoleKey::A + 16, u'q', 0}, {ConsoleKey::A + 25, u'z', 0}, {ConsoleKey::Enter, u'\r', 0}}));
  int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(child.Output().find("qz"), std::string::npos);
  child.ExpectTerminalRestored();
}

// Every way out gives the terminal back.
TEST(TerminalSessionTest, TerminalIsRestoredOnEveryWayOut) {
  struct WayOut {
    const char* name;
    std::function<int(int)> body;
    std::function<void(PtyChild&)> act;
    int exitCode;      // -1 when the child dies of `signal`
    int signal;
  };
  auto readOneKey = [](int fd) {
    TerminalSession session(kTestEscapeTimeoutMs);
    session.GetConsole().Write(u"waiting");
    session.GetConsole().Flush();
    WriteAllTo(fd, "R", 1);
    session.GetConsole().ReadKey();
    return 0;
  };
  const WayOut ways[] = {
      {"exception caught by main",
       [](int fd) {
         try {
           TerminalSession session(kTestEscapeTimeoutMs);
           WriteAllTo(fd, "R", 1);
           throw std::runtime_error("boom");
         } catch (const std::runtime_error&) {
           return 3;
         }
       },
       [](PtyChild&) {}, 3, 0},
      {"exception nobody catches",
       [](int fd) -> int {
         RunInTerminal([fd] {
           WriteAllTo(fd, "R", 1);
           throw 42;  // not a std::exception: passes the child's own catch
         });
         return 0;
       },
       [](PtyChild&) {}, -1, SIGABRT},
      {"Ctrl+C", readOneKey, [](PtyChild& c) { c.Send("\x03"); }, -1, SIGINT},
      {"SIGTERM", readOneKey, [](PtyChild& c) { c.Signal(SIGTERM); }, -1, SIGTERM},
      {"SIGHUP", readOneKey, [](PtyChild& c) { c.Signal(SIGHUP); }, -1, SIGHUP},
      // Signals no list of "the usual ones" named: every one that ends the
      // program by default gives the terminal back.
      {"SIGUSR1", readOneKey, [](PtyChild& c) { c.Signal(SIGUSR1); }, -1, SIGUSR1},
      {"SIGUSR2", readOneKey, [](PtyChild& c) { c.Signal(SIGUSR2); }, -1, SIGUSR2},
      {"SIGALRM", readOneKey, [](PtyChild& c) { c.Signal(SIGALRM); }, -1, SIGALRM},
      {"SIGRTMAX", readOneKey, [](PtyChild& c) { c.Signal(SIGRTMAX); }, -1, SIGRTMAX},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    PtyChild child;
    ASSERT_NO_FATAL_FAILURE(child.Start(way.body));
    ASSERT_EQ(child.ReadReport(1), "R");
    way.act(child);
    int status = child.Wait();
    if (way.exitCode >= 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == way.exitCode) << status << child.Stderr();
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.signal) << status << child.Stderr();
    }
    child.ExpectTerminalRestored();
  }
}

TEST(TerminalSessionTest, RefusesToStartWithoutATerminal) {
  PtyChild child;
  bool ran = false;
  ASSERT_NO_FATAL_FAILURE(
      child.Start([&ran](int) { return RunInTerminal([&ran] { ran = true; }); }, PtyChild::Mode::NoTerminalStdin));
  int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(child.Stderr().find("needs an interactive terminal"), std::string::npos);
  EXPECT_TRUE(child.Output().empty());
}

TEST(TerminalSessionTest, AResizeWhileWaitingForAKeyRepaintsAtTheNewSize) {
  PtyChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start([](int fd) {
    TerminalSession session(kTestEscapeTimeoutMs);
    Console& console = session.GetConsole();
    console.SetCursorPosition(70, 3);
    console.Write(u"edge");
    console.Flush();
    WriteAllTo(fd, "R", 1);
    console.ReadKey();
    int facts[3] = {console.WindowWidth(), console.WindowHeight(), console.GetCursorPosition().Left};
    WriteAllTo(fd, facts, sizeof facts);
    return 0;
  }));
  ASSERT_EQ(child.ReadReport(1), "R");
  std::size_t before = child.Output().size();
  child.ResizeTerminal(40, 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  child.Send("k");
  std::string data = child.ReadReport(3 * sizeof(int));
  ASSERT_EQ(data.size(), 3 * sizeof(int));
  int facts[3];
  std::memcpy(facts, data.data(), sizeof facts);
  EXPECT_EQ(facts[0], 40);
  EXPECT_EQ(facts[1], 10);
  EXPECT_EQ(facts[2], 39);  // the cursor's column is clamped to the new width
  EXPECT_EQ(child.Wait(), 0);
  // The repaint addresses nothing beyond the new size.
  std::string repaint = child.Output().substr(before);
  EXPECT_NE(repaint.find("\x1b[10H"), std::string::npos);
  EXPECT_EQ(repaint.find("\x1b[11H"), std::string::npos);
  child.ExpectTerminalRestored();
}

TEST(TerminalSessionTest, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  PtyChild child;
  ASSERT_NO_FATAL_FAILURE(child.Start(StillHereChild(1), PtyChild::Mode::ProcessGroup));
  ASSERT_EQ(child.ReadReport(1), "R");
  ASSERT_FALSE(child.Settings().c_lflag & ECHO);
  child.Signal(SIGTSTP);
  ASSERT_TRUE(child.WaitStopped());
  EXPECT_TRUE(child.Settings().c_lflag & ECHO);
  EXPECT_TRUE(child.Settings().c_lflag & ICANON);
  std::size_t beforeContinue = child.Output().size();
  EXPECT_NE(child.Output().rfind("\x1b[?1049l"), std::string::npos);
  child.Signal(SIGCONT);
  ASSERT_TRUE(child.WaitForEcho(false));
  child.Send("k");
  std::vector<KeyReport> keys = child.ReadKeys(1);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].keyChar, u'k');
  // Back on the alternate screen with everything painted again.
  std::string resumed = child.Output().substr(beforeContinue);
  EXPECT_NE(resumed.find("\x1b[?1049h"), std::string::npos);
  EXPECT_NE(resumed.find("still here"), std::string::npos);
  int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << child.Stderr();
  child.ExpectTerminalRestored();
}

// Started as the session leader of its terminal (xterm -e, ssh -t, a new tmux
// session), or inside such a leader's group, the program's process group is
// orphaned: the kernel discards the stop Ctrl+Z asks for and no SIGCONT comes.
// The terminal must stay raw, or a password typed next would be echoed.
TEST(TerminalSessionTest, CtrlZWhereNoStopCanHappenKeepsTheTerminalRaw) {
  struct Case {
    const char* name;
    PtyChild::Mode mode;
    bool keptThroughout;  // known to be orphaned beforehand: the terminal is never given back
  };
  const Case cases[] = {
      {"session leader", PtyChild::Mode::ControllingTerminal, true},
      {"member of an orphaned group", PtyChild::Mode::OrphanedGroupMember, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyChild child;
    ASSERT_NO_FATAL_FAILURE(child.Start(StillHereChild(2), c.mode));
    ASSERT_EQ(child.ReadReport(1), "R");
    std::size_t beforeStop = child.Output().size();
    child.Send("\x1a");
    // The stop signal is handled before the program reads the key after it.
    child.Send("k");
    std::vector<KeyReport> first = child.ReadKeys(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].keyChar, u'k');
    EXPECT_FALSE(child.Settings().c_lflag & (ECHO | ICANON));
    child.Send("z");  // no Enter: a cooked terminal would hold it back
    std::vector<KeyReport> second = child.ReadKeys(1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].keyChar, u'z');
    int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << child.Stderr();
    child.ExpectTerminalRestored();
    std::string afterStop = child.Output().substr(beforeStop);
    EXPECT_EQ(afterStop.find('z'), std::string::npos) << "typed keys are never echoed";
    if (c.keptThroughout) {
      EXPECT_EQ(afterStop.find("\x1b[?1049l"), afterStop.size() - 8) << "the program's screen is left only at the end";
      EXPECT_EQ(afterStop.find('k'), std::string::npos);
    } else {
      // Back on the alternate screen at once, with everything painted again.
      std::size_t back = afterStop.rfind("\x1b[?1049h");
      ASSERT_NE(back, std::string::npos);
      EXPECT_NE(afterStop.find("still here", back), std::string::npos);
    }
  }
}

}  // namespace
