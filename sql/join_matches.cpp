// TJoinMatches: the target rows of an equality join, read once per execution and found
// by their join value.
#include "sql/join_matches.h"

#include <cstring>

#include "engine/data_cursor.h"
#include "engine/engine_field_desc.h"
#include "sql/source_table.h"
#include "sql/table_join.h"
#include "support/engine_errors.h"
#include "support/field_types.h"

namespace vellum {
namespace {

// The bytes of a value of the type that GetTableField writes, 0 for a type whose equal
// values may differ in their bytes (floats, BCD, timestamps, booleans).
std::int32_t FixedValueSize(std::uint8_t type) {
  switch (type) {
    case fldSmallInt:
    case fldWord: return 2;
    case fldInteger:
    case fldDate:
    case fldTime: return 4;
    default: return 0;
  }
}

// Field numbers start at 1, and the loop ends at the first number for which no description is
// returned.
bool HasBlobField(TDataCursor& cursor) {
  TEngineFieldDesc desc;
  for (std::uint16_t number = 1; cursor.GetTableFieldDesc(number, desc); ++number)
    if (desc.DataType == fldBlob) return true;
  return false;
}

}  // namespace

// Serves passes null parts to test the condition only, while Load passes parts_ to record it. The
// count goes by reference through both sides of an AND, so the limit of parts holds for the whole
// tree.
bool TJoinMatches::CollectParts(const TTableJoin& join, const TExpToken* node, std::vector<TPart>* parts,
                                std::int32_t& count) {
  if (!node || node->Kind != etBinary) return false;
  if (node->Operator == opAnd)
    return CollectParts(join, node->Left, parts, count) && CollectParts(join, node->Right, parts, count);
  // The count grows only at an equality: the sixteenth still passes and the seventeenth turns the
  // join down.
  if (node->Operator != opEqual || ++count > kMaxParts) return false;
  // The target's column is expected on the right; an equality written the other way round fails
  // the table test below.
  const TExpToken* target = node->Right;
  const TExpToken* owner = node->Left;
  if (!target || !owner || target->Kind != etColumn || owner->Kind != etColumn) return false;
  if (target->SourceTable != join.Target || !owner->SourceTable || owner->SourceTable == join.Target) return false;
  if (target->FieldNo <= 0 || owner->FieldNo <= 0) return false;
  TSourceTable* t = join.Target;
  TSourceTable* o = owner->SourceTable;
  if (!t->RecordBuffer || !o->RecordBuffer || !t->Cursor || !o->Cursor) return false;
  TEngineFieldDesc td;
  TEngineFieldDesc od;
  if (!t->Cursor->GetTableFieldDesc(static_cast<std::uint16_t>(target->FieldNo), td) ||
      !o->Cursor->GetTableFieldDesc(static_cast<std::uint16_t>(owner->FieldNo), od))
    return false;
  // Texts are left to the filter: its equality passes over trailing blanks and takes
  // an empty text for NULL.
  if (td.DataType != od.DataType || FixedValueSize(td.DataType) == 0) return false;
  if (parts)
    parts->push_back({o, static_cast<std::uint16_t>(owner->FieldNo), static_cast<std::uint16_t>(target->FieldNo),
                      FixedValueSize(td.DataType)});
  return true;
}

bool TJoinMatches::Serves(const TTableJoin& join) {
  if (join.Kind != jkInner && join.Kind != jkLeftOuter) return false;
  std::int32_t count = 0;
  // The order matters: CollectParts returns true only after checking that the target has a cursor,
  // which HasBlobField then uses.
  return CollectParts(join, join.Condition, nullptr, count) && !HasBlobField(*join.Target->Cursor);
}

bool TJoinMatches::Load(const TTableJoin& join) {
  Clear();
  std::int32_t count = 0;
  if (!CollectParts(join, join.Condition, &parts_, count)) return false;
  target_ = join.Target;
  TSourceTable* t = target_;
  width_ = 0;
  for (const TPart& part : parts_) width_ += 1 + part.Size;
  recordSize_ = t->RecordSize;
  // Each row is charged its record, its key and three 32-bit links. A 100-byte record joined on
  // one integer costs 100 + 5 + 12 = 117 bytes, so 16 MiB admits 143395 rows.
  const std::int64_t perRow = recordSize_ + width_ + 3 * static_cast<std::int64_t>(sizeof(std::int32_t));
  const std::int64_t rowCount = t->Cursor->GetRecordCount();
  if (rowCount * perRow > MaxBytes) {
    Clear();
    return false;
  }
  records_.reserve(static_cast<std::size_t>(rowCount * recordSize_));
  keys_.reserve(static_cast<std::size_t>(rowCount * width_));

  std::int64_t rows = 0;
  t->Cursor->First();
  while (t->Cursor->GetNextRecord(t->RecordBuffer) == 0) {
    // A view that grew since it was counted may still pass the bound.
    if (++rows * perRow > MaxBytes) {
      Clear();
      return false;
    }
    records_.insert(records_.end(), t->RecordBuffer, t->RecordBuffer + recordSize_);
    // The key's address is taken after the resize, which may move the whole buffer.
    keys_.resize(keys_.size() + width_);
    MakeKey(t->RecordBuffer, keys_.data() + keys_.size() - width_);
  }

  // Each value's rows are chained in the order read.
  const auto n = static_cast<std::int32_t>(rows);
  next_.assign(n, -1);
  // A power of two lets the mask replace a division, and at least twice as many slots as rows
  // guarantees an empty slot to end each probe. For 20 rows the count goes 16, 32, 64 and the mask
  // is 63.
  std::uint64_t slots = 16;
  while (slots < 2 * static_cast<std::uint64_t>(n)) slots *= 2;
  slots_.assign(slots, -1);
  mask_ = slots - 1;
  // Indexed by a chain's first row, this holds the chain's current end, so appending needs no walk
  // along the links.
  std::vector<std::int32_t> last(n, -1);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint8_t* key = keys_.data() + static_cast<std::size_t>(i) * width_;
    for (std::uint64_t s = Hash(key) & mask_;; s = (s + 1) & mask_) {
      const std::int32_t head = slots_[s];
      if (head < 0) {
        slots_[s] = i;
        last[i] = i;
        break;
      }
      // Different values can meet in one slot, so the full keys decide. If rows 0, 3 and 7 share a
      // value, next_[0] becomes 3, next_[3] becomes 7, and last[0] ends as 7.
      if (std::memcmp(keys_.data() + static_cast<std::size_t>(head) * width_, key, width_) == 0) {
        next_[last[head]] = i;
        last[head] = i;
        break;
      }
    }
  }
  // The target's cursor is not left on any row: the walk reads from memory.
  t->Cursor->First();
  return true;
}

