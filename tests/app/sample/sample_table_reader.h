/*
 * Gives tests a view of the stored tables that does not pass through the browser's forms. The
 * constructor brings the engine up and opens one directory on its session. Read and CountPassing
 * then each open a read-only cursor of their own on that directory and close it before returning.
 * Read copies the texts into strings, so the records it returns stay usable after the reader is
 * destroyed and the engine has stopped.
 */
#pragma once
// Reads a sample table back through the engine: its field descriptors, header values
// and every record's fields as the browser reads them (texts in code page 1250), and
// the number of records a filter passes under the browser's session language.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"

namespace kordal::sample::testing {

struct TStoredRecord {
  std::string p, r, name, otazka, odpoved, ccd;
};

struct TStoredTable {
  std::uint16_t LanguageID = 0;
  std::uint16_t SortID = 0;
  std::vector<vellum::TEngineFieldDesc> Fields;
  std::vector<TStoredRecord> Records;
};

class TStoredTableReader {
 public:
  explicit TStoredTableReader(const std::string& folder) {
    vellum::StartEngine();
    vellum::TDataSession* session = vellum::CurrentEngineSession();
    // The browser's session: Czech, sort 0; it decides LOWER and LIKE in filters.
    session->LanguageID = 1029;
    session->SortID = 0;
    directory_ = session->OpenDirectory("SAMPLE", folder);
  }
  ~TStoredTableReader() { vellum::StopEngine(); }
  // A copy's destructor would call StopEngine a second time.
  TStoredTableReader(const TStoredTableReader&) = delete;
  TStoredTableReader& operator=(const TStoredTableReader&) = delete;

  TStoredTable Read(const std::string& tableName) {
    vellum::TDataCursor cursor(directory_);
    cursor.SetTableName(tableName);
    cursor.SetReadOnly(true);
    cursor.Open();
    TStoredTable table;
    table.LanguageID = cursor.GetLanguageId();
    table.SortID = cursor.GetSortId();
    // Field numbers start at 1, so the loop includes the count itself.
    for (std::uint16_t i = 1; i <= cursor.GetFieldCount(); ++i) table.Fields.push_back(*cursor.FieldDescAt(i));
    std::vector<std::uint8_t> image(cursor.GetRecordSize());
    cursor.First();
    // One buffer serves every record: each call overwrites it, so all fields are taken out before
    // the next. The first status other than 0 ends the table.
    while (cursor.GetNextRecord(image.data()) == 0) {
      TStoredRecord r;
      r.p = Text(cursor, image, "p");
      r.r = Text(cursor, image, "r");
      r.name = Text(cursor, image, "name");
      r.otazka = Memo(cursor, image, "otazka");
      r.odpoved = Memo(cursor, image, "odpoved");
      r.ccd = Text(cursor, image, "ccd");
      table.Records.push_back(std::move(r));
    }
    cursor.Close(false);
    return table;
  }

  // The filter text in code page 1250, case-insensitive as the browser sets it.
  std::int32_t CountPassing(const std::string& tableName, const std::string& filter) {
    vellum::TDataCursor cursor(directory_);
    cursor.SetTableName(tableName);
    cursor.SetReadOnly(true);
    cursor.Open();
    // The filter must be active before GetRecordCount is called, since the count is the result.
    cursor.ActivateFilter(cursor.AddFilter(nullptr, filter, nullptr, true, nullptr, false, true, true, false));
    const std::int32_t count = cursor.GetRecordCount();
    cursor.Close(false);
    return count;
  }

 private:
  static std::uint16_t Number(vellum::TDataCursor& cursor, const char* name) {
    vellum::TEngineFieldDesc desc;
    cursor.FieldNumberByName(name, desc);
    EXPECT_NE(desc.Number, 0) << name;
    return desc.Number;
  }
  static std::string Text(vellum::TDataCursor& cursor, std::vector<std::uint8_t>& image, const char* name) {
    // One zeroed byte beyond the value size keeps the text terminated even when a value fills the
    // buffer.
    std::uint8_t value[vellum::kFieldValueSize + 1] = {};
    bool isNull = false;
    cursor.GetField(Number(cursor, name), image.data(), isNull, value);
    return isNull ? std::string() : std::string(reinterpret_cast<const char*>(value));
  }
  static std::string Memo(vellum::TDataCursor& cursor, std::vector<std::uint8_t>& image, const char* name) {
    const std::uint16_t field = Number(cursor, name);
    bool isNull = false;
    // Without a value buffer this call only tells whether the memo is null; a null memo returns as
    // empty text and is never opened.
    cursor.GetField(field, image.data(), isNull, nullptr);
    if (isNull) return {};
    EXPECT_EQ(cursor.OpenBlob(field, image.data(), vellum::kBlobRead, false, 1), 0);
    std::int32_t length = 0, got = 0;
    EXPECT_EQ(cursor.GetBlobSize(field, image.data(), false, length), 0);
    // The order is open, size, read, free. The string gets the reported size first, then is cut to
    // the bytes actually read.
    std::string text(static_cast<std::size_t>(length), '\0');
    EXPECT_EQ(cursor.ReadBlob(field, image.data(), false, 0, text.data(), length, got), 0);
    EXPECT_EQ(cursor.FreeBlob(field, image.data(), 1, false), 0);
    text.resize(static_cast<std::size_t>(got));
    return text;
  }

  vellum::TDataDirectory* directory_ = nullptr;
};

}  // namespace kordal::sample::testing
