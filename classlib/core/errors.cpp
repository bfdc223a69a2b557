/*
 * Throws the cast and list index exceptions; the two index functions share one wording and differ
 * only in the class thrown.
 */
#include "classlib/core/errors.h"

namespace classlib {

void RaiseInvalidCast() { throw EInvalidCast("Invalid class typecast"); }

void RaiseListIndexError(std::int64_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void RaiseStringListIndexError(std::int64_t index) {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace classlib
