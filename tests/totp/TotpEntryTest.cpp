/*
 * Checks that copying an entry through With shares its secret buffer unless a new secret is
 * passed, so zeroing one holder's buffer reaches every copy that shares it and no copy that got
 * its own.
 */
#include "totp/TotpEntry.h"

#include <gtest/gtest.h>

#include "support/EntryBuilder.h"
#include "totp/Totp.h"

namespace {

Program::TotpEntry MakeEntry() { return TestSupport::TestEntry(u"Mail").Secret({1, 2, 3, 4, 5}).Build(); }

TEST(TotpEntryTest, CopyThatKeepsTheSecretSharesTheBuffer) {
  Program::TotpEntry original = MakeEntry();
  Program::TotpEntry renamed = original.With({.Name = u"Work"});
  EXPECT_EQ(renamed.Name(), u"Work");
  EXPECT_EQ(renamed.SecretBytes().get(), original.SecretBytes().get());
  EXPECT_EQ(renamed.Issuer(), u"");
  EXPECT_EQ(renamed.Digits(), 6);
  // Zeroing works in place: the shared buffer keeps its five bytes, now all zero.
  original.SecretBytes()->ZeroInPlace();
  EXPECT_TRUE(renamed.SecretBytes()->IsAllZero());
  EXPECT_EQ(renamed.SecretBytes()->size(), 5u);
}

TEST(TotpEntryTest, CopyWithNewSecretHoldsTheNewBuffer) {
  Program::TotpEntry original = MakeEntry();
  Program::TotpEntry changed = original.With({.SecretBytes = Program::MakeSecret(Vorlane::SecureBytes{9, 9})});
  original.SecretBytes()->ZeroInPlace();
  EXPECT_EQ((*changed.SecretBytes())[0], 9);
  EXPECT_NO_THROW(Totp::Generate(changed.SecretBytes()->view(), 0, 6, 30, changed.Algorithm()));
}

}  // namespace
