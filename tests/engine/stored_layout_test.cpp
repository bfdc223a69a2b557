// The stored layouts against bytes worked out by hand from the format tables.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/blob_layout.h"
#include "engine/data_file_header.h"
#include "engine/engine_field_desc.h"
#include "engine/record_image.h"

namespace vellum {
namespace {

// N comes from the array, so a plain pointer does not compile here. Nothing checks the range:
// offset + count must not exceed N. A vector is returned because gtest compares and prints it by
// value.
template <std::size_t N>
std::vector<std::uint8_t> Bytes(const std::uint8_t (&stored)[N], std::size_t offset, std::size_t count) {
  return std::vector<std::uint8_t>(stored + offset, stored + offset + count);
}

TEST(StoredLayoutTest, DataFileHeaderFieldsLieAtTheirOffsets) {
  TDataFileHeader header;
  header.ChangeCounter = 0x01020304;
  header.BlobBlockSize = 1024;
  header.Version = 4;
  header.DeletedHead = 7;
  header.NextRecord = 0x11223344;
  header.LastAutoIncrement = -2;
  header.RecordSize = 26;
  header.FieldCount = 2;
  header.BlobFieldCount = 1;
  header.LastWrite = 1.5;  // 0x3FF8000000000000
  header.Description[0] = 2;
  header.Description[1] = 'H';
  header.Description[2] = 'i';
  header.Encrypted = 1;
  header.Password[0] = 1;
  header.Password[1] = 'p';
  header.LanguageID = 1029;
  header.SortID = 0x0102;
  header.UserMajorVersion = 3;
  header.UserMinorVersion = 0xFFFF;
  header.HeaderChanged = 1;
  header.LastBlobId = 0x7FFFFFFF;
  header.EngineVersion = 21000;

  std::uint8_t stored[127];
  // The 0xEE fill makes a byte that Encode leaves out visible: offsets 124 to 126 belong to no
  // field set above and are still expected as zeros.
  std::fill(std::begin(stored), std::end(stored), 0xEE);
  header.Encode(stored);
  using V = std::vector<std::uint8_t>;
  EXPECT_EQ(Bytes(stored, 0, 4), (V{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(Bytes(stored, 4, 4), (V{0x00, 0x04, 0x00, 0x00}));
  EXPECT_EQ(stored[8], 4);
  EXPECT_EQ(Bytes(stored, 9, 4), (V{7, 0, 0, 0}));
  EXPECT_EQ(Bytes(stored, 13, 4), (V{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(Bytes(stored, 17, 4), (V{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(stored, 21, 2), (V{26, 0}));
  EXPECT_EQ(Bytes(stored, 23, 2), (V{2, 0}));
  EXPECT_EQ(Bytes(stored, 25, 2), (V{1, 0}));
  EXPECT_EQ(Bytes(stored, 27, 8), (V{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}));
  // Length byte first, then the text. The description has 51 bytes (35 to 85) and the password 16
  // (87 to 102), so they hold at most 50 and 15 characters.
  EXPECT_EQ(Bytes(stored, 35, 3), (V{2, 'H', 'i'}));
  EXPECT_EQ(stored[38], 0);
  EXPECT_EQ(stored[86], 1);
  EXPECT_EQ(Bytes(stored, 87, 2), (V{1, 'p'}));
  EXPECT_EQ(Bytes(stored, 103, 2), (V{0x05, 0x04}));
  EXPECT_EQ(Bytes(stored, 105, 2), (V{0x02, 0x01}));
  EXPECT_EQ(Bytes(stored, 107, 2), (V{3, 0}));
  EXPECT_EQ(Bytes(stored, 109, 2), (V{0xFF, 0xFF}));
  EXPECT_EQ(stored[111], 1);
  EXPECT_EQ(Bytes(stored, 112, 4), (V{0xFF, 0xFF, 0xFF, 0x7F}));
  // 21000 is 0x5208, stored in eight bytes with the lowest first.
  EXPECT_EQ(Bytes(stored, 116, 8), (V{0x08, 0x52, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(stored, 124, 3), (V{0, 0, 0}));

  TDataFileHeader back;
  back.Decode(stored);
  std::uint8_t again[127];
  back.Encode(again);
  // Encoding the decoded header again and comparing all 127 bytes covers each field set above
  // without a check per member.
  EXPECT_EQ(Bytes(again, 0, 127), Bytes(stored, 0, 127));
}

TEST(StoredLayoutTest, FieldDescriptorFieldsLieAtTheirOffsets) {
  TEngineFieldDesc desc;
  desc.Number = 0x0102;
  desc.SetName("Title");
  desc.SetDescription("d");
  desc.DataType = kFieldTypeString;
  desc.SubType = 0;
  desc.Size = 10;
  desc.Scale = 0;
  desc.StoredSize = 11;
  desc.StoredScale = 0;
  desc.Offset = 0x0309;
  desc.Required = 1;
  desc.CharCase = kCaseUpper;
  desc.SetMinValue("a");
  desc.SetMaxValue("z");
  desc.SetDefaultValue("m");
  desc.Calculated = 1;
  desc.Expression = 0xDEADBEEF;
  desc.Internal = 1;
  desc.Descending = 1;
  desc.SetQualifiedName("T.Title");
  // Reserved bytes are carried through both ways: 0x77 comes out at 355 and is read back below.
  desc.Reserved[0] = 0x77;

  std::uint8_t stored[768];
  std::fill(std::begin(stored), std::end(stored), 0xEE);
  desc.Encode(stored);
  using V = std::vector<std::uint8_t>;
  EXPECT_EQ(Bytes(stored, 0, 2), (V{0x02, 0x01}));
  EXPECT_EQ(Bytes(stored, 2, 7), (V{5, 'T', 'i', 't', 'l', 'e', 0}));
  EXPECT_EQ(stored[32], 0);
  EXPECT_EQ(Bytes(stored, 33, 3), (V{1, 'd', 0}));
  // Type 1, subtype 0, size 10, scale 0, stored size 11 and stored scale 0, one byte each.
  EXPECT_EQ(Bytes(stored, 84, 6), (V{1, 0, 10, 0, 11, 0}));
  EXPECT_EQ(Bytes(stored, 90, 2), (V{0x09, 0x03}));
  EXPECT_EQ(Bytes(stored, 92, 2), (V{1, 2}));
  EXPECT_EQ(Bytes(stored, 94, 2), (V{1, 'a'}));
  // Minimum, maximum and default take 51 bytes each, a length byte and 50 characters: 94 + 51 =
  // 145, 145 + 51 = 196, 196 + 51 = 247.
  EXPECT_EQ(Bytes(stored, 145, 2), (V{1, 'z'}));
  EXPECT_EQ(Bytes(stored, 196, 2), (V{1, 'm'}));
  EXPECT_EQ(stored[247], 1);
  // The in-memory expression handle never reaches the file.
  EXPECT_EQ(Bytes(stored, 248, 4), (V{0, 0, 0, 0}));
  EXPECT_EQ(Bytes(stored, 252, 2), (V{1, 1}));
  EXPECT_EQ(Bytes(stored, 254, 8), (V{7, 'T', '.', 'T', 'i', 't', 'l', 'e'}));
  EXPECT_EQ(stored[355], 0x77);
  EXPECT_EQ(stored[767], 0);

  // A file's bytes at the expression are meaningless: reading yields no handle.
  stored[248] = 0x55;
  TEngineFieldDesc back;
  back.Decode(stored);
  EXPECT_EQ(back.Expression, 0u);
  EXPECT_EQ(back.GetName(), "Title");
  EXPECT_EQ(back.Reserved[0], 0x77);
}

TEST(StoredLayoutTest, ShortStringsAreCutToTheirCapacity) {
  TEngineFieldDesc desc;
  desc.SetName(std::string(40, 'N'));
  EXPECT_EQ(desc.Name[0], 30);
  EXPECT_EQ(desc.GetName(), std::string(30, 'N'));
  // A length byte that claims more than the capacity reads as the capacity.
  desc.Description[0] = 200;
  // Reading 200 characters would run past the end of Description, which has room for 50.
  EXPECT_EQ(desc.GetDescription().size(), 50u);
}

TEST(StoredLayoutTest, StoredSizesByDataType) {
  struct Case {
    std::uint8_t type;
    std::uint8_t size;
    std::uint8_t stored;
  };
  // Type 1 adds a length byte to the size, so 250 gives 251 and still fits a byte. Types 9 and 15
  // store just their size, the others from 2 to 14 have a fixed width, and for 0 and 99 the size
  // comes back as given.
  const Case cases[] = {{1, 10, 11}, {1, 250, 251}, {2, 0, 4},  {3, 0, 8},   {4, 0, 2},  {5, 0, 2},
                        {6, 0, 4},   {7, 0, 8},     {8, 0, 8},  {9, 17, 17}, {10, 0, 4}, {11, 0, 8},
                        {12, 0, 2},  {13, 0, 4},    {14, 0, 10}, {15, 33, 33}, {0, 5, 5}, {99, 7, 7}};
  // The cast prints the type as a number; a uint8_t would be printed as a character.
  for (const Case& c : cases) EXPECT_EQ(StoredFieldSize(c.type, c.size), c.stored) << int(c.type);
}

TEST(StoredLayoutTest, RecordHeaderIsNineBytes) {
  std::uint8_t image[9] = {};
  TRecordHeader header{kRecordDeleted, 0x0A0B0C0D, -1};
  header.Encode(image);
  EXPECT_EQ(std::vector<std::uint8_t>(image, image + 9),
            (std::vector<std::uint8_t>{1, 0x0D, 0x0C, 0x0B, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF}));
  // These readers take the raw image, so their offsets must agree with what Encode writes: the
  // link in bytes 1 to 4, the row id in bytes 5 to 8.
  EXPECT_EQ(record_image::Link(image), 0x0A0B0C0D);
  EXPECT_EQ(record_image::RowId(image), -1);
}

TEST(StoredLayoutTest, BlobHeadersLieAtTheirOffsets) {
  TBlobFileHeader header;
  header.ChangeCounter = 5;
  header.Version = 4;
  header.FreeBlockHead = 0x0400;
  header.EndOfFile = 0x0A00;
  header.HeaderChanged = 1;
  std::uint8_t stored[512];
  std::fill(std::begin(stored), std::end(stored), 0xEE);
  header.Encode(stored);
  using V = std::vector<std::uint8_t>;
  EXPECT_EQ(Bytes(stored, 0, 18), (V{5, 0, 0, 0, 0, 0, 0, 0, 4, 0x00, 0x04, 0, 0, 0x00, 0x0A, 0, 0, 1}));
  // 18 + 494 = 512: the rest of the header is cleared over the 0xEE fill.
  EXPECT_EQ(Bytes(stored, 18, 494), V(494, 0));

  // 494 is 0x01EE and takes two bytes, the other members take four each: 4 + 4 + 2 + 4 + 4 = 18.
  TBlockHeader block{0x200, 0x400, 494, 9, 600};
  std::uint8_t image[18];
  block.Encode(image);
  EXPECT_EQ(Bytes(image, 0, 18),
            (V{0x00, 0x02, 0, 0, 0x00, 0x04, 0, 0, 0xEE, 0x01, 9, 0, 0, 0, 0x58, 0x02, 0, 0}));
  TBlockHeader back;
  back.Decode(image);
  EXPECT_EQ(back.Used, 494);
  EXPECT_EQ(back.TotalLength, 600);
}

}  // namespace
}  // namespace vellum
