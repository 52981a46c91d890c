#pragma once

namespace Program {

// Returns after one key press.
void ShowCredits();

}  // namespace Program
