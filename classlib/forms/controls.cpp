/*
 * Keeps the state of controls in plain fields and carries changes over to Qt widgets. A typical
 * setter compares, stores and then calls a virtual ...Changed method, which a windowed control
 * answers by updating its own widget and a drawn one by repainting part of its parent's. Font and
 * colour changes travel down the tree through ParentFontChanged and ParentColorChanged, while
 * Color, ShowHint and screen positions are looked up through the parents. Mouse and key input
 * enters at the Handle... methods and ends in the events. A control's parent_ and its parent's
 * controls_ list must agree, so reparenting goes through SetParent.
 */
#include "classlib/forms/controls.h"

#include <QWidget>
#include <algorithm>

#include "classlib/core/property_table.h"
#include "classlib/forms/application.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

const TEnumInfo& EnumInfo(TFormBorderStyle) {
  // The names stand in the order of the enumerators, bsNone being 0 and bsSizeToolWin 5; a new
  // style must be added at the same place in both lists.
  static const TEnumInfo info{"TFormBorderStyle",
                              {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}};
  return info;
}

const TEnumInfo& EnumInfo(TScrollStyle) {
  static const TEnumInfo info{"TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}};
  return info;
}

std::string GetShortHint(const std::string& hint) {
  // "Save|Saves the file" gives "Save", a hint without a bar comes back whole, and one that starts
  // with a bar gives an empty string.
  std::size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

// ---- TControl ----

const TClassInfo& TControl::StaticClass() {
  // The defaults repeat the initial values of the fields in the header, so the two must change
  // together. Color, Font and ShowHint have a Stored test instead, since whether they count as the
  // control's own depends on the matching Parent... flag.
  static const TClassInfo info = MakeClassInfo<TControl, TComponent>(
      "TControl",
      {Property("Left", &TControl::Left, &TControl::SetLeft).Default(0),
       Property("Top", &TControl::Top, &TControl::SetTop).Default(0),
       Property("Width", &TControl::Width, &TControl::SetWidth),
       Property("Height", &TControl::Height, &TControl::SetHeight),
       Property("Color", &TControl::Color, &TControl::SetColor).Stored(&TControl::IsColorStored).Idents(ColorIdents()),
       Property("Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault).Idents(CursorIdents()),
       Property("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true),
       Property("Font", &TControl::Font).Stored(&TControl::IsFontStored),
       Property("Hint", &TControl::Hint, &TControl::SetHint).Default(""),
       Property("ParentColor", &TControl::ParentColor, &TControl::SetParentColor).Default(true),
       Property("ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true),
       Property("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint).Default(true),
       Property("ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored),
       Property("Visible", &TControl::Visible, &TControl::SetVisible).Default(true),
       Property("OnClick", &TControl::OnClick),
       Property("OnDblClick", &TControl::OnDblClick),
       Property("OnMouseDown", &TControl::OnMouseDown),
       Property("OnMouseMove", &TControl::OnMouseMove),
       Property("OnMouseUp", &TControl::OnMouseUp),
       Property("OnMouseEnter", &TControl::OnMouseEnter),
       Property("OnMouseLeave", &TControl::OnMouseLeave)});
  return info;
}

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
  font_->OnChange = TNotifyEvent::Bind<&TControl::FontOnChange>(this);
}

TControl::~TControl() {
  // Application can already be null when a control is destroyed late. parent_ is null here if the
  // parent was destroyed first, because its destructor clears the link.
  if (Application) Application->ForgetControl(this);
  if (parent_) parent_->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  parent_ = parent;
  if (parent_) {
    // The parent link and the list entry are both in place before the font and colour are taken
    // over, as those steps read the new parent.
    parent_->InsertControl(this);
    ParentFontChanged();
    ParentColorChanged();
    Invalidate();  // a drawn control appears on its new window
  }
}

void TControl::SetParentComponent(TComponent* parent) {
  // A parent that is not a windowed control is ignored, and the control keeps the parent it has.
  if (auto* control = dynamic_cast<TWinControl*>(parent)) SetParent(control);
}

TComponent* TControl::GetParentComponent() const { return parent_; }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  // Negative sizes become 0, so a width of -5 is stored as 0; the position may be negative.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  BoundsChanged();
}

TPoint TControl::ClientToScreen(TPoint point) const {
  // Each level adds its own offset: point (1, 1) in a control at (5, 5) on a top-level window at
  // (100, 100) becomes (106, 106).
  if (!parent_) return {point.X + left_, point.Y + top_};
  return parent_->ClientToScreen({point.X + left_, point.Y + top_});
}

TPoint TControl::ScreenToClient(TPoint point) const {
  TPoint origin = ClientToScreen({0, 0});
  return {point.X - origin.X, point.Y - origin.Y};
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  VisibleChanged();
}

bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  EnabledChanged();
}

void TControl::SetText(const std::string& text) {
  if (text_ == text) return;
  text_ = text;
  TextChanged();
}

void TControl::SetShowHint(bool showHint) {
  showHint_ = showHint;
  parentShowHint_ = false;
}

// The lookup climbs until it meets a control with its own setting or one without a parent, whose
// showHint_ then counts even if its flag is set.
bool TControl::ShowHint() const { return parentShowHint_ && parent_ ? parent_->ShowHint() : showHint_; }

void TControl::SetParentShowHint(bool parentShowHint) {
  if (parentShowHint_ == parentShowHint) return;
  if (!parentShowHint) showHint_ = ShowHint();  // keeps what the parent gave
  parentShowHint_ = parentShowHint;
}

bool TControl::IsShowHintStored() const { return !parentShowHint_; }

void TControl::SetCursor(TCursor cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  CursorChanged();
}

TColor TControl::Color() const { return parentColor_ && parent_ ? parent_->Color() : color_; }

void TControl::SetColor(TColor color) {
  // Compares with the effective colour, not with color_: setting the very colour the parent
  // already gives ends the inheritance without a needless repaint.
  bool changed = color != Color();
  color_ = color;
  parentColor_ = false;
  if (changed) ColorChanged();
}

void TControl::SetParentColor(bool parentColor) {
  if (parentColor_ == parentColor) return;
  // Has to be read before the flag changes, as Color() depends on it. Turning inheritance off
  // freezes the parent's colour into color_, so nothing changes on screen; turning it on notifies
  // only if the parent's colour differs.
  TColor before = Color();
  if (!parentColor) color_ = before;
  parentColor_ = parentColor;
  if (Color() != before) ColorChanged();
}

bool TControl::IsColorStored() const { return !parentColor_; }

void TControl::ParentColorChanged() {
  if (parentColor_) ColorChanged();
}

void TControl::SetParentFont(bool parentFont) {
  if (parentFont_ == parentFont) return;
  parentFont_ = parentFont;
  ParentFontChanged();
}

bool TControl::IsFontStored() const { return !parentFont_; }

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  // Assigning to font_ can come back through FontOnChange, which would take the copy for a font
  // set on the control and clear parentFont_. The flag prevents that, and it is reset on the
  // exception path too, or later real font changes would go unnoticed.
  updatingParentFont_ = true;
  try {
    font_->Assign(parent_->Font());
  } catch (...) {
    updatingParentFont_ = false;
    throw;
  }
  updatingParentFont_ = false;
}

void TControl::FontOnChange(TObject*) {
  // A font set on the control itself is its own from now on.
  if (!updatingParentFont_) parentFont_ = false;
  FontChanged();
}

void TControl::FontChanged() { Invalidate(); }

void TControl::Loaded() { TComponent::Loaded(); }

TCustomForm* TControl::GetParentForm() const {
  // Climbs to the root of the parent chain; the cast gives null when that root is not a form, as
  // for a control not yet placed on one.
  const TControl* control = this;
  while (control->parent_) control = control->parent_;
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(control));
}

void TControl::Invalidate() {}
void TControl::Repaint() {}

void TControl::BringToFront() {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // The end of the list is the top of the z-order. Qt keeps its own stacking of widgets, so a
  // windowed control is raised there as well to match.
  list.push_back(this);
  if (auto* win = dynamic_cast<TWinControl*>(this)) win->impl_->Widget->raise();
  Invalidate();
}

void TControl::HandleMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) clicked_ = true;
  MouseDown(button, shift, x, y);
}

