// The index file: its header and descriptors byte by byte, the descriptor operations and
// the open-time check, the page caches, damaged pages, scrambling and the lock bytes.
#include "engine/index_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "engine/engine_settings.h"
#include "engine/file_lock_retry.h"
#include "engine/scramble.h"
#include "index_test_support.h"

namespace vellum::testing {
namespace {

using namespace file_integers;

// Makes a test key of k bytes, and k must be at least 3. The value is stored high byte first, so
// comparing bytes gives the same order as comparing numbers: 300 becomes 1, 1, 44 and sorts after
// 255, which is 1, 0, 255. The rest stays zero, which gives trailing compression something to
// save. Values above 65535 lose their upper bits and would repeat earlier keys.
Bytes Key(std::uint32_t v, std::uint16_t k) {
  Bytes key(k, 0);
  key[0] = 1;
  key[1] = static_cast<std::uint8_t>(v >> 8);
  key[2] = static_cast<std::uint8_t>(v);
  return key;
}

// A cursor whose change check answers as told.
class TChangeCursor : public TBytewiseIndexCursor {
 public:
  using TBytewiseIndexCursor::TBytewiseIndexCursor;
  bool CheckChanged() override {
    ++Checks;
    return Changed;
  }
  // The answer for the next checks; a test sets it to act out a change made by another process.
  bool Changed = false;
  // Counts the calls, so that a test can tell a page request that asked the cursor from one that
  // did not.
  std::int32_t Checks = 0;
};

// Adds two helpers to the shared fixture, for filling an index and for a round trip through the
// file's bytes. The page store tests further down derive from it as well.
class IndexFileHeaderTest : public IndexFileTest {
 protected:
  // Inserts the keys 1 to count in rising order, each with its own value as the record number. The
  // key size k must be the one in the index's descriptor, since the key buffer is made with
  // exactly that length. The cursor is local, so callers that go on to read the tree make their
  // own.
  void InsertKeys(std::uint8_t index, std::uint16_t k, std::uint32_t count) {
    TBytewiseIndexCursor cursor(index);
    for (std::uint32_t v = 1; v <= count; ++v)
      IndexInsertKey(*file_, cursor, Key(v, k).data(), static_cast<std::int32_t>(v));
  }
  // Writes everything back and opens the file again from its bytes.
  void Reopen() {
    // Pages go out before the header, because the roots and the end of file in the header refer to
    // them. The header write is unforced, so the change counter rises only when the header has
    // changes. After the close and open the page caches start empty, and the next page request is
    // a miss.
    file_->FlushPages();
    file_->WriteHeader(false);
    file_->Close();
    file_->Open();
  }
};

// Until its first write a new file exists as a header image in memory: its logical end is already
// 4096 while the stored size is still 0. The test then compares the whole written block, so a
// stray byte anywhere in the header would show.
TEST_F(IndexFileHeaderTest, ANewFileIsItsHeaderAfterTheFirstWriteBack) {
  EXPECT_EQ(file_->EndOfFile(), 4096);
  EXPECT_EQ(file_->SecondaryCount(), 0);
  EXPECT_TRUE(file_->IsHeaderChanged());
  EXPECT_EQ(file_->GetFileSize(), 0);
  file_->WriteHeader(false);

  Bytes expected(4096, 0);
  expected[0] = 1;          // change counter, raised by the write
  expected[8] = 4;          // version
  expected[10] = 0x10;      // end of file 4096
  const int slot31 = 3734;  // 14 + 31 * 120
  // Names are stored with a length byte in front, here 11, followed by the characters. The key
  // size follows at offset 31 of the descriptor, which leaves 30 bytes for the name.
  const char name[] = "Sys Deleted";
  expected[slot31] = 11;
  std::memcpy(expected.data() + slot31 + 1, name, 11);
  expected[slot31 + 31] = 5;  // key size
  expected[3979] = 1;         // the header was written with changes
  EXPECT_EQ(file_->GetFileSize(), 4096);
  EXPECT_EQ(ReadFileBytes(0, 4096), expected);
  EXPECT_FALSE(file_->IsHeaderChanged());

  // Nothing changed: an unforced write does nothing, a forced one raises the counter.
  file_->WriteHeader(false);
  EXPECT_EQ(ReadFileBytes(0, 1)[0], 1);
  file_->WriteHeader(true);
  // A forced write without changes still raises the counter to 2, but the byte at 3979 becomes 0,
  // since it tells whether that particular write carried changes.
  Bytes forced = ReadFileBytes(0, 4096);
  EXPECT_EQ(forced[0], 2);
  EXPECT_EQ(forced[3979], 0);
}

// Secondary index 1 has its descriptor at 14 + 1 * 120 = 134, and it ends before 254. The expected
// bytes are built by hand rather than by the descriptor code, so that a shifted field cannot
// cancel itself out between writing and reading.
TEST_F(IndexFileHeaderTest, ASecondaryDescriptorByteByByte) {
  TEngineIndexDesc desc = MakeDesc("ByName", 12, false, kCompressBoth, {2, 5});
  desc.CaseInsensitive = 1;
  desc.FieldDescending[1] = 1;
  file_->AddSecondaryIndex(desc);
  file_->WriteHeader(false);
  Bytes header = ReadFileBytes(0, 4096);
  EXPECT_EQ(header[13], 1);
  Bytes expected(120, 0);
  expected[0] = 6;
  std::memcpy(expected.data() + 1, "ByName", 6);
  expected[31] = 12;  // key size
  expected[34] = 1;   // case-insensitive
  expected[35] = 0;   // not unique
  expected[36] = 3;   // compression
  expected[37] = 2;   // field count
  expected[39] = 1;   // second field descending
  expected[54] = 2;   // field numbers
  expected[56] = 5;
  EXPECT_EQ(Bytes(header.begin() + 134, header.begin() + 254), expected);

  TEngineIndexDesc back;
  file_->GetIndexDesc(1, back);
  EXPECT_EQ(back.GetName(), "ByName");
  EXPECT_EQ(back.FieldNumbers[1], 5);
  // Room for 16 field numbers of two bytes each, low byte first; fields 2 and 5 therefore come
  // back as 2, 0, 5, 0.
  std::uint8_t fields[32];
  file_->GetIndexFields(1, fields);
  EXPECT_EQ(Bytes(fields, fields + 4), (Bytes{2, 0, 5, 0}));
}

// The index is filled to its limit of 30 secondary indexes first, as only then can the limit
// itself be tested. The other refusals are tested after two indexes are gone, because a full file
// could answer with the limit error instead.
TEST_F(IndexFileHeaderTest, DescriptorOperationsReportTheirErrors) {
  fields_.Fields[3] = {3, 8};  // a BLOB field
  file_->SetPrimaryIndex(MakeDesc("", 10, true, 0));
  for (int i = 1; i <= 30; ++i) file_->AddSecondaryIndex(MakeDesc("Index" + std::to_string(i), 10, false, 0));
  struct Case {
    const char* what;
    std::function<void()> call;
    std::int32_t code;
  } cases[] = {
      {"a 31st secondary index", [&] { file_->AddSecondaryIndex(MakeDesc("More", 10, false, 0)); }, kErrIndexLimits},
      {"a second primary index", [&] { file_->SetPrimaryIndex(MakeDesc("", 10, true, 0)); }, kErrPrimaryExists},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedCode(c.call), c.code) << c.what;

  // The highest number goes first, so that no other index has to move and Index7 keeps its place
  // for the duplicate name case.
  file_->DeleteIndex(30, true);
  file_->DeleteIndex(29, true);
  TEngineIndexDesc seventeen = MakeDesc("Wide", 10, false, 0);
  seventeen.FieldCount = 17;
  TEngineIndexDesc blob = MakeDesc("Blob", 10, false, 0, {1, 3});
  Case more[] = {
      {"letter case and blanks", [&] { file_->AddSecondaryIndex(MakeDesc("index7  ", 10, false, 0)); }, kErrIndexExists},
      {"empty name", [&] { file_->AddSecondaryIndex(MakeDesc("", 10, false, 0)); }, kErrIndexNameMissing},
      {"bad first character", [&] { file_->AddSecondaryIndex(MakeDesc("7up", 10, false, 0)); }, kErrIndexName},
      {"17 fields", [&] { file_->AddSecondaryIndex(seventeen); }, kErrIndexLimits},
      {"a BLOB key field", [&] { file_->AddSecondaryIndex(blob); }, kErrIndexFieldType},
  };
  for (const Case& c : more) EXPECT_EQ(RaisedCode(c.call), c.code) << c.what;
  // The error text belongs to the last error raised, so the BLOB case has to stay last in the
  // list. The count of 28 shows that none of the refused additions left a descriptor behind.
  EXPECT_EQ(GetEngineErrorText(2), "Blob");
  EXPECT_EQ(file_->SecondaryCount(), 28);
}

// Bytes C8 and E8 are the upper and lower case of one accented letter, in the Central European
// code page as well as in the Western one. A blank behind the name is ignored in the comparison,
// while a blank in front makes the name itself invalid. The plain letter E counts as a different
// one, so the last name is accepted; RaisedCode gives 0 when nothing is raised.
TEST_F(IndexFileHeaderTest, IndexNamesCompareWithoutCaseButWithAccents) {
  file_->AddSecondaryIndex(MakeDesc("\xC8isla", 10, false, 0));  // "Čisla" / "Èisla"
  EXPECT_EQ(RaisedCode([&] { file_->AddSecondaryIndex(MakeDesc(" \xE8ISLA", 10, false, 0)); }), kErrIndexName);
  EXPECT_EQ(RaisedCode([&] { file_->AddSecondaryIndex(MakeDesc("\xE8ISLA ", 10, false, 0)); }), kErrIndexExists);
  EXPECT_EQ(RaisedCode([&] { file_->AddSecondaryIndex(MakeDesc("Eisla", 10, false, 0)); }), 0);
}

// An empty field list is taken as the statement that the table has no primary index. That mark is
// cleared again before a real primary index is set.
TEST_F(IndexFileHeaderTest, APrimaryIndexWithoutFieldsMeansNone) {
  file_->SetPrimaryIndex(MakeDesc("", 0, true, 0, {}));
  EXPECT_TRUE(file_->NoPrimaryIndex());
  fields_.Fields[2] = {3, 8};
  file_->SetNoPrimaryIndex(false);
  EXPECT_EQ(RaisedCode([&] { file_->SetPrimaryIndex(MakeDesc("", 9, false, 2, {2})); }), kErrIndexFieldType);
  // A primary index has no name of its own, so the error text uses the word Primary in its place.
  EXPECT_EQ(GetEngineErrorText(2), "Primary");
  file_->SetPrimaryIndex(MakeDesc("", 9, false, 2, {1}));
  TEngineIndexDesc primary;
  file_->GetIndexDesc(0, primary);
  // The descriptor was passed as not unique; setting it as the primary index makes it unique,
  // while its compression is kept as given.
  EXPECT_EQ(primary.Unique, 1);
  EXPECT_EQ(primary.Compression, 2);
  EXPECT_FALSE(file_->NoPrimaryIndex());
}

// Deleting index 2 of 4 moves I3 to number 2 and I4 to number 3, and puts the descriptor of I2 at
// number 4, just past the new count of 3. There it keeps its free-page chain, which would
// otherwise be lost to the file. The next index added takes over that slot and chain.
TEST_F(IndexFileHeaderTest, DeletingTheSecondOfFourParksItsDescriptorForTheNextIndex) {
  file_->SetPrimaryIndex(MakeDesc("", 10, true, 0));
  for (int i = 1; i <= 4; ++i) file_->AddSecondaryIndex(MakeDesc("I" + std::to_string(i), 10, false, 0));
  TBytewiseIndexCursor cursor(2);
  InsertKeys(2, 10, 600);
  const std::int32_t root = file_->RootPage(2);
  // The tree is given to the free-page chain before the index is deleted, since the chain head in
  // the descriptor is what carries the pages over. Freeing leaves the root in the descriptor as it
  // was, which is why the parked descriptor still shows it.
  IndexFreePageTree(*file_, cursor);
  const std::int32_t freeHead = file_->FreePageHead(2);
  file_->DeleteIndex(2, true);
  EXPECT_EQ(file_->SecondaryCount(), 3);
  TEngineIndexDesc desc;
  file_->GetIndexDesc(2, desc);
  EXPECT_EQ(desc.GetName(), "I3");
  file_->GetIndexDesc(3, desc);
  EXPECT_EQ(desc.GetName(), "I4");
  file_->GetIndexDesc(4, desc);
  EXPECT_EQ(desc.GetName(), "I2");
  EXPECT_EQ(desc.RootPage, root);
  EXPECT_EQ(desc.FreePageHead, freeHead);

  file_->AddSecondaryIndex(MakeDesc("I5", 10, false, 0));
  file_->GetIndexDesc(4, desc);
  EXPECT_EQ(desc.GetName(), "I5");
  // The root must start at 0 although the parked descriptor held one: that page is now on the free
  // chain, and an index starting from it would use a freed page as its tree.
  EXPECT_EQ(desc.RootPage, 0);
  EXPECT_EQ(desc.FreePageHead, freeHead);
  // The new index takes the removed index's pages before the file grows.
  const std::int32_t eof = file_->EndOfFile();
  // The same 600 keys of the same size need no more pages than the removed tree gave back, so the
  // end of file must stay where it was.
  InsertKeys(4, 10, 600);
  EXPECT_EQ(file_->EndOfFile(), eof);
  TBytewiseIndexCursor fourth(4);
  EXPECT_EQ(TTreeChecker(*file_, fourth).Check().Error, "");
}

// The caches are kept by index number: after a deletion the moved indexes must be read
// under their new numbers, with their own key sizes, and no change may be lost.
TEST_F(IndexFileHeaderTest, DeletingAnIndexWritesAndDropsTheCachesThatMove) {
  file_->SetPrimaryIndex(MakeDesc("", 10, true, 0));
  file_->AddSecondaryIndex(MakeDesc("Short", 10, false, kCompressDuplicates));
  file_->AddSecondaryIndex(MakeDesc("Long", 40, false, kCompressBoth));
  InsertKeys(1, 10, 900);
  InsertKeys(2, 40, 900);
  TBytewiseIndexCursor first(1);
  // The page set is taken while the tree is still whole; after the freeing it is what the parked
  // chain is compared with.
  const std::set<std::int32_t> removedPages = TTreeChecker(*file_, first).Check().TreePages;
  IndexFreePageTree(*file_, first);
  file_->DeleteIndex(1, true);
  // Number 1 now means the index with 40-byte keys. A page left in the cache from the old number 1
  // would be read with the wrong key size, so a full check and the first key's length are compared
  // here.
  TBytewiseIndexCursor moved(1);
  TTreeReport report = TTreeChecker(*file_, moved).Check();
  EXPECT_EQ(report.Error, "");
  ASSERT_EQ(report.Entries.size(), 900u);
  EXPECT_EQ(report.Entries.front().first, Key(1, 40));
  EXPECT_EQ(file_->CachedPageCount(2), 0);
  // The freed pages of the removed index reached the file: its parked descriptor's
  // chain holds them all.
  file_->DropPages();
  // The parked root still points to a page that is now free. It is cleared so that the checker
  // walks just the free chain and does not take freed pages for a tree.
  file_->SetRootPage(2, 0);
  TBytewiseIndexCursor parked(2);
  TTreeReport chain = TTreeChecker(*file_, parked).Check();
  EXPECT_EQ(chain.Error, "");
  EXPECT_EQ(std::set<std::int32_t>(chain.FreePages.begin(), chain.FreePages.end()), removedPages);
}

// The primary index takes page 4096, and deleting its one key puts that page on its own chain. The
// other index then grows the file to get 8192 instead of borrowing the free page, and the primary
// index's next key brings it back to 4096.
TEST_F(IndexFileHeaderTest, FreedPagesServeOnlyTheirOwnIndex) {
  file_->SetPrimaryIndex(MakeDesc("", 10, true, 0));
  file_->AddSecondaryIndex(MakeDesc("Other", 10, false, 0));
  TBytewiseIndexCursor primary(0), other(1);
  IndexInsertKey(*file_, primary, Key(1, 10).data(), 1);
  IndexDeleteKey(*file_, primary, Key(1, 10).data());
  EXPECT_EQ(file_->FreePageHead(0), 4096);
  IndexInsertKey(*file_, other, Key(1, 10).data(), 1);
  EXPECT_EQ(file_->RootPage(1), 8192);
  IndexInsertKey(*file_, primary, Key(2, 10).data(), 2);
  EXPECT_EQ(file_->RootPage(0), 4096);
}

TEST_F(IndexFileHeaderTest, TheOpenCheckRefusesDamagedHeaders) {
  fields_.Fields[1] = {6, 4};
  fields_.Fields[2] = {1, 21};
  fields_.Fields[3] = {3, 8};
  // The check works out key sizes from the fields, so these must add up. A key field takes its
  // length plus one byte, and an index that is not unique adds four bytes for the row id: 4 + 1 =
  // 5 for the primary, 21 + 1 + 4 = 26 for ByName, and 5 + 22 + 4 = 31 for Both.
  file_->SetPrimaryIndex(MakeDesc("", 5, true, 0, {1}));
  file_->AddSecondaryIndex(MakeDesc("ByName", 26, false, 0, {2}));
  file_->AddSecondaryIndex(MakeDesc("Both", 31, false, 0, {1, 2}));
  InsertKeys(1, 26, 300);
  Reopen();
  file_->CheckHeader();

  struct Case {
    const char* what;
    int offset;
    Bytes bytes;
    std::int32_t code;
  } cases[] = {
      {"version 3", 8, {3}, kErrVersion},
      {"an unknown field in slot 2", 254 + 54, {9, 0}, kErrHeaderCorrupt},
      {"a BLOB field", 254 + 54, {3, 0}, kErrHeaderCorrupt},
      {"a root past the last page", 134 + 86, {0, 0, 0, 0x70}, kErrHeaderCorrupt},
      {"a free head inside the header", 134 + 90, {0x10, 0, 0, 0}, kErrHeaderCorrupt},
      {"a second index named alike", 254, {6, 'b', 'y', 'n', 'a', 'm', 'e'}, kErrHeaderCorrupt},
      {"a name starting with a digit", 254 + 1, {'1'}, kErrHeaderCorrupt},
      {"a named primary index", 14, {1, 'P'}, kErrHeaderCorrupt},
      {"a primary index that is not unique", 14 + 35, {0}, kErrHeaderCorrupt},
      {"17 fields", 134 + 37, {17}, kErrHeaderCorrupt},
  };
  const Bytes sound = ReadFileBytes(0, 4096);
  // Each case starts from the sound header, so damages do not add up and the code belongs to the
  // one change named. ReadHeader takes the bytes without judging them; the refusal comes from
  // CheckHeader.
  for (const Case& c : cases) {
    Bytes damaged = sound;
    std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + c.offset);
    WriteFileBytes(0, damaged);
    file_->ReadHeader();
    EXPECT_EQ(RaisedCode([&] { file_->CheckHeader(); }), c.code) << c.what;
  }
}

// Each field of a descriptor that the key and page code trust, damaged: refused at open,
// and refused as well when another process's header with it is taken over (the image
// then stays as it was).
TEST_F(IndexFileHeaderTest, DamagedDescriptorsAreRefusedAtOpenAndWhenTakenOver) {
  fields_.Fields[1] = {6, 4};
  fields_.Fields[2] = {1, 21};
  file_->SetPrimaryIndex(MakeDesc("", 5, true, 0, {1}));
  file_->AddSecondaryIndex(MakeDesc("ByName", 26, false, 0, {2}));
  file_->AddSecondaryIndex(MakeDesc("Both", 31, false, 0, {1, 2}));
  InsertKeys(1, 26, 400);
  Reopen();
  file_->CheckHeader();
  // The file has to be long enough for the misplaced offsets 4097 and 6144 to lie inside it.
  // Otherwise they could be refused for being past the end, and the page boundary rule would go
  // untested.
  ASSERT_GE(file_->EndOfFile(), 4 * 4096);

  struct Case {
    const char* what;
    int offset;
    Bytes bytes;
  } cases[] = {
      {"a key size 14 read as 3854", 134 + 31, {0x0E, 0x0F}},
      {"a key size above 528", 254 + 31, {0x11, 0x02}},
      {"a primary key size one short", 14 + 31, {4, 0}},
      {"a key size without the row-id tail", 254 + 31, {27, 0}},
      {"a unique index keeping the row-id tail", 134 + 35, {1}},
      {"a field count above the listed fields", 254 + 37, {3}},
      {"a field count below the listed fields", 254 + 37, {1}},
      {"a field count of 0 with a listed field", 134 + 37, {0}},
      {"a root off a page boundary", 134 + 86, {0x01, 0x10, 0, 0}},
      {"a free-page head off a page boundary", 254 + 90, {0x00, 0x18, 0, 0}},
      {"a negative root", 14 + 86, {0, 0x10, 0, 0x80}},
      {"Sys Deleted with key size 6", 3734 + 31, {6, 0}},
      {"Sys Deleted with key size 0", 3734 + 31, {0, 0}},
      {"a Sys Deleted root past the last page", 3734 + 86, {0, 0, 0, 0x70}},
      {"a Sys Deleted free-page head off a page boundary", 3734 + 90, {0x01, 0x10, 0, 0}},
  };
  const Bytes sound = ReadFileBytes(0, 4096);
  const std::int32_t counter = file_->ChangeCounter();
  for (const Case& c : cases) {
    Bytes damaged = sound;
    std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + c.offset);
    WriteFileBytes(0, damaged);
    file_->ReadHeader();
    EXPECT_EQ(RaisedCode([&] { file_->CheckHeader(); }), kErrHeaderCorrupt) << "at open: " << c.what;

    // The sound header is loaded again first, so that the image held before the takeover is a good
    // one and can be compared afterwards.
    WriteFileBytes(0, sound);
    file_->ReadHeader();
    const Bytes held(file_->HeaderImage(), file_->HeaderImage() + 4096);
    // The counter has to differ from the one held, since that is how HeaderChanged notices another
    // process's write. With an equal counter the damaged header would not be looked at.
    PutI32(damaged.data(), counter + 5);
    WriteFileBytes(0, damaged);
    EXPECT_EQ(RaisedCode([&] { file_->HeaderChanged(); }), kErrHeaderCorrupt) << "taken over: " << c.what;
    // After a refusal the old counter must remain. Had the new one been kept, the next call would
    // see no difference and go on with a header that was never accepted.
    EXPECT_EQ(file_->ChangeCounter(), counter) << c.what;
    EXPECT_EQ(Bytes(file_->HeaderImage(), file_->HeaderImage() + 4096), held) << c.what;
  }
  // The sound header of another process is taken.
  Bytes newer = sound;
  PutI32(newer.data(), counter + 1);
  WriteFileBytes(0, newer);
  EXPECT_TRUE(file_->HeaderChanged());
  EXPECT_EQ(file_->ChangeCounter(), counter + 1);
}

