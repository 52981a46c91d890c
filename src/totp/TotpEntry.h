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
#include <string_view>

#include "platform/SecureBuffer.h"
#include "totp/TotpAlgorithm.h"
#include "totp/TotpPreparedKey.h"

namespace Program {

using SecretBuffer = std::shared_ptr<Vorlane::SecureBytes>;

// The four texts of a record, one after another in UTF-16: name, issuer,
// account, notes. The block is shared by the record's copies and, for
// records read from one vault, by the records read with it, so a large
// vault holds its texts in a few blocks instead of one string each.
struct TotpEntryTexts {
  std::shared_ptr<const char16_t> Start;  // may be null while every length is 0
  std::uint32_t NameLength = 0;
  std::uint32_t IssuerLength = 0;
  std::uint32_t AccountLength = 0;
  std::uint32_t NotesLength = 0;
};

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

  // Copies the texts into a block of the record's own.
  TotpEntry(std::u16string_view name, std::u16string_view issuer, std::u16string_view accountName,
            SecretBuffer secretBytes, std::int32_t digits, std::int32_t periodSeconds, TotpAlgorithm algorithm,
            std::u16string_view notes);
  // Takes texts already laid out in a shared block.
  TotpEntry(TotpEntryTexts texts, SecretBuffer secretBytes, std::int32_t digits, std::int32_t periodSeconds,
            TotpAlgorithm algorithm);

  TotpEntry With(const Changes& changes) const;

  std::u16string_view Name() const noexcept { return {TextAt(0), texts_.NameLength}; }
  std::u16string_view Issuer() const noexcept { return {TextAt(texts_.NameLength), texts_.IssuerLength}; }
  std::u16string_view AccountName() const noexcept {
    return {TextAt(texts_.NameLength + texts_.IssuerLength), texts_.AccountLength};
  }
  const SecretBuffer& SecretBytes() const noexcept { return secretBytes_; }
  std::int32_t Digits() const noexcept { return digits_; }
  std::int32_t PeriodSeconds() const noexcept { return periodSeconds_; }
  TotpAlgorithm Algorithm() const noexcept { return algorithm_; }
  std::u16string_view Notes() const noexcept {
    return {TextAt(texts_.NameLength + texts_.IssuerLength + texts_.AccountLength), texts_.NotesLength};
  }

  // The code at `unixSeconds` from the record's prepared key (prepared now
  // if it has none yet, or if it was wiped).
  std::u16string Code(std::int64_t unixSeconds) const;
  // Frees the prepared key, zeroed as it is freed, for every copy sharing it.
  void WipePreparedKey() const noexcept;

 private:
  // Offsets are in range even in a block that is null: all lengths are 0.
  const char16_t* TextAt(std::size_t offset) const noexcept {
    return texts_.Start ? texts_.Start.get() + offset : nullptr;
  }

  TotpEntryTexts texts_;
  SecretBuffer secretBytes_;
  std::int32_t digits_;
  std::int32_t periodSeconds_;
  TotpAlgorithm algorithm_;
  mutable std::shared_ptr<Totp::PreparedKey> preparedKey_;
};

// Makes a shared secret buffer that takes over the given bytes.
SecretBuffer MakeSecret(Vorlane::SecureBytes bytes);

// The limits of one entry: a vault reader refuses an entry outside them, and
// a save, an edit or an import keeps to them.
inline constexpr std::int32_t kMaxSecretLength = 1024;  // decoded bytes
inline constexpr std::int32_t kMinDigits = 6;
inline constexpr std::int32_t kMaxDigits = 10;
inline constexpr std::int32_t kMinPeriodSeconds = 5;
inline constexpr std::int32_t kMaxPeriodSeconds = 300;
inline constexpr std::int32_t kMaxAlgorithm = static_cast<std::int32_t>(TotpAlgorithm::Sha512);

}  // namespace Program
