/*
 * Runs TDataFile against real files in a test folder, with a fake table and cursor in place of its
 * owners. Most tests build a small table with Create and Append, write it out with WriteBack, then
 * read the raw bytes or open the file again with OpenExisting and CheckHeader. Others watch the
 * record cache, the chain of deleted slots, the counters and the lock bytes. Offsets are written
 * out as numbers, so a change of the file layout shows up as a failure. Each record taken from the
 * file has to be released, because a held buffer can be neither evicted nor written back.
 */
#include "engine/data_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "classlib/core/date_time.h"
#include "engine/engine_settings.h"
#include "engine/file_integers.h"
#include "engine/file_lock_retry.h"
#include "engine/scramble.h"
#include "table_file_fakes.h"
#include "support/engine_errors.h"
#include "support/file_test_support.h"

namespace vellum {
namespace {

using testing::LayOut;
using testing::MakeField;
using testing::Pointers;
using testing::RaisedCode;
using testing::ReadDiskFile;
using testing::WriteDiskFile;
using Bytes = std::vector<std::uint8_t>;

// 1 January 2001, 00:00: day 36892 counted from 30 December 1899.
classlib::TTimeStamp FixedClock() {
  // The stored time stamp becomes the same in each run, which the byte comparison needs. Only the
  // date is set.
  classlib::TTimeStamp stamp;
  stamp.Date = 36892 + classlib::kDateDelta;
  return stamp;
}

// Replaces the pause between lock attempts, so a test can run through thousands of retries without
// waiting and count them afterwards. SetUp sets it back to 0.
int sleeps = 0;
void CountSleep(std::uint32_t) { ++sleeps; }

// Copies bytes out of a file image for comparison. There is no range check: offset + count must
// not pass the end of the file.
Bytes Slice(const std::string& file, std::size_t offset, std::size_t count) {
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
               file.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Replaces the process-wide clock and lock pause for each test and puts the previous ones back
// afterwards. The data files keep a pointer to table_, so fixtures that own a file release it in
// their TearDown before this one runs.
class DataFileTest : public testing::FileLayerTest {
 protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    previousClock_ = classlib::SetClockFunction(FixedClock);
    previousSleep_ = SetFileLockSleep(CountSleep);
    sleeps = 0;
  }
  void TearDown() override {
    classlib::SetClockFunction(previousClock_);
    SetFileLockSleep(previousSleep_);
    FileLayerTest::TearDown();
  }

  std::string Name() const { return dir_ / "TEST.DAT"; }

  // A string field of size 10 and an integer field: R = 9 + 12 + 5 = 26.
  static std::vector<TEngineFieldDesc> TitleAndCount() {
    // Each field takes a flag byte and its stored size: the string 1 + 11 with its null byte, the
    // integer 1 + 4. With the 9-byte record header, Title's flag is at 9 and its text at 10,
    // Count's flag at 21 and its value at 22.
    return LayOut({MakeField(0, "Title", kFieldTypeString, 10, 0), MakeField(0, "Count", kFieldTypeInteger, 0, 0)});
  }

  // Returns an open file with its definitions set but no records. The caller still has to call
  // WriteBack for the contents to be complete on disk.
  std::unique_ptr<TDataFile> Create(const std::vector<TEngineFieldDesc>& fields, bool encrypted = false,
                                    std::string_view password = "", std::string_view description = "Questions") {
    // The fake table has to agree with the header's flag, and it keeps the setting for a later
    // OpenExisting in the same test.
    table_.Encrypted = encrypted;
    auto file = std::make_unique<TDataFile>(&table_);
    file->FileName = Name();
    // These pointers refer into fields, which therefore has to outlive the call below.
    std::vector<const TEngineFieldDesc*> pointers = Pointers(fields);
    file->CreateTableHeader(0, 0, 1, 2, encrypted, password, description, 0,
                            static_cast<std::uint16_t>(fields.size()), pointers.data());
    return file;
  }

  // Opens without checking the definitions: callers run CheckHeader themselves before they use the
  // fields. An encrypted file needs table_.Encrypted set beforehand.
  std::unique_ptr<TDataFile> OpenExisting(bool exclusive = false) {
    auto file = std::make_unique<TDataFile>(&table_);
    file->FileName = Name();
    file->Exclusive = exclusive;
    file->Open();
    return file;
  }

  // The write-back of the shared table: records, header, definitions.
  static void WriteBack(TDataFile& file) {
    // Records that are still held are not written, so callers release theirs first.
    file.FlushRecords();
    file.WriteHeader(false);
    file.WriteFieldDefs();
  }

  // Appends a record with a title and a count and releases it.
  static std::int32_t Append(TDataFile& file, std::string_view title, std::int32_t count) {
    // The slot is either a deleted one taken from the chain or a new one at the end of the file.
    // The title may have at most 10 characters; nothing here checks that.
    TRecord* record = nullptr;
    EXPECT_TRUE(file.TakeFreeRecord(nullptr, record));
    // A reused slot still carries the deleted mark. Without this line the new record would be
    // written as deleted.
    if (record->Status() == kRecordDeleted) record->SetStatus(kRecordActive);
    // Clearing sets the fields to zero, which supplies the null byte after the title, and gives
    // the record its row id from the auto-increment counter.
    record->Clear(true);
    std::uint8_t* image = record->Image();
    image[9] = 1;
    std::memcpy(image + 10, title.data(), title.size());
    image[21] = 1;
    file_integers::PutI32(image + 22, count);
    record->SetModified(true);
    // The number is read before the release, because afterwards the buffer may be given to another
    // record.
    std::int32_t n = record->RecordNumber();
    file.ReleaseRecord(record);
    return n;
  }

  testing::TFakeTable table_;
  classlib::TClockFunction previousClock_ = nullptr;
  TFileLockSleep previousSleep_ = nullptr;
};

// Golden bytes of a small table, worked out by hand from the layout: the header at 0,
// two descriptors from 127, the first record at 127 + 2 * 768 = 1663.
TEST_F(DataFileTest, GoldenBytesOfASmallTable) {
  auto file = Create(TitleAndCount());
  EXPECT_EQ(file->RecordSize(), 26);
  EXPECT_EQ(Append(*file, "Hello", 42), 1);
  WriteBack(*file);
  file->Close();

  const std::string disk = ReadDiskFile(Name());
  // One record of 26 bytes follows the definitions and nothing else does, so the file has 1689
  // bytes.
  ASSERT_EQ(disk.size(), 1663u + 26u);
  const Bytes header = {
      0x01, 0x00, 0x00, 0x00,                          // change counter: the first write makes it 1
      0x00, 0x00, 0x00, 0x00,                          // BLOB block size 0 (512)
      0x04,                                            // version
      0x00, 0x00, 0x00, 0x00,                          // deleted-chain head
      0x02, 0x00, 0x00, 0x00,                          // next record number
      0x01, 0x00, 0x00, 0x00,                          // last auto-increment value
      0x1A, 0x00,                                      // record size 26
      0x02, 0x00,                                      // field count
      0x00, 0x00,                                      // BLOB field count
      0x00, 0x00, 0x00, 0x00, 0x7C, 0x0A, 0x24, 0xC1,  // 36892 (1 Jan 2001) - 693594 = -656702.0
      0x09, 'Q', 'u', 'e', 's', 't', 'i', 'o', 'n', 's'};
  EXPECT_EQ(Slice(disk, 0, header.size()), header);
  // The description takes 51 bytes from 35: a length byte and room for 50 characters. After 1 + 9
  // bytes used, 41 zero bytes remain, up to 85.
  EXPECT_EQ(Slice(disk, 45, 41), Bytes(41, 0));  // rest of the description
  const Bytes tail = {
      0x00,                                            // not encrypted
      0x00,                                            // password: empty
  };
  EXPECT_EQ(Slice(disk, 86, 2), tail);
  // The password field has the same form: its length at 87 and 15 characters from 88 to 102.
  EXPECT_EQ(Slice(disk, 88, 15), Bytes(15, 0));
  const Bytes end = {
      0x00, 0x00,                                      // LanguageID
      0x00, 0x00,                                      // SortID
      0x01, 0x00,                                      // user major version
      0x02, 0x00,                                      // user minor version
      0x01,                                            // header changed at the write
      0x00, 0x00, 0x00, 0x00,                          // last BLOB id
      0x08, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // engine version 21000
      0x00, 0x00, 0x00};                               // reserved
  // These 24 bytes start at 103 and end at 126, right before the first descriptor at 127.
  EXPECT_EQ(Slice(disk, 103, end.size()), end);

  // Descriptor 1: number 1, "Title", string of size 10, stored size 11, offset 9.
  const Bytes desc1 = {0x01, 0x00, 0x05, 'T', 'i', 't', 'l', 'e'};
  EXPECT_EQ(Slice(disk, 127, desc1.size()), desc1);
  // The four 16-bit values at 84 are type, size with scale in the high byte, stored size and
  // offset. The offset 9 points to the field's flag byte, not to its text.
  EXPECT_EQ(Slice(disk, 127 + 84, 8), (Bytes{0x01, 0x00, 0x0A, 0x00, 0x0B, 0x00, 0x09, 0x00}));
  // Descriptor 2: number 2, "Count", integer, stored size 4, offset 21.
  EXPECT_EQ(Slice(disk, 127 + 768, 8), (Bytes{0x02, 0x00, 0x05, 'C', 'o', 'u', 'n', 't'}));
  // An integer keeps size 0, since only its stored size of 4 counts. Its offset is 9 + 12 = 21, or
  // 0x15.
  EXPECT_EQ(Slice(disk, 127 + 768 + 84, 8), (Bytes{0x06, 0x00, 0x00, 0x00, 0x04, 0x00, 0x15, 0x00}));
  EXPECT_EQ(Slice(disk, 127 + 768 + 94, 768 - 94), Bytes(768 - 94, 0));

  // Record 1: active, link 1, row id 1, "Hello" with its null byte, 42.
  const Bytes record = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // record header
                        0x01, 'H',  'e',  'l',  'l',  'o',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                        0x01, 0x2A, 0x00, 0x00, 0x00};
  EXPECT_EQ(Slice(disk, 1663, 26), record);

