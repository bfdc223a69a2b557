#pragma once
// The two mapping tables between the class library's field types and the engine's data
// types and subtypes, used by the data sets for their field definitions and by tables
// and query parameters for the descriptors they hand to the engine.
#include <cstdint>

#include "classlib/data/field_type.h"
#include "support/field_types.h"

namespace vellum {

struct TEngineTypePair {
  TEngineFieldType Type = 0;
  TEngineFieldSubType SubType = 0;
};

// The engine type and subtype of a field type; ftUnknown and the types the engine has
// no column for give type 0.
TEngineTypePair FieldTypeToEngineType(classlib::TFieldType type);
// The field type of an engine type, refined by its subtype; ftUnknown for a type the
// data sets cannot show.
classlib::TFieldType EngineTypeToFieldType(TEngineFieldType type, TEngineFieldSubType subType);

}  // namespace vellum
