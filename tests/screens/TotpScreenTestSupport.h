#pragma once
// A clean application state, a scripted 80x25 console on a virtual clock and
// stand-ins for the screens the TOTP screen opens, for the TOTP screen tests.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "../vault/VaultTestSupport.h"
#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "platform/KeyDecoder.h"
#include "screens/TotpScreen.h"
#include "screens/TotpScreenFlows.h"

namespace TotpScreenTest {

// The secrets of the RFC 6238 test vectors.
inline std::vector<std::uint8_t> RfcSecret(std::size_t length) {
  const std::string digits = "1234567890";
  std::vector<std::uint8_t> secret;
  for (std::size_t i = 0; i < length; ++i) secret.push_back(static_cast<std::uint8_t>(digits[i % 10]));
  return secret;
}

inline TotpEntry Entry(std::u16string name, std::int32_t period = 30, std::int32_t digits = 6,
                       TotpAlgorithm algorithm = TotpAlgorithm::Sha1) {
  return VaultTest::MakeEntry(std::move(name), RfcSecret(20), digits, period, algorithm);
}

inline Vorlane::VirtualClock::TimePoint At(long long unixSeconds, int milliseconds = 0) {
  return Vorlane::VirtualClock::FromUnixSeconds(unixSeconds) + std::chrono::milliseconds(milliseconds);
}

class TotpScreenFixture : public ::testing::Test {
 protected:
  TotpScreenFixture() { VaultTest::ResetAppState(); }
  ~TotpScreenFixture() override { VaultTest::ResetAppState(); }

  // Keys typed at once, one per UTF-16 unit (Escape for U+001B, Enter for CR).
  void Type(std::u16string_view keys) { console.QueueKeys(keys); }
  // One key that becomes available at a virtual instant.
  void TypeAt(Vorlane::VirtualClock::TimePoint at, char16_t c) { console.QueueKeyAt(at, Vorlane::KeyForCharacter(c)); }

  // The rows the entries were painted on, found by their numbers.
  int EntryRow(int index) const {
    std::u16string number = index + 1 < 10 ? u"   " : u"  ";
    number += Vorlane::ToU16(index + 1) + u". ";
    for (int row = 0; row < 200; ++row) {
      if (console.Row(row).starts_with(number)) return row;
    }
    return -1;
  }

  // Which stand-in flows ran, in order ("add", "modify", "delete", "settings", "credits").
  std::vector<std::string> flowsRun;
  std::function<void()> onFlow = [] {};
  Program::ScopedTotpScreenFlowsForTesting flows{Program::TotpScreenFlows{
      [this] { Run("add"); }, [this] { Run("modify"); }, [this] { Run("delete"); },
      [this] { Run("settings"); }, [this] { Run("credits"); }}};
  Vorlane::ScriptedPlatform platform{80, 25};
  Vorlane::ScriptedConsole& console = platform.console;

 private:
  void Run(const char* name) {
    flowsRun.emplace_back(name);
    onFlow();
  }
};

}  // namespace TotpScreenTest
