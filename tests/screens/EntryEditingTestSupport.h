#pragma once
// A clean application state and a scripted console for the entry-editing
// flows, and helpers to script their answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "kit/ScriptedConsole.h"
#include "screens/EntryEditing.h"
#include "support/EntryBuilder.h"
#include "vault/AppState.h"
#include "vault/VaultTestSupport.h"

namespace EditingTest {

// "JBSWY3DPEHPK3PXP" is the Base32 text of these bytes.
inline const std::vector<std::uint8_t> kHelloBytes{'H', 'e', 'l', 'l', 'o', '!', 0xDE, 0xAD, 0xBE, 0xEF};

inline std::vector<std::uint8_t> BytesOf(const Program::SecretBuffer& secret) { return {secret->begin(), secret->end()}; }

inline bool AllZero(const Program::SecretBuffer& secret) {
  for (std::uint8_t b : *secret)
    if (b != 0) return false;
  return true;
}

enum class Flow { Add, Modify, Delete };

inline const char* FlowName(Flow flow) {
  switch (flow) {
    case Flow::Add:
      return "add";
    case Flow::Modify:
      return "modify";
    default:
      return "delete";
  }
}

inline void RunFlow(Flow flow) {
  switch (flow) {
    case Flow::Add:
      Program::AddEntry();
      break;
    case Flow::Modify:
      Program::ModifyEntry();
      break;
    case Flow::Delete:
      Program::DeleteEntry();
      break;
  }
}

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    VaultTest::ResetAppState();
    Program::s_automaticSave = false;
  }
  void TearDown() override { VaultTest::ResetAppState(); }

  // Each answer typed and confirmed with Enter.
  void Answer(std::initializer_list<std::u16string_view> answers) {
    for (std::u16string_view answer : answers) {
      console.QueueKeys(answer);
      console.QueueKey(Vorlane::ConsoleKey::Enter);
    }
  }
  void Escape() { console.QueueKey(Vorlane::ConsoleKey::Escape); }

  // Three entries with distinct secrets, kept so tests can see their buffers.
  void AddThreeEntries() {
    Program::s_entries.push_back(TestSupport::TestEntry(u"Alpha").Secret({1, 1, 1}).Build());
    Program::s_entries.push_back(TestSupport::TestEntry(u"Beta")
                                     .Issuer(u"Beta Inc")
                                     .Account(u"beta@example.com")
                                     .Secret({2, 2, 2})
                                     .Digits(8)
                                     .Period(60)
                                     .Algorithm(Program::TotpAlgorithm::Sha256)
                                     .Notes(u"beta note")
                                     .Build());
    Program::s_entries.push_back(TestSupport::TestEntry(u"Gamma").Secret({3, 3, 3}).Build());
  }

  // Every row of the buffer that contains the text, in order.
  std::vector<int> RowsWith(std::u16string_view text) const {
    std::vector<int> rows;
    for (int row = console.FindRow(text); row >= 0; row = console.FindRow(text, row + 1)) rows.push_back(row);
    return rows;
  }

  Vorlane::ScriptedPlatform platform{80, 25};
  Vorlane::ScriptedConsole& console = platform.console;
};

}  // namespace EditingTest
