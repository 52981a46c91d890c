/*
 * Exercises ParseJson and JsonValue: the kinds and member order of a parsed tree, lookups by exact
 * name, integer reads, raw text kept byte for byte, and how long a parsed document lives.
 * kStrictJson refuses the comments and trailing commas that kLenientJson allows. Going past the
 * value count or the nesting depth, or malformed text, raises JsonError, whose message names the
 * line and byte where reading stopped.
 */
#include "aegis/Json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/Utf16.h"

using Program::JsonError;
using Program::JsonKind;
using Program::JsonValue;
using Program::kLenientJson;
using Program::kStrictJson;
using Program::ParseJson;

namespace {

// Escapes decode into UTF-8, with the surrogate pair becoming one character, and members keep the
// order they were written in.
TEST(JsonTest, KindsStringsAndMemberOrder) {
  const JsonValue root = ParseJson(
      R"({"s": "a\"b\\c\/d\u00e9\ud83d\ude00\n", "t": true, "f": false, "z": null, "n": -12, "a": [1, "x", {}], "o": {}})",
      kStrictJson);
  ASSERT_TRUE(root.IsObject());
  ASSERT_EQ(root.Members().size(), 7u);
  const char* names[] = {"s", "t", "f", "z", "n", "a", "o"};
  const JsonKind kinds[] = {JsonKind::String, JsonKind::True,  JsonKind::False, JsonKind::Null,
                            JsonKind::Number, JsonKind::Array, JsonKind::Object};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(root.Members()[i].name, names[i]);
    EXPECT_EQ(root.Members()[i].value.Kind(), kinds[i]) << names[i];
  }
  EXPECT_EQ(Vorlane::Utf8ToUtf16(root.Find("s")->StringUtf8()), u"a\"b\\c/d\u00e9\U0001F600\n");
  EXPECT_EQ(root.Find("a")->Elements().size(), 3u);
  EXPECT_EQ(root.Find("S"), nullptr) << "names are matched with their letter case";
  EXPECT_EQ(root.Find("a")->Find("x"), nullptr) << "an array has no members";
}

TEST(JsonTest, LastDuplicateNameWins) {
  // Find returns the last 'db', which is an object; 'Db' is a separate member because names differ
  // in letter case.
  const JsonValue root = ParseJson(R"({"db": 1, "x": 2, "db": {"v": 3}, "Db": 4})", kStrictJson);
  ASSERT_NE(root.Find("db"), nullptr);
  EXPECT_TRUE(root.Find("db")->IsObject());
  EXPECT_EQ(root.Members().size(), 4u) << "duplicates are kept in order";
}

TEST(JsonTest, CommentsAndTrailingCommasOnlyWhenAllowed) {
  const std::string text = "// backup\n{ /* a */ \"a\": [1, 2,], \"b\": {\"c\": 1,}, }\n/* end */";
  const JsonValue root = ParseJson(text, kLenientJson);
  EXPECT_EQ(root.Find("a")->Elements().size(), 2u);
  EXPECT_EQ(root.Find("b")->Members().size(), 1u);
  EXPECT_THROW(ParseJson(text, kStrictJson), JsonError);
  // The first option allows comments and the second allows trailing commas: with comments alone, a
  // trailing comma is refused while a line comment after the root is read.
  EXPECT_THROW(ParseJson("[1,]", Program::JsonReaderOptions{true, false}), JsonError);
  EXPECT_THROW(ParseJson("[1]//x", Program::JsonReaderOptions{false, true}), JsonError);
  EXPECT_NO_THROW(ParseJson("[1]//x", Program::JsonReaderOptions{true, false}));
}

