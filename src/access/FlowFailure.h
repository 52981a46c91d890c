#pragma once
// How the create and load flows give up: the error is shown below the
// screen and the user presses a key to go back.
#include <string_view>

namespace Program {

// ShowErrorAndWait, returning false so that a flow can end with
// `return FailWith(...)`.
bool FailWith(std::u16string_view message);

}  // namespace Program
