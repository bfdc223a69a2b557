#pragma once
// A label that shows a field of the current record (its display text).
#include "classlib/forms/data_control.h"
#include "classlib/forms/label.h"

namespace classlib {

class TDBText : public TFieldDataControl<TLabel> {
 public:
  explicit TDBText(TComponent* owner);

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

 protected:
  void DataChange() override;
};

}  // namespace classlib
