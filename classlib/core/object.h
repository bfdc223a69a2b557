#pragma once
// The root class: run-time class information, and the construction and destruction
// steps that C++ constructors and destructors cannot take themselves. Objects of the
// class library are made with Create<T>(...), which runs AfterConstruction once the
// object is whole, and freed with Free(), which runs BeforeDestruction while it still is.
//
// Every class with a name of its own (one that form files create, or that has
// published properties) declares
//   static const TClassInfo& StaticClass();
//   const TClassInfo& ClassType() const override { return StaticClass(); }
// and defines StaticClass with MakeClassInfo (below) and the builders of
// property_table.h.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "classlib/core/class_info.h"
#include "classlib/core/errors.h"

namespace classlib {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }
  const std::string& ClassName() const { return ClassType().Name; }
  bool InheritsFrom(const TClassInfo& other) const { return ClassType().InheritsFrom(other); }

  // Runs after the constructors of every class of the object (Create calls it).
  virtual void AfterConstruction() {}
  // Runs before the destructors (Free calls it).
  virtual void BeforeDestruction() {}

  // BeforeDestruction, then delete (FreeAndNil takes null pointers).
  void Free();
};

// Makes an object and runs its AfterConstruction; an exception there frees the object.
template <class T, class... Args>
T* Create(Args&&... args) {
  T* object = new T(std::forward<Args>(args)...);
  try {
    object->AfterConstruction();
  } catch (...) {
    object->Free();
    throw;
  }
  return object;
}

template <class T>
void FreeAndNil(T*& object) {
  T* doomed = object;
  object = nullptr;
  if (doomed) doomed->Free();
}

// The object as T, or EInvalidCast ("Invalid class typecast"); null stays null.
template <class T, class From>
T* As(From* object) {
  if (!object) return nullptr;
  T* result = dynamic_cast<T*>(object);
  if (!result) RaiseInvalidCast();
  return result;
}

// For unique_ptr: frees through Free.
struct TObjectDeleter {
  void operator()(TObject* object) const {
    if (object) object->Free();
  }
};
template <class T>
using TOwned = std::unique_ptr<T, TObjectDeleter>;

// The class information of C with Parent as its parent class. A class that can be
// created by name has a constructor taking its owner type (C::TOwnerType*: TComponent
// for components, TCollection for collection items) and is not abstract.
template <class C, class Parent>
TClassInfo MakeClassInfo(std::string name, std::vector<TPropertyInfo> properties = {},
                         std::vector<TFieldInfo> fields = {}, std::vector<TMethodInfo> methods = {}) {
  static_assert(std::is_base_of_v<Parent, C>, "the parent class must be a base of the class");
  TClassInfo info;
  info.Name = std::move(name);
  info.Parent = &Parent::StaticClass();
  info.Properties = std::move(properties);
  info.Fields = std::move(fields);
  info.Methods = std::move(methods);
  if constexpr (requires { typename C::TOwnerType; }) {
    using TOwner = typename C::TOwnerType;
    if constexpr (!std::is_abstract_v<C> && std::is_constructible_v<C, TOwner*>) {
      info.Construct = [](TObject* owner) -> TObject* {
        TOwner* typed = As<TOwner>(owner);
        return Create<C>(typed);
      };
    }
  }
  return info;
}

}  // namespace classlib
