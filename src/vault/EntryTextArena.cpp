#include "vault/EntryTextArena.h"

#include <algorithm>

#include "platform/Utf16.h"

namespace Program {
namespace {

// Big enough that a vault of 100,000 entries needs a few hundred blocks,
// small enough to come from the heap rather than a mapping of its own.
constexpr std::size_t kBlockUnits = 32 * 1024;

}  // namespace

TotpEntryTexts EntryTextArena::Add(const Utf8Texts& utf8, std::size_t bytesLeft) {
  // A UTF-8 text never needs more UTF-16 units than it has bytes.
  std::size_t needed = 0;
  for (const auto& text : utf8) needed += text.size();
  if (needed == 0) return {};
  if (capacity_ - used_ < needed) {
    capacity_ = std::max(needed, std::min(kBlockUnits, needed + bytesLeft));
    block_ = std::make_shared_for_overwrite<char16_t[]>(capacity_);
    used_ = 0;
  }
  char16_t* const start = block_.get() + used_;
  std::array<std::uint32_t, 4> lengths{};
  std::size_t written = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const std::size_t units = Vorlane::Utf8ToUtf16Into(utf8[i], start + written);
    lengths[i] = static_cast<std::uint32_t>(units);
    written += units;
  }
  used_ += written;
  return {std::shared_ptr<const char16_t>(block_, start), lengths[0], lengths[1], lengths[2], lengths[3]};
}

}  // namespace Program
