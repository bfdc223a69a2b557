#pragma once
// Checking of parsed trees: parent links, column resolution through the caller's
// callback, string constants that name columns, date and time texts, the type rules,
// each node's type, subtype, size and scale, and the special arguments of functions
// and predicates. The first fault raises, with its exact message.
#include <string_view>

#include "expressions/exp_token.h"
#include "support/engine_errors.h"

namespace vellum {

// Given a node whose ColumnName (and TableName for a qualified reference) is set: true
// when the column exists, having filled FieldNo, DataType, SubType, Size (through
// SetSize) and Scale, and maybe TableName and SourceTable; false otherwise, leaving
// those fields alone.
using TResolveColumnCallback = bool (*)(void* owner, TExpToken* node);

// Checks the tree in place. The root may be rewritten in place (it stays the root
// object). A raise leaves the tree partly checked; the caller frees it.
void CheckExpression(TEngineErrorCode errorCode, std::string_view errorName, std::string_view context, TExpToken* node,
                     TExpToken* parent, void* owner, TResolveColumnCallback resolve, bool rewrite);

// Validates the data-type arguments of a CAST or column-definition node and sets its
// Size, Scale and, for BLOBs, SubType.
void CheckCastArguments(TEngineErrorCode errorCode, std::string_view errorName, std::string_view context,
                        TExpToken* node);

// Rewrites a boolean node in place into node = TRUE; a copy of the node becomes Left.
void BooleanColumnToComparison(TExpToken* node);

bool IsOrCondition(const TExpToken* node);
bool IsUnderNot(const TExpToken* node);
bool ReferencesColumn(const TExpToken* node);
bool ContainsAggregate(const TExpToken* node);

}  // namespace vellum
