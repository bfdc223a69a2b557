#pragma once
// How the cursor's record, field and BLOB operations find a field's descriptor from a
// field number: by the descriptor's number field while a restructure works on the
// cursor (field numbers are ids), otherwise by position. The cursor's own list may hold
// calculated fields behind the table's; the table's list is its data file's.
#include <cstdint>

#include "engine/engine_field_desc.h"

namespace vellum {

class TDataCursor;

// nullptr when the list has no such field.
const TEngineFieldDesc* CursorFieldDesc(const TDataCursor& cursor, std::uint16_t field);
const TEngineFieldDesc* TableFieldDesc(const TDataCursor& cursor, std::uint16_t field);
const TEngineFieldDesc* TableFieldDescAt(const TDataCursor& cursor, std::int32_t position);
std::int32_t TableFieldCount(const TDataCursor& cursor);

// The BLOB part of a field slot: after the null byte the signed 32-bit reference (the
// first block's offset, 0 for an empty value, the negated handle of an open buffer),
// then the 32-bit BLOB id.
inline constexpr std::int32_t kBlobReferenceOffset = 1;
inline constexpr std::int32_t kBlobIdOffset = 5;

}  // namespace vellum
