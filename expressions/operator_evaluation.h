#pragma once
// Applies one operator to evaluated operand values and writes the outcome into the
// result node that the evaluator prepared (its type, subtype, size and scale are the
// checker's). Nothing is raised: division by zero gives NULL, 32-bit overflow wraps,
// and a pair outside the type rules leaves the result as it was.
#include <cstdint>

#include "expressions/exp_token.h"

namespace vellum {

void EvaluateUnaryOperator(TExpOperator op, TExpToken* operand, TExpToken* result);

void EvaluateBinaryOperator(TExpOperator op, TExpToken* left, TExpToken* right, std::uint16_t languageId,
                            std::uint16_t sortId, TExpToken* result);

// The partial and case-insensitive string comparison of prepared filters, for opEqual
// and opNotEqual; right is the compared constant, left the column value.
void EvaluateStringComparison(TExpOperator op, std::int32_t partialLength, bool caseInsensitive,
                              std::uint16_t languageId, std::uint16_t sortId, TExpToken* result, TExpToken* right,
                              TExpToken* left);

}  // namespace vellum
