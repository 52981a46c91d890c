#include "platform/KeyQueue.h"

#include <utility>

namespace Vorlane {

void KeyQueue::push_back(const KeyInfo& key) {
  if (count_ == cells_.size()) {
    // Unrolled into a larger ring; the old one is zeroed as it is let go.
    WipingBuffer<KeyInfo> larger(cells_.empty() ? 16 : 2 * cells_.size());
    // Padding included: a fresh block holds whatever the heap last kept there.
    larger.ZeroInPlace();
    for (std::size_t i = 0; i < count_; ++i) larger[i] = cells_[(head_ + i) % cells_.size()];
    cells_ = std::move(larger);
    head_ = 0;
  }
  cells_[(head_ + count_) % cells_.size()] = key;
  ++count_;
}

KeyInfo KeyQueue::PopFront() noexcept {
  KeyInfo& cell = cells_[head_];
  const KeyInfo key = cell;
  Cleanse(&cell, sizeof cell);
  head_ = (head_ + 1) % cells_.size();
  --count_;
  return key;
}

}  // namespace Vorlane
