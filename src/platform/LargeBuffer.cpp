/*
 * Reserves capacity and advises huge pages over it before the buffer's size grows, so the zero
 * fill lands in advised memory.
 */
#include "platform/LargeBuffer.h"

#include "platform/PageMemory.h"

namespace Vorlane {

void ReserveLargeBuffer(SecureBytes& buffer, std::size_t size) {
  buffer.reserve(size);
  AdviseHugePages(buffer.data(), size);
}

SecureBytes ZeroedLargeBuffer(std::size_t size) {
  SecureBytes buffer;
  ReserveLargeBuffer(buffer, size);
  buffer.resize(size);
  return buffer;
}

}  // namespace Vorlane
