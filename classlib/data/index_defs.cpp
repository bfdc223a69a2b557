#include "classlib/data/index_defs.h"

#include <vector>

#include "classlib/data/data_set.h"
#include "classlib/data/database_error.h"
#include "classlib/data/field_names.h"

namespace classlib {

const TEnumInfo& EnumInfo(TIndexOption) {
  static const TEnumInfo info{"TIndexOption", {"ixPrimary", "ixUnique", "ixDescending", "ixCaseInsensitive",
                                               "ixExpression", "ixNonMaintained"}};
  return info;
}

TIndexDef::TIndexDef(TIndexDefs* owner, std::string name, std::string fields, TIndexOptions options)
    : owner_(owner), name_(std::move(name)), fields_(std::move(fields)), options_(options) {}

void TIndexDef::SetName(const std::string& name) {
  name_ = name;
  owner_->Changed();
}

void TIndexDef::SetFields(const std::string& fields) {
  fields_ = fields;
  owner_->Changed();
}

void TIndexDef::SetOptions(TIndexOptions options) {
  options_ = options;
  owner_->Changed();
}

void TIndexDef::Assign(const TPersistent* source) {
  if (const auto* other = dynamic_cast<const TIndexDef*>(source)) {
    name_ = other->name_;
    fields_ = other->fields_;
    options_ = other->options_;
    owner_->Changed();
    return;
  }
  TPersistent::Assign(source);
}

TIndexDef* TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options) {
  return AddItem(std::make_unique<TIndexDef>(this, name, fields, options));
}

TIndexDef* TIndexDefs::Find(std::string_view name) const {
  int index = IndexOf(name);
  if (index < 0) DatabaseErrorFmt(db_messages::kIndexNotFound, {name}, DataSet());
  return Items(index);
}

namespace {

// The index's fields begin with the asked ones (all of them when exact).
bool FieldsMatch(const std::vector<std::string>& asked, const std::vector<std::string>& index, bool exact) {
  if (asked.empty() || index.size() < asked.size() || (exact && index.size() != asked.size())) return false;
  for (std::size_t i = 0; i < asked.size(); ++i)
    if (!AnsiSameText(asked[i], index[i])) return false;
  return true;
}

}  // namespace

TIndexDef* TIndexDefs::GetIndexForFields(std::string_view fields, bool caseInsensitive) const {
  std::vector<std::string> asked = SplitFieldNames(fields);
  for (bool exact : {true, false}) {
    for (int i = 0; i < Count(); ++i) {
      TIndexDef* def = Items(i);
      TIndexOptions options = def->Options();
      if (options.Contains(ixDescending) || options.Contains(ixExpression)) continue;
      if (caseInsensitive && !options.Contains(ixCaseInsensitive)) continue;
      if (FieldsMatch(asked, SplitFieldNames(def->Fields()), exact)) return def;
    }
  }
  return nullptr;
}

TIndexDef* TIndexDefs::FindIndexForFields(std::string_view fields) const {
  TIndexDef* def = GetIndexForFields(fields, false);
  if (!def) DatabaseErrorFmt(db_messages::kNoIndexForFields, {fields}, DataSet());
  return def;
}

void TIndexDefs::Update() {
  if (DataSet()) DataSet()->UpdateIndexDefs();
}

void TIndexDefs::Assign(const TPersistent* source) {
  if (const auto* other = dynamic_cast<const TIndexDefs*>(source)) {
    BeginInternalUpdate();
    try {
      Clear();
      for (int i = 0; i < other->Count(); ++i) {
        const TIndexDef* def = other->Items(i);
        Add(def->Name(), def->Fields(), def->Options());
      }
    } catch (...) {
      EndInternalUpdate();
      throw;
    }
    EndInternalUpdate();
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

}  // namespace classlib
