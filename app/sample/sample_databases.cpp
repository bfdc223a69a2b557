/*
 * Holds the fixed list of sample databases and turns any list of that type into the text of
 * data.ini. The list is built on first use and shared by reference afterwards, while the large
 * database is made anew for each request and takes its section number from the list's length.
 * Captions are converted to the Windows code page when a database is described, so DataIniText
 * only joins bytes and must not convert them again.
 */
#include "app/sample/sample_databases.h"

#include "app/sample/sample_text.h"

namespace kordal::sample {

const std::vector<TSampleDatabase>& SampleDatabases() {
  // The sections must run from 1 without a gap, because LargeDatabase takes the list's length plus
  // one as its own number. The first number of each sample entry refers to these sections, and its
  // issue number has to stay within the issue count given here: 12, 3 and 6.
  static const std::vector<TSampleDatabase> databases = {
      {1, "poradna01", WindowsText("Poradna 2001"), 12, true, 2001},
      {2, "poradna02", WindowsText("Poradna 2002 – čísla 1 až 3"), 3, false, 2002},
      {3, "tipy02", WindowsText("Tipy a triky 2002"), 6, true, 2002},
  };
  return databases;
}

// With three sample databases this gives section 4. The record count goes into the caption alone,
// so 5000 yields "Velká databáze (5000 dotazů)", while the issue count stays 12 for any size.
TSampleDatabase LargeDatabase(int recordCount) {
  return {static_cast<int>(SampleDatabases().size()) + 1, "velka",
          WindowsText("Velká databáze (" + std::to_string(recordCount) + " dotazů)"), 12, true, 2003};
}

std::string DataIniText(std::span<const TSampleDatabase> databases) {
  std::string text;
  for (const TSampleDatabase& d : databases) {
    // Every line already ends with a line break, so this one adds an empty line between two
    // sections and none before the first. An empty list gives an empty text.
    if (!text.empty()) text += "\r\n";
    text += "[" + std::to_string(d.Section) + "]\r\n";
    // The table name is stored without its extension, which is added here: "poradna01" becomes
    // "d_name=poradna01.dat".
    text += "d_name=" + d.TableName + ".dat\r\n";
    text += "d_caption=" + d.Caption + "\r\n";
    text += "num=" + std::to_string(d.IssueCount) + "\r\n";
    text += std::string("all=") + (d.AllIssues ? "on" : "off") + "\r\n";
  }
  return text;
}

}  // namespace kordal::sample
