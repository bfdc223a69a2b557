// Table definitions: the checks of fields, indexes and whole definitions with their
// limits and codes, the record layout they compute, and creating, deleting, renaming
// and emptying tables through a cursor.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_file_header.h"
#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/file_integers.h"
#include "engine_test_support.h"
#include "table_definition_builder.h"

namespace vellum {
namespace {

using testing::EngineTest;
using testing::RaisedCode;
using testing::TTableBuilder;

// Runs the checks on a cursor that is never opened, so they need no table file. The name DEFS
// shows up in error texts as DEFS.DAT. The checks write their results into the builder's own
// descriptors, where the tests read them afterwards.
class TableDefinitionTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    cursor_ = std::make_unique<TDataCursor>(directory_);
    cursor_->SetTableName("DEFS");
  }
  void TearDown() override {
    cursor_.reset();
    EngineTest::TearDown();
  }

  // RaisedCode yields 0 when the call raises nothing, so 0 means the definitions passed. offsets
  // tells the check whether to compute each field's place in the record or to keep the given one.
  std::int32_t CheckFields(TTableBuilder& b, bool offsets = true) {
    return RaisedCode([&] { cursor_->CheckFieldDefs(0, 0, offsets, b.Fields(), b.FieldCount()); });
  }
  // The field check goes first because it fills in the stored sizes that key sizes build on: an
  // integer stored in 4 bytes makes a key part of 4 + 1 = 5. A field error is returned here as
  // well, before the indexes are looked at.
  std::int32_t CheckIndexes(TTableBuilder& b, bool allowEmptyPrimary = false) {
    return RaisedCode([&] {
      cursor_->CheckFieldDefs(0, 0, true, b.Fields(), b.FieldCount());
      cursor_->CheckIndexDefs(allowEmptyPrimary, b.Indexes(), b.SecondaryCount(), b.Fields(), b.FieldCount());
    });
  }
  // A negative fieldCount stands for the builder's own count. Another count can exceed the array,
  // as 1025 does with one field, so it only suits counts that are refused before the descriptors
  // are read.
  std::int32_t CheckTable(TTableBuilder& b, std::uint16_t language = 0, std::int32_t lastAutoInc = 0,
                          std::int32_t blockSize = 512, std::string password = "", bool encrypted = false,
                          std::int32_t fieldCount = -1) {
    return RaisedCode([&] {
      cursor_->CheckTableDefinition(language, 0, true, b.Indexes(), b.SecondaryCount(), b.Fields(),
                                    fieldCount < 0 ? b.FieldCount() : fieldCount, lastAutoInc, blockSize, password,
                                    encrypted);
    });
  }

  std::unique_ptr<TDataCursor> cursor_;
};

// Fields are laid out behind the nine-byte record header, and each takes its stored size plus one
// byte: A is at 9, B at 9 + 4 + 1 = 14, M at 14 + 11 + 1 = 26, F at 26 + 8 + 1 = 35. ID takes no
// room, as its offset 5 points at the row id within the header.
TEST_F(TableDefinitionTest, FieldsGetTheirRecordLayout) {
  TTableBuilder b;
  std::uint16_t a = b.Field("A", kFieldTypeInteger, 20);
  std::uint16_t s = b.Field("B", kFieldTypeString, 10);
  std::uint16_t id = b.Field("ID", kFieldTypeInteger, 0, kFieldSubTypeAutoInc);
  std::uint16_t m = b.Field("M", kFieldTypeBCD, 0);
  std::uint16_t f = b.Field("F", kFieldTypeFloat);
  b.FieldAt(m).Scale = 2;
  b.FieldAt(f).Scale = 3;
  b.FieldAt(f).Calculated = 1;
  ASSERT_EQ(CheckFields(b), 0);
  EXPECT_EQ(b.FieldAt(a).Size, 0);  // only strings and bytes keep a size
  EXPECT_EQ(b.FieldAt(a).StoredSize, 4);
  EXPECT_EQ(b.FieldAt(a).Offset, 9);
  EXPECT_EQ(b.FieldAt(s).StoredSize, 11);
  EXPECT_EQ(b.FieldAt(s).Offset, 14);
  EXPECT_EQ(b.FieldAt(id).Offset, 5);  // the row id, no room of its own
  EXPECT_EQ(b.FieldAt(m).Offset, 26);
  EXPECT_EQ(b.FieldAt(m).StoredScale, 2);
  EXPECT_EQ(b.FieldAt(f).Scale, 0);
  EXPECT_EQ(b.FieldAt(f).Calculated, 0);  // only query results keep calculated fields
  EXPECT_EQ(b.FieldAt(f).Offset, 35);

  // Without computing, the given offsets stay.
  b.FieldAt(a).Offset = 77;
  ASSERT_EQ(CheckFields(b, false), 0);
  EXPECT_EQ(b.FieldAt(a).Offset, 77);
}

