/*
 * Checks the field readers over one lenient JSON object. GetJsonString turns a member of any kind
 * into text, and GetJsonInt32 accepts only integers and integer strings, returning the fallback
 * otherwise. Algorithm names are also parsed and written back.
 */
#include "aegis/JsonFieldReaders.h"

#include <gtest/gtest.h>

using Program::GetJsonInt32;
using Program::GetJsonString;
using Program::ParseAegisAlgorithm;

namespace {

// Holds a block comment and the name 'dup' twice, so it must be parsed with kLenientJson.
const char kObject[] = R"({
  "str": "x\u00e9\"y", "empty": "", "nul": null, "yes": true, "no": false,
  "int": 8, "neg": -42, "frac": 8.0, "exp": 1e2, "raw": 1.50, "big": 2147483648, "min": -2147483648,
  "obj": { "a" : [1, 2] /* kept */ }, "arr": [ "x" , 1 ],
  "sInt": "  +17 ", "sNeg": "-5", "sBad": "8.0", "sHex": "0x10", "sBig": "2147483648", "sEmpty": "",
  "dup": 1, "dup": 2
})";

// Strings come back decoded, null and missing members as empty text, and booleans as 'True' and
// 'False'. Numbers and containers come back as their raw text, comment included, and 'dup' gives
// its last value.
TEST(JsonFieldReadersTest, GetJsonStringReadsEveryKind) {
  const Program::JsonValue object = Program::ParseJson(kObject, Program::kLenientJson);
  const std::pair<const char*, std::u16string> cases[] = {
      {"str", u"x\u00e9\"y"}, {"empty", u""},  {"nul", u""},       {"missing", u""},
      {"yes", u"True"},       {"no", u"False"}, {"int", u"8"},      {"frac", u"8.0"},
      {"exp", u"1e2"},        {"raw", u"1.50"}, {"obj", u"{ \"a\" : [1, 2] /* kept */ }"},
      {"arr", u"[ \"x\" , 1 ]"}, {"dup", u"2"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(GetJsonString(object, name), expected) << name;
  EXPECT_EQ(GetJsonString(*object.Find("arr"), "x"), u"") << "an array has no properties";
}

// The fallback -1 comes back for fractions such as 8.0, exponents, values beyond int32 such as
// 2147483648, hex and empty strings, and every kind other than a number. '  +17 ' shows that a
// string may carry surrounding spaces and a plus sign.
TEST(JsonFieldReadersTest, GetJsonInt32TakesIntegersAndIntegerStringsOnly) {
  const Program::JsonValue object = Program::ParseJson(kObject, Program::kLenientJson);
  const std::pair<const char*, std::int32_t> cases[] = {
      {"int", 8},      {"neg", -42},    {"min", INT32_MIN}, {"sInt", 17},   {"sNeg", -5},   {"dup", 2},
      {"frac", -1},    {"exp", -1},     {"raw", -1},        {"big", -1},    {"sBad", -1},   {"sHex", -1},
      {"sBig", -1},    {"sEmpty", -1},  {"yes", -1},        {"no", -1},     {"nul", -1},    {"obj", -1},
      {"arr", -1},     {"str", -1},     {"missing", -1},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(GetJsonInt32(object, name, -1), expected) << name;
}

// Matching ignores case, surrounding spaces and hyphens, so 'S-H-A-5-1-2' is Sha512, while '-'
// reads as empty and, like blank text, gives Sha1. An inner space or an unknown name gives
// nullopt.
TEST(JsonFieldReadersTest, AlgorithmNamesBothWays) {
  const std::pair<std::u16string, std::optional<Program::TotpAlgorithm>> cases[] = {
      {u"SHA1", Program::TotpAlgorithm::Sha1},      {u"", Program::TotpAlgorithm::Sha1},          {u"  ", Program::TotpAlgorithm::Sha1},
      {u"sha-1", Program::TotpAlgorithm::Sha1},     {u"sha256", Program::TotpAlgorithm::Sha256},  {u"sha-256", Program::TotpAlgorithm::Sha256},
      {u" Sha512 ", Program::TotpAlgorithm::Sha512}, {u"S-H-A-5-1-2", Program::TotpAlgorithm::Sha512}, {u"MD5", std::nullopt},
      {u"SHA 256", std::nullopt},          {u"SHA3-256", std::nullopt},          {u"-", Program::TotpAlgorithm::Sha1},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseAegisAlgorithm(text), expected);
  EXPECT_EQ(Program::AegisAlgorithmName(Program::TotpAlgorithm::Sha1), u"SHA1");
  EXPECT_EQ(Program::AegisAlgorithmName(Program::TotpAlgorithm::Sha256), u"SHA256");
  EXPECT_EQ(Program::AegisAlgorithmName(Program::TotpAlgorithm::Sha512), u"SHA512");
  // An enum value outside the three named ones is written as SHA1.
  EXPECT_EQ(Program::AegisAlgorithmName(static_cast<Program::TotpAlgorithm>(7)), u"SHA1");
}

}  // namespace
