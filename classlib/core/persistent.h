#pragma once
// Objects with published properties that can be assigned and stored in form files.
#include <string>

#include "classlib/core/object.h"

namespace classlib {

class TFiler;

class TPersistent : public TObject {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  // Copies source into this object: source's AssignTo decides; a pair that neither
  // side knows raises EConvertError "Cannot assign a <source> to a <this>" (a null
  // source names "nil").
  virtual void Assign(const TPersistent* source);

  // Properties of the class's own making beside the published ones (a string list's
  // Strings, a parameter stream's Data): declared to the filer on every read and write.
  virtual void DefineProperties(TFiler& filer) {}

  // The object this one belongs to (its component, its collection), for name paths.
  virtual TPersistent* GetOwner() const { return nullptr; }
  // The owner's name path and this object's place in it, for messages.
  virtual std::string GetNamePath() const;

 protected:
  // The other direction of Assign: copies this object into dest, or raises the same
  // error as Assign.
  virtual void AssignTo(TPersistent* dest) const;
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

}  // namespace classlib
