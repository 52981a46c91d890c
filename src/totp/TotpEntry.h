#pragma once
// One TOTP account. Immutable: a change is a new record put in the old one's
// place. The secret buffer is shared between a record and its modified
// copies, so zeroing it in place is seen through every record holding it.
// The secret's HMAC key is prepared on the first code a record makes and
// kept with it (and its plain copies) until the record goes or the key is
// wiped; a record made by With() prepares its own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/SecureBuffer.h"
#include "totp/TotpAlgorithm.h"
#include "totp/TotpPreparedKey.h"

using SecretBuffer = std::shared_ptr<Vorlane::SecureBytes>;

class TotpEntry {
 public:
  // The fields a copy replaces; anything left unset is taken from the original.
  struct Changes {
    std::optional<std::u16string> Name;
    std::optional<std::u16string> Issuer;
    std::optional<std::u16string> AccountName;
    SecretBuffer SecretBytes;  // null keeps the original buffer itself
    std::optional<std::int32_t> Digits;
    std::optional<std::int32_t> PeriodSeconds;
    std::optional<TotpAlgorithm> Algorithm;
    std::optional<std::u16string> Notes;
  };

  TotpEntry(std::u16string name, std::u16string issuer, std::u16string accountName, SecretBuffer secretBytes,
            std::int32_t digits, std::int32_t periodSeconds, TotpAlgorithm algorithm, std::u16string notes);

  TotpEntry With(const Changes& changes) const;

  const std::u16string& Name() const noexcept { return name_; }
  const std::u16string& Issuer() const noexcept { return issuer_; }
  const std::u16string& AccountName() const noexcept { return accountName_; }
  const SecretBuffer& SecretBytes() const noexcept { return secretBytes_; }
  std::int32_t Digits() const noexcept { return digits_; }
  std::int32_t PeriodSeconds() const noexcept { return periodSeconds_; }
  TotpAlgorithm Algorithm() const noexcept { return algorithm_; }
  const std::u16string& Notes() const noexcept { return notes_; }

  // The code at `unixSeconds` from the record's prepared key (prepared now
  // if it has none yet, or if it was wiped).
  std::u16string Code(std::int64_t unixSeconds) const;
  // Frees the prepared key, zeroed as it is freed, for every copy sharing it.
  void WipePreparedKey() const noexcept;

 private:
  std::u16string name_;
  std::u16string issuer_;
  std::u16string accountName_;
  SecretBuffer secretBytes_;
  std::int32_t digits_;
  std::int32_t periodSeconds_;
  TotpAlgorithm algorithm_;
  std::u16string notes_;
  mutable std::shared_ptr<Totp::PreparedKey> preparedKey_;
};

// Makes a shared secret buffer that takes over the given bytes.
SecretBuffer MakeSecret(Vorlane::SecureBytes bytes);

namespace Program {

// The limits of one entry: a vault reader refuses an entry outside them, and
// a save, an edit or an import keeps to them.
inline constexpr std::int32_t kMaxSecretLength = 1024;  // decoded bytes
inline constexpr std::int32_t kMinDigits = 6;
inline constexpr std::int32_t kMaxDigits = 10;
inline constexpr std::int32_t kMinPeriodSeconds = 5;
inline constexpr std::int32_t kMaxPeriodSeconds = 300;
inline constexpr std::int32_t kMaxAlgorithm = static_cast<std::int32_t>(TotpAlgorithm::Sha512);

}  // namespace Program
