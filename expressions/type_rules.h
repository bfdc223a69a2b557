#pragma once
// Which operand types each operator accepts, the type and subtype of its result, and
// which conversions CAST may make. Pure functions over type, subtype and operator
// numbers: no state, nothing raised; an operator code without a rule gives false or 0.
#include <cstdint>

namespace vellum {

bool IsValidUnaryOperand(std::uint8_t op, std::uint8_t operandType);
std::uint8_t UnaryResultType(std::uint8_t op, std::uint8_t operandType);
std::uint8_t UnaryResultSubType(std::uint8_t op, std::uint8_t operandType, std::uint8_t operandSubType);

// The argument order (left type, left subtype, right subtype, right type) is the one
// every caller uses.
bool AreCompatibleOperands(std::uint8_t op, std::uint8_t leftType, std::uint8_t leftSubType,
                           std::uint8_t rightSubType, std::uint8_t rightType);
std::uint8_t BinaryResultType(std::uint8_t op, std::uint8_t leftType, std::uint8_t rightType);
std::uint8_t BinaryResultSubType(std::uint8_t op, std::uint8_t leftType, std::uint8_t leftSubType,
                                 std::uint8_t rightSubType, std::uint8_t rightType);

// The target type comes first.
bool CanCastTo(std::uint8_t targetType, std::uint8_t sourceType);

}  // namespace vellum
