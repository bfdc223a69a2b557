/*
 * Passes the class descriptions of session, database and query to the registry in one call, each
 * obtained through its own StaticClass.
 */
#include "components/component_classes.h"

#include "classlib/core/class_registry.h"
#include "components/vellum_database.h"
#include "components/vellum_query.h"
#include "components/vellum_session.h"

namespace vellum {

void RegisterVellumComponents() {
  classlib::RegisterClasses({&TVellumSession::StaticClass(), &TVellumDatabase::StaticClass(),
                             &TVellumQuery::StaticClass()});
}

}  // namespace vellum
