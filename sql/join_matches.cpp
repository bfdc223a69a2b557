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

bool HasBlobField(TDataCursor& cursor) {
  TEngineFieldDesc desc;
  for (std::uint16_t number = 1; cursor.GetTableFieldDesc(number, desc); ++number)
    if (desc.DataType == fldBlob) return true;
  return false;
}

}  // namespace

bool TJoinMatches::Serves(const TTableJoin& join) {
  if (join.Kind != jkInner && join.Kind != jkLeftOuter) return false;
  const TExpToken* c = join.Condition;
  if (!c || c->Kind != etBinary || c->Operator != opEqual) return false;
  const TExpToken* target = c->Right;
  const TExpToken* owner = c->Left;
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
  return !HasBlobField(*t->Cursor);
}

bool TJoinMatches::Load(const TTableJoin& join) {
  Clear();
  const TExpToken* c = join.Condition;
  TSourceTable* t = join.Target;
  owner_ = c->Left->SourceTable;
  ownerField_ = static_cast<std::uint16_t>(c->Left->FieldNo);
  const auto targetField = static_cast<std::uint16_t>(c->Right->FieldNo);
  TEngineFieldDesc td;
  t->Cursor->GetTableFieldDesc(targetField, td);
  valueSize_ = FixedValueSize(td.DataType);
  width_ = 1 + valueSize_;
  recordSize_ = t->RecordSize;
  const std::int64_t perRow = recordSize_ + width_ + 3 * static_cast<std::int64_t>(sizeof(std::int32_t));
  const std::int64_t count = t->Cursor->GetRecordCount();
  if (count * perRow > MaxBytes) return false;
  records_.reserve(static_cast<std::size_t>(count * recordSize_));
  keys_.reserve(static_cast<std::size_t>(count * width_));

  std::uint8_t value[kFieldValueSize + 1];
  std::int64_t rows = 0;
  t->Cursor->First();
  while (t->Cursor->GetNextRecord(t->RecordBuffer) == 0) {
    // A view that grew since it was counted may still pass the bound.
    if (++rows * perRow > MaxBytes) {
      Clear();
      return false;
    }
    records_.insert(records_.end(), t->RecordBuffer, t->RecordBuffer + recordSize_);
    bool isNull = false;
    t->Cursor->GetTableField(targetField, t->RecordBuffer, isNull, value);
    keys_.resize(keys_.size() + width_);
    MakeKey(value, isNull, keys_.data() + keys_.size() - width_);
  }

  // Each value's rows are chained in the order read.
  const auto n = static_cast<std::int32_t>(rows);
  next_.assign(n, -1);
  std::uint64_t slots = 16;
  while (slots < 2 * static_cast<std::uint64_t>(n)) slots *= 2;
  slots_.assign(slots, -1);
  mask_ = slots - 1;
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

void TJoinMatches::MakeKey(const std::uint8_t* value, bool isNull, std::uint8_t* key) const {
  std::memset(key, 0, width_);
  if (isNull) return;
  key[0] = 1;
  std::memcpy(key + 1, value, valueSize_);
}

std::uint64_t TJoinMatches::Hash(const std::uint8_t* key) const {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::int32_t i = 0; i < width_; ++i) h = (h ^ key[i]) * 0x100000001b3ull;
  return h ^ (h >> 29);
}

std::int32_t TJoinMatches::Lookup(const std::uint8_t* key) const {
  for (std::uint64_t s = Hash(key) & mask_;; s = (s + 1) & mask_) {
    const std::int32_t head = slots_[s];
    if (head < 0) return -1;
    if (std::memcmp(keys_.data() + static_cast<std::size_t>(head) * width_, key, width_) == 0) return head;
  }
}

void TJoinMatches::Find() {
  std::uint8_t value[kFieldValueSize + 1];
  std::uint8_t key[kFieldValueSize + 2];
  bool isNull = false;
  owner_->Cursor->GetTableField(ownerField_, owner_->RecordBuffer, isNull, value);
  MakeKey(value, isNull, key);
  first_ = slots_.empty() ? -1 : Lookup(key);
  next_row_ = first_;
}

bool TJoinMatches::Next(std::uint8_t* record) {
  if (next_row_ < 0) return false;
  std::memcpy(record, records_.data() + static_cast<std::size_t>(next_row_) * recordSize_, recordSize_);
  next_row_ = next_[next_row_];
  return true;
}

void TJoinMatches::Clear() {
  records_.clear();
  records_.shrink_to_fit();
  keys_.clear();
  keys_.shrink_to_fit();
  next_.clear();
  next_.shrink_to_fit();
  slots_.clear();
  slots_.shrink_to_fit();
  mask_ = 0;
  first_ = next_row_ = -1;
}

}  // namespace vellum
