// The program: Vorlane on the terminal it was started in.
#include <cstdio>
#include <exception>
#include <string>

#include "access/VaultMenu.h"
#include "platform/Errors.h"
#include "platform/TerminalSession.h"
#include "platform/Utf16.h"

int main() {
  try {
    return Vorlane::RunInTerminal([] { Program::Main(); });
  } catch (const std::exception& error) {
    // The vault is closed and the terminal restored by now, so the message
    // lands on the user's normal screen.
    const std::string message = Vorlane::Utf16ToUtf8(Vorlane::ErrorMessage(error));
    std::fprintf(stderr, "Vorlane stopped after an unexpected error: %s\n", message.c_str());
  } catch (...) {
    std::fprintf(stderr, "Vorlane stopped after an unexpected error.\n");
  }
  return 2;
}
