/*
 * Rewrites a data file's active records in key order, leaving the deleted ones out. When the cache
 * holds the whole file the records are sorted there; otherwise chunks are read, sorted into run
 * files and merged through a heap. Both ways feed TOutput, which drops duplicates or folds groups
 * and overwrites the record area from record 1, so the source must be held elsewhere before its
 * first flush. CutAndCount then fits the header to the new count. The run buffer serves in turn
 * for reading chunks, filling runs and collecting output, so its contents last for one step at a
 * time.
 */
#include "engine/record_sorter.h"

#include <algorithm>
#include <cstring>

#include "engine/data_file.h"
#include "engine/file_integers.h"
#include "engine/index_key.h"
#include "engine/record.h"
#include "engine/run_file.h"
#include "engine/scramble.h"
#include "support/collation.h"
#include "support/engine_errors.h"
#include "support/key_encoding.h"

namespace vellum {
namespace {

// The row id closes the key and decides between records whose fields are equal.
constexpr std::int32_t kRowIdBytes = 4;
constexpr std::int32_t kListStep = 1024;

// Reducing a comparison to -1, 0 or 1 lets a descending field negate it without overflow.
std::int32_t Sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// Grows an engine-heap array of pointers to hold at least count entries.
template <class T>
void GrowArray(T**& items, std::int32_t& capacity, std::int32_t count) {
  // ResizeBuffer counts in bytes while the callers count pointers, so the capacity is converted
  // both ways and taken from the size actually granted.
  if (count <= capacity) return;
  std::int32_t bytes = capacity * static_cast<std::int32_t>(sizeof(T*));
  ResizeBuffer(count * static_cast<std::int32_t>(sizeof(T*)), kListStep, items, bytes);
  capacity = bytes / static_cast<std::int32_t>(sizeof(T*));
}

}  // namespace

// ---------------------------------------------------------------------------------
// The kept row ids

TSortedRowIds::~TSortedRowIds() { EngineFree(items_); }

// Ids are added in output order, so the first one belongs to record 1 of the sorted file.
void TSortedRowIds::Add(std::int32_t rowId) {
  if (count_ == capacity_) {
    std::int32_t bytes = capacity_ * 4;
    ResizeBuffer((count_ + 1) * 4, kListStep * 4, items_, bytes);
    capacity_ = bytes / 4;
  }
  items_[count_++] = rowId;
}

// ---------------------------------------------------------------------------------
// A run file and the record the merge holds from it

struct TRecordSorter::TRun : TEngineHeapObject {
  TRunFile File;
  std::int32_t Count = 0;  // records in the run
  // Decides between equal keys in the merge; the lower order comes out first.
  std::int32_t Order = 0;
  // Borrowed from the data file's pool and given back by DeleteRun. LoadNext overwrites it, so a
  // consumer must copy what it needs before the next load.
  TRecord* Current = nullptr;
  std::uint64_t Prefix = 0;  // of the current record's key
};

// ---------------------------------------------------------------------------------
// The output: sorted records are emitted into a buffer of plain images that is written
// to the record area from its start whenever a record arrives for a full buffer, so that
// the last output record stays in memory while its group may still grow or be dropped.

class TRecordSorter::TOutput {
 public:
  // The capacity is at least 1 because a group needs its last output record in the buffer. The
  // buffer belongs to the sorter and must have room for that many records.
  TOutput(TRecordSorter& sorter, std::uint8_t* buffer, std::int32_t capacity)
      : sorter_(sorter), buffer_(buffer), capacity_(std::max(capacity, 1)), size_(sorter.recordSize_) {
    previous_ = static_cast<std::uint8_t*>(EngineAlloc(sorter.keyLength_));
  }
  ~TOutput() { EngineFree(previous_); }
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;

