// libFuzzer target: opens edited table files. The first byte chooses what is edited:
// the data and BLOB files opened on their own (see table_files_input.h), or all three
// files of a table that a cursor opens and uses (see table_input.h).
// Built with -DVELLUM_FUZZ=ON under clang; scripts/fuzz table_files runs it.
#include <cstddef>
#include <cstdint>

#include "engine/engine_start.h"
#include "engine/file_lock_retry.h"
#include "engine/fuzz/table_files_input.h"
#include "engine/fuzz/table_input.h"

namespace {
void NoSleep(std::uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool started = [] {
    // A lock that cannot be had fails at once instead of waiting for seconds.
    vellum::SetFileLockSleep(&NoSleep);
    vellum::StartEngine();
    vellum::CurrentEngineSession()->LockRetryCount = 0;
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  if (data[0] & 1)
    vellum::fuzz::OpenEditedTable(data + 1, size - 1);
  else
    vellum::fuzz::OpenEditedTableFiles(data + 1, size - 1);
  return 0;
}
