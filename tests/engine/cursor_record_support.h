/*
 * Creates tables and owns the cursors opened on them, while static helpers move field values in
 * and out of record images. A test calls Create, then Open, fills an image from Blank through the
 * Put helpers and hands it to the cursor; Current fetches a record for the Get helpers. The
 * helpers keep no state and take size and layout from the cursor passed in, so image and cursor
 * must belong to the same table.
 */
#pragma once
// Shared by the record and BLOB cursor tests: tables created from a builder in the
// test's directory, cursors opened on them, and record images filled and read field by
// field.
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

using Bytes = std::vector<std::uint8_t>;

class RecordCursorTest : public EngineTest {
 protected:
  void TearDown() override {
    // The cursors were built on directory_, so they go before the base class tears down.
    cursors_.clear();
    EngineTest::TearDown();
  }

  // Creates the table (which leaves no cursor open).
  void Create(TTableBuilder& builder, const std::string& name = "T") {
    TDataCursor creator(directory_);
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(builder.Definition());
  }

  // The reference survives later Open calls, since the vector moves only the owning pointers; it
  // dangles after CloseAll or TearDown.
  TDataCursor& Open(const std::string& name = "T", bool exclusive = false) {
    cursors_.push_back(std::make_unique<TDataCursor>(directory_));
    TDataCursor& cursor = *cursors_.back();
    cursor.SetTableName(name);
    cursor.SetExclusive(exclusive);
    cursor.Open();
    return cursor;
  }
  void CloseAll() { cursors_.clear(); }

  static Bytes Blank(TDataCursor& cursor) {
    Bytes image(cursor.GetRecordSize(), 0);
    cursor.InitRecord(image.data());
    return image;
  }
  static void PutInt(TDataCursor& cursor, Bytes& image, std::uint16_t field, std::int32_t value) {
    std::uint8_t v[4];
    file_integers::PutI32(v, value);
    cursor.PutField(field, image.data(), false, v);
  }
  static void PutText(TDataCursor& cursor, Bytes& image, std::uint16_t field, const std::string& text) {
    // The buffer starts zeroed and has one spare byte, so even text cut at kFieldValueSize ends in
    // a zero: "hello" is five bytes, then zeros.
    std::uint8_t v[kFieldValueSize + 1] = {};
    std::memcpy(v, text.data(), std::min<std::size_t>(text.size(), kFieldValueSize));
    cursor.PutField(field, image.data(), false, v);
  }
  static void PutNull(TDataCursor& cursor, Bytes& image, std::uint16_t field) {
    cursor.PutField(field, image.data(), false, nullptr);
  }
  static std::int32_t GetInt(TDataCursor& cursor, const Bytes& image, std::uint16_t field, bool* isNull = nullptr) {
    std::uint8_t v[kFieldValueSize + 1] = {};
    bool null = false;
    cursor.GetField(field, image.data(), null, v);
    if (isNull) *isNull = null;
    return file_integers::GetI32(v);
  }
  static std::string GetText(TDataCursor& cursor, const Bytes& image, std::uint16_t field,
                             bool* isNull = nullptr) {
    std::uint8_t v[kFieldValueSize + 1] = {};
    bool null = false;
    cursor.GetField(field, image.data(), null, v);
    if (isNull) *isNull = null;
    // Stops at the first zero byte, so text with an embedded zero comes back shortened.
    return std::string(reinterpret_cast<const char*>(v));
  }
  static bool IsNull(TDataCursor& cursor, const Bytes& image, std::uint16_t field) {
    bool null = false;
    // With no value buffer, only the null flag is asked for.
    cursor.GetField(field, image.data(), null, nullptr);
    return null;
  }

  // The current record, or an empty image with the code.
  static Bytes Current(TDataCursor& cursor, TEngineErrorCode* code = nullptr) {
    Bytes image(cursor.GetRecordSize(), 0);
    // Reads without locking; a test that modifies the record locks it with a second
    // GetCurrentRecord call on this image.
    TEngineErrorCode got = cursor.GetCurrentRecord(image.data(), false);
    if (code) *code = got;
    return image;
  }

  std::vector<std::unique_ptr<TDataCursor>> cursors_;
};

}  // namespace vellum::testing