  // Records must arrive in key order, since each is compared with its predecessor alone. Distinct
  // takes precedence over Group when both are set.
  void Emit(TRecord* record) {
    const TSortRequest& request = sorter_.request_;
    std::uint8_t* image = record->Image();
    if (!request.Distinct && !request.Group) {
      Write(image);
      return;
    }
    const std::uint8_t* key = record->KeyBuffer();
    // The row id is left out of the comparison, otherwise two records with equal fields would
    // count as different.
    const bool differs = !hasPrevious_ || sorter_.CompareSortKeys(key, previous_, false) != 0;
    if (request.Distinct) {
      if (differs) Write(image);
    } else if (request.Group) {
      if (!hasPrevious_) {
        Accumulate(true, image, image);
        Write(image);
      } else if (differs) {
        // The new group starts its totals in its own image, which leaves the previous group's
        // output record untouched until CloseGroup has finished it. Closing must come before
        // Write, because CloseGroup works on the last record in the buffer.
        Accumulate(true, image, image);
        CloseGroup();
        Write(image);
      } else {
        // Later members of a group add to the output record already in the buffer and are not
        // written themselves.
        Accumulate(false, image, Last());
      }
    }
    // The key is copied because the merge reuses the record buffer for the run's next record.
    std::memcpy(previous_, key, sorter_.keyLength_);
    hasPrevious_ = true;
  }

  // Closes the last group and writes the rest; the number of records written.
  std::int32_t Finish() {
    // No differing key follows the last group, so it is closed here, before the flush takes it out
    // of the buffer.
    if (sorter_.request_.Group && hasPrevious_) CloseGroup();
    Flush();
    return flushed_;
  }

 private:
  // Valid only while count_ is above zero.
  std::uint8_t* Last() { return buffer_ + static_cast<std::int64_t>(count_ - 1) * size_; }

  void Accumulate(bool first, std::uint8_t* record, std::uint8_t* output) {
    const TSortRequest& request = sorter_.request_;
    if (request.Accumulate) request.Accumulate(request.Context, first, record, output);
  }

  void CloseGroup() {
    const TSortRequest& request = sorter_.request_;
    if (count_ == 0) return;
    std::uint8_t* last = Last();
    // The group is finished before the having test, which therefore sees the final values.
    if (request.Finish && request.FinishGroup) request.FinishGroup(request.Context, false, last, last);
    if (request.Having && request.HavingTest && !request.HavingTest(request.Context, false, last, last)) {
      // Dropping a group frees its slot for the next record and removes its row id, so that the id
      // list stays in step with the records.
      --count_;
      if (sorter_.rowIds_) sorter_.rowIds_->RemoveLast();
    }
  }

  void Write(const std::uint8_t* image) {
    if (count_ == capacity_) Flush();
    std::uint8_t* slot = buffer_ + static_cast<std::int64_t>(count_) * size_;
    std::memcpy(slot, image, size_);
    ++count_;
    record_image::SetStatus(slot, kRecordActive);
    // count_ is already raised, so the link is the record's new 1-based number: with 200 records
    // flushed and the fifth in the buffer, it is 205.
    record_image::SetLink(slot, flushed_ + count_);
    if (sorter_.rowIds_) sorter_.rowIds_->Add(record_image::RowId(slot));
  }

  void Flush() {
    if (count_ == 0) return;
    TDataFile& file = sorter_.file_;
    // The buffer is scrambled in place and holds no plain images afterwards; resetting count_
    // below keeps Last from returning one of them.
    if (file.Encrypted())
      for (std::int32_t i = 0; i < count_; ++i)
        ScrambleBuffer(buffer_ + static_cast<std::int64_t>(i) * size_, static_cast<std::uint32_t>(size_),
                       EngineSettings().DataSeeds);
    const std::int64_t position = RecordPosition(file.FieldCount(), size_, flushed_ + 1);
    const std::int64_t length = static_cast<std::int64_t>(count_) * size_;
    // The sum is formed in 64 bits and tested before the casts, because Seek and Write are given
    // 32-bit values.
    if (position + length > INT32_MAX) file.Corrupt(kErrRecordsCorrupt);
    {
      TFileAccessGuard access(file);
      file.Seek(static_cast<std::int32_t>(position), kSeekFromStart);
      file.Write(buffer_, static_cast<std::int32_t>(length));
    }
    flushed_ += count_;
    count_ = 0;
  }

