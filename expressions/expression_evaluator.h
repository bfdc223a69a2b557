#pragma once
// The one evaluator of the engine: computes a checked or prepared tree for one record.
// Column values come from the caller's callback; the result is a single value node from
// the pool, without children, that the caller gives back with PutExpToken.
#include <cstdint>

#include "expressions/exp_token.h"

namespace vellum {

// Fills result, a copy of a column node (FieldNo, TableName, SourceTable, type, subtype,
// size and scale as resolved), with that column's value of the record: sets the size,
// writes the stored form (BLOBs and memos whole) and sets IsNull. What the record is
// belongs to the callback.
using TColumnValueCallback = void (*)(void* owner, void* record, TExpToken* result);

// The record may be nil when the tree references no column. Language and sort
// identifiers select the collation of string comparisons, LIKE and case mapping.
TExpToken* EvaluateExpression(const TExpToken* node, void* record, void* owner, std::uint16_t languageId,
                              std::uint16_t sortId, TColumnValueCallback callback);

}  // namespace vellum
