#pragma once
// The process's list of open files: it decides sharing inside the process and owns the
// file objects. Its operations return handle ids (positive) or negated engine error
// codes; the lock order is the list's lock before a file object's own lock, and a file
// object never takes the list's lock.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/critical_section.h"
#include "support/abstract_file.h"
#include "support/engine_heap.h"
#include "support/system_list.h"

namespace vellum {

// The longest full file name the engine keeps (a short string of 255 characters); a
// longer name is an invalid path, never cut.
inline constexpr std::size_t kMaxFileNameLength = 255;

// How in-memory file names are compared (after trimming): without regard to case under
// the user's language. The default compares ASCII letters without regard to case; the
// language support installs its own comparison.
using TFileNameSame = bool (*)(std::string_view a, std::string_view b);
TFileNameSame SetMemoryFileNameCompare(TFileNameSame same);

class TFileList : public TEngineHeapObject {
 public:
  static constexpr std::int32_t kCopyBlock = 65535;

  TFileList() = default;
  TFileList(const TFileList&) = delete;
  TFileList& operator=(const TFileList&) = delete;
  // Frees every registered object.
  ~TFileList();

  // Creates (or empties) the file and opens it exclusively: handle id, -11010 for a
  // name without a file name, -11013 when it is open, or the negated OS error (13060
  // when a temporary file's name exists already).
  [[nodiscard]] std::int32_t CreateNewFile(std::string_view name, bool inMemory, bool temporary, TAbstractFile*& file);
  // Handle id, -11010 (no such in-memory file), -11013 (sharing refused) or the negated
  // OS error.
  [[nodiscard]] std::int32_t OpenFile(std::string_view name, bool inMemory, TAbstractFile*& file, bool& readOnly, bool exclusive,
                        bool temporary);
  // 0, or -11010 when the object is not registered open. The last close frees a
  // physical or temporary object; a non-temporary in-memory file keeps its contents.
  [[nodiscard]] std::int32_t CloseFile(TAbstractFile* file, bool inMemory, std::int32_t handle);
  // 0, -11013 (open), -11010 (no such in-memory file) or the negated OS error.
  [[nodiscard]] std::int32_t RenameFile(std::string_view name, bool inMemory, std::string_view newName);
  [[nodiscard]] std::int32_t DeleteFile(std::string_view name, bool inMemory);
  // Copies the whole file to a new file: 0, the failure of creating the destination,
  // -9217 when a read fails or -9218 when a write is short.
  [[nodiscard]] std::int32_t CopyToFile(TAbstractFile* file, std::int32_t handle, std::string_view destination, bool inMemory);
  // Replaces the open file's contents with another file's: writes from offset 0 and
  // cuts the file after the copied bytes. 0, the failure of opening the source, -9217
  // or -9218.
  [[nodiscard]] std::int32_t CopyFromFile(TAbstractFile* file, std::int32_t handle, std::string_view source, bool inMemory);
  // Registered, or (physical files) present on disk.
  bool FileExists(std::string_view name, bool inMemory);

  // The name under which a physical file is registered: the trimmed name made absolute
  // and resolved (directories and symbolic links, case-insensitively where it does not
  // exist as written). 0 or a negated engine error code.
  static std::int32_t ResolvePhysicalName(std::string_view name, std::string& resolved);

  std::int32_t Count() {
    platform::TCriticalSectionGuard guard(lock_);
    return files_.Count;
  }
  TAbstractFile* Find(std::string_view name, bool inMemory);

 private:
  // The registered object of that kind whose name matches the key (trimmed for
  // in-memory files, resolved for physical ones).
  TAbstractFile* FindKey(std::string_view key, bool inMemory) const;
  TAbstractFile* Register(std::string_view key, bool inMemory);
  void Unregister(TAbstractFile* file);
  // The key of a name: 0 or a negated engine error code.
  static std::int32_t MakeKey(std::string_view name, bool inMemory, std::string& key);

  platform::TCriticalSection lock_;
  TSystemList files_;
};

// The one list of the process, created and freed with the support library's services;
// nullptr outside them.
extern TFileList* GlobalFileList;

// TFileList::FileExists on GlobalFileList.
bool FileExistsOrOpen(std::string_view name, bool inMemory);

}  // namespace vellum
