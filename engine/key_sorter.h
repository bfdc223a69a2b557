#pragma once
// TKeySorter: the keys of one index with the record numbers they point to, sorted in
// the index's own order (equal keys by record number). Up to one run of entries is
// sorted in memory; beyond that each full run is sorted and kept in a run file, and the
// runs are merged as the entries are read, so that memory stays bounded whatever the
// table's size. The table's own records are never sorted here.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/index_key.h"

namespace vellum {

class TRunFile;

class TKeySorter {
 public:
  // The run size and the open-run limit are the record sorter's; the read buffers of a
  // merge share its merge buffer size.
  static constexpr std::int32_t kRunBytes = 2097120;
  static constexpr std::int32_t kMaxOpenRuns = 200;
  static constexpr std::int32_t kMergeBufferBytes = 4194304;

  // The layout is copied; runDirectory is where the run files go (the session's
  // private directory), in memory for an in-memory table.
  TKeySorter(const TKeyLayout& layout, std::string_view runDirectory, bool inMemory);
  TKeySorter(const TKeySorter&) = delete;
  TKeySorter& operator=(const TKeySorter&) = delete;
  // Closes and deletes every run file still there.
  ~TKeySorter();

  const TKeyLayout& Layout() const { return layout_; }
  // Takes a key of the layout's key length.
  void Add(const std::uint8_t* key, std::int32_t recordNumber);
  // Ends the adding. The entries can then be read in order, as often as wanted.
  void Sort();
  void Rewind();
  // The next entry in order: its key stays valid until the next call.
  bool Next(const std::uint8_t*& key, std::int32_t& recordNumber);
  std::int32_t Count() const { return count_; }

  // Smaller runs and fewer open run files, so that tests make many runs and
  // intermediate merges from a few keys.
  void SetLimits(std::int32_t runBytes, std::int32_t maxOpenRuns);
  std::int32_t RunFilesMade() const { return runFilesMade_; }

 private:
  struct TItem {
    std::uint64_t Prefix;
    const std::uint8_t* Entry;
  };
  struct TRun;

  std::uint64_t Prefix(const std::uint8_t* entry) const;
  // -1, 0 or 1 in the index order, then by record number.
  std::int32_t Order(std::uint64_t prefixA, const std::uint8_t* a, std::uint64_t prefixB,
                     const std::uint8_t* b) const;
  // Sorts the entries in the buffer into items_.
  void SortBuffer();
  // Writes the sorted buffer to a new run file and empties the buffer.
  void WriteRun();
  TRun* CreateRun();
  // Merges every run into one, which takes their place.
  void MergeRuns();
  void StartMerge();
  void Sink(std::int32_t i);

  TKeyLayout layout_;
  std::int32_t keyLength_;
  std::int32_t entrySize_;
  bool bytewise_;
  bool reversed_;
  std::string runDirectory_;
  bool inMemory_;
  std::int32_t runBytes_ = kRunBytes;
  std::int32_t openRunLimit_ = kMaxOpenRuns;
  std::uint16_t runCounter_ = 0;
  std::int32_t runFilesMade_ = 0;
  std::int32_t count_ = 0;

  // The entries of the run being gathered, key then record number, and their order.
  std::uint8_t* buffer_ = nullptr;
  std::int32_t bufferCapacity_ = 0;
  std::int32_t buffered_ = 0;
  TItem* items_ = nullptr;
  std::int32_t itemCapacity_ = 0;
  std::int32_t itemCount_ = 0;
  std::int32_t nextItem_ = 0;
  // Sorted entries on their way to a run file.
  std::uint8_t* writeBuffer_ = nullptr;
  std::int32_t writeCapacity_ = 0;

  TRun** runs_ = nullptr;
  std::int32_t runCount_ = 0;
  std::int32_t runCapacity_ = 0;
  // The merge: a min-heap of the runs with an entry left; the run of the entry handed
  // out last is moved on at the next call, so that the entry stays valid till then.
  TRun** heap_ = nullptr;
  std::int32_t heapSize_ = 0;
  TRun* handedOut_ = nullptr;
};

}  // namespace vellum
