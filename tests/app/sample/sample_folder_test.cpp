// The sample tool run into a temporary folder, and what it wrote read back: data.ini and
// help.txt byte for byte in code page 1250, the tables through the engine (fields and
// types, language, counts, issues and categories, texts, memo lengths) and the file a
// record names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/sample/sample_attachments.h"
#include "app/sample/sample_databases.h"
#include "app/sample/sample_entries.h"
#include "app/sample/sample_records.h"
#include "engine/engine_field_desc.h"
#include "platform/code_page.h"
#include "platform/path.h"
#include "sample_table_reader.h"
#include "sample_tool_run.h"
#include "support/file_test_support.h"

namespace kordal::sample::testing {
namespace {

namespace fs = std::filesystem;
using vellum::testing::ReadDiskFile;
using vellum::testing::TTempDirectory;

std::string Cp1250(const std::string& utf8) { return platform::EncodeText(1250, utf8); }
std::string Utf8(const std::string& bytes) { return platform::DecodeText(1250, bytes); }

std::string WithCrLf(std::string text) {
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
  return text;
}

int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1; }

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool OnlyCrLfBreaks(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return true;
}

// One run of the tool shared by the tests that only read what it wrote.
class SampleFolderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TTempDirectory();
    const TToolRun run = RunSampleTool({folder_->Path().string()});
    ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string Dezuri() { return (folder_->Path() / "dezuri").string(); }
  static std::string File(const std::string& name) {
    return ReadDiskFile((folder_->Path() / "dezuri" / name).string());
  }

  static TTempDirectory* folder_;
};
TTempDirectory* SampleFolderTest::folder_ = nullptr;

TEST_F(SampleFolderTest, DataIniListsThreeDatabasesInCodePage1250) {
  const std::string expected = Cp1250(
      "[1]\r\nd_name=poradna01.dat\r\nd_caption=Poradna 2001\r\nnum=12\r\nall=on\r\n"
      "\r\n"
      "[2]\r\nd_name=poradna02.dat\r\nd_caption=Poradna 2002 – čísla 1 až 3\r\nnum=3\r\nall=off\r\n"
      "\r\n"
      "[3]\r\nd_name=tipy02.dat\r\nd_caption=Tipy a triky 2002\r\nnum=6\r\nall=on\r\n");
  const std::string data = File("data.ini");
  EXPECT_EQ(data, expected);
  // The dash, č, í and ž as their code page 1250 bytes.
  EXPECT_NE(data.find("\x96 \xE8\xEDsla 1 a\x9E 3"), std::string::npos);
}

TEST_F(SampleFolderTest, HelpTextIsCodePage1250WithWindowsLineBreaks) {
  const std::string help = File("help.txt");
  EXPECT_EQ(help.rfind(Cp1250("Nápověda k prohlížeči Kordal CD\r\n"), 0), 0u);
  EXPECT_EQ(Cp1250(Utf8(help)), help);
  EXPECT_TRUE(OnlyCrLfBreaks(help));
  // Five lines or more: the help window loads it only once.
  EXPECT_GE(LineCount(help), 5);
}

TEST_F(SampleFolderTest, TablesHaveTheBrowsersFieldsInTheCzechLanguage) {
  struct TExpectedField {
    const char* Name;
    std::uint8_t Type, SubType, Size;
  };
  const TExpectedField expected[] = {
      {"p", vellum::kFieldTypeString, 0, 10},
      {"r", vellum::kFieldTypeString, 0, 1},
      {"name", vellum::kFieldTypeString, 0, 120},
      {"otazka", vellum::kFieldTypeBlob, vellum::kFieldSubTypeMemo, 0},
      {"odpoved", vellum::kFieldTypeBlob, vellum::kFieldSubTypeMemo, 0},
      {"ccd", vellum::kFieldTypeString, 0, 100},
  };
  TStoredTableReader reader(Dezuri());
  for (const TSampleDatabase& d : SampleDatabases()) {
    SCOPED_TRACE(d.TableName);
    const TStoredTable table = reader.Read(d.TableName);
    EXPECT_EQ(table.LanguageID, 1029);
    EXPECT_EQ(table.SortID, 0);
    ASSERT_EQ(table.Fields.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
      EXPECT_EQ(table.Fields[i].GetName(), expected[i].Name);
      EXPECT_EQ(table.Fields[i].DataType, expected[i].Type) << expected[i].Name;
      EXPECT_EQ(table.Fields[i].SubType, expected[i].SubType) << expected[i].Name;
      EXPECT_EQ(table.Fields[i].Size, expected[i].Size) << expected[i].Name;
    }
  }
}

