/*
 * Keeps the list of forms and turns cursor numbers into Qt cursors. A cursor passes through three
 * tables: RegisterCursorResource ties a name to a picture, LoadCursor decodes that picture and
 * returns a handle, and SetCursors puts the handle under a number, where QtCursorOf finds it. The
 * name must therefore be registered before it is loaded. Names and loaded cursors are shared by
 * the whole process, while the table by number belongs to the screen object.
 */
#include "classlib/forms/screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <algorithm>

#include "classlib/core/property_table.h"
#include "classlib/forms/forms.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/resources.h"
#include "classlib/forms/services.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

TScreen* Screen = nullptr;

namespace {

struct TCursorResource {
  std::string Picture;
  int HotX = 0;
  int HotY = 0;
};

// A static inside a function is made at its first use, so registrations may run even while other
// globals are still being initialized.
std::map<std::string, TCursorResource>& CursorResources() {
  static std::map<std::string, TCursorResource> resources;
  return resources;
}

// Loaded cursors by handle (from 1).
std::vector<QCursor>& LoadedCursors() {
  // A handle is a position plus one, so entries are only appended; removing one would make later
  // handles name other cursors.
  static std::vector<QCursor> cursors;
  return cursors;
}

// Numbers without a case, crDefault among them, get the arrow.
Qt::CursorShape StandardShape(TCursor cursor) {
  switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass: return Qt::WaitCursor;
    case crDrag: return Qt::DragCopyCursor;
    case crNoDrop: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crMultiDrag: return Qt::DragCopyCursor;
    case crSQLWait: return Qt::WaitCursor;
    case crNo: return Qt::ForbiddenCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

}  // namespace

QCursor QtCursorOf(TCursor cursor) {
  if (Screen) {
    HCURSOR handle = Screen->Cursors(cursor);
    // With two cursors loaded, handles 1 and 2 pick entries 0 and 1; 0 or 3 falls through to the
    // standard shape.
    if (handle > 0 && static_cast<std::size_t>(handle) <= LoadedCursors().size())
      return LoadedCursors()[static_cast<std::size_t>(handle - 1)];
  }
  return QCursor(StandardShape(cursor));
}

void RegisterCursorResource(const std::string& name, const std::string& pictureResource, int hotX, int hotY) {
  // Registering a name again replaces its entry, but cursors already loaded from it keep their
  // picture.
  CursorResources()[name] = TCursorResource{pictureResource, hotX, hotY};
}

// Each successful call adds a cursor, so loading one name twice gives two handles. Nothing is
// added on the paths that return 0.
HCURSOR LoadCursor(const std::string& name) {
  auto found = CursorResources().find(name);
  if (found == CursorResources().end() || !ResourceExists(found->second.Picture)) return 0;
  std::string bytes = FindResourceBytes(found->second.Picture);
  QPixmap pixmap;
  if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()))) return 0;
  LoadedCursors().emplace_back(pixmap, found->second.HotX, found->second.HotY);
  return static_cast<HCURSOR>(LoadedCursors().size());
}

const TClassInfo& TScreen::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TScreen, TComponent>("TScreen");
  return info;
}

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}
TScreen::~TScreen() {
  // Only the screen that the global points to clears it; destroying another one leaves it alone.
  if (Screen == this) Screen = nullptr;
}

void TScreen::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  FormsServices().SetScreenCursor(cursor);
}

HCURSOR TScreen::Cursors(int index) const {
  auto found = cursors_.find(index);
  return found == cursors_.end() ? 0 : found->second;
}

void TScreen::SetCursors(int index, HCURSOR cursor) {
  // Handle 0 is not stored: without an entry, Cursors returns 0 and the number has its standard
  // shape again.
  if (cursor == 0)
    cursors_.erase(index);
  else
    cursors_[index] = cursor;
  // Controls showing that number take the new shape.
  for (TCustomForm* form : forms_) form->CursorTableChanged();
}

int TScreen::Width() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().width() : 0;
}

int TScreen::Height() const {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

// An active window that belongs to no listed form, such as a message box, gives null.
TCustomForm* TScreen::ActiveForm() const {
  QWidget* active = QApplication::activeWindow();
  for (TCustomForm* form : forms_)
    if (form->Impl().Widget == active) return form;
  return nullptr;
}

void TScreen::AddForm(TCustomForm* form) { forms_.push_back(form); }
// The list does not own the forms: this drops the pointer alone, keeps the order of the others and
// does nothing for a form that is not listed.
void TScreen::RemoveForm(TCustomForm* form) { forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end()); }

}  // namespace classlib
