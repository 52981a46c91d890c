#pragma once
// Wiping buffers that are written in full right after they are taken: the
// vault image, its plaintext and the contents being saved. Fresh memory
// costs a page fault per page touched; these ask for huge pages where the
// kernel offers them, so a large buffer faults in few pages.
#include <cstddef>

#include "platform/SecureBuffer.h"

namespace Vorlane {

// Room for `size` bytes in `buffer`, advised as above: for a buffer about
// to be written in full. Its size does not change.
void ReserveLargeBuffer(SecureBytes& buffer, std::size_t size);

// A wiping buffer of `size` zero bytes, advised before the zeros go in.
SecureBytes ZeroedLargeBuffer(std::size_t size);

}  // namespace Vorlane
