// INI files: a table of file texts and what reading them gives.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "classlib/core/ini_file.h"
#include "classlib/core/string_list.h"
#include "temp_directory.h"

namespace classlib {
namespace {

// Binary mode keeps the line breaks exactly as a case spells them, and truncation lets one name be
// reused for case after case. The stream closes on return, so the bytes are in the file before a
// TIniFile reads it.
void WriteFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Copies the list into a vector so that a test can compare content and order in one expectation.
std::vector<std::string> Lines(const TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

struct TIniCase {
  const char* text;
  const char* section;
  const char* key;
  const char* expected;  // "<default>" when the key is missing
};

// Each row is a whole file and one lookup in it. Quotes are removed only as a matching pair around
// the value: \"a\" and \"b\" loses its first and last character, while a lone quote or a mixed
// pair stays. The line is split at the first equals sign, so key=a=b gives a=b. Blanks around
// section names, keys and values are dropped.
const TIniCase kCases[] = {
    {"[1]\r\nd_name=kordal.dat\r\n", "1", "d_name", "kordal.dat"},
    {"[1]\nd_name=kordal.dat\n", "1", "d_name", "kordal.dat"},                      // LF only
    {"[1]\nd_name=kordal.dat", "1", "d_name", "kordal.dat"},                        // no final break
    // Names in code page 1252 (the test language's), compared without regard to case.
    {"  [ Sekce ]  \r\n  Cl\xE9  =  hodnota s mezerou  \r\n", "sekce", "CL\xC9", "hodnota s mezerou"},
    {"[A]\nkey=first\nKEY=second\n", "a", "key", "first"},                           // first duplicate wins
    {"[A]\nkey=one\n[B]\nx=1\n[a]\nkey=two\nother=3\n", "A", "other", "<default>"},  // only the first [A]
    {"[A]\nkey=\"quoted\"\n", "A", "key", "quoted"},
    {"[A]\nkey='single'\n", "A", "key", "single"},
    {"[A]\nkey=\"mixed'\n", "A", "key", "\"mixed'"},
    {"[A]\nkey=\"a\" and \"b\"\n", "A", "key", "a\" and \"b"},                       // one pair at the ends
    {"[A]\nkey=\"\n", "A", "key", "\""},
    {"[A]\nkey=''\n", "A", "key", ""},
    {"[A]\nkey=\n", "A", "key", ""},                                                 // empty is a value
    {"[A]\nkey=a=b\n", "A", "key", "a=b"},
    {"[A]\n;key=comment\n", "A", "key", "<default>"},
    {"[A]\nno equals sign\n", "A", "no equals sign", "<default>"},
    {"key=before any section\n[A]\n", "A", "key", "<default>"},
    {"[A]\nkey=\xE8\x9A\xBE\r\n", "A", "key", "\xE8\x9A\xBE"},                       // bytes pass through
    {"[A]\nkey=1\n", "B", "key", "<default>"},
    {"", "A", "key", "<default>"},
};

TEST(IniFileTest, ReadStringFollowsThePlatformRules) {
  vellum::testing::TTempDirectory folder;
  for (const TIniCase& test : kCases) {
    SCOPED_TRACE(test.text);
    WriteFile(folder / "data.ini", test.text);
    TIniFile ini(folder / "data.ini");
    // The default is a text that no row's file contains, so a missing key can be told from a key
    // with an empty value.
    EXPECT_EQ(ini.ReadString(test.section, test.key, "<default>"), test.expected);
  }
}

TEST(IniFileTest, LongLinesAreReadWhole) {
  vellum::testing::TTempDirectory folder;
  std::string value(100000, 'x');
  WriteFile(folder / "data.ini", "[A]\nkey=" + value + "\nnext=1\n");
  TIniFile ini(folder / "data.ini");
  EXPECT_EQ(ini.ReadString("A", "key", ""), value);
  // Finding the next key shows that reading goes on at the right place after the long line.
  EXPECT_EQ(ini.ReadInteger("A", "next", 0), 1);
}

struct TIntegerCase {
  const char* value;
  std::int32_t expected;
};

TEST(IniFileTest, IntegersAndBooleans) {
  // Hexadecimal may fill all 32 bits, so 0xFFFFFFFF wraps to -1, but 0x100000000 needs a 33rd bit
  // and gives the default. Decimal 3000000000 is above 2147483647 and gives it too. Trailing
  // letters, an empty value and a bare 0x also fail as a whole, with no partial result. Blanks and
  // quotes are gone before the conversion.
  const TIntegerCase cases[] = {{"12", 12},         {" -7 ", -7},     {"0x1F", 31},          {"$ff", 255},
                                {"0xFFFFFFFF", -1}, {"12abc", -99},   {"", -99},             {"3000000000", -99},
                                {"0x", -99},        {"'5'", 5},       {"0x100000000", -99}};
  vellum::testing::TTempDirectory folder;
  for (const TIntegerCase& test : cases) {
    SCOPED_TRACE(test.value);
    WriteFile(folder / "data.ini", std::string("[1]\nnum=") + test.value + "\n");
    TIniFile ini(folder / "data.ini");
    // No row holds -99 as its value, so that result always means the default was used.
    EXPECT_EQ(ini.ReadInteger("1", "num", -99), test.expected);
  }
  WriteFile(folder / "data.ini", "[1]\non=1\noff=0\nword=on\n");
  TIniFile ini(folder / "data.ini");
  // The defaults here and on the next call are the opposite of the expected answers, so neither
  // can pass by falling back.
  EXPECT_TRUE(ini.ReadBool("1", "on", false));
  EXPECT_FALSE(ini.ReadBool("1", "off", true));
  EXPECT_TRUE(ini.ReadBool("1", "word", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool("1", "missing", false));
}

TEST(IniFileTest, SectionsKeysAndExistence) {
  vellum::testing::TTempDirectory folder;
  // Section 1 appears twice on purpose: it is listed once, and the key all in its second block is
  // never found.
  WriteFile(folder / "DATA.INI",
            "[1]\r\nd_name=a.dat\r\nd_caption=První\r\nnum=3\r\n[2]\r\nd_name=b.dat\r\n[empty]\r\n[1]\r\nall=on\r\n");
  TIniFile ini(folder / "data.ini");  // found without regard to case
  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"1", "2", "empty"}));
  // The same list serves all three calls, and each one replaces what the previous call left in it.
  ini.ReadSection("1", list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"d_name", "d_caption", "num"}));
  ini.ReadSectionValues("2", list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"d_name=b.dat"}));
  EXPECT_TRUE(ini.SectionExists("2"));
  EXPECT_FALSE(ini.SectionExists("empty"));  // a section without keys does not count
  EXPECT_FALSE(ini.SectionExists("3"));
  EXPECT_TRUE(ini.ValueExists("1", "NUM"));
  EXPECT_FALSE(ini.ValueExists("1", "all"));
}

TEST(IniFileTest, AMissingFileReadsAsEmpty) {
  vellum::testing::TTempDirectory folder;
  // The folder dezuri is never created. Opening such a file raises nothing, and each read then
  // returns the caller's default.
  TIniFile ini(folder / "dezuri\\data.ini");
  EXPECT_EQ(ini.ReadString("1", "d_caption", "Databáze"), "Databáze");
  EXPECT_EQ(ini.ReadInteger("1", "num", 1), 1);
  TStringList list;
  // The old entry shows that ReadSections empties the list even when there is no file to read.
  list.Add("stale");
  ini.ReadSections(list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(ini.SectionExists("1"));
}

TEST(IniFileTest, TheFileIsReadAfreshEachTime) {
  vellum::testing::TTempDirectory folder;
  WriteFile(folder / "data.ini", "[1]\nnum=1\n");
  TIniFile ini(folder / "data.ini");
  EXPECT_EQ(ini.ReadInteger("1", "num", 0), 1);
  // The same TIniFile object sees the new content, so values must not be kept between calls.
  WriteFile(folder / "data.ini", "[1]\nnum=2\n");
  EXPECT_EQ(ini.ReadInteger("1", "num", 0), 2);
}

}  // namespace
}  // namespace classlib
