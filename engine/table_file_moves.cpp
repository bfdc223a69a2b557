/*
 * Performs the collected renames in the order they were added, counting successes in done_, which
 * is where Undo starts.
 */
#include "engine/table_file_moves.h"

#include "support/engine_errors.h"
#include "support/file_list.h"

namespace vellum {

void TTableFileMoves::Add(std::string from, std::string to) {
  if (FileExistsOrOpen(from, inMemory_)) moves_.push_back({std::move(from), std::move(to)});
}

void TTableFileMoves::Rename(const std::string& from, const std::string& to, bool inMemory) {
  const std::int32_t result = GlobalFileList->RenameFile(from, inMemory, to);
  // A negative result is the negated engine error code.
  if (result < 0) SignalEngineError(static_cast<TEngineErrorCode>(-result), from, "", "", "");
}

void TTableFileMoves::Run() {
  try {
    // done_ rises after Rename returns, so a failed move is not counted and Undo leaves it alone.
    for (; done_ < moves_.size(); ++done_) Rename(moves_[done_].From, moves_[done_].To, inMemory_);
  } catch (...) {
    Undo();
    throw;
  }
}

void TTableFileMoves::Undo() noexcept {
  // Newest first, so a name that a later move reused is free again.
  while (done_ > 0) {
    --done_;
    try {
      Rename(moves_[done_].To, moves_[done_].From, inMemory_);
    } catch (...) {
    }
  }
}

void TTableFileMoves::DeleteTargets() noexcept {
  for (const TMove& move : moves_) {
    try {
      GlobalFileList->DeleteFile(move.To, inMemory_);
    } catch (...) {
    }
  }
}

}  // namespace vellum
