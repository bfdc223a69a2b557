#pragma once
// Preparation of a checked condition for record filtering: a separate copy in which
// string comparisons may become partial or case-insensitive comparisons (etCompare
// nodes), simple LIKE prefixes become prefix comparisons, and constants are evaluated
// once and brought to the type of what they are compared with.
#include <cstdint>

#include "expressions/exp_token.h"
#include "expressions/expression_evaluator.h"

namespace vellum {

// The prepared tree, new from the pool; the checked tree is not changed. With
// caseInsensitive, = and <> compare strings without regard to case; with
// noPartialCompare a trailing "*" of a compared string is literal.
TExpToken* PrepareFilterTree(const TExpToken* tree, void* owner, TColumnValueCallback callback,
                             std::uint16_t languageId, std::uint16_t sortId, bool caseInsensitive,
                             bool noPartialCompare);

// The constant subtree evaluated once (no record); a NULL, a string or a value of the
// reference's own type as it is, anything else converted to the reference's type and
// taking its type, subtype, size and scale.
TExpToken* EvaluateConstantAsType(const TExpToken* reference, const TExpToken* constant, void* owner,
                                  std::uint16_t languageId, std::uint16_t sortId, TColumnValueCallback callback);

// Writes the value (in the value node's type) converted to the reference's type into
// out; pairs without a rule leave out untouched.
void ConvertValueType(const TExpToken* valueNode, const void* value, const TExpToken* reference, void* out);

// Removes the tests against NULL from the tree without ever narrowing what it lets
// through. True when nothing is left: the whole tree went back to the pool and node is
// nil.
bool RemoveNullTests(TExpToken*& node);

}  // namespace vellum
