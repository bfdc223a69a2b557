// TDataCursor: filling an index from the table's records in key order. The keys of the
// records are gathered with their record numbers and sorted first (in memory up to one
// run, through run files beyond it), and the tree is then laid out bottom up from the
// sorted keys: every page is filled once and written about once, where inserting the
// keys one by one would descend from the root for each of them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/index_builder.h"
#include "engine/key_sorter.h"
#include "engine/record.h"

namespace vellum {

std::string TDataCursor::KeyRunDirectory() const {
  const TDataSession* session = table_->Session();
  return session ? session->GetPrivateDir() : std::string();
}

void TDataCursor::WalkSortedKeys(TKeySorter& sorter, const std::vector<std::int32_t>& skipped,
                                 std::vector<std::int32_t>* duplicates, TIndexBuilder* builder) {
  const bool dropDuplicates = duplicates && unique_ != 0;
  TIndexKey last;
  bool hasLast = false;
  const std::uint8_t* key = nullptr;
  std::int32_t record = 0;
  sorter.Rewind();
  while (sorter.Next(key, record)) {
    if (!skipped.empty() && std::binary_search(skipped.begin(), skipped.end(), record)) continue;
    if (dropDuplicates) {
      // Equal keys come in record order: the first one of each stays.
      if (hasLast && CompareKeys(last.data(), key, keyLength_) == 0) {
        duplicates->push_back(record);
        continue;
      }
      std::memcpy(last.data(), key, static_cast<std::size_t>(keyLength_));
      hasLast = true;
    }
    if (builder) builder->Add(key, record);
  }
  if (builder) builder->Finish();
  if (duplicates) std::sort(duplicates->begin(), duplicates->end());
}

void TDataCursor::BuildIndexInKeyOrder(std::vector<std::int32_t>& duplicates) {
  const std::int32_t total = GetPhysicalRecordCount();
  TKeySorter sorter(keyLayout_, KeyRunDirectory(), table_->IsInMemory());
  std::vector<std::uint8_t> image(table_->RecordSize());
  TIndexKey key;
  for (std::int32_t p = 1; p <= total; ++p) {
    if (CopyActiveRecord(p, image.data())) {
      BuildKey(image.data(), key.data());
      sorter.Add(key.data(), p);
    }
    if (callbacks_.IndexProgress)
      callbacks_.IndexProgress(callbacks_.IndexProgressData, p, static_cast<std::int32_t>(p * 100LL / total));
  }
  sorter.Sort();
  TIndexBuilder builder(table_->IndexFile(), *this);
  WalkSortedKeys(sorter, {}, &duplicates, &builder);
}

}  // namespace vellum
