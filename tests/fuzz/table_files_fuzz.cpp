// libFuzzer target: opens edited data and BLOB files (see table_files_input.h).
// Built with -DVELLUM_FUZZ=ON under clang; scripts/fuzz table_files runs it.
#include <cstddef>
#include <cstdint>

#include "support/support_library.h"
#include "engine/fuzz/table_files_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = (vellum::StartSupportLibrary(), true);
  (void)started;
  vellum::fuzz::OpenEditedTableFiles(data, size);
  return 0;
}
