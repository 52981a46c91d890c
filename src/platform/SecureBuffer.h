#pragma once
// Storage for secrets: passwords, keys, digests, decoded secrets and file
// images. Every allocation is zeroed before it goes back to the heap, so a
// growing buffer leaves no stale copy behind, and Wipe() zeroes on demand.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Vorlane {

// Zeroes memory in a way the optimiser may not remove.
void Cleanse(void* p, std::size_t n) noexcept;

template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    Cleanse(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

template <class T>
class WipingBuffer {
 public:
  using value_type = T;
  WipingBuffer() = default;
  explicit WipingBuffer(std::size_t size) : items_(size) {}
  WipingBuffer(const T* data, std::size_t size) : items_(data, data + size) {}
  explicit WipingBuffer(std::span<const T> items) : items_(items.begin(), items.end()) {}
  WipingBuffer(std::initializer_list<T> items) : items_(items) {}
  ~WipingBuffer() { Wipe(); }

  // Copies of secrets are made on purpose only, through Clone().
  WipingBuffer(const WipingBuffer&) = delete;
  WipingBuffer& operator=(const WipingBuffer&) = delete;
  WipingBuffer(WipingBuffer&& other) noexcept : items_(std::move(other.items_)) {}
  WipingBuffer& operator=(WipingBuffer&& other) noexcept {
    if (this != &other) {
      Wipe();
      items_ = std::move(other.items_);
    }
    return *this;
  }

  WipingBuffer Clone() const { return WipingBuffer(data(), size()); }

  T* data() noexcept { return items_.data(); }
  const T* data() const noexcept { return items_.data(); }
  std::size_t size() const noexcept { return items_.size(); }
  bool empty() const noexcept { return items_.empty(); }
  T& operator[](std::size_t i) noexcept { return items_[i]; }
  const T& operator[](std::size_t i) const noexcept { return items_[i]; }
  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + size(); }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size(); }
  std::span<const T> view() const noexcept { return {data(), size()}; }
  std::span<T> span() noexcept { return {data(), size()}; }

  void reserve(std::size_t n) { items_.reserve(n); }
  void push_back(T value) { items_.push_back(value); }
  void append(const T* p, std::size_t n) { items_.insert(items_.end(), p, p + n); }
  void append(std::span<const T> items) { append(items.data(), items.size()); }
  // Removes the last item and zeroes the cell it occupied.
  void pop_back() noexcept {
    if (items_.empty()) return;
    Cleanse(&items_.back(), sizeof(T));
    items_.pop_back();
  }
  void resize(std::size_t n) {
    if (n < items_.size()) Cleanse(items_.data() + n, (items_.size() - n) * sizeof(T));
    items_.resize(n);
  }

  // Sets every item to zero and keeps the size: the buffer stays the same
  // object, so every holder of a shared buffer sees the zeros.
  void ZeroInPlace() noexcept {
    if (!items_.empty()) Cleanse(items_.data(), items_.size() * sizeof(T));
  }
  // Zeroes everything and leaves the buffer empty.
  void Wipe() noexcept {
    ZeroInPlace();
    items_.clear();
  }
  bool IsAllZero() const noexcept {
    for (const T& item : items_)
      if (item != T{}) return false;
    return true;
  }

 private:
  std::vector<T, WipingAllocator<T>> items_;
};

using SecureBytes = WipingBuffer<std::uint8_t>;
using SecureChars = WipingBuffer<char16_t>;

// Text built by appending, such as the bytes sent to the terminal, which
// may show a secret being typed: every block it outgrows or leaves is
// zeroed. Only text longer than the string's own inline room is on the heap.
using WipingString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

}  // namespace Vorlane
