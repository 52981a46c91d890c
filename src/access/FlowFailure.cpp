/*
 * Shows the message, waits for a key, and always returns false.
 */
#include "access/FlowFailure.h"

#include "console/StatusScreens.h"

namespace Program {

bool FailWith(std::u16string_view message) {
  ShowErrorAndWait(message);
  return false;
}

}  // namespace Program
