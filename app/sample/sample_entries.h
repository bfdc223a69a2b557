#pragma once
// The hand-written questions and answers of the sample databases. The texts are UTF-8
// here, with "\n" between lines; the records of sample_records.h carry them in code
// page 1250.
#include <span>

namespace kordal::sample {

struct TSampleEntry {
  int Section;   // the data.ini section of the database the entry belongs to
  int Issue;     // 1 to 12
  int Category;  // 1 to 8
  const char* Title;
  const char* Question;
  const char* Answer;
  // A path relative to the program's folder ("\dezuri\..."); empty when none.
  const char* FilePath;
};

std::span<const TSampleEntry> SampleEntries();

}  // namespace kordal::sample
