/*
 * Forwards a handler's operations to the global file list and to the file object it hands out, and
 * turns their failures into engine errors. Open and CreateNew obtain the object and handle id from
 * the list; reads, writes and seeks then go directly to the object until Close gives it back. The
 * list reports failure as a negated code, so -11013 is raised as 11013.
 */
#include "support/file_handler.h"

#include "support/engine_errors.h"
#include "support/file_list.h"

namespace vellum {
namespace {

// The list of the running support library; 10758 when the engine has not started.
TFileList& List() {
  if (!GlobalFileList) SignalEngineError(kErrNotInitialized, "", "", "", "");
  return *GlobalFileList;
}

}  // namespace

// The call is qualified because descendants are already destroyed here and their Close can no
// longer run.
TFileHandler::~TFileHandler() {
  if (Opened) TFileHandler::Close();
}

void TFileHandler::Fail(std::int32_t code) const {
  SignalEngineError(static_cast<TEngineErrorCode>(code), FileName, "", "", "");
}

void TFileHandler::Open() {
  if (Opened) return;
  TFileList& list = List();
  // Checked first so that a missing file is reported as 11010 whatever the open would return.
  if (!list.FileExists(FileName, InMemory)) Fail(kErrInvalidPath);
  TAbstractFile* file = nullptr;
  bool readOnly = false;
  std::int32_t id = list.OpenFile(FileName, InMemory, file, readOnly, Exclusive, Temporary);
  // Fail throws, so the members below change only after success and a refused open leaves the
  // handler closed.
  if (id < 0) Fail(-id);
  file_ = file;
  Handle = id;
  ReadOnly = readOnly;
  Opened = true;
}

void TFileHandler::Close() {
  // Tests the global list directly instead of calling List(), which would throw once the engine
  // has stopped; the destructor comes through here and must not throw.
  if (!Opened) return;
  // A failure of the list's close is ignored: the handler is closed either way.
  if (GlobalFileList) static_cast<void>(GlobalFileList->CloseFile(file_, InMemory, Handle));
  file_ = nullptr;
  Handle = 0;
  Opened = false;
}

void TFileHandler::CreateNew() {
  TAbstractFile* file = nullptr;
  std::int32_t id = List().CreateNewFile(FileName, InMemory, Temporary, file);
  if (id < 0) Fail(-id);
  file_ = file;
  Handle = id;
  ReadOnly = false;
  Opened = true;
}

void TFileHandler::Delete() {
  std::int32_t result = List().DeleteFile(FileName, InMemory);
  if (result < 0) Fail(-result);
}

void TFileHandler::Rename(std::string_view newName) {
  std::int32_t result = List().RenameFile(FileName, InMemory, newName);
  if (result < 0) Fail(-result);
  FileName = newName;
}

void TFileHandler::CopyTo(std::string_view destination) {
  if (!Opened) return;
  std::int32_t result = List().CopyToFile(file_, Handle, destination, InMemory);
  if (result < 0) Fail(-result);
}

void TFileHandler::CopyFrom(std::string_view source) {
  if (!Opened) return;
  std::int32_t result = List().CopyFromFile(file_, Handle, source, InMemory);
  if (result < 0) Fail(-result);
}

std::int32_t TFileHandler::Read(void* buffer, std::int32_t count, bool allowShort) {
  if (!file_) Fail(kErrRead);
  std::int32_t n = file_->Read(Handle, buffer, count);
  // A failed read is never a short one.
  if (n < 0 || (n < count && !allowShort)) Fail(kErrRead);
  return n;
}

std::int32_t TFileHandler::Write(const void* buffer, std::int32_t count) {
  if (!file_) Fail(kErrWrite);
  std::int32_t n = file_->Write(Handle, buffer, count);
  if (n < count || n < 0) Fail(kErrWrite);
  return n;
}

void TFileHandler::Flush() {
  if (file_ && !file_->Flush()) Fail(kErrWrite);
}

std::int32_t TFileHandler::Seek(std::int32_t offset, std::int32_t origin) {
  return file_ ? file_->Seek(Handle, offset, origin) : 0;
}

std::int32_t TFileHandler::GetFileSize() {
  if (!file_) return 0;
  // The three seeks move a position shared by all handles of the file, so the guard keeps other
  // users out until the saved position is restored.
  TFileLockGuard guard(*file_);
  std::int32_t saved = file_->Seek(Handle, 0, kSeekFromCurrent);
  std::int32_t size = file_->Seek(Handle, 0, kSeekFromEnd);
  file_->Seek(Handle, saved, kSeekFromStart);
  return size;
}

bool TFileHandler::Exists() { return List().FileExists(FileName, InMemory); }

// The file must not be opened or closed between BeginAccess and EndAccess, or the enter and leave
// would not reach the same object.
void TFileHandler::BeginAccess() {
  if (file_) file_->Enter();
}

void TFileHandler::EndAccess() {
  if (file_) file_->Leave();
}

bool TFileHandler::LockRange(std::int32_t start, std::int32_t length, bool lock) {
  if (!file_) return false;
  return lock ? file_->LockRange(start, length) : file_->UnlockRange(start, length);
}

}  // namespace vellum
