#pragma once
#include <string_view>

namespace Program {

// The animated credits: six lines slide and rise into place with short
// beeps, then the screen waits for one key. Returns without clearing.
void ShowCredits();

// The web address the credits show.
inline constexpr std::u16string_view kCreditsWebAddress = u"vorlane.example.com";

}  // namespace Program
