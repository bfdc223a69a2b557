/*
 * Throws EAbort with one fixed message, so callers supply none.
 */
#include "classlib/core/abort.h"

namespace classlib {

void Abort() { throw EAbort("Operation aborted"); }

}  // namespace classlib
