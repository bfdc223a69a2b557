#pragma once
// Method pointers: an event is an object and one of its member functions, callable,
// comparable, and unassigned (nil) until set. Form files bind events by name to the
// handler methods a form class publishes in its method table (class_info.h), so an
// event read from a form and one bound in code to the same method compare equal.
#include <typeinfo>
#include <utility>

namespace classlib {

class TObject;

// An event without its signature: what the property tables and form files pass around.
// Signature is the type of the TEvent the code belongs to, so that a method is only
// ever called through the signature it was made for.
struct TMethod {
  TObject* Data = nullptr;
  void (*Code)() = nullptr;
  const std::type_info* Signature = nullptr;

  bool Assigned() const { return Code != nullptr; }
  bool operator==(const TMethod& other) const { return Data == other.Data && Code == other.Code; }
};

namespace detail {
template <class M>
struct TMemberFunction;
template <class C, class... Args>
struct TMemberFunction<void (C::*)(Args...)> {
  using Class = C;
};
}  // namespace detail

template <class... Args>
class TEvent {
 public:
  using TCode = void (*)(TObject* self, Args... args);

  TEvent() = default;
  TEvent(std::nullptr_t) {}

  // The event that calls Method (a member function of a TObject class taking Args) on
  // object: TNotifyEvent::Bind<&TForm1::Button1Click>(form).
  template <auto Method>
  static TEvent Bind(typename detail::TMemberFunction<decltype(Method)>::Class* object) {
    TEvent event;
    event.object_ = object;
    event.code_ = &Thunk<Method>;
    return event;
  }

  // The code that Bind stores for Method; method tables keep it to bind by name.
  template <auto Method>
  static void Thunk(TObject* self, Args... args) {
    using C = typename detail::TMemberFunction<decltype(Method)>::Class;
    (static_cast<C*>(self)->*Method)(std::forward<Args>(args)...);
  }

  bool Assigned() const { return code_ != nullptr; }
  explicit operator bool() const { return Assigned(); }
  TObject* Object() const { return object_; }

  // Calls the method; an unassigned event does nothing.
  void operator()(Args... args) const {
    if (code_) code_(object_, std::forward<Args>(args)...);
  }

  bool operator==(const TEvent& other) const { return object_ == other.object_ && code_ == other.code_; }
  bool operator==(std::nullptr_t) const { return code_ == nullptr; }

  TMethod ToMethod() const {
    return TMethod{object_, reinterpret_cast<void (*)()>(code_), code_ ? &typeid(TEvent) : nullptr};
  }
  // The event of a method made for this signature; false (and no change) for a method
  // of another signature. An unassigned method gives an unassigned event.
  static bool FromMethod(const TMethod& method, TEvent& event) {
    if (!method.Code) {
      event = TEvent();
      return true;
    }
    if (!method.Signature || *method.Signature != typeid(TEvent)) return false;
    event.object_ = method.Data;
    event.code_ = reinterpret_cast<TCode>(method.Code);
    return true;
  }

 private:
  TObject* object_ = nullptr;
  TCode code_ = nullptr;
};

// The plain event: Sender only.
using TNotifyEvent = TEvent<TObject*>;

}  // namespace classlib
