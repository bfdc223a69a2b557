#pragma once
// A group box: a frame with a caption around the controls placed in it.
#include "classlib/forms/controls.h"

namespace classlib {

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner);

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

 protected:
  void TextChanged() override;
};

}  // namespace classlib
