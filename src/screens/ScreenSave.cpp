/*
 * Routes settings saves through one place that turns a thrown exception into message text. The
 * saver is a function-local static shared by every caller and by ExchangeVaultSaver; while it is
 * non-empty it replaces SaveVault.
 */
#include "screens/ScreenSave.h"

#include <exception>
#include <utility>

#include "console/StatusScreens.h"
#include "platform/Current.h"
#include "platform/Errors.h"
#include "vault/VaultFile.h"

namespace Program {
namespace {

std::function<void()>& InstalledSaver() {
  static std::function<void()> saver;
  return saver;
}

}  // namespace

std::optional<std::u16string> RunCatchingError(const std::function<void()>& action) {
  try {
    action();
    return std::nullopt;
  } catch (const std::exception& error) {
    return Vorlane::ErrorMessage(error);
  }
}

std::optional<std::u16string> SaveVaultCatchingError() {
  // An empty std::function tests false, so the default path is SaveVault itself.
  if (InstalledSaver()) return RunCatchingError(InstalledSaver());
  return RunCatchingError(SaveVault);
}

void ReportFailureAt(std::int32_t row, std::u16string_view message) {
  if (row >= 0) {
    try {
      Vorlane::CurrentConsole().SetCursorPosition(0, row);
    } catch (const std::exception&) {
    }
  }
  ShowErrorAndWait(message);
}

std::function<void()> ExchangeVaultSaver(std::function<void()> save) {
  return std::exchange(InstalledSaver(), std::move(save));
}

}  // namespace Program
