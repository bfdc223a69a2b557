#pragma once
// Failure injection into the file services, for tests only. A test, or a test helper
// process on a command of its loop, arms a countdown over a set of operations: the n-th
// counted call either fails as the operating system would fail it (errno set, the usual
// failure return), or stops the process inside the call after telling the test, which
// can then kill it at exactly that point. Disarmed, each file service pays one load and
// one branch that is never taken.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class TFileOperation : std::uint8_t { Create, Write, Flush, Rename, Delete, Lock, Unlock };
inline constexpr std::int32_t kFileOperationCount = 7;

// A set of operations as bits, one per TFileOperation.
using TFileOperations = std::uint8_t;
constexpr TFileOperations FileOperationBit(TFileOperation op) {
  return static_cast<TFileOperations>(1u << static_cast<unsigned>(op));
}
inline constexpr TFileOperations kAllFileOperations = (1u << kFileOperationCount) - 1;

enum class TFaultAction : std::uint8_t {
  // The call fails with ErrorNumber (or the operation's usual errno).
  Fail,
  // A line "blocked <operation> <n>" goes to NotifyFd, then the process waits inside
  // the call until a signal ends it.
  Block,
};

struct TFaultPlan {
  TFileOperations Operations = kAllFileOperations;
  // The counted call that is struck: 1 is the next one.
  std::int32_t Countdown = 1;
  TFaultAction Action = TFaultAction::Fail;
  // An errno value; 0 takes the operation's usual one (EAGAIN for a lock, ENOLCK for an
  // unlock, ENOSPC for a write, EIO otherwise).
  int ErrorNumber = 0;
  // Fail every counted call from the struck one on (a disk that stays full), instead of
  // that one alone.
  bool Repeat = false;
  int NotifyFd = 1;
};

// Replaces any plan armed before; the countdown starts now.
void ArmFileFault(const TFaultPlan& plan);
void DisarmFileFault();
// Calls struck since the last arming.
std::int32_t FileFaultsStruck();

// Reads a plan from the words of a helper's command: "<operations> <n> fail [errno]
// [repeat]" or "<operations> <n> block", the operations a comma-separated list of
// create, write, flush, rename, delete, lock, unlock or all. False for anything else.
bool ParseFaultPlan(std::string_view text, TFaultPlan& plan);

std::string_view FileOperationName(TFileOperation op);

namespace file_faults_detail {
extern std::atomic<bool> armed;
bool Strike(TFileOperation op);
}  // namespace file_faults_detail

// True when the armed plan fails this call: errno is set and the caller takes its
// failure path. Does not return when the plan blocks here.
inline bool FileFaultStrikes(TFileOperation op) {
  if (__builtin_expect(file_faults_detail::armed.load(std::memory_order_relaxed), 0))
    return file_faults_detail::Strike(op);
  return false;
}

}  // namespace platform
