// Replays the Argon2 differential fuzz corpus, so every build holds both
// kernels to the reference library on the cases that once mattered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "crypto/Argon2DifferentialBody.h"

namespace {

const std::filesystem::path kCorpus =
    std::filesystem::path(VORLANE_SOURCE_DIR) / "fuzz/corpus/argon2_differential_fuzz";

TEST(Argon2DifferentialCorpusTest, EveryInputAgreesWithTheReference) {
  ASSERT_TRUE(std::filesystem::is_directory(kCorpus)) << kCorpus;
  int replayed = 0;
  for (const auto& file : std::filesystem::directory_iterator(kCorpus)) {
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Argon2Differential::RunInput(bytes), "") << file.path().filename();
    ++replayed;
  }
  EXPECT_GE(replayed, 8);
}

}  // namespace
