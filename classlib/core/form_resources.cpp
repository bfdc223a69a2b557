/*
 * Keeps form texts in one process-wide map keyed by class name and feeds them to ReadForm.
 * Registration, lookup and reading share that map and hold its mutex while they touch it. Reading
 * first collects texts from the class upwards, then applies them in the opposite order.
 */
#include "classlib/core/form_resources.h"

#include <map>
#include <mutex>
#include <vector>

#include "classlib/core/component.h"
#include "classlib/core/form_reader.h"
#include "classlib/core/string_utils.h"

namespace classlib {
namespace {

struct TFormResource {
  std::string Text;
  std::string FileName;
};

// Makes TFORM1 and tform1 the same key, for registration and lookup alike.
struct TNoCase {
  bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

struct TResources {
  std::mutex Lock;
  std::map<std::string, TFormResource, TNoCase> ByClass;
};

TResources& Resources() {
  static TResources resources;
  return resources;
}

}  // namespace

void RegisterFormResource(const std::string& className, std::string text, const std::string& fileName) {
  TResources& resources = Resources();
  std::lock_guard<std::mutex> guard(resources.Lock);
  resources.ByClass[className] = TFormResource{std::move(text), fileName};
}

const std::string* FindFormResource(std::string_view className) {
  TResources& resources = Resources();
  std::lock_guard<std::mutex> guard(resources.Lock);
  auto it = resources.ByClass.find(std::string(className));
  // Entries are never removed, only replaced: the text stays where it is until then.
  return it == resources.ByClass.end() ? nullptr : &it->second.Text;
}

bool ReadFormResources(TComponent& root) {
  // Holds copies, so ReadForm runs without the lock: a component it creates may call this function
  // again, and std::mutex cannot be locked twice by one thread.
  std::vector<TFormResource> chain;
  {
    TResources& resources = Resources();
    std::lock_guard<std::mutex> guard(resources.Lock);
    for (const TClassInfo* info = &root.ClassType(); info; info = info->Parent) {
      auto it = resources.ByClass.find(info->Name);
      if (it != resources.ByClass.end()) chain.push_back(it->second);
    }
  }
  // With TForm2 derived from TForm1, chain holds TForm2, TForm1; walking it backwards reads TForm1
  // first.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ReadForm(root, it->Text, it->FileName);
  return !chain.empty();
}

}  // namespace classlib