// The limit is tested from both sides: a count of 30 opens, 31 does not. Open itself checks just
// this count here, because the empty descriptors behind a count of 30 do not stop it; those are
// the business of CheckHeader.
TEST_F(IndexFileHeaderTest, MoreThanThirtySecondaryIndexesIsACorruptHeader) {
  file_->WriteHeader(false);
  WriteFileBytes(13, {30});
  file_->Close();
  EXPECT_EQ(RaisedCode([&] { file_->Open(); }), 0);
  EXPECT_EQ(file_->SecondaryCount(), 30);
  // Written so by another process: the header is not taken over.
  WriteFileBytes(0, {9});
  WriteFileBytes(13, {31});
  // The counter byte was set to 9 to make the header look new. Both the count of 30 and the
  // counter of 1 from the first write must survive the refusal.
  EXPECT_EQ(RaisedCode([&] { file_->HeaderChanged(); }), kErrHeaderCorrupt);
  EXPECT_EQ(file_->SecondaryCount(), 30);
  EXPECT_EQ(file_->ChangeCounter(), 1);
  file_->Close();
  EXPECT_EQ(RaisedCode([&] { file_->Open(); }), kErrHeaderCorrupt);
  EXPECT_FALSE(file_->Opened);
}

TEST_F(IndexFileHeaderTest, EmptyingKeepsTheCounterAndTheDescriptors) {
  file_->SetPrimaryIndex(MakeDesc("", 10, true, 0));
  InsertKeys(0, 10, 700);
  file_->SetActiveCount(700);
  Reopen();
  const std::int32_t counter = file_->ChangeCounter();
  // Cached pages stand for offsets that the emptied file no longer has, so they are dropped before
  // it is cut to its header.
  file_->DropPages();
  file_->EmptyIndexFile();
  EXPECT_EQ(file_->GetFileSize(), 4096);
  EXPECT_EQ(file_->EndOfFile(), 4096);
  EXPECT_EQ(file_->RootPage(0), 0);
  EXPECT_EQ(file_->ActiveCount(), 0);
  EXPECT_EQ(file_->ChangeCounter(), counter);
  TEngineIndexDesc desc;
  file_->GetIndexDesc(0, desc);
  EXPECT_EQ(desc.KeySize, 10);
}

