/*
 * Keeps one object per file in use and decides whether a caller may create, open, rename, delete
 * or copy it. An operation on a name takes the lock, turns the name into a key with MakeKey, looks
 * that up with FindKey and hands the work to the object found or to a new one. A physical object
 * is dropped after its last close, while a non-temporary in-memory object stays registered, since
 * it is the only holder of its contents. The copy operations are built on CreateNewFile, OpenFile
 * and CloseFile, so they enter the lock again on the same thread.
 */
#include "support/file_list.h"

#include "platform/path.h"
#include "support/engine_errors.h"
#include "support/memory_file.h"
#include "support/physical_file.h"

namespace vellum {

TFileList* GlobalFileList = nullptr;

namespace {

bool SameAscii(std::string_view a, std::string_view b) { return platform::SameTextAscii(a, b); }

// Shared by the whole process and never null, because the setter puts the default in place of
// null; FindKey therefore calls it without a check.
TFileNameSame memoryNameSame = &SameAscii;

// Blanks and control characters at both ends go.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The file name part without its extension, trimmed.
std::string_view BaseName(std::string_view name) {
  std::string_view file = platform::FileNamePart(name);
  // Only the last dot counts: "a.b.c" gives "a.b", and ".c" gives an empty text, which
  // CreateNewFile refuses.
  std::size_t dot = file.find_last_of('.');
  if (dot != std::string_view::npos) file = file.substr(0, dot);
  return Trim(file);
}

// The copy buffer, released however the copy ends.
struct TCopyBuffer {
  void* data = EngineAlloc(TFileList::kCopyBlock);
  ~TCopyBuffer() { EngineFree(data); }
};

}  // namespace

// Null brings back the ASCII comparison. The former function is returned so that a caller can
// reinstall it later.
TFileNameSame SetMemoryFileNameCompare(TFileNameSame same) {
  TFileNameSame previous = memoryNameSame;
  memoryNameSame = same ? same : &SameAscii;
  return previous;
}

TFileList::~TFileList() {
  // Deleted directly and not through Unregister, which would change Count and the indexes while
  // the loop runs.
  for (std::int32_t i = 0; i < files_.Count; ++i) delete files_.At<TAbstractFile>(i);
}

std::int32_t TFileList::ResolvePhysicalName(std::string_view name, std::string& resolved) {
  std::string_view trimmed = Trim(name);
  if (trimmed.empty() || trimmed.size() > kMaxFileNameLength) return -kErrInvalidPath;
  if (!platform::ResolveFileName(trimmed, resolved)) return -TPhysicalFile::MapOSError();
  // Checked a second time because resolving can lengthen a name: a relative name of 20 characters
  // in a folder of 250 passes the first test and fails here.
  if (resolved.size() > kMaxFileNameLength) return -kErrInvalidPath;
  return 0;
}

// An in-memory name has no folder to resolve, so its key is just the trimmed text. Stored names
// and looked-up names must both come through here, or FindKey would miss physical files that were
// named by different paths.
std::int32_t TFileList::MakeKey(std::string_view name, bool inMemory, std::string& key) {
  if (!inMemory) return ResolvePhysicalName(name, key);
  std::string_view trimmed = Trim(name);
  if (trimmed.size() > kMaxFileNameLength) return -kErrInvalidPath;
  key = trimmed;
  return 0;
}

TAbstractFile* TFileList::FindKey(std::string_view key, bool inMemory) const {
  for (std::int32_t i = 0; i < files_.Count; ++i) {
    TAbstractFile* file = files_.At<TAbstractFile>(i);
    // The two kinds are separate name spaces: an in-memory file and a disk file may carry the same
    // name without meeting.
    if (file->IsInMemory() != inMemory) continue;
    // Physical names are resolved, so they compare byte for byte: folders that differ
    // only in case are different folders here.
    if (inMemory ? memoryNameSame(Trim(file->FileName), key) : file->FileName == key) return file;
  }
  return nullptr;
}

TAbstractFile* TFileList::Find(std::string_view name, bool inMemory) {
  platform::TCriticalSectionGuard guard(lock_);
  std::string key;
  if (MakeKey(name, inMemory, key) < 0) return nullptr;
  return FindKey(key, inMemory);
}

// The new object is registered but not open. The caller sets Exclusive and Temporary, then opens
// it, and for a physical file calls Unregister if that fails.
TAbstractFile* TFileList::Register(std::string_view key, bool inMemory) {
  TAbstractFile* file = inMemory ? static_cast<TAbstractFile*>(new TMemoryFile(key)) : new TPhysicalFile(key);
  files_.Add(file);
  return file;
}

// Frees the object as well as its entry, so the caller must not touch the pointer afterwards.
void TFileList::Unregister(TAbstractFile* file) {
  std::int32_t index = files_.IndexOf(file);
  if (index >= 0) files_.Delete(index);
  delete file;
}

std::int32_t TFileList::CreateNewFile(std::string_view name, bool inMemory, bool temporary, TAbstractFile*& file) {
  platform::TCriticalSectionGuard guard(lock_);
  file = nullptr;
  if (BaseName(name).empty()) return -kErrInvalidPath;
  std::string key;
  if (std::int32_t error = MakeKey(name, inMemory, key); error < 0) return error;
  TAbstractFile* found = FindKey(key, inMemory);
  // Only an idle object may be reused; emptying an open one would pull the contents away from its
  // other handles.
  if (found && found->OpenCount > 0) return -kErrAccessDenied;
  TAbstractFile* target = found ? found : Register(key, inMemory);
  // Both flags are set before CreateNew runs, because its outcome can depend on them: a temporary
  // file fails when its name is already taken.
  target->Exclusive = true;
  target->Temporary = temporary;
  std::int32_t id = target->CreateNew();
  if (id < 0) {
    // A physical object without an open file is of no use to anyone.
    if (!inMemory) Unregister(target);
    return id;
  }
  file = target;
  return id;
}

std::int32_t TFileList::OpenFile(std::string_view name, bool inMemory, TAbstractFile*& file, bool& readOnly,
                                 bool exclusive, bool temporary) {
  platform::TCriticalSectionGuard guard(lock_);
  file = nullptr;
  std::string key;
  if (std::int32_t error = MakeKey(name, inMemory, key); error < 0) return error;
  TAbstractFile* target = FindKey(key, inMemory);
  if (!target) {
    // An in-memory file exists only as a registered object, so opening cannot bring one into
    // being; a physical name may still be on disk, and Open finds out.
    if (inMemory) return -kErrInvalidPath;
    target = Register(key, inMemory);
    target->Exclusive = exclusive;
    target->Temporary = temporary;
  } else if (target->OpenCount <= 0) {
    // An idle object takes the sharing mode and lifetime of its new opener; what the previous
    // opener chose no longer counts.
    target->Exclusive = exclusive;
    target->Temporary = temporary;
  } else if (target->Exclusive || exclusive) {
    // Sharing needs consent from both sides: a shared open joins other shared opens, but is
    // refused if the file is held exclusively, and an exclusive open is refused if anyone holds
    // it.
    return -kErrAccessDenied;
  }
  std::int32_t id = target->Open();
  if (id < 0) {
    // When other handles are open on the object, a failed further open must leave it registered
    // for them.
    if (!inMemory && target->OpenCount <= 0) Unregister(target);
    return id;
  }
  readOnly = target->OpenedReadOnly;
  file = target;
  return id;
}

std::int32_t TFileList::CloseFile(TAbstractFile* file, bool inMemory, std::int32_t handle) {
  platform::TCriticalSectionGuard guard(lock_);
  // The order of the tests matters: membership in the list is established before the pointer is
  // followed, so an object that has already been freed is not read.
  if (!file || files_.IndexOf(file) < 0 || file->IsInMemory() != inMemory || file->OpenCount <= 0)
    return -kErrInvalidPath;
  file->Close(handle);
  if (file->OpenCount > 0) return 0;
  // Reached only after the last handle is gone. Temporary holds what the latest opener of the idle
  // object asked for, so it can differ from the value given at creation.
  if (!inMemory || file->Temporary) Unregister(file);
  return 0;
}

std::int32_t TFileList::RenameFile(std::string_view name, bool inMemory, std::string_view newName) {
  platform::TCriticalSectionGuard guard(lock_);
  std::string key, newKey;
  if (std::int32_t error = MakeKey(name, inMemory, key); error < 0) return error;
  // Both names are turned into keys before anything is changed, so a bad new name leaves the file
  // as it was.
  if (std::int32_t error = MakeKey(newName, inMemory, newKey); error < 0) return error;
  TAbstractFile* found = FindKey(key, inMemory);
  if (found && found->OpenCount > 0) return -kErrAccessDenied;
  if (inMemory) {
    if (!found) return -kErrInvalidPath;
    // Two in-memory files under one name could never be told apart; as on disk, an
    // existing name is not replaced.
    TAbstractFile* other = FindKey(newKey, true);
    // Finding the file itself is allowed, so that "Data" can become "DATA" although the two
    // compare equal.
    if (other && other != found) return -kErrTableExists;
    return found->Rename(newKey);
  }
  if (found) return found->Rename(newKey);
  // A disk file that nobody has open needs an object only for this one call, so it is never
  // registered.
  TPhysicalFile transient(key);
  return transient.Rename(newKey);
}

std::int32_t TFileList::DeleteFile(std::string_view name, bool inMemory) {
  platform::TCriticalSectionGuard guard(lock_);
  std::string key;
  if (std::int32_t error = MakeKey(name, inMemory, key); error < 0) return error;
  TAbstractFile* found = FindKey(key, inMemory);
  if (found && found->OpenCount > 0) return -kErrAccessDenied;
  if (found) {
    // The result is kept in a local because Unregister frees the object that produced it.
    std::int32_t result = found->Delete();
    Unregister(found);
    return result;
  }
  if (inMemory) return -kErrInvalidPath;
  TPhysicalFile transient(key);
  return transient.Delete();
}

std::int32_t TFileList::CopyToFile(TAbstractFile* file, std::int32_t handle, std::string_view destination,
                                   bool inMemory) {
  platform::TCriticalSectionGuard guard(lock_);
  TAbstractFile* target = nullptr;
  // An open destination is refused here, which also stops a file from being copied onto itself.
  // Passing false for temporary lets an in-memory copy outlive the close below.
  std::int32_t targetId = CreateNewFile(destination, inMemory, false, target);
  if (targetId < 0) return targetId;
  std::int32_t result = 0;
  try {
    TCopyBuffer buffer;
    file->Seek(handle, 0, kSeekFromStart);
    for (;;) {
      std::int32_t n = file->Read(handle, buffer.data, kCopyBlock);
      if (n < 0) {
        result = -kErrRead;
        break;
      }
      if (n > 0 && target->Write(targetId, buffer.data, n) != n) {
        result = -kErrWrite;
        break;
      }
      // A short block marks the end: 70000 bytes arrive as 65535 and 4465. A source of exactly
      // 65535 bytes needs a second read, which returns 0 and writes nothing.
      if (n < kCopyBlock) break;
    }
  } catch (...) {
    // The buffer belongs to the try block and is already released here; the destination must be
    // closed by hand, or it would stay registered as open and exclusive.
    static_cast<void>(CloseFile(target, inMemory, targetId));
    throw;
  }
  // The copy's own handle, registered a moment ago: closing it cannot fail.
  static_cast<void>(CloseFile(target, inMemory, targetId));
  return result;
}

std::int32_t TFileList::CopyFromFile(TAbstractFile* file, std::int32_t handle, std::string_view source,
                                     bool inMemory) {
  platform::TCriticalSectionGuard guard(lock_);
  TAbstractFile* origin = nullptr;
  bool readOnly = false;
  // Opened exclusively, so a source that is open anywhere, the receiving file included, is
  // refused. It is opened as non-temporary, so closing an in-memory source does not discard it.
  std::int32_t originId = OpenFile(source, inMemory, origin, readOnly, true, false);
  if (originId < 0) return originId;
  std::int32_t result = 0;
  try {
    TCopyBuffer buffer;
    origin->Seek(originId, 0, kSeekFromStart);
    // The file ends up holding exactly the source's bytes.
    file->Seek(handle, 0, kSeekFromStart);
    for (;;) {
      std::int32_t n = origin->Read(originId, buffer.data, kCopyBlock);
      if (n < 0) {
        result = -kErrRead;
        break;
      }
      if (n > 0 && file->Write(handle, buffer.data, n) != n) {
        result = -kErrWrite;
        break;
      }
      if (n < kCopyBlock) break;
    }
    // Writing zero bytes cuts the file at the current position: 40 bytes copied over 100 leave 40.
    // After a failure the cut is skipped.
    if (result == 0 && file->Write(handle, buffer.data, 0) != 0) result = -kErrWrite;
  } catch (...) {
    static_cast<void>(CloseFile(origin, inMemory, originId));
    throw;
  }
  // The copy's own handle, registered a moment ago: closing it cannot fail.
  static_cast<void>(CloseFile(origin, inMemory, originId));
  return result;
}

bool TFileList::FileExists(std::string_view name, bool inMemory) {
  platform::TCriticalSectionGuard guard(lock_);
  std::string key;
  if (MakeKey(name, inMemory, key) < 0) return false;
  if (FindKey(key, inMemory)) return true;
  // A physical file that is not registered may still be on disk, whereas an in-memory file has
  // nowhere else to be.
  return !inMemory && platform::FileExistsOnDisk(key);
}

bool FileExistsOrOpen(std::string_view name, bool inMemory) {
  // Before the list is created and after it is freed the answer is false, for disk files too.
  return GlobalFileList && GlobalFileList->FileExists(name, inMemory);
}

}  // namespace vellum
