/*
 * Checks the UTF-16/UTF-8 conversions, trimming and case helpers, 32-bit integer parsing, the
 * argument error's text and the zeroing behaviour of the secure buffers. Each test feeds fixed
 * inputs to the public functions and compares the results with literal expected values.
 */
#include "platform/Utf16.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"

namespace {
using namespace Vorlane;

TEST(Utf16Test, RoundTripsAndReplacements) {
  // The four-byte UTF-8 sequence on one side matches a surrogate pair on the other, so one text
  // checks both directions, including the pair handling.
  EXPECT_EQ(Utf16ToUtf8(u"a\u00e9\U0001F600"), "a\xc3\xa9\xf0\x9f\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("a\xc3\xa9\xf0\x9f\x98\x80"), u"a\u00e9\U0001F600");
  // Unpaired surrogates encode as U+FFFD (EF BF BD).
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'x'}), "\xef\xbf\xbdx");
  // Malformed UTF-8 decodes to U+FFFD.
  EXPECT_EQ(Utf8ToUtf16("\xff"), u"\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xc3"), u"\uFFFD");
  // Three replacements, not one: the lead byte and each continuation byte count as separate faults
  // here.
  EXPECT_EQ(Utf8ToUtf16("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\uFFFD\uFFFD");            // overlong
  const char16_t pw[] = u"p\u00e4ss";
  // Only the four units before the terminating null are passed, so the null never reaches the
  // output.
  auto secure = Utf16ToUtf8Secure({pw, 4});
  EXPECT_EQ(std::string(secure.begin(), secure.end()), "p\xc3\xa4ss");
}

// The conversion into caller storage decodes exactly as Utf8ToUtf16, and
// never needs more units than the text has bytes.
TEST(Utf16Test, ConversionIntoStorageMatchesTheStringForm) {
  for (const std::string_view utf8 : {"", "plain ascii", "a\xc3\xa9\xf0\x9f\x98\x80", "\xff", "\xc3",
                                      "\xed\xa0\x80", "\xc0\xaf", "ok\xf0\x9f", "\xe6\x97\xa5\xe6\x9c\xac"}) {
    // One unit more than there are bytes, all preset to '#', so a write past utf8.size() units
    // would show in the last check.
    std::u16string out(utf8.size() + 1, u'#');
    const std::size_t units = Utf8ToUtf16Into(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()), out.data());
    EXPECT_EQ(out.substr(0, units), Utf8ToUtf16(utf8)) << utf8;
    // The unit at index utf8.size() must still be '#'; for the empty text the whole buffer is that
    // one '#'.
    EXPECT_EQ(out.substr(utf8.size()), u"#") << utf8;
  }
}

TEST(Utf16Test, TrimAndCase) {
  EXPECT_EQ(Trim(u"\u00a0\u3000 x y\t\n"), u"x y");
  EXPECT_TRUE(IsBlank(u" \u2028 "));
  EXPECT_EQ(ToUpperInvariant(u"abc\u00e9\u00df"), u"ABC\u00c9\u00df");  // sharp s has no one-unit upper case
  EXPECT_TRUE(EqualsIgnoreCase(u"Totp.Vault", u"TOTP.vault"));
}

TEST(Utf16Test, ParseInt32) {
  std::int32_t v = 0;
  EXPECT_TRUE(TryParseInt32(u"  -12 ", v));
  EXPECT_EQ(v, -12);
  EXPECT_TRUE(TryParseInt32(u"+7", v));
  EXPECT_EQ(v, 7);
  EXPECT_TRUE(TryParseInt32(u"-2147483648", v));
  EXPECT_EQ(v, INT32_MIN);
  // One past INT32_MAX fails while its negative, INT32_MIN, parses: the negative range reaches one
  // further.
  EXPECT_FALSE(TryParseInt32(u"2147483648", v));
  EXPECT_FALSE(TryParseInt32(u"1 2", v));
  EXPECT_FALSE(TryParseInt32(u"", v));
  EXPECT_FALSE(TryParseInt32(u"-", v));
  EXPECT_FALSE(TryParseInt32(u"0x10", v));
}

TEST(ErrorsTest, ArgumentErrorText) {
  ArgumentError e(u"Password cannot be empty.", u"password");
  EXPECT_EQ(e.Message(), u"Password cannot be empty. (Parameter 'password')");
  EXPECT_STREQ(e.what(), "Password cannot be empty. (Parameter 'password')");
}

TEST(SecureBufferTest, WipeAndPopBackZero) {
  SecureChars chars{u'a', u'b'};
  char16_t* p = chars.data();
  chars.pop_back();
  // p still points into the same storage after pop_back, and the removed unit must read zero
  // there.
  EXPECT_EQ(p[1], u'\0');
  SecureBytes bytes{1, 2, 3};
  // ZeroInPlace keeps the size and clears the bytes; only Wipe empties the buffer.
  bytes.ZeroInPlace();
  EXPECT_EQ(bytes.size(), 3u);
  EXPECT_TRUE(bytes.IsAllZero());
  bytes.Wipe();
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
