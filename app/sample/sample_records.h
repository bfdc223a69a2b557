#pragma once
// The rows of the sample tables: the hand-written entries in code page 1250, and the
// variants of them that fill the large database.
#include <string>
#include <vector>

namespace kordal::sample {

struct TSampleRecord {
  int Section;
  int Issue;
  int Category;
  // Code page 1250, "\r\n" between lines.
  std::string Title;
  std::string Question;
  std::string Answer;
  std::string FilePath;
};

// Every entry of SampleEntries, converted once.
const std::vector<TSampleRecord>& SampleRecords();
// The records of one section, in entry order.
std::vector<TSampleRecord> SectionRecords(int section);
// count records for the large database: the entries over and over, each pass with the
// issues shifted and the titles and questions numbered, so that no two are alike.
std::vector<TSampleRecord> LargeRecords(int count);

}  // namespace kordal::sample
