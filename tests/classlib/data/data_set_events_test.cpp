// The order of the data set's events and of what its data links and data source hear,
// for each operation, as recorded lists.
#include <cctype>
#include <functional>

#include "data_set_fixture.h"

namespace classlib::testing {
namespace {

// Runs each row of kEventCases against a fresh data set of five people, watched by a link of three
// buffers and a data source. Prepare brings the data set into the starting state, Operation is the
// call under test, and Expected is the exact sequence of entries. The link, the event recorder and
// the source recorder write into one shared log, so the comparison covers the order between them
// as well as within each.
struct TEventCase {
  const char* Name;
  std::function<void(TDataSet&)> Prepare;  // before recording starts
  std::function<void(TDataSet&)> Operation;
  TLog Expected;
};

class EventOrderTest : public ::testing::TestWithParam<TEventCase> {};

TEST_P(EventOrderTest, FollowsTheTable) {
  const TEventCase& c = GetParam();
  TLog log;
  TOwned<TMemoryDataSet> dataSet(Create<TMemoryDataSet>(nullptr));
  DefinePeople(*dataSet);
  dataSet->LoadRows(PeopleRows(5));
  TOwned<TDataSource> source(Create<TDataSource>(nullptr));
  // Fewer buffers than records, so that a move can either stay within the window or scroll it.
  TRecordingLink link(log, 3);
  link.SetDataSource(source.get());
  source->SetDataSet(dataSet.get());
  if (c.Prepare) c.Prepare(*dataSet);
  TEventRecorder recorder(log);
  recorder.Attach(*dataSet);
  TSourceRecorder sourceRecorder(log);
  sourceRecorder.Attach(*source);
  // The link already listens during Prepare, so its entries so far are dropped.
  log.clear();
  c.Operation(*dataSet);
  EXPECT_EQ(log, c.Expected) << c.Name;
  link.SetDataSource(nullptr);
}

// Shared by two rows: the preparation for open and the operation of close.
void CloseIt(TDataSet& d) { d.Close(); }

// A scroll distance of 0 means that the record was already in the window. From record 1 the window
// holds 1 to 3, so Next gives 0, but after MoveBy(2) it has to shift by 1. At either end
// BeforeScroll is raised without AfterScroll, because nothing moved.
const TEventCase kEventCases[] = {
    {"open", CloseIt, [](TDataSet& d) { d.Open(); },
     {"BeforeOpen", "link:ActiveChanged", "source:StateChange", "source:DataChange", "AfterOpen", "AfterScroll"}},
    {"close", nullptr, CloseIt,
     {"BeforeClose", "link:ActiveChanged", "source:StateChange", "AfterClose"}},
    {"next within the buffers", nullptr, [](TDataSet& d) { d.Next(); },
     {"link:CheckBrowseMode", "BeforeScroll", "link:DataSetScrolled(0)", "source:DataChange", "AfterScroll"}},
    {"next past the buffers", [](TDataSet& d) { d.MoveBy(2); }, [](TDataSet& d) { d.Next(); },
     {"link:CheckBrowseMode", "BeforeScroll", "link:DataSetScrolled(1)", "source:DataChange", "AfterScroll"}},
    {"next at the end", [](TDataSet& d) { d.Last(); }, [](TDataSet& d) { d.Next(); }, {"link:CheckBrowseMode", "BeforeScroll"}},
    {"prior at the start", nullptr, [](TDataSet& d) { d.Prior(); }, {"link:CheckBrowseMode", "BeforeScroll"}},
    {"last", nullptr, [](TDataSet& d) { d.Last(); },
     {"link:CheckBrowseMode", "BeforeScroll", "link:DataSetChanged", "source:DataChange", "AfterScroll"}},
    {"edit", nullptr, [](TDataSet& d) { d.Edit(); },
     {"link:CheckBrowseMode", "BeforeEdit", "link:EditingChanged", "source:StateChange", "link:RecordChanged", "source:DataChange",
      "AfterEdit"}},
    {"field change", [](TDataSet& d) { d.Edit(); }, [](TDataSet& d) { d.FieldByName("Name")->SetAsString("X"); },
     {"link:RecordChanged(Name)", "source:DataChange(Name)"}},
    {"post", [](TDataSet& d) {
       d.Edit();
       d.FieldByName("Name")->SetAsString("X");
     },
     [](TDataSet& d) { d.Post(); },
     {"link:UpdateData", "link:CheckBrowseMode", "BeforePost", "link:EditingChanged", "source:StateChange",
      "link:DataSetChanged", "source:DataChange", "AfterPost"}},
    {"cancel an edit", [](TDataSet& d) { d.Edit(); }, [](TDataSet& d) { d.Cancel(); },
     {"link:CheckBrowseMode", "BeforeCancel", "link:EditingChanged", "source:StateChange", "link:DataSetChanged",
      "source:DataChange", "AfterCancel"}},
    {"next posts a changed edit", [](TDataSet& d) {
       // The unposted change makes Next post before it moves. Its own CheckBrowseMode and
       // UpdateData come first, then the same eight entries as in the post row, and then the
       // scroll.
       d.Edit();
       d.FieldByName("Name")->SetAsString("X");
     },
     [](TDataSet& d) { d.Next(); },
     {"link:CheckBrowseMode", "link:UpdateData", "link:UpdateData", "link:CheckBrowseMode", "BeforePost",
      "link:EditingChanged", "source:StateChange", "link:DataSetChanged", "source:DataChange", "AfterPost",
      "BeforeScroll", "link:DataSetScrolled(0)", "source:DataChange", "AfterScroll"}},
    {"insert", nullptr, [](TDataSet& d) { d.Insert(); },
     {"link:CheckBrowseMode", "BeforeInsert", "BeforeScroll", "link:EditingChanged", "source:StateChange",
      "OnNewRecord", "link:DataSetChanged", "source:DataChange", "AfterInsert", "AfterScroll"}},
    {"cancel an insert", [](TDataSet& d) { d.Insert(); }, [](TDataSet& d) { d.Cancel(); },
     {"link:CheckBrowseMode", "BeforeCancel", "BeforeScroll", "link:EditingChanged", "source:StateChange",
      "link:DataSetChanged", "source:DataChange", "AfterCancel", "AfterScroll"}},
    {"delete", nullptr, [](TDataSet& d) { d.Delete(); },
     {"link:CheckBrowseMode", "BeforeDelete", "BeforeScroll", "link:DataSetChanged", "source:DataChange",
      "AfterDelete", "AfterScroll"}},
    {"disabled controls hear one change at the end", nullptr,
     [](TDataSet& d) {
       // Both moves still raise the scroll events, while the link and the source hear nothing
       // until EnableControls.
       d.DisableControls();
       d.Next();
       d.Next();
       d.EnableControls();
     },
     {"BeforeScroll", "AfterScroll", "BeforeScroll", "AfterScroll", "link:DataSetChanged", "source:DataChange"}},
};

std::string CaseName(const ::testing::TestParamInfo<TEventCase>& info) {
  std::string name;
  // GoogleTest wants letters, digits and underscores in test names, so "next at the end" becomes
  // next_at_the_end. The cast keeps a negative char from reaching isalnum, where it is undefined.
  for (const char* c = info.param.Name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Operations, EventOrderTest, ::testing::ValuesIn(kEventCases), CaseName);

}  // namespace
}  // namespace classlib::testing