// Every entry is stored in its database, in entry order, and its texts decode back to
// the UTF-8 they were written in.
TEST_F(SampleFolderTest, EachDatabaseHoldsItsEntriesAndTheirTextsRoundTrip) {
  TStoredTableReader reader(Dezuri());
  for (const TSampleDatabase& d : SampleDatabases()) {
    SCOPED_TRACE(d.TableName);
    const TStoredTable table = reader.Read(d.TableName);
    std::vector<const TSampleEntry*> entries;
    for (const TSampleEntry& e : SampleEntries())
      if (e.Section == d.Section) entries.push_back(&e);
    ASSERT_GE(entries.size(), 8u);
    ASSERT_EQ(table.Records.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const TSampleEntry& e = *entries[i];
      const TStoredRecord& r = table.Records[i];
      EXPECT_EQ(r.p, std::to_string(e.Issue) + "/" + std::to_string(d.Year));
      EXPECT_EQ(r.r, std::to_string(e.Category));
      EXPECT_EQ(Utf8(r.name), e.Title);
      EXPECT_EQ(Utf8(r.otazka), WithCrLf(e.Question));
      EXPECT_EQ(Utf8(r.odpoved), WithCrLf(e.Answer));
      EXPECT_EQ(Utf8(r.ccd), e.FilePath);
    }
  }
}

TEST_F(SampleFolderTest, IssuesAndCategoriesAreWithinEachDatabase) {
  const std::set<std::string> prefixes = {"1/", "2/", "3/", "4/", "5/", "6/", "7/", "8/", "9/", "10", "11", "12"};
  TStoredTableReader reader(Dezuri());
  std::set<std::pair<int, bool>> settings;
  for (const TSampleDatabase& d : SampleDatabases()) {
    SCOPED_TRACE(d.TableName);
    settings.insert({d.IssueCount, d.AllIssues});
    std::set<int> issues, categories;
    for (const TStoredRecord& r : reader.Read(d.TableName).Records) {
      EXPECT_EQ(prefixes.count(r.p.substr(0, 2)), 1u) << r.p;
      const int issue = std::stoi(r.p);
      EXPECT_LE(issue, d.IssueCount) << r.p;
      issues.insert(issue);
      ASSERT_EQ(r.r.size(), 1u);
      EXPECT_TRUE(r.r[0] >= '1' && r.r[0] <= '8') << r.r;
      categories.insert(r.r[0] - '0');
    }
    // Every issue of the database has records.
    EXPECT_EQ(static_cast<int>(issues.size()), d.IssueCount);
    if (d.Section == 1) {
      EXPECT_EQ(categories.size(), 8u);
    }
  }
  EXPECT_EQ(settings.size(), SampleDatabases().size());
}

TEST_F(SampleFolderTest, TextsCarryCzechLettersQuotesAndLongTitles) {
  TStoredTableReader reader(Dezuri());
  std::string titles, all;
  std::size_t longestTitle = 0, longestMemo = 0;
  int mostQuestionLines = 0, mostAnswerLines = 0;
  for (const TSampleDatabase& d : SampleDatabases())
    for (const TStoredRecord& r : reader.Read(d.TableName).Records) {
      titles += Utf8(r.name) + "\n";
      all += Utf8(r.name + r.otazka + r.odpoved);
      longestTitle = std::max(longestTitle, r.name.size());
      longestMemo = std::max({longestMemo, r.otazka.size(), r.odpoved.size()});
      mostQuestionLines = std::max(mostQuestionLines, LineCount(r.otazka));
      mostAnswerLines = std::max(mostAnswerLines, LineCount(r.odpoved));
      EXPECT_TRUE(OnlyCrLfBreaks(r.otazka) && OnlyCrLfBreaks(r.odpoved)) << Utf8(r.name);
    }
  EXPECT_NE(titles.find("Příliš žluťoučký kůň úpěl ďábelské ódy"), std::string::npos);
  for (const char* letter : {"ě", "š", "č", "ř", "ž", "ý", "á", "í", "é", "ú", "ů", "ť", "ď", "ň", "ó", "Ř", "Ž",
                             "Š", "Č", "Ú", "„", "“", "–"})
    EXPECT_NE(all.find(letter), std::string::npos) << letter;
  // Quotes that the search filter and SQL texts must carry.
  EXPECT_NE(titles.find('"'), std::string::npos);
  EXPECT_NE(titles.find('\''), std::string::npos);
  // Titles far wider than the title label's 40 characters.
  EXPECT_GE(longestTitle, 100u);
  // More lines than the question (13) and answer (12) boxes show, and longer than any
  // string field.
  EXPECT_GT(mostQuestionLines, 13);
  EXPECT_GT(mostAnswerLines, 12);
  EXPECT_GT(longestMemo, 1000u);
}

