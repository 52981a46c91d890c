/*
 * Converts each entry's four UTF-8 texts, back to back, into one page mapping. Each entry gets an
 * aliasing shared_ptr to its first unit plus the four lengths, and the mapping is unmapped when
 * the last entry holding a pointer into it goes.
 */
#include "vault/EntryTextArena.h"

#include <new>
#include <stdexcept>

#include "platform/PageMemory.h"
#include "platform/Utf16.h"

namespace Program {

// A mapping of its own: filled front to back in one pass, with huge pages
// where they are offered, and trimmed to what was filled.
struct EntryTextArena::Block {
  char16_t* start = nullptr;
  std::size_t bytes = 0;

  explicit Block(std::size_t units) : start(static_cast<char16_t*>(Vorlane::MapPages(units * sizeof(char16_t)))) {
    if (start == nullptr) throw std::bad_alloc();
    bytes = units * sizeof(char16_t);
    Vorlane::AdviseHugePages(start, bytes);
  }
  ~Block() { Vorlane::UnmapPages(start, bytes); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
};

TotpEntryTexts EntryTextArena::Add(const Utf8Texts& utf8) {
  std::size_t needed = 0;
  for (const auto& text : utf8) needed += text.size();
  // An entry whose texts are all empty takes no room and does not cause the block to be mapped.
  if (needed == 0) return {};
  // The check counts UTF-8 bytes against the room left, which is safe because each byte yields at
  // most one unit. For example, "é" is 2 bytes and 1 unit.
  if (needed > capacity_ - used_) throw std::logic_error("Entry texts beyond the contents read");
  // The whole capacity is mapped once, on the first text that needs room.
  if (!block_) block_ = std::make_shared<Block>(capacity_);

  char16_t* const start = block_->start + used_;
  std::array<std::uint32_t, 4> lengths{};
  std::size_t written = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const std::size_t units = Vorlane::Utf8ToUtf16Into(utf8[i], start + written);
    lengths[i] = static_cast<std::uint32_t>(units);
    written += units;
  }
  used_ += written;
  // The aliasing constructor points at this entry's texts while sharing ownership of the whole
  // block.
  return {std::shared_ptr<const char16_t>(block_, start), lengths[0], lengths[1], lengths[2], lengths[3]};
}

void EntryTextArena::Finish() noexcept {
  // After trimming, capacity_ equals used_, so a later Add with any non-empty text throws.
  if (block_) block_->bytes = Vorlane::TrimPages(block_->start, block_->bytes, used_ * sizeof(char16_t));
  capacity_ = used_;
}

}  // namespace Program