  TRecordSorter& sorter_;
  std::uint8_t* buffer_;
  std::int32_t capacity_;
  std::int32_t size_;
  std::int32_t count_ = 0;
  std::int32_t flushed_ = 0;
  std::uint8_t* previous_ = nullptr;
  bool hasPrevious_ = false;
};

// ---------------------------------------------------------------------------------
// Life

TRecordSorter::TRecordSorter(TDataFile& file, const TSortRequest& request, std::string_view runDirectory,
                             TSortedRowIds* rowIds)
    : file_(file), request_(request), runDirectory_(runDirectory), rowIds_(rowIds) {
  languageId_ = file.GetLanguageID();
  sortId_ = file.GetSortID();
  recordSize_ = file.RecordSize();
  const std::int32_t given = std::min<std::int32_t>(request.FieldCount, 1023);
  fields_ = static_cast<TSortField*>(EngineAlloc(std::max(given, 1) * static_cast<std::int32_t>(sizeof(TSortField))));
  // The key is one marker byte plus the stored size for each field, then the row id. Fields of 4
  // and 20 bytes give 4 + 5 + 21 = 30. Without any usable field the records are sorted by row id
  // alone.
  std::int32_t length = kRowIdBytes;
  try {
    for (std::int32_t i = 0; i < given; ++i) {
      const TEngineFieldDesc* wanted = request.Fields ? request.Fields[i] : nullptr;
      if (!wanted) continue;
      // A field named twice can never decide the second time.
      bool repeated = false;
      for (std::int32_t j = 0; j < fieldCount_ && !repeated; ++j) repeated = fields_[j].Desc->Number == wanted->Number;
      if (repeated) continue;
      // The layout is the table's own, whatever the caller's copy says.
      auto* copy = new TEngineFieldDesc();
      if (!file.GetFieldDescByNumber(wanted->Number, *copy)) {
        // The copy is not yet in fields_, so the handler below would not free it.
        delete copy;
        SignalEngineError(kErrInvalidField, file.Table() ? file.Table()->TableName() : file.FileName,
                          wanted->GetName(), "", "");
      }
      fields_[fieldCount_++] = {copy, wanted->Descending != 0, copy->DataType == kFieldTypeString};
      length += copy->StoredSize + 1;
    }
  } catch (...) {
    // A constructor that throws gets no destructor call, so the descriptors gathered so far are
    // freed here.
    for (std::int32_t i = 0; i < fieldCount_; ++i) delete fields_[i].Desc;
    EngineFree(fields_);
    throw;
  }
  keyLength_ = length;
}

TRecordSorter::~TRecordSorter() {
  // The runs and record buffers go first, while the arrays that list them still exist.
  ReleaseRuns();
  for (std::int32_t i = 0; i < fieldCount_; ++i) delete fields_[i].Desc;
  EngineFree(fields_);
  EngineFree(buffers_);
  EngineFree(runs_);
  EngineFree(runBuffer_);
  EngineFree(entries_);
}

void TRecordSorter::ReleaseRuns() {
  for (std::int32_t i = 0; i < runCount_; ++i) DeleteRun(runs_[i]);
  runCount_ = 0;
  for (std::int32_t i = 0; i < bufferCount_; ++i) file_.ReturnRecordBuffer(buffers_[i]);
  bufferCount_ = 0;
}

// ---------------------------------------------------------------------------------
// Keys

void TRecordSorter::BuildSortKey(const std::uint8_t* image, std::uint8_t* key) const {
  // Fields follow one another without gaps: with stored sizes 4 and 20 the slots start at 0 and 5
  // and the row id at 26. A slot's first byte is set to 1 for a value and stays 0 for a null
  // before encoding.
  std::memset(key, 0, keyLength_);
  static const std::uint8_t kZeros[256] = {};
  std::int32_t position = 0;
  for (std::int32_t i = 0; i < fieldCount_; ++i) {
    const TSortField& field = fields_[i];
    const TEngineFieldDesc& desc = *field.Desc;
    std::uint8_t* slot = key + position;
    // A null is encoded from zero value bytes, so that all nulls of a field are equal.
    const std::uint8_t* value = kZeros;
    // An auto-increment field takes its value from the row id in the record header and is never
    // null.
    if (desc.IsAutoIncrement()) {
      slot[0] = 1;
      value = image + TRecordHeader::kRowIdOffset;
    } else if (desc.HasRecordSlot() && desc.Offset + 1 + desc.StoredSize <= recordSize_ && image[desc.Offset] != 0) {
      slot[0] = 1;
      value = image + desc.Offset + 1;
    }
    // Without a language a descending field comes inverted, so that keys stay bytewise.
    EncodeKeyValue(desc.DataType, desc.StoredSize, value, languageId_, sortId_, field.Descending,
                   request_.CaseInsensitive, slot);
    position += desc.StoredSize + 1;
  }
  EncodeIntegerKey(record_image::RowId(image), key + position);
}

std::int32_t TRecordSorter::CompareSortKeys(const std::uint8_t* a, const std::uint8_t* b, bool withRowId) const {
  // The callers that sort pass withRowId as true to get a definite order; the output passes false
  // to recognise duplicates and groups.
  const std::int32_t fieldsLength = keyLength_ - kRowIdBytes;
  // Without a language the key is one run of bytes, the row id last.
  if (languageId_ == 0)
    return Sign(std::memcmp(a, b, static_cast<std::size_t>(withRowId ? keyLength_ : fieldsLength)));
  {
    // With a language the fields are compared one by one, because strings need collation and the
    // direction is applied here.
    std::int32_t position = 0;
    for (std::int32_t i = 0; i < fieldCount_ && position < fieldsLength; ++i) {
      const TSortField& field = fields_[i];
      const std::int32_t stored = field.Desc->StoredSize;
      const std::int32_t left = fieldsLength - position;
      std::int32_t c;
      if (field.String) {
        // The marker byte is compared apart from the text, so that a null and an empty string stay
        // different and collation sees characters alone.
        c = CompareBytes(a + position, b + position, 1, field.Descending);
        if (c != 0) return c;
        const std::int32_t m = std::min(stored, left - 1);
        // Identical bytes skip the costlier collation. Different bytes may still collate as equal,
        // and then the next field decides.
        if (m > 0 && std::memcmp(a + position + 1, b + position + 1, static_cast<std::size_t>(m)) != 0) {
          c = Sign(CompareStrings(languageId_, sortId_, reinterpret_cast<const char*>(a + position + 1),
                                  reinterpret_cast<const char*>(b + position + 1), m, false));
          if (field.Descending) c = -c;
          if (c != 0) return c;
        }
      } else {
        c = CompareBytes(a + position, b + position, static_cast<std::uint16_t>(std::min(stored + 1, left)),
                         field.Descending);
        if (c != 0) return c;
      }
      position += stored + 1;
    }
  }
  if (!withRowId) return 0;
  // The row id is compared in the same direction whatever the fields' directions are.
  return Sign(std::memcmp(a + fieldsLength, b + fieldsLength, kRowIdBytes));
}

// The first key byte goes into the highest bits, so comparing two prefixes as unsigned numbers
// gives the same order as memcmp. A key starting with bytes 1 and 2 yields a prefix starting
// 0x0102. A key shorter than eight bytes is filled with zeros below.
std::uint64_t TRecordSorter::KeyPrefix(const std::uint8_t* key) const {
  std::uint64_t prefix = 0;
  const std::int32_t n = std::min(keyLength_, 8);
  for (std::int32_t i = 0; i < n; ++i) prefix |= static_cast<std::uint64_t>(key[i]) << (56 - 8 * i);
  return prefix;
}

std::int32_t TRecordSorter::KeyOrder(std::uint64_t prefixA, const std::uint8_t* a, std::uint64_t prefixB,
                                     const std::uint8_t* b) const {
  // Byte order says nothing about collated order, so the prefixes are ignored when there is a
  // language.
  if (languageId_ != 0) return CompareSortKeys(a, b, true);
  if (prefixA != prefixB) return prefixA < prefixB ? -1 : 1;
  // Equal prefixes cover the whole of a key of at most eight bytes; for a longer one the
  // comparison goes on from the ninth byte.
  return keyLength_ > 8 ? Sign(std::memcmp(a + 8, b + 8, static_cast<std::size_t>(keyLength_ - 8))) : 0;
}

// Puts the pointers in order and leaves the records where they are; their keys must have been
// built. std::sort does not preserve the order of equal elements, so ties rely on the row id in
// the key.
void TRecordSorter::SortBuffers(TRecord** records, std::int32_t count) {
  if (languageId_ != 0) {
    std::sort(records, records + count, [this](const TRecord* x, const TRecord* y) {
      return CompareSortKeys(x->KeyBuffer(), y->KeyBuffer(), true) < 0;
    });
    return;
  }
  // Bytewise keys sort as their first eight bytes, held beside the record, before the
  // rest is looked at.
  std::int32_t bytes = entryCapacity_ * static_cast<std::int32_t>(sizeof(TSortEntry));
  ResizeBuffer(count * static_cast<std::int32_t>(sizeof(TSortEntry)), kListStep, entries_, bytes);
  entryCapacity_ = bytes / static_cast<std::int32_t>(sizeof(TSortEntry));
  for (std::int32_t i = 0; i < count; ++i) entries_[i] = {KeyPrefix(records[i]->KeyBuffer()), records[i]};
  std::sort(entries_, entries_ + count, [this](const TSortEntry& x, const TSortEntry& y) {
    return KeyOrder(x.Prefix, x.Record->KeyBuffer(), y.Prefix, y.Record->KeyBuffer()) < 0;
  });
  // The callers read the result from their own array, so the order is copied back from the
  // entries.
  for (std::int32_t i = 0; i < count; ++i) records[i] = entries_[i].Record;
}

// ---------------------------------------------------------------------------------
// Sorting

std::int32_t TRecordSorter::Run() {
  inMemory_ = false;
  runFilesMade_ = 0;
  // Ids from an earlier sort would otherwise stand before the new ones.
  if (rowIds_) rowIds_->Clear();
  const std::int32_t physical = file_.PhysicalRecordCount();
  // Without records, or with records too small for a header, there is nothing to sort and the file
  // is set to empty.
  if (physical <= 0 || recordSize_ < TRecordHeader::kStoredSize) {
    CutAndCount(0);
    return 0;
  }
  // Every record in the cache: its list is sorted by record number, so the numbers are
  // exactly 1 .. physical when the count matches and the last one is the last record.
  const std::int32_t cached = file_.CachedCount();
  if (cached == physical && file_.CachedAt(cached - 1)->RecordNumber() == physical) {
    inMemory_ = true;
    SortInMemory();
  } else {
    SortExternally();
  }
  return file_.PhysicalRecordCount();
}

void TRecordSorter::SortInMemory() {
  // The cache's records are sorted where they are; the cache is dropped afterwards,
  // also on failure, as the file no longer matches it.
  struct TDropCache {
    TDataFile& file;
    ~TDropCache() { file.DropCache(); }
  } drop{file_};
  // The list borrows the cache's records. The drop guard is declared before it and so runs after
  // the output is done with them.
  TSystemList list;
  const std::int32_t cached = file_.CachedCount();
  list.SetCapacity(cached);
  for (std::int32_t i = 0; i < cached; ++i) {
    TRecord* record = file_.CachedAt(i);
    if (record->Status() != kRecordActive) continue;
    // BuildSortKey writes keyLength_ bytes, so the key buffer must have that room beforehand.
    record->SetKeySize(static_cast<std::uint16_t>(keyLength_));
    BuildSortKey(record->Image(), record->KeyBuffer());
    list.Add(record);
  }
  TRecord** records = reinterpret_cast<TRecord**>(list.List());
  SortBuffers(records, list.Count);
  // There is room for each active record, so the output cannot fill up early and the file is first
  // written in Finish.
  ResizeBuffer(std::max(list.Count, 1) * recordSize_, recordSize_, runBuffer_, runBufferCapacity_);
  TOutput output(*this, runBuffer_, list.Count);
  for (std::int32_t i = 0; i < list.Count; ++i) output.Emit(records[i]);
  CutAndCount(output.Finish());
}

void TRecordSorter::SortExternally() {
  // The runs are read from the file itself, so changed records must reach it before the cache is
  // dropped.
  file_.FlushRecords();
  file_.DropCache();
  const std::int32_t physical = file_.PhysicalRecordCount();
  // A run is bounded by a record count and by a byte size, but holds at least one record however
  // large that is.
  const std::int32_t runRecords = std::max(1, std::min(runLimit_, kMaxRunBytes / recordSize_));
  ResizeBuffer(runRecords * recordSize_, recordSize_, runBuffer_, runBufferCapacity_);
  const std::int32_t wanted = std::min(runRecords, physical);
  GrowArray(buffers_, bufferCapacity_, wanted);
  while (bufferCount_ < wanted) {
    TRecord* record = file_.TakeRecordBuffer();
    record->SetKeySize(static_cast<std::uint16_t>(keyLength_));
    // Counting each buffer as it is stored lets ReleaseRuns return the ones already taken if a
    // later step throws.
    buffers_[bufferCount_++] = record;
  }

  for (std::int32_t first = 1; first <= physical;) {
    // The last chunk may be short: 2500 records with runs of 1000 are read as 1000, 1000 and 500.
    const std::int32_t count = std::min(runRecords, physical - first + 1);
    const std::int64_t position = RecordPosition(file_.FieldCount(), recordSize_, first);
    const std::int64_t length = static_cast<std::int64_t>(count) * recordSize_;
    if (position + length > INT32_MAX) file_.Corrupt(kErrRecordsCorrupt);
    {
      TFileAccessGuard access(file_);
      file_.Seek(static_cast<std::int32_t>(position), kSeekFromStart);
      file_.Read(runBuffer_, static_cast<std::int32_t>(length), false);
    }
    // The advance comes before the test for an empty chunk, whose continue would otherwise read
    // the same records forever.
    first += count;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i) {
      // A deleted record leaves kept unchanged and its buffer is loaded again. If the second of
      // three is deleted, buffers 0 and 1 end up with the first and third.
      TRecord* record = buffers_[kept];
      record->LoadImage(runBuffer_ + static_cast<std::int64_t>(i) * recordSize_);
      if (record->Status() != kRecordActive) continue;
      BuildSortKey(record->Image(), record->KeyBuffer());
      ++kept;
    }
    if (kept == 0) continue;
    SortBuffers(buffers_, kept);
    // At the limit the open runs are merged into one before another is added. The merge may
    // overwrite runBuffer_, since the sorted chunk now lives in the images of buffers_.
    if (runCount_ == openRunLimit_) MergeIntoRun(0);
    TRun* run = CreateRun();
    WriteRunImages(*run, buffers_, kept);
  }

