#include "platform/SecureBuffer.h"

#include <string.h>

namespace Vorlane {

// explicit_bzero is a store the optimiser may not drop, even just before the
// memory is freed.
void Cleanse(void* p, std::size_t n) noexcept {
  if (n != 0) explicit_bzero(p, n);
}

}  // namespace Vorlane
