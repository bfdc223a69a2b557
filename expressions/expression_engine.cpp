/*
 * Passes both pool routines uncalled, leaving the support library to run them.
 */
#include "expressions/expression_engine.h"

#include "expressions/exp_token_stack.h"
#include "support/support_library.h"

namespace vellum {

void RegisterExpressionEngine() { SetNodePoolService({CreateExpTokenPool, DestroyExpTokenPool}); }

}  // namespace vellum
