#pragma once
// The record sorter: rewrites the records of a table in the order of a list of sort
// fields, in place in its data file, optionally keeping one record of each run of equal
// keys (DISTINCT) or folding each such run into one record through callbacks (GROUP BY
// with its averages and HAVING). A table wholly in the record cache is sorted there; a
// larger one is cut into sorted runs kept in temporary files (".TMP") and merged back.
//
// Deleted record slots take no part: the sorted file holds only the active records, so
// it has no deleted chain afterwards, and the table renews its index of record slots
// from the row ids the sorter hands back.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/engine_field_desc.h"
#include "support/file_handler.h"

namespace vellum {

class TDataFile;
class TRecord;

// A grouping callback of the SQL engine: (context, first, record, output record). Only
// the HAVING callback's result counts: false drops the group's record.
using TSortGroupCallback = bool (*)(void* context, bool first, std::uint8_t* record, std::uint8_t* output);

// What a sort is asked to do, in the order the SQL engine gives it.
struct TSortRequest {
  // The sort fields: references to descriptors of the table's fields (at most 1023);
  // each one's descending flag orders that field downward.
  std::uint16_t FieldCount = 0;
  const TEngineFieldDesc* const* Fields = nullptr;
  // String sort fields compare in upper case.
  bool CaseInsensitive = false;
  // Records equal on every sort field are dropped but the first.
  bool Distinct = false;
  void* Context = nullptr;
  bool Group = false;
  TSortGroupCallback Accumulate = nullptr;
  bool Finish = false;
  TSortGroupCallback FinishGroup = nullptr;
  bool Having = false;
  TSortGroupCallback HavingTest = nullptr;
};

// The row ids of the records a sort kept, record n's at n - 1. Its buffer comes from the
// engine heap.
class TSortedRowIds {
 public:
  TSortedRowIds() = default;
  TSortedRowIds(const TSortedRowIds&) = delete;
  TSortedRowIds& operator=(const TSortedRowIds&) = delete;
  ~TSortedRowIds();

  void Clear() { count_ = 0; }
  void Add(std::int32_t rowId);
  void RemoveLast() {
    if (count_ > 0) --count_;
  }
  std::int32_t Count() const { return count_; }
  std::int32_t At(std::int32_t index) const { return items_[index]; }

 private:
  std::int32_t* items_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
};

class TRecordSorter {
 public:
  // A run holds at most this many records and this many bytes of record images.
  static constexpr std::int32_t kMaxRunRecords = 8191;
  static constexpr std::int32_t kMaxRunBytes = 2097120;
  // At most this many run files are open at once; when run building reaches it, the
  // runs so far are merged into one, so that a large table never runs out of file
  // descriptors.
  static constexpr std::int32_t kMaxOpenRuns = 200;
  // The read buffers of all runs of a merge together.
  static constexpr std::int32_t kMergeBufferBytes = 4194304;

  // The sort fields are checked against the table's own descriptors: an unknown field
  // raises 9985. runDirectory is where the run files go (the session's private
  // directory); rowIds, when given, receives the row ids of the records kept.
  TRecordSorter(TDataFile& file, const TSortRequest& request, std::string_view runDirectory,
                TSortedRowIds* rowIds);
  TRecordSorter(const TRecordSorter&) = delete;
  TRecordSorter& operator=(const TRecordSorter&) = delete;
  // Gives back every buffer and closes and deletes every run file still there.
  ~TRecordSorter();

  // Sorts and rewrites the records; the number of records the file holds afterwards.
  std::int32_t Run();
  // Smaller runs and fewer open run files than the defaults, so that tests make many
  // runs and intermediate merges from a few records.
  void SetLimits(std::int32_t runRecords, std::int32_t maxOpenRuns) {
    runLimit_ = std::max(runRecords, 1);
    openRunLimit_ = std::max(maxOpenRuns, 2);
  }

  // The sort key of a record image: per sort field its null byte and its value as an
  // index key value (stored size + 1 bytes), then the row id; KeyLength bytes.
  void BuildSortKey(const std::uint8_t* image, std::uint8_t* key) const;
  // -1, 0 or 1; without the row id, keys equal on every field are equal.
  std::int32_t CompareSortKeys(const std::uint8_t* a, const std::uint8_t* b, bool withRowId) const;
  std::int32_t KeyLength() const { return keyLength_; }
  // How the last Run went (for tests): sorted in the cache, and how many run files the
  // external merge made, the intermediate merges' ones included.
  bool SortedInMemory() const { return inMemory_; }
  std::int32_t RunFilesMade() const { return runFilesMade_; }

 private:
  struct TSortField {
    TEngineFieldDesc* Desc;  // a copy from the engine heap
    bool Descending;
    bool String;
  };
  struct TRun;
  class TOutput;
  struct TSortEntry {
    std::uint64_t Prefix;
    TRecord* Record;
  };

  void SortInMemory();
  void SortExternally();
  // Sorts count record buffers by key with the row id.
  void SortBuffers(TRecord** records, std::int32_t count);
  // The first eight key bytes as a number, and the order of two keys with them (the
  // prefixes count only for bytewise keys).
  std::uint64_t KeyPrefix(const std::uint8_t* key) const;
  std::int32_t KeyOrder(std::uint64_t prefixA, const std::uint8_t* a, std::uint64_t prefixB,
                        const std::uint8_t* b) const;
  // Creates a run file with a name of its own in the run directory.
  TRun* CreateRun();
  void WriteRunImages(TRun& run, TRecord** records, std::int32_t count);
  // Merges runs [first, end) of the run list into one new run that takes their place.
  void MergeIntoRun(std::int32_t first);
  // Merges runs [first, end) in key order; each record goes to the output, or, with
  // target, to that run file.
  void Merge(std::int32_t first, TOutput* output, TRun* target);
  bool LoadNext(TRun& run);
  void DeleteRun(TRun* run);
  // Closes and deletes every run file and gives the record buffers back.
  void ReleaseRuns();
  void CutAndCount(std::int32_t written);

  TDataFile& file_;
  const TSortRequest request_;
  std::string runDirectory_;
  TSortedRowIds* rowIds_;
  TSortField* fields_ = nullptr;
  std::int32_t fieldCount_ = 0;
  std::int32_t keyLength_ = 4;
  std::uint16_t languageId_ = 0;
  std::uint16_t sortId_ = 0;
  std::int32_t recordSize_ = 0;
  std::uint16_t runCounter_ = 0;
  std::int32_t runLimit_ = kMaxRunRecords;
  std::int32_t openRunLimit_ = kMaxOpenRuns;
  bool inMemory_ = false;
  std::int32_t runFilesMade_ = 0;
  // Record buffers taken from the data file's pool, and the run files.
  TRecord** buffers_ = nullptr;
  std::int32_t bufferCount_ = 0;
  std::int32_t bufferCapacity_ = 0;
  TRun** runs_ = nullptr;
  std::int32_t runCount_ = 0;
  std::int32_t runCapacity_ = 0;
  std::uint8_t* runBuffer_ = nullptr;
  std::int32_t runBufferCapacity_ = 0;
  TSortEntry* entries_ = nullptr;
  std::int32_t entryCapacity_ = 0;
};

}  // namespace vellum
