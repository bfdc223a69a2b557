/*
 * Runs assignment by double dispatch: Assign hands over to the source's AssignTo, whose base
 * version calls back the destination's AssignError, so the message names both classes in the right
 * order.
 */
#include "classlib/core/persistent.h"

#include "classlib/core/convert_error.h"

namespace classlib {

const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TPersistent, TObject>("TPersistent");
  return info;
}

void TPersistent::Assign(const TPersistent* source) {
  // AssignError never returns, so source is not null below.
  if (!source) AssignError(nullptr);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  std::string sourceName = source ? source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName());
}

std::string TPersistent::GetNamePath() const { return ClassName(); }

}  // namespace classlib