void TJoinMatches::MakeKey(const std::uint8_t* targetRecord, std::uint8_t* key) const {
  std::uint8_t value[kFieldValueSize + 1];
  for (const TPart& part : parts_) {
    bool isNull = false;
    if (targetRecord)
      target_->Cursor->GetTableField(part.TargetField, targetRecord, isNull, value);
    else
      part.Owner->Cursor->GetTableField(part.OwnerField, part.Owner->RecordBuffer, isNull, value);
    // This byte keeps NULL apart from zero: a smallint 0 gives 1, 0, 0 and NULL gives 0, 0, 0.
    key[0] = isNull ? 0 : 1;
    if (isNull)
      std::memset(key + 1, 0, part.Size);
    else
      std::memcpy(key + 1, value, part.Size);
    key += 1 + part.Size;
  }
}

// FNV-1a over the whole key. The final shift folds high bits into the low ones, since the mask
// keeps only those.
std::uint64_t TJoinMatches::Hash(const std::uint8_t* key) const {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::int32_t i = 0; i < width_; ++i) h = (h ^ key[i]) * 0x100000001b3ull;
  return h ^ (h >> 29);
}

// Probes in the same order as Load's insertion, so reaching an empty slot proves that the value is
// absent. The slots must not be empty, which Find checks first.
std::int32_t TJoinMatches::Lookup(const std::uint8_t* key) const {
  for (std::uint64_t s = Hash(key) & mask_;; s = (s + 1) & mask_) {
    const std::int32_t head = slots_[s];
    if (head < 0) return -1;
    if (std::memcmp(keys_.data() + static_cast<std::size_t>(head) * width_, key, width_) == 0) return head;
  }
}

void TJoinMatches::Find() {
  // Room for the widest key: 16 parts of a flag and at most 4 value bytes, 80 bytes in all.
  std::uint8_t key[kMaxParts * (1 + 4)];
  MakeKey(nullptr, key);
  // No slots means that nothing is loaded. A loaded target without rows still has 16 empty slots,
  // and Lookup answers -1 for it.
  first_ = slots_.empty() ? -1 : Lookup(key);
  nextRow_ = first_;
}

// The record must have room for recordSize_ bytes. After the last row nextRow_ stays at -1, so
// further calls keep returning false until Restart or Find.
bool TJoinMatches::Next(std::uint8_t* record) {
  if (nextRow_ < 0) return false;
  std::memcpy(record, records_.data() + static_cast<std::size_t>(nextRow_) * recordSize_, recordSize_);
  nextRow_ = next_[nextRow_];
  return true;
}

void TJoinMatches::Clear() {
  records_.clear();
  // Clearing alone would keep the capacity, up to megabytes of it, between executions.
  records_.shrink_to_fit();
  keys_.clear();
  keys_.shrink_to_fit();
  next_.clear();
  next_.shrink_to_fit();
  slots_.clear();
  slots_.shrink_to_fit();
  parts_.clear();
  target_ = nullptr;
  mask_ = 0;
  first_ = nextRow_ = -1;
}

}  // namespace vellum
