// Records through a cursor: the stored bytes of a new table and of its first record,
// inserts, modifies and deletes with their index maintenance and duplicate tests, the
// reads at the ends of the view, record locks, defaults and checks, and the undoing of
// a change that fails part-way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cursor_record_support.h"
#include "engine/data_table.h"
#include "support/file_test_support.h"

namespace vellum::testing {
namespace {

Bytes Slice(const std::string& file, std::size_t offset, std::size_t count) {
  if (offset + count > file.size()) return Bytes();
  return Bytes(file.begin() + static_cast<std::ptrdiff_t>(offset),
               file.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

class CursorRecordsTest : public RecordCursorTest {
 protected:
  // a INTEGER, b CHAR(10), primary key a.
  void CreateSmall(const std::string& name = "T") {
    TTableBuilder b;
    a_ = b.Field("a", kFieldTypeInteger);
    s_ = b.Field("b", kFieldTypeString, 10);
    b.Primary({a_});
    Create(b, name);
  }
  void Insert(TDataCursor& c, std::int32_t a, const std::string& text) {
    Bytes image = Blank(c);
    PutInt(c, image, a_, a);
    PutText(c, image, s_, text);
    c.InsertRecord(image.data(), true);
  }
  std::vector<std::int32_t> Keys(TDataCursor& c) {
    std::vector<std::int32_t> keys;
    c.First();
    Bytes image(c.GetRecordSize());
    while (c.GetNextRecord(image.data()) == 0) keys.push_back(GetInt(c, image, a_));
    return keys;
  }

  std::uint16_t a_ = 0;
  std::uint16_t s_ = 0;
};

// Worked out by hand: 2 fields give 127 + 2 x 768 header bytes; the record is the
// 9-byte header, 1 + 4 bytes for a, 1 + 11 for b.
TEST_F(CursorRecordsTest, GoldenBytesOfANewTableAndItsFirstRecord) {
  CreateSmall();
  const std::string dat = ReadDiskFile(FileName("T.DAT"));
  const std::string idx = ReadDiskFile(FileName("T.IDX"));
  EXPECT_EQ(dat.size(), 127u + 2 * 768);
  EXPECT_EQ(idx.size(), 4096u);

  TDataCursor& c = Open();
  Insert(c, 5, "hello");
  CloseAll();

  const std::string data = ReadDiskFile(FileName("T.DAT"));
  ASSERT_EQ(data.size(), 127u + 2 * 768 + 26);
  EXPECT_EQ(Slice(data, 9, 16), (Bytes{0, 0, 0, 0,      // no deleted record
                                       2, 0, 0, 0,      // next record 2
                                       1, 0, 0, 0,      // last auto-increment 1
                                       26, 0, 2, 0}));  // record size 26, 2 fields
  EXPECT_EQ(Slice(data, 1663, 26), (Bytes{0,                                  // active
                                          1, 0, 0, 0,                         // record number 1
                                          1, 0, 0, 0,                         // row id 1
                                          1, 5, 0, 0, 0,                      // a = 5
                                          1, 'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0, 0, 0}));

  const std::string index = ReadDiskFile(FileName("T.IDX"));
  ASSERT_EQ(index.size(), 3u * 4096);
  EXPECT_EQ(Slice(index, 9, 4), (Bytes{0x00, 0x30, 0, 0}));      // end of file 12288
  EXPECT_EQ(Slice(index, 14 + 86, 4), (Bytes{0x00, 0x10, 0, 0}));  // primary root 4096
  EXPECT_EQ(Slice(index, 14 + 31 * 120 + 86, 4), (Bytes{0x00, 0x20, 0, 0}));  // "Sys Deleted" root 8192
  EXPECT_EQ(Slice(index, 3974, 4), (Bytes{1, 0, 0, 0}));                    // one active record
  // The primary index: one root leaf with key (not null, 5 sortable) for record 1.
  EXPECT_EQ(Slice(index, 4096, 22), (Bytes{3, 1, 0,          // root leaf, one entry
                                           0, 0, 0, 0, 0, 0, 0, 0,  // no neighbours
                                           0, 0,                   // not packed
                                           1, 0x80, 0, 0, 5,       // key
                                           1, 0, 0, 0}));          // record 1
  EXPECT_EQ(Slice(index, 4096 + 22, 4096 - 22), Bytes(4096 - 22, 0));
  // "Sys Deleted": status 0, row id 1.
  EXPECT_EQ(Slice(index, 8192, 22),
            (Bytes{3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(Slice(index, 8192 + 22, 4096 - 22), Bytes(4096 - 22, 0));
}

}  // namespace
}  // namespace vellum::testing
