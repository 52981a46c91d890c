#pragma once
// The one way tests make a TotpEntry: every field starts at a plain value
// and each call names the field it changes.
//
//   const TotpEntry mail = TestEntry(u"Mail").Issuer(u"Example").Period(60).Build();
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/SecureBuffer.h"
#include "totp/TotpEntry.h"

namespace TestSupport {

class TestEntry {
 public:
  explicit TestEntry(std::u16string name) : name_(std::move(name)), secret_{1, 2, 3} {}

  TestEntry& Issuer(std::u16string issuer) { return Set(issuer_, std::move(issuer)); }
  TestEntry& Account(std::u16string account) { return Set(account_, std::move(account)); }
  TestEntry& Notes(std::u16string notes) { return Set(notes_, std::move(notes)); }
  TestEntry& Secret(std::vector<std::uint8_t> secret) { return Set(secret_, std::move(secret)); }
  // The secret's bytes given as the characters of a string.
  TestEntry& SecretFromText(std::string_view bytes) {
    return Set(secret_, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  TestEntry& Digits(std::int32_t digits) { return Set(digits_, digits); }
  TestEntry& Period(std::int32_t seconds) { return Set(period_, seconds); }
  TestEntry& Algorithm(Program::TotpAlgorithm algorithm) { return Set(algorithm_, algorithm); }

  Program::TotpEntry Build() const {
    return Program::TotpEntry(name_, issuer_, account_, Program::MakeSecret(Vorlane::SecureBytes(std::span<const std::uint8_t>(secret_))),
                     digits_, period_, algorithm_, notes_);
  }

 private:
  template <class T, class V>
  TestEntry& Set(T& field, V&& value) {
    field = std::forward<V>(value);
    return *this;
  }

  std::u16string name_;
  std::u16string issuer_;
  std::u16string account_;
  std::u16string notes_;
  std::vector<std::uint8_t> secret_;  // {1, 2, 3} unless a test sets one
  std::int32_t digits_ = 6;
  std::int32_t period_ = 30;
  Program::TotpAlgorithm algorithm_ = Program::TotpAlgorithm::Sha1;
};

}  // namespace TestSupport
