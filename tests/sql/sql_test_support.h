#pragma once
// Shared by the SQL tests: the engine running in a fresh folder, small tables made
// there with typed rows, statements on that folder, and compact prints of what a
// statement parsed and of the rows a join walk stands on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/engine_test_support.h"
#include "engine/table_definition_builder.h"
#include "expressions/exp_token_stack.h"
#include "expressions/tree_printer.h"
#include "sql/data_query.h"
#include "sql/query_statement.h"
#include "sql/source_table.h"

namespace vellum::testing {

// A field value of a fixture row; nullopt is NULL.
using TValue = std::optional<std::variant<std::int32_t, std::string>>;
using TRowValues = std::vector<TValue>;

struct TFieldSpec {
  std::string Name;
  std::uint8_t Type;
  std::uint8_t Size = 0;
  std::uint8_t SubType = 0;
};

class SqlTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Result tables of SELECT (temporary and INTO without a path) go to the test's folder.
    session_->SetPrivateDir(dir_.Path().string());
    nodesAtStart_ = ExpTokenPool()->InUseCount();
  }
  void TearDown() override {
    statement_.reset();
    EXPECT_EQ(ExpTokenPool()->InUseCount(), nodesAtStart_) << "expression nodes not given back to the pool";
    EngineTest::TearDown();
  }

  // A table of the fields with the rows, in insertion order unless keyed; a key field
  // gets a unique primary index.
  void MakeTable(const std::string& name, const std::vector<TFieldSpec>& fields, const std::vector<TRowValues>& rows,
                 std::vector<std::uint16_t> key = {}, std::uint16_t language = 0) {
    TTableBuilder b;
    for (const TFieldSpec& f : fields) b.Field(f.Name, f.Type, f.Size, f.SubType);
    b.Primary(key);
    b.Header().AllowEmptyPrimary = key.empty();
    b.Header().LanguageID = language;
    {
      TDataCursor creator(directory_);
      creator.SetTableName(name);
      creator.SetExclusive(true);
      creator.CreateTable(b.Definition());
    }
    TDataCursor cursor(directory_);
    cursor.SetTableName(name);
    cursor.Open();
    std::vector<std::uint8_t> image(cursor.GetRecordSize());
    for (const TRowValues& row : rows) {
      cursor.InitRecord(image.data());
      for (std::size_t i = 0; i < row.size(); ++i) {
        if (!row[i]) continue;
        const auto field = static_cast<std::uint16_t>(i + 1);
        if (fields[i].Type == kFieldTypeBlob) {
          const std::string& text = std::get<std::string>(*row[i]);
          EXPECT_EQ(cursor.OpenBlob(field, image.data(), kBlobWrite, false, 1), 0);
          EXPECT_EQ(cursor.WriteBlob(field, image.data(), false, 0, text.data(), static_cast<std::int32_t>(text.size())),
                    0);
          continue;
        }
        std::uint8_t value[kFieldValueSize + 1] = {};
        if (const auto* n = std::get_if<std::int32_t>(&*row[i]))
          std::memcpy(value, n, sizeof *n);
        else
          std::memcpy(value, std::get<std::string>(*row[i]).data(), std::get<std::string>(*row[i]).size());
        cursor.PutField(field, image.data(), false, value);
      }
      cursor.InsertRecord(image.data(), false);
    }
    cursor.Close(false);
  }

  TQueryStatement& NewStatement() {
    statement_.reset();
    statement_.reset(new TQueryStatement(directory_));
    return *statement_;
  }
  // Only the parse, with nothing opened or resolved.
  TDataQuery& ParseOnly(const std::string& text) {
    TQueryStatement& s = NewStatement();
    s.Parser->SetText(text);
    s.Parser->NextToken();
    s.MainQuery->Parse(false);
    return *s.MainQuery;
  }
  // Parsed, with its tables open and their record buffers: the state from which join
  // planning starts, for tests that build joins themselves.
  TDataQuery& OpenOnly(const std::string& text) {
    TDataQuery& q = ParseOnly(text);
    q.OpenSources();
    q.AllocRecordBuffers();
    return q;
  }
  TDataQuery& Prepare(const std::string& text, bool requestLive = false) {
    TQueryStatement& s = NewStatement();
    s.SetRequestLive(requestLive);
    std::int32_t end = 0;
    s.Prepare(text, end);
    return *s.MainQuery;
  }
  // Prepares and executes the text; the statement stays for the cursor's life.
  TDataCursor& Run(const std::string& text, bool live = false, std::int32_t maxRows = -1) {
    TQueryStatement& s = NewStatement();
    s.SetRequestLive(live);
    s.SetMaxRowCount(maxRows);
    std::int32_t end = 0;
    s.Prepare(text, end);
    TDataCursor* cursor = nullptr;
    s.Execute(cursor);
    EXPECT_NE(cursor, nullptr) << text;
    return *cursor;
  }
  // The message of the error the call raises, without its "SQL error - " start; the
  // statement is freed first, so the pool's count can be checked.
  template <class F>
  std::string ErrorOf(F&& f) {
    std::string message = "(no error)";
    try {
      f();
    } catch (const EVellumEngineError& e) {
      message = e.Message();
      const std::string prefix = "Vellum Engine Error # 11949 SQL error - ";
      if (message.rfind(prefix, 0) == 0) message = message.substr(prefix.size());
    }
    statement_.reset();
    return message;
  }
  std::int32_t NodesInUse() const { return ExpTokenPool()->InUseCount() - nodesAtStart_; }

  // The values of every source table's current row, in Sources order:
  // "a:1,x b:NULL,NULL".
  static std::string CurrentRow(const TDataQuery& q) {
    std::string text;
    for (std::int32_t i = 0; i < q.Sources.Count; ++i) {
      TSourceTable* t = q.SourceAt(i);
      if (!text.empty()) text += ' ';
      text += t->CorrelationName.Str() + ":";
      for (std::uint16_t f = 1; f <= t->Cursor->GetFieldCount(); ++f) {
        TEngineFieldDesc desc;
        t->Cursor->GetTableFieldDesc(f, desc);
        std::uint8_t value[kFieldValueSize + 1] = {};
        bool isNull = false;
        t->Cursor->GetTableField(f, t->RecordBuffer, isNull, value);
        if (f > 1) text += ',';
        if (isNull) {
          text += "NULL";
        } else if (desc.DataType == kFieldTypeBlob) {
          text += "<blob>";
        } else if (desc.DataType == kFieldTypeInteger) {
          std::int32_t n = 0;
          std::memcpy(&n, value, sizeof n);
          text += std::to_string(n);
        } else {
          text += reinterpret_cast<const char*>(value);
        }
      }
    }
    return text;
  }
  // Every combination the walk produces.
  static std::vector<std::string> Walk(TDataQuery& q) {
    std::vector<std::string> rows;
    for (bool more = q.FirstJoinedRow(); more; more = q.NextJoinedRow()) rows.push_back(CurrentRow(q));
    return rows;
  }

  std::unique_ptr<TQueryStatement> statement_;

 private:
  std::int32_t nodesAtStart_ = 0;
};

inline TValue V(std::int32_t n) { return TValue(n); }
inline TValue V(const char* s) { return TValue(std::string(s)); }
inline const TValue kNull = std::nullopt;

}  // namespace vellum::testing
