#include "engine/filter_keys.h"

#include <cmath>
#include <cstring>

#include "engine/data_cursor.h"
#include "engine/index_key.h"
#include "expressions/exp_token_stack.h"
#include "expressions/operator_evaluation.h"
#include "expressions/value_access.h"

namespace vellum {
namespace {

// Types whose comparison in the evaluator is the order of their index keys.
bool KeyOrderedType(std::uint8_t type) {
  switch (type) {
    case kFieldTypeString:
    case kFieldTypeDate:
    case kFieldTypeBoolean:
    case kFieldTypeSmallInt:
    case kFieldTypeInteger:
    case kFieldTypeFloat:
    case kFieldTypeBCD:
    case kFieldTypeTime:
    case kFieldTypeTimeStamp:
    case kFieldTypeWord:
      return true;
    default:
      return false;
  }
}

// Gives pool nodes back at the end of a scope.
struct TPooledNode {
  TExpToken* Node = GetExpToken();
  ~TPooledNode() { PutExpToken(Node); }
};

}  // namespace

bool EncodeFilterConstant(TDataCursor& cursor, const TExpToken* column, const TExpToken* constant,
                          std::uint8_t* key) {
  TEngineFieldDesc desc;
  if (!column || !cursor.GetTableFieldDesc(static_cast<std::uint16_t>(column->FieldNo), desc)) return false;
  std::uint8_t value[256] = {};
  if (constant) {
    if (desc.DataType == kFieldTypeString) {
      std::string_view text = constant->StringValue();
      const std::size_t room = desc.StoredSize > 0 ? desc.StoredSize - 1u : 0u;
      std::memcpy(value, text.data(), text.size() < room ? text.size() : room);
    } else if (constant->Value) {
      const std::int32_t n = constant->ValueCapacity < desc.StoredSize ? constant->ValueCapacity : desc.StoredSize;
      if (n > 0) std::memcpy(value, constant->Value, static_cast<std::size_t>(n));
    }
  }
  key[0] = 1;
  EncodeKeyValue(desc.DataType, desc.StoredSize, value, cursor.LanguageID(), cursor.SortID(), false,
                 cursor.IndexCaseInsensitive(), key);
  return true;
}

bool IndexAnswersExactly(TDataCursor& cursor, TExpOperator op, const TExpToken* column, const TExpToken* constant,
                         std::int32_t partialLength, bool caseInsensitive) {
  if (!column || column->Kind != etColumn || column->FieldNo <= 0) return false;
  TEngineFieldDesc desc;
  if (!cursor.GetTableFieldDesc(static_cast<std::uint16_t>(column->FieldNo), desc)) return false;
  const std::uint8_t type = desc.DataType;
  if (!KeyOrderedType(type) || column->DataType != type) return false;
  // Currency values carry four decimals: a BCD with more compares coarser than its key.
  if (type == kFieldTypeBCD && desc.StoredScale > 4) return false;
  if (!constant) return true;
  if (constant->Kind != etConstant) return false;
  // Equal and unequal to NULL are NULL tests whatever the constant's type.
  if (constant->IsNull && (op == opEqual || op == opNotEqual)) return true;
  if (constant->DataType != type) return false;
  switch (type) {
    case kFieldTypeString:
      // A longer text would be cut to the field in the key and match shorter values.
      if (constant->StringValue().size() > desc.Size) return false;
      // A locale orders whole texts: prefixes and case folding are the test's.
      if (cursor.LanguageID() != 0 && (partialLength > 0 || caseInsensitive)) return false;
      break;
    case kFieldTypeBCD: {
      // The stored form holds its scale in its last digit; only the column's own scale
      // orders as the values do.
      const std::int64_t stored = constant->GetValue<std::int64_t>();
      const std::uint64_t magnitude =
          stored < 0 ? 0 - static_cast<std::uint64_t>(stored) : static_cast<std::uint64_t>(stored);
      if (!constant->IsNull && magnitude % 10 != desc.StoredScale) return false;
      break;
    }
    case kFieldTypeFloat:
    case kFieldTypeTimeStamp:
      if (std::isnan(constant->GetValue<double>())) return false;
      break;
    default:
      break;
  }
  return true;
}

bool RangeNeedsEqualRemoved(const TDataCursor& cursor, const TExpToken* column) {
  return cursor.LanguageID() != 0 && column && column->DataType == kFieldTypeString;
}

bool ZeroValueSatisfies(TDataCursor& cursor, TExpOperator op, const TExpToken* column, const TExpToken* constant,
                        const TExpToken* upper) {
  if (!column || !constant) return false;
  TPooledNode zero;
  zero.Node->Kind = etConstant;
  zero.Node->DataType = column->DataType;
  zero.Node->SubType = column->SubType;
  zero.Node->Scale = column->Scale;
  zero.Node->SetSize(column->Size > 0 ? column->Size : 8);
  std::memset(zero.Node->Value, 0, static_cast<std::size_t>(zero.Node->ValueCapacity));
  TPooledNode result;
  result.Node->DataType = kFieldTypeBoolean;
  auto holds = [&](TExpOperator test, const TExpToken* value) {
    StoreBoolean(result.Node, false);
    EvaluateBinaryOperator(test, zero.Node, const_cast<TExpToken*>(value), cursor.LanguageID(), cursor.SortID(),
                           result.Node);
    return result.Node->GetValue<std::uint16_t>() != 0;
  };
  if (op == opBetween) return upper && holds(opGreaterEqual, constant) && holds(opLessEqual, upper);
  return holds(op, constant);
}

}  // namespace vellum
