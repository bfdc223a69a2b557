#pragma once
// Declaring published properties, fields and methods. A class lists its own in its
// class information:
//
//   const TClassInfo& TMyButton::StaticClass() {
//     static const TClassInfo info = MakeClassInfo<TMyButton, TComponent>("TMyButton",
//         {Property("Caption", &TMyButton::Caption, &TMyButton::SetCaption),
//          Property("Count", &TMyButton::count_).Default(0),
//          Property("Kind", &TMyButton::kind_).Default(bkNormal),   // enumeration
//          Property("Options", &TMyButton::options_).Default(TSet<TOption>{}),
//          Property("Font", &TMyButton::Font),                     // owned object
//          Property("Source", &TMyButton::source_, &TMyButton::SetSource),  // component
//          Property("OnClick", &TMyButton::OnClick)});                       // event
//     return info;
//   }
//
// The kind of a property follows from its C++ type: bool, integers, floats,
// std::string, an enumeration E (whose names come from a function `const TEnumInfo&
// EnumInfo(E)` beside it, found by argument-dependent lookup), TSet<E>, a pointer to a
// TComponent class (a reference), a pointer or unique_ptr to another TPersistent class
// (an owned object), and TEvent<...> (an event). Accessors are a data member, a getter
// and a setter, or a data member read directly with a setter. After an entry:
// .Default(v) gives the stored default (none: always written), .Stored(&C::Test) or
// .Stored(false) the stored test, .Idents(names) names for integer values.
//
// A form class adds its component fields and handler methods:
//   MakeClassInfo<TForm1, TForm>("TForm1", {},
//       {PublishedField("Button1", &TForm1::Button1)},
//       {PublishedMethod<&TForm1::Button1Click>("Button1Click")});
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "classlib/core/component.h"
#include "classlib/core/errors.h"
#include "classlib/core/event.h"
#include "classlib/core/property_info.h"
#include "classlib/core/set.h"

