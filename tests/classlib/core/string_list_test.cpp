// String lists: sorting and duplicates, names and values, text, files, notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/core/errors.h"
#include "classlib/core/memory_stream.h"
#include "classlib/core/string_list.h"
#include "temp_directory.h"

namespace classlib {
namespace {

// Copies the lines out so that a whole list can be compared in one check.
std::vector<std::string> Lines(const TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

// Counts the change notifications of a list.
class TChangeCounter : public TObject {
 public:
  // The parameter is required by the signature of TNotifyEvent; the sender itself is not used.
  void Changed(TObject*) { ++Changes; }
  void Changing(TObject*) { ++Changings; }
  int Changes = 0;
  int Changings = 0;
};

// A vector of added texts is given one by one, in this order, to a list that is already sorted.
struct TSortedCase {
  TDuplicates duplicates;
  std::vector<std::string> added;
  std::vector<std::string> expected;  // empty with raises
  bool raises;
};

TEST(StringListTest, SortedListsAndDuplicates) {
  // Equality disregards case. With dupIgnore the later "a" is dropped and the first spelling "A"
  // stays; with dupError the third text "B" collides with "b" and raises.
  const TSortedCase cases[] = {
      {dupIgnore, {"b", "A", "c", "a"}, {"A", "b", "c"}, false},
      {dupAccept, {"b", "a", "c", "A"}, {"A", "a", "b", "c"}, false},  // the duplicate goes before its equal
      {dupError, {"b", "a", "B"}, {}, true},
  };
  for (const TSortedCase& test : cases) {
    SCOPED_TRACE(test.duplicates);
    TStringList list;
    // Sorting is switched on while the list is empty, so each Add has to find the place for its
    // text.
    list.SetSorted(true);
    list.SetDuplicates(test.duplicates);
    if (test.raises) {
      try {
        for (const std::string& s : test.added) list.Add(s);
        ADD_FAILURE();
      } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
      }
      continue;
    }
    for (const std::string& s : test.added) list.Add(s);
    EXPECT_EQ(Lines(list), test.expected);
  }
}

TEST(StringListTest, SortedListsRefuseInsertAndFindByOrder) {
  TStringList list;
  list.Add("pear");
  list.Add("Apple");
  list.Add("fig");
  // Here the lines are already present, and switching sorting on must put them in order at once.
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Apple", "fig", "pear"}));
  EXPECT_EQ(list.IndexOf("PEAR"), 2);
  int index = -1;
  // On failure the index still tells where the text would belong: "grape" falls between "fig" at 1
  // and "pear" at 2, so it is 2.
  EXPECT_FALSE(list.Find("grape", index));
  EXPECT_EQ(index, 2);
  try {
    list.Insert(0, "x");
    ADD_FAILURE();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "Operation not allowed on sorted list");
  }
  // Replacing or moving a line could break the order just as an insertion could, so these are
  // refused too.
  EXPECT_THROW(list.Put(0, "x"), EStringListError);
  EXPECT_THROW(list.Move(0, 2), EStringListError);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Apple", "fig", "pear"}));  // nothing lost
  // The same search that found "pear" above must now fail, as case has begun to count.
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("PEAR"), -1);
}

TEST(StringListTest, IndexErrorsNameTheIndex) {
  TStringList list;
  list.Add("a");
  try {
    list.Get(1);
    ADD_FAILURE();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (1)");
  }
  EXPECT_THROW(list.Delete(-1), EStringListError);
  // With one line, index 1 would be the place right after the last, so 2 is the first index that
  // is out of range for an insertion.
  EXPECT_THROW(list.Insert(2, "x"), EStringListError);
  EXPECT_THROW(list.Move(0, 1), EStringListError);
  // The refused calls must leave the list as it was, without a half-finished move or deletion.
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a"}));
}

TEST(StringListTest, NamesAndValues) {
  TStringList list;
  // The lines cover the special cases: "plain" has no equals sign and therefore no name, "empty="
  // has a name without a value, and "NUM" repeats an earlier name in another case.
  list.SetText("d_name=kordal.dat\r\nnum=3\r\nplain\r\nempty=\r\nNUM=9\r\n");
  EXPECT_EQ(list.Names(0), "d_name");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.Values("Num"), "3");  // the first of that name, without regard to case
  EXPECT_EQ(list.Values("empty"), "");
  EXPECT_EQ(list.Values("missing"), "");
  EXPECT_EQ(list.ValueFromIndex(0), "kordal.dat");
  // Values gives an empty text both for a name without a value and for a missing name, so the
  // index is what tells the two apart.
  EXPECT_EQ(list.IndexOfName("EMPTY"), 3);
  // Changes the first matching line in place, while a name not yet in the list is added at the
  // end.
  list.SetValues("num", "4");
  EXPECT_EQ(list.Get(1), "num=4");
  list.SetValues("new", "x");
  EXPECT_EQ(list.Get(list.Count() - 1), "new=x");
  // Setting an empty value removes the line and does not leave "d_name=" behind.
  list.SetValues("d_name", "");
  EXPECT_EQ(list.IndexOfName("d_name"), -1);
}

