/*
 * Tests the Base32 codec and the secret helpers against fixed inputs. Encode output is compared
 * with unpadded text. Decode is shown to accept padded, unpadded and lower-case text and to skip
 * spaces, dashes and trailing padding. Refused characters must raise a FormatError that names the
 * character.
 */
#include "totp/Base32.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Errors.h"
#include "platform/Utf16.h"

namespace {

// Copies into plain strings so that gtest can compare and print the results.
std::string AsString(const Vorlane::SecureBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::u16string AsText(const Vorlane::SecureChars& chars) { return std::u16string(chars.begin(), chars.end()); }

struct Vector {
  const char* plain;
  const char16_t* encoded;
};

// RFC 4648 section 10.
const Vector kRfc4648[] = {
    {"", u""},           {"f", u"MY======"},         {"fo", u"MZXQ===="},          {"foo", u"MZXW6==="},
    {"foob", u"MZXW6YQ="}, {"fooba", u"MZXW6YTB"}, {"foobar", u"MZXW6YTBOI======"},
};

std::u16string WithoutPadding(std::u16string s) {
  while (!s.empty() && s.back() == u'=') s.pop_back();
  return s;
}

TEST(Base32Test, Rfc4648VectorsBothWays) {
  for (const auto& v : kRfc4648) {
    SCOPED_TRACE(v.plain);
    const std::string plain = v.plain;
    // Encode writes no padding, so "f" must give "MY" rather than "MY======".
    EXPECT_EQ(AsText(Base32::Encode({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()})),
              WithoutPadding(v.encoded));
    EXPECT_EQ(AsString(Base32::Decode(v.encoded)), plain);
    EXPECT_EQ(AsString(Base32::Decode(WithoutPadding(v.encoded))), plain);
    EXPECT_EQ(AsString(Base32::Decode(Vorlane::ToLowerInvariant(v.encoded))), plain);
  }
}

// Secrets as long as real ones: the RFC 6238 seed, as authenticator apps
// show it, and every length up to 80 bytes back through Decode.
TEST(Base32Test, LongSecretsEncodeWhole) {
  const std::string seed = "12345678901234567890";
  EXPECT_EQ(AsText(Base32::Encode({reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()})),
            u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
  Vorlane::SecureBytes bytes;
  for (std::size_t length = 0; length <= 80; ++length) {
    SCOPED_TRACE(length);
    const Vorlane::SecureChars text = Base32::Encode(bytes.view());
    // The bit count rounded up to whole characters, with no padding: 20 bytes give (160 + 4) / 5 =
    // 32, the length of the seed's text above.
    EXPECT_EQ(text.size(), (length * 8 + 4) / 5);
    EXPECT_EQ(AsString(Base32::Decode(AsText(text))), AsString(bytes));
    // The byte is added after the checks, so the first pass covers the empty input. The value
    // wraps in a byte: length 1 adds 248.
    bytes.push_back(static_cast<std::uint8_t>(length * 157 + 91));
  }
}

TEST(Base32Test, LenientDecoding) {
  struct Case {
    std::u16string text;
    std::string bytes;  // hex-free: compare against decoding of the reference text
    const char16_t* reference;
  };
  const Case cases[] = {
      {u"", "", nullptr},
      {u"   \t ", "", nullptr},
      {u"=====", "", nullptr},
      {u"- -  --", "", nullptr},
      {u"A", "", nullptr},  // 5 bits: no byte
      {u" ab-cd ef== ", "", u"ABCDEF"},
      {u"mzxw6ytboi", "foobar", nullptr},
      {u"MZ XW-6Y TB", "fooba", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.text));
    const auto decoded = AsString(Base32::Decode(c.text));
    // Undecodable-looking bytes are checked against the decoding of clean text rather than written
    // out.
    if (c.reference != nullptr)
      EXPECT_EQ(decoded, AsString(Base32::Decode(c.reference)));
    else
      EXPECT_EQ(decoded, c.bytes);
  }
  // Two letters give one byte whatever the two leftover bits hold.
  EXPECT_EQ(Base32::Decode(u"AA").size(), 1u);
  // B is 1, so its one set bit falls in the two leftover bits and is dropped.
  EXPECT_EQ(Base32::Decode(u"AB").size(), 1u);
}

TEST(Base32Test, RefusedCharactersAreNamed) {
  // An '=' inside the text is refused, while trailing '=' decodes. The accented letter is named in
  // upper case, so text is upper-cased before the check.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"AB0C", u"0"}, {u"AB1C", u"1"}, {u"AB8C", u"8"}, {u"AB9C", u"9"},
      {u"AB=CD", u"="}, {u"AB\tCD", u"\t"}, {u"ab!c", u"!"}, {u"abé", u"\u00C9"},
  };
  for (const auto& [text, named] : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(text));
    try {
      // Reaching FAIL means Decode returned; any exception other than FormatError escapes and
      // fails the test.
      Base32::Decode(text);
      FAIL() << "accepted";
    } catch (const Vorlane::FormatError& e) {
      EXPECT_EQ(e.Message(), u"Invalid Base32 character: " + named);
    }
  }
}

TEST(Base32Test, NormalizeSecretKeepsEqualsAndOtherCharacters) {
  // Spaces and dashes are dropped and letters upper-cased, but '=' and tab stay for Decode to
  // judge.
  EXPECT_EQ(Program::NormalizeSecret(u" ab cd-ef= "), u"ABCDEF=");
  EXPECT_EQ(Program::NormalizeSecret(u"a\tb"), u"A\tB");
  EXPECT_EQ(Program::NormalizeSecret(u""), u"");
}

TEST(Base32Test, IsValidSecret) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"", false},    {u"   ", false}, {u"A", false},          {u"AB", true},
      {u"AB1", false}, {u"ab cd", true}, {u"JBSWY3DPEHPK3PXP", true}, {u"====", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(Program::IsValidSecret(text), valid) << Vorlane::Utf16ToUtf8(text);
}

}  // namespace
