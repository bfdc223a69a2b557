#pragma once
// Shared by the cursor tests: a table of an integer key and a string, created through a
// cursor, with record images built and read by hand from the field offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/file_integers.h"
#include "engine_test_support.h"
#include "table_definition_builder.h"

namespace vellum::testing {

// One row of the test table: a INTEGER (primary key), b CHAR(10).
struct TRow {
  std::int32_t A = 0;
  std::string B;
};

class CursorTest : public EngineTest {
 protected:
  void TearDown() override {
    cursors_.clear();
    EngineTest::TearDown();
  }

  // a INTEGER primary key, b CHAR(10) with a secondary index "BY_B" (not unique) and a
  // descending one "B_DESC".
  void CreateTable(const std::string& name, std::uint16_t language = 0, bool withIndexes = true) {
    TTableBuilder b;
    std::uint16_t a = b.Field("A", kFieldTypeInteger);
    std::uint16_t s = b.Field("B", kFieldTypeString, 10);
    b.Primary({a});
    if (withIndexes) {
      b.Secondary("BY_B", {s});
      b.Secondary("B_DESC", {s}).Descending = 1;
    }
    b.Header().LanguageID = language;
    TDataCursor creator(directory_);
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
  }

  TDataCursor& OpenCursor(const std::string& name, bool exclusive = false, bool querySource = false) {
    auto cursor = std::make_unique<TDataCursor>(directory_);
    cursor->SetTableName(name);
    cursor->SetExclusive(exclusive);
    cursor->SetQuerySource(querySource);
    cursor->Open();
    cursors_.push_back(std::move(cursor));
    return *cursors_.back();
  }

  static std::vector<std::uint8_t> Image(TDataCursor& c, const TRow& row) {
    std::vector<std::uint8_t> image(c.GetRecordSize(), 0);
    const TEngineFieldDesc* a = c.FieldDescAt(1);
    const TEngineFieldDesc* b = c.FieldDescAt(2);
    image[a->Offset] = 1;
    file_integers::PutI32(image.data() + a->Offset + 1, row.A);
    if (!row.B.empty()) {
      image[b->Offset] = 1;
      std::memcpy(image.data() + b->Offset + 1, row.B.data(), row.B.size());
    }
    return image;
  }

  static TRow RowOf(TDataCursor& c, const std::uint8_t* image) {
    const TEngineFieldDesc* a = c.FieldDescAt(1);
    const TEngineFieldDesc* b = c.FieldDescAt(2);
    TRow row;
    row.A = file_integers::GetI32(image + a->Offset + 1);
    row.B = reinterpret_cast<const char*>(image + b->Offset + 1);
    return row;
  }
  static TRow Current(TDataCursor& c) { return RowOf(c, c.CurrentImage()); }

  static void Insert(TDataCursor& c, const TRow& row, bool reposition = true) {
    std::vector<std::uint8_t> image = Image(c, row);
    c.InsertRecord(image.data(), reposition);
  }

  // The a values from the first record on, as GetNextRecord reads them.
  static std::vector<std::int32_t> Scan(TDataCursor& c) {
    std::vector<std::int32_t> values;
    c.First();
    std::vector<std::uint8_t> image(c.GetRecordSize());
    while (c.GetNextRecord(image.data()) == 0) values.push_back(RowOf(c, image.data()).A);
    return values;
  }
  static std::vector<std::int32_t> ScanBackward(TDataCursor& c) {
    std::vector<std::int32_t> values;
    c.Last();
    std::vector<std::uint8_t> image(c.GetRecordSize());
    while (c.GetPriorRecord(image.data()) == 0) values.push_back(RowOf(c, image.data()).A);
    return values;
  }

  std::vector<std::unique_ptr<TDataCursor>> cursors_;
};

}  // namespace vellum::testing
