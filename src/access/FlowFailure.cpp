#include "access/FlowFailure.h"

#include "console/StatusScreens.h"

namespace Program {

bool FailWith(std::u16string_view message) {
  ShowError(message);
  WaitForBack();
  return false;
}

}  // namespace Program