TEST_F(TableDefinitionTest, FieldNamesAreTrimmedCutAndUnique) {
  TTableBuilder b;
  b.Field(" Name", kFieldTypeString, 5);
  // SetName already cuts the 31 characters to 30, so the check is given a name that fits.
  b.Field(std::string(31, 'X'), kFieldTypeInteger);
  ASSERT_EQ(CheckFields(b), 0);
  EXPECT_EQ(b.FieldAt(1).GetName(), "Name");
  EXPECT_EQ(b.FieldAt(2).GetName(), std::string(30, 'X'));

  TTableBuilder clash;
  clash.Field("name", kFieldTypeString, 5);
  // The names clash because they are compared after trimming and without regard to case. Text 0 is
  // then the trimmed field name, text 1 the table's file.
  clash.Field(" NAME", kFieldTypeInteger);
  EXPECT_EQ(CheckFields(clash), kErrFieldName);
  EXPECT_EQ(GetEngineErrorText(0), "NAME");
  EXPECT_EQ(GetEngineErrorText(1), "DEFS.DAT");

  // The first character decides: a digit or $ is refused, while a letter, the underscore and the
  // bytes 0xE1 and 0xFF pass. The literal with 0xE1 is split because a hex escape takes in every
  // hex digit that follows, and B is one.
  struct TCase {
    const char* Name;
    bool Valid;
  } cases[] = {{"", false},     {"   ", false},     {"1A", false}, {"$A", false},
               {"_A", true},    {"\xE1" "B", true}, {"a", true},   {"\xFF" "x", true}};
  for (const TCase& c : cases) {
    TTableBuilder one;
    one.Field(c.Name, kFieldTypeInteger);
    EXPECT_EQ(CheckFields(one), c.Valid ? 0 : kErrFieldName) << c.Name;
  }
}

TEST_F(TableDefinitionTest, FieldDefinitionLimits) {
  // Size 250 is stored in 251 bytes and passes, 251 fails; BCD scale 9 passes, 10 fails. Default,
  // minimum and maximum are texts that must be readable as a value of the field's type, so 70000
  // fails for a word, which ends at 65535, and NOW passes for a timestamp but not for an integer.
  struct TCase {
    const char* What;
    std::function<void(TTableBuilder&)> Build;
    std::int32_t Code;
  } cases[] = {
      {"string of 250", [](TTableBuilder& b) { b.Field("S", kFieldTypeString, 250); }, 0},
      {"string of 251", [](TTableBuilder& b) { b.Field("S", kFieldTypeString, 251); }, kErrFieldDefinition},
      {"bytes of 251", [](TTableBuilder& b) { b.Field("S", kFieldTypeBytes, 251); }, kErrFieldDefinition},
      {"varbytes of 251", [](TTableBuilder& b) { b.Field("S", kFieldTypeVarBytes, 251); }, kErrFieldDefinition},
      {"type 0", [](TTableBuilder& b) { b.Field("S", 0); }, kErrFieldDefinition},
      {"same number",
       [](TTableBuilder& b) {
         b.Field("A", kFieldTypeInteger);
         b.Field("B", kFieldTypeInteger);
         // FieldAt goes by position and not by Number, so this reaches the second field and gives
         // both the number 1.
         b.FieldAt(2).Number = 1;
       },
       kErrFieldDefinition},
      {"BCD scale 9",
       [](TTableBuilder& b) {
         b.Field("S", kFieldTypeBCD);
         b.FieldAt(1).Scale = 9;
       },
       0},
      {"BCD scale 10",
       [](TTableBuilder& b) {
         b.Field("S", kFieldTypeBCD);
         b.FieldAt(1).Scale = 10;
       },
       kErrFieldDefinition},
      {"NOW on a timestamp",
       [](TTableBuilder& b) { b.FieldAt(b.Field("S", kFieldTypeTimeStamp)).SetDefaultValue("NOW"); }, 0},
      {"TRUE on a boolean",
       [](TTableBuilder& b) { b.FieldAt(b.Field("S", kFieldTypeBoolean)).SetDefaultValue("TRUE"); }, 0},
      {"NOW on an integer",
       [](TTableBuilder& b) { b.FieldAt(b.Field("S", kFieldTypeInteger)).SetDefaultValue("NOW"); }, kErrValidity},
      {"minimum not a number",
       [](TTableBuilder& b) { b.FieldAt(b.Field("S", kFieldTypeSmallInt)).SetMinValue("abc"); }, kErrValidity},
      {"maximum beyond a word",
       [](TTableBuilder& b) { b.FieldAt(b.Field("S", kFieldTypeWord)).SetMaxValue("70000"); }, kErrValidity},
      {"date default", [](TTableBuilder& b) { b.FieldAt(b.Field("S", kFieldTypeDate)).SetDefaultValue("2024-02-29"); }, 0},
  };
  for (const TCase& c : cases) {
    TTableBuilder b;
    c.Build(b);
    EXPECT_EQ(CheckFields(b), c.Code) << c.What;
  }
}