  // The file passes the open check and reads back.
  auto again = OpenExisting();
  again->CheckHeader();
  TRecord* read = nullptr;
  ASSERT_TRUE(again->GetRecord(nullptr, 1, false, false, 1, read));
  EXPECT_EQ(std::memcmp(read->Image(), record.data(), 26), 0);
  EXPECT_EQ(again->GetDescription(), "Questions");
  again->ReleaseRecord(read);
}

TEST_F(DataFileTest, EncryptedTableStoresItsRunsScrambled) {
  auto file = Create(TitleAndCount(), true, "secret", "Questions");
  Append(*file, "Hello", 42);
  WriteBack(*file);
  file->Close();
  const std::string disk = ReadDiskFile(Name());
  // Two sets of seeds are in use: one for records and definitions, the other for the two texts in
  // the header.
  const TScrambleSeeds data = DefaultEngineSettings().DataSeeds;
  const TScrambleSeeds text = DefaultEngineSettings().HeaderTextSeeds;

  // The header stays plain but for the characters of the two texts.
  EXPECT_EQ(disk[8], 4);
  EXPECT_EQ(disk[86], 1);
  Bytes description = Slice(disk, 35, 10);
  EXPECT_EQ(description[0], 9);  // the length byte is plain
  // The run starts after the length byte. Including that byte would shift the run and give a wrong
  // text.
  UnscrambleBuffer(description.data() + 1, 9, text);
  EXPECT_EQ(std::string(description.begin() + 1, description.end()), "Questions");
  Bytes password = Slice(disk, 87, 7);
  EXPECT_EQ(password[0], 6);
  EXPECT_NE(std::string(password.begin() + 1, password.end()), "secret");
  UnscrambleBuffer(password.data() + 1, 6, text);
  EXPECT_EQ(std::string(password.begin() + 1, password.end()), "secret");

  // The record: its 26 bytes are one run with the data seeds.
  const Bytes plainRecord = {0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 'H',  'e',  'l',
                             'l',  'o',  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2A, 0x00, 0x00, 0x00};
  Bytes scrambled = plainRecord;
  // The record's own header is scrambled together with its fields, so even the status byte cannot
  // be read directly from disk.
  ScrambleBuffer(scrambled.data(), 26, data);
  EXPECT_EQ(Slice(disk, 1663, 26), scrambled);
  EXPECT_EQ(static_cast<std::uint8_t>(disk[1663]), 0x46);  // 0x00 ^ 0x6B ^ 0x2D

  // The definitions: both descriptors as one run of 1536 bytes.
  Bytes definitions = Slice(disk, 127, 1536);
  UnscrambleBuffer(definitions.data(), 1536, data);
  EXPECT_EQ(Slice(std::string(definitions.begin(), definitions.end()), 0, 8),
            (Bytes{0x01, 0x00, 0x05, 'T', 'i', 't', 'l', 'e'}));

  auto again = OpenExisting();
  again->CheckHeader();
  EXPECT_EQ(again->GetPassword(), "secret");
  EXPECT_EQ(again->GetDescription(), "Questions");
  TEngineFieldDesc desc;
  // Names are matched without regard to case: the field was created as "Count".
  ASSERT_TRUE(again->GetFieldDescByName("COUNT", desc));
  EXPECT_EQ(desc.Number, 2);
  TRecord* read = nullptr;
  ASSERT_TRUE(again->GetRecord(nullptr, 1, false, false, 1, read));
  EXPECT_EQ(Bytes(read->Image(), read->Image() + 26), plainRecord);
  again->ReleaseRecord(read);
}

TEST_F(DataFileTest, DefinitionBlockOf256FieldsIsStoredPlainEvenWhenEncrypted) {
  // 256 descriptors take 256 * 768 = 196608 bytes, exactly three times 65536, while 255 take
  // 195840, which leaves a remainder of 64768. Running both shows that the plain form belongs to
  // the full multiple alone.
  for (int count : {255, 256}) {
    std::vector<TEngineFieldDesc> fields;
    for (int i = 1; i <= count; ++i)
      fields.push_back(MakeField(0, "F" + std::to_string(i), kFieldTypeSmallInt, 0, 0));
    fields = LayOut(fields);
    auto file = Create(fields, true);
    WriteBack(*file);
    file->Close();
    const std::string disk = ReadDiskFile(Name());
    Bytes plain(768);
    fields[0].Encode(plain.data());
    if (count == 256) {
      EXPECT_EQ(Slice(disk, 127, 768), plain);
    } else {
      EXPECT_NE(Slice(disk, 127, 768), plain);
    }
    // Reading has to make the same choice as writing; otherwise the plain block would be
    // unscrambled into garbage and fail the check.
    auto again = OpenExisting();
    again->CheckHeader();
    EXPECT_EQ(again->FieldDesc(count)->GetName(), "F" + std::to_string(count));
    // Closed before the file is removed, so that the next count starts from a new file.
    again->Close();
    std::remove(Name().c_str());
  }
}

// Files of older engines (engine version 0) scrambled only (F * 768) mod 65536 bytes of
// their definitions. Such a file must get its definitions rewritten in the current form
// before its header claims the current version.
TEST_F(DataFileTest, OlderEncryptedDefinitionsAreRewrittenBeforeTheHeaderIsCurrent) {
  const int count = 100;  // 76800 bytes; older engines scrambled 11264 of them
  std::vector<TEngineFieldDesc> fields;
  for (int i = 1; i <= count; ++i) fields.push_back(MakeField(0, "F" + std::to_string(i), kFieldTypeSmallInt, 0, 0));
  fields = LayOut(fields);

  TDataFileHeader header;
  header.Version = 4;
  header.NextRecord = 1;
  // Each small integer takes a flag byte and 2 bytes, so 100 fields give 9 + 300 = 309.
  header.RecordSize = static_cast<std::uint16_t>(9 + 3 * count);
  header.FieldCount = count;
  header.Encrypted = 1;
  header.EngineVersion = 0;
  std::string bytes(127 + 768 * count, '\0');
  auto* raw = reinterpret_cast<std::uint8_t*>(bytes.data());
  header.Encode(raw);
  for (int i = 0; i < count; ++i) fields[i].Encode(raw + 127 + 768 * i);
  // 76800 - 65536 leaves 11264 bytes, which is 14 whole descriptors and part of the 15th. F1 is
  // thus stored scrambled and F100 plain, and both have to be read correctly.
  ScrambleBuffer(raw + 127, (768 * count) % 65536, DefaultEngineSettings().DataSeeds);
  WriteDiskFile(Name(), bytes);
  table_.Encrypted = true;

  {
    auto file = OpenExisting();
    file->CheckHeader();
    EXPECT_EQ(file->FieldDesc(count)->GetName(), "F100");
    // Reading the old form marks the definitions as changed, which is what makes them get written
    // again.
    EXPECT_TRUE(file->DefinitionsChanged());
    // Gives the header a change of its own, so the write below is an ordinary one and not a forced
    // one.
    file->NextAutoIncrement();
    // The header write alone brings the definitions into the current form.
    file->WriteHeader(false);
    EXPECT_FALSE(file->DefinitionsChanged());
  }
  const std::string disk = ReadDiskFile(Name());
  // The engine version is at 116. If it said 21000 while the definitions were still in the old
  // form, the next open would unscramble bytes that were never scrambled.
  EXPECT_EQ(file_integers::GetI64(reinterpret_cast<const std::uint8_t*>(disk.data()) + 116), 21000);
  auto again = OpenExisting();
  again->CheckHeader();
  EXPECT_EQ(again->FieldDesc(count)->GetName(), "F100");
  EXPECT_EQ(again->FieldDesc(1)->GetName(), "F1");
}

TEST_F(DataFileTest, AutoIncrementFieldHasOffsetFiveAndNoSlot) {
  auto fields = LayOut({MakeField(0, "Id", kFieldTypeInteger, 0, 0, kFieldSubTypeAutoInc),
                        MakeField(0, "Title", kFieldTypeString, 10, 0)});
  // Offset 5 is the row id in the record header, after the status byte and the 4-byte link. The
  // field's value is the row id itself, so it takes no space of its own and Title starts at 9.
  EXPECT_EQ(fields[0].Offset, 5);
  EXPECT_EQ(fields[1].Offset, 9);
  auto file = Create(fields);
  EXPECT_EQ(file->RecordSize(), 9 + 12);
  TRecord* record = nullptr;
  ASSERT_TRUE(file->TakeFreeRecord(nullptr, record));
  record->Clear(true);
  // Clear has drawn the first auto-increment value.
  EXPECT_EQ(record->RowId(), 1);
  record->SetModified(true);
  file->ReleaseRecord(record);
  WriteBack(*file);
  file->Close();
  OpenExisting()->CheckHeader();
}

TEST_F(DataFileTest, CountersRunToTheMaximumAndStartAgainAtOne) {
  auto file = Create(TitleAndCount());
  EXPECT_EQ(file->NextAutoIncrement(), 1);
  EXPECT_EQ(file->NextBlobId(), 1);
  // 2147483647 is the largest 32-bit signed number. The step after it has to give 1, since plain
  // addition would overflow and 0 stands for no value used yet.
  file->SetLastAutoIncrement(2147483646);
  EXPECT_EQ(file->NextAutoIncrement(), 2147483647);
  EXPECT_EQ(file->NextAutoIncrement(), 1);
}

TEST_F(DataFileTest, CacheSizeFollowsTheRecordSize) {
  struct Case {
    std::uint8_t bytes;  // one bytes field of this size: R = 9 + bytes + 1
    std::int32_t cache;
    std::int32_t readAhead;
  };
  // The results agree with 131072 bytes divided by the record size, capped at 8191 records. R = 16
  // would give 8192 and is capped; R = 100 gives 1310. Read-ahead may take half of that, rounded
  // down: 4095 and 655.
  for (Case c : {Case{6, 8191, 4095}, Case{90, 1310, 655}}) {
    auto file = Create(LayOut({MakeField(0, "B", kFieldTypeBytes, c.bytes, 0)}));
    EXPECT_EQ(file->CacheCapacity(), c.cache);
    EXPECT_EQ(file->ReadAheadLimit(), c.readAhead);
    WriteBack(*file);
    file->Close();
    // Open alone has to set the capacity from the stored record size, as CheckHeader is not called
    // here.
    auto again = OpenExisting();
    EXPECT_EQ(again->CacheCapacity(), c.cache);
    again->Close();
    std::remove(Name().c_str());
  }
}

TEST_F(DataFileTest, CacheOf8191RecordsIsFullAt8191) {
  auto file = Create(LayOut({MakeField(0, "B", kFieldTypeBytes, 6, 0)}));  // R = 16
  for (int i = 0; i < 8192; ++i) {
    TRecord* record = nullptr;
    // Asking for the next record number appends a record. Each one is changed and released, so the
    // cache fills with buffers that are free but not clean.
    ASSERT_TRUE(file->GetRecord(nullptr, file->NextRecordNumber(), false, false, 1, record));
    record->SetModified(true);
    file->ReleaseRecord(record);
  }
  // The 8192nd append had to write the others back to find a clean buffer.
  EXPECT_EQ(file->CachedCount(), 8191);
  EXPECT_EQ(file->CacheCapacity(), 8191);
  EXPECT_GT(table_.MarkModifiedCalls, 0);
}

class DataFileRecordsTest : public DataFileTest {
 protected:
  // A table of 50 records on disk, opened afresh with an empty cache.
  void SetUp() override {
    DataFileTest::SetUp();
    auto file = Create(TitleAndCount());
    for (int i = 1; i <= 50; ++i) Append(*file, "T" + std::to_string(i), i);
    WriteBack(*file);
    file->Close();
    file_ = OpenExisting();
    file_->CheckHeader();
  }
  void TearDown() override {
    file_.reset();
    DataFileTest::TearDown();
  }
  // Reads the Count field through the cache, loading the record if it is not there. The value is
  // copied out before the release.
  std::int32_t CountOf(std::int32_t n) {
    TRecord* record = nullptr;
    EXPECT_TRUE(file_->GetRecord(nullptr, n, false, false, 1, record));
    std::int32_t value = file_integers::GetI32(record->Image() + 22);
    file_->ReleaseRecord(record);
    return value;
  }
  std::unique_ptr<TDataFile> file_;
  testing::TFakeCursor cursor_;
};

TEST_F(DataFileRecordsTest, ReadAheadFillsTheCacheWithARun) {
  TRecord* record = nullptr;
  // The third argument asks for read-ahead and the fourth gives the direction, here forward.
  ASSERT_TRUE(file_->GetRecord(&cursor_, 10, true, false, 1, record));
  // The run stops at the end of the file, well before the limit for this record size, 131072 / 26
  // / 2 = 2520.
  EXPECT_EQ(file_->CachedCount(), 41);  // records 10 to 50
  // The record asked for counts as the most recently used, not the last one that was read along
  // with it.
  EXPECT_EQ(file_->MostRecentlyUsed(), record);
  EXPECT_EQ(file_integers::GetI32(record->Image() + 22), 10);
  file_->ReleaseRecord(record);
  EXPECT_EQ(cursor_.CheckChangedCalls, 1);
  // Everything after 10 is served from the cache.
  for (int n = 11; n <= 50; ++n) EXPECT_EQ(CountOf(n), n);
  EXPECT_EQ(cursor_.CheckChangedCalls, 1);
}

TEST_F(DataFileRecordsTest, BackwardRunEndsAtTheRecordAskedFor) {
  // The run is 5 records long, so a backward read for 30 covers 26 to 30. The cache is ordered by
  // record number, which puts 26 at index 0.
  cursor_.RunLength = 5;
  TRecord* record = nullptr;
  ASSERT_TRUE(file_->GetRecord(&cursor_, 30, true, true, 2, record));
  file_->ReleaseRecord(record);
  ASSERT_EQ(file_->CachedCount(), 5);
  EXPECT_EQ(file_->CachedAt(0)->RecordNumber(), 26);
  EXPECT_EQ(file_->CachedAt(4)->RecordNumber(), 30);
  EXPECT_EQ(file_->MostRecentlyUsed()->RecordNumber(), 30);
}

TEST_F(DataFileRecordsTest, MissInAChangedTableAnswersFalseAndCachesNothing) {
  cursor_.Changed = true;
  // Starts as a pointer that is not null, so the null afterwards shows that GetRecord cleared it
  // on failure.
  TRecord* record = reinterpret_cast<TRecord*>(1);
  EXPECT_FALSE(file_->GetRecord(&cursor_, 7, true, false, 1, record));
  EXPECT_EQ(record, nullptr);
  EXPECT_EQ(file_->CachedCount(), 0);
  // Strict change detection has checked before: the file does not ask.
  table_.Strict = true;
  EXPECT_TRUE(file_->GetRecord(&cursor_, 7, false, false, 1, record));
  EXPECT_EQ(cursor_.CheckChangedCalls, 1);
  file_->ReleaseRecord(record);
}

TEST_F(DataFileRecordsTest, RecordNumbersOutsideTheFileAreCorruption) {
  TRecord* record = nullptr;
  // With 50 records the next number is 51. Asking for that one would append, so 52 is the first
  // number past the file and 0 the first below it.
  EXPECT_EQ(RaisedCode([&] { file_->GetRecord(nullptr, 0, false, false, 1, record); }), kErrRecordsCorrupt);
  EXPECT_EQ(RaisedCode([&] { file_->GetRecord(nullptr, 52, false, false, 1, record); }), kErrRecordsCorrupt);
  EXPECT_EQ(RaisedCode([&] { file_->GetRecord(nullptr, -3, false, false, 1, record); }), kErrRecordsCorrupt);
  EXPECT_EQ(GetEngineErrorText(1), "TEST.DAT");
}

// Records of 50209 bytes: the cache holds 2 of them.
std::vector<TEngineFieldDesc> LargeRecordFields() {
  std::vector<TEngineFieldDesc> many;
  // Each field takes 1 + 250 bytes, which gives 9 + 200 * 251 = 50209, and 131072 / 50209 leaves
  // room for 2.
  for (int i = 0; i < 200; ++i) many.push_back(MakeField(0, "F" + std::to_string(i), kFieldTypeBytes, 250, 0));
  return LayOut(many);
}

class DataFileSmallCacheTest : public DataFileTest {
 protected:
  void TearDown() override {
    file_.reset();
    DataFileTest::TearDown();
  }
  std::unique_ptr<TDataFile> file_;
};

TEST_F(DataFileSmallCacheTest, EvictionTakesTheLeastRecentlyUsedCleanBuffer) {
  {
    // The block closes the file before it is opened again, so the test starts with an empty cache.
    auto created = Create(LargeRecordFields());
    for (int n = 1; n <= 3; ++n) {
      TRecord* record = nullptr;
      ASSERT_TRUE(created->TakeFreeRecord(nullptr, record));
      record->Clear(true);
      record->SetModified(true);
      created->ReleaseRecord(record);
    }
    WriteBack(*created);
  }
  file_ = OpenExisting();
  file_->CheckHeader();
  ASSERT_EQ(file_->CacheCapacity(), 2);
  auto cached = [&] {
    std::vector<std::int32_t> numbers;
    for (std::int32_t i = 0; i < file_->CachedCount(); ++i) numbers.push_back(file_->CachedAt(i)->RecordNumber());
    return numbers;
  };
  TRecord* held = nullptr;
  TRecord* other = nullptr;
  ASSERT_TRUE(file_->GetRecord(nullptr, 1, false, false, 1, held));
  ASSERT_TRUE(file_->GetRecord(nullptr, 2, false, false, 1, other));
  file_->ReleaseRecord(other);
  // Record 1 was asked for earlier than 2, but it is held, so the older use alone does not decide.
  ASSERT_TRUE(file_->GetRecord(nullptr, 3, false, false, 1, other));  // 2 goes: 1 is in use
  file_->ReleaseRecord(other);
  EXPECT_EQ(cached(), (std::vector<std::int32_t>{1, 3}));
  file_->ReleaseRecord(held);
  // Age counts from when a record was fetched, not from when it was released: 1 was released after
  // 3 but fetched before it, so 1 goes.
  ASSERT_TRUE(file_->GetRecord(nullptr, 2, false, false, 1, other));  // now 1 is the oldest
  file_->ReleaseRecord(other);
  EXPECT_EQ(cached(), (std::vector<std::int32_t>{2, 3}));
  // The evicted buffer is used directly for the new record and does not pass through the pool.
  EXPECT_EQ(file_->PooledCount(), 0);
}

TEST_F(DataFileSmallCacheTest, FullCacheWithEverythingInUseIsCorruptionOutsideATransaction) {
  file_ = Create(LargeRecordFields());
  ASSERT_EQ(file_->CacheCapacity(), 2);
  TRecord* a = nullptr;
  TRecord* b = nullptr;
  TRecord* c = nullptr;
  ASSERT_TRUE(file_->GetRecord(nullptr, 1, false, false, 1, a));
  ASSERT_TRUE(file_->GetRecord(nullptr, 2, false, false, 1, b));
  EXPECT_EQ(RaisedCode([&] { file_->GetRecord(nullptr, 3, false, false, 1, c); }), kErrRecordsCorrupt);
  // The failed append must not use up a number, or the file would count a record that has no
  // contents.
  EXPECT_EQ(file_->NextRecordNumber(), 3);
  // Holding the transaction lock the cache grows by 255 instead.
  table_.TransactionLock = true;
  ASSERT_TRUE(file_->GetRecord(nullptr, 3, false, false, 1, c));
  EXPECT_EQ(file_->CacheCapacity(), 2 + 255);
  // None of the three was marked as modified, so once they are released the trim may drop buffers
  // until the normal limit of 2 holds again.
  file_->ReleaseRecord(a);
  file_->ReleaseRecord(b);
  file_->ReleaseRecord(c);
  table_.TransactionLock = false;
  file_->TrimCache();
  EXPECT_EQ(file_->CachedCount(), 2);
  EXPECT_EQ(file_->CacheCapacity(), 2);
}

TEST_F(DataFileSmallCacheTest, TrimmingNeverDropsAModifiedOrHeldBuffer) {
  // The lock is set first, because six held or changed buffers cannot fit in a cache of 2 unless
  // it may grow.
  table_.TransactionLock = true;
  file_ = Create(LargeRecordFields());
  std::vector<TRecord*> held;
  for (int n = 1; n <= 6; ++n) {
    TRecord* record = nullptr;
    ASSERT_TRUE(file_->GetRecord(nullptr, n, false, false, 1, record));
    record->SetModified(true);
    held.push_back(record);
  }
  for (int i = 0; i < 3; ++i) file_->ReleaseRecord(held[i]);  // 1..3 free but modified; 4..6 held
  // Nothing may go yet: dropping 1 to 3 would lose changes that are not on disk, and 4 to 6 are
  // still pointed to by their holders.
  file_->TrimCache();
  EXPECT_EQ(file_->CachedCount(), 6);
  for (TRecord* record : held) EXPECT_TRUE(record->Modified());
  table_.TransactionLock = false;
  EXPECT_TRUE(file_->FlushRecords());  // writes 1..3; 4..6 are in use
  // Checked before the second trim, after which the buffers of 1 to 3 are no longer in the cache.
  EXPECT_FALSE(held[0]->Modified());
  EXPECT_TRUE(held[3]->Modified());
  file_->TrimCache();
  // 1..3 went to the pool; 4..6 stay although the limit is 2.
  ASSERT_EQ(file_->CachedCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(file_->CachedAt(i)->RecordNumber(), i + 4);
  // The limit follows the buffers that have to stay and does not fall below their number.
  EXPECT_EQ(file_->CacheCapacity(), 3);
  for (int i = 3; i < 6; ++i) file_->ReleaseRecord(held[i]);
}

TEST_F(DataFileRecordsTest, WriteBackWritesConsecutiveChangedRecordsAndKeepsHeldOnesModified) {
  // 3, 4 and 5 lie next to each other on disk, while 9 stands apart and stays held. The changed
  // counts are the record number plus 1000.
  for (int n : {3, 4, 5, 9}) {
    TRecord* record = nullptr;
    ASSERT_TRUE(file_->GetRecord(nullptr, n, false, false, 1, record));
    file_integers::PutI32(record->Image() + 22, 1000 + n);
    record->SetModified(true);
    if (n != 9) file_->ReleaseRecord(record);
  }
  // The result is true when something was written. The second call finds only record 9, which is
  // in use, and so writes nothing.
  EXPECT_TRUE(file_->FlushRecords());
  EXPECT_FALSE(file_->FlushRecords());  // 9 is still held
  const std::string disk = ReadDiskFile(Name());
  auto countOnDisk = [&](int n) {
    // Record n starts at 1663 + (n - 1) * 26 and its count 22 bytes further in: for record 3 that
    // is 1663 + 52 + 22 = 1737.
    return file_integers::GetI32(reinterpret_cast<const std::uint8_t*>(disk.data()) + 1663 + (n - 1) * 26 + 22);
  };
  EXPECT_EQ(countOnDisk(3), 1003);
  EXPECT_EQ(countOnDisk(5), 1005);
  EXPECT_EQ(countOnDisk(9), 9);  // held: still modified, written later
  EXPECT_EQ(countOnDisk(6), 6);
}

TEST_F(DataFileRecordsTest, DeletedSlotsAreReusedNewestFirstWithAPrimaryIndex) {
  // Each deletion puts its record at the head of the chain with a link to the old head: 7 first,
  // then 12 pointing to 7. Inserts take 12, then 7, and after that the head is 0 and the file
  // grows to 51.
  for (int n : {7, 12}) {
    TRecord* record = nullptr;
    ASSERT_TRUE(file_->GetRecord(nullptr, n, false, false, 1, record));
    file_->DeleteRecord(record);
    file_->ReleaseRecord(record);
  }
  EXPECT_EQ(file_->DeletedChainHead(), 12);
  EXPECT_EQ(Append(*file_, "new", 1), 12);
  EXPECT_EQ(file_->DeletedChainHead(), 7);
  EXPECT_EQ(Append(*file_, "new", 2), 7);
  EXPECT_EQ(file_->DeletedChainHead(), 0);
  EXPECT_EQ(Append(*file_, "new", 3), 51);
}

TEST_F(DataFileRecordsTest, WithoutAPrimaryIndexInsertsAppendAndClearTheChainHead) {
  table_.PrimaryIndex = false;
  TRecord* record = nullptr;
  ASSERT_TRUE(file_->GetRecord(nullptr, 7, false, false, 1, record));
  file_->DeleteRecord(record);
  // Without a primary index the deleted record gets no link, although the header still names it as
  // the head. The next insert ignores the slot and sets the head to 0.
  EXPECT_EQ(record->DeletedLink(), 0);
  file_->ReleaseRecord(record);
  EXPECT_EQ(file_->DeletedChainHead(), 7);
  EXPECT_EQ(Append(*file_, "new", 1), 51);
  EXPECT_EQ(file_->DeletedChainHead(), 0);
}

// A chain head that names a live record is a damaged file: taking the slot would
// overwrite the record.
TEST_F(DataFileRecordsTest, ChainHeadOnALiveRecordIsCorruptionNotAnOverwrite) {
  TRecord* record = nullptr;
  ASSERT_TRUE(file_->GetRecord(nullptr, 7, false, false, 1, record));
  file_->DeleteRecord(record);
  file_->ReleaseRecord(record);
  // Another writer has made record 7 live again without fixing the header.
  ASSERT_TRUE(file_->GetRecord(nullptr, 7, false, false, 1, record));
  // The status changes while the header still names record 7 as free.
  record->SetStatus(kRecordActive);
  file_->ReleaseRecord(record);
  EXPECT_EQ(RaisedCode([&] { file_->TakeFreeRecord(nullptr, record); }), kErrRecordsCorrupt);
  EXPECT_EQ(file_->DeletedChainHead(), 7);
  // The refusal must come before anything is written to the slot. The count is still readable
  // because deleting leaves the field bytes alone.
  EXPECT_EQ(CountOf(7), 7);
}

TEST_F(DataFileRecordsTest, ChainLinkOutsideTheFileIsCorruption) {
  TRecord* record = nullptr;
  ASSERT_TRUE(file_->GetRecord(nullptr, 7, false, false, 1, record));
  file_->DeleteRecord(record);
  // 5000 lies far beyond the next number, 51. The link has to be checked when the slot is taken,
  // since it would otherwise become the new chain head.
  record->SetLink(5000);
  file_->ReleaseRecord(record);
  EXPECT_EQ(RaisedCode([&] { file_->TakeFreeRecord(nullptr, record); }), kErrRecordsCorrupt);
}

TEST_F(DataFileRecordsTest, EmptyTableCutsTheFileAndResetsTheCounters) {
  file_->NextBlobId();
  file_->EmptyTable();
  // The cached buffers still hold records that have just been cut from the file.
  file_->DropCache();
  EXPECT_EQ(file_->NextRecordNumber(), 1);
  EXPECT_EQ(file_->LastAutoIncrement(), 0);
  EXPECT_EQ(file_->ChangeCounter(), 0);
  // The BLOB id is the one counter that is kept; the others start again.
  EXPECT_EQ(file_->Header().LastBlobId, 1);
  file_->WriteHeader(false);
  // Only the header and the two descriptors remain: 127 + 1536 bytes.
  EXPECT_EQ(ReadDiskFile(Name()).size(), 1663u);
  EXPECT_EQ(file_->ChangeCounter(), 1);
}

TEST_F(DataFileRecordsTest, HeaderChangedTakesOverAnotherWritersHeader) {
  auto other = OpenExisting();
  EXPECT_FALSE(file_->HeaderChanged());
  // The 50 records used the values 1 to 50, so this one is 51 and shows up below in the other
  // object.
  other->NextAutoIncrement();
  other->WriteHeader(false);
  // The call does two things: it reports that the stored header differs and replaces the one in
  // memory with it.
  EXPECT_TRUE(file_->HeaderChanged());
  EXPECT_EQ(file_->ChangeCounter(), other->ChangeCounter());
  EXPECT_EQ(file_->LastAutoIncrement(), 51);
  EXPECT_TRUE(file_->IsHeaderChanged());  // the writer's flag came with the header
  // A forced write without changes stores the flag as 0.
  other->WriteHeader(true);
  // The flag is at 111, after the two 2-byte ids and the two version numbers that start at 103.
  EXPECT_EQ(ReadDiskFile(Name())[111], 0);
}

TEST_F(DataFileRecordsTest, MarkChangedRaisesTheCounterInMemoryOnly) {
  std::int32_t before = file_->ChangeCounter();
  file_->MarkChanged();
  EXPECT_EQ(file_->ChangeCounter(), before + 1);
  EXPECT_TRUE(table_.Modified);
  // A newly opened file reads the counter from disk, where the raise has not arrived.
  auto other = OpenExisting();
  EXPECT_EQ(other->ChangeCounter(), before);
}

TEST_F(DataFileRecordsTest, RecordAndHeaderLockBytes) {
  TFileHandler other;
  other.FileName = Name();
  other.Open();
  ASSERT_TRUE(file_->LockRecord(5));
  // Record n is locked through the byte at 0x7FFFFFFE - n, far beyond the data. Neighbouring
  // records use neighbouring bytes, so a lock on 5 leaves 6 free.
  EXPECT_FALSE(other.LockRange(0x7FFFFFFE - 5, 1, true));
  EXPECT_TRUE(other.LockRange(0x7FFFFFFE - 6, 1, true));
  EXPECT_TRUE(file_->UnlockRecord(5));
  // The lock is not counted: one release ends it and a second one reports failure.
  EXPECT_FALSE(file_->UnlockRecord(5));

  ASSERT_TRUE(other.LockRange(0x7FFFFFFF, 1, true));
  EXPECT_FALSE(file_->LockHeader());
  // The pause comes between attempts and not after the last, so there is one fewer than there are
  // tries.
  EXPECT_EQ(sleeps, 8192);  // 8193 tries
  EXPECT_TRUE(other.LockRange(0x7FFFFFFF, 1, false));
  EXPECT_TRUE(file_->LockHeader());
  EXPECT_TRUE(file_->UnlockHeader());
  other.Close();
}

TEST_F(DataFileRecordsTest, AppendBeyondTheLimitsIsTableFull) {
  file_->Close();
  std::string bytes = ReadDiskFile(Name());
  // Next record number 100000000: the next append would pass the limit.
  file_integers::PutI32(reinterpret_cast<std::uint8_t*>(bytes.data()) + 13, 100000000);
  WriteDiskFile(Name(), bytes);
  auto file = OpenExisting();
  TRecord* record = nullptr;
  EXPECT_EQ(RaisedCode([&] { file->GetRecord(nullptr, 100000000, false, false, 1, record); }), kErrTableFull);
}

TEST_F(DataFileRecordsTest, UpdateFieldDescChangesTheTextsButNotTheLayout) {
  TEngineFieldDesc desc;
  ASSERT_TRUE(file_->GetFieldDesc(2, desc));
  desc.SetName("Total");
  desc.SetDefaultValue("7");
  // Size and offset are changed along with the texts. Taking them over would misread each stored
  // record, so the update has to keep the old values.
  desc.Size = 99;
  desc.Offset = 1;
  file_->UpdateFieldDesc(2, desc);
  EXPECT_TRUE(file_->DefinitionsChanged());
  file_->WriteFieldDefs();
  file_->Close();
  auto again = OpenExisting();
  again->CheckHeader();
  TEngineFieldDesc read;
  ASSERT_TRUE(again->GetFieldDescByNumber(2, read));
  EXPECT_EQ(read.GetName(), "Total");
  EXPECT_EQ(read.GetDefaultValue(), "7");
  EXPECT_EQ(read.Offset, 21);
  EXPECT_FALSE(again->GetFieldDescByNumber(3, read));
}

// Damaged files: each case changes the bytes of a valid two-field, three-record file
// and names the code the open (with its check) raises.
struct TCorruption {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*change)(std::string& bytes);
  std::int32_t code;
  friend void PrintTo(const TCorruption& c, std::ostream* out) { *out << c.what; }
};

void PutU16At(std::string& b, std::size_t at, std::uint16_t v) {
  file_integers::PutU16(reinterpret_cast<std::uint8_t*>(b.data()) + at, v);
}
void PutI32At(std::string& b, std::size_t at, std::int32_t v) {
  file_integers::PutI32(reinterpret_cast<std::uint8_t*>(b.data()) + at, v);
}

// The undamaged file has 1663 + 3 * 26 = 1741 bytes, with descriptors at 127 and 895. Within a
// descriptor the number is at 0, the name's length at 2 and its text at 3, the type at 84, the
// size at 86, the scale at 87, the offset at 90 and the default at 196. A count of 600 fields
// needs 127 + 600 * 768 = 460927 bytes, so it fails as a read error before the definitions can be
// checked.
const TCorruption kCorruptions[] = {
    {"none: a Czech table", [](std::string& b) { PutU16At(b, 103, 1029); }, 0},
    {"version 3", [](std::string& b) { b[8] = 3; }, kErrVersion},
    {"language not installed", [](std::string& b) { PutU16At(b, 103, 0x07FF); }, kErrLanguageDriver},
    {"sort order the language lacks", [](std::string& b) {
       // The first case shows that language 1029 is accepted on its own, so the error here comes
       // from the sort order.
       PutU16At(b, 103, 1029);
       PutU16At(b, 105, 3);
     },
     kErrLanguageDriver},
    {"a byte too many", [](std::string& b) { b.push_back('\0'); }, kErrHeaderCorrupt},
    {"a record too many", [](std::string& b) { b.append(26, '\0'); }, kErrHeaderCorrupt},
    {"half a record missing", [](std::string& b) { b.resize(b.size() - 13); }, kErrHeaderCorrupt},
    {"next record number disagrees", [](std::string& b) { PutI32At(b, 13, 3); }, kErrHeaderCorrupt},
    {"record size disagrees", [](std::string& b) { PutU16At(b, 21, 27); }, kErrHeaderCorrupt},
    {"more than 1024 fields", [](std::string& b) { PutU16At(b, 23, 1025); }, kErrHeaderCorrupt},
    {"field count beyond the file", [](std::string& b) { PutU16At(b, 23, 600); }, kErrRead},
    {"header cut short", [](std::string& b) { b.resize(100); }, kErrRead},
    {"definitions cut short", [](std::string& b) { b.resize(127 + 768 + 100); }, kErrRead},
    {"empty name", [](std::string& b) { b[127 + 2] = 0; }, kErrHeaderCorrupt},
    {"name starts with a digit", [](std::string& b) { b[127 + 3] = '1'; }, kErrHeaderCorrupt},
    {"name length beyond 30", [](std::string& b) { b[127 + 2] = 31; }, kErrHeaderCorrupt},
    {"duplicate name in another case", [](std::string& b) { b.replace(127 + 768 + 3, 5, "TITLE"); },
     kErrHeaderCorrupt},
    {"duplicate number", [](std::string& b) { PutU16At(b, 127 + 768, 1); }, kErrHeaderCorrupt},
    {"number not the position", [](std::string& b) { PutU16At(b, 127 + 768, 5); }, kErrHeaderCorrupt},
    {"data type 0", [](std::string& b) { b[127 + 84] = 0; }, kErrHeaderCorrupt},
    {"string of 251", [](std::string& b) { b[127 + 86] = static_cast<char>(251); }, kErrHeaderCorrupt},
    {"size on an integer", [](std::string& b) { b[127 + 768 + 86] = 4; }, kErrHeaderCorrupt},
    {"scale on a string", [](std::string& b) { b[127 + 87] = 2; }, kErrHeaderCorrupt},
    {"offset not the running one", [](std::string& b) { PutU16At(b, 127 + 768 + 90, 22); }, kErrHeaderCorrupt},
    {"invalid default text", [](std::string& b) { b.replace(127 + 768 + 196, 3, "\x02x1"); }, kErrHeaderCorrupt},
};

class DataFileCorruptionTest : public DataFileTest, public ::testing::WithParamInterface<TCorruption> {};

TEST_P(DataFileCorruptionTest, RaisesItsCodeNamingTheTable) {
  {
    // The file is closed at the end of the block, so the bytes read next are complete and can be
    // replaced.
    auto file = Create(TitleAndCount());
    for (int i = 0; i < 3; ++i) Append(*file, "x", i);
    WriteBack(*file);
  }
  std::string bytes = ReadDiskFile(Name());
  GetParam().change(bytes);
  WriteDiskFile(Name(), bytes);
  // Some damage is noticed by Open and some only by CheckHeader, so both run under the same catch.
  std::int32_t code = RaisedCode([&] {
    auto file = OpenExisting();
    file->CheckHeader();
  });
  EXPECT_EQ(code, GetParam().code) << GetParam().what;
  // The file layer's read errors name the file, the table's checks name the table.
  if (code != 0) {
    EXPECT_NE(GetEngineErrorText(1).find("TEST.DAT"), std::string::npos) << GetEngineErrorText(1);
  }
}

// GoogleTest needs a unique name without spaces for each case, so the descriptions in the table
// have to differ from each other.
INSTANTIATE_TEST_SUITE_P(Cases, DataFileCorruptionTest, ::testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return testing::CaseName(info.param.what); });

