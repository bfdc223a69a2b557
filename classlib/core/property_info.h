#pragma once
// One published property of a class: what the form reader and writer know of it. A
// class declares its properties once, in its class information (class_info.h), with
// the builders of property_table.h; subclasses add to the tables of their parents.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <variant>
#include <vector>

#include "classlib/core/event.h"

namespace classlib {

class TPersistent;

enum class TPropertyKind {
  Integer,      // signed or unsigned integers up to 64 bits, within Min and Max
  Boolean,      // False / True
  Enumeration,  // an identifier of Enum
  Set,          // [identifiers of Enum]
  Float,        // floats and date-times
  String,       // texts in the ANSI code page
  Object,       // an owned persistent object (font, picture, string list, collection),
                // read and written in place through its own properties
  Component,    // a reference to a component, resolved by name after reading
  Event,        // a method of the form, bound by name
};

// The names of an enumeration's values, by ordinal.
struct TEnumInfo {
  std::string Name;
  std::vector<std::string> Names;

  // The ordinal of a name (compared without regard to case), or -1.
  int IndexOf(std::string_view name) const;
};

// Names of integer values, such as colour constants: {"clWhite", 0xFFFFFF}.
struct TIntegerIdent {
  std::string Name;
  std::int64_t Value;
};
using TIntegerIdents = std::vector<TIntegerIdent>;

// A property's value as the tables pass it: integers, booleans, enumeration ordinals
// and set bits as int64; floats; texts; objects and component references; methods.
using TPropertyValue = std::variant<std::monostate, std::int64_t, double, std::string, TPersistent*, TMethod>;

struct TPropertyInfo {
  std::string Name;
  TPropertyKind Kind = TPropertyKind::Integer;
  const TEnumInfo* Enum = nullptr;  // Enumeration and Set
  std::int64_t Min = 0;             // Integer: the range of the C++ type
  std::int64_t Max = 0;
  const std::type_info* Signature = nullptr;  // Event: the TEvent type
  const TIntegerIdents* IntegerIdents = nullptr;  // Integer: names for some values

  std::function<TPropertyValue(const TPersistent&)> Get;
  // Empty for an owned object, which is read in place; raises for a value the
  // property refuses (a component of the wrong class, an event of another signature).
  std::function<void(TPersistent&, const TPropertyValue&)> Set;

  // The stored default: a value equal to it is not written. None: always written
  // (events and objects are written when assigned or when they hold anything).
  std::optional<TPropertyValue> StoredDefault;
  // The "stored" test: false leaves the property out whatever its value.
  std::function<bool(const TPersistent&)> StoredTest;

  bool IsStored(const TPersistent& instance) const { return !StoredTest || StoredTest(instance); }
  // The value equals the stored default.
  bool IsDefault(const TPropertyValue& value) const { return StoredDefault && *StoredDefault == value; }
};

}  // namespace classlib
