/*
 * Searches the published tables of a class by walking the Parent links from the class towards its
 * root. The four Find methods share one template and differ only in table and test. AllProperties
 * walks the chain the other way, so that parents come first.
 */
#include "classlib/core/class_info.h"

#include "classlib/core/string_utils.h"

namespace classlib {

int TEnumInfo::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < Names.size(); ++i)
    if (SameText(Names[i], name)) return static_cast<int>(i);
  return -1;
}

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
  // Classes are compared by the address of their information, not by name; a class inherits from
  // itself.
  for (const TClassInfo* c = this; c; c = c->Parent)
    if (c == &other) return true;
  return false;
}

namespace {

// The first entry of a table that passes the test, the class's own before its parents'.
template <class T, class Test>
const T* FindInTables(const TClassInfo* info, std::vector<T> TClassInfo::*table, Test test) {
  // The result points into the table's vector, so adding entries to that table later can leave it
  // dangling.
  for (const TClassInfo* c = info; c; c = c->Parent)
    for (const T& entry : c->*table)
      if (test(entry)) return &entry;
  return nullptr;
}

}  // namespace

const TPropertyInfo* TClassInfo::FindProperty(std::string_view name) const {
  return FindInTables(this, &TClassInfo::Properties, [&](const TPropertyInfo& p) { return SameText(p.Name, name); });
}

const TFieldInfo* TClassInfo::FindField(std::string_view name) const {
  return FindInTables(this, &TClassInfo::Fields, [&](const TFieldInfo& f) { return SameText(f.Name, name); });
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  return FindInTables(this, &TClassInfo::Methods, [&](const TMethodInfo& m) { return SameText(m.Name, name); });
}

const TMethodInfo* TClassInfo::FindMethodByCode(void (*code)()) const {
  return FindInTables(this, &TClassInfo::Methods, [&](const TMethodInfo& m) { return m.Code == code; });
}

std::vector<const TPropertyInfo*> TClassInfo::AllProperties() const {
  std::vector<const TClassInfo*> chain;
  for (const TClassInfo* c = this; c; c = c->Parent) chain.push_back(c);
  std::vector<const TPropertyInfo*> all;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    for (const TPropertyInfo& p : (*it)->Properties) {
      bool replaced = false;
      // If the parent has Left and Tag and the subclass Tag and Color, the result is the parent's
      // Left, the subclass's Tag, then Color.
      for (const TPropertyInfo*& q : all) {
        if (SameText(q->Name, p.Name)) {
          q = &p;
          replaced = true;
          break;
        }
      }
      if (!replaced) all.push_back(&p);
    }
  }
  return all;
}

}  // namespace classlib
