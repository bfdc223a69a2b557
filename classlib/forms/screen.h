#pragma once
// The screen: its size, the forms that exist, the cursor shown over the whole screen,
// and the table of cursors by number, into which a program loads cursors of its
// resources (Screen->SetCursors(crUpArrow, LoadCursor("HANDPNT"))).
#include <map>
#include <string>
#include <vector>

#include "classlib/core/component.h"
#include "classlib/forms/cursors.h"

namespace classlib {

class TCustomForm;

class TScreen : public TComponent {
 public:
  explicit TScreen(TComponent* owner);
  ~TScreen() override;

  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // crDefault lets each control show its own cursor; anything else covers them all
  // (the hour glass while a query runs). Goes through the forms services.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  // The loaded cursor of a number (0: the number's standard shape).
  HCURSOR Cursors(int index) const;
  void SetCursors(int index, HCURSOR cursor);

  int Width() const;
  int Height() const;

  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int index) const { return forms_.at(static_cast<std::size_t>(index)); }
  // The form whose window is active, or null.
  TCustomForm* ActiveForm() const;

 private:
  friend class TCustomForm;
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);

  TCursor cursor_ = crDefault;
  std::map<int, HCURSOR> cursors_;
  std::vector<TCustomForm*> forms_;
};

// Made with the application (InitApplication); null before and after.
extern TScreen* Screen;

// A cursor resource: a picture of the resources with its hot spot, under a name.
void RegisterCursorResource(const std::string& name, const std::string& pictureResource, int hotX, int hotY);
// The cursor of a registered resource name; 0 when there is none or its picture
// cannot be read.
HCURSOR LoadCursor(const std::string& name);

}  // namespace classlib
