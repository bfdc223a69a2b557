#pragma once
// Index definitions: the indexes of a data set's table (name, fields separated by ';',
// options), and the search for an index that serves a list of fields.
#include <string>
#include <string_view>

#include "classlib/core/set.h"
#include "classlib/data/def_collection.h"

namespace classlib {

enum TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
using TIndexOptions = TSet<TIndexOption>;
const TEnumInfo& EnumInfo(TIndexOption);

class TIndexDefs;

class TIndexDef : public TPersistent {
 public:
  TIndexDef(TIndexDefs* owner, std::string name, std::string fields, TIndexOptions options);

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  const std::string& Fields() const { return fields_; }
  void SetFields(const std::string& fields);
  TIndexOptions Options() const { return options_; }
  void SetOptions(TIndexOptions options);

  void Assign(const TPersistent* source) override;

 private:
  TIndexDefs* owner_;
  std::string name_;
  std::string fields_;
  TIndexOptions options_;
};

class TIndexDefs : public TDefCollection<TIndexDef> {
 public:
  using TDefCollection::TDefCollection;

  TIndexDef* Add(const std::string& name, const std::string& fields, TIndexOptions options);
  // EDatabaseError "Index '<name>' not found".
  TIndexDef* Find(std::string_view name) const;
  // The index whose fields are these (without regard to case, blanks around the names
  // ignored) or, failing that, the first whose fields begin with them. Descending and
  // expression indexes never serve; asked for case-insensitivity, only a
  // case-insensitive index does. Null when none serves.
  TIndexDef* GetIndexForFields(std::string_view fields, bool caseInsensitive) const;
  // The same search for any case option; EDatabaseError "No index for fields '<fields>'".
  TIndexDef* FindIndexForFields(std::string_view fields) const;
  // Brings the definitions up to date with the data set's table.
  void Update();

  void Assign(const TPersistent* source) override;
};

}  // namespace classlib
