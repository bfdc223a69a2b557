#pragma once
// A memo: text of several lines, wrapped at the memo's width by default. Its Lines
// count and give the lines as they are laid out, so that a wrapped paragraph counts
// as several lines; changing Lines changes paragraphs.
#include <memory>

#include "classlib/core/strings.h"
#include "classlib/forms/controls.h"

namespace classlib {

class TCustomMemo : public TWinControl {
 public:
  explicit TCustomMemo(TComponent* owner);
  ~TCustomMemo() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Paragraphs end with CR LF.
  std::string GetText() const override;
  void SetText(const std::string& text) override;
  TStrings* Lines() const { return lines_.get(); }

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle scrollBars);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);

  // The number of lines as laid out at the memo's present width.
  int LineCount() const;
  std::string LineText(int index) const;

  TNotifyEvent OnChange;

 protected:
  virtual void Change() { OnChange(this); }
  void BoundsChanged() override;

 private:
  std::unique_ptr<TStrings> lines_;
  bool readOnly_ = false;
  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
  TBorderStyle borderStyle_ = bsSingle;
  TAlignment alignment_ = taLeftJustify;
};

class TMemo : public TCustomMemo {
 public:
  using TCustomMemo::TCustomMemo;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

}  // namespace classlib
