#include "platform/file_mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/file_faults.h"

namespace platform {
namespace {

// A file accessed past its view this many times has its size looked at again, and the
// view follows it: the file has grown since.
constexpr std::int32_t kRemapAfter = 64;

// The views the signal handler knows. A view is published by its base, after its
// length; a free entry has base 0.
struct TViewEntry {
  std::atomic<std::uintptr_t> Base{0};
  std::atomic<std::uintptr_t> Length{0};
  std::atomic<bool> Faulted{false};
  std::atomic<bool> Used{false};
};
constexpr std::int32_t kViewEntries = 1024;
TViewEntry gViews[kViewEntries];

struct sigaction gPreviousAction {};
std::uintptr_t gPageSize = 4096;
std::once_flag gHandlerInstalled;

// SIGBUS: a page of a view past the end of a file that was cut, or one that the file
// system could not make room for. The page is replaced by one of zeros so that the copy
// can finish, and the view is marked so that its owner throws the copy away. Any other
// bus error goes on as it would have without us.
void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (TViewEntry& view : gViews) {
    const std::uintptr_t base = view.Base.load(std::memory_order_acquire);
    if (base == 0 || address < base || address - base >= view.Length.load(std::memory_order_relaxed)) continue;
    void* page = reinterpret_cast<void*>(address & ~(gPageSize - 1));
    if (::mmap(page, gPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
      break;
    view.Faulted.store(true, std::memory_order_relaxed);
    return;
  }
  if ((gPreviousAction.sa_flags & SA_SIGINFO) != 0 && gPreviousAction.sa_sigaction) {
    gPreviousAction.sa_sigaction(signal, info, context);
    return;
  }
  if ((gPreviousAction.sa_flags & SA_SIGINFO) == 0 && gPreviousAction.sa_handler != SIG_DFL &&
      gPreviousAction.sa_handler != SIG_IGN) {
    gPreviousAction.sa_handler(signal);
    return;
  }
  // The default action: the faulting access runs again and ends the process.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
}

void InstallHandler() {
  gPageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &gPreviousAction);
}

std::int32_t ClaimEntry() {
  for (std::int32_t i = 0; i < kViewEntries; ++i) {
    bool expected = false;
    if (gViews[i].Used.compare_exchange_strong(expected, true)) return i;
  }
  return -1;
}

}  // namespace

bool TFileMapping::Map(TFileDescriptor fd) {
  tried_ = true;
  outside_ = 0;
  const std::int64_t size = FileSize(fd);
  if (size <= 0 || static_cast<std::uint64_t>(size) > SIZE_MAX) return false;
  std::call_once(gHandlerInstalled, InstallHandler);
  const std::int32_t slot = ClaimEntry();
  if (slot < 0) return false;
  void* base =
      ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | (writable_ ? PROT_WRITE : 0), MAP_SHARED, fd, 0);
  if (base == MAP_FAILED) {
    gViews[slot].Used.store(false);
    return false;
  }
  TViewEntry& view = gViews[slot];
  view.Faulted.store(false, std::memory_order_relaxed);
  view.Length.store(static_cast<std::uintptr_t>(size), std::memory_order_relaxed);
  view.Base.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_release);
  base_ = static_cast<std::uint8_t*>(base);
  length_ = size;
  slot_ = slot;
  return true;
}

void TFileMapping::Drop() {
  tried_ = false;
  outside_ = 0;
  if (!base_) return;
  TViewEntry& view = gViews[slot_];
  view.Base.store(0, std::memory_order_release);
  ::munmap(base_, static_cast<std::size_t>(length_));
  view.Faulted.store(false, std::memory_order_relaxed);
  view.Used.store(false, std::memory_order_release);
  base_ = nullptr;
  length_ = 0;
  slot_ = -1;
}

void TFileMapping::SetWritable(bool writable) {
  if (writable != writable_) Drop();
  writable_ = writable;
}

std::uint8_t* TFileMapping::Cover(TFileDescriptor fd, std::int64_t count, std::int64_t offset) {
  if (!base_ && (!tried_ || outside_ >= kRemapAfter)) Map(fd);
  if (base_ && count > 0 && offset >= 0 && offset <= length_ - count) return base_ + offset;
  // Past the view (or without one): after enough of these the view follows the file's
  // size (or, without a view, the next access tries again).
  if (++outside_ >= kRemapAfter && base_) Follow(fd);
  return nullptr;
}

bool TFileMapping::Intact() {
  if (!gViews[slot_].Faulted.load(std::memory_order_relaxed)) return true;
  // Made anew at the next access, from the file's size then.
  Drop();
  return false;
}

bool TFileMapping::ReadAt(TFileDescriptor fd, void* buffer, std::int64_t count, std::int64_t offset) {
  std::uint8_t* bytes = Cover(fd, count, offset);
  if (!bytes) return false;
  std::memcpy(buffer, bytes, static_cast<std::size_t>(count));
  return Intact();
}

bool TFileMapping::WriteAt(TFileDescriptor fd, const void* buffer, std::int64_t count, std::int64_t offset) {
  // An armed fault plan counts and strikes the descriptor's writes.
  if (!writable_ || file_faults_detail::armed.load(std::memory_order_relaxed)) return false;
  std::uint8_t* bytes = Cover(fd, count, offset);
  if (!bytes) return false;
  std::memcpy(bytes, buffer, static_cast<std::size_t>(count));
  // A write that faulted is made again through the descriptor, whole.
  return Intact();
}

void TFileMapping::Follow(TFileDescriptor fd) {
  outside_ = 0;
  const std::int64_t size = FileSize(fd);
  if (size == length_) return;
  if (size < length_ || static_cast<std::uint64_t>(size) > SIZE_MAX) {
    Drop();
    return;
  }
  // Grown: the view grows with it, keeping the pages it has touched.
  TViewEntry& view = gViews[slot_];
  view.Base.store(0, std::memory_order_release);
  void* base = ::mremap(base_, static_cast<std::size_t>(length_),
                        static_cast<std::size_t>(size), MREMAP_MAYMOVE);
  if (base == MAP_FAILED) {
    view.Base.store(reinterpret_cast<std::uintptr_t>(base_), std::memory_order_release);
    Drop();
    return;
  }
  view.Length.store(static_cast<std::uintptr_t>(size), std::memory_order_relaxed);
  view.Base.store(reinterpret_cast<std::uintptr_t>(base), std::memory_order_release);
  base_ = static_cast<std::uint8_t*>(base);
  length_ = size;
}

}  // namespace platform