TEST_F(IndexFileHeaderTest, AnotherProcessesHeaderIsTakenOverWhole) {
  // A header a table can have (one without a primary index), as only such a header
  // is taken over.
  file_->SetNoPrimaryIndex(true);
  file_->WriteHeader(false);
  file_->Close();
  file_->Open();
  // A second object on the same in-memory file plays the other process. Both report to the same
  // table_, which is why Modified is cleared further down before MarkChanged is tested.
  TIndexFile other(&table_, &fields_);
  other.InMemory = true;
  other.FileName = file_->FileName;
  other.Open();
  EXPECT_FALSE(file_->HeaderChanged());
  other.SetActiveCount(42);
  other.WriteHeader(false);
  EXPECT_TRUE(file_->HeaderChanged());
  EXPECT_EQ(file_->ActiveCount(), 42);
  // The first write by file_ made the counter 1 and the write by the other object made it 2;
  // taking over the header brings that value along with the active count.
  EXPECT_EQ(file_->ChangeCounter(), 2);
  EXPECT_TRUE(file_->IsHeaderChanged());  // taken with the writer's flag
  table_.Modified = false;
  file_->MarkChanged();
  EXPECT_EQ(file_->ChangeCounter(), 3);
  EXPECT_TRUE(table_.Modified);
}

