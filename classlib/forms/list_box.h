#pragma once
// A list box: a list of texts of which one can be selected. OnClick runs when the
// user selects an entry (not when ItemIndex is set), OnDblClick on a double click.
#include <memory>

#include "classlib/core/strings.h"
#include "classlib/forms/controls.h"

namespace classlib {

class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* owner);
  ~TListBox() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TStrings* Items() const { return items_.get(); }
  // -1 when nothing is selected.
  int ItemIndex() const;
  void SetItemIndex(int index);

 private:
  std::unique_ptr<TStrings> items_;
  bool settingIndex_ = false;
};

}  // namespace classlib