namespace classlib {
namespace detail {

template <class T>
struct TSetTraits : std::false_type {};
template <class E>
struct TSetTraits<TSet<E>> : std::true_type {
  using Enum = E;
};

template <class T>
struct TEventTraits : std::false_type {};
template <class... Args>
struct TEventTraits<TEvent<Args...>> : std::true_type {};

template <class T>
struct TPointee {
  using Type = void;
};
template <class T>
struct TPointee<T*> {
  using Type = T;
};
template <class T, class D>
struct TPointee<std::unique_ptr<T, D>> {
  using Type = T;
};

template <class V>
constexpr bool kIsComponent = std::is_base_of_v<TComponent, typename TPointee<V>::Type>;
template <class V>
constexpr bool kIsObject = std::is_base_of_v<TPersistent, typename TPointee<V>::Type> && !kIsComponent<V>;

template <class V>
void Describe(TPropertyInfo& info) {
  if constexpr (std::is_same_v<V, bool>) {
    info.Kind = TPropertyKind::Boolean;
  } else if constexpr (std::is_enum_v<V>) {
    info.Kind = TPropertyKind::Enumeration;
    info.Enum = &EnumInfo(V{});
  } else if constexpr (TSetTraits<V>::value) {
    info.Kind = TPropertyKind::Set;
    info.Enum = &EnumInfo(typename TSetTraits<V>::Enum{});
  } else if constexpr (std::is_integral_v<V>) {
    static_assert(sizeof(V) < 8 || std::is_signed_v<V>, "unsigned 64-bit properties are not supported");
    info.Kind = TPropertyKind::Integer;
    info.Min = static_cast<std::int64_t>(std::numeric_limits<V>::min());
    info.Max = static_cast<std::int64_t>(std::numeric_limits<V>::max());
  } else if constexpr (std::is_floating_point_v<V>) {
    info.Kind = TPropertyKind::Float;
  } else if constexpr (std::is_same_v<V, std::string>) {
    info.Kind = TPropertyKind::String;
  } else if constexpr (TEventTraits<V>::value) {
    info.Kind = TPropertyKind::Event;
    info.Signature = &typeid(V);
  } else if constexpr (kIsComponent<V>) {
    info.Kind = TPropertyKind::Component;
  } else if constexpr (kIsObject<V>) {
    info.Kind = TPropertyKind::Object;
  } else {
    static_assert(sizeof(V) == 0, "this type cannot be a published property");
  }
}

template <class V>
TPropertyValue ToValue(const V& value) {
  if constexpr (std::is_same_v<V, bool>) {
    return std::int64_t{value ? 1 : 0};
  } else if constexpr (std::is_enum_v<V>) {
    return static_cast<std::int64_t>(value);
  } else if constexpr (TSetTraits<V>::value) {
    return static_cast<std::int64_t>(value.Bits());
  } else if constexpr (std::is_integral_v<V>) {
    return static_cast<std::int64_t>(value);
  } else if constexpr (std::is_floating_point_v<V>) {
    return static_cast<double>(value);
  } else if constexpr (std::is_same_v<V, std::string>) {
    return value;
  } else if constexpr (TEventTraits<V>::value) {
    return value.ToMethod();
  } else if constexpr (kIsComponent<V> || kIsObject<V>) {
    if constexpr (std::is_pointer_v<V>)
      return static_cast<TPersistent*>(value);
    else
      return static_cast<TPersistent*>(value.get());
  }
}

inline std::int64_t IntegerOf(const TPropertyValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  RaiseInvalidCast();
}

template <class V>
V FromValue(const TPropertyValue& value) {
  if constexpr (std::is_same_v<V, bool>) {
    return IntegerOf(value) != 0;
  } else if constexpr (std::is_enum_v<V>) {
    return static_cast<V>(IntegerOf(value));
  } else if constexpr (TSetTraits<V>::value) {
    return V::FromBits(static_cast<std::uint64_t>(IntegerOf(value)));
  } else if constexpr (std::is_integral_v<V>) {
    return static_cast<V>(IntegerOf(value));
  } else if constexpr (std::is_floating_point_v<V>) {
    if (const auto* d = std::get_if<double>(&value)) return static_cast<V>(*d);
    return static_cast<V>(IntegerOf(value));
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    RaiseInvalidCast();
  } else if constexpr (TEventTraits<V>::value) {
    V event;
    const auto* method = std::get_if<TMethod>(&value);
    if (!method || !V::FromMethod(*method, event)) RaiseInvalidCast();
    return event;
  } else if constexpr ((kIsComponent<V> || kIsObject<V>) && std::is_pointer_v<V>) {
    // A setter of an owned object takes a copy of the object given.
    const auto* object = std::get_if<TPersistent*>(&value);
    if (!object) RaiseInvalidCast();
    return As<typename TPointee<V>::Type>(*object);
  } else {
    static_assert(sizeof(V) == 0, "this type cannot be set through a property table");
  }
}

template <class T>
using TPlain = std::remove_cvref_t<T>;

}  // namespace detail

// A property under construction; converts to TPropertyInfo in a class's table.
struct TPropertyBuilder : TPropertyInfo {
  // The stored default, in the property's own type.
  template <class T>
  TPropertyBuilder& Default(const T& value) {
    StoredDefault = detail::ToValue(detail::TPlain<T>(value));
    if (Kind == TPropertyKind::Float)
      if (const auto* i = std::get_if<std::int64_t>(&*StoredDefault)) StoredDefault = static_cast<double>(*i);
    return *this;
  }
  TPropertyBuilder& Default(const char* value) { return Default(std::string(value)); }
  // The "stored" test, a const member function of the class.
  template <class C>
  TPropertyBuilder& Stored(bool (C::*test)() const) {
    StoredTest = [test](const TPersistent& instance) { return (static_cast<const C&>(instance).*test)(); };
    return *this;
  }
  // Never stored: read from form files but not written.
  TPropertyBuilder& Stored(bool stored) {
    StoredTest = [stored](const TPersistent&) { return stored; };
    return *this;
  }
  // Names for integer values (colours, cursors): read and written instead of the
  // number where one fits.
  TPropertyBuilder& Idents(const TIntegerIdents& idents) {
    IntegerIdents = &idents;
    return *this;
  }
};

// A data member, read and written directly (an owned object is only read).
template <class C, class V>
TPropertyBuilder Property(std::string name, V C::*field) {
  TPropertyBuilder info;
  info.Name = std::move(name);
  detail::Describe<V>(info);
  info.Get = [field](const TPersistent& p) { return detail::ToValue(static_cast<const C&>(p).*field); };
  if constexpr (!detail::kIsObject<V>)
    info.Set = [field](TPersistent& p, const TPropertyValue& v) { static_cast<C&>(p).*field = detail::FromValue<V>(v); };
  return info;
}

// A getter and a setter.
template <class C, class G, class S, class D>
TPropertyBuilder Property(std::string name, G (C::*get)() const, void (D::*set)(S)) {
  using V = detail::TPlain<G>;
  static_assert(std::is_same_v<V, detail::TPlain<S>>, "getter and setter take different types");
  static_assert(std::is_base_of_v<D, C>, "the setter belongs to another class");
  TPropertyBuilder info;
  info.Name = std::move(name);
  detail::Describe<V>(info);
  info.Get = [get](const TPersistent& p) { return detail::ToValue<V>((static_cast<const C&>(p).*get)()); };
  info.Set = [set](TPersistent& p, const TPropertyValue& v) { (static_cast<C&>(p).*set)(detail::FromValue<V>(v)); };
  return info;
}

// A data member read directly, written through a setter.
template <class C, class V, class S, class D>
TPropertyBuilder Property(std::string name, V C::*field, void (D::*set)(S)) {
  static_assert(std::is_same_v<V, detail::TPlain<S>>, "field and setter take different types");
  static_assert(std::is_base_of_v<D, C>, "the setter belongs to another class");
  TPropertyBuilder info;
  info.Name = std::move(name);
  detail::Describe<V>(info);
  info.Get = [field](const TPersistent& p) { return detail::ToValue(static_cast<const C&>(p).*field); };
  info.Set = [set](TPersistent& p, const TPropertyValue& v) { (static_cast<C&>(p).*set)(detail::FromValue<V>(v)); };
  return info;
}

// A getter alone: an owned object, read and written in place.
template <class C, class G>
TPropertyBuilder Property(std::string name, G (C::*get)() const) {
  using V = detail::TPlain<G>;
  static_assert(detail::kIsObject<V>, "a property without a setter must be an owned object");
  TPropertyBuilder info;
  info.Name = std::move(name);
  detail::Describe<V>(info);
  info.Get = [get](const TPersistent& p) { return detail::ToValue<V>((static_cast<const C&>(p).*get)()); };
  return info;
}

// A published field of a form: PublishedField("Button1", &TForm1::Button1).
template <class C, class T>
TFieldInfo PublishedField(std::string name, T* C::*field) {
  static_assert(std::is_base_of_v<TComponent, T>, "published fields hold components");
  return TFieldInfo{std::move(name), [field](TObject& instance, TComponent* component) {
                      static_cast<C&>(instance).*field = As<T>(component);
                    }};
}

}  // namespace classlib
