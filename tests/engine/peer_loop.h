// The command loop shared by the engine's peer processes: starts the engine with short
// waits, answers one line of stdin per command and closes down on "quit" or end of input.
// "fault <plan>" arms the file services' failure injection (platform/file_faults.h) for
// the commands that follow; a blocking plan answers "blocked <operation> <n>" from
// inside the call where it stops, and the test kills the peer there.
#pragma once

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "engine/file_lock_retry.h"
#include "platform/file_faults.h"
#include "support/engine_errors.h"

namespace vellum::testing {

inline void PeerNoSleep(std::uint32_t) {}

// Closes the peer's directory, if it has one, and forgets it.
inline void ClosePeerDirectory(TDataDirectory*& directory) {
  if (directory) {
    static_cast<void>(CurrentEngineSession()->CloseDirectory(directory));
    directory = nullptr;
  }
}

// run answers one command line; close releases what the peer holds before the engine
// stops (its failures are ignored).
template <typename Run, typename Close>
int RunPeer(Run run, Close close) {
  // Every wait stays short: file locks are retried without sleeping, and a record lock
  // is tried once.
  SetFileLockSleep(&PeerNoSleep);
  StartEngine();
  CurrentEngineSession()->LockRetryCount = 0;
  CurrentEngineSession()->LockWaitTime = 1;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "quit") break;
    std::string answer;
    try {
      if (line.rfind("fault ", 0) == 0) {
        platform::TFaultPlan plan;
        if (platform::ParseFaultPlan(std::string_view(line).substr(6), plan)) {
          platform::ArmFileFault(plan);
          answer = "ok";
        } else {
          answer = "error 0";
        }
      } else {
        answer = run(line);
      }
    } catch (const EVellumEngineError& e) {
      answer = "error " + std::to_string(e.ErrorCode());
    } catch (const std::exception& e) {
      answer = std::string("failed ") + e.what();
    }
    std::cout << answer << std::endl;
  }
  try {
    close();
  } catch (...) {
  }
  StopEngine();
  return 0;
}

}  // namespace vellum::testing
