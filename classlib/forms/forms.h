#pragma once
// Forms: the windows of a program. A form reads its layout from the form file
// registered under its class name when it is made (CreateNew makes one without), then
// runs OnCreate; it shows modally (ShowModal, ended by ModalResult) or not (Show), can
// be borderless, centred and always on top, previews keys for its controls, draws a
// picture as its background and keeps what its canvas draws in its window picture.
#include <memory>
#include <string>

#include "classlib/forms/controls.h"
#include "classlib/forms/picture.h"

namespace classlib {

class TButton;

using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;

enum TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};
const TEnumInfo& EnumInfo(TPosition);

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
const TEnumInfo& EnumInfo(TFormStyle);

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
const TEnumInfo& EnumInfo(TWindowState);

enum TCloseAction { caNone, caHide, caFree, caMinimize };
const TEnumInfo& EnumInfo(TCloseAction);
using TCloseEvent = TEvent<TObject*, TCloseAction&>;

// Selects the constructor that makes a form without reading its form file.
struct TCreateNew {};
inline constexpr TCreateNew CreateNew{};

class TCustomForm : public TWinControl {
 public:
  // Reads the form resources registered for the class and its ancestors (if any) in
  // AfterConstruction.
  explicit TCustomForm(TComponent* owner);
  // CreateNew: an empty form.
  TCustomForm(TComponent* owner, TCreateNew);
  ~TCustomForm() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Reads the form file, then OnCreate (whose exceptions go to the application's
  // report, as a form's creation goes on without it).
  void AfterConstruction() override;
  void BeforeDestruction() override;

  void SetVisible(bool visible) override;
  bool Showing() const override;
  void Show();
  void Hide() { SetVisible(false); }
  // Closes as the user would: a modal form ends with mrCancel; otherwise OnClose
  // decides, and closing the main form ends the application.
  void Close();
  // Shows the form and runs the events until ModalResult is set (or the application
  // ends: mrCancel); then hides it. EInvalidOperation for a form already shown.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result);
  bool Modal() const { return modalLoop_ != nullptr; }

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool keyPreview) { keyPreview_ = keyPreview; }

  // A form's client area is its whole window here (the frame lies outside).
  void SetClientWidth(int width) { SetWidth(width); }
  void SetClientHeight(int height) { SetHeight(height); }

  // The control that has (or, before the form is shown, will get) the focus.
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* control);

  // Drawn over the form's colour, at (0, 0).
  TPicture* Picture() const { return picture_.get(); }
  // Draws into the window picture, which stays on the form and is painted at once.
  TCanvas* Canvas();

  // Enter and Esc not used by the controls: the default and the cancel button.
  virtual bool DialogKey(std::uint16_t key, TShiftState shift);

  void PaintWindow(TCanvas& canvas) override;
  // The screen's cursor table changed.
  void CursorTableChanged();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;

 protected:
  void SetText(const std::string& text) override;
  void TextChanged() override;
  void VisibleChanged() override;
  void BoundsChanged() override;
  virtual void DoShow() { OnShow(this); }
  virtual void DoHide() { OnHide(this); }
  virtual void DoClose(TCloseAction& action) { OnClose(this, action); }

 private:
  void ApplyWindowFlags();
  void CenterOnScreen();
  void CloseModal();
  void PictureChanged(TObject* sender);

  bool createNew_ = false;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TPosition position_ = poDesigned;
  TFormStyle formStyle_ = fsNormal;
  bool keyPreview_ = false;
  TModalResult modalResult_ = mrNone;
  void* modalLoop_ = nullptr;  // the running modal loop
  TWinControl* activeControl_ = nullptr;
  std::unique_ptr<TPicture> picture_;
  std::unique_ptr<TBitmap> windowPicture_;
  bool shown_ = false;
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }
};

}  // namespace classlib
