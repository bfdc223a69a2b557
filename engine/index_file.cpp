/*
 * Keeps an index file's header as a byte image in memory and its pages in one cache per index,
 * each sorted by page offset and chained by age. A page request tries the cache, then the store of
 * clean pages that left it, and then the disk. A page handed out carries a use count that
 * ReleasePage must give back, because pages in use are neither written by FlushPages nor evicted.
 * Header setters change the image and mark it; WriteHeader carries it to the file, separately from
 * the pages. Key operations are bracketed by Begin and End, which brings caches that grew back to
 * capacity.
 */
#include "engine/index_file.h"

#include <cstring>
#include <string>

#include "classlib/core/string_utils.h"
#include "engine/engine_field_desc.h"
#include "engine/engine_settings.h"
#include "engine/file_lock_retry.h"
#include "engine/index_links.h"
#include "engine/page.h"
#include "engine/page_stack.h"
#include "engine/scramble.h"
#include "engine/table_links.h"
#include "support/char_classes.h"
#include "support/engine_errors.h"

namespace vellum {

using namespace file_integers;
namespace h = index_header_offset;
namespace d = index_desc_offset;

namespace {


// Ordering by offset places neighbouring pages side by side, which lets FlushPages join them into
// one write.
std::int32_t CompareOffsets(void* a, void* b) {
  std::int32_t x = static_cast<TPage*>(a)->PageOffset, y = static_cast<TPage*>(b)->PageOffset;
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

// The table and the field source are borrowed, while the pool and both buffers are owned and
// released by the destructor.
TIndexFile::TIndexFile(TTableLink* table, const TKeyFieldSource* fields) : table_(table), fields_(fields) {
  pool_ = new TPageStack(this);
  for (std::int32_t i = 0; i < kIndexSlotCount; ++i) {
    caches_[i].SetCapacity(kCacheCapacity);
    limits_[i] = kCacheCapacity;
  }
  ResizeBuffer(kInitialBufferSize, kBufferStep, readBuffer_, readCapacity_);
  ResizeBuffer(kInitialBufferSize, kBufferStep, writeBuffer_, writeCapacity_);
}

// Close returns early on a file that is not open, so the pages are dropped once more here; they go
// back to the pool and must do so before it is deleted. Modified pages are not written on this
// path, so they have to be flushed beforehand.
TIndexFile::~TIndexFile() {
  Close();
  DropPages();
  delete pool_;
  EngineFree(readBuffer_);
  EngineFree(writeBuffer_);
}

// ---- errors and raw access ----

std::string TIndexFile::TableName() const { return table_ ? table_->TableName() : std::string(); }
bool TIndexFile::Encrypted() const { return table_ && table_->IsEncrypted(); }
void TIndexFile::ScrambleRun(std::uint8_t* buffer, std::int32_t length) {
  ScrambleBuffer(buffer, static_cast<std::uint32_t>(length), EngineSettings().DataSeeds);
}
void TIndexFile::UnscrambleRun(std::uint8_t* buffer, std::int32_t length) {
  UnscrambleBuffer(buffer, static_cast<std::uint32_t>(length), EngineSettings().DataSeeds);
}

// Index names are compared trimmed and without regard to case under the user's language.
bool TIndexFile::SameIndexName(std::string_view a, std::string_view b) const {
  return classlib::AnsiSameText(classlib::Trim(a), classlib::Trim(b));
}

void TIndexFile::Raise(std::int32_t code) const {
  SignalEngineError(static_cast<TEngineErrorCode>(code), TableName(), "", "", "");
}

void TIndexFile::RaiseForIndex(std::int32_t code, std::string_view indexName) const {
  SignalEngineError(static_cast<TEngineErrorCode>(code), TableName(), "", indexName, "");
}

// The guard spans both calls because the read starts wherever the seek left the file position.
void TIndexFile::ReadAt(std::int32_t offset, std::uint8_t* buffer, std::int32_t count, bool allowShort,
                        std::int32_t& bytesRead) {
  TFileAccessGuard access(*this);
  Seek(offset, 0);
  bytesRead = Read(buffer, count, allowShort);
}

void TIndexFile::WriteAt(std::int32_t offset, const std::uint8_t* buffer, std::int32_t count) {
  TFileAccessGuard access(*this);
  Seek(offset, 0);
  Write(buffer, count);
}

void TIndexFile::FlushIfForced() {
  if (table_->ForceBufferFlush()) Flush();
}

// ---- life and header ----

void TIndexFile::Open() {
  if (Opened) return;
  TFileHandler::Open();
  try {
    ReadHeader();
  } catch (...) {
    // A file whose header cannot be read is closed again before the error goes on, so a failed
    // open does not leave it half open.
    TFileHandler::Close();
    throw;
  }
}

void TIndexFile::Close() {
  if (!Opened) return;
  DropPages();
  TFileHandler::Close();
}

void TIndexFile::CreateNew() {
  ++pageGeneration_;
  DropStore();
  TFileHandler::CreateNew();
  std::memset(header_, 0, sizeof header_);
  header_[h::kVersion] = kIndexFileVersion;
  // An end of file of one page size means that no page exists yet; the first allocation is placed
  // at that offset.
  PutI32(header_ + h::kEndOfFile, kIndexPageSize);
  TEngineIndexDesc sysDeleted;
  sysDeleted.SetName(kSysDeletedName);
  sysDeleted.KeySize = kSysDeletedKeySize;
  StoreIndexDesc(sysDeleted, header_ + IndexDescOffset(kSysDeletedIndex));
  PutI32(header_ + h::kActiveCount, 0);
  SetHeaderChanged(true);
}

void TIndexFile::EmptyIndexFile() {
  ++pageGeneration_;
  DropStore();
  {
    TFileAccessGuard access(*this);
    Seek(kIndexFileHeaderSize, 0);
    Write(nullptr, 0);
  }
  FlushIfForced();
  header_[h::kVersion] = kIndexFileVersion;
  PutI32(header_ + h::kEndOfFile, kIndexPageSize);
  PutI32(header_ + h::kActiveCount, 0);
  for (std::int32_t i = 0; i < kIndexSlotCount; ++i) {
    // Names, fields and key settings stay. With root and free-page head at 0 each index is empty,
    // and its next page comes from the end of the file.
    PutI32(header_ + IndexDescOffset(i) + d::kRootPage, 0);
    PutI32(header_ + IndexDescOffset(i) + d::kFreePageHead, 0);
  }
  SetHeaderChanged(true);
}

// Only the secondary count is checked here; the full check of the descriptors is CheckHeader, a
// separate call. The bytes are unscrambled and checked in the read buffer, so a refused header
// leaves the one in memory as it was.
void TIndexFile::ReadHeader() {
  std::int32_t n = 0;
  ReadAt(0, readBuffer_, kIndexFileHeaderSize, false, n);
  if (Encrypted()) UnscrambleRun(readBuffer_, kIndexFileHeaderSize);
  CheckSecondaryCount(readBuffer_);
  std::memcpy(header_, readBuffer_, kIndexFileHeaderSize);
  lastLookup_.Valid = false;
  // The changed mark is a byte of the image itself and WriteHeader saves it while it is still set,
  // so it has to be cleared after loading.
  SetHeaderChanged(false);
}

void TIndexFile::WriteHeader(bool force) {
  if (!force && !IsHeaderChanged()) return;
  // Each write raises the counter, which is how HeaderChanged in another process notices it.
  // Scrambling works on a copy, so the image in memory stays readable.
  PutI32(header_ + h::kChangeCounter, ChangeCounter() + 1);
  std::memcpy(writeBuffer_, header_, kIndexFileHeaderSize);
  if (Encrypted()) ScrambleRun(writeBuffer_, kIndexFileHeaderSize);
  WriteAt(0, writeBuffer_, kIndexFileHeaderSize);
  FlushIfForced();
  SetHeaderChanged(false);
}

// Compares only the change counter of the file with the one in memory. When they differ the whole
// image is replaced, including values set here but not yet written.
bool TIndexFile::HeaderChanged() {
  std::int32_t n = 0;
  ReadAt(0, readBuffer_, kIndexFileHeaderSize, false, n);
  if (Encrypted()) UnscrambleRun(readBuffer_, kIndexFileHeaderSize);
  if (GetI32(readBuffer_ + h::kChangeCounter) == ChangeCounter()) return false;
  // Another process wrote it: checked as at open before it is taken, because the
  // descriptors steer every key and page operation that follows.
  CheckHeaderImage(readBuffer_);
  std::memcpy(header_, readBuffer_, kIndexFileHeaderSize);
  lastLookup_.Valid = false;
  return true;
}

void TIndexFile::CheckSecondaryCount(const std::uint8_t* header) const {
  // The descriptors have 30 secondary slots; a larger count would run the loops over
  // the indexes past them.
  if (header[h::kSecondaryCount] > kMaxSecondaryIndexes) Raise(kErrHeaderCorrupt);
}

// Raises the counter in memory only; other processes see it once the header is written.
void TIndexFile::MarkChanged() {
  PutI32(header_ + h::kChangeCounter, ChangeCounter() + 1);
  table_->MarkModified();
}

std::int32_t TIndexFile::ChangeCounter() const { return GetI32(header_ + h::kChangeCounter); }
std::int32_t TIndexFile::EndOfFile() const { return GetI32(header_ + h::kEndOfFile); }
bool TIndexFile::IsHeaderChanged() const { return header_[h::kHeaderChanged] != 0; }
void TIndexFile::SetHeaderChanged(bool changed) { header_[h::kHeaderChanged] = changed ? 1 : 0; }

void TIndexFile::CheckHeader() { CheckHeaderImage(header_); }

// Works on any header image, so that bytes read from the file can be judged before they replace
// the current ones. Each violation raises an error, and nothing is modified.
void TIndexFile::CheckHeaderImage(const std::uint8_t* image) const {
  if (image[h::kVersion] != kIndexFileVersion) Raise(kErrVersion);
  const std::int32_t count = image[h::kSecondaryCount];
  if (count > kMaxSecondaryIndexes) Raise(kErrHeaderCorrupt);
  const bool noPrimary = image[h::kNoPrimaryIndex] != 0;
  const std::int32_t eof = GetI32(image + h::kEndOfFile);
  // Pages lie on page boundaries behind the header; a root or free-page head
  // elsewhere would make every page read refuse the file later, or worse.
  const auto checkPages = [&](const TEngineIndexDesc& desc) {
    for (std::int32_t offset : {desc.RootPage, desc.FreePageHead}) {
      if (offset == 0) continue;
      // With the end of file at three page sizes, the accepted offsets are one and two page sizes:
      // the header lies before them, and a page at the end itself would not exist yet.
      if (eof == kIndexPageSize || offset < kIndexPageSize || offset > eof - kIndexPageSize ||
          offset % kIndexPageSize != 0)
        Raise(kErrHeaderCorrupt);
    }
  };
  TEngineIndexDesc desc, other;
  // Slot 0 is the primary index and slots 1 to count are the secondary ones; the slots above count
  // are not examined.
  for (std::int32_t i = 0; i <= count; ++i) {
    LoadIndexDesc(image + IndexDescOffset(i), desc);
    std::string name = desc.GetName();
    if (i > 0) {
      std::string upper = classlib::AnsiUpperCase(classlib::Trim(name));
      if (upper.empty() || !IsIdentStart(upper[0])) Raise(kErrHeaderCorrupt);
      for (std::int32_t j = 1; j <= count; ++j) {
        if (j == i) continue;
        LoadIndexDesc(image + IndexDescOffset(j), other);
        if (SameIndexName(name, other.GetName())) Raise(kErrHeaderCorrupt);
      }
    } else {
      // The primary index carries no name and must be unique, unless the header says there is
      // none.
      if (!name.empty()) Raise(kErrHeaderCorrupt);
      if (!noPrimary && desc.Unique == 0) Raise(kErrHeaderCorrupt);
    }
    const bool emptyPrimary = i == 0 && noPrimary;
    if (desc.FieldCount > kMaxIndexFields) Raise(kErrHeaderCorrupt);
    std::int32_t keyBytes = 0;
    std::int32_t listed = 0;
    for (; listed < kMaxIndexFields && desc.FieldNumbers[listed] != 0; ++listed) {
      std::uint8_t type = 0, storedSize = 0;
      if (!fields_->FindKeyField(desc.FieldNumbers[listed], type, storedSize)) {
        // Without a primary index, slot 0 may still list a field the table does not have; the scan
        // just stops there instead of refusing the file.
        if (emptyPrimary) break;
        Raise(kErrHeaderCorrupt);
      }
      if (type == kFieldTypeBlob) Raise(kErrHeaderCorrupt);
      // Each field takes one byte more than its stored size. Fields of 4 and 10 bytes make 5 + 11
      // = 16, so the descriptor must state a key size of 16 for a unique index and 20 for any
      // other.
      keyBytes += storedSize + 1;
    }
    if (keyBytes > kMaxKeyFieldBytes) Raise(kErrHeaderCorrupt);
    if (keyBytes == 0 && !emptyPrimary) Raise(kErrHeaderCorrupt);
    // The key size is what the fields make: every key buffer holds 528 bytes, and
    // keys are built, compared and copied over the stored length.
    const std::int32_t keySize = emptyPrimary ? 0 : keyBytes + (desc.Unique != 0 ? 0 : 4);
    if (desc.KeySize != keySize) Raise(kErrHeaderCorrupt);
    if (!emptyPrimary) {
      while (listed < kMaxIndexFields && desc.FieldNumbers[listed] != 0) ++listed;
      if (desc.FieldCount != listed) Raise(kErrHeaderCorrupt);
    }
    checkPages(desc);
  }
  // The index of record slots has its fixed key.
  LoadIndexDesc(image + IndexDescOffset(kSysDeletedIndex), desc);
  // This slot lies outside the loop above, so its key size and page offsets are checked on their
  // own.
  if (desc.KeySize != kSysDeletedKeySize) Raise(kErrHeaderCorrupt);
  checkPages(desc);
}

// ---- descriptors and header values ----

std::int32_t TIndexFile::SecondaryCount() const { return header_[h::kSecondaryCount]; }

void TIndexFile::SetSecondaryCount(std::int32_t count) {
  // An unchanged value does not mark the header, which spares a write when WriteHeader is called
  // without force.
  if (count == SecondaryCount()) return;
  header_[h::kSecondaryCount] = static_cast<std::uint8_t>(count);
  SetHeaderChanged(true);
}

std::int32_t TIndexFile::ActiveCount() const { return GetI32(header_ + h::kActiveCount); }

void TIndexFile::SetActiveCount(std::int32_t count) {
  if (count == ActiveCount()) return;
  PutI32(header_ + h::kActiveCount, count);
  SetHeaderChanged(true);
}

void TIndexFile::IncActiveCount() {
  PutI32(header_ + h::kActiveCount, ActiveCount() + 1);
  SetHeaderChanged(true);
}

void TIndexFile::DecActiveCount() {
  PutI32(header_ + h::kActiveCount, ActiveCount() - 1);
  SetHeaderChanged(true);
}


void TIndexFile::SetNoPrimaryIndex(bool flag) {
  if (flag == NoPrimaryIndex()) return;
  header_[h::kNoPrimaryIndex] = flag ? 1 : 0;
  // Clearing the descriptor removes the key size, which SetPrimaryIndex tests to see whether a
  // primary index exists. Resetting the flag later does not bring the old descriptor back.
  if (flag) ClearIndexDesc(0);
  SetHeaderChanged(true);
}

void TIndexFile::GetIndexDesc(std::int32_t index, TEngineIndexDesc& desc) const {
  LoadIndexDesc(header_ + IndexDescOffset(index), desc);
}

void TIndexFile::PutDesc(std::int32_t index, const TEngineIndexDesc& desc) {
  // A descriptor that changes may change the key order a remembered lookup followed.
  lastLookup_.Valid = false;
  StoreIndexDesc(desc, header_ + IndexDescOffset(index));
  SetHeaderChanged(true);
}

void TIndexFile::GetIndexFields(std::int32_t index, std::uint8_t* fields) const {
  // Copies the field numbers as they lie in the header, two bytes each, so the caller's buffer
  // must hold 2 * kMaxIndexFields bytes.
  std::memcpy(fields, header_ + IndexDescOffset(index) + d::kFieldNumbers, 2 * kMaxIndexFields);
}

void TIndexFile::SetIndexDesc(std::int32_t index, const TEngineIndexDesc& desc) {
  TEngineIndexDesc slot;
  GetIndexDesc(index, slot);
  const std::int32_t freeHead = slot.FreePageHead;
  slot = desc;
  slot.SetName(desc.GetName());
  std::memset(slot.Reserved, 0, sizeof slot.Reserved);
  // The index starts empty whatever root the given descriptor names. The free-page head is the
  // slot's own, since those pages belong to the slot and would be lost with a foreign value.
  slot.RootPage = 0;
  slot.FreePageHead = freeHead;
  PutDesc(index, slot);
}

// Key size, flags and root page stay, so the existing keys must still fit the new field list.
void TIndexFile::SetIndexNameAndFields(std::int32_t index, const TEngineIndexDesc& desc) {
  TEngineIndexDesc slot;
  GetIndexDesc(index, slot);
  slot.SetName(desc.GetName());
  std::memcpy(slot.FieldNumbers, desc.FieldNumbers, sizeof slot.FieldNumbers);
  PutDesc(index, slot);
}

void TIndexFile::ClearIndexDesc(std::int32_t index) {
  TEngineIndexDesc slot;
  GetIndexDesc(index, slot);
  TEngineIndexDesc cleared;
  // Everything else returns to its default, but the free pages stay reachable for the next index
  // in this slot.
  cleared.FreePageHead = slot.FreePageHead;
  PutDesc(index, cleared);
}

void TIndexFile::CheckKeyFields(const TEngineIndexDesc& desc, std::string_view indexName) const {
  for (std::int32_t f = 0; f < kMaxIndexFields && desc.FieldNumbers[f] != 0; ++f) {
    std::uint8_t type = 0, storedSize = 0;
    // A field number the source does not know passes here; only known blob fields are refused.
    // CheckHeaderImage is stricter and refuses unknown ones too.
    if (fields_->FindKeyField(desc.FieldNumbers[f], type, storedSize) && type == kFieldTypeBlob)
      RaiseForIndex(kErrIndexFieldType, indexName);
  }
}

void TIndexFile::SetPrimaryIndex(const TEngineIndexDesc& desc) {
  TEngineIndexDesc slot;
  GetIndexDesc(0, slot);
  // A key size above 0 means that a primary index is in place; it has to be deleted before another
  // is set.
  if (slot.KeySize > 0) Raise(kErrPrimaryExists);
  if (desc.FieldCount > kMaxIndexFields) Raise(kErrIndexLimits);
  if (desc.FieldCount == 0) {
    SetNoPrimaryIndex(true);
  } else {
    SetNoPrimaryIndex(false);
    CheckKeyFields(desc, "Primary");
    // The slot was read before the flag changed and is completed field by field, so its root page
    // and free-page head are stored back as they were.
    slot.SetName("");
    slot.KeySize = desc.KeySize;
    slot.Descending = desc.Descending;
    slot.CaseInsensitive = desc.CaseInsensitive;
    // A primary index is made unique whatever the given descriptor says, as CheckHeaderImage
    // demands.
    slot.Unique = 1;
    slot.Compression = desc.Compression;
    slot.FieldCount = desc.FieldCount;
    std::memcpy(slot.FieldNumbers, desc.FieldNumbers, sizeof slot.FieldNumbers);
    std::memcpy(slot.FieldDescending, desc.FieldDescending, sizeof slot.FieldDescending);
    PutDesc(0, slot);
  }
  SetHeaderChanged(true);
}

// All checks come before the slot is filled, so a refused index leaves the header untouched. The
// count is raised last, once the descriptor it takes in is complete.
void TIndexFile::AddSecondaryIndex(const TEngineIndexDesc& desc) {
  const std::int32_t count = SecondaryCount();
  if (count >= kMaxSecondaryIndexes || desc.FieldCount > kMaxIndexFields) Raise(kErrIndexLimits);
  const std::string name = desc.GetName();
  if (name.empty()) RaiseForIndex(kErrIndexNameMissing, name);
  if (!IsIdentStart(name[0])) RaiseForIndex(kErrIndexName, name);
  TEngineIndexDesc other;
  for (std::int32_t j = 1; j <= count; ++j) {
    GetIndexDesc(j, other);
    if (SameIndexName(name, other.GetName())) RaiseForIndex(kErrIndexExists, name);
  }
  CheckKeyFields(desc, name);
  // The slot keeps the free pages of an index that was removed from it.
  SetIndexDesc(count + 1, desc);
  SetSecondaryCount(count + 1);
  SetHeaderChanged(true);
}

// Index 0 is only cleared, because the primary slot does not move; a secondary index is taken out
// only when remove is set. FlushPages skips pages in use and DropIndexPages takes them back
// regardless, so the pages of the removed index and those after it must have been released.
void TIndexFile::DeleteIndex(std::int32_t index, bool remove) {
  ++pageGeneration_;
  lastLookup_.Valid = false;
  if (index == 0) {
    header_[h::kNoPrimaryIndex] = 1;
    ClearIndexDesc(0);
  } else if (remove && index <= SecondaryCount()) {
    const std::int32_t count = SecondaryCount();
    // The caches are kept by index number: pages of the indexes that move must not be
    // found under their old numbers, and the freed pages of the removed index must reach
    // the file before its cache goes.
    FlushPages();
    for (std::int32_t j = index; j <= count; ++j) DropIndexPages(j);
    TEngineIndexDesc saved, moved;
    GetIndexDesc(index, saved);
    for (std::int32_t j = index; j < count; ++j) {
      GetIndexDesc(j + 1, moved);
      StoreIndexDesc(moved, header_ + IndexDescOffset(j));
    }
    // The removed descriptor moves behind the last one left, taking its free-page head along.
    // Removing 2 of 4 moves 3 to 2 and 4 to 3, puts the old 2 into slot 4 and sets the count to 3.
    StoreIndexDesc(saved, header_ + IndexDescOffset(count));
    header_[h::kSecondaryCount] = static_cast<std::uint8_t>(count - 1);
  }
  SetHeaderChanged(true);
}

std::uint16_t TIndexFile::IndexKeySize(std::int32_t index) const {
  return GetU16(header_ + IndexDescOffset(index) + d::kKeySize);
}

std::int32_t TIndexFile::RootPage(std::int32_t index) const {
  return GetI32(header_ + IndexDescOffset(index) + d::kRootPage);
}

void TIndexFile::SetRootPage(std::int32_t index, std::int32_t offset) {
  if (offset == RootPage(index)) return;
  PutI32(header_ + IndexDescOffset(index) + d::kRootPage, offset);
  SetHeaderChanged(true);
}

std::int32_t TIndexFile::FreePageHead(std::int32_t index) const {
  std::int32_t head = GetI32(header_ + IndexDescOffset(index) + d::kFreePageHead);
  // With no freed page the end of the file stands in as head, and GetPage answers a request for
  // that offset by adding a page.
  return head != 0 ? head : EndOfFile();
}

void TIndexFile::SetFreePageHead(std::int32_t index, std::int32_t offset) {
  // Compares with the stored value and not with FreePageHead, which would report the end of the
  // file for a stored 0.
  if (offset == GetI32(header_ + IndexDescOffset(index) + d::kFreePageHead)) return;
  PutI32(header_ + IndexDescOffset(index) + d::kFreePageHead, offset);
  SetHeaderChanged(true);
}

// ---- page cache ----

void TIndexFile::ChainUnlink(std::int32_t index, TPage* page) {
  // A page that is not in the chain has no neighbours and is neither end, so nothing but its own
  // links is touched. ChainToFront relies on this for pages new to the cache.
  if (page->Older)
    page->Older->Newer = page->Newer;
  else if (oldest_[index] == page)
    oldest_[index] = page->Newer;
  if (page->Newer)
    page->Newer->Older = page->Older;
  else if (newest_[index] == page)
    newest_[index] = page->Older;
  page->Older = nullptr;
  page->Newer = nullptr;
}

void TIndexFile::ChainToFront(std::int32_t index, TPage* page) {
  if (newest_[index] == page) return;
  ChainUnlink(index, page);
  page->Older = newest_[index];
  if (newest_[index]) newest_[index]->Newer = page;
  newest_[index] = page;
  if (!oldest_[index]) oldest_[index] = page;
}

// Binary search over the offsets. A miss returns -1 minus the insert position: with pages at 2P
// and 4P, a search for 3P ends with low at 1 and returns -2, and -1 - (-2) gives position 1 again.
std::int32_t TIndexFile::FindCached(std::int32_t index, std::int32_t offset) const {
  const TSystemList& list = caches_[index];
  std::int32_t low = 0, high = list.Count - 1;
  while (low <= high) {
    std::int32_t mid = (low + high) >> 1;
    std::int32_t o = list.At<TPage>(mid)->PageOffset;
    if (o == offset) return mid;
    if (o < offset)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return -1 - low;
}

// Takes the page out of both the sorted list and the age chain. The buffer itself is not released;
// the caller must store it or push it to the pool.
void TIndexFile::RemoveFromCache(std::int32_t index, std::int32_t position) {
  TPage* page = caches_[index].At<TPage>(position);
  caches_[index].Delete(position);
  ChainUnlink(index, page);
}

TPage* TIndexFile::TakeCacheSlot(std::int32_t index, std::int32_t offset, std::int32_t& position, TPage* kept) {
  TSystemList& list = caches_[index];
  TPage* page = nullptr;
  if (list.Count < limits_[index]) {
    page = kept ? kept : pool_->Pop();
  } else {
    TPage* victim = nullptr;
    // The first pass looks for the oldest page that is clean and unused. If there is none, the
    // modified pages are written, which makes them candidates for the second pass. Under a
    // transaction lock nothing is written, and the search ends after one pass.
    for (int attempt = 0; attempt < 2 && !victim; ++attempt) {
      for (TPage* q = oldest_[index]; q; q = q->Newer) {
        if (!q->Modified && q->UseCount == 0) {
          victim = q;
          break;
        }
      }
      if (victim) {
        std::int32_t at = FindCached(index, victim->PageOffset);
        RemoveFromCache(index, at);
        // The list closes up after the removal: a victim at position 2 turns an insert position of
        // 5 into 4. Without this the offsets would lose their order and FindCached would miss
        // pages.
        if (at < position) --position;
      } else if (attempt == 0 && !table_->HoldsTransactionLock()) {
        FlushPages();
      } else {
        break;
      }
    }
    if (victim) {
      // The page given up is clean: it may serve a later miss from the store.
      StorePage(victim);
      page = kept ? kept : pool_->Pop();
    } else {
      // A transaction keeps its changes in the cache, and a key operation keeps its
      // path there; both may take more pages than the cache holds.
      if (!table_->HoldsTransactionLock() && operationDepth_ == 0) {
        // The kept page has already left the store, so it goes back before the error; otherwise
        // nobody would own it.
        if (kept) StorePage(kept);
        Raise(kErrIndexCorrupt);
      }
      // The limit stays raised until TrimPageCaches or SetCacheCapacity resets it, and the flag
      // makes EndKeyOperation look at the caches.
      limits_[index] += kCacheGrowth;
      cachesMayBeAbove_ = true;
      page = kept ? kept : pool_->Pop();
    }
  }
  page->PageOffset = offset;
  GiveIndexSettings(index, page);
  list.Insert(position, page);
  ChainToFront(index, page);
  return page;
}

// Hands the page over to the store. Pages the store gives up to stay within its limits return to
// the pool through the callback.
void TIndexFile::StorePage(TPage* page) {
  page->LeaveChain();
  store_.Put(page->PageOffset, page, page->Footprint(), [this](TPage* gone) { pool_->Push(gone); });
}

TPage* TIndexFile::TakeStoredPage(std::int32_t index, std::int32_t offset) {
  // The page leaves the store here, so from now on it must end up in a cache, the store or the
  // pool.
  TPage* page = store_.Take(offset);
  if (!page) return nullptr;
  const std::uint8_t* desc = header_ + IndexDescOffset(index);
  // A page stored for another index, or under other settings, is read again.
  if (page->IndexNumber() != index || page->KeySize() != GetU16(desc + d::kKeySize) ||
      page->Descending() != (desc[d::kDescending] != 0) || page->Unique() != (desc[d::kUnique] != 0) ||
      page->Compression() != desc[d::kCompression]) {
    pool_->Push(page);
    return nullptr;
  }
  // Its entries were last used long ago: their lines are asked for all at once, so
  // that the search and the insert that follow do not wait for them one by one.
  page->PrefetchEntries();
  return page;
}

void TIndexFile::GiveIndexSettings(std::int32_t index, TPage* page) const {
  const std::uint8_t* desc = header_ + IndexDescOffset(index);
  page->SetSettings(static_cast<std::uint8_t>(index), GetU16(desc + d::kKeySize), desc[d::kDescending] != 0,
                    desc[d::kUnique] != 0, desc[d::kCompression]);
}

void TIndexFile::DropStore() {
  store_.DropAll([this](TPage* gone) { pool_->Push(gone); });
}

void TIndexFile::SetStoreLimits(std::int32_t pages, std::int64_t bytes) {
  store_.SetLimits(pages, bytes, [this](TPage* gone) { pool_->Push(gone); });
}

// Returns false, with a null page, when another process changed the table; the caller must then
// start over from the root. On true the page has one more use, which ReleasePage must take back.
bool TIndexFile::GetPage(TIndexCursor& cursor, std::int32_t offset, TPage*& page, bool blank) {
  const std::int32_t index = cursor.CurrentIndex();
  if (index < 0 || index >= kIndexSlotCount) Raise(kErrIndexCorrupt);
  page = nullptr;
  if (offset == 0) Raise(kErrIndexCorrupt);
  const std::int32_t eof = EndOfFile();
  // The page one past the last is a new one: it is not read, and the end of file moves up by a
  // page. In the file it appears only when it is flushed.
  if (offset == eof) {
    if (eof > kMaxEndOfFile) Raise(kErrTableFull);
    std::int32_t position = FindCached(index, offset);
    if (position >= 0) Raise(kErrIndexCorrupt);
    position = -1 - position;
    page = TakeCacheSlot(index, offset, position);
    page->AddUse();
    PutI32(header_ + h::kEndOfFile, eof + kIndexPageSize);
    SetHeaderChanged(true);
    return true;
  }
  // Offsets come from descriptors and page links: anything off a page boundary or past
  // the end of the file is a damaged file, not something to read.
  if (offset < 0 || offset % kIndexPageSize != 0 || offset > eof) Raise(kErrIndexCorrupt);

  // The two pages used last are tried before the search, which helps when work alternates between
  // a page and its neighbour or parent.
  TPage* recent = newest_[index];
  for (int step = 0; step < 2 && recent; ++step, recent = recent->Older) {
    if (recent->PageOffset == offset) {
      ChainToFront(index, recent);
      recent->AddUse();
      page = recent;
      return true;
    }
  }
  std::int32_t position = FindCached(index, offset);
  if (position >= 0) {
    page = caches_[index].At<TPage>(position);
    ChainToFront(index, page);
    page->AddUse();
    return true;
  }
  position = -1 - position;

  if (!table_->StrictChangeDetection() && cursor.CheckChanged()) return false;
  // Nothing changed the file since the page left the cache (a change would have emptied
  // the store): it is taken back as it stands.
  if (TPage* kept = TakeStoredPage(index, offset)) {
    page = TakeCacheSlot(index, offset, position, kept);
    page->AddUse();
    return true;
  }
  // A page added in memory may lie beyond what the file holds so far, so a short read is accepted
  // only with exclusive use or a transaction lock and a modified table. The missing rest is filled
  // with zeros; a read without any byte is still an error.
  const bool allowShort = (Exclusive || table_->HoldsTransactionLock()) && table_->IsModified();
  std::int32_t n = 0;
  ReadAt(offset, readBuffer_, kIndexPageSize, allowShort, n);
  if (n <= 0) Raise(kErrIndexCorrupt);
  if (n < kIndexPageSize) std::memset(readBuffer_ + n, 0, static_cast<std::size_t>(kIndexPageSize - n));
  // Making room may flush pages, but that goes through writeBuffer_, so the bytes waiting in
  // readBuffer_ are still intact for Unpack.
  TPage* slot = TakeCacheSlot(index, offset, position);
  try {
    slot->Unpack(readBuffer_, blank);
  } catch (...) {
    // A page that could not be loaded must not stay in the cache under its offset.
    RemoveFromCache(index, FindCached(index, offset));
    pool_->Push(slot);
    throw;
  }
  slot->AddUse();
  page = slot;
  return true;
}

void TIndexFile::ReleasePage(TPage* page) {
  if (page) page->ReleaseUse();
}

// False has two meanings: with startOver unset the index is empty, with it set the table changed
// and the search must begin again. On true the page is in use and the position for the chosen kind
// of descent stands at its first entry.
bool TIndexFile::GetRootPage(TIndexCursor& cursor, std::int32_t which, bool& startOver, TPage*& page) {
  startOver = false;
  page = nullptr;
  const std::int32_t root = RootPage(cursor.CurrentIndex());
  if (root == 0) return false;
  if (!GetPage(cursor, root, page, false)) {
    startOver = true;
    page = nullptr;
    return false;
  }
  if (which == 1)
    page->UpdatePosition = 1;
  else
    page->ReadPosition = 1;
  return true;
}

void TIndexFile::AllocatePage(TIndexCursor& cursor, TPage*& page) {
  const std::int32_t index = cursor.CurrentIndex();
  const std::int32_t offset = FreePageHead(index);
  page = nullptr;
  if (!GetPage(cursor, offset, page, true) || !page) Raise(kErrIndexCorrupt);
  // The link must be read before Clear wipes the page. With free pages A and B chained in that
  // order, A is taken and B becomes the head. The page stays in use for the caller.
  SetFreePageHead(index, page->Next());
  GiveIndexSettings(index, page);
  page->Clear();
}

void TIndexFile::FreePage(TIndexCursor& cursor, TPage* page) {
  const std::int32_t index = cursor.CurrentIndex();
  // Uses the stored head and not FreePageHead, so that the last page of the chain links to 0
  // instead of the end of the file. The caller still has to release the page.
  const std::int32_t head = GetI32(header_ + IndexDescOffset(index) + d::kFreePageHead);
  page->SetNext(head);
  page->Free = true;
  page->Modified = true;
  SetFreePageHead(index, page->PageOffset);
}

TPage* TIndexFile::TakePageBuffer() { return pool_->Pop(); }

void TIndexFile::ReturnPageBuffer(TPage*& page) { pool_->Push(page); }

std::int32_t TIndexFile::PooledPageCount() const { return pool_->Count(); }

// Writes the modified pages that are not in use and tells whether there were any. The header is
// not part of it and needs its own WriteHeader.
bool TIndexFile::FlushPages() {
  work_.SetCount(0);
  std::int32_t last = SecondaryCount();
  if (last > kMaxSecondaryIndexes) last = kMaxSecondaryIndexes;
  for (std::int32_t index = 0; index < kIndexSlotCount; ++index) {
    // Slots above the secondary count hold no live index; the index of record slots lies beyond
    // them and is still included.
    if (index > last && index != kSysDeletedIndex) continue;
    const TSystemList& list = caches_[index];
    for (std::int32_t i = 0; i < list.Count; ++i) {
      TPage* page = list.At<TPage>(i);
      if (page->Modified && page->UseCount == 0) work_.Add(page);
    }
  }
  if (work_.Count == 0) return false;
  work_.Sort(CompareOffsets);
  // Asked once for all runs: the session's setting does not change during a write-back.
  const bool forced = table_->ForceBufferFlush();
  std::int32_t first = 0;
  while (first < work_.Count) {
    // Collects pages that follow each other without a gap: offsets 3P, 4P and 6P become one write
    // of two pages at 3P and one of a single page at 6P.
    std::int32_t end = first + 1;
    while (end < work_.Count &&
           work_.At<TPage>(end)->PageOffset == work_.At<TPage>(end - 1)->PageOffset + kIndexPageSize)
      ++end;
    const std::int32_t bytes = (end - first) * kIndexPageSize;
    ResizeBuffer(bytes, kBufferStep, writeBuffer_, writeCapacity_);
    try {
      for (std::int32_t i = first; i < end; ++i) {
        // The start of the next page's entries comes in while this one is packed.
        if (i + 1 < work_.Count) work_.At<TPage>(i + 1)->PrefetchEntries(512);
        work_.At<TPage>(i)->Pack(writeBuffer_ + static_cast<std::int64_t>(i - first) * kIndexPageSize);
      }
      WriteAt(work_.At<TPage>(first)->PageOffset, writeBuffer_, bytes);
    } catch (...) {
      // Packing marks a page clean; a run that did not reach the file stays modified,
      // so that no eviction drops its changes.
      for (std::int32_t i = first; i < end; ++i) work_.At<TPage>(i)->Modified = true;
      work_.SetCount(0);
      throw;
    }
    if (forced) Flush();
    table_->MarkModified();
    first = end;
  }
  work_.SetCount(0);
  return true;
}

// Discards the pages without writing them, so changes that matter must be flushed first. The store
// is shared by the indexes and is emptied as a whole.
void TIndexFile::DropIndexPages(std::int32_t index) {
  ++pageGeneration_;
  DropStore();
  TSystemList& list = caches_[index];
  for (std::int32_t i = 0; i < list.Count; ++i) {
    TPage* page = list.At<TPage>(i);
    pool_->Push(page);
  }
  list.SetCount(0);
  newest_[index] = nullptr;
  oldest_[index] = nullptr;
}

void TIndexFile::DropPages() {
  for (std::int32_t index = 0; index < kIndexSlotCount; ++index) DropIndexPages(index);
}

void TIndexFile::TrimPageCaches() {
  for (std::int32_t index = 0; index < kIndexSlotCount; ++index) {
    TSystemList& list = caches_[index];
    // Runs from the end so that a removal does not shift the positions still to be visited.
    // Modified pages and pages in use stay, so a cache can remain above its capacity.
    for (std::int32_t i = list.Count - 1; i >= cacheCapacity_; --i) {
      TPage* page = list.At<TPage>(i);
      if (page->Modified || page->UseCount > 0) continue;
      RemoveFromCache(index, i);
      StorePage(page);
    }
    limits_[index] = cacheCapacity_;
  }
}

void TIndexFile::SetCacheCapacity(std::int32_t capacity) {
  cacheCapacity_ = capacity < 1 ? 1 : capacity;
  // No page is dropped here; the flag leaves that to the end of the next outermost key operation.
  cachesMayBeAbove_ = true;
  for (std::int32_t index = 0; index < kIndexSlotCount; ++index) limits_[index] = cacheCapacity_;
}

bool TIndexFile::CachesAboveCapacity() const {
  for (std::int32_t index = 0; index < kIndexSlotCount; ++index)
    if (caches_[index].Count > cacheCapacity_ || limits_[index] > cacheCapacity_) return true;
  return false;
}

// Operations may nest. While the depth is above 0 a full cache may grow instead of failing, as a
// path of pages in use cannot be evicted.
void TIndexFile::BeginKeyOperation() {
  ++operationDepth_;
  ++pageGeneration_;
}

void TIndexFile::EndKeyOperation() {
  if (operationDepth_ > 0) --operationDepth_;
  // Only the outermost end cleans up. Under a transaction lock the flag stays set, so a later
  // operation does the work.
  if (operationDepth_ > 0 || !cachesMayBeAbove_ || table_->HoldsTransactionLock()) return;
  if (!CachesAboveCapacity()) {
    cachesMayBeAbove_ = false;
    return;
  }
  // Written first, because TrimPageCaches passes over modified pages. The flag stays set, and the
  // next end checks whether the caches really came down to capacity.
  FlushPages();
  TrimPageCaches();
}

void TIndexFile::AbandonKeyOperation() {
  // Only closes the level, without writing or trimming, so it can serve as cleanup after a
  // failure; caches that grew wait for the next regular end.
  if (operationDepth_ > 0) --operationDepth_;
}

// ---- locks ----

bool TIndexFile::WriteLock() {
  return RetryFileLock([this] { return LockRange(kWriterRangeStart, kWriterRangeLength, true); });
}

bool TIndexFile::WriteUnlock() { return LockRange(kWriterRangeStart, kWriterRangeLength, false); }

bool TIndexFile::ReadLock(std::uint16_t& r) {
  // Two readers collide only on the same byte; every retry draws a new one.
  return RetryFileLock([this, &r] {
    r = static_cast<std::uint16_t>(EngineRandom(kReaderByteRange));
    // With r at least 1, the byte at kReaderByteBase itself is not used by readers. The number
    // drawn goes back through r, and ReadUnlock must get the same one: r = 5 locks and later frees
    // the byte at kReaderByteBase - 5.
    if (r == 0) r = 1;
    return LockRange(kReaderByteBase - r, 1, true);
  });
}

bool TIndexFile::ReadUnlock(std::uint16_t r) { return LockRange(kReaderByteBase - r, 1, false); }

}  // namespace vellum
