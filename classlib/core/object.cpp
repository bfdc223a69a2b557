/*
 * Gives the root class information that carries only a name, and deletes objects after their
 * BeforeDestruction.
 */
#include "classlib/core/object.h"

namespace classlib {

const TClassInfo& TObject::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo root;
    root.Name = "TObject";
    return root;
  }();
  return info;
}

void TObject::Free() {
  BeforeDestruction();
  delete this;
}

}  // namespace classlib