  // By now the active records are in run files, so the record area can be overwritten and
  // runBuffer_ can collect the output.
  TOutput output(*this, runBuffer_, runRecords);
  if (runCount_ > 0) Merge(0, &output, nullptr);
  const std::int32_t written = output.Finish();
  ReleaseRuns();
  CutAndCount(written);
}

// ---------------------------------------------------------------------------------
// Run files

TRecordSorter::TRun* TRecordSorter::CreateRun() {
  GrowArray(runs_, runCapacity_, runCount_ + 1);
  TRun* run = new TRun();
  run->Order = runCount_;
  // The run is listed before its record buffer and file are obtained, so that ReleaseRuns reaches
  // it even if one of those steps throws.
  runs_[runCount_++] = run;
  run->Current = file_.TakeRecordBuffer();
  run->Current->SetKeySize(static_cast<std::uint16_t>(keyLength_));
  run->File.Create(runDirectory_, file_.InMemory, runCounter_);
  ++runFilesMade_;
  return run;
}

void TRecordSorter::WriteRunImages(TRun& run, TRecord** records, std::int32_t count) {
  // StoreImage writes the stored form, scrambled for an encrypted table, and LoadNext reverses it.
  // Keys are not saved with the run.
  for (std::int32_t i = 0; i < count; ++i) records[i]->StoreImage(runBuffer_ + static_cast<std::int64_t>(i) * recordSize_);
  run.File.Append(runBuffer_, count * recordSize_);
  run.Count = count;
}

