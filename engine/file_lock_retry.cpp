/*
 * Waits between lock attempts through a replaceable sleep function and draws random numbers from
 * one generator shared by all callers.
 */
#include "engine/file_lock_retry.h"

#include <chrono>
#include <random>

#include "platform/process.h"

namespace vellum {
namespace {

TFileLockSleep currentSleep = nullptr;

std::mt19937& Generator() {
  // Seeded once, at first use.
  static std::mt19937 generator(
      static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
      platform::GetCurrentThreadId());
  return generator;
}

}  // namespace

TFileLockSleep SetFileLockSleep(TFileLockSleep sleep) {
  TFileLockSleep previous = currentSleep;
  currentSleep = sleep;
  return previous;
}

void FileLockSleep(std::uint32_t milliseconds) {
  if (currentSleep) {
    currentSleep(milliseconds);
  } else {
    platform::Sleep(milliseconds);
  }
}

std::uint32_t EngineRandom(std::uint32_t range) {
  // A remainder by zero is undefined; returning here also leaves the sequence unadvanced.
  if (range == 0) return 0;
  // A draw of 10 with range 4 gives 2.
  return static_cast<std::uint32_t>(Generator()() % range);
}

// Replaces the clock-and-thread seed, making later draws repeatable.
void SeedEngineRandom(std::uint32_t seed) { Generator().seed(seed); }

}  // namespace vellum