// ---- the page cache ----

TEST_F(IndexFileHeaderTest, AMissAsksTheCursorWhetherTheTableChanged) {
  file_->SetPrimaryIndex(MakeDesc("", 10, true, 0));
  InsertKeys(0, 10, 10);
  Reopen();
  TChangeCursor cursor(0);
  TPage* page = nullptr;
  cursor.Changed = true;
  // With a change reported, the request fails with a null page instead of an error, and nothing is
  // read into the cache. The caller is expected to see the false result and begin again.
  EXPECT_FALSE(file_->GetPage(cursor, 4096, page, false));
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(file_->CachedPageCount(0), 0);
  table_.Strict = true;
  // A strict table does not put the question at all: Checks stays at 1 from the earlier request,
  // and the page is loaded although Changed is still true.
  EXPECT_TRUE(file_->GetPage(cursor, 4096, page, false));
  EXPECT_EQ(cursor.Checks, 1);
  EXPECT_EQ(page->EntryCount(), 10);
  EXPECT_EQ(page->UseCount, 1);
  // A hit asks nothing.
  table_.Strict = false;
  TPage* again = nullptr;
  EXPECT_TRUE(file_->GetPage(cursor, 4096, again, true));
  EXPECT_EQ(again, page);
  EXPECT_EQ(cursor.Checks, 1);
  EXPECT_EQ(page->UseCount, 2);
  file_->ReleasePage(page);
  file_->ReleasePage(page);
  // One release more than there were requests; the use count stops at 0 and does not go negative.
  file_->ReleasePage(page);
  EXPECT_EQ(page->UseCount, 0);
  bool startOver = true;
  // Ten keys fit in a single leaf, so the root is the page at 4096 already in the cache. As a hit
  // it is not affected by Changed, and startOver is set to false.
  EXPECT_TRUE(file_->GetRootPage(cursor, 0, startOver, page));
  EXPECT_FALSE(startOver);
  file_->ReleasePage(page);
}

TEST_F(IndexFileHeaderTest, OffsetsOffThePagesAreCorrupt) {
  TBytewiseIndexCursor cursor(0);
  TPage* page = nullptr;
  // The file has just its header, so its end is 4096. Offset 0 is the header itself, 100 is off a
  // page boundary, 8192 lies past the end and -4096 before the start.
  for (std::int32_t offset : {0, 100, 8192, -4096})
    EXPECT_EQ(RaisedCode([&] { file_->GetPage(cursor, offset, page, false); }), kErrIndexCorrupt) << offset;
}

