#pragma once
// A one-line edit. OnChange runs after every change of the text, typed or set.
#include "classlib/forms/controls.h"

namespace classlib {

class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* owner);

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  std::string GetText() const override;
  void SetText(const std::string& text) override;
  std::string Text() const { return GetText(); }
  // Not 0: every character shows as a dot (the character itself is not kept: Qt's
  // own mark stands for it).
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char passwordChar);
  // The same as form files hold it: a text of one character, or empty.
  std::string PasswordCharText() const { return passwordChar_ ? std::string(1, passwordChar_) : std::string(); }
  void SetPasswordCharText(const std::string& text) { SetPasswordChar(text.empty() ? '\0' : text[0]); }
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int maxLength);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  void SelectAll();

  TNotifyEvent OnChange;

 protected:
  virtual void Change() { OnChange(this); }

 private:
  char passwordChar_ = 0;
  int maxLength_ = 0;
  bool readOnly_ = false;
  TBorderStyle borderStyle_ = bsSingle;
};

}  // namespace classlib
