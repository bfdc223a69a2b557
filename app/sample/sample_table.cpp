/*
 * Builds one table and fills it through the engine's cursor, in three stages run by
 * WriteSampleTable. It first formats the issue texts and checks the lengths of issue, title and
 * file path, then calls CreateTable, and last opens the new table and inserts the records one by
 * one. A single image buffer carries each record: PutText and PutMemo fill it field by field and
 * InsertRecord stores it. The field numbers in TField tie the definition to these later writes, so
 * the two must agree.
 */
#include "app/sample/sample_table.h"

#include <cstring>
#include <memory>
#include <vector>

#include "app/sample/sample_error.h"
#include "engine/data_cursor.h"
#include "engine/engine_field_desc.h"
#include "engine/index_layout.h"
#include "engine/table_definition.h"

namespace kordal::sample {
namespace {

using vellum::TDataCursor;
using vellum::TEngineFieldDesc;

// Numbering starts at 1 and follows the order of the fields array in CreateTable. A new field
// needs its entry at the same place in both.
enum TField : std::uint16_t { kIssue = 1, kCategory, kTitle, kQuestion, kAnswer, kFilePath };

// Memos of a few hundred bytes to a few kilobytes: two blocks for most of them.
constexpr std::uint16_t kBlobBlockSize = 512;

std::unique_ptr<TEngineFieldDesc> Field(std::uint16_t number, const char* name, std::uint8_t type,
                                        std::uint8_t size, std::uint8_t subType = 0) {
  auto desc = std::make_unique<TEngineFieldDesc>();
  desc->Number = number;
  desc->SetName(name);
  desc->DataType = type;
  desc->SubType = subType;
  desc->Size = size;
  return desc;
}

void CreateTable(vellum::TDataDirectory* directory, const std::string& tableName) {
  using namespace vellum;
  std::unique_ptr<TEngineFieldDesc> fields[] = {
      Field(kIssue, "p", kFieldTypeString, kIssueSize),
      Field(kCategory, "r", kFieldTypeString, kCategorySize),
      Field(kTitle, "name", kFieldTypeString, kTitleSize),
      Field(kQuestion, "otazka", kFieldTypeBlob, 0, kFieldSubTypeMemo),
      Field(kAnswer, "odpoved", kFieldTypeBlob, 0, kFieldSubTypeMemo),
      Field(kFilePath, "ccd", kFieldTypeString, kFilePathSize),
  };
  // The definition takes plain pointers, while the descriptors stay owned by fields. Both arrays,
  // and primary, have to live until creator.CreateTable has returned.
  const TEngineFieldDesc* fieldList[std::size(fields)];
  for (std::size_t i = 0; i < std::size(fields); ++i) fieldList[i] = fields[i].get();
  // A primary index without fields: the records stay in insertion order.
  TEngineIndexDesc primary;
  primary.Unique = 1;
  const TEngineIndexDesc* indexes[] = {&primary};

  TTableDefinition definition;
  definition.LanguageID = kSampleLanguage;
  definition.BlobBlockSize = kBlobBlockSize;
  definition.FieldCount = static_cast<std::uint16_t>(std::size(fields));
  definition.Fields = fieldList;
  definition.Indexes = indexes;
  definition.AllowEmptyPrimary = true;

  // This cursor is local, so it is gone before WriteSampleTable opens the same table exclusively
  // with a cursor of its own.
  TDataCursor creator(directory);
  creator.SetTableName(tableName);
  creator.SetExclusive(true);
  creator.CreateTable(definition);
}

// Sizes are compared in bytes, and a text that exactly fills its field passes: a title of 120
// bytes is accepted, one of 121 raises the error.
void CheckFits(const std::string& text, std::uint8_t size, const char* field, const TSampleRecord& record) {
  if (text.size() > size)
    throw ESampleError("the " + std::string(field) + " of the record titled \"" + record.Title.substr(0, 40) +
                       "\" is " + std::to_string(text.size()) + " bytes, its field holds " +
                       std::to_string(size));
}

void PutText(TDataCursor& cursor, std::vector<std::uint8_t>& image, std::uint16_t field, const std::string& text) {
  // The buffer is zeroed and one byte longer than the most that is copied, so the value ends in a
  // zero byte whatever the length of the text.
  std::uint8_t value[vellum::kFieldValueSize + 1] = {};
  std::memcpy(value, text.data(), std::min<std::size_t>(text.size(), vellum::kFieldValueSize));
  cursor.PutField(field, image.data(), false, value);
}

void PutMemo(TDataCursor& cursor, std::vector<std::uint8_t>& image, std::uint16_t field, const std::string& text) {
  // An empty memo leaves the field in the image as InitRecord set it, and no blob is opened.
  if (text.empty()) return;
  vellum::TEngineErrorCode code = cursor.OpenBlob(field, image.data(), vellum::kBlobWrite, false, 1);
  if (code == 0)
    code = cursor.WriteBlob(field, image.data(), false, 0, text.data(), static_cast<std::int32_t>(text.size()));
  if (code != 0) vellum::SignalEngineError(code, cursor.TableName(), "", "", "");
}

}  // namespace

void WriteSampleTable(vellum::TDataDirectory* directory, const std::string& tableName, int year,
                      std::span<const TSampleRecord> records) {
  std::vector<std::string> issues;
  for (const TSampleRecord& r : records) {
    // Issue 5 with year 2001 gives "5/2001", 6 of the 10 bytes. One entry is added per record, so
    // issues[i] belongs to records[i] in the loop below.
    issues.push_back(std::to_string(r.Issue) + "/" + std::to_string(year));
    CheckFits(issues.back(), kIssueSize, "issue", r);
    CheckFits(r.Title, kTitleSize, "title", r);
    CheckFits(r.FilePath, kFilePathSize, "file path", r);
  }
  CreateTable(directory, tableName);

  // Exclusive: the caches are written once, when the cursor closes.
  TDataCursor cursor(directory);
  cursor.SetTableName(tableName);
  cursor.SetExclusive(true);
  cursor.Open();
  std::vector<std::uint8_t> image(cursor.GetRecordSize());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TSampleRecord& r = records[i];
    // The image is reused, so it is reset for each record; otherwise an empty memo, which PutMemo
    // skips, would keep the field of the record before.
    cursor.InitRecord(image.data());
    PutText(cursor, image, kIssue, issues[i]);
    PutText(cursor, image, kCategory, std::to_string(r.Category));
    PutText(cursor, image, kTitle, r.Title);
    PutMemo(cursor, image, kQuestion, r.Question);
    PutMemo(cursor, image, kAnswer, r.Answer);
    PutText(cursor, image, kFilePath, r.FilePath);
    cursor.InsertRecord(image.data(), false);
  }
  cursor.Close(false);
}

}  // namespace kordal::sample
