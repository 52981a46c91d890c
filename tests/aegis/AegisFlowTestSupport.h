#pragma once
// A fixture for the import and export screens: a scripted console with a
// virtual clock, an unlocked vault in a temporary folder (cheap Argon2
// costs, automatic save off unless a test turns it on) and the working
// folder moved into that temporary folder for the test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "../vault/VaultTestSupport.h"
#include "kit/ScriptedConsole.h"
#include "kit/Seams.h"
#include "platform/Utf16.h"
#include "support/TempFolder.h"
#include "support/WideScreen.h"
#include "vault/AppState.h"
#include "vault/EncryptionEngine.h"

namespace AegisFlowTest {

inline constexpr std::u16string_view kVaultPassword = u"vault password";

class FlowTest : public testing::Test {
 protected:
  void SetUp() override {
    VaultTest::ResetAppState();
    Program::s_vaultPassword = VaultTest::Chars(kVaultPassword);
    Program::s_vaultPath = dir_.Child(u"test.vault");
    Program::s_vaultName = u"test.vault";
    Program::s_automaticSave = false;
    previousSettings_ = Program::s_settingsDirectory;
    Program::s_settingsDirectory = dir_.Child(u"data/Vorlane");
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd != nullptr) {
      previousDirectory_ = cwd;
      std::free(cwd);
    }
    if (::chdir(dir_.Native().c_str()) != 0) FAIL() << "chdir";
  }
  void TearDown() override {
    if (!previousDirectory_.empty() && ::chdir(previousDirectory_.c_str()) != 0) ADD_FAILURE() << "chdir back";
    Program::s_settingsDirectory = previousSettings_;
    VaultTest::ResetAppState();
  }

  // A file in the temporary folder; returns its native path.
  std::string WriteFile(const std::string& name, const std::string& content) const {
    const std::string path = dir_.Native() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
  }
  std::string Native(const std::string& name) const { return dir_.Native() + "/" + name; }

  // Types a line into the current popup or prompt and presses Enter.
  void Type(std::u16string_view text) {
    console_.QueueKeys(text);
    console_.QueueKey(Vorlane::ConsoleKey::Enter);
  }
  void Type(const std::string& utf8) { Type(Vorlane::Utf8ToUtf16(utf8)); }
  void Press(int key) { console_.QueueKey(key); }
  void PressLetter(char letter) { console_.QueueKey(Vorlane::ConsoleKey::A + (letter - 'A'), static_cast<char16_t>(letter)); }

  bool Shows(std::u16string_view text) const { return console_.FindRow(text) >= 0; }

  static unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777u) : 0u;
  }

  TestSupport::TempFolder dir_;
  Vorlane::ScriptedPlatform platform_{TestSupport::WidthForTempPaths(100), 30};
  Vorlane::ScriptedConsole& console_ = platform_.console;
  EncryptionEngine::ScopedCostsForTesting cheap_{VaultTest::kCheapCosts};
  std::string previousDirectory_;
  std::u16string previousSettings_;
};

}  // namespace AegisFlowTest
