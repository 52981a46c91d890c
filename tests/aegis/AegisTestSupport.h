#pragma once
// Helpers for tests of the Aegis code: a repeatable random source, entries,
// and hand-made encrypted backups with cheap scrypt costs and any slot
// layout a test needs.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "aegis/AegisScrypt.h"
#include "aegis/TextCodecs.h"
#include "kit/Seams.h"
#include "crypto/AesGcm.h"
#include "crypto/Random.h"
#include "platform/Utf16.h"
#include "totp/Base32.h"
#include "totp/TotpEntry.h"

namespace AegisTest {

// Random bytes 00, 01, 02, ... continuing across calls.
class CountingRandom {
 public:
  CountingRandom()
      : scope_([this](std::span<std::uint8_t> out) {
          for (auto& b : out) b = next_++;
        }) {}

 private:
  std::uint8_t next_ = 0;
  Vorlane::ScopedRandomSource scope_;
};

inline std::string Ascii(std::u16string_view text) { return Vorlane::Utf16ToUtf8(text); }

inline std::string AsString(const Vorlane::SecureBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A secret's Base32 text as a plain string, for comparing in a test.
inline std::u16string Base32Text(std::span<const std::uint8_t> bytes) {
  const Vorlane::SecureChars text = Base32::Encode(bytes);
  return std::u16string(text.begin(), text.end());
}

inline std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The path of one of the real Aegis backups kept with the tests. A missing
// one stops the test with its name rather than with a puzzling parse failure.
inline std::string FixturePath(const char* name) {
  std::string path = std::string(VORLANE_AEGIS_FIXTURES_DIR) + "/" + name;
  if (!std::filesystem::is_regular_file(path)) throw std::runtime_error("missing test fixture " + path);
  return path;
}

// The fields of one password slot, as hexadecimal text a test may alter.
struct Slot {
  std::string type = "1";
  std::string n = "16", r = "1", p = "1";
  std::string salt, key, keyNonce, keyTag;
  bool withKeyParams = true;

  std::string Json() const {
    std::string json = "{\"type\": " + type + ", \"uuid\": \"x\", \"key\": \"" + key + "\", ";
    if (withKeyParams) json += "\"key_params\": {\"nonce\": \"" + keyNonce + "\", \"tag\": \"" + keyTag + "\"}, ";
    return json + "\"n\": " + n + ", \"r\": " + r + ", \"p\": " + p + ", \"salt\": \"" + salt + "\"}";
  }
};

inline const Vorlane::SecureBytes& TestMasterKey() {
  static const Vorlane::SecureBytes key(Bytes("0123456789abcdef0123456789abcdef"));
  return key;
}

// A password slot that wraps the test master key under `password`.
inline Slot PasswordSlot(std::u16string_view password, std::int32_t n = 16, std::int32_t r = 1, std::int32_t p = 1,
                         std::uint8_t seed = 1) {
  const Vorlane::SecureBytes salt(std::vector<std::uint8_t>(32, seed));
  const Vorlane::SecureBytes nonce(std::vector<std::uint8_t>(12, static_cast<std::uint8_t>(seed + 1)));
  const Vorlane::SecureBytes passwordBytes = Vorlane::Utf16ToUtf8Secure(password);
  const Vorlane::SecureBytes key = Program::AegisScrypt(passwordBytes.view(), salt.view(), n, r, p, 32);
  const auto sealed = Vorlane::AesGcm::Encrypt(key.view(), nonce.view(), TestMasterKey().view());
  Slot slot;
  slot.n = std::to_string(n);
  slot.r = std::to_string(r);
  slot.p = std::to_string(p);
  slot.salt = Ascii(Program::HexEncode(salt.view()));
  slot.keyNonce = Ascii(Program::HexEncode(nonce.view()));
  slot.key = Ascii(Program::HexEncode(sealed.ciphertext.view()));
  slot.keyTag = Ascii(Program::HexEncode(sealed.tag.view()));
  return slot;
}

// The database under the test master key.
struct Database {
  std::string nonce, tag, payload;

  explicit Database(std::string_view text) {
    const Vorlane::SecureBytes dbNonce(std::vector<std::uint8_t>(12, 0xAB));
    const auto sealed = Vorlane::AesGcm::Encrypt(TestMasterKey().view(), dbNonce.view(), Bytes(text));
    nonce = Ascii(Program::HexEncode(dbNonce.view()));
    tag = Ascii(Program::HexEncode(sealed.tag.view()));
    payload = Ascii(Program::Base64Encode(sealed.ciphertext.view()));
  }

  std::string Params() const { return "{\"nonce\": \"" + nonce + "\", \"tag\": \"" + tag + "\"}"; }
};

inline std::string Backup(const std::vector<std::string>& slots, const std::string& params,
                          const std::string& payload) {
  std::string json = "{\"version\": 1, \"header\": {\"slots\": [";
  for (std::size_t i = 0; i < slots.size(); ++i) json += (i ? ", " : "") + slots[i];
  return json + "], \"params\": " + params + "}, \"db\": \"" + payload + "\"}";
}

}  // namespace AegisTest