TEST_F(TableDefinitionTest, IndexesGetTheirKeySizes) {
  TTableBuilder b;
  std::uint16_t a = b.Field("A", kFieldTypeInteger);
  std::uint16_t s = b.Field("B", kFieldTypeString, 10);
  TEngineIndexDesc& primary = b.Primary({a});
  // A primary index has no name and is always unique: the check replaces both settings made here.
  primary.SetName("ignored");
  primary.Unique = 0;
  // The reference stays valid while more indexes are added, because the builder's vector holds
  // pointers and the descriptors do not move.
  TEngineIndexDesc& byName = b.Secondary("ByName", {s, a});
  byName.FieldNumbers[3] = 7;  // behind the list's end
  byName.FieldDescending[3] = 1;
  b.Secondary("Unique", {s}, true);
  ASSERT_EQ(CheckIndexes(b), 0);
  TEngineIndexDesc* const* indexes = b.Indexes();
  EXPECT_EQ(indexes[0]->GetName(), "");
  EXPECT_EQ(indexes[0]->Unique, 1);
  EXPECT_EQ(indexes[0]->KeySize, 5);
  EXPECT_EQ(indexes[1]->KeySize, 12 + 5 + 4);  // with the row id
  EXPECT_EQ(indexes[1]->FieldCount, 2);
  EXPECT_EQ(indexes[1]->FieldNumbers[3], 0);
  EXPECT_EQ(indexes[1]->FieldDescending[3], 0);
  // 11 + 1 for the string, without the 4 bytes of row id that the index that is not unique
  // carries.
  EXPECT_EQ(indexes[2]->KeySize, 12);
  EXPECT_EQ(indexes[2]->RootPage, 0);
}

TEST_F(TableDefinitionTest, KeySizeLimits) {
  for (std::uint8_t size : {30, 40}) {
    for (bool unique : {true, false}) {
      TTableBuilder b;
      std::vector<std::uint16_t> fields;
      // A string of 30 makes a key part of 30 + 1 + 1 = 32 bytes, and 16 of them make 512. A
      // string of 40 makes 42, and 16 of them 672, which is refused with and without a row id.
      for (int i = 0; i < 16; ++i) fields.push_back(b.Field("F" + std::to_string(i), kFieldTypeString, size));
      b.Primary();
      b.Secondary("Wide", fields, unique);
      // The primary index has no fields here; unless that is allowed, its own kErrKeySize would
      // hide the result for Wide.
      std::int32_t code = CheckIndexes(b, true);
      if (size == 30) {
        EXPECT_EQ(code, 0);
        // The 4 bytes of the row id come on top of the 512 and do not make the key too long.
        EXPECT_EQ(b.Indexes()[1]->KeySize, unique ? 512 : 516);
      } else {
        EXPECT_EQ(code, kErrKeySize);
        EXPECT_EQ(GetEngineErrorText(2), "Wide");
      }
    }
  }
}