struct TTextCase {
  const char* text;
  std::vector<std::string> lines;
};

TEST(StringListTest, TextSplitsAtEveryKindOfLineBreak) {
  // A break ends a line and does not open another one, so "one\r\n" is a single line and two
  // breaks alone are two empty ones. Only "\r\n" counts as a pair: in "a\n\rb" the characters are
  // two breaks with an empty line between them.
  const TTextCase cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\n", {"one"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\ntwo\rthree\r\n", {"one", "two", "three"}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"\xE8\x9A\r\n", {"\xE8\x9A"}},  // code-page bytes pass through
  };
  for (const TTextCase& test : cases) {
    SCOPED_TRACE(test.text);
    TStringList list;
    list.SetText(test.text);
    EXPECT_EQ(Lines(list), test.lines);
  }
  TStringList list;
  list.Add("SELECT *");
  list.Add("FROM t");
  // Every line gets a break, the last one included, whatever kind of break the text was read with.
  EXPECT_EQ(list.Text(), "SELECT *\r\nFROM t\r\n");
}

TEST(StringListTest, OneNotificationPerUpdate) {
  // Declared before the list and so destroyed after it, which keeps the bound events pointing at a
  // live object.
  TChangeCounter counter;
  TStringList list;
  list.OnChange = TNotifyEvent::Bind<&TChangeCounter::Changed>(&counter);
  list.OnChanging = TNotifyEvent::Bind<&TChangeCounter::Changing>(&counter);
  list.Add("a");
  EXPECT_EQ(counter.Changes, 1);
  EXPECT_EQ(counter.Changings, 1);
  list.BeginUpdate();
  list.Add("b");
  // Updates nest: the inner EndUpdate must not notify, and only the outer one that closes the last
  // level does. The three changes made in between count as one, which takes both counters from 1
  // to 2.
  list.BeginUpdate();
  list.Delete(0);
  list.EndUpdate();
  list.Add("c");
  EXPECT_EQ(counter.Changes, 1);
  list.EndUpdate();
  EXPECT_EQ(counter.Changes, 2);
  EXPECT_EQ(counter.Changings, 2);
  list.SetText("x\r\ny\r\nz");  // one change for the whole text
  EXPECT_EQ(counter.Changes, 3);
  list.Clear();
  list.Clear();  // clearing an empty list changes nothing
  EXPECT_EQ(counter.Changes, 4);
}

TEST(StringListTest, AssignCopiesTextsAndObjects) {
  TStringList source, dest;
  TChangeCounter object;
  // The object is a local variable, so the lists may hold its address but must not delete it.
  source.AddObject("a", &object);
  source.Add("b");
  dest.Add("old");
  // The old line has to go, since Assign replaces the content and does not append to it.
  dest.Assign(&source);
  EXPECT_EQ(Lines(dest), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(dest.Objects(0), &object);
  EXPECT_TRUE(dest.Equals(source));
  dest.Put(1, "B");
  // Equals tells "B" from "b", although searches in the list disregard case by default.
  EXPECT_FALSE(dest.Equals(source));
  EXPECT_EQ(dest.Objects(0), &object);
}

TEST(StringListTest, FilesAndStreamsKeepTheBytes) {
  vellum::testing::TTempDirectory folder;
  TStringList list;
  list.Add("první");
  // These two bytes are not valid UTF-8, so any conversion on the way to the file or back would
  // change them.
  list.Add("\x9A\xE8");
  list.SaveToFile(folder / "help.txt");
  TStringList loaded;
  loaded.LoadFromFile(folder / "HELP.TXT");  // found without regard to case
  EXPECT_TRUE(loaded.Equals(list));
  EXPECT_THROW(loaded.LoadFromFile(folder / "missing.txt"), EFOpenError);

  TMemoryStream stream;
  // The eight bytes end with "b", without a line break after it.
  stream.Write("skip|a\nb", 8);
  // Writing left the position at the end, where nothing remains to be read. Position 5 is just
  // behind "skip|".
  stream.SetPosition(5);
  loaded.LoadFromStream(stream);  // from the position on
  EXPECT_EQ(Lines(loaded), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace classlib
