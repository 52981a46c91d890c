#pragma once
// The settings of a run as values, each field holding the value a fresh run
// starts with. The application state keeps them one by one (s_hideCodes,
// s_showIssuer, ...); these are where their start-up values are written.

namespace Program {

// The settings a vault stores besides what its TOTP lines show.
struct VaultSettings {
  bool hideCodes = false;
  bool expirationSound = false;
  bool automaticSave = true;

  bool operator==(const VaultSettings&) const = default;
};

// Which optional segments a TOTP line shows; stored in a vault too.
struct TotpLineFields {
  bool showIssuer = false;
  bool showAccount = false;
  bool showCountdown = false;
  bool showProgressBar = true;
  bool showNote = false;

  bool operator==(const TotpLineFields&) const = default;
};

// Whether the path of a vault opened in a fresh run is remembered.
inline constexpr bool kRememberVaultLocationAtStart = true;

}  // namespace Program
