#pragma once
// TVellumQueryDataLink: the link from a query to the data source whose current record
// supplies the values of its unbound parameters. A change of the master's activity or
// of its whole current record opens the query again with the new values.
#include "classlib/data/data_link.h"

namespace vellum {

class TVellumQuery;

class TVellumQueryDataLink : public classlib::TDataLink {
 public:
  explicit TVellumQueryDataLink(TVellumQuery* query) : query_(query) {}

 protected:
  void ActiveChanged() override;
  void RecordChanged(classlib::TField* field) override;
  void CheckBrowseMode() override;

 private:
  TVellumQuery* query_;
};

}  // namespace vellum
