/*
 * Tests how a typed path is turned into an absolute one. Surrounding white space, including
 * ideographic and no-break spaces, and outer quotes are stripped. A relative path is resolved
 * against the working folder and "." and ".." parts are folded. A leading "~" expands to HOME, or
 * to the user-database home when HOME is unset or empty. Text that is blank after trimming gives
 * no value, and a path no file can have throws IoError.
 */
#include "platform/TypedPath.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/Errors.h"
#include "support/ScopedEnvironment.h"
#include "support/TempFolder.h"

namespace {

using TestSupport::TempFolder;
using TestSupport::WorkingFolder;

TEST(TypedPathTest, TrimsUnquotesAndResolvesAgainstWorkingFolder) {
  TempFolder folder;
  // Relative cases expect `base` as their prefix, so the temp folder must be the working folder
  // while the cases run.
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
    // An empty expectation means the typed text is blank after trimming. For example, " \" \" "
    // leaves a lone space between the quotes, which still counts as blank and gives no value.
    if (c.expected.empty()) {
      EXPECT_FALSE(result.has_value());
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(*result, c.expected);
    }
  }
}

TEST(TypedPathTest, TildeAloneOrBeforeASlashIsTheHomeFolder) {
  TempFolder folder;
  WorkingFolder cwd(folder.Native());
  const std::u16string base = folder.Path();
  // HOME is fixed so that the expected paths do not depend on the environment the tests run in.
  TestSupport::ScopedEnvironment home("HOME", "/home/tester");
  const std::pair<const char16_t*, std::u16string> cases[] = {
      {u"~", u"/home/tester"},
      {u" \"~/my vaults\" ", u"/home/tester/my vaults"},
      {u"~/a/../b.vault", u"/home/tester/b.vault"},
      // Only a leading "~" followed by nothing or a slash: no other user's
      // home, and a tilde elsewhere is an ordinary character.
      {u"~other/x", base + u"/~other/x"},
      {u"~.vault", base + u"/~.vault"},
      {u"a/~/x", base + u"/a/~/x"},
  };
  for (const auto& [typed, expected] : cases) {
    SCOPED_TRACE(Vorlane::Utf16ToUtf8(typed));
    EXPECT_EQ(Vorlane::NormalizeTypedPath(typed), expected);
  }
}

TEST(TypedPathTest, TildeWithoutHomeIsTheUsersHomeFromTheUserDatabase) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  const std::u16string expected = Vorlane::Utf8ToUtf16(user->pw_dir) + u"/k.key";
  // Both an unset HOME (empty optional) and a HOME set to "" must fall back to the passwd entry.
  for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
    TestSupport::ScopedEnvironment home("HOME", value);
    EXPECT_EQ(Vorlane::MakeAbsolutePath(u"~/k.key"), expected);
  }
}

TEST(TypedPathTest, TrimKeepsInnerTextForTheCallersBlankCheck) {
  EXPECT_EQ(Vorlane::TrimTypedPath(u" \"k.key\" "), u"k.key");
  // The space inside the quotes survives, because the blank check belongs to the caller, not to
  // the trim.
  EXPECT_EQ(Vorlane::TrimTypedPath(u" \" \" "), u" ");
  EXPECT_EQ(Vorlane::TrimTypedPath(u"\"\""), u"");
}

TEST(TypedPathTest, PathsNoFileCanHaveAreRefused) {
  EXPECT_THROW(Vorlane::MakeAbsolutePath(u""), Vorlane::IoError);
  // The length 4 keeps the embedded NUL that the literal alone would cut short, and no file path
  // can contain a NUL.
  EXPECT_THROW(Vorlane::NormalizeTypedPath(std::u16string(u"/a\0b", 4)), Vorlane::IoError);
}

}  // namespace
