/*
 * Keeps the index definitions of a data set and finds one that can serve a list of fields. The
 * search splits the asked list and each index's list with SplitFieldNames and compares them name
 * by name. GetIndexForFields returns null when nothing fits, while FindIndexForFields and Find
 * raise an error instead. Update leaves the refreshing to the data set.
 */
#include "classlib/data/index_defs.h"

#include <vector>

#include "classlib/core/property_table.h"
#include "classlib/core/string_utils.h"
#include "classlib/data/data_set.h"
#include "classlib/data/database_error.h"
#include "classlib/data/field_names.h"

namespace classlib {

const TEnumInfo& EnumInfo(TIndexOption) {
  static const TEnumInfo info{"TIndexOption", {"ixPrimary", "ixUnique", "ixDescending", "ixCaseInsensitive",
                                               "ixExpression", "ixNonMaintained"}};
  return info;
}

const TClassInfo& TIndexDef::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TIndexDef, TNamedItem>(
      "TIndexDef", {Property("Fields", &TIndexDef::Fields, &TIndexDef::SetFields).Default(""),
                    Property("Options", &TIndexDef::Options, &TIndexDef::SetOptions).Default(TIndexOptions{})});
  return info;
}

void TIndexDef::SetFields(const std::string& fields) {
  fields_ = fields;
  Changed(false);
}

void TIndexDef::SetOptions(TIndexOptions options) {
  options_ = options;
  Changed(false);
}

void TIndexDef::Assign(const TPersistent* source) {
  if (const auto* other = dynamic_cast<const TIndexDef*>(source)) {
    name_ = other->name_;
    fields_ = other->fields_;
    options_ = other->options_;
    // The members are copied directly, so a single notification covers the whole assignment.
    Changed(false);
    return;
  }
  // A source of another class goes to the base class, which decides whether it can be assigned.
  TNamedItem::Assign(source);
}

const TClassInfo& TIndexDefs::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TIndexDefs, TDefCollection>("TIndexDefs");
  return info;
}

TIndexDef* TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options) {
  return AddItem<TIndexDef>([&](TIndexDef& def) {
    def.name_ = name;
    def.fields_ = fields;
    def.options_ = options;
  });
}

TIndexDef* TIndexDefs::Find(std::string_view name) const {
  int index = IndexOf(name);
  if (index < 0) DatabaseErrorFmt(db_messages::kIndexNotFound, {name}, DataSet());
  return Items(index);
}

namespace {

// The index's fields begin with the asked ones (all of them when exact).
bool FieldsMatch(const std::vector<std::string>& asked, const std::vector<std::string>& index, bool exact) {
  // An empty request matches nothing; otherwise it would count as the beginning of every index.
  // The length test also keeps the loop below within the index's names.
  if (asked.empty() || index.size() < asked.size() || (exact && index.size() != asked.size())) return false;
  // Names are compared place by place, so "Name;City" is not served by an index on "City;Name".
  for (std::size_t i = 0; i < asked.size(); ++i)
    if (!AnsiSameText(asked[i], index[i])) return false;
  return true;
}

}  // namespace

TIndexDef* TIndexDefs::GetIndexForFields(std::string_view fields, bool caseInsensitive) const {
  std::vector<std::string> asked = SplitFieldNames(fields);
  // Two passes let a full match win over an earlier partial one: asked for "City", with indexes on
  // "City;Name" and then "City", the first pass skips the former and returns the latter. Only if
  // no index matches in full does the second pass accept "City;Name".
  for (bool exact : {true, false}) {
    for (int i = 0; i < Count(); ++i) {
      TIndexDef* def = Items(i);
      TIndexOptions options = def->Options();
      if (options.Contains(ixDescending) || options.Contains(ixExpression)) continue;
      // The test works one way: a case-insensitive index may still be returned when
      // caseInsensitive is false.
      if (caseInsensitive && !options.Contains(ixCaseInsensitive)) continue;
      if (FieldsMatch(asked, SplitFieldNames(def->Fields()), exact)) return def;
    }
  }
  return nullptr;
}

TIndexDef* TIndexDefs::FindIndexForFields(std::string_view fields) const {
  // Passing false puts no condition on case, so either kind of index can be found.
  TIndexDef* def = GetIndexForFields(fields, false);
  if (!def) DatabaseErrorFmt(db_messages::kNoIndexForFields, {fields}, DataSet());
  return def;
}

void TIndexDefs::Update() {
  if (DataSet()) DataSet()->UpdateIndexDefs();
}

}  // namespace classlib
