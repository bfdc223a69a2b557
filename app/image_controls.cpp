/*
 * Puts three image control classes in the class registry, which has to happen before forms naming
 * them load.
 */
#include "app/image_controls.h"

#include "app/klapka.h"
#include "app/prepinac.h"
#include "app/presunovac.h"
#include "classlib/core/class_registry.h"

namespace kordal {

void RegisterImageControls() {
  classlib::RegisterClasses({&TPrepinac::StaticClass(), &TKlapka::StaticClass(), &TPresunovac::StaticClass()});
}

}  // namespace kordal
