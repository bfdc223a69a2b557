#include "engine/run_file.h"

#include <algorithm>
#include <string>

#include "support/engine_errors.h"
#include "support/file_names.h"

namespace vellum {
namespace {

constexpr std::string_view kRunExtension = ".TMP";

}  // namespace

TRunFile::~TRunFile() {
  try {
    file_.Close();
  } catch (...) {
  }
  // A temporary in-memory file is gone with its last close; one on disk is deleted.
  if (created_ && !file_.InMemory) {
    try {
      file_.Delete();
    } catch (...) {
    }
  }
  EngineFree(buffer_);
}

void TRunFile::Create(std::string_view directory, bool inMemory, std::uint16_t& counter) {
  file_.InMemory = inMemory;
  // A temporary file is created exclusively and never through an existing name.
  file_.Temporary = true;
  file_.Exclusive = true;
  for (;;) {
    std::string name = MakeTemporaryFileName(directory, kRunExtension, inMemory, counter);
    if (name.empty()) SignalEngineError(kErrTableExists, directory, "", "", "");
    file_.FileName = name;
    try {
      file_.CreateNew();
    } catch (const EVellumEngineError& e) {
      // Someone took the name between the choice and the creation: the next one.
      if (e.ErrorCode() != kErrTableExists || counter == UINT16_MAX) throw;
      ++counter;
      continue;
    }
    break;
  }
  created_ = true;
  ++counter;
}

void TRunFile::Append(const std::uint8_t* bytes, std::int32_t length) {
  if (length <= 0) return;
  TFileAccessGuard access(file_);
  file_.Seek(size_, kSeekFromStart);
  file_.Write(bytes, length);
  size_ += length;
}

void TRunFile::Rewind(std::int32_t entrySize, std::int32_t bufferBytes) {
  entrySize_ = std::max(entrySize, 1);
  const std::int32_t entries = std::max(1, std::min(bufferBytes, std::max(size_, entrySize_)) / entrySize_);
  bufferBytes_ = entries * entrySize_;
  ResizeBuffer(bufferBytes_, entrySize_, buffer_, bufferCapacity_);
  read_ = 0;
  buffered_ = 0;
  next_ = 0;
}

std::uint8_t* TRunFile::Next() {
  if (next_ + entrySize_ > buffered_) {
    if (read_ + entrySize_ > size_) return nullptr;
    const std::int32_t count = std::min(bufferBytes_, (size_ - read_) / entrySize_ * entrySize_);
    TFileAccessGuard access(file_);
    file_.Seek(read_, kSeekFromStart);
    file_.Read(buffer_, count, false);
    read_ += count;
    buffered_ = count;
    next_ = 0;
  }
  std::uint8_t* entry = buffer_ + next_;
  next_ += entrySize_;
  return entry;
}

}  // namespace vellum
