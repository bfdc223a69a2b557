#pragma once
// TIndexBuilder: fills an empty index bottom up from its entries in key order, instead
// of descending from the root for each key. Each level is filled page after page as
// full as the page rules allow (the entry capacity, or the packed size of a compressed
// leaf). A page is linked to the next page of its level when that one is started and
// is handed to the level above as one entry (its lowest key, its offset and the number
// of keys below it) once the page after it is full too; the last page of a level takes
// entries from the one before it when it would hold fewer than half a page, as a
// shared page would. So every page is finished while it is in use and written once.
// Pages come from the index file's allocation (its free-page chain first) and reach
// the file packed, and scrambled for an encrypted table, as every page does.
#include <cstdint>
#include <vector>

#include "engine/index_maintenance.h"

namespace vellum {

class TIndexCursor;
class TIndexFile;
class TPage;

class TIndexBuilder {
 public:
  // The cursor's current index must be empty (8965 otherwise).
  TIndexBuilder(TIndexFile& file, TIndexCursor& cursor);
  TIndexBuilder(const TIndexBuilder&) = delete;
  TIndexBuilder& operator=(const TIndexBuilder&) = delete;
  // A build neither finished nor abandoned is abandoned; failures of that are ignored.
  ~TIndexBuilder();

  // The next entry: its key follows the previous one's in the index order.
  void Add(const std::uint8_t* key, std::int32_t recordNumber);
  // Closes every level and makes the top page the index's root.
  void Finish();
  // Puts every page taken so far on the index's free-page chain: a failed build leaves
  // the index empty and its pages for the next one.
  void Abandon();
  std::int32_t PagesTaken() const { return static_cast<std::int32_t>(pages_.size()); }

 private:
  struct TLevel {
    TPage* Prior = nullptr;    // full, waiting for the page after it to fill
    TPage* Current = nullptr;  // being filled
  };

  void AddAt(std::int32_t level, const std::uint8_t* key, std::int32_t count, std::int32_t pointer);
  TPage* Start(std::int32_t level);
  void HandUp(std::int32_t level, TPage*& page);
  void ReleaseAll();
  [[noreturn]] void Corrupt() const;

  TIndexFile& file_;
  TIndexCursor& cursor_;
  TLevel levels_[kMaxTreeDepth];
  std::int32_t depth_ = 0;
  std::vector<std::int32_t> pages_;
  bool open_ = true;
};

}  // namespace vellum
