#pragma once
// One table file as its owner sees it: a name, a kind (on disk or in memory), a handle
// id on the shared file object and the open options. The data, index and BLOB files
// derive from it. Failures raise engine errors that name the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/abstract_file.h"
#include "support/engine_heap.h"

namespace vellum {

class TFileHandler : public TEngineHeapObject {
 public:
  TFileHandler() = default;
  TFileHandler(const TFileHandler&) = delete;
  TFileHandler& operator=(const TFileHandler&) = delete;
  // Closes the file when it is open. A descendant that overrides Close closes in its own
  // destructor.
  virtual ~TFileHandler();

  // The owner sets InMemory, FileName, Exclusive and Temporary first.
  // 11010 when the file does not exist; 11013 when sharing is refused. Nothing when open.
  virtual void Open();
  // Failures of the list's close are ignored.
  virtual void Close();
  // Creates (or empties) the file and opens it exclusively.
  virtual void CreateNew();
  virtual void Delete();
  // Keeps the old name on failure.
  virtual void Rename(std::string_view newName);
  // Copies the open file to a new file; nothing when not open.
  virtual void CopyTo(std::string_view destination);
  // Bytes read at the position; 9217 when nothing is open, when the read fails, or when
  // fewer bytes than asked came and allowShort is false.
  virtual std::int32_t Read(void* buffer, std::int32_t count, bool allowShort);
  // Bytes written; count 0 cuts the file at the position. 9218 when fewer were written.
  virtual std::int32_t Write(const void* buffer, std::int32_t count);
  // 9218 when the flush fails; nothing without a file object.
  virtual void Flush();

  // Makes the open file hold another file's whole contents; nothing when not open.
  void CopyFrom(std::string_view source);
  // The new position; 0 without a file object.
  std::int32_t Seek(std::int32_t offset, std::int32_t origin);
  std::int32_t GetFileSize();
  bool Exists();
  // All handles of a physical file share one position: a seek with its read or write
  // is atomic only between these two.
  void BeginAccess();
  void EndAccess();
  // Locks (lock true) or unlocks the byte range; false without a file object.
  bool LockRange(std::int32_t start, std::int32_t length, bool lock);

  TAbstractFile* File() const { return file_; }

  bool InMemory = false;
  std::string FileName;
  std::int32_t Handle = 0;
  bool Exclusive = false;
  bool ReadOnly = false;
  bool Opened = false;
  bool Temporary = false;

 protected:
  // Raises the code (positive) with the file name as the table text.
  [[noreturn]] void Fail(std::int32_t code) const;

 private:
  TAbstractFile* file_ = nullptr;
};

// Holds a handler's access bracket for a scope.
class TFileAccessGuard {
 public:
  explicit TFileAccessGuard(TFileHandler& handler) : handler_(handler) { handler_.BeginAccess(); }
  ~TFileAccessGuard() { handler_.EndAccess(); }
  TFileAccessGuard(const TFileAccessGuard&) = delete;
  TFileAccessGuard& operator=(const TFileAccessGuard&) = delete;

 private:
  TFileHandler& handler_;
};

}  // namespace vellum
