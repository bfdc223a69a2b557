#pragma once
// The fields of a data set, in their order; the data set keeps the list, the fields'
// owners (the data set for default fields, a form for persistent ones) free them.
#include <string_view>
#include <vector>

namespace classlib {

class TDataSet;
class TField;

class TFields {
 public:
  explicit TFields(TDataSet* dataSet) : dataSet_(dataSet) {}

  int Count() const { return static_cast<int>(fields_.size()); }
  // EListError "List index out of bounds (<index>)" for an index outside the list.
  TField* Fields(int index) const;
  TField* operator[](int index) const { return Fields(index); }
  // Names compared without regard to case; null when none.
  TField* FindField(std::string_view name) const;
  // EDatabaseError "Field '<name>' not found" (with the data set's name before it).
  TField* FieldByName(std::string_view name) const;
  // The data field of that field number, or null.
  TField* FieldByNumber(int fieldNo) const;
  int IndexOf(const TField* field) const;

  void Add(TField* field);
  void Remove(TField* field);
  void SetFieldIndex(TField* field, int index);

  std::vector<TField*>::const_iterator begin() const { return fields_.begin(); }
  std::vector<TField*>::const_iterator end() const { return fields_.end(); }

 private:
  TDataSet* dataSet_;
  std::vector<TField*> fields_;
};

}  // namespace classlib