void TControl::HandleDblClick(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) DblClick();
  // clicked_ is not set here, so after press, release and double click the final release gives no
  // second OnClick. OnMouseDown still fires, with ssDouble added to the shift state.
  MouseDown(button, shift + TShiftState{ssDouble}, x, y);
}

void TControl::HandleMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && clicked_) {
    // Cleared before Click so that one press gives at most one click, even when the release falls
    // outside. In a control 80 wide, x = 79 still counts and x = 80 does not. OnClick comes before
    // OnMouseUp.
    clicked_ = false;
    // Released outside the control: no click, as on the platform.
    if (x >= 0 && y >= 0 && x < width_ && y < height_) Click();
  }
  MouseUp(button, shift, x, y);
}

void TControl::HandleMouseMove(TShiftState shift, int x, int y) { MouseMove(shift, x, y); }
void TControl::HandleMouseEnter() { OnMouseEnter(this); }
void TControl::HandleMouseLeave() { OnMouseLeave(this); }
void TControl::Click() { OnClick(this); }
void TControl::DblClick() { OnDblClick(this); }

// ---- TWinControl ----

const TClassInfo& TWinControl::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TWinControl, TControl>(
      "TWinControl", {Property("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1),
                      Property("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop).Default(false),
                      Property("OnEnter", &TWinControl::OnEnter),
                      Property("OnExit", &TWinControl::OnExit),
                      Property("OnKeyDown", &TWinControl::OnKeyDown),
                      Property("OnKeyUp", &TWinControl::OnKeyUp)});
  return info;
}

TWinControlImpl::~TWinControlImpl() {
  if (Widget) {
    // The widget's link to its control is cut before the delete, so the widget does not lead back
    // to a control that is being destroyed.
    SetControlOfWidget(Widget, nullptr);
    delete Widget;
  }
}

void TWinControlImpl::BoundsFromWidget(TControl* control, const QRect& geometry) {
  if (control->left_ == geometry.x() && control->top_ == geometry.y() && control->width_ == geometry.width() &&
      control->height_ == geometry.height())
    return;
  // Written straight into the fields: SetBounds would call BoundsChanged, which sends the geometry
  // back to the widget it came from.
  control->left_ = geometry.x();
  control->top_ = geometry.y();
  control->width_ = geometry.width();
  control->height_ = geometry.height();
}

TWinControl::TWinControl(TComponent* owner)
    : TWinControl(owner, std::make_unique<TWinControlImpl>(new THostWidget<QWidget, true>(this))) {}

TWinControl::TWinControl(TComponent* owner, std::unique_ptr<TWinControlImpl> impl)
    : TControl(owner), impl_(std::move(impl)) {
  // The TControl base is built by now, so Font() is available. The widget stays hidden until
  // AttachWidgetToParent shows it, because a visible widget without a parent would be a window of
  // its own.
  impl_->Mouse.Widget = impl_->Widget;
  impl_->Widget->setFont(ToQFont(*Font()));
  impl_->Widget->hide();
}

TWinControl::~TWinControl() {
  // The children's widgets are theirs: take them out of this one before it goes.
  for (TControl* control : controls_) {
    control->parent_ = nullptr;
    // Qt deletes child widgets along with their parent, and the child's own TWinControlImpl would
    // then delete the same widget again. Clearing parent_ keeps the child's destructor from
    // calling RemoveControl on this object.
    if (auto* win = dynamic_cast<TWinControl*>(control)) win->impl_->Widget->setParent(nullptr);
  }
  controls_.clear();
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount()) RaiseListIndexError(index);
  return controls_[static_cast<std::size_t>(index)];
}