void TRecordSorter::DeleteRun(TRun* run) {
  if (!run) return;
  file_.ReturnRecordBuffer(run->Current);
  delete run;
}

// Returns false at the end of the run, with the current record unchanged. Otherwise the key and
// its prefix are rebuilt, since the merge compares both.
bool TRecordSorter::LoadNext(TRun& run) {
  std::uint8_t* image = run.File.Next();
  if (!image) return false;
  run.Current->LoadImage(image);
  BuildSortKey(run.Current->Image(), run.Current->KeyBuffer());
  run.Prefix = KeyPrefix(run.Current->KeyBuffer());
  return true;
}

// CreateRun puts the target last, outside the range that Merge reads. With first 0 and four runs,
// the target is made at index 4, runs 0 to 3 are merged and deleted, and the target moves to index
// 0 as the one run left.
void TRecordSorter::MergeIntoRun(std::int32_t first) {
  TRun* target = CreateRun();
  Merge(first, nullptr, target);
  // The merged runs go; the new one takes the place of the first.
  for (std::int32_t i = first; i < runCount_ - 1; ++i) {
    DeleteRun(runs_[i]);
    // Until runCount_ is lowered ReleaseRuns still visits this entry, and the null keeps it from
    // deleting the run twice.
    runs_[i] = nullptr;
  }
  runs_[first] = target;
  target->Order = first;
  runCount_ = first + 1;
}