TEST_F(TableDefinitionTest, IndexDefinitionErrors) {
  struct TCase {
    const char* What;
    std::function<void(TTableBuilder&)> Build;
    bool AllowEmptyPrimary;
    std::int32_t Code;
    // Field and Index are the error texts expected at 0 and 2. An unknown field is named by its
    // number, the nameless primary index appears as Primary, and a secondary's name is reported as
    // it was given, blanks included.
    const char* Field;
    const char* Index;
  } cases[] = {
      {"primary without fields", [](TTableBuilder& b) { b.Primary(); }, false, kErrKeySize, "", "Primary"},
      {"primary without fields allowed", [](TTableBuilder& b) { b.Primary(); }, true, 0, "", ""},
      {"unknown field in the primary", [](TTableBuilder& b) { b.Primary({9}); }, false, kErrIndexField, "9",
       "Primary"},
      {"unknown field ends an allowed empty primary", [](TTableBuilder& b) { b.Primary({9}); }, true, 0, "", ""},
      {"unknown field in a secondary",
       [](TTableBuilder& b) {
         b.Primary();
         // Field 1 is valid and only 12 is reported, so the check names the key field that fails
         // and not the first one.
         b.Secondary("S", {1, 12});
       },
       true, kErrIndexField, "12", "S"},
      {"BLOB key field",
       [](TTableBuilder& b) {
         b.Primary();
         b.Secondary("S", {3});
       },
       true, kErrIndexFieldType, "", "S"},
      {"secondary without fields",
       [](TTableBuilder& b) {
         b.Primary();
         // Allowing an empty primary index does not extend to secondaries.
         b.Secondary("S", {});
       },
       true, kErrKeySize, "", "S"},
      {"secondary name with a digit first",
       [](TTableBuilder& b) {
         b.Primary();
         b.Secondary("1S", {1});
       },
       true, kErrIndexName, "", "1S"},
      {"secondary without a name",
       [](TTableBuilder& b) {
         b.Primary();
         b.Secondary(" ", {1});
       },
       true, kErrIndexName, "", " "},
      {"two secondaries of one name",
       [](TTableBuilder& b) {
         b.Primary();
         b.Secondary("ByA", {1});
         // Clashes with ByA after trimming and without regard to case. A field clash reports the
         // trimmed name, an index clash the name as given.
         b.Secondary(" bya", {2});
       },
       true, kErrIndexExists, "", " bya"},
  };
  for (const TCase& c : cases) {
    TTableBuilder b;
    // These become fields 1, 2 and 3, the numbers the cases use, so they are added before Build
    // runs.
    b.Field("A", kFieldTypeInteger);
    b.Field("B", kFieldTypeString, 5);
    b.Field("M", kFieldTypeBlob);
    c.Build(b);
    EXPECT_EQ(CheckIndexes(b, c.AllowEmptyPrimary), c.Code) << c.What;
    if (c.Code != 0) {
      EXPECT_EQ(GetEngineErrorText(0), c.Field) << c.What;
      EXPECT_EQ(GetEngineErrorText(2), c.Index) << c.What;
    }
  }
}

TEST_F(TableDefinitionTest, TableDefinitionLimits) {
  TTableBuilder b;
  b.Field("A", kFieldTypeInteger);
  b.Primary();
  EXPECT_EQ(CheckTable(b), 0);
  EXPECT_EQ(CheckTable(b, 1029), 0);
  EXPECT_EQ(CheckTable(b, 0x7777), kErrLanguageDriver);
  // -1 is the lowest last auto-increment value accepted.
  EXPECT_EQ(CheckTable(b, 0, -1), 0);
  EXPECT_EQ(CheckTable(b, 0, -2), kErrFieldLimits);
  EXPECT_EQ(CheckTable(b, 0, 0, 1025, "", false, 1025), kErrFieldLimits);
  EXPECT_EQ(CheckTable(b, 0, 0, 64), 0);
  EXPECT_EQ(CheckTable(b, 0, 0, 63), kErrBlobDefinition);
  EXPECT_EQ(CheckTable(b, 0, 0, 512, std::string(15, 'p'), true), 0);
  // The header keeps the password in 16 bytes, one of them the length, so 15 characters are the
  // most that fit.
  EXPECT_EQ(CheckTable(b, 0, 0, 512, std::string(16, 'p'), true), kErrPassword);
  EXPECT_EQ(CheckTable(b, 0, 0, 512, "    ", true), kErrPassword);
  EXPECT_EQ(CheckTable(b, 0, 0, 512, "", false), 0);  // a plain table needs none

  TTableBuilder many;
  many.Field("A", kFieldTypeInteger);
  many.Primary();
  // All 30 may use the same field as long as their names differ. In the index file, descriptor
  // place 0 is the primary index and place 31 is Sys Deleted, which leaves 1 to 30 for
  // secondaries.
  for (int i = 1; i <= 30; ++i) many.Secondary("I" + std::to_string(i), {1});
  EXPECT_EQ(CheckTable(many), 0);
  many.Secondary("I31", {1});
  EXPECT_EQ(CheckTable(many), kErrIndexLimits);
}