TControl* TWinControl::ControlAtPos(TPoint point, bool allowDisabled) const {
  // The first pass takes windowed children, the second drawn ones, each from the top of the
  // z-order down. A button therefore wins over a drawn label at the same point even if the label
  // comes later in the list, since widgets cover what their parent paints.
  for (int pass = 0; pass < 2; ++pass)
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      TControl* control = *it;
      bool windowed = dynamic_cast<TWinControl*>(control) != nullptr;
      if (windowed != (pass == 0)) continue;
      if (control->Visible() && (allowDisabled || control->Enabled()) && control->BoundsRect().Contains(point))
        return control;
    }
  return nullptr;
}

void TWinControl::InsertControl(TControl* control) { controls_.push_back(control); }

void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  // A captured control that leaves must not stay the target of later mouse events. A drawn control
  // also leaves its picture on this window, hence the repaint; a windowed one takes its widget
  // with it.
  if (impl_->Mouse.Captured == control) impl_->Mouse.Captured = nullptr;
  if (!dynamic_cast<TWinControl*>(control)) Invalidate();
}

void TWinControl::SetParent(TWinControl* parent) {
  TControl::SetParent(parent);
  AttachWidgetToParent();
}

void TWinControl::AttachWidgetToParent() {
  QWidget* widget = impl_->Widget;
  // Changing a widget's parent hides it in Qt, so visibility is set again afterwards, once the
  // geometry is in place. Without a parent it stays hidden.
  widget->setParent(Parent() ? Parent()->impl_->Widget : nullptr);
  widget->setGeometry(Left(), Top(), Width(), Height());
  if (Parent()) widget->setVisible(Visible());
}

