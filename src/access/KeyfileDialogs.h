#pragma once
// The boxed dialogs that set up a keyfile when protection is switched on:
// ENABLE KEYFILE asks for an existing file, and K there opens CREATE
// KEYFILE, which writes a new keyfile of 32 random bytes. Both draw over
// the screen without clearing or restoring it; the caller redraws.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/PopupBox.h"
#include "platform/Console.h"
#include "platform/SecureBuffer.h"

namespace Program {

// What ReadLineOrCancelWithKeyfileCreate answers for K on an empty field.
// Its control characters can never be typed into the field.
inline constexpr std::u16string_view kCreateKeyfileSentinel = u"\u0001CREATE_KEYFILE\u0001";

// The ENABLE KEYFILE dialog: the 32-byte SHA-256 digest of the chosen or
// newly generated keyfile, or nullopt on Esc. Refuses the vault file and
// its temporary save files (s_vaultPath) and asks again after every refusal.
// The caller owns the digest.
std::optional<Vorlane::SecureBytes> PromptForKeyfileHashPopup();

// One echoed line: the text on Enter (line ended), kCreateKeyfileSentinel
// for K while the field is empty, nullopt on Esc (neither ends the line).
// The prompt is written first unless empty.
std::optional<std::u16string> ReadLineOrCancelWithKeyfileCreate(std::u16string_view prompt);

// The same line with its keys read by `readKey`, which is given the text
// typed so far (for the dialog, which draws it again at a new size), and
// with `echoRoom` its echo held as a popup's field holds it (LineEcho).
std::optional<std::u16string> ReadLineOrCancelWithKeyfileCreate(
    std::u16string_view prompt, const std::function<Vorlane::KeyInfo(std::u16string_view)>& readKey,
    const std::function<std::size_t()>& echoRoom = {});

// The CREATE KEYFILE dialog drawn over the ENABLE KEYFILE box at its left
// column, top row, width and inner width: creates a new file of 32 random
// bytes (never replacing one) and answers its absolute path, or nullopt on
// Esc. Every failure is shown in the box and the user asked again.
std::optional<std::u16string> CreateStrongKeyfilePopup(std::int32_t left, std::int32_t top, std::int32_t width,
                                                       std::int32_t inner);

}  // namespace Program

namespace Program::PopupDetail {

// CREATE KEYFILE drawn over the box `over` gives for the window's size now,
// wherever a change of size moves it, the dialog's remains included.
std::optional<std::u16string> CreateStrongKeyfilePopupOver(std::function<PopupBox()> over);

}  // namespace Program::PopupDetail