// ---- Creating and handling tables ------------------------------------------------------

class TableFilesTest : public TableDefinitionTest {
 protected:
  bool AnyFile(const std::string& name) {
    for (const char* ext : {".DAT", ".IDX", ".BLB"})
      if (std::filesystem::exists(FileName(name + ext))) return true;
    return false;
  }
  // The creating cursor is local and gone when this returns, so it is not in the way when a test
  // reads or opens the table. Definition() takes up the changes made to the builder until then.
  std::int32_t Create(TTableBuilder& b, const std::string& name = "T", bool exclusive = true) {
    TDataCursor creator(directory_);
    creator.SetTableName(name);
    creator.SetExclusive(exclusive);
    return RaisedCode([&] { creator.CreateTable(b.Definition()); });
  }
  // a is at 9 and b at 14 in a record of 9 + 5 + 12 = 26 bytes, figures that tests below rely on.
  static void Small(TTableBuilder& b) {
    b.Field("a", kFieldTypeInteger);
    b.Field("b", kFieldTypeString, 10);
    b.Primary({1});
  }
  // The table stays open while the returned pointer lives, so a test closes it by letting the
  // pointer go.
  std::unique_ptr<TDataCursor> OpenT(bool exclusive, const std::string& name = "T") {
    auto c = std::make_unique<TDataCursor>(directory_);
    c->SetTableName(name);
    c->SetExclusive(exclusive);
    c->Open();
    return c;
  }
};

std::string Slice(const std::string& bytes, std::size_t at, std::size_t n) { return bytes.substr(at, n); }
std::string Zeros(std::size_t n) { return std::string(n, '\0'); }

