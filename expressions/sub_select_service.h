#pragma once
// What the expression engine asks of the SQL engine about the sub-select of an
// IN (SELECT ...) predicate. The SQL engine sits above this layer, so it hands its
// routines in once; without them a sub-select node cannot be checked or evaluated.
#include <cstdint>

#include "expressions/exp_token.h"

namespace vellum {

struct TSubSelectService {
  // The number of columns of the sub-select's result.
  std::int32_t (*ResultColumnCount)(TDataQuery* query) = nullptr;
  // Resolves the node to the sub-select's single result column, as a resolve callback
  // does; false when it fails.
  bool (*ResolveColumn)(TDataQuery* query, TExpToken* node) = nullptr;
  // Sets or replaces the membership filter (column = value) that the comparison node
  // describes on the sub-select's result and returns that result's record count.
  std::int32_t (*FilterAndCount)(TDataQuery* query, TExpToken* comparison) = nullptr;
};

void SetSubSelectService(TSubSelectService service);
const TSubSelectService& SubSelectService();

}  // namespace vellum
