// Replays the corpus of the Aegis fuzz target, so inputs that once found a
// fault keep being checked by the normal test run.
#include <gtest/gtest.h>

#include <filesystem>

#include "AegisFuzzBody.h"
#include "AegisTestSupport.h"

namespace {

TEST(AegisFuzzCorpusTest, ReplaysEveryInput) {
  const std::filesystem::path corpus =
      std::filesystem::path(VORLANE_SOURCE_DIR) / "fuzz" / "corpus" / "aegis_backup_fuzz";
  ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
  std::size_t count = 0;
  for (const auto& file : std::filesystem::directory_iterator(corpus)) {
    SCOPED_TRACE(file.path().string());
    const std::string bytes = AegisTest::ReadFile(file.path().string());
    AegisFuzz::RunInput(AegisTest::Bytes(bytes));
    ++count;
  }
  EXPECT_GT(count, 0u);
}

}  // namespace