// The texts the browser's switches and searches produce work on the fields as typed
// and sized: SUBSTRING of p, r against one character and a longer constant, LOWER and
// LIKE on the title and the memos, Czech capitals lowered under the session's language.
TEST_F(SampleFolderTest, TheBrowsersConditionsSelectTheMatchingRecords) {
  struct TCase {
    const char* Filter;
    bool (*Selects)(const TSampleEntry&);
  };
  const TCase cases[] = {
      {"SUBSTRING(p FROM 1 FOR 2) = \"5/\"", [](const TSampleEntry& e) { return e.Issue == 5; }},
      {"SUBSTRING(p FROM 1 FOR 2) = \"10\"", [](const TSampleEntry& e) { return e.Issue == 10; }},
      {"(r = \"1\") OR (r = \"3\")", [](const TSampleEntry& e) { return e.Category == 1 || e.Category == 3; }},
      {"LOWER(odpoved) LIKE \"%windows%\"",
       [](const TSampleEntry& e) { return Contains(LowerAscii(e.Answer), "windows"); }},
      {"LOWER(otazka) LIKE \"%autoexec%\" OR LOWER(name) LIKE \"%autoexec%\"",
       [](const TSampleEntry& e) { return Contains(LowerAscii(e.Question) + LowerAscii(e.Title), "autoexec"); }},
      {"LOWER(name) LIKE \"%řadič%\"", [](const TSampleEntry& e) { return Contains(e.Title, "Řadič"); }},
      {"LOWER(name) LIKE \"%\"\"%\"", [](const TSampleEntry& e) { return Contains(e.Title, "\""); }},
  };
  TStoredTableReader reader(Dezuri());
  // The condition no record meets, with a constant longer than the field.
  EXPECT_EQ(reader.CountPassing("poradna01", "r = \"@@@@\""), 0);
  for (const TCase& c : cases) {
    int expected = 0;
    for (const TSampleEntry& e : SampleEntries()) expected += e.Section == 1 && c.Selects(e) ? 1 : 0;
    EXPECT_GT(expected, 0) << c.Filter;
    EXPECT_EQ(reader.CountPassing("poradna01", Cp1250(c.Filter)), expected) << c.Filter;
  }
}

// The file a record names lies where the browser looks for it: the program's folder
// followed by ccd, found through the platform's path resolution.
TEST_F(SampleFolderTest, TheFileARecordNamesIsWrittenBesideTheTables) {
  TStoredTableReader reader(Dezuri());
  std::set<std::string> named;
  for (const TSampleDatabase& d : SampleDatabases())
    for (const TStoredRecord& r : reader.Read(d.TableName).Records)
      if (!r.ccd.empty()) named.insert(r.ccd);
  ASSERT_FALSE(SampleAttachments().empty());
  for (const TSampleAttachment& a : SampleAttachments()) {
    SCOPED_TRACE(a.FilePath);
    EXPECT_EQ(named.erase(a.FilePath), 1u);
    std::string resolved;
    ASSERT_TRUE(platform::ResolveFileName(folder_->Path().string() + a.FilePath, resolved));
    ASSERT_TRUE(fs::is_regular_file(resolved));
    EXPECT_EQ(ReadDiskFile(resolved), a.Content);
    EXPECT_TRUE(OnlyCrLfBreaks(a.Content));
    // Not executable: the browser refuses to open files with an execute bit.
    EXPECT_EQ(fs::status(resolved).permissions() & fs::perms::owner_exec, fs::perms::none);
  }
  // The rest name files missing from the folder, for the icon that opens nothing.
  for (const std::string& path : named) {
    std::string resolved;
    platform::ResolveFileName(folder_->Path().string() + path, resolved);
    EXPECT_FALSE(fs::exists(resolved)) << path;
  }
}

