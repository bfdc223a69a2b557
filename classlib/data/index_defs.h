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

class TIndexDef : public TNamedItem {
 public:
  explicit TIndexDef(TCollection* collection) : TNamedItem(collection) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  const std::string& Fields() const { return fields_; }
  void SetFields(const std::string& fields);
  TIndexOptions Options() const { return options_; }
  void SetOptions(TIndexOptions options);

  void Assign(const TPersistent* source) override;

 private:
  friend class TIndexDefs;
  std::string fields_;
  TIndexOptions options_;
};

class TIndexDefs : public TDefCollection {
 public:
  explicit TIndexDefs(TDataSet* dataSet) : TDefCollection(dataSet, TIndexDef::StaticClass()) {}
  static const TClassInfo& StaticClass();
  const TClassInfo& ClassType() const override { return StaticClass(); }

  TIndexDef* Items(int index) const { return static_cast<TIndexDef*>(TCollection::Items(index)); }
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
};

}  // namespace classlib
