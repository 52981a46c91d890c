#pragma once
// A plaintext Aegis backup as the export writes it, for the benchmarks that
// read one.
#include <cstdint>
#include <string>
#include <vector>

#include "aegis/AegisExportBuilder.h"
#include "aegis/AegisImportEntries.h"
#include "crypto/Random.h"

namespace Bench {

// `count` entries, each with a random 20-byte secret.
inline Vorlane::SecureBytes MakePlaintextBackup(std::int64_t count) {
  std::vector<Program::TotpEntry> entries;
  entries.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    Vorlane::SecureBytes secret(20);
    Vorlane::RandomBytes(std::span<std::uint8_t>(secret.data(), secret.size()));
    const std::u16string n = u"Account " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    entries.emplace_back(n, u"Issuer", u"me@example.com", Program::MakeSecret(std::move(secret)), 6, 30,
                         Program::TotpAlgorithm::Sha1, u"");
  }
  const Vorlane::SecureBytes database = Program::BuildAegisVaultContent(entries);
  Program::ZeroSecrets(entries);
  return Program::BuildPlaintextAegisExport(database.view());
}

}  // namespace Bench
