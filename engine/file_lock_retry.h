#pragma once
// The retry rule of the table files' header and writer locks: up to 8193 tries with a
// 3 ms sleep after each failed one. The sleep is replaceable so that tests never wait.
#include <cstdint>

namespace vellum {

inline constexpr std::int32_t kFileLockRetries = 8192;
inline constexpr std::uint32_t kFileLockWaitMs = 3;

using TFileLockSleep = void (*)(std::uint32_t milliseconds);
// Installs a sleep (nullptr restores the real one); returns the previous one.
TFileLockSleep SetFileLockSleep(TFileLockSleep sleep);
void FileLockSleep(std::uint32_t milliseconds);

// Calls tryOnce until it succeeds, at most 1 + kFileLockRetries times.
template <class TryOnce>
bool RetryFileLock(TryOnce tryOnce) {
  for (std::int32_t attempt = 0;; ++attempt) {
    if (tryOnce()) return true;
    if (attempt == kFileLockRetries) return false;
    FileLockSleep(kFileLockWaitMs);
  }
}

// The engine's random generator (reader lock bytes): a number from 0 to range - 1.
std::uint32_t EngineRandom(std::uint32_t range);
void SeedEngineRandom(std::uint32_t seed);

}  // namespace vellum