// ---- Runs of the tool of their own ---------------------------------------------------

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SampleToolTest, RefusesAnExistingFolderUnlessForced) {
  for (const char* existing : {"dezuri", "DEZURI"}) {
    SCOPED_TRACE(existing);
    TTempDirectory folder;
    fs::create_directory(folder.Path() / existing);
    vellum::testing::WriteDiskFile((folder.Path() / existing / "mine.txt").string(), "keep");

    const TToolRun refused = RunSampleTool({folder.Path().string()});
    EXPECT_EQ(refused.ExitStatus, 1);
    EXPECT_NE(refused.Output.find("already exists; give --force to replace it"), std::string::npos) << refused.Output;
    EXPECT_EQ(ReadDiskFile((folder.Path() / existing / "mine.txt").string()), "keep");
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{existing});

    const TToolRun forced = RunSampleTool({"--force", folder.Path().string()});
    EXPECT_EQ(forced.ExitStatus, 0) << forced.Output;
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"dezuri"});
    EXPECT_FALSE(fs::exists(folder.Path() / "dezuri" / "mine.txt"));
    EXPECT_TRUE(fs::exists(folder.Path() / "dezuri" / "data.ini"));
  }
}

TEST(SampleToolTest, ReportsWrongCommandLinesAndFolders) {
  TTempDirectory folder;
  const std::string dir = folder.Path().string();
  const std::string file = dir + "/plain-file";
  vellum::testing::WriteDiskFile(file, "x");
  struct TCase {
    std::vector<std::string> Args;
    int ExitStatus;
    const char* Message;
  };
  const TCase cases[] = {
      {{}, 2, "no folder given"},
      {{dir, "--large"}, 2, "--large needs a record count"},
      {{"--large", "0", dir}, 2, "--large needs a record count"},
      {{"--large", "12x", dir}, 2, "--large needs a record count"},
      {{"--quick", dir}, 2, "unknown option --quick"},
      {{dir, dir}, 2, "more than one folder given"},
      {{file}, 1, "is not a folder"},
  };
  for (const TCase& c : cases) {
    const TToolRun run = RunSampleTool(c.Args);
    EXPECT_EQ(run.ExitStatus, c.ExitStatus) << c.Message;
    EXPECT_NE(run.Output.find(c.Message), std::string::npos) << run.Output;
  }
  // Nothing was written by the runs that failed.
  EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"plain-file"});
}

TEST(SampleToolTest, LargeDatabaseAddsASectionOfTheGivenCount) {
  TTempDirectory folder;
  const TToolRun run = RunSampleTool({"--large", "700", folder.Path().string()});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  const std::string dezuri = (folder.Path() / "dezuri").string();
  const std::string ini = ReadDiskFile(dezuri + "/data.ini");
  EXPECT_NE(ini.find(Cp1250("\r\n\r\n[4]\r\nd_name=velka.dat\r\nd_caption=Velká databáze (700 dotazů)\r\n"
                            "num=12\r\nall=on\r\n")),
            std::string::npos);

  TStoredTableReader reader(dezuri);
  const TStoredTable table = reader.Read("velka");
  ASSERT_EQ(table.Records.size(), 700u);
  std::set<std::string> titles, issues, categories;
  for (const TStoredRecord& r : table.Records) {
    titles.insert(r.name);
    issues.insert(r.p);
    categories.insert(r.r);
  }
  EXPECT_EQ(titles.size(), 700u);
  EXPECT_EQ(issues.size(), 12u);
  EXPECT_EQ(categories.size(), 8u);
  // The sample databases are written as well.
  EXPECT_EQ(reader.Read("poradna01").Records.size(), SectionRecords(1).size());
}

}  // namespace
}  // namespace kordal::sample::testing
