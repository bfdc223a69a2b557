#pragma once
// The field class for each field type that has one, and the registration of the field
// classes for form files.
#include "classlib/data/field_type.h"

namespace classlib {

class TComponent;
class TField;

// A new field of the type's class (its BLOB type or subtype set), owned by owner; null
// for a type without a field class.
TField* CreateFieldOfType(TFieldType type, TComponent* owner);

}  // namespace classlib
