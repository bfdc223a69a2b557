#include "support/file_names.h"

#include <cstdlib>

#include "platform/path.h"
#include "platform/process.h"
#include "support/file_list.h"

namespace vellum {

std::string GetUniversalName(std::string_view path) {
  std::string real = platform::GetRealPath(path);
  if (real.size() > kMaxFileNameLength) return {};
  return real;
}

std::string MakeTemporaryFileName(std::string_view directory, std::string_view extension, bool inMemory) {
  std::uint16_t counter = 0;
  return MakeTemporaryFileName(directory, extension, inMemory, counter);
}

std::string MakeTemporaryFileName(std::string_view directory, std::string_view extension, bool inMemory,
                                  std::uint16_t& counter) {
  auto id = static_cast<std::int32_t>(platform::GetCurrentThreadId());
  std::string prefix = std::to_string(std::llabs(id)).substr(0, 5);
  std::string folder = platform::AddTrailingSeparator(directory);
  for (std::uint32_t n = counter; n <= UINT16_MAX; ++n) {
    std::string candidate = folder + prefix + std::to_string(n);
    candidate += extension;
    if (!FileExistsOrOpen(candidate, inMemory)) {
      counter = static_cast<std::uint16_t>(n);
      return candidate;
    }
  }
  return {};
}

}  // namespace vellum
