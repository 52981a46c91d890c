#include "platform/TypedPath.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "support/TempFolder.h"

namespace {

using TestSupport::TempFolder;
using TestSupport::WorkingFolder;

TEST(TypedPathTest, TrimsUnquotesAndResolvesAgainstWorkingFolder) {
  TempFolder folder;
  WorkingFolder cwd(folder.Native());
  const std::u16string base = folder.Path();
  struct Case {
    const char16_t* typed;
    std::u16string expected;  // empty: blank
  };
  const Case cases[] = {
      {u"/abs/a.vault", u"/abs/a.vault"},
      {u"  /abs/a.vault\t", u"/abs/a.vault"},
      {u"\"/my folder/a b.vault\"", u"/my folder/a b.vault"},
      // White space inside the quotes stays; outside them it goes.
      {u"  \" /x/y \"  ", base + u"/ /x/y "},
      {u"\"\"\"/q.vault\"\"", u"/q.vault"},
      {u"\"/half-quoted.vault", u"/half-quoted.vault"},
      {u"rel/a.vault", base + u"/rel/a.vault"},
      {u"./a/../b.vault", base + u"/b.vault"},
      {u"name \"with\" quotes", base + u"/name \"with\" quotes"},
      {u"\u3000/ideographic-space.vault\u00A0", u"/ideographic-space.vault"},
      {u"", u""},
      {u"   ", u""},
      {u"\"\"", u""},
      {u"\"\"\"\"\"", u""},
      {u" \" \" ", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(c.typed));
    const auto result = Vorlane::NormalizeTypedPath(c.typed);
    if (c.expected.empty()) {
      EXPECT_FALSE(result.has_value());
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(*result, c.expected);
    }
  }
}

TEST(TypedPathTest, TrimKeepsInnerTextForTheCallersBlankCheck) {
  EXPECT_EQ(Vorlane::TrimTypedPath(u" \"k.key\" "), u"k.key");
  EXPECT_EQ(Vorlane::TrimTypedPath(u" \" \" "), u" ");
  EXPECT_EQ(Vorlane::TrimTypedPath(u"\"\""), u"");
}

TEST(TypedPathTest, PathsNoFileCanHaveAreRefused) {
  EXPECT_THROW(Vorlane::MakeAbsolutePath(u""), Vorlane::IoError);
  EXPECT_THROW(Vorlane::NormalizeTypedPath(std::u16string(u"/a\0b", 4)), Vorlane::IoError);
}

}  // namespace
