#pragma once
// What the data-set tests share: a recorder of the data set's events, a data link and
// a data source that write what they hear into the same list, and a people table in
// the in-memory data set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/data/data_link.h"
#include "classlib/data/data_set.h"
#include "classlib/data/data_source.h"
#include "classlib/data/field.h"
#include "classlib/data/memory_data_set.h"

namespace classlib::testing {

using TLog = std::vector<std::string>;

// Writes the Before/After/On events of a data set into the log by their names.
class TEventRecorder : public TObject {
 public:
  explicit TEventRecorder(TLog& log) : log_(log) {}

  void Attach(TDataSet& dataSet) {
    dataSet.BeforeOpen = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<0>>(this);
    dataSet.AfterOpen = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<1>>(this);
    dataSet.BeforeClose = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<2>>(this);
    dataSet.AfterClose = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<3>>(this);
    dataSet.BeforeInsert = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<4>>(this);
    dataSet.AfterInsert = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<5>>(this);
    dataSet.BeforeEdit = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<6>>(this);
    dataSet.AfterEdit = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<7>>(this);
    dataSet.BeforePost = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<8>>(this);
    dataSet.AfterPost = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<9>>(this);
    dataSet.BeforeCancel = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<10>>(this);
    dataSet.AfterCancel = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<11>>(this);
    dataSet.BeforeDelete = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<12>>(this);
    dataSet.AfterDelete = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<13>>(this);
    dataSet.BeforeScroll = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<14>>(this);
    dataSet.AfterScroll = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<15>>(this);
    dataSet.OnNewRecord = TDataSetNotifyEvent::Bind<&TEventRecorder::Note<16>>(this);
  }

  template <int I>
  void Note(TDataSet*) {
    static const char* const names[] = {"BeforeOpen",  "AfterOpen",   "BeforeClose",  "AfterClose",  "BeforeInsert",
                                        "AfterInsert", "BeforeEdit",  "AfterEdit",    "BeforePost",  "AfterPost",
                                        "BeforeCancel", "AfterCancel", "BeforeDelete", "AfterDelete", "BeforeScroll",
                                        "AfterScroll", "OnNewRecord"};
    log_.push_back(names[I]);
  }

 private:
  TLog& log_;
};

// A data link that asks for a number of buffers and logs every notification.
class TRecordingLink : public TDataLink {
 public:
  explicit TRecordingLink(TLog& log, int bufferCount = 1) : log_(log) { SetBufferCount(bufferCount); }

  using TDataLink::SetBufferCount;

 protected:
  void ActiveChanged() override { log_.push_back("link:ActiveChanged"); }
  void CheckBrowseMode() override { log_.push_back("link:CheckBrowseMode"); }
  void DataSetChanged() override { log_.push_back("link:DataSetChanged"); }
  void DataSetScrolled(int distance) override { log_.push_back("link:DataSetScrolled(" + std::to_string(distance) + ")"); }
  void EditingChanged() override { log_.push_back("link:EditingChanged"); }
  void LayoutChanged() override { log_.push_back("link:LayoutChanged"); }
  void RecordChanged(TField* field) override {
    log_.push_back(field ? "link:RecordChanged(" + field->FieldName() + ")" : "link:RecordChanged");
  }
  void UpdateData() override { log_.push_back("link:UpdateData"); }

 private:
  TLog& log_;
};

// A data source whose events are logged.
class TSourceRecorder : public TObject {
 public:
  explicit TSourceRecorder(TLog& log) : log_(log) {}
  void Attach(TDataSource& source) {
    source.OnStateChange = TNotifyEvent::Bind<&TSourceRecorder::StateChange>(this);
    source.OnDataChange = TDataChangeEvent::Bind<&TSourceRecorder::DataChange>(this);
  }
  void StateChange(TObject*) { log_.push_back("source:StateChange"); }
  void DataChange(TObject*, TField* field) {
    log_.push_back(field ? "source:DataChange(" + field->FieldName() + ")" : "source:DataChange");
  }

 private:
  TLog& log_;
};

// People: ID integer, Name text of 20, City text of 20, Salary currency, rows 1..count
// with the names "Name1".. and the cities "City1"...
inline void DefinePeople(TMemoryDataSet& dataSet) {
  dataSet.DefineField("ID", ftInteger, 0, true);
  dataSet.DefineField("Name", ftString, 20);
  dataSet.DefineField("City", ftString, 20);
  dataSet.DefineField("Salary", ftCurrency);
}

inline std::vector<std::vector<TVariant>> PeopleRows(int count) {
  std::vector<std::vector<TVariant>> rows;
  for (int i = 1; i <= count; ++i)
    rows.push_back({TVariant(i), TVariant("Name" + std::to_string(i)), TVariant("City" + std::to_string(i)),
                    TVariant(1000.0 * i)});
  return rows;
}

// The IDs of the data set's records, first to last, read by scrolling.
inline std::vector<int> ScrollIds(TDataSet& dataSet) {
  std::vector<int> ids;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) ids.push_back(dataSet.FieldByName("ID")->AsInteger());
  return ids;
}

class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataSet = Create<TMemoryDataSet>(nullptr);
    dataSet->SetName("People");
    DefinePeople(*dataSet);
  }
  void TearDown() override {
    delete link;
    FreeAndNil(source);
    FreeAndNil(dataSet);
  }
  // Opens with count rows, then links a data source and a link of bufferCount buffers.
  void OpenWithLink(int count, int bufferCount) {
    dataSet->LoadRows(PeopleRows(count));
    source = Create<TDataSource>(nullptr);
    source->SetDataSet(dataSet);
    link = new TRecordingLink(log, bufferCount);
    link->SetDataSource(source);
    log.clear();
  }
  int Id() { return dataSet->FieldByName("ID")->AsInteger(); }

  TLog log;
  TMemoryDataSet* dataSet = nullptr;
  TDataSource* source = nullptr;
  TRecordingLink* link = nullptr;
};

}  // namespace classlib::testing
