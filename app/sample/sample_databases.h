#pragma once
// The databases of the sample folder: their data.ini sections and the data.ini text.
#include <span>
#include <string>
#include <vector>

namespace kordal::sample {

struct TSampleDatabase {
  int Section;            // the data.ini section, "1" to "N"
  std::string TableName;  // d_name is it with ".dat"
  std::string Caption;    // d_caption, code page 1250
  int IssueCount;         // num
  bool AllIssues;         // all: "on" or "off"
  int Year;               // the year after the issue number in the field p
};

// The sample databases, in section order; their num and all differ.
const std::vector<TSampleDatabase>& SampleDatabases();
// The large database for benchmarks, as the section after the sample ones.
TSampleDatabase LargeDatabase(int recordCount);

// data.ini for the databases: code page 1250, "\r\n" between lines.
std::string DataIniText(std::span<const TSampleDatabase> databases);

}  // namespace kordal::sample
