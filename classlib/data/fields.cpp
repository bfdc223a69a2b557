/*
 * Holds the ordered list of a data set's fields and searches it by name, number or pointer. Every
 * search is linear and returns the first match, so order decides between equal names.
 */
#include "classlib/data/fields.h"

#include <algorithm>

#include "classlib/core/errors.h"
#include "classlib/core/string_utils.h"
#include "classlib/data/data_set.h"
#include "classlib/data/field.h"

namespace classlib {

TField* TFields::Fields(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return fields_[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(std::string_view name) const {
  for (TField* field : fields_)
    if (AnsiSameText(field->FieldName(), name)) return field;
  return nullptr;
}

TField* TFields::FieldByName(std::string_view name) const {
  TField* field = FindField(name);
  if (!field) DatabaseErrorFmt(db_messages::kFieldNotFound, {name}, dataSet_);
  return field;
}

TField* TFields::FieldByNumber(int fieldNo) const {
  // The kind is tested too, because field numbers mean something for data fields only.
  for (TField* field : fields_)
    if (field->FieldKind() == fkData && field->FieldNo() == fieldNo) return field;
  return nullptr;
}

int TFields::IndexOf(const TField* field) const {
  auto it = std::find(fields_.begin(), fields_.end(), field);
  return it == fields_.end() ? -1 : static_cast<int>(it - fields_.begin());
}

void TFields::Add(TField* field) { fields_.push_back(field); }

void TFields::Remove(TField* field) { std::erase(fields_, field); }

void TFields::SetFieldIndex(TField* field, int index) {
  int current = IndexOf(field);
  // Leaving here for an unknown field also ensures the list is not empty when clamp runs.
  if (current < 0) return;
  index = std::clamp(index, 0, Count() - 1);
  fields_.erase(fields_.begin() + current);
  // The index is the final position: in A, B, C, D, moving A to 2 gives B, C, A, D.
  fields_.insert(fields_.begin() + index, field);
}

}  // namespace classlib