TEST_F(IndexFileHeaderTest, AFullCacheWritesBackAndReusesTheOldestPage) {
  file_->SetPrimaryIndex(MakeDesc("", 200, true, 0));
  // At 19 entries per leaf, 400 keys need at least 22 leaves against a cache limit of 15. Pages
  // must therefore be written back and reused while the keys are still going in, which the
  // MarkModified count shows.
  InsertKeys(0, 200, 400);  // 19 entries per leaf: more pages than the cache holds
  EXPECT_LE(file_->CachedPageCount(0), 15);
  EXPECT_GT(file_->EndOfFile() / 4096 - 1, 15);
  EXPECT_GT(table_.MarkModifiedCalls, 0);
  // The cache is sorted by offset.
  for (std::int32_t i = 1; i < file_->CachedPageCount(0); ++i)
    EXPECT_LT(file_->CachedPage(0, i - 1)->PageOffset, file_->CachedPage(0, i)->PageOffset);
  TBytewiseIndexCursor cursor(0);
  EXPECT_EQ(TTreeChecker(*file_, cursor).Check().Entries.size(), 400u);
}

TEST_F(IndexFileHeaderTest, AFullCacheOfPagesInUseOutsideAnOperationIsCorrupt) {
  file_->SetPrimaryIndex(MakeDesc("", 200, true, 0));
  InsertKeys(0, 200, 400);
  // Writing back before dropping keeps the changes, and the empty cache then makes each request in
  // the loop below take up one new place.
  file_->FlushPages();
  file_->DropPages();
  TBytewiseIndexCursor cursor(0);
  std::vector<TPage*> held;
  std::int32_t offset = 4096;
  // The loop holds 15 pages without releasing them and leaves offset at the sixteenth. A page in
  // use cannot be given up, so the next request finds no place.
  for (; static_cast<std::int32_t>(held.size()) < 15; offset += 4096) {
    TPage* page = nullptr;
    ASSERT_TRUE(file_->GetPage(cursor, offset, page, true));
    held.push_back(page);
  }
  TPage* page = nullptr;
  EXPECT_EQ(RaisedCode([&] { file_->GetPage(cursor, offset, page, true); }), kErrIndexCorrupt);
  // Inside a transaction the cache grows instead.
  table_.TransactionLock = true;
  EXPECT_TRUE(file_->GetPage(cursor, offset, page, true));
  // The transaction raises the limit in a step of 64, from 15 to 79. It stays raised after the
  // pages are released, until TrimPageCaches brings both the limit and the number of pages back to
  // 15.
  EXPECT_EQ(file_->CacheLimit(0), 15 + 64);
  file_->ReleasePage(page);
  for (TPage* p : held) file_->ReleasePage(p);
  file_->TrimPageCaches();
  EXPECT_EQ(file_->CacheLimit(0), 15);
  EXPECT_EQ(file_->CachedPageCount(0), 15);
}

// While the transaction lock is set no page reaches the file, so the file keeps the size of its
// header and the cache outgrows its normal limit. Pages may be trimmed only after they have been
// flushed, or the inserted keys would be lost.
TEST_F(IndexFileHeaderTest, ATransactionKeepsItsPagesUntilTheyAreWritten) {
  file_->SetPrimaryIndex(MakeDesc("", 200, true, kCompressNone));
  file_->WriteHeader(false);
  table_.TransactionLock = true;
  InsertKeys(0, 200, 500);
  EXPECT_EQ(table_.MarkModifiedCalls, 0);
  EXPECT_EQ(file_->GetFileSize(), 4096);
  EXPECT_GT(file_->CachedPageCount(0), 15);
  // Trimming never drops a page that is not written yet.
  file_->TrimPageCaches();
  EXPECT_GT(file_->CachedPageCount(0), 15);
  table_.TransactionLock = false;
  EXPECT_TRUE(file_->FlushPages());
  file_->TrimPageCaches();
  EXPECT_EQ(file_->CachedPageCount(0), 15);
  file_->DropPages();
  TBytewiseIndexCursor cursor(0);
  TTreeReport report = TTreeChecker(*file_, cursor).Check();
  EXPECT_EQ(report.Error, "");
  EXPECT_EQ(report.Entries.size(), 500u);
}

TEST_F(IndexFileHeaderTest, ShortReadsOnlyForAModifiedExclusiveTable) {
  file_->SetPrimaryIndex(MakeDesc("", 10, true, 0));
  file_->WriteHeader(false);
  // Two pages allocated and dropped before they were written.
  TBytewiseIndexCursor cursor(0);
  TPage* page = nullptr;
  // Each allocation moves the end of file, to 12288 after two, while the file still holds just the
  // 4096 bytes of its header. Offset 8192 thus passes the range test and the read itself comes up
  // short.
  for (int i = 0; i < 2; ++i) {
    file_->AllocatePage(cursor, page);
    file_->ReleasePage(page);
  }
  file_->DropPages();
  EXPECT_EQ(RaisedCode([&] { file_->GetPage(cursor, 8192, page, false); }), kErrRead);
  file_->Exclusive = true;
  table_.Modified = true;
  // For an exclusive and modified table the short read is let through, as such a table may have
  // pages not yet written. What was read is still checked as a page, so the error changes from a
  // read error to a corrupt index.
  EXPECT_EQ(RaisedCode([&] { file_->GetPage(cursor, 8192, page, false); }), kErrIndexCorrupt);
}

// ---- damaged pages ----

struct TDamagedPage {
  const char* What;
  // The key size, uniqueness and compression describe the index that loads the page. The same
  // bytes can be valid for one index and damaged for another.
  std::uint16_t KeySize;
  bool Unique;
  std::uint8_t Compression;
  Bytes Page;  // the first bytes; the rest are zero
};

class DamagedPageTest : public IndexFileTest, public ::testing::WithParamInterface<TDamagedPage> {};

TEST_P(DamagedPageTest, IsRefusedAndNotCached) {
  const TDamagedPage& c = GetParam();
  // SetIndexDesc puts the descriptor straight into slot 0, so that even the key sizes 0 and 600
  // reach the page loader.
  file_->SetIndexDesc(0, MakeDesc("", c.KeySize, c.Unique, c.Compression));
  TBytewiseIndexCursor cursor(0);
  TPage* loaded = nullptr;
  // A real page is allocated and written first, which makes 4096 a valid offset below the end of
  // file. Its bytes are then replaced in the file after the cache has been emptied, so the next
  // request has to read them.
  file_->AllocatePage(cursor, loaded);
  file_->ReleasePage(loaded);
  file_->FlushPages();
  file_->DropPages();
  Bytes page(4096, 0);
  std::copy(c.Page.begin(), c.Page.end(), page.begin());
  WriteFileBytes(4096, page);
  const std::int32_t pooled = file_->PooledPageCount();
  EXPECT_EQ(RaisedCode([&] { file_->GetPage(cursor, 4096, loaded, false); }), kErrIndexCorrupt);
  EXPECT_EQ(file_->CachedPageCount(0), 0);
  // The buffer taken for loading must return to the pool when the page is refused, or each failed
  // read would lose one. The second request must fail like the first, which shows that no
  // half-loaded page was left behind.
  EXPECT_EQ(file_->PooledPageCount(), pooled);
  EXPECT_EQ(RaisedCode([&] { file_->GetPage(cursor, 4096, loaded, false); }), kErrIndexCorrupt);
}

