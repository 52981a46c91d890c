#include "totp/TotpEntry.h"

TotpEntry::TotpEntry(std::u16string name, std::u16string issuer, std::u16string accountName, SecretBuffer secretBytes,
                     std::int32_t digits, std::int32_t periodSeconds, TotpAlgorithm algorithm, std::u16string notes)
    : name_(std::move(name)),
      issuer_(std::move(issuer)),
      accountName_(std::move(accountName)),
      secretBytes_(secretBytes ? std::move(secretBytes) : MakeSecret({})),
      digits_(digits),
      periodSeconds_(periodSeconds),
      algorithm_(algorithm),
      notes_(std::move(notes)) {}

TotpEntry TotpEntry::With(const Changes& changes) const {
  return TotpEntry(changes.Name.value_or(name_), changes.Issuer.value_or(issuer_),
                   changes.AccountName.value_or(accountName_),
                   changes.SecretBytes ? changes.SecretBytes : secretBytes_, changes.Digits.value_or(digits_),
                   changes.PeriodSeconds.value_or(periodSeconds_), changes.Algorithm.value_or(algorithm_),
                   changes.Notes.value_or(notes_));
}

std::u16string TotpEntry::Code(std::int64_t unixSeconds) const {
  if (!preparedKey_ || preparedKey_->Wiped())
    preparedKey_ = std::make_shared<Totp::PreparedKey>(secretBytes_->view(), algorithm_);
  return preparedKey_->Code(unixSeconds, digits_, periodSeconds_);
}

void TotpEntry::WipePreparedKey() const noexcept {
  if (preparedKey_) preparedKey_->Wipe();
  preparedKey_.reset();
}

SecretBuffer MakeSecret(Vorlane::SecureBytes bytes) { return std::make_shared<Vorlane::SecureBytes>(std::move(bytes)); }
