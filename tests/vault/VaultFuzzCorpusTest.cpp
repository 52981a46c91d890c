// Replays the vault fuzz corpus through the same calls the fuzz target
// makes, so every build checks the inputs that once mattered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "vault/EncryptionEngine.h"
#include "vault/VaultContents.h"
#include "vault/VaultFuzzBody.h"

namespace {

const std::filesystem::path kCorpus = std::filesystem::path(VORLANE_SOURCE_DIR) / "fuzz/corpus/vault_file_fuzz";

// Runs one input; any exception that is not one of the program's errors escapes.
void Replay(std::span<const std::uint8_t> input) { VaultFuzz::RunInput(input); }

TEST(VaultFuzzCorpusTest, EveryInputIsAcceptedOrRefusedCleanly) {
  ASSERT_TRUE(std::filesystem::is_directory(kCorpus)) << kCorpus;
  int replayed = 0;
  for (const auto& file : std::filesystem::directory_iterator(kCorpus)) {
    std::ifstream in(file.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(file.path().filename().string());
    EXPECT_NO_THROW(Replay(bytes));
    ++replayed;
  }
  EXPECT_GE(replayed, 5);
}

TEST(VaultFuzzCorpusTest, CorpusCoversBothParsers) {
  // The valid samples must get past the first checks, or the corpus guides nothing.
  auto read = [](const char* name) {
    std::ifstream in(kCorpus / name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  EXPECT_TRUE(EncryptionEngine::RequiresKeyfile(read("header-v3-keyfile")));
  EXPECT_EQ(EncryptionEngine::ParseHeader(read("header-v2"), {}).Version, 2);
  for (const char* name : {"contents-schema8", "contents-schema1", "contents-schema5"}) {
    EXPECT_NO_THROW((void)Program::ReadVaultContents(read(name), u"/fuzz/work.vault")) << name;
  }
}

}  // namespace
