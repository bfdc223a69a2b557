/*
 * Turns the hand-written entries into records with converted texts, once, and derives the record
 * lists of the tables from them: SectionRecords copies the records of one section in entry order,
 * LargeRecords repeats them all up to a given count.
 */
#include "app/sample/sample_records.h"

#include "app/sample/sample_entries.h"
#include "app/sample/sample_text.h"

namespace kordal::sample {

const std::vector<TSampleRecord>& SampleRecords() {
  static const std::vector<TSampleRecord> records = [] {
    std::vector<TSampleRecord> list;
    for (const TSampleEntry& e : SampleEntries())
      list.push_back({e.Section, e.Issue, e.Category, WindowsText(e.Title), WindowsText(e.Question),
                      WindowsText(e.Answer), WindowsText(e.FilePath)});
    return list;
  }();
  return records;
}

std::vector<TSampleRecord> SectionRecords(int section) {
  std::vector<TSampleRecord> list;
  for (const TSampleRecord& r : SampleRecords())
    if (r.Section == section) list.push_back(r);
  return list;
}

// Needs at least one base record, since i % n divides by their number, and a count that is not
// negative.
std::vector<TSampleRecord> LargeRecords(int count) {
  static const std::string questionPrefix = WindowsText("Dotaz č. ");
  const std::vector<TSampleRecord>& base = SampleRecords();
  const int n = static_cast<int>(base.size());
  std::vector<TSampleRecord> list;
  list.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    TSampleRecord r = base[static_cast<std::size_t>(i % n)];
    const std::string number = std::to_string(i + 1);
    // Each further pass over the base moves the issue on by one, wrapping within 1 to 12: issue 12
    // gives (12 - 1 + 1) % 12 + 1 = 1 in the second pass.
    r.Issue = (r.Issue - 1 + i / n) % 12 + 1;
    r.Title += " (" + number + ")";
    r.Question = questionPrefix + number + ": " + r.Question;
    list.push_back(std::move(r));
  }
  return list;
}

}  // namespace kordal::sample