// Builds the 13 bytes in front of a page's entries: the type at 0, the entry count at 1, the prior
// page at 3, the next page at 7 and the packed size at 11, numbers low byte first. A prior page of
// 4097, for example, is stored as 1, 16, 0, 0.
Bytes Header(std::uint8_t type, std::uint16_t count, std::int32_t prior = 0, std::int32_t next = 0,
             std::uint16_t packed = 0) {
  Bytes b(13, 0);
  b[0] = type;
  PutU16(b.data() + 1, count);
  PutI32(b.data() + 3, prior);
  PutI32(b.data() + 7, next);
  PutU16(b.data() + 11, packed);
  return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The compression cases break the rule that saved bytes cannot exceed the key. Five duplicate or
// trailing bytes are too many for a key of 4; for a key of 8 that is not unique, 5 trailing bytes
// reach into the four-byte row id, as only 4 are left before it. With both kinds, 3 + 4 = 7
// exceeds 6. In PackedPastThePage thirty keys of 200 bytes with nothing saved need 6000 bytes,
// more than a page.
INSTANTIATE_TEST_SUITE_P(
    Pages, DamagedPageTest,
    ::testing::Values(
        TDamagedPage{"TypeFour", 10, true, 0, Header(4, 1)},
        TDamagedPage{"PriorOffBoundary", 10, true, 0, Header(2, 1, 4097)},
        TDamagedPage{"NegativeNext", 10, true, 0, Header(2, 1, 0, -4096)},
        TDamagedPage{"LeafAboveCapacity", 10, true, 0, Header(3, 256)},
        TDamagedPage{"InternalAboveCapacity", 10, true, 0, Header(0, 205)},
        TDamagedPage{"ChildOffBoundary", 2, true, 0, Header(0, 1) + Bytes{1, 1, 1, 0, 0, 0, 1, 0, 0, 0}},
        TDamagedPage{"ChildZero", 2, true, 0, Header(0, 1) + Bytes{1, 1, 0, 0, 0, 0, 1, 0, 0, 0}},
        TDamagedPage{"DuplicatesBeyondKey", 4, true, 1,
                     Header(3, 2) + Bytes{0, 0, 1, 2, 3, 4, 1, 0, 0, 0} + Bytes{5, 0}},
        TDamagedPage{"TrailingBeyondKey", 4, true, 2, Header(3, 1) + Bytes{5, 0}},
        TDamagedPage{"TrailingIntoRowId", 8, false, 2, Header(3, 1) + Bytes{5, 0}},
        TDamagedPage{"BothBeyondKey", 6, true, 3, Header(3, 2) + Bytes{0, 2, 1, 2, 3, 4, 1, 0, 0, 0} + Bytes{3, 4}},
        TDamagedPage{"PackedPastThePage", 200, true, 1, Header(3, 30)},
        TDamagedPage{"KeySizeTooLong", 600, true, 0, Header(3, 1)},
        TDamagedPage{"KeySizeZero", 0, true, 0, Header(3, 1)}),
    [](const ::testing::TestParamInfo<TDamagedPage>& info) { return std::string(info.param.What); });

// ---- scrambling, files on disk, locks ----

TEST(IndexFileDiskTest, AnEncryptedFileIsScrambledOnDiskAndReadsBack) {
  // The block below ends the table, file and directory objects before the library they use is
  // stopped.
  StartSupportLibrary();
  {
    TTempDirectory dir;
    TTestIndexTable table;
    table.Encrypted = true;
    TTestKeyFields fields;
    fields.Fields[1] = {1, 9};
    const TScrambleSeeds seeds = EngineSettings().DataSeeds;
    Bytes plainHeader, diskHeader, diskPage;
    {
      TIndexFile file(&table, &fields);
      file.FileName = dir / "SECRET.IDX";
      file.CreateNew();
      // The keys share their first bytes and end in seven zeros, so with both compressions the 300
      // keys stay in one page. The test relies on this when it expects the type of a root leaf at
      // 4096.
      file.SetPrimaryIndex(MakeDesc("", 10, true, kCompressBoth));
      TBytewiseIndexCursor cursor(0);
      for (std::uint32_t v = 1; v <= 300; ++v) IndexInsertKey(file, cursor, Key(v, 10).data(), static_cast<int>(v));
      file.FlushPages();
      file.WriteHeader(false);
      plainHeader.assign(file.HeaderImage(), file.HeaderImage() + 4096);
      file.Close();
    }
    std::string bytes = ReadDiskFile(dir / "SECRET.IDX");
    ASSERT_GE(bytes.size(), 8192u);
    diskHeader.assign(bytes.begin(), bytes.begin() + 4096);
    EXPECT_NE(diskHeader, plainHeader);
    UnscrambleBuffer(diskHeader.data(), 4096, seeds);
    // The image was copied after the write had cleared the change flag in memory, while the bytes
    // on disk were written with the flag set. This is the one byte in which the two may differ.
    plainHeader[3979] = 1;  // written with changes
    EXPECT_EQ(diskHeader, plainHeader);
    // The first page's type byte is scrambled with the first byte of the stream.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[4096]), kPageRootLeaf ^ seeds.Low ^ seeds.High);

    TIndexFile file(&table, &fields);
    file.FileName = dir / "SECRET.IDX";
    file.Open();
    // A second object that shares only the table settings opens the file, so that the tree is read
    // from the disk and not from the first object's cache.
    file.CheckHeader();
    TBytewiseIndexCursor cursor(0);
    TTreeReport report = TTreeChecker(file, cursor).Check();
    EXPECT_EQ(report.Error, "");
    EXPECT_EQ(report.Entries.size(), 300u);
    EXPECT_TRUE(IndexKeyExists(file, cursor, Key(77, 10).data()));
  }
  StopSupportLibrary();
}

TEST(IndexFileDiskTest, ForcedFlushesAndRunsOfPages) {
  StartSupportLibrary();
  {
    TTempDirectory dir;
    TTestIndexTable table;
    table.Force = true;
    TTestKeyFields fields;
    TIndexFile file(&table, &fields);
    file.FileName = dir / "RUNS.IDX";
    file.CreateNew();
    file.SetPrimaryIndex(MakeDesc("", 100, true, 0));
    TBytewiseIndexCursor cursor(0);
    for (std::uint32_t v = 1; v <= 200; ++v) IndexInsertKey(file, cursor, Key(v, 100).data(), static_cast<int>(v));
    // Inserting may already have caused writes, so the count starts again here and covers just the
    // flush.
    table.MarkModifiedCalls = 0;
    ASSERT_TRUE(file.FlushPages());
    // All cached pages lie in a few runs of consecutive offsets: one write each.
    std::int32_t runs = 0;
    // Starting at -1 makes the first page open a run, since its offset 4096 is not -1 + 4096. The
    // cache is sorted by offset, so one pass finds the gaps: offsets 4096, 8192 and 16384 would be
    // two runs.
    std::int32_t last = -1;
    for (std::int32_t i = 0; i < file.CachedPageCount(0); ++i) {
      std::int32_t o = file.CachedPage(0, i)->PageOffset;
      if (o != last + 4096) ++runs;
      last = o;
    }
    EXPECT_EQ(table.MarkModifiedCalls, runs);
    // Nothing is modified after the first flush, and the result tells the caller so.
    EXPECT_FALSE(file.FlushPages());
    file.WriteHeader(false);
    file.Close();
    EXPECT_EQ(static_cast<std::int32_t>(ReadDiskFile(dir / "RUNS.IDX").size()), file.EndOfFile());
  }
  StopSupportLibrary();
}

// The sleep hook captures nothing, so its count has to live outside the fixture. SetUp resets it
// for each test.
std::int32_t lockPauses = 0;

// Two file objects on one in-memory file act as two processes that compete for its lock bytes. The
// header is written first because the second object opens the file from its bytes. The sleep
// between lock attempts is replaced by a counter, which makes retries visible and the test quick.
class IndexLockTest : public IndexFileTest {
 protected:
  void SetUp() override {
    IndexFileTest::SetUp();
    file_->WriteHeader(false);
    file_->Close();
    file_->Open();
    other_ = new TIndexFile(&table_, &fields_);
    other_->InMemory = true;
    other_->FileName = file_->FileName;
    other_->Open();
    lockPauses = 0;
    previousSleep_ = SetFileLockSleep([](std::uint32_t ms) {
      EXPECT_EQ(ms, 3u);
      ++lockPauses;
    });
  }
  void TearDown() override {
    SetFileLockSleep(previousSleep_);
    // The second object uses table_ and fields_ of the base fixture, so it goes before the base is
    // torn down; the fixture owns it.
    delete other_;
    IndexFileTest::TearDown();
  }
  TIndexFile* other_ = nullptr;
  TFileLockSleep previousSleep_ = nullptr;
};

TEST_F(IndexLockTest, ReadersDrawAgainOnACollisionAndWritersWaitForAll) {
  std::uint16_t r = 0, s = 0;
  // With the same seed both objects draw the same lock bytes in the same order, which forces the
  // collision. The second reader fails on the first byte, pauses once and gets another one with
  // its next draw.
  SeedEngineRandom(7);
  ASSERT_TRUE(file_->ReadLock(r));
  EXPECT_GE(r, 1);
  // The same draws: the first byte collides, the second is free.
  SeedEngineRandom(7);
  ASSERT_TRUE(other_->ReadLock(s));
  EXPECT_NE(s, r);
  EXPECT_EQ(lockPauses, 1);
  ASSERT_TRUE(other_->ReadUnlock(s));
  // A byte that is no longer held cannot be released again, and the call reports that.
  EXPECT_FALSE(other_->ReadUnlock(s));

  EXPECT_FALSE(other_->WriteLock());
  // The writer needs all the reader bytes, and one is still held by file_. It gives up after the
  // full number of retries, added to the single pause from the collision before.
  EXPECT_EQ(lockPauses, 1 + kFileLockRetries);
  ASSERT_TRUE(file_->ReadUnlock(r));
  EXPECT_TRUE(other_->WriteLock());
  // A writer holds every reader byte.
  lockPauses = 0;
  EXPECT_FALSE(file_->ReadLock(r));
  EXPECT_EQ(lockPauses, kFileLockRetries);
  EXPECT_TRUE(other_->WriteUnlock());
  EXPECT_TRUE(file_->ReadLock(r));
  EXPECT_TRUE(file_->ReadUnlock(r));
}

}  // namespace
}  // namespace vellum::testing

