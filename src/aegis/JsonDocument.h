#pragma once
// Where a parsed JSON document keeps its tree: the source copy, the nodes
// and the texts it decodes, in memory it owns. Only the reader and the
// values it makes look inside.
#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "platform/PageMemory.h"
#include "platform/SecureBuffer.h"

namespace Program {

// Memory that a document's tree fills front to back: blocks of reserved
// address space, so only what is used is ever touched. The first block is
// sized from the source, which a large backup's tree comes close to; a large
// block is asked for in huge pages where the kernel offers them, to fault in
// few pages.
class JsonArena {
 public:
  // `wipe`: zero what was used before the memory goes back.
  JsonArena(std::size_t firstBlock, bool wipe) noexcept : firstBlock_(firstBlock), wipe_(wipe) {}
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;
  ~JsonArena() {
    for (const Block& block : blocks_) {
      if (wipe_) Vorlane::Cleanse(block.data, block.used);
      Vorlane::UnmapPages(block.data, block.size);
    }
  }

  // Room for `count` objects of type T, suitably aligned.
  template <class T>
  T* Allocate(std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    if (!blocks_.empty()) {
      Block& block = blocks_.back();
      const std::size_t offset = (block.used + alignof(T) - 1) & ~(alignof(T) - 1);
      if (bytes <= block.size - std::min(offset, block.size)) {
        block.used = offset + bytes;
        return reinterpret_cast<T*>(block.data + offset);
      }
    }
    Block& block = AddBlock(bytes);
    block.used = bytes;
    return reinterpret_cast<T*>(block.data);
  }

 private:
  struct Block {
    unsigned char* data;
    std::size_t size;
    std::size_t used;
  };

  Block& AddBlock(std::size_t bytes) {
    constexpr std::size_t kSmallest = 64 * 1024;
    const std::size_t wanted = blocks_.empty() ? firstBlock_ : blocks_.back().size * 2;
    blocks_.reserve(blocks_.size() + 1);
    // Where the system will not reserve that much ahead, only what this
    // allocation needs.
    Block block = Map(std::max({wanted, bytes, kSmallest}));
    if (block.data == nullptr) block = Map(std::max(bytes, kSmallest));
    if (block.data == nullptr) throw std::bad_alloc();
    blocks_.push_back(block);
    return blocks_.back();
  }

  static Block Map(std::size_t size) {
    const bool huge = size >= 4 * Vorlane::kHugePageBytes;
    if (huge) size = Vorlane::RoundUpToHugePages(size);
    void* data = Vorlane::MapPages(size);
    if (data == nullptr) return Block{nullptr, 0, 0};
    if (huge) Vorlane::AdviseHugePages(data, size);  // a hint: plain pages serve as well
    return Block{static_cast<unsigned char*>(data), size, 0};
  }

  std::size_t firstBlock_;
  bool wipe_;
  std::vector<Block> blocks_;
};

// One parsed document: the private copy of its source, the nodes of its
// tree, and the texts it decodes (strings with escapes). The source and the
// texts are zeroed before their memory goes back; the nodes hold only kinds,
// counts and places, in memory of their own that is not.
class JsonDocument {
 public:
  explicit JsonDocument(Vorlane::SecureBytes&& source) noexcept
      : source_(std::move(source)), nodes_(source_.size() * 2, false), texts_(source_.size(), true) {}

  const Vorlane::SecureBytes& Source() const noexcept { return source_; }
  // Decoded texts never add up to more than the source holds.
  JsonArena& Texts() noexcept { return texts_; }
  JsonArena& Nodes() noexcept { return nodes_; }

  // Values outside the document that keep it alive.
  std::size_t references = 0;

 private:
  Vorlane::SecureBytes source_;
  JsonArena nodes_;
  JsonArena texts_;
};

}  // namespace Program
