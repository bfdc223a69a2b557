// Table definitions: the checks of fields, indexes and whole definitions with their
// limits and codes, the record layout they compute, and creating, deleting, renaming
// and emptying tables through a cursor.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/data_cursor.h"
#include "engine/data_file_header.h"
#include "engine/data_table.h"
#include "engine_test_support.h"
#include "table_definition_builder.h"

namespace vellum {
namespace {

using testing::EngineTest;
using testing::RaisedCode;
using testing::TTableBuilder;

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

  std::int32_t CheckFields(TTableBuilder& b, bool offsets = true) {
    return RaisedCode([&] { cursor_->CheckFieldDefs(0, 0, offsets, b.Fields(), b.FieldCount()); });
  }
  std::int32_t CheckIndexes(TTableBuilder& b, bool allowEmptyPrimary = false) {
    return RaisedCode([&] {
      cursor_->CheckFieldDefs(0, 0, true, b.Fields(), b.FieldCount());
      cursor_->CheckIndexDefs(allowEmptyPrimary, b.Indexes(), b.SecondaryCount(), b.Fields(), b.FieldCount());
    });
  }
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
  b.Field(std::string(31, 'X'), kFieldTypeInteger);
  ASSERT_EQ(CheckFields(b), 0);
  EXPECT_EQ(b.FieldAt(1).GetName(), "Name");
  EXPECT_EQ(b.FieldAt(2).GetName(), std::string(30, 'X'));

  TTableBuilder clash;
  clash.Field("name", kFieldTypeString, 5);
  clash.Field(" NAME", kFieldTypeInteger);
  EXPECT_EQ(CheckFields(clash), kErrFieldName);
  EXPECT_EQ(GetEngineErrorText(0), "NAME");
  EXPECT_EQ(GetEngineErrorText(1), "DEFS.DAT");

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
  primary.SetName("ignored");
  primary.Unique = 0;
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
  EXPECT_EQ(indexes[2]->KeySize, 12);
  EXPECT_EQ(indexes[2]->RootPage, 0);
}

TEST_F(TableDefinitionTest, KeySizeLimits) {
  for (std::uint8_t size : {30, 40}) {
    for (bool unique : {true, false}) {
      TTableBuilder b;
      std::vector<std::uint16_t> fields;
      for (int i = 0; i < 16; ++i) fields.push_back(b.Field("F" + std::to_string(i), kFieldTypeString, size));
      b.Primary();
      b.Secondary("Wide", fields, unique);
      std::int32_t code = CheckIndexes(b, true);
      if (size == 30) {
        EXPECT_EQ(code, 0);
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
         b.Secondary(" bya", {2});
       },
       true, kErrIndexExists, "", " bya"},
  };
  for (const TCase& c : cases) {
    TTableBuilder b;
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
  EXPECT_EQ(CheckTable(b, 0, -1), 0);
  EXPECT_EQ(CheckTable(b, 0, -2), kErrFieldLimits);
  EXPECT_EQ(CheckTable(b, 0, 0, 1025, "", false, 1025), kErrFieldLimits);
  EXPECT_EQ(CheckTable(b, 0, 0, 64), 0);
  EXPECT_EQ(CheckTable(b, 0, 0, 63), kErrBlobDefinition);
  EXPECT_EQ(CheckTable(b, 0, 0, 512, std::string(15, 'p'), true), 0);
  EXPECT_EQ(CheckTable(b, 0, 0, 512, std::string(16, 'p'), true), kErrPassword);
  EXPECT_EQ(CheckTable(b, 0, 0, 512, "    ", true), kErrPassword);
  EXPECT_EQ(CheckTable(b, 0, 0, 512, "", false), 0);  // a plain table needs none

  TTableBuilder many;
  many.Field("A", kFieldTypeInteger);
  many.Primary();
  for (int i = 1; i <= 30; ++i) many.Secondary("I" + std::to_string(i), {1});
  EXPECT_EQ(CheckTable(many), 0);
  many.Secondary("I31", {1});
  EXPECT_EQ(CheckTable(many), kErrIndexLimits);
}

}  // namespace
}  // namespace vellum