// A header that counts more records than any append lets a table hold is damaged even
// where the file's size matches the count, as a sparse file's can. With R = 26 a table
// holds at most 2000000000 div 26 = 76923076 records.
TEST_F(DataFileTest, ARecordCountBeyondTheTablesLimitsIsDamagedWhateverTheFileSize) {
  {
    auto file = Create(TitleAndCount());
    WriteBack(*file);
  }
  const std::string empty = ReadDiskFile(Name());
  ASSERT_EQ(empty.size(), 1663u);
  struct TCount {
    std::int32_t next;
    std::int32_t code;
  };
  // The header stores the next number, one more than the count: 76923077 means 76923076 records,
  // which still fit, and 76923078 is one too many. The size is set to match in each case, so the
  // size check cannot be what fails.
  for (TCount c : {TCount{76923077, 0}, TCount{76923078, kErrHeaderCorrupt}, TCount{100000001, kErrHeaderCorrupt},
                   TCount{2147483647, kErrHeaderCorrupt}}) {
    std::string bytes = empty;
    PutI32At(bytes, 13, c.next);
    WriteDiskFile(Name(), bytes);
    // Widened before the multiplication, since 2147483646 * 26 is more than 55 thousand million
    // and would overflow 32 bits.
    std::filesystem::resize_file(Name(), 1663 + (static_cast<std::uintmax_t>(c.next) - 1) * 26);
    EXPECT_EQ(RaisedCode([&] {
                // The file is closed when the lambda ends, so the next round can write and resize
                // it.
                auto file = OpenExisting();
                file->CheckHeader();
              }),
              c.code)
        << c.next;
  }
  // The last round leaves a file with a nominal size of more than 55 thousand million bytes, which
  // should not outlive the test.
  std::filesystem::remove(Name());
}

}  // namespace
}  // namespace vellum
