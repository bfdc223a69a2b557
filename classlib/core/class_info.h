#pragma once
// Class information: what the class library knows of a class at run time. Each class
// that form files create, or that has published properties, published component fields
// or published handler methods, keeps one TClassInfo (made with MakeClassInfo, object.h)
// and returns it from ClassType(). The tables of a class extend those of its parent.
#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "classlib/core/event.h"
#include "classlib/core/property_info.h"

namespace classlib {

class TObject;
class TComponent;

// A published field of a form: the form reader stores the component of that name in
// it, and the field is cleared when the component goes.
struct TFieldInfo {
  std::string Name;
  // Stores the component (or null); raises EInvalidCast for a component of the wrong
  // class.
  std::function<void(TObject& instance, TComponent* component)> Set;
};

// A published handler method, by which form files bind events.
struct TMethodInfo {
  std::string Name;
  void (*Code)() = nullptr;
  const std::type_info* Signature = nullptr;
};

struct TClassInfo {
  std::string Name;
  const TClassInfo* Parent = nullptr;
  std::vector<TPropertyInfo> Properties;  // this class's own, in declared order
  std::vector<TFieldInfo> Fields;
  std::vector<TMethodInfo> Methods;
  // Creates an instance for an owner (a component's owner, a collection item's
  // collection); null for classes that cannot be created by name.
  TObject* (*Construct)(TObject* owner) = nullptr;

  bool InheritsFrom(const TClassInfo& other) const;
  // Names are compared without regard to case; a subclass's entry hides its parent's.
  const TPropertyInfo* FindProperty(std::string_view name) const;
  const TFieldInfo* FindField(std::string_view name) const;
  const TMethodInfo* FindMethod(std::string_view name) const;
  // The name of the method with this code, or null.
  const TMethodInfo* FindMethodByCode(void (*code)()) const;
  // Every property, the root class's first, each name once (a subclass's entry
  // replaces its parent's in the parent's place).
  std::vector<const TPropertyInfo*> AllProperties() const;
};

// A handler method for a method table: PublishedMethod<&TForm1::Button1Click>("Button1Click").
template <auto Method, class... Args, class C>
TMethodInfo MakeMethodInfo(std::string name, void (C::*)(Args...)) {
  return TMethodInfo{std::move(name), reinterpret_cast<void (*)()>(&TEvent<Args...>::template Thunk<Method>),
                     &typeid(TEvent<Args...>)};
}
template <auto Method>
TMethodInfo PublishedMethod(std::string name) {
  return MakeMethodInfo<Method>(std::move(name), Method);
}

}  // namespace classlib
