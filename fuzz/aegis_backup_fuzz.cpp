// libFuzzer target over the JSON reader, the backup writer and the
// encrypted-backup opener.
#include "../tests/aegis/AegisFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AegisFuzz::RunInput({data, size});
  return 0;
}
