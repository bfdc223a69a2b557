#pragma once
// Which operand types each operator accepts, the type and subtype of its result, and
// which conversions CAST may make. Pure functions over type, subtype and operator
// numbers: no state, nothing raised; an operator code without a rule gives false or 0.
#include "expressions/exp_token.h"
#include "support/field_types.h"

namespace vellum {

bool IsValidUnaryOperand(TExpOperator op, TEngineFieldType operandType);
TEngineFieldType UnaryResultType(TExpOperator op, TEngineFieldType operandType);
TEngineFieldSubType UnaryResultSubType(TExpOperator op, TEngineFieldType operandType,
                                       TEngineFieldSubType operandSubType);

// The argument order (left type, left subtype, right subtype, right type) is the one
// every caller uses.
bool AreCompatibleOperands(TExpOperator op, TEngineFieldType leftType, TEngineFieldSubType leftSubType,
                           TEngineFieldSubType rightSubType, TEngineFieldType rightType);
TEngineFieldType BinaryResultType(TExpOperator op, TEngineFieldType leftType, TEngineFieldType rightType);
TEngineFieldSubType BinaryResultSubType(TExpOperator op, TEngineFieldType leftType, TEngineFieldSubType leftSubType,
                                        TEngineFieldSubType rightSubType, TEngineFieldType rightType);

// The target type comes first.
bool CanCastTo(TEngineFieldType targetType, TEngineFieldType sourceType);

}  // namespace vellum