void TWinControl::SetTabStop(bool tabStop) {
  tabStop_ = tabStop;
}

bool TWinControl::CanFocus() const {
  // One hidden or disabled ancestor is enough to refuse the focus. TabStop plays no part here.
  for (const TControl* control = this; control; control = control->Parent())
    if (!control->Visible() || !control->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const {
  QWidget* widget = impl_->Widget;
  // Asks for the focus widget of its own window, which Qt remembers while another window is
  // active, so this can be true when the keyboard is elsewhere.
  return widget->window()->focusWidget() == widget;
}

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm();
  // A form that is not showing cannot pass the focus on yet, so the control is recorded as its
  // active control, and the visibility check below, which might throw, is skipped.
  if (form && form != this && !form->Showing()) {
    form->SetActiveControl(this);
    return;
  }
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  impl_->Widget->setFocus(Qt::OtherFocusReason);
}

TWindowHitTest TWinControl::SetWindowHitTest(TWindowHitTest hitTest) {
  TWindowHitTest previous = std::move(hitTest_);
  hitTest_ = std::move(hitTest);
  return previous;
}

int TWinControl::WindowHitTest(int x, int y) const { return hitTest_ ? hitTest_(x, y) : HTCLIENT; }

bool TWinControl::HandleKeyDown(std::uint16_t key, TShiftState shift) {
  TCustomForm* form = GetParentForm();
  if (form && form != this && form->KeyPreview()) {
    // The handlers receive key by reference, and setting it to 0 means it is used up: the control
    // then never sees it. A handler can also replace the key, and the later steps work with the
    // new value.
    form->KeyDown(key, shift);
    if (key == 0) return true;
  }
  KeyDown(key, shift);
  if (key == 0) return true;
  // Reached only if no handler cleared the key, so a control can keep Enter for itself by setting
  // it to 0 in OnKeyDown.
  if (form && (key == VK_RETURN || key == VK_ESCAPE)) return form->DialogKey(key, shift);
  return false;
}

bool TWinControl::HandleKeyUp(std::uint16_t key, TShiftState shift) {
  TCustomForm* form = GetParentForm();
  if (form && form != this && form->KeyPreview()) {
    form->KeyUp(key, shift);
    if (key == 0) return true;
  }
  KeyUp(key, shift);
  return key == 0;
}

void TWinControl::Invalidate() { impl_->Widget->update(); }
void TWinControl::Repaint() { impl_->Widget->repaint(); }

bool TWinControl::Showing() const { return TControl::Showing() && impl_->Widget->isVisible(); }

void TWinControl::PaintWindow(TCanvas& canvas) {
  canvas.Brush()->SetColor(Color());
  canvas.FillRect(Bounds(0, 0, Width(), Height()));
}

void TWinControl::BoundsChanged() {
  // While SyncingBounds is set the widget's geometry is left alone, which stops the two sides from
  // answering each other's changes.
  if (impl_->SyncingBounds) return;
  impl_->Widget->setGeometry(Left(), Top(), Width(), Height());
}

void TWinControl::VisibleChanged() {
  if (Parent()) impl_->Widget->setVisible(Visible());
}

void TWinControl::EnabledChanged() { impl_->Widget->setEnabled(Enabled()); }

void TWinControl::FontChanged() {
  QWidget* widget = impl_->Widget;
  widget->setFont(ToQFont(*Font()));
  QPalette palette = widget->palette();
  // The font's colour goes into three palette roles, because Qt widgets differ in which one they
  // draw their text with; a QFont itself carries no colour.
  palette.setColor(QPalette::WindowText, ToQColor(Font()->Color()));
  palette.setColor(QPalette::Text, ToQColor(Font()->Color()));
  palette.setColor(QPalette::ButtonText, ToQColor(Font()->Color()));
  widget->setPalette(palette);
  // Children that still follow the parent's font copy it now, and windowed ones among them pass it
  // on to their own children in turn.
  for (TControl* control : controls_) control->ParentFontChanged();
  widget->update();
}

void TWinControl::ColorChanged() {
  QWidget* widget = impl_->Widget;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, ToQColor(Color()));
  palette.setColor(QPalette::Window, ToQColor(Color()));
  palette.setColor(QPalette::Button, ToQColor(Color()));
  widget->setPalette(palette);
  // Children keep no copy of an inherited colour; this only tells those that follow it to refresh,
  // level by level.
  for (TControl* control : controls_) control->ParentColorChanged();
  widget->update();
}