// The definitions as stored, worked out by hand: a INTEGER at offset 9, b CHAR(10) at
// 14, the primary index on field 1 with a key of 5 bytes.
TEST_F(TableFilesTest, GoldenBytesOfTheStoredDefinitions) {
  TTableBuilder b;
  Small(b);
  b.Secondary("ByB", {2}).Descending = 1;
  ASSERT_EQ(Create(b), 0);
  const std::string dat = testing::ReadDiskFile(FileName("T.DAT"));
  // One header of 127 bytes and a descriptor of 768 for each of the two fields, 1663 bytes in all,
  // and no record yet.
  ASSERT_EQ(dat.size(), 127u + 2 * 768);
  // The length is given because the literals contain zero bytes, at which a plain conversion to a
  // string would stop. Offsets 27 to 34, where LastWrite lies, are not compared.
  EXPECT_EQ(Slice(dat, 0, 27), std::string("\x01\0\0\0"        // written once
                                           "\x00\x02\0\0"     // BLOB block size 512
                                           "\x04"             // version
                                           "\0\0\0\0"         // no deleted slot
                                           "\x01\0\0\0"       // next record 1
                                           "\0\0\0\0"         // last auto-increment
                                           "\x1A\0"           // record size 26
                                           "\x02\0"           // two fields
                                           "\0\0",            // no BLOB field
                                           27));
  EXPECT_EQ(Slice(dat, 35, 76), Zeros(76));  // description, flag, password, language, sort, versions
  EXPECT_EQ(Slice(dat, 111, 16), std::string("\x01\0\0\0\0\x08\x52\0\0\0\0\0\0\0\0\0", 16));
  const std::string a = Slice(dat, 127, 768);
  // The literal is split in front of a, which the hex escape would otherwise take as a digit.
  EXPECT_EQ(Slice(a, 0, 4), std::string("\x01\0\x01" "a", 4));
  EXPECT_EQ(Slice(a, 84, 8), std::string("\x06\0\0\0\x04\0\x09\0", 8));  // type, sizes, offset 9
  EXPECT_EQ(Slice(a, 92, 768 - 92), Zeros(768 - 92));
  const std::string bField = Slice(dat, 127 + 768, 768);
  EXPECT_EQ(Slice(bField, 0, 4), std::string("\x02\0\x01" "b", 4));
  EXPECT_EQ(Slice(bField, 84, 8), std::string("\x01\0\x0A\0\x0B\0\x0E\0", 8));  // size 10, stored 11, at 14

  const std::string idx = testing::ReadDiskFile(FileName("T.IDX"));
  ASSERT_EQ(idx.size(), 4096u);
  EXPECT_EQ(Slice(idx, 0, 14), std::string("\x01\0\0\0\0\0\0\0\x04\x00\x10\0\0\x01", 14));
  // Index descriptors are 120 bytes each and start at 14. The name of the primary index is empty,
  // hence 31 zeros: a length byte and 30 characters.
  const std::string primary = Slice(idx, 14, 120);
  EXPECT_EQ(Slice(primary, 0, 31), Zeros(31));
  // Bytes 31 and 32 hold the key size, 33 the descending flag, 35 the unique flag and 37 the
  // number of fields.
  EXPECT_EQ(Slice(primary, 31, 7), std::string("\x05\0\0\0\x01\0\x01", 7));  // key 5, unique, 1 field
  EXPECT_EQ(Slice(primary, 54, 4), std::string("\x01\0\0\0", 4));
  const std::string secondary = Slice(idx, 14 + 120, 120);
  EXPECT_EQ(Slice(secondary, 0, 4), std::string("\x03" "ByB", 4));
  EXPECT_EQ(Slice(secondary, 31, 7), std::string("\x10\0\x01\0\0\0\x01", 7));  // 12 + row id, descending
  // The place is fixed: even with a single secondary index, Sys Deleted lies behind room for 30.
  const std::string sysDeleted = Slice(idx, 14 + 31 * 120, 120);
  EXPECT_EQ(Slice(sysDeleted, 0, 12), std::string("\x0BSys Deleted", 12));
  EXPECT_EQ(Slice(sysDeleted, 31, 2), std::string("\x05\0", 2));
  EXPECT_EQ(Slice(idx, 3974, 6), std::string("\0\0\0\0\0\x01", 6));  // no records, primary index, written
}

TEST_F(TableFilesTest, ADefinitionThatFailsLeavesNoFiles) {
  struct TCase {
    const char* What;
    std::function<void(TTableBuilder&)> Build;
    std::int32_t Code;
  } cases[] = {
      {"31 secondary indexes",
       [](TTableBuilder& b) {
         Small(b);
         for (int i = 1; i <= 31; ++i) b.Secondary("I" + std::to_string(i), {2});
       },
       kErrIndexLimits},
      {"record beyond 65535 bytes",
       [](TTableBuilder& b) {
         // Each field takes 250 + 1 + 1 = 252 bytes: 262 * 252 + 9 = 66033, more than 65535.
         for (int i = 0; i < 262; ++i) b.Field("F" + std::to_string(i), kFieldTypeString, 250);
         b.Primary();
         // Lets the definition past the primary index check, so that the record size is what
         // fails.
         b.Header().AllowEmptyPrimary = true;
       },
       kErrRecordSize},
      {"65 BLOB fields",
       [](TTableBuilder& b) {
         for (int i = 0; i < 65; ++i) b.Field("M" + std::to_string(i), kFieldTypeBlob);
         b.Primary();
         b.Header().AllowEmptyPrimary = true;
       },
       kErrBlobDefinition},
      {"BLOB block size 32",
       [](TTableBuilder& b) {
         Small(b);
         b.Header().BlobBlockSize = 32;
       },
       kErrBlobDefinition},
      {"two fields of one name",
       [](TTableBuilder& b) {
         b.Field("a", kFieldTypeInteger);
         b.Field("A", kFieldTypeInteger);
         b.Primary({1});
       },
       kErrFieldName},
      {"primary without fields", [](TTableBuilder& b) { b.Field("a", kFieldTypeInteger); b.Primary(); },
       kErrKeySize},
      {"encrypted without password",
       [](TTableBuilder& b) {
         Small(b);
         b.Header().Encrypted = true;
       },
       kErrPassword},
  };
  for (const TCase& c : cases) {
    TTableBuilder b;
    c.Build(b);
    EXPECT_EQ(Create(b), c.Code) << c.What;
    // Checked after each case, because the next one uses the same table name.
    EXPECT_FALSE(AnyFile("T")) << c.What;
  }
  // Without the exclusive option nothing is created either.
  TTableBuilder b;
  Small(b);
  EXPECT_EQ(Create(b, "T", false), kErrExclusive);
  EXPECT_FALSE(AnyFile("T"));
}

