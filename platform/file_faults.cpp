/*
 * Keeps one process-wide fault plan and decides, call by call, whether a file operation fails,
 * stops or goes on. FileFaultStrikes reads the armed flag without a lock and enters Strike only
 * when it is set; Strike then takes planLock, looks at the flag again, counts the call and acts
 * once the countdown is reached. Arming, disarming and reading the tally take the same mutex, so
 * the plan and its counters change together. ParseFaultPlan touches none of this state: it only
 * turns text into a plan that can be handed to ArmFileFault.
 */
#include "platform/file_faults.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <mutex>

namespace platform {
namespace file_faults_detail {
std::atomic<bool> armed{false};
}  // namespace file_faults_detail

namespace {

// Indexed by the enum value in both directions, so the order must stay that of TFileOperation.
constexpr std::string_view kOperationNames[kFileOperationCount] = {"create", "write",  "flush", "rename",
                                                                    "delete", "lock", "unlock"};

std::mutex planLock;
TFaultPlan plan;
std::int32_t counted = 0;
std::int32_t struck = 0;

int UsualErrno(TFileOperation op) {
  switch (op) {
    case TFileOperation::Lock:
      return EAGAIN;
    case TFileOperation::Unlock:
      return ENOLCK;
    case TFileOperation::Write:
      return ENOSPC;
    default:
      return EIO;
  }
}

// Short writes and EINTR are retried; after another failure the process still stops, only without
// the full line. pause returns whenever a signal handler has run, hence the endless loop.
[[noreturn]] void BlockHere(TFileOperation op, std::int32_t n, int fd) {
  std::string line = "blocked " + std::string(FileOperationName(op)) + " " + std::to_string(n) + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t w = ::write(fd, line.data() + done, line.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  for (;;) ::pause();
}

// The next blank-separated word of text, consumed.
std::string_view NextWord(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::size_t end = text.find(' ');
  std::string_view word = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  return word;
}

bool ParseNumber(std::string_view word, int& value) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size();
}

bool ParseOperations(std::string_view list, TFileOperations& operations) {
  // "create,write" gives bits 0 and 1, so 3. An unknown or empty name between commas fails, as
  // does an empty list.
  operations = 0;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
    if (name == "all") {
      operations = kAllFileOperations;
      continue;
    }
    bool known = false;
    for (std::int32_t i = 0; i < kFileOperationCount; ++i) {
      if (name == kOperationNames[i]) {
        operations |= FileOperationBit(static_cast<TFileOperation>(i));
        known = true;
      }
    }
    if (!known) return false;
  }
  return operations != 0;
}

}  // namespace

namespace file_faults_detail {

bool Strike(TFileOperation op) {
  std::unique_lock<std::mutex> guard(planLock);
  // The flag is tested again because another thread may have disarmed or used up the plan before
  // this one got the mutex.
  if (!armed.load(std::memory_order_relaxed) || (plan.Operations & FileOperationBit(op)) == 0) return false;
  ++counted;
  // With Countdown 3, two matching calls pass and the third is struck; under Repeat the count
  // keeps growing, so the fourth is struck too.
  if (counted < plan.Countdown) return false;
  ++struck;
  if (plan.Action == TFaultAction::Block) {
    // Copied while the lock is held, which must be released before blocking: this thread never
    // returns, and others would hang on the mutex.
    const int fd = plan.NotifyFd;
    const std::int32_t n = counted;
    armed.store(false, std::memory_order_relaxed);
    guard.unlock();
    BlockHere(op, n, fd);
  }
  if (!plan.Repeat) armed.store(false, std::memory_order_relaxed);
  errno = plan.ErrorNumber != 0 ? plan.ErrorNumber : UsualErrno(op);
  return true;
}

}  // namespace file_faults_detail

void ArmFileFault(const TFaultPlan& newPlan) {
  std::lock_guard<std::mutex> guard(planLock);
  plan = newPlan;
  counted = 0;
  struck = 0;
  file_faults_detail::armed.store(plan.Operations != 0, std::memory_order_relaxed);
}

void DisarmFileFault() {
  std::lock_guard<std::mutex> guard(planLock);
  file_faults_detail::armed.store(false, std::memory_order_relaxed);
}

std::int32_t FileFaultsStruck() {
  std::lock_guard<std::mutex> guard(planLock);
  return struck;
}

std::string_view FileOperationName(TFileOperation op) { return kOperationNames[static_cast<std::size_t>(op)]; }

bool ParseFaultPlan(std::string_view text, TFaultPlan& result) {
  TFaultPlan parsed;
  int countdown = 0;
  if (!ParseOperations(NextWord(text), parsed.Operations)) return false;
  if (!ParseNumber(NextWord(text), countdown) || countdown < 1) return false;
  parsed.Countdown = countdown;
  const std::string_view action = NextWord(text);
  if (action == "block") {
    parsed.Action = TFaultAction::Block;
  } else if (action == "fail") {
    // The errno and "repeat" may come in either order, and a later number replaces an earlier one.
    for (std::string_view word = NextWord(text); !word.empty(); word = NextWord(text)) {
      if (word == "repeat") {
        parsed.Repeat = true;
      } else if (!ParseNumber(word, parsed.ErrorNumber) || parsed.ErrorNumber <= 0) {
        return false;
      }
    }
  } else {
    return false;
  }
  if (!NextWord(text).empty()) return false;
  // Assigned only on success, so a rejected text leaves the caller's plan as it was.
  result = parsed;
  return true;
}

}  // namespace platform