namespace vellum::testing {
namespace {

// Pages damaged at random: loading either works or raises 8965, and lookups through a
// damaged tree end with an answer or 8965, never with a read out of bounds.
TEST_F(IndexFileHeaderTest, RandomlyDamagedPagesNeverReadOutOfBounds) {
  // A fixed seed repeats the same damages on each run, so a failing round can be found again.
  std::mt19937 random(11);
  file_->SetPrimaryIndex(MakeDesc("", 20, true, kCompressBoth));
  file_->AddSecondaryIndex(MakeDesc("Plain", 20, false, kCompressNone));
  for (std::uint8_t index : {0, 1}) {
    TBytewiseIndexCursor cursor(index);
    for (std::uint32_t v = 1; v <= 1500; ++v) {
      // Since 7 and 1511 have no common factor, v * 7 % 1511 gives a different value for each v up
      // to 1500 but in a jumping order: 7, 14 and so on, and 1 at v = 216. The pages are thus
      // split in many places. The extra byte goes to positions 5 to 13, clear of the last four
      // bytes where an index that is not unique keeps its row id.
      Bytes key = Key(v * 7 % 1511, 20);
      key[5 + v % 9] = static_cast<std::uint8_t>(v);
      IndexInsertKey(*file_, cursor, key.data(), static_cast<std::int32_t>(v));
    }
  }
  file_->FlushPages();
  const std::int32_t pages = file_->EndOfFile() / 4096 - 1;
  const Bytes sound = ReadFileBytes(0, file_->EndOfFile());
  std::int32_t refused = 0;
  for (int round = 0; round < 400; ++round) {
    // The caches are emptied in each round, because a page still held in memory would hide the
    // damage in the file.
    file_->DropPages();
    const std::int32_t offset = 4096 * (1 + static_cast<std::int32_t>(random() % pages));
    Bytes page(sound.begin() + offset, sound.begin() + offset + 4096);
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) {
      // Mostly the header and the first entries, where the counts and sizes are.
      std::size_t at = random() % 2 ? random() % 64 : random() % 4096;
      page[at] = static_cast<std::uint8_t>(random());
    }
    WriteFileBytes(offset, page);
    // The damaged page belongs to one of the two trees, yet both cursors ask for it. One of them
    // may thus read a page built for other compression settings, which must also end in a page or
    // the error.
    for (std::uint8_t index : {0, 1}) {
      TBytewiseIndexCursor cursor(index);
      std::int32_t code = RaisedCode([&] {
        for (std::uint32_t v = 1; v <= 1500; v += 97) IndexKeyExists(*file_, cursor, Key(v, 20).data());
        TPage* loaded = nullptr;
        if (file_->GetPage(cursor, offset, loaded, false)) {
          // A page that was accepted is packed again into a buffer of exactly one page, so that
          // acceptance also means its entries still fit.
          Bytes repacked(4096);
          loaded->Pack(repacked.data());
          file_->ReleasePage(loaded);
        }
      });
      if (code != 0) {
        EXPECT_EQ(code, kErrIndexCorrupt);
        ++refused;
      }
    }
    WriteFileBytes(offset, Bytes(sound.begin() + offset, sound.begin() + offset + 4096));
  }
  // Guards the test itself: if no damage was ever noticed, the rounds would prove nothing.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vellum::testing

namespace vellum::testing {
namespace {

// ---- the store of pages the caches gave up ----

class IndexPageStoreTest : public IndexFileHeaderTest {
 protected:
  // A tree of many pages in the file, nothing cached, a cache of two pages.
  void SetUp() override {
    IndexFileHeaderTest::SetUp();
    file_->SetPrimaryIndex(MakeDesc("", 200, true, 0));
    InsertKeys(0, 200, 200);  // 19 entries per leaf
    // The keys are inserted with the normal cache capacity and the file is reopened, so that cache
    // and store are both empty before the capacity goes down to 2.
    Reopen();
    file_->SetCacheCapacity(2);
    pages_ = file_->EndOfFile() / 4096 - 1;
  }
  // Every page in turn, given back at once; returns the entry counts.
  std::vector<std::int32_t> Visit(TChangeCursor& cursor) {
    // Releasing each page at once matters with a cache of two: pages still in use could not make
    // room for the next. The counts come in offset order, so the first belongs to the page at
    // 4096; -1 stands for a page that was not given.
    std::vector<std::int32_t> counts;
    for (std::int32_t offset = 4096; offset < file_->EndOfFile(); offset += 4096) {
      TPage* page = nullptr;
      EXPECT_TRUE(file_->GetPage(cursor, offset, page, false));
      counts.push_back(page ? page->EntryCount() : -1);
      file_->ReleasePage(page);
    }
    return counts;
  }
  std::int32_t pages_ = 0;
};

TEST_F(IndexPageStoreTest, APageGivenUpIsTakenBackAfterTheCheckFindsNoChange) {
  TChangeCursor cursor(0);
  const std::vector<std::int32_t> counts = Visit(cursor);
  ASSERT_GT(pages_, 8);
  // One check for each page shows that the whole first walk was misses. Its last two pages stay
  // cached and the others are in the store.
  EXPECT_EQ(cursor.Checks, pages_);
  EXPECT_EQ(file_->CachedPageCount(0), 2);
  EXPECT_EQ(file_->StoredPageCount(), pages_ - 2);
  EXPECT_GT(file_->StoredPageBytes(), 0);
  // The file's bytes of the first page are damaged: a page served from the file would
  // be refused, so one served whole came from the store; the miss still asked the
  // cursor first.
  WriteFileBytes(4096, Header(4, 1));
  TPage* page = nullptr;
  ASSERT_TRUE(file_->GetPage(cursor, 4096, page, false));
  EXPECT_EQ(cursor.Checks, pages_ + 1);
  EXPECT_EQ(page->EntryCount(), counts[0]);
  // A stored page must come back with its offset and key size as well as its entries.
  EXPECT_EQ(page->PageOffset, 4096);
  EXPECT_EQ(page->KeySize(), 200);
  file_->ReleasePage(page);
  // A second walk reads nothing: the same pages, whatever the file holds now.
  EXPECT_EQ(Visit(cursor), counts);

  // A change found by the check gives no page, from the store neither.
  cursor.Changed = true;
  // The walk ended with the last two pages cached, so 8192 is in the store. A stored page is as
  // old as the moment it was given up, so it must not be handed out once a change was found.
  EXPECT_FALSE(file_->GetPage(cursor, 8192, page, false));
  EXPECT_EQ(page, nullptr);
  cursor.Changed = false;
  // Dropping the caches empties the store: the damaged page is read and refused.
  file_->DropPages();
  EXPECT_EQ(file_->StoredPageCount(), 0);
  EXPECT_EQ(file_->StoredPageBytes(), 0);
  EXPECT_EQ(RaisedCode([&] { file_->GetPage(cursor, 4096, page, false); }), kErrIndexCorrupt);
}

TEST_F(IndexPageStoreTest, KeyOperationsTakeStoredPagesBackAndStoreOnlyCleanOnes) {
  file_->SetCacheCapacity(4);
  TChangeCursor cursor(0);
  Visit(cursor);
  // Deleting and inserting through stored pages: each page changed leaves the store,
  // is written back before it goes there again, and the tree stays whole.
  TBytewiseIndexCursor keys(0);
  // Deletes 1, 4, 7 up to 199, which are 67 keys, then puts back every second one of them, 34
  // keys. That leaves 200 - 67 + 34 = 167 entries.
  for (std::uint32_t v = 1; v <= 200; v += 3) IndexDeleteKey(*file_, keys, Key(v, 200).data());
  for (std::uint32_t v = 1; v <= 200; v += 6) IndexInsertKey(*file_, keys, Key(v, 200).data(), static_cast<std::int32_t>(v));
  EXPECT_GT(file_->StoredPageCount(), 0);
  file_->FlushPages();
  file_->SetCacheCapacity(15);
  TTreeReport fromCaches = TTreeChecker(*file_, keys).Check();
  EXPECT_EQ(fromCaches.Error, "");
  // Dropping empties the cache and the store, so the second check sees just what was written. A
  // modified page that had gone to the store unwritten would show here as a difference between the
  // two reports.
  file_->DropPages();
  TTreeReport fromFile = TTreeChecker(*file_, keys).Check();
  EXPECT_EQ(fromFile.Error, "");
  EXPECT_EQ(fromFile.Entries, fromCaches.Entries);
  EXPECT_EQ(fromFile.Entries.size(), 200u - 67u + 34u);
}

TEST_F(IndexPageStoreTest, TheStoreKeepsTheMostRecentPagesWithinItsBounds) {
  file_->SetStoreLimits(3, 1 << 20);
  TChangeCursor cursor(0);
  Visit(cursor);
  EXPECT_EQ(file_->StoredPageCount(), 3);
  // The three given up last are the pages before the two cached ones; the page before
  // them went back to the pool and is read from the file.
  const std::int32_t last = file_->EndOfFile() - 4096;
  WriteFileBytes(last - 5 * 4096, Header(4, 1));
  WriteFileBytes(last - 2 * 4096, Header(4, 1));
  TPage* page = nullptr;
  ASSERT_TRUE(file_->GetPage(cursor, last - 2 * 4096, page, false));
  file_->ReleasePage(page);
  EXPECT_EQ(RaisedCode([&] { file_->GetPage(cursor, last - 5 * 4096, page, false); }), kErrIndexCorrupt);

  // The memory bound: each page holds an 8 KB entry buffer (19 entries of 212 bytes,
  // grown in steps of 8192), so two fit in 20 KB and a third does not.
  file_->SetStoreLimits(100, 20 * 1024);
  file_->DropPages();
  std::int32_t offset = 4096;
  // Six pages pass through a cache of two, so four are offered to the store and the memory bound
  // has to turn two away. The page damaged above is stepped over, because reading it would raise
  // an error.
  for (int i = 0; i < 6; ++i, offset += 4096) {
    if (offset == last - 5 * 4096) offset += 4096;
    ASSERT_TRUE(file_->GetPage(cursor, offset, page, false));
    file_->ReleasePage(page);
  }
  EXPECT_EQ(file_->StoredPageCount(), 2);
  EXPECT_LE(file_->StoredPageBytes(), 20 * 1024);
}

TEST(IndexFileDiskTest, PagesThatCouldNotBeWrittenStayModified) {
  StartSupportLibrary();
  {
    TTempDirectory dir;
    TTestIndexTable table;
    TTestKeyFields fields;
    const std::string name = dir / "LOCKED.IDX";
    {
      TIndexFile file(&table, &fields);
      file.FileName = name;
      file.CreateNew();
      file.SetPrimaryIndex(MakeDesc("", 10, true, 0));
      TBytewiseIndexCursor cursor(0);
      for (std::uint32_t v = 1; v <= 600; ++v) IndexInsertKey(file, cursor, Key(v, 10).data(), static_cast<int>(v));
      file.FlushPages();
      file.WriteHeader(false);
    }
    // The first object is gone by now, and without write permission the next open falls back to
    // read-only. Changes can then still be made in the cache but not written.
    std::filesystem::permissions(name, std::filesystem::perms::owner_read);
    TIndexFile file(&table, &fields);
    file.FileName = name;
    file.Open();
    ASSERT_TRUE(file.ReadOnly);
    TBytewiseIndexCursor cursor(0);
    IndexDeleteKey(file, cursor, Key(1, 10).data());
    // Counts the cached pages that still wait to be written, before and after the failed flush.
    auto modifiedPages = [&] {
      std::int32_t modified = 0;
      for (std::int32_t i = 0; i < file.CachedPageCount(0); ++i) modified += file.CachedPage(0, i)->Modified;
      return modified;
    };
    const std::int32_t before = modifiedPages();
    ASSERT_GT(before, 0);
    EXPECT_EQ(RaisedCode([&] { file.FlushPages(); }), kErrWrite);
    // Had the flush cleared the marks before the write succeeded, the deletion could be dropped
    // from the cache without ever reaching the file. As the pages stay modified, lookups keep
    // answering from the changed tree: key 1 is gone and key 2 is there.
    EXPECT_EQ(modifiedPages(), before);
    EXPECT_FALSE(IndexKeyExists(file, cursor, Key(1, 10).data()));
    EXPECT_TRUE(IndexKeyExists(file, cursor, Key(2, 10).data()));
  }
  StopSupportLibrary();
}

}  // namespace
}  // namespace vellum::testing