TEST_F(TableFilesTest, AnExistingTableIsReplacedOnlyWhenAllowed) {
  TTableBuilder b;
  Small(b);
  ASSERT_EQ(Create(b), 0);
  const std::string before = testing::ReadDiskFile(FileName("T.DAT"));
  TTableBuilder other;
  other.Field("x", kFieldTypeFloat);
  other.Primary({1});
  EXPECT_EQ(Create(other), kErrTableExists);
  EXPECT_EQ(testing::ReadDiskFile(FileName("T.DAT")), before);
  // Header() changes the definition that Definition() hands out; that call sets only counts and
  // arrays, so the flag survives.
  other.Header().AllowOverwrite = true;
  EXPECT_EQ(Create(other), 0);
  // Opened shared and kept to the end of the test: even with AllowOverwrite set, this open cursor
  // blocks the last creation.
  auto c = OpenT(false);
  EXPECT_EQ(c->GetFieldCount(), 1);
  EXPECT_EQ(c->FieldDescAt(1)->GetName(), "x");
  // A table open elsewhere is not replaced.
  EXPECT_EQ(Create(other), kErrAccessDenied);
}

TEST_F(TableFilesTest, EncryptedTablePasswordIsLentForTheCreation) {
  TTableBuilder b;
  Small(b);
  b.Header().Encrypted = true;
  b.Header().Password = "secret";
  ASSERT_EQ(Create(b), 0);
  // The password from the definition does not stay in the session after the creation, so the first
  // read below has to ask for it.
  EXPECT_EQ(session_->PasswordCount(), 0);

  // A closed cursor reads the header only with the password.
  struct TAsked {
    int Calls = 0;
    TDataSession* Session = nullptr;
    bool Give = false;
  } asked;
  // The return value tells whether a password was supplied: false ends in kErrPasswordRequired,
  // true follows after adding it to the session. The lambda captures nothing; its state comes in
  // through data.
  auto callback = [](void* data) {
    auto* a = static_cast<TAsked*>(data);
    ++a->Calls;
    if (a->Give) a->Session->AddPassword("secret");
    return a->Give;
  };
  TDataCursor c(directory_);
  c.SetTableName("T");
  c.SetPasswordCallback(callback, &asked);
  std::uint8_t header[TDataFileHeader::kStoredSize];
  EXPECT_EQ(RaisedCode([&] { c.ReadTableHeader(header); }), kErrPasswordRequired);
  EXPECT_EQ(asked.Calls, 1);
  asked.Session = session_;
  // The second read finds no password left from the first, calls back once more and succeeds with
  // the one just added.
  asked.Give = true;
  c.ReadTableHeader(header);
  EXPECT_EQ(asked.Calls, 2);
  EXPECT_EQ(header[86], 1);
  c.Open();
  EXPECT_TRUE(c.IsEncrypted());
}

