#pragma once
// TVellumMasterDataLink: a detail table's link to its master data set. It keeps the
// master fields named by MasterFields and tells the table when the master's record or
// its activity changes, so that the table can restrict itself to the matching range.
#include <functional>
#include <string>

#include "classlib/core/list.h"
#include "classlib/data/data_link.h"

namespace classlib {
class TField;
}

namespace vellum {

class TVellumTable;

class TVellumMasterDataLink : public classlib::TDataLink {
 public:
  explicit TVellumMasterDataLink(TVellumTable* table) : table_(table) {}

  const std::string& FieldNames() const { return fieldNames_; }
  // A change re-reads the master fields.
  void SetFieldNames(const std::string& names);
  const classlib::TList<classlib::TField*>& Fields() const { return fields_; }

  // The table's handlers: the master moved, or the link no longer restricts the table.
  std::function<void()> OnMasterChange;
  std::function<void()> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(classlib::TField* field) override;
  void CheckBrowseMode() override;

 private:
  TVellumTable* table_;
  std::string fieldNames_;
  classlib::TList<classlib::TField*> fields_;
};

}  // namespace vellum