void TRecordSorter::Merge(std::int32_t first, TOutput* output, TRun* target) {
  // The runs to merge: [first, end), the target (when there is one) being the last run.
  const std::int32_t end = target ? runCount_ - 1 : runCount_;
  const std::int32_t count = end - first;
  if (count <= 0) return;
  // The read memory is divided among the runs, with room for at least one record. If the total
  // were 1,000,000 bytes, ten runs of 300-byte records would buffer 333 records each.
  const std::int32_t share = std::max(recordSize_, kMergeBufferBytes / count);
  const std::int32_t bufferRecords = std::max(1, share / recordSize_);

  TRun** heap = static_cast<TRun**>(EngineAlloc(count * static_cast<std::int32_t>(sizeof(TRun*))));
  struct TFreeHeap {
    TRun**& heap;
    ~TFreeHeap() { EngineFree(heap); }
  } freeHeap{heap};
  std::int32_t size = 0;
  for (std::int32_t i = first; i < end; ++i) {
    TRun& run = *runs_[i];
    // Rewinding sets the read size and must come before the first LoadNext. A run without records
    // never enters the heap.
    run.File.Rewind(recordSize_, bufferRecords * recordSize_);
    if (LoadNext(run)) heap[size++] = &run;
  }
  // A min-heap on the current records' keys; equal keys come out in run order. The
  // record taken from the top is replaced by its run's next one, which sinks.
  auto before = [this](const TRun* x, const TRun* y) {
    const std::int32_t c = KeyOrder(x->Prefix, x->Current->KeyBuffer(), y->Prefix, y->Current->KeyBuffer());
    return c < 0 || (c == 0 && x->Order < y->Order);
  };
  auto sink = [&](std::int32_t i) { SinkRun(heap, size, i, before); };
  // Builds the heap from the last parent up to the root; with five runs it sinks entry 1, then
  // entry 0.
  for (std::int32_t i = size / 2 - 1; i >= 0; --i) sink(i);

  // When merging into a run, runBuffer_ gathers the images so that they are appended in blocks.
  const std::int32_t targetCapacity = target ? std::max(1, runBufferCapacity_ / recordSize_) : 0;
  std::int32_t pending = 0;
  std::int32_t written = 0;
  auto flushTarget = [&] {
    if (pending == 0) return;
    target->File.Append(runBuffer_, pending * recordSize_);
    written += pending;
    pending = 0;
  };

  while (size > 0) {
    TRun* run = heap[0];
    if (output) {
      // The record is consumed before LoadNext replaces it; Emit copies what it keeps.
      output->Emit(run->Current);
    } else {
      if (pending == targetCapacity) flushTarget();
      run->Current->StoreImage(runBuffer_ + static_cast<std::int64_t>(pending) * recordSize_);
      ++pending;
    }
    // An exhausted run gives its place to the last heap entry and the heap shrinks; otherwise the
    // same run stays on top with a new key. Either way the top may be out of order and has to
    // sink.
    if (!LoadNext(*run)) heap[0] = heap[--size];
    sink(0);
  }
  if (target) {
    // The last block is usually partial and must be appended before the count is taken.
    flushTarget();
    target->Count = written;
  }
}

void TRecordSorter::CutAndCount(std::int32_t written) {
  // Needed when deleted, duplicate or grouped records made the result shorter: with 80 of 100
  // records left, the seek goes to the slot of record 81.
  if (written < file_.PhysicalRecordCount()) {
    TFileAccessGuard access(file_);
    file_.Seek(static_cast<std::int32_t>(RecordPosition(file_.FieldCount(), recordSize_, written + 1)),
               kSeekFromStart);
    file_.Write(runBuffer_, 0);
  }
  file_.header_.NextRecord = written + 1;
  // The output holds active records alone, so the old chain of deleted slots would lead into live
  // records or past the end.
  file_.header_.DeletedHead = 0;
  file_.header_.HeaderChanged = 1;
  // The header fields are set first, so that a forced flush finds the new values.
  file_.FlushIfForced();
}

}  // namespace vellum
