#pragma once
// Thread identity, the millisecond tick count and sleeping.
#include <cstdint>

namespace platform {

// The kernel's identifier of the calling thread.
std::uint32_t GetCurrentThreadId();
// Milliseconds of the monotonic clock, wrapping at 2^32 like the original tick count.
std::uint32_t GetTickCount();
void Sleep(std::uint32_t milliseconds);

}  // namespace platform
