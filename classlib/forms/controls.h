#pragma once
// Controls: TControl (bounds, visibility, texts, fonts, colours, hints, cursors and the
// mouse), TWinControl (a control with a window of its own, which holds child controls,
// takes the focus and the keys) and TGraphicControl (drawn by its parent's window, with
// no window of its own). Each windowed control owns a Qt widget that no header shows;
// the Qt layer calls the Handle... entry points below, which tests call too.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/core/component.h"
#include "classlib/core/event.h"
#include "classlib/data/data_types.h"  // TAlignment, shared with the fields
#include "classlib/forms/canvas.h"
#include "classlib/forms/colors.h"
#include "classlib/forms/cursors.h"
#include "classlib/forms/font.h"
#include "classlib/forms/geometry.h"
#include "classlib/forms/shift_state.h"

namespace classlib {

class TWinControl;
class TCustomForm;
struct TWinControlImpl;

using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int, int>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int, int>;
using TKeyEvent = TEvent<TObject*, std::uint16_t&, TShiftState>;

// A form's border; a control's border is bsNone or bsSingle of it.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
const TEnumInfo& EnumInfo(TFormBorderStyle);
using TBorderStyle = TFormBorderStyle;

// Scroll bars of a memo: ssVertical and ssBoth show the vertical one always.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
const TEnumInfo& EnumInfo(TScrollStyle);

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  // Form files nest controls in their parent's block.
  void SetParentComponent(TComponent* parent) override;
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }
  // Client coordinates of this control to the screen's and back.
  TPoint ClientToScreen(TPoint point) const;
  TPoint ScreenToClient(TPoint point) const;

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible together with every parent (a form: shown).
  virtual bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  // The control's text: a caption or an edit's contents (ANSI code page).
  virtual std::string GetText() const { return text_; }
  virtual void SetText(const std::string& text);
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  // The parent's while ParentShowHint is set.
  bool ShowHint() const;
  void SetShowHint(bool showHint);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool parentShowHint);

  TCursor Cursor() const { return cursor_; }
  virtual void SetCursor(TCursor cursor);

  // The parent's while ParentColor is set.
  TColor Color() const;
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool parentColor);
  TFont* Font() const { return font_.get(); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool parentFont);

  // The form this control lies on (itself for a form), or null.
  TCustomForm* GetParentForm() const;

  virtual void Invalidate();
  virtual void Repaint();
  void BringToFront();

  // What the platform's mouse messages do; the Qt layer calls these, and subclasses
  // that react to a message override them and call the base. Coordinates are the
  // control's client coordinates.
  virtual void HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void HandleDblClick(TMouseButton button, TShiftState shift, int x, int y);
  virtual void HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void HandleMouseMove(TShiftState shift, int x, int y);
  virtual void HandleMouseEnter();
  virtual void HandleMouseLeave();

  virtual void Click();
  virtual void DblClick();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

 protected:
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) { OnMouseDown(this, button, shift, x, y); }
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) { OnMouseUp(this, button, shift, x, y); }
  virtual void MouseMove(TShiftState shift, int x, int y) { OnMouseMove(this, shift, x, y); }

  // Notifications after a change: the Qt side of each control follows them.
  virtual void BoundsChanged() {}
  virtual void VisibleChanged() {}
  virtual void EnabledChanged() {}
  virtual void TextChanged() {}
  virtual void FontChanged();
  virtual void ColorChanged() { Invalidate(); }
  virtual void CursorChanged() {}
  // The parent's font or colour changed (for the Parent... properties).
  virtual void ParentFontChanged();
  virtual void ParentColorChanged();

  void Loaded() override;

  bool IsShowHintStored() const;
  bool IsColorStored() const;
  bool IsFontStored() const;

 private:
  friend class TWinControl;
  friend struct TWinControlImpl;
  void FontOnChange(TObject* sender);

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TCursor cursor_ = crDefault;
  TColor color_ = clBtnFace;
  bool parentColor_ = true;
  std::unique_ptr<TFont> font_;
  bool parentFont_ = true;
  bool updatingParentFont_ = false;
  bool clicked_ = false;  // a left press on the control waits for its release
};

// The code a window's hit test gives: in the client area, or in the caption, where a
// press moves the window.
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
using TWindowHitTest = std::function<int(int x, int y)>;

class TWinControl : public TControl {
 public:
  // A plain container window.
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int index) const;
  // The visible, enabled child control at a point of the client area: the topmost
  // windowed one, or else the topmost drawn one; null when none.
  TControl* ControlAtPos(TPoint point, bool allowDisabled = false) const;

  void SetParent(TWinControl* parent) override;

  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int tabOrder) { tabOrder_ = tabOrder; }
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool tabStop);
  virtual bool CanFocus() const;
  bool Focused() const;
  virtual void SetFocus();

  // The window's hit test, which decides for a press on the window or on a drawn
  // control in it; replacing it returns the one before, to be called first and put
  // back later (a window procedure chain).
  TWindowHitTest SetWindowHitTest(TWindowHitTest hitTest);
  int WindowHitTest(int x, int y) const;

  // The platform's key messages: the form's key events first when it previews keys,
  // then the control's; a key left non-zero and not used goes on to Enter and Esc for
  // the form's default and cancel buttons. True when the key was used.
  virtual bool HandleKeyDown(std::uint16_t key, TShiftState shift);
  virtual bool HandleKeyUp(std::uint16_t key, TShiftState shift);
  virtual void HandleEnter() { OnEnter(this); }
  virtual void HandleExit() { OnExit(this); }

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  void Invalidate() override;
  void Repaint() override;
  bool Showing() const override;

  TWinControlImpl& Impl() const { return *impl_; }

  // Paints the window's own area (the drawn child controls come after); the base fills
  // it with Color.
  virtual void PaintWindow(TCanvas& canvas);

 protected:
  // A window of a kind the subclass makes (forms, edits, lists ...).
  TWinControl(TComponent* owner, std::unique_ptr<TWinControlImpl> impl);

  virtual void KeyDown(std::uint16_t& key, TShiftState shift) { OnKeyDown(this, key, shift); }
  virtual void KeyUp(std::uint16_t& key, TShiftState shift) { OnKeyUp(this, key, shift); }

  void BoundsChanged() override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void FontChanged() override;
  void ColorChanged() override;
  void CursorChanged() override;

  // Sorts the windowed children (and theirs) by TabOrder into the focus chain.
  void UpdateTabOrder();

 private:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void AttachWidgetToParent();

  std::unique_ptr<TWinControlImpl> impl_;
  std::vector<TControl*> controls_;  // in z-order, the lowest first
  int tabOrder_ = -1;
  bool tabStop_ = false;
  TWindowHitTest hitTest_;
};

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  ~TGraphicControl() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  void Invalidate() override;
  void Repaint() override;

  // Draws the control; its canvas draws on the parent's window at the control's place.
  virtual void Paint() {}
  TCanvas* Canvas() const { return canvas_.get(); }

 protected:
  void BoundsChanged() override;
  void VisibleChanged() override { Invalidate(); }
  void CursorChanged() override;

 private:
  std::unique_ptr<TCanvas> canvas_;
  TRect painted_;  // where the control was last shown, to be repainted when it moves
};

// "Control '<name>' has no parent window" and the other refusals of forms and controls.
class EInvalidOperation : public Exception {
 public:
  using Exception::Exception;
};

// The part of a hint before the first '|'.
std::string GetShortHint(const std::string& hint);

}  // namespace classlib
