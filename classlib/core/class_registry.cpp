/*
 * Keeps a process-wide list of class information, searched by name without regard to case. Every
 * access to the list takes its lock, and GetClass goes through FindClass, turning a null result
 * into an exception. The list stores pointers only, so registered information must outlive its
 * registration.
 */
#include "classlib/core/class_registry.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "classlib/core/errors.h"
#include "classlib/core/string_utils.h"

namespace classlib {
namespace {

struct TRegistry {
  std::mutex Lock;
  std::vector<const TClassInfo*> Classes;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

// The caller must hold the lock, which is not recursive; RegisterClass therefore searches here and
// not through FindClass.
const TClassInfo* FindLocked(TRegistry& registry, std::string_view name) {
  for (const TClassInfo* info : registry.Classes)
    if (SameText(info->Name, name)) return info;
  return nullptr;
}

}  // namespace

void RegisterClass(const TClassInfo& info) {
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  const TClassInfo* existing = FindLocked(registry, info.Name);
  // Registering the same information again does nothing; only a different one with an equal name
  // is an error.
  if (existing == &info) return;
  if (existing) throw EFilerError("A class named " + info.Name + " already exists");
  registry.Classes.push_back(&info);
}

void RegisterClasses(std::initializer_list<const TClassInfo*> classes) {
  // Each class is locked and added separately, so those before a failing one stay registered.
  for (const TClassInfo* info : classes) RegisterClass(*info);
}

void UnRegisterClass(const TClassInfo& info) {
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  registry.Classes.erase(std::remove(registry.Classes.begin(), registry.Classes.end(), &info),
                         registry.Classes.end());
}

const TClassInfo* FindClass(std::string_view name) {
  TRegistry& registry = Registry();
  std::lock_guard<std::mutex> guard(registry.Lock);
  return FindLocked(registry, name);
}

const TClassInfo& GetClass(std::string_view name) {
  if (const TClassInfo* info = FindClass(name)) return *info;
  throw EClassNotFound("Class " + std::string(name) + " not found");
}

}  // namespace classlib
