// TDataCursor: filling an index from the table's records in key order. The keys are
// gathered and sorted first and then inserted in that order, so that each insert follows
// the path the one before it left in the page cache: a page is changed while it is
// cached and written about once, where records in slot order would send each key to a
// page the cache has long dropped. The inserts are the ordinary ones, so the tree keeps
// every page rule that the build record by record keeps.
#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_table.h"
#include "engine/record.h"

namespace vellum {

void TDataCursor::InsertKeysInOrder(const std::vector<std::uint8_t>& keys, const std::vector<std::int32_t>& records,
                                    std::vector<std::int32_t>* duplicates) {
  const std::size_t length = keyLength_;
  auto keyOf = [&](std::int32_t i) { return keys.data() + static_cast<std::size_t>(i) * length; };
  std::vector<std::int32_t> order(records.size());
  std::iota(order.begin(), order.end(), 0);
  // Equal keys stay in record order, so that a unique index keeps the first record of
  // each key, as the build in slot order does.
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    const std::int32_t c = CompareKeys(keyOf(a), keyOf(b), keyLength_);
    return c != 0 ? c < 0 : records[a] < records[b];
  });
  const std::uint8_t* last = nullptr;
  for (const std::int32_t i : order) {
    if (duplicates && unique_ != 0 && last && CompareKeys(last, keyOf(i), keyLength_) == 0) {
      duplicates->push_back(records[i]);
      continue;
    }
    InsertKey(keyOf(i), records[i]);
    last = keyOf(i);
  }
  if (duplicates) std::sort(duplicates->begin(), duplicates->end());
}

void TDataCursor::BuildIndexInKeyOrder(std::vector<std::int32_t>& duplicates) {
  const std::int32_t total = GetPhysicalRecordCount();
  const std::size_t length = keyLength_;
  const auto active = static_cast<std::size_t>(std::max(table_->ActiveCount(), 0));
  // One buffer of keys and one of their record numbers: no heap block per record.
  std::vector<std::uint8_t> keys;
  std::vector<std::int32_t> records;
  keys.reserve(active * length);
  records.reserve(active);
  for (std::int32_t p = 1; p <= total; ++p) {
    TRecord* record = GetRecord(p, true, kReadForward);
    if (record->Status() == kRecordActive) {
      keys.resize(keys.size() + length);
      BuildKey(record->Image(), keys.data() + keys.size() - length);
      records.push_back(p);
    }
    ReleaseRecord(record);
    if (callbacks_.IndexProgress)
      callbacks_.IndexProgress(callbacks_.IndexProgressData, p, static_cast<std::int32_t>(p * 100LL / total));
  }
  InsertKeysInOrder(keys, records, &duplicates);
}

}  // namespace vellum
