/*
 * Checks HasVorlaneSignature and HasVorlaneSignatureSafe, which judge a path by the magic "VRLN"
 * and a version byte of 2 or 3. A file shorter than five bytes, another version or other magic is
 * refused. A missing path makes the plain form throw IoError while the safe form returns false.
 * FIFOs and folders give false without blocking.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "platform/Errors.h"
#include "support/TempFolder.h"
#include "vault/VaultFile.h"
#include "vault/VaultTestSupport.h"

namespace {

using Program::HasVorlaneSignature;
using Program::HasVorlaneSignatureSafe;

TEST(VaultSignatureTest, LooksAtTheFirstFiveBytesOnly) {
  TestSupport::TempFolder dir;
  struct Case {
    const char* name;
    std::string bytes;
    bool vault;
  } cases[] = {
      {"v3", std::string("VRLN\x03", 5), true},
      {"v2 with more", std::string("VRLN\x02\xFF\xFF rest", 12), true},
      {"four bytes", "VRLN", false},
      {"empty", "", false},
      {"version 1", std::string("VRLN\x01", 5), false},
      {"version 4", std::string("VRLN\x04", 5), false},
      {"other magic", std::string("VRLX\x03", 5), false},
  };
  // Each case becomes a file named after it, and both forms must give the same answer.
  for (const Case& c : cases) {
    const std::string path = dir.Native() + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    const std::u16string path16 = Vorlane::Utf8ToUtf16(path);
    EXPECT_EQ(HasVorlaneSignature(path16), c.vault) << c.name;
    EXPECT_EQ(HasVorlaneSignatureSafe(path16), c.vault) << c.name;
  }
}

TEST(VaultSignatureTest, MissingFileRaisesAndTheSafeFormSaysNo) {
  TestSupport::TempFolder dir;
  EXPECT_THROW(HasVorlaneSignature(dir.Child(u"missing.vault")), Vorlane::IoError);
  // A missing parent folder raises too, not just a missing file.
  EXPECT_THROW(HasVorlaneSignature(dir.Child(u"no/such/folder.vault")), Vorlane::IoError);
  EXPECT_FALSE(HasVorlaneSignatureSafe(dir.Child(u"missing.vault")));
}

TEST(VaultSignatureTest, FifosAndFoldersAreNotVaultsAndDoNotBlock) {
  TestSupport::TempFolder dir;
  const std::string fifo = dir.Native() + "/pipe.vault";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO has nobody writing to it, so a true wait would hang the test instead of returning
  // false.
  EXPECT_FALSE(HasVorlaneSignature(Vorlane::Utf8ToUtf16(fifo)));
  EXPECT_FALSE(HasVorlaneSignatureSafe(Vorlane::Utf8ToUtf16(fifo)));
  // A folder gives false from the plain form rather than an IoError.
  EXPECT_FALSE(HasVorlaneSignature(dir.Path()));
}

}  // namespace