TEST_F(TableFilesTest, DeleteRenameAndEmpty) {
  TTableBuilder b;
  Small(b);
  ASSERT_EQ(Create(b), 0);
  {
    auto open = OpenT(false);
    TDataCursor other(directory_);
    other.SetTableName("T");
    // This cursor has the table open itself, which gives a different code from the closed cursor
    // below, for which the table is open elsewhere.
    EXPECT_EQ(RaisedCode([&] { open->DeleteTable(); }), kErrTableInUse);
    EXPECT_EQ(RaisedCode([&] { other.DeleteTable(); }), kErrAccessDenied);
    EXPECT_EQ(RaisedCode([&] { other.RenameTable("U"); }), kErrAccessDenied);
    EXPECT_EQ(RaisedCode([&] { open->EmptyTable(); }), kErrExclusive);
  }
  {
    auto c = OpenT(true);
    std::vector<std::uint8_t> image(c->GetRecordSize(), 0);
    for (std::int32_t a = 1; a <= 50; ++a) {
      // image is reused, so each record starts from InitRecord and not from the previous one's
      // bytes.
      c->InitRecord(image.data());
      std::uint8_t v[4];
      file_integers::PutI32(v, a);
      c->PutField(1, image.data(), false, v);
      c->InsertRecord(image.data(), false);
    }
    ASSERT_EQ(c->GetTableRecordCount(), 50);
    c->EmptyTable();
    EXPECT_EQ(c->GetTableRecordCount(), 0);
    EXPECT_EQ(c->GetPhysicalRecordCount(), 0);
    EXPECT_TRUE(c->IsBOF() && c->IsEOF());
    // image was last filled with the key 50, which was in the table before. The primary index is
    // unique, so the insert succeeds only if emptying cleared the index too.
    c->InsertRecord(image.data(), true);
    EXPECT_EQ(c->GetTableRecordCount(), 1);
  }
  // 127 + 1536 + 26 = 1689 bytes: emptying cut the file back, and it holds just the one new
  // record.
  EXPECT_EQ(std::filesystem::file_size(FileName("T.DAT")), 127u + 2 * 768 + 26);

  TDataCursor closed(directory_);
  closed.SetTableName("T");
  // Renaming and deleting work by name on a cursor that was never opened. The table has no BLOB
  // field, so only its data and index files are looked for.
  closed.RenameTable("U");
  EXPECT_FALSE(AnyFile("T"));
  EXPECT_TRUE(std::filesystem::exists(FileName("U.DAT")));
  EXPECT_TRUE(std::filesystem::exists(FileName("U.IDX")));
  closed.SetTableName("U");
  closed.DeleteTable();
  EXPECT_FALSE(AnyFile("U"));
}

TEST_F(TableFilesTest, DefineFieldsPlacesResultFieldsBehindTheRecord) {
  TTableBuilder b;
  Small(b);
  ASSERT_EQ(Create(b), 0);
  auto c = std::make_unique<TDataCursor>(directory_);
  c->SetTableName("T");
  // A query result keeps calculated fields, whereas the field check of an ordinary table resets
  // the flag to 0.
  c->SetQueryResult(true);
  c->Open();
  ASSERT_EQ(c->GetRecordSize(), 26);
  TTableBuilder fields;
  fields.Field("a", kFieldTypeInteger);
  fields.Field("b", kFieldTypeString, 10);
  fields.FieldAt(fields.Field("total", kFieldTypeFloat)).Calculated = 1;
  fields.Field("extra", kFieldTypeString, 4);
  // The first two fields lie in the table's record and come with their offsets. total and extra
  // are given none and are placed behind the 26 bytes: total at 26, extra at 26 + 8 + 1 = 35, and
  // the record ends at 35 + 5 + 1 = 41.
  fields.FieldAt(1).Offset = 9;
  fields.FieldAt(2).Offset = 14;
  const TTableDefinition& d = fields.Definition();
  c->DefineFields(d.FieldCount, d.Fields);
  EXPECT_EQ(c->GetFieldCount(), 4);
  EXPECT_TRUE(c->HasCalculatedFields());
  EXPECT_EQ(c->FieldDescAt(2)->Offset, 14);
  EXPECT_EQ(c->FieldDescAt(3)->Offset, 26);
  EXPECT_EQ(c->FieldDescAt(4)->Offset, 35);
  EXPECT_EQ(c->GetRecordSize(), 35 + 6);
  EXPECT_EQ(c->FieldDescAt(3)->GetQualifiedName(), "T.total");
  // A second list starts again behind the table's record.
  c->DefineFields(d.FieldCount, d.Fields);
  // Counting on from the previous list's 41 bytes would give 56.
  EXPECT_EQ(c->GetRecordSize(), 41);
  // A list that fails its checks leaves the previous one in place.
  fields.FieldAt(4).SetName("A");
  // SetName changed only the builder's descriptor; the cursor has a copy of its own, so extra is
  // still found there. The new name A clashes with the first field, a.
  const TTableDefinition& bad = fields.Definition();
  EXPECT_EQ(RaisedCode([&] { c->DefineFields(bad.FieldCount, bad.Fields); }), kErrFieldName);
  EXPECT_EQ(c->FieldDescAt(4)->GetName(), "extra");
}

}  // namespace
}  // namespace vellum