TEST(JsonTest, IntegersOnlyWhenWrittenAsIntegers) {
  struct Case {
    const char* text;
    bool isInt;
    std::int32_t value;
  };
  // Only integer literals inside the int32 range read as integers, and '-0' gives 0. Numbers past
  // the range, fractions such as 8.0 and exponents do not read as integers. RawText keeps each one
  // as written.
  const Case cases[] = {
      {"8", true, 8},         {"-0", true, 0},           {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"-2147483649", false, 0},
      {"8.0", false, 0},      {"1e2", false, 0},         {"1E2", false, 0},
      {"0.5", false, 0},      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const JsonValue value = ParseJson(c.text, kStrictJson);
    ASSERT_TRUE(value.IsNumber());
    std::int32_t got = 12345;
    EXPECT_EQ(value.TryGetInt32(got), c.isInt);
    if (c.isInt) {
      EXPECT_EQ(got, c.value);
    }
    EXPECT_EQ(value.RawText(), c.text);
  }
  std::int32_t got = 0;
  EXPECT_FALSE(ParseJson(R"("8")", kStrictJson).TryGetInt32(got)) << "a string is not a number";
}

TEST(JsonTest, RawTextIsExactlyAsWritten) {
  // The object 'o' spans a CRLF, a block comment and a line comment, and 't' holds trailing
  // commas. Each value's RawText is its exact span, and the root's is the whole text.
  const std::string text =
      "{\"n\": 1.50, \"o\": {\r\n  \"k\": [1 , 2] /* inner */,\n  \"s\": \"\\u0041\" // tail\n}, \"e\": [], "
      "\"t\": [ {\"x\":1,}, ], \"str\": \"q\\\"\\\\\"}";
  const JsonValue root = ParseJson(text, kLenientJson);
  EXPECT_EQ(root.Find("n")->RawText(), "1.50");
  EXPECT_EQ(root.Find("o")->RawText(), "{\r\n  \"k\": [1 , 2] /* inner */,\n  \"s\": \"\\u0041\" // tail\n}");
  EXPECT_EQ(root.Find("o")->Find("k")->RawText(), "[1 , 2]");
  EXPECT_EQ(root.Find("e")->RawText(), "[]");
  EXPECT_EQ(root.Find("t")->RawText(), "[ {\"x\":1,}, ]");
  EXPECT_EQ(root.Find("t")->Elements()[0].RawText(), "{\"x\":1,}");
  EXPECT_EQ(root.Find("str")->RawText(), "\"q\\\"\\\\\"");
  EXPECT_EQ(root.RawText(), text);
}

TEST(JsonTest, TreeOutlivesWipedSource) {
  std::string text = R"({"db": {"entries": [{"secret": "ABC", "digits": 6}]}, "n": 3.25})";
  JsonValue db;
  {
    const JsonValue root = ParseJson(text, kStrictJson);
    db = *root.Find("db");  // a copy of the subtree outlives the document
  }
  // Zeroing the source after parsing leaves the copied subtree readable, so the tree does not read
  // from the caller's string.
  std::fill(text.begin(), text.end(), '\0');
  const JsonValue& entry = db.Find("entries")->Elements().at(0);
  EXPECT_EQ(entry.Find("secret")->StringUtf8(), "ABC");
  EXPECT_EQ(entry.Find("digits")->RawText(), "6");
  EXPECT_EQ(db.RawText(), R"({"entries": [{"secret": "ABC", "digits": 6}]})");
}

TEST(JsonTest, DocumentLastsWhileAnyHolderDoes) {
  JsonValue root = ParseJson(R"({"a": [1, {"b": "x"}]})", kStrictJson);
  JsonValue moved = std::move(root);
  EXPECT_TRUE(root.IsNull());  // NOLINT(bugprone-use-after-move): a moved root holds nothing
  JsonValue a = *moved.Find("a");
  JsonValue b = a.Elements().at(1);
  JsonValue last = b;
  moved = JsonValue();
  a = std::move(b);
  EXPECT_EQ(a.RawText(), R"({"b": "x"})");
  a = JsonValue();
  // Copies and moves share one document, which lasts until its last holder lets go: 'last' still
  // reads 'x' after root, moved, a and b have all released theirs.
  EXPECT_EQ(last.Find("b")->StringUtf8(), "x");
  const JsonValue& same = last;
  last = same;  // a value assigned to itself stays whole
  EXPECT_EQ(last.RawText(), R"({"b": "x"})");
}

TEST(JsonTest, ByteOrderMarkIsSkipped) {
  // The three leading bytes, a UTF-8 byte order mark, are skipped before the root.
  const JsonValue root = ParseJson("\xEF\xBB\xBF{\"a\": [1]}", kStrictJson);
  EXPECT_EQ(root.Find("a")->RawText(), "[1]");
}

