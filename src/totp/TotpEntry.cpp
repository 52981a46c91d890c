/*
 * Builds TotpEntry records. The four texts are packed into one shared block, and the secret buffer
 * is shared with copies. The HMAC key is prepared lazily by Code and released by WipePreparedKey.
 * With goes through the copying constructor, so a changed record gets a fresh text block and no
 * prepared key, while it keeps the original secret buffer unless one is given.
 */
#include "totp/TotpEntry.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace Program {
namespace {

std::uint32_t LengthOf(std::u16string_view text) {
  // Lengths are stored as 32-bit counts, so an oversized text raises before anything is allocated.
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("TOTP entry text too long");
  return static_cast<std::uint32_t>(text.size());
}

TotpEntryTexts OwnTexts(std::u16string_view name, std::u16string_view issuer, std::u16string_view accountName,
                        std::u16string_view notes) {
  // Start stays null when all four texts are empty, so nothing is allocated and TextAt yields null
  // with zero lengths.
  TotpEntryTexts texts{nullptr, LengthOf(name), LengthOf(issuer), LengthOf(accountName), LengthOf(notes)};
  const std::size_t total = name.size() + issuer.size() + accountName.size() + notes.size();
  if (total == 0) return texts;
  // The block is left uninitialised because the copies below fill exactly total elements.
  std::shared_ptr<char16_t[]> block = std::make_shared_for_overwrite<char16_t[]>(total);
  char16_t* const start = block.get();
  char16_t* out = start;
  // The order (name, issuer, account, notes) matches the accessors' offsets. For example, name
  // "ab" and issuer "c" put the issuer at offset 2 and the account at offset 3.
  for (const std::u16string_view text : {name, issuer, accountName, notes}) out = std::copy(text.begin(), text.end(), out);
  // Aliasing constructor: Start points at the first element while sharing ownership of the whole
  // array.
  texts.Start = std::shared_ptr<const char16_t>(std::move(block), start);
  return texts;
}

}  // namespace

TotpEntry::TotpEntry(std::u16string_view name, std::u16string_view issuer, std::u16string_view accountName,
                     SecretBuffer secretBytes, std::int32_t digits, std::int32_t periodSeconds, TotpAlgorithm algorithm,
                     std::u16string_view notes)
    : TotpEntry(OwnTexts(name, issuer, accountName, notes), std::move(secretBytes), digits, periodSeconds, algorithm) {}

TotpEntry::TotpEntry(TotpEntryTexts texts, SecretBuffer secretBytes, std::int32_t digits, std::int32_t periodSeconds,
                     TotpAlgorithm algorithm)
    : texts_(std::move(texts)),
      secretBytes_(secretBytes ? std::move(secretBytes) : MakeSecret({})),
      digits_(digits),
      periodSeconds_(periodSeconds),
      algorithm_(algorithm) {}

TotpEntry TotpEntry::With(const Changes& changes) const {
  // The views point into changes or into this record's block, and both outlive the constructor
  // call that copies them.
  auto pick = [](const std::optional<std::u16string>& change, std::u16string_view original) {
    return change ? std::u16string_view(*change) : original;
  };
  return TotpEntry(pick(changes.Name, Name()), pick(changes.Issuer, Issuer()), pick(changes.AccountName, AccountName()),
                   changes.SecretBytes ? changes.SecretBytes : secretBytes_, changes.Digits.value_or(digits_),
                   changes.PeriodSeconds.value_or(periodSeconds_), changes.Algorithm.value_or(algorithm_),
                   pick(changes.Notes, Notes()));
}

std::u16string TotpEntry::Code(std::int64_t unixSeconds) const {
  // A wiped key makes no more codes, so it is prepared again. Plain copies share preparedKey_, so
  // one preparation serves all of them.
  if (!preparedKey_ || preparedKey_->Wiped())
    preparedKey_ = std::make_shared<Totp::PreparedKey>(secretBytes_->view(), algorithm_);
  return preparedKey_->Code(unixSeconds, digits_, periodSeconds_);
}

void TotpEntry::WipePreparedKey() const noexcept {
  // The wipe zeroes the key seen by every copy sharing it, but reset drops only this record's
  // reference. The other copies notice Wiped() and prepare a new key on their next Code.
  if (preparedKey_) preparedKey_->Wipe();
  preparedKey_.reset();
}

SecretBuffer MakeSecret(Vorlane::SecureBytes bytes) { return std::make_shared<Vorlane::SecureBytes>(std::move(bytes)); }

}  // namespace Program