void TWinControl::CursorChanged() {
  if (Cursor() == crDefault)
    impl_->Widget->unsetCursor();
  else
    impl_->Widget->setCursor(QtCursorOf(Cursor()));
}

void TWinControl::UpdateTabOrder() {
  std::vector<TWinControl*> children;
  for (TControl* control : controls_)
    if (auto* win = dynamic_cast<TWinControl*>(control)) children.push_back(win);
  std::stable_sort(children.begin(), children.end(), [](TWinControl* a, TWinControl* b) {
    // A negative order sorts last, and the stable sort keeps equal keys in z-order: orders 2, -1,
    // 0, -1 become 0, 2, -1, -1.
    auto key = [](TWinControl* c) { return c->tabOrder_ < 0 ? 1 << 30 : c->tabOrder_; };
    return key(a) < key(b);
  });
  // Qt links two widgets at a time, so the sorted neighbours are joined pair by pair from the
  // front, as each call builds on the one before.
  for (std::size_t i = 1; i < children.size(); ++i)
    QWidget::setTabOrder(children[i - 1]->impl_->Widget, children[i]->impl_->Widget);
  for (TWinControl* child : children) child->UpdateTabOrder();
}

// ---- TGraphicControl ----

const TClassInfo& TGraphicControl::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TGraphicControl, TControl>("TGraphicControl");
  return info;
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), canvas_(std::make_unique<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Invalidate() {
  if (Parent() && Visible())
    Parent()->Impl().Widget->update(QRect(Left(), Top(), Width(), Height()));
}

void TGraphicControl::Repaint() {
  // The rectangle is in the parent's client coordinates, since a drawn control has no widget.
  // Unlike update, which queues the painting, repaint does it before returning.
  if (Parent() && Visible())
    Parent()->Impl().Widget->repaint(QRect(Left(), Top(), Width(), Height()));
}

void TGraphicControl::BoundsChanged() {
  if (Parent()) {
    QWidget* widget = Parent()->Impl().Widget;
    // Both places need painting: moving a 20 by 20 control from x = 10 to x = 50 uncovers the old
    // square and fills the new one. painted_ must keep the old bounds until then, as the fields
    // already hold the new ones.
    widget->update(QRect(painted_.Left, painted_.Top, painted_.Width(), painted_.Height()));
    widget->update(QRect(Left(), Top(), Width(), Height()));
  }
  painted_ = BoundsRect();
}

void TGraphicControl::CursorChanged() {
  // The parent's widget has one cursor for all the drawn controls on it, so it is changed only
  // while the mouse is over this one.
  if (Application && Application->MouseControl() == this && Parent())
    Parent()->Impl().Widget->setCursor(QtCursorOf(Cursor()));
}

}  // namespace classlib
