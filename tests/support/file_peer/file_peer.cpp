// Reads one command per line from stdin and answers each with one line on stdout:
//   open <slot> <name> <shared|exclusive>   create <slot> <name>   close <slot>
//   lock <slot> <start> <length>            unlock <slot> <start> <length>
//   write <slot> <position> <text>          read <slot> <position> <count>
//   delete <name>                           rename <name> <new name>
//   pid                                     quit
//   fault <plan>   arms the file services' failure injection (platform/file_faults.h);
//                  a blocking plan answers "blocked <operation> <n>" from inside the call
// Answers: "ok" (with a value for open, read and pid), "refused" for a lock or unlock
// that fails, "error <code>" for an engine error.
#include <unistd.h>

#include <array>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/file_faults.h"
#include "support/engine_errors.h"
#include "support/file_handler.h"
#include "support/support_library.h"

namespace {

using vellum::TFileHandler;

std::array<std::unique_ptr<TFileHandler>, 8> slots;

TFileHandler& Slot(int slot) {
  auto& h = slots.at(static_cast<std::size_t>(slot));
  if (!h) h = std::make_unique<TFileHandler>();
  return *h;
}

std::string Run(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  int slot = 0;
  if (command == "pid") return "ok " + std::to_string(::getpid());
  if (command == "fault") {
    platform::TFaultPlan plan;
    if (!platform::ParseFaultPlan(line.substr(command.size()), plan)) return "error 0";
    platform::ArmFileFault(plan);
    return "ok";
  }
  if (command == "open" || command == "create") {
    std::string name, mode;
    in >> slot >> name >> mode;
    TFileHandler& h = Slot(slot);
    h.Close();
    h.FileName = name;
    h.Exclusive = mode == "exclusive";
    if (command == "open") {
      h.Open();
      return std::string("ok ") + (h.ReadOnly ? "readonly" : "readwrite");
    }
    h.CreateNew();
    return "ok";
  }
  if (command == "close") {
    in >> slot;
    Slot(slot).Close();
    return "ok";
  }
  if (command == "lock" || command == "unlock") {
    std::int32_t start = 0, length = 0;
    in >> slot >> start >> length;
    return Slot(slot).LockRange(start, length, command == "lock") ? "ok" : "refused";
  }
  if (command == "write") {
    std::int32_t position = 0;
    std::string text;
    in >> slot >> position >> text;
    TFileHandler& h = Slot(slot);
    vellum::TFileAccessGuard access(h);
    h.Seek(position, 0);
    h.Write(text.data(), static_cast<std::int32_t>(text.size()));
    return "ok";
  }
  if (command == "read") {
    std::int32_t position = 0, count = 0;
    in >> slot >> position >> count;
    TFileHandler& h = Slot(slot);
    std::string text(static_cast<std::size_t>(count), '\0');
    vellum::TFileAccessGuard access(h);
    h.Seek(position, 0);
    text.resize(static_cast<std::size_t>(h.Read(text.data(), count, true)));
    return "ok " + text;
  }
  if (command == "delete" || command == "rename") {
    std::string name, newName;
    in >> name >> newName;
    TFileHandler h;
    h.FileName = name;
    if (command == "delete")
      h.Delete();
    else
      h.Rename(newName);
    return "ok";
  }
  return "error 0";
}

}  // namespace

int main() {
  vellum::StartSupportLibrary();
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "quit") break;
    std::string answer;
    try {
      answer = Run(line);
    } catch (const vellum::EVellumEngineError& e) {
      answer = "error " + std::to_string(e.ErrorCode());
    }
    std::cout << answer << std::endl;
  }
  for (auto& h : slots) h.reset();
  vellum::StopSupportLibrary();
  return 0;
}
