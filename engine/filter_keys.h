#pragma once
// The constants of filter comparisons as index keys, and when an index can give exactly
// the answer of the record-by-record test: the evaluator's rules decide (a NULL compares
// as its stored zero value), and a comparison the index would answer differently stays
// with the test.
#include <cstdint>

#include "expressions/exp_token.h"

namespace vellum {

class TDataCursor;

// The key prefix of the constant for the column as the first field of the cursor's
// current index: not-null byte 1 and the encoded value (a NULL constant's zero value),
// the rest of the key untouched. False when the table has no such column.
bool EncodeFilterConstant(TDataCursor& cursor, const TExpToken* column, const TExpToken* constant,
                          std::uint8_t* key);

// True when an index on the column, searched with the constant (nil for a NULL test),
// selects exactly the records whose test of op holds. caseInsensitive and
// partialLength are those of a prepared string comparison.
bool IndexAnswersExactly(TDataCursor& cursor, TExpOperator op, const TExpToken* column, const TExpToken* constant,
                         std::int32_t partialLength, bool caseInsensitive);

// A key under a locale cannot be stepped by one byte: greater and less are answered as
// greater-or-equal and less-or-equal without the equal keys.
bool RangeNeedsEqualRemoved(const TDataCursor& cursor, const TExpToken* column);

// The column's zero value (what a NULL holds) satisfies the comparison, or lies between
// constant and upper for opBetween.
bool ZeroValueSatisfies(TDataCursor& cursor, TExpOperator op, const TExpToken* column, const TExpToken* constant,
                        const TExpToken* upper);

}  // namespace vellum
