#pragma once
// The classes that form files may name: the reader creates the components of a form
// file through this registry. Names are compared without regard to case.
#include <initializer_list>
#include <string_view>

#include "classlib/core/class_info.h"

namespace classlib {

// Registering a class again does nothing; another class of the same name raises
// EFilerError "A class named <name> already exists".
void RegisterClass(const TClassInfo& info);
void RegisterClasses(std::initializer_list<const TClassInfo*> classes);
void UnRegisterClass(const TClassInfo& info);

// The registered class of that name, or null.
const TClassInfo* FindClass(std::string_view name);
// The same, or EClassNotFound "Class <name> not found".
const TClassInfo& GetClass(std::string_view name);

}  // namespace classlib
