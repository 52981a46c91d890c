#include "crypto/Argon2Lanes.h"

#include <barrier>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "crypto/Blake2b.h"
#include "crypto/KeyArena.h"
#include "platform/SecureBuffer.h"
#include "crypto/StackScrub.h"

namespace Vorlane {
namespace {

// Holds the lane threads until every one of them exists: a thread the
// system refuses leaves the others to go home without touching the memory.
class StartGate {
 public:
  void Open(bool go) {
    {
      std::lock_guard lock(mutex_);
      state_ = go ? State::Go : State::Abandon;
    }
    changed_.notify_all();
  }
  bool WaitForGo() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ != State::Waiting; });
    return state_ == State::Go;
  }

 private:
  enum class State { Waiting, Go, Abandon };
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Waiting;
};

struct LaneWork {
  KeyArena& Area;
  Argon2Block* Memory;
  const Argon2Geometry& Geometry;
  const std::uint8_t (&H0)[64];
  Argon2Compress Compress;
  std::barrier<>& SliceDone;
  Argon2Block* LastBlocks;  // one per lane
};

void FirstBlock(const LaneWork& fill, std::uint32_t lane, std::uint32_t column) {
  std::uint8_t suffix[8];
  for (int i = 0; i < 4; ++i) {
    suffix[i] = static_cast<std::uint8_t>(column >> (8 * i));
    suffix[4 + i] = static_cast<std::uint8_t>(lane >> (8 * i));
  }
  const std::span<const std::uint8_t> parts[] = {fill.H0, suffix};
  Argon2Block& block = fill.Memory[std::uint64_t{lane} * fill.Geometry.LaneLength + column];
  Blake2bLong(std::span(reinterpret_cast<std::uint8_t*>(block.Words), sizeof block.Words), parts);
}

// Every thread waits for the others at the end of each slice, since the next
// slice may refer to any lane's finished segments. After the last one, each
// keeps its lane's last block for the caller and zeroes its lane: the lanes
// zero the area in parallel.
__attribute__((noinline)) void RunLane(const LaneWork& fill, std::uint32_t lane) {
  const Argon2Geometry& geometry = fill.Geometry;
  FirstBlock(fill, lane, 0);
  FirstBlock(fill, lane, 1);
  for (std::uint32_t pass = 0; pass < geometry.Passes; ++pass) {
    for (std::uint32_t slice = 0; slice < kArgon2Slices; ++slice) {
      FillArgon2Segment(fill.Memory, geometry, pass, slice, lane, fill.Compress);
      if (geometry.Lanes > 1) fill.SliceDone.arrive_and_wait();
    }
  }
  const std::size_t laneBytes = std::size_t{geometry.LaneLength} * sizeof(Argon2Block);
  const Argon2Block* laneStart = fill.Memory + std::uint64_t{lane} * geometry.LaneLength;
  std::memcpy(&fill.LastBlocks[lane], laneStart + geometry.LaneLength - 1, sizeof(Argon2Block));
  fill.Area.ZeroPart(std::size_t{lane} * laneBytes, laneBytes);
}

void LaneThread(const LaneWork& fill, std::uint32_t lane, StartGate& gate) {
  if (!gate.WaitForGo()) return;
  RunLane(fill, lane);
  ScrubStackBelow();
}

// Everything that allocates (the lanes' last blocks, the barrier, the
// threads) happens here, inside the caller's guard, while the area is held.
Argon2Status FillMapped(KeyArena& area, const Argon2Geometry& geometry, const std::uint8_t (&h0)[64],
                        Argon2Block& lastColumn) {
  WipingBuffer<Argon2Block> lastBlocks(geometry.Lanes);
  std::barrier<> sliceDone(static_cast<std::ptrdiff_t>(geometry.Lanes));
  StartGate gate;
  const LaneWork fill{area,
                      reinterpret_cast<Argon2Block*>(area.data()),
                      geometry,
                      h0,
                      SelectedArgon2Compress(),
                      sliceDone,
                      lastBlocks.data()};
  std::vector<std::thread> threads;
  Argon2Status status = Argon2Status::Ok;
  try {
    threads.reserve(geometry.Lanes - 1);
    for (std::uint32_t lane = 1; lane < geometry.Lanes; ++lane)
      threads.emplace_back(LaneThread, std::cref(fill), lane, std::ref(gate));
  } catch (const std::system_error&) {
    status = Argon2Status::ThreadingFailure;
  } catch (const std::bad_alloc&) {
    status = Argon2Status::MemoryAllocationError;
  } catch (const std::length_error&) {
    status = Argon2Status::MemoryAllocationError;
  }
  gate.Open(status == Argon2Status::Ok);
  if (status == Argon2Status::Ok) {
    RunLane(fill, 0);
    ScrubStackBelow();
  }
  for (std::thread& thread : threads) thread.join();
  if (status == Argon2Status::Ok) {
    lastColumn = lastBlocks[0];
    for (std::uint32_t lane = 1; lane < geometry.Lanes; ++lane)
      for (std::size_t i = 0; i < kArgon2BlockWords; ++i) lastColumn.Words[i] ^= lastBlocks[lane].Words[i];
  }
  return status;
}

}  // namespace

Argon2Status FillArgon2Lanes(const Argon2Geometry& geometry, const std::uint8_t (&h0)[64],
                             Argon2Block& lastColumn) noexcept {
  // Given back on every way out, zeroed by the lanes or, where they never
  // ran, by the arena itself.
  KeyArena area(std::size_t{geometry.Blocks} * sizeof(Argon2Block));
  if (area.empty()) return Argon2Status::MemoryAllocationError;
  try {
    return FillMapped(area, geometry, h0, lastColumn);
  } catch (const std::bad_alloc&) {
    return Argon2Status::MemoryAllocationError;
  } catch (const std::length_error&) {
    return Argon2Status::MemoryAllocationError;
  } catch (const std::system_error&) {
    return Argon2Status::ThreadingFailure;
  }
}

}  // namespace Vorlane