TEST(JsonTest, StringsWithAndWithoutEscapesReadTheSame) {
  struct Case {
    std::string json;     // one string, written as JSON
    std::string decoded;  // its text
  };
  const Case cases[] = {
      {R"("")", ""},
      {R"("plain")", "plain"},
      {"\"caf\xC3\xA9 \xF0\x9F\x94\x91\"", "caf\xC3\xA9 \xF0\x9F\x94\x91"},
      {R"("\\")", "\\"},
      {R"("a\\")", "a\\"},
      {R"("\"")", "\""},
      {R"("\\\"x")", "\\\"x"},
      {R"("\u0041B")", "AB"},
      {R"("x\n")", "x\n"},
      {R"("\ud83d\udd11")", "\xF0\x9F\x94\x91"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // As a root, an element after a comment, and a member's name and value.
    const JsonValue root = ParseJson(c.json, kStrictJson);
    EXPECT_EQ(root.StringUtf8(), c.decoded);
    EXPECT_EQ(root.RawText(), c.json);
    // The comment holds a quote, so a comment must not be taken as the start of a string before
    // the element.
    const JsonValue array = ParseJson("[1,/*\"*/" + c.json + "]", kLenientJson);
    EXPECT_EQ(array.Elements().at(1).StringUtf8(), c.decoded);
    EXPECT_EQ(array.Elements().at(1).RawText(), c.json);
    const JsonValue object = ParseJson("{" + c.json + ":" + c.json + "}", kStrictJson);
    ASSERT_EQ(object.Members().size(), 1u);
    // A member's name is stored decoded, while its value's RawText keeps the escapes.
    EXPECT_EQ(object.Members()[0].name, c.decoded);
    EXPECT_EQ(object.Members()[0].value.RawText(), c.json);
  }
}

TEST(JsonTest, TreesLargerThanTheirSourceAreWhole) {
  // Short values make a tree many times the size of its text.
  std::string text = "[";
  // Elements cycle by i % 3 through a number, an object with one escaped name and an escaped
  // string. So element 299997 is '1', element 299998 is the object whose name decodes to 'a', and
  // element 299999 is a newline; 'end' makes 300001 elements.
  for (int i = 0; i < 300000; ++i) text += i % 3 == 0 ? "1," : i % 3 == 1 ? "{\"\\u0061\":[]}," : "\"\\n\",";
  text += "\"end\"]";
  const JsonValue root = ParseJson(text, kStrictJson);
  const auto elements = root.Elements();
  ASSERT_EQ(elements.size(), 300001u);
  EXPECT_EQ(elements[299997].RawText(), "1");
  EXPECT_EQ(elements[299998].Members().at(0).name, "a");
  EXPECT_EQ(elements[299999].StringUtf8(), "\n");
  EXPECT_EQ(elements[300000].StringUtf8(), "end");
}

// Every value counts, containers and the root included, as it ends; one
// more than allowed stops the reading there.
TEST(JsonTest, ValuesPastTheLimitAreRefused) {
  // Counting each value as it ends, [1,2,3,4] holds five values, so it passes at a limit of 5,
  // while one more number fails. {"a":[1],"b":{}} holds four: the number, two containers and the
  // root. [[[[]]]] holds four arrays, one past 3.
  EXPECT_EQ(kLenientJson.maxValues, Program::kMaxJsonValues);
  EXPECT_EQ(kStrictJson.maxValues, Program::kMaxJsonValues);
  struct Case {
    std::string text;
    std::uint32_t maxValues;
    std::string outcome;
  };
  const Case cases[] = {
      {"[1,2,3,4]", 5, "read"},
      {"[1,2,3,4,5]", 5, "The document holds more than 5 values, more than any backup."},
      {"{\"a\":[1],\"b\":{}}", 4, "read"},
      {"{\"a\":[1],\"b\":{},\"c\":null}", 4,
       "The document holds more than 4 values, more than any backup."},
      {"[[[[]]]]", 3, "The document holds more than 3 values, more than any backup."},
      {"\"alone\"", 1, "read"},
  };
  for (const Case& c : cases) {
    std::string outcome = "read";
    try {
      (void)ParseJson(c.text, Program::JsonReaderOptions{false, false, c.maxValues});
    } catch (const JsonError& error) {
      outcome = error.what();
      // Cuts the position suffix that starts at ' Line ' so that only the reason is compared; when
      // find returns npos, min keeps the whole text.
      outcome.erase(std::min(outcome.find(" Line "), outcome.size()));  // where RapidJSON stopped
    }
    EXPECT_EQ(outcome, c.outcome) << c.text;
  }
}

