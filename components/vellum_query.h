#pragma once
// TVellumQuery: the data set whose records are the result of an SQL statement. It
// keeps the SQL text as a string list, turns named parameter markers (:name) into the
// engine's "?" markers and collects them as its parameters, prepares the text through
// one TQueryStatement on its database's directory, binds the parameter values,
// executes, and shows the result cursor (live or built) as its records. Unbound
// parameters may take their values from the current record of a master data set
// (DataSource).
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "classlib/core/event.h"
#include "classlib/core/string_list.h"
#include "components/query_data_link.h"
#include "components/vellum_db_data_set.h"
#include "components/vellum_params.h"

namespace classlib {
class TDataSource;
}

namespace vellum {

class TQueryStatement;

using TQueryProgressEvent = classlib::TEvent<classlib::TObject*, std::int32_t, std::uint16_t, bool&>;
using TProgressEvent = classlib::TEvent<classlib::TObject*, std::int32_t, std::uint16_t>;
using TQueryScriptErrorEvent = classlib::TEvent<classlib::TObject*, std::exception_ptr, bool&>;

namespace query_messages {
inline constexpr std::string_view kNoSqlStatement = "No SQL statement available";
inline constexpr std::string_view kOneStatementOnly = "Only one SQL statement can be run by a query";
inline constexpr std::string_view kTooManyParameters = "Too many parameters: at most %d can be bound";
inline constexpr std::string_view kParameterValuesTooLarge =
    "Parameter values too large: at most %d bytes can be bound";
}  // namespace query_messages

// The most parameters one binding takes and the largest value buffer.
inline constexpr int kMaxBoundParams = 1024;
inline constexpr std::int32_t kMaxParamBufferSize = 65535;

class TVellumQuery : public TVellumDBDataSet {
 public:
  explicit TVellumQuery(classlib::TComponent* owner);
  ~TVellumQuery() override;
  static const classlib::TClassInfo& StaticClass();
  const classlib::TClassInfo& ClassType() const override { return StaticClass(); }
  void BeforeDestruction() override;
  void DefineProperties(classlib::TFiler& filer) override;

  std::string EngineVersion() const { return "2.10"; }
  void SetEngineVersion(std::string) {}
  classlib::TDataSource* DataSource() const;
  void SetDataSource(classlib::TDataSource* source);
  classlib::TDataSource* GetDataSource() const override { return DataSource(); }
  bool ParamCheck() const { return paramCheck_; }
  void SetParamCheck(bool value) { paramCheck_ = value; }
  bool RequestLive() const { return requestLive_; }
  void SetRequestLive(bool value) { requestLive_ = value; }
  std::int32_t MaxRowCount() const { return maxRowCount_; }
  void SetMaxRowCount(std::int32_t value);
  classlib::TStringList* SQL() const { return sql_.get(); }
  void SetSQL(const classlib::TStrings& lines);
  classlib::TStringList* SQLScript() const { return sqlScript_.get(); }
  void SetSQLScript(const classlib::TStrings& lines);
  TVellumParams* Params() const { return params_.get(); }
  void SetParams(const TVellumParams& params) { params_->AssignValues(params); }
  TVellumParam* ParamByName(std::string_view name) const { return params_->ParamByName(name); }

  // The text that is prepared: the SQL lines joined with CR LF, markers replaced.
  const std::string& ProcessedText() const { return text_; }
  bool Prepared() const { return prepared_; }
  TQueryStatement* Statement() const { return statement_; }
  void PrepareQuery();
  void Unprepare();
  // Of the last execution.
  std::int32_t RowsAffected() const { return rowsAffected_; }
  double ExecutionTime() const { return executionTime_; }
  // The query's own stored form data ("Data"); empty when none is held.
  const std::vector<std::uint8_t>& FormData() const { return formData_; }
  bool HasFormData() const { return hasFormData_; }

  void DetachFromDatabase() override;
  void SetUsageFlag(std::uint8_t flag, bool on) override;
  void SetDatabaseName(const std::string& name) override;
  // Closes and opens the query with the master's current values.
  void RefreshParams();

  // Replaces the markers of text in place; with a list, one parameter per marker.
  static void ParseParamMarkers(TVellumParams* params, std::string& text);

  TQueryProgressEvent OnQueryProgress;
  TProgressEvent OnSaveProgress;
  TQueryScriptErrorEvent OnScriptError;

 protected:
  TDataCursor* CreateEngineCursor() override;
  void InternalClose() override;

 private:
  void SQLChanged(classlib::TObject* sender);
  void SetStatementPrepared(bool prepare);
  void CreateStatement(const std::string& text);
  TDataCursor* ExecuteStatement();
  void CopyMasterValues();
  void BindParams();
  static bool QueryProgressCallback(void* userData, std::int32_t currentRecord, std::int32_t percentDone,
                                    bool& abort);

  TQueryStatement* statement_ = nullptr;
  std::unique_ptr<classlib::TStringList> sql_;
  std::unique_ptr<classlib::TStringList> sqlScript_;
  bool prepared_ = false;
  std::unique_ptr<TVellumParams> params_;
  std::string text_;
  TVellumQueryDataLink dataLink_{this};
  bool requestLive_ = false;
  std::int32_t maxRowCount_ = -1;
  std::int32_t rowsAffected_ = 0;
  double executionTime_ = 0;
  std::vector<std::uint8_t> formData_;
  bool hasFormData_ = false;
  bool paramCheck_ = true;
};

}  // namespace vellum
