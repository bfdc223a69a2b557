#pragma once
// TVellumTable: the data set over one table of a database. It opens the table under
// the index chosen by IndexName or IndexFieldNames, reports the table's field and index
// definitions (and stores them in its form when StoreDefs is set), follows a master
// data set through a key range, keeps a second cursor for searches on other indexes,
// and at design time creates and drops in-memory tables from its definitions.
#include <memory>
#include <string>
#include <string_view>

#include "classlib/data/index_defs.h"
#include "components/master_data_link.h"
#include "components/restructure_defs.h"
#include "components/table_events.h"
#include "components/vellum_db_data_set.h"

namespace classlib {
class TDataSource;
class TFieldDefs;
}  // namespace classlib

namespace vellum {

struct TEngineFieldDesc;
struct TEngineIndexDesc;

class TVellumTable : public TVellumDBDataSet {
 public:
  explicit TVellumTable(classlib::TComponent* owner);
  ~TVellumTable() override;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }

  // Published properties.
  std::string EngineVersion() const { return "2.10"; }
  void SetEngineVersion(const std::string&) {}
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool InMemory() const { return inMemory_; }
  void SetInMemory(bool value);
  const std::string& TableName() const { return tableName_; }
  void SetTableName(const std::string& name);
  std::string IndexName() const { return indexByFields_ ? std::string() : indexText_; }
  void SetIndexName(const std::string& name) { SetIndex(name, false); }
  std::string IndexFieldNames() const { return indexByFields_ ? indexText_ : std::string(); }
  void SetIndexFieldNames(const std::string& names) { SetIndex(names, !names.empty()); }
  classlib::TIndexDefs& IndexDefs() { return indexDefs_; }
  void SetIndexDefs(classlib::TIndexDefs* defs) { indexDefs_.Assign(defs); }
  classlib::TDataSource* MasterSource() const { return masterLink_.DataSource(); }
  void SetMasterSource(classlib::TDataSource* source);
  const std::string& MasterFields() const { return masterLink_.FieldNames(); }
  void SetMasterFields(const std::string& names) { masterLink_.SetFieldNames(names); }
  bool StoreDefs() const { return storeDefs_; }
  void SetStoreDefs(bool value) { storeDefs_ = value; }
  void SetDatabaseName(const std::string& name) override;

  TVellumMasterDataLink& MasterLink() { return masterLink_; }
  TRestructureFieldDefs& RestructureFieldDefs() { return restructureFieldDefs_; }
  TRestructureIndexDefs& RestructureIndexDefs() { return restructureIndexDefs_; }

  // Own operations.
  TDataCursor* OpenEngineTable(std::string_view indexName);
  TDataCursor* CreateTempCursor(bool open, bool exclusive);
  void FreeTempCursor(TDataCursor* cursor);
  bool TableExists();
  std::string ResolveIndexName(const std::string& text, bool byFields);
  void SetIndex(const std::string& text, bool byFields);
  void ApplyRange();
  void CancelRange();
  void CreateInMemoryTable();
  void DropInMemoryTable();
  void BuildFieldDesc(const classlib::TFieldDef& def, int index, TEngineFieldDesc& desc) const;
  void BuildIndexDesc(const classlib::TIndexDef& def, TEngineIndexDesc& desc);
  void ReadIndexDef(const TEngineIndexDesc& desc, int indexNumber);

  bool CanModify() override { return TVellumDBDataSet::CanModify() && !readOnly_; }
  classlib::TDataSource* GetDataSource() const override { return MasterSource(); }
  void UpdateIndexDefs() override;
  void DefChanged(classlib::TObject* sender) override { storeDefs_ = true; }
  void DataEvent(classlib::TDataEvent event, std::intptr_t info) override;

  // Stored and never fired.
  TProgressEvent OnRepairProgress;
  TLogEvent OnRepairLog;
  TUpgradeProgressEvent OnUpgradeProgress;
  TLogEvent OnUpgradeLog;
  TProgressEvent OnIndexProgress;
  TProgressEvent OnCopyProgress;
  TProgressEvent OnOptimizeProgress;
  TProgressEvent OnRestructureProgress;
  TDataLostEvent OnDataLost;

 protected:
  TDataCursor* CreateEngineCursor() override;
  void FreeEngineCursor() override;
  TDataCursor* GetLookupCursor(std::string_view keyFields, bool caseInsensitive) override;
  void DropLookupCursor() override;
  void PrepareEngineCursor() override { ApplyMasterRange(); }
  void InitFieldDefs() override;
  void DoOnNewRecord() override;

 private:
  // The owned definitions as property-table objects.
  classlib::TFieldDefs* FieldDefsObject() const;
  classlib::TIndexDefs* IndexDefsObject() const { return const_cast<classlib::TIndexDefs*>(&indexDefs_); }
  bool DefsStored() const;
  bool Designing() const { return ComponentState().Contains(classlib::csDesigning); }
  void ApplyMasterRange();
  void MasterChanged();
  void MasterDisabled() { CancelRange(); }
  // A cursor on the database's directory with the table's name and options, not open.
  TDataCursor* NewCursor(bool exclusive);

  bool storeDefs_ = false;
  classlib::TIndexDefs indexDefs_;
  TVellumMasterDataLink masterLink_;
  bool exclusive_ = false;
  bool readOnly_ = false;
  bool inMemory_ = false;
  std::string tableName_;
  std::string indexText_;
  bool indexByFields_ = false;
  TDataCursor* lookupCursor_ = nullptr;
  std::string lookupFields_;
  bool lookupCaseInsensitive_ = false;
  bool lookupRemembered_ = false;
  TRestructureFieldDefs restructureFieldDefs_;
  TRestructureIndexDefs restructureIndexDefs_;
};

}  // namespace vellum