TEST(JsonTest, MalformedUtf8IsToldWhereItStands) {
  try {
    ParseJson("[\"ok\",\n \"a\xC3\x28\"]", kStrictJson);
    FAIL() << "expected an encoding error";
  } catch (const JsonError& error) {
    EXPECT_EQ(error.Message(), u"Invalid encoding in string. Line 2, byte 4.");
  }
  // Comments are skipped unread, whatever bytes they hold.
  EXPECT_EQ(ParseJson("[1] // \xFF\xFE", kLenientJson).RawText(), "[1]");
}

TEST(JsonTest, RefusesInvalidDocuments) {
  const std::string cases[] = {
      "",                       // empty
      "   ",                    // white space only
      "[01]",                   // leading zero
      "-01",                    // leading zero after the sign
      "[+1]",                   // plus sign
      "[1.]",                   // no fraction digits
      "[.5]",                   // no integer digits
      "[1e]",                   // no exponent digits
      "[NaN]", "[Infinity]",    // not JSON numbers
      R"(["\x"])",              // unknown escape
      R"(["\u12"])",            // short unicode escape
      R"(["\'"])",              // escaped apostrophe
      "[\"a\tb\"]",             // raw tab
      "[\"a\nb\"]",             // raw line feed
      std::string("[\"a\x01\"]"),  // raw control character
      R"(["\ud800"])",          // lone high surrogate
      R"(["\udc00"])",          // lone low surrogate
      R"(["\ud800\u0041"])",    // high surrogate with a non-surrogate
      R"({"\udc00": 1})",       // lone surrogate in a name
      "[\"\xED\xA0\x80\"]",     // encoded surrogate
      "[\"\xC0\xAF\"]",         // overlong UTF-8
      "[\"\xFF\"]",             // invalid UTF-8
      "[1] x",                  // trailing garbage
      "[1] [2]",                // two roots
      std::string("[1]\0", 4),  // a zero byte after the root
      std::string("[1,\0 2]", 7),
      "{\"a\" 1}",              // missing colon
      "{\"a\": 1 \"b\": 2}",    // missing comma
      "{a: 1}",                 // unquoted name
      "['a']",                  // single quotes
      "[1, 2",                  // unterminated
      "\"abc",                  // unterminated string
      "[,]",                    // comma without element
      "{,}",
      "[1,,2]",
      "tru",
      "/* unterminated comment",
      "[1e400]",                // beyond double range
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // Each text is refused even under kLenientJson.
    EXPECT_THROW(ParseJson(text, kLenientJson), JsonError);
  }
}

TEST(JsonTest, ErrorNamesLineAndByte) {
  try {
    ParseJson("{\n  \"a\": 1,\n  \"b\" 2\n}", kStrictJson);
    FAIL() << "expected a syntax error";
  } catch (const JsonError& error) {
    EXPECT_NE(error.Message().find(u"Line 3, byte 7."), std::u16string::npos) << error.what();
  }
}

TEST(JsonTest, NestingDepthIsBounded) {
  // kMaxJsonDepth nested arrays are read; one more level, or 100000 unclosed brackets, raise
  // JsonError.
  const std::string ok = std::string(Program::kMaxJsonDepth, '[') + std::string(Program::kMaxJsonDepth, ']');
  EXPECT_NO_THROW(ParseJson(ok, kStrictJson));
  const std::string deep = "[" + ok + "]";
  EXPECT_THROW(ParseJson(deep, kStrictJson), JsonError);
  const std::string veryDeep(100000, '[');
  EXPECT_THROW(ParseJson(veryDeep, kStrictJson), JsonError);
}

}  // namespace
