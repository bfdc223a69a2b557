#pragma once
// The class library's string list: texts with objects, kept in order of insertion or
// sorted, with duplicates ignored, accepted or refused in a sorted list, and change
// notifications: OnChanging before and OnChange after each change, once per update.
#include <functional>
#include <string>
#include <vector>

#include "classlib/core/event.h"
#include "classlib/core/strings.h"
#include "classlib/core/thread_list.h"

namespace classlib {

class TStringList : public TStrings {
 public:
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  // A sorted list refuses Put and Insert: EStringListError "Operation not allowed on
  // sorted list".
  void Put(int index, const std::string& text) override;
  TObject* GetObject(int index) const override;
  void PutObject(int index, TObject* object) override;
  void Insert(int index, const std::string& text) override;
  void InsertObject(int index, const std::string& text, TObject* object) override;
  void Delete(int index) override;
  void Clear() override;
  // A sorted list puts the text in its place; a duplicate gives the existing text's
  // index (dupIgnore), is added (dupAccept) or raises EStringListError "String list
  // does not allow duplicates" (dupError).
  int Add(const std::string& text) override;
  int AddObject(const std::string& text, TObject* object) override;
  void Exchange(int index1, int index2) override;
  // Refused in a sorted list before anything moves.
  void Move(int currentIndex, int newIndex) override;
  int IndexOf(std::string_view text) const override;

  // In a sorted list: whether text is there, and the index of its first occurrence or
  // of the place where it would go.
  bool Find(std::string_view text, int& index) const;
  virtual void Sort();
  // Sorts with compare (list, index1, index2); Sorted stays as it is.
  void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  bool CaseSensitive() const { return caseSensitive_; }
  // A sorted list is sorted again under the new rule.
  void SetCaseSensitive(bool caseSensitive);

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  void SetUpdateState(bool updating) override;
  int CompareStrings(std::string_view a, std::string_view b) const override;
  virtual void Changing();
  virtual void Changed();

 private:
  struct TItem {
    std::string Text;
    TObject* Object = nullptr;
  };
  std::size_t Checked(int index) const;
  void InsertItem(int index, const std::string& text, TObject* object);

  std::vector<TItem> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = dupIgnore;
};

}  // namespace classlib
