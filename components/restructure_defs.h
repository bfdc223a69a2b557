#pragma once
// Holders of restructure definitions for a table: a list of owned entries and an
// updated flag that a property change of the table clears. A table keeps one for
// fields and one for indexes; nothing in this system fills them.
#include <memory>
#include <vector>

#include "classlib/core/object.h"

namespace vellum {

class TVellumTable;

class TRestructureDefs {
 public:
  explicit TRestructureDefs(TVellumTable* table) : table_(table) {}
  TVellumTable* Table() const { return table_; }
  int Count() const { return static_cast<int>(entries_.size()); }
  void Add(std::unique_ptr<classlib::TObject> entry) { entries_.push_back(std::move(entry)); }
  void Clear() { entries_.clear(); }
  bool Updated() const { return updated_; }
  void SetUpdated(bool updated) { updated_ = updated; }

 private:
  TVellumTable* table_;
  std::vector<std::unique_ptr<classlib::TObject>> entries_;
  bool updated_ = false;
};

class TRestructureFieldDefs : public TRestructureDefs {
  using TRestructureDefs::TRestructureDefs;
};

class TRestructureIndexDefs : public TRestructureDefs {
  using TRestructureDefs::TRestructureDefs;
};

}  // namespace vellum
