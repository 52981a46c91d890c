#pragma once
// Helpers for tests of the access flows: a per-user folder inside a
// temporary folder, a fixture that runs each test in a temporary working
// folder, and a snapshot of the application state to prove that a flow left
// it alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "access/RememberedVaultState.h"
#include "platform/Utf16.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"
#include "vault/AppState.h"
#include "../vault/VaultTestSupport.h"

namespace AccessTest {

// Points XDG_DATA_HOME at `dataHome` and fixes the per-user paths from it;
// puts the variable and the paths back at the end.
class ScopedSettingsHome {
 public:
  explicit ScopedSettingsHome(const std::string& dataHome)
      : xdg_("XDG_DATA_HOME", dataHome),
        previousDirectory_(Program::s_settingsDirectory),
        previousFile_(Program::s_vaultLocationFile) {
    Program::InitializeSettingsLocation();
  }
  ~ScopedSettingsHome() {
    Program::s_settingsDirectory = previousDirectory_;
    Program::s_vaultLocationFile = previousFile_;
  }
  ScopedSettingsHome(const ScopedSettingsHome&) = delete;
  ScopedSettingsHome& operator=(const ScopedSettingsHome&) = delete;

 private:
  TestSupport::ScopedEnvironment xdg_;
  std::u16string previousDirectory_;
  std::u16string previousFile_;
};

// Runs every test in a temporary working folder with the per-user list
// inside it (settings/vault-location.cfg) and the application state reset
// before and after.
class TempFolderFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VaultTest::ResetAppState();
    savedSettings_ = Program::s_settingsDirectory;
    savedListFile_ = Program::s_vaultLocationFile;
    Program::s_settingsDirectory = folder.Path("settings");
    Program::s_vaultLocationFile = folder.Path("settings/vault-location.cfg");
  }
  void TearDown() override {
    VaultTest::ResetAppState();
    Program::s_settingsDirectory = savedSettings_;
    Program::s_vaultLocationFile = savedListFile_;
  }

  TestSupport::TempFolder folder;
  TestSupport::WorkingFolder cwd{folder.Native()};

 private:
  std::u16string savedSettings_;
  std::u16string savedListFile_;
};

// Everything of the application state a failed flow must leave as it was.
struct StateSnapshot {
  std::u16string vaultPath, vaultName;
  std::vector<std::u16string> entryNames;
  std::optional<std::u16string> password;
  std::optional<std::vector<std::uint8_t>> keyfileHash;
  Program::VaultSettings settings;
  Program::TotpLineFields lineFields;
  bool keyfileEnabled, remember;

  static StateSnapshot Take() {
    using namespace Program;
    StateSnapshot s{s_vaultPath, s_vaultName, {}, std::nullopt, std::nullopt, CurrentVaultSettings(),
                    CurrentLineFields(), s_keyfileEnabled, s_rememberVaultLocation};
    for (const auto& entry : s_entries) s.entryNames.emplace_back(entry.Name());
    if (s_vaultPassword) s.password = std::u16string(s_vaultPassword->begin(), s_vaultPassword->end());
    if (s_activeKeyfileHash) s.keyfileHash = std::vector<std::uint8_t>(s_activeKeyfileHash->begin(), s_activeKeyfileHash->end());
    return s;
  }
  bool operator==(const StateSnapshot&) const = default;
};

}  // namespace AccessTest
