#pragma once
// A memo that shows a field of the current record (a memo field's text).
#include "classlib/forms/data_control.h"
#include "classlib/forms/memo.h"

namespace classlib {

class TDBMemo : public TFieldDataControl<TCustomMemo> {
 public:
  explicit TDBMemo(TComponent* owner) : TFieldDataControl(owner) {}

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

 protected:
  void DataChange() override;
};

}  // namespace classlib
