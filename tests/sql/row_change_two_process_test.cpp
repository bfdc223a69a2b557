// Row-changing statements over a table of a few thousand rows, with a second process
// (the engine's table peer) holding a record lock or a transaction of the table: the
// statement stops where it meets the other process, keeps what its committed
// intervals changed and counts them; and a large UPDATE of the primary key changes
// every row once.
#include <cstring>
#include <string>
#include <vector>

#include "result_rows.h"
#include "sql_test_support.h"
#include "support/file_peer_client.h"

namespace vellum {
namespace {

using testing::SqlTest;
using testing::TFilePeer;
using testing::TRowValues;
using testing::V;

constexpr std::int32_t kRows = 3000;

class RowChangeTwoProcessTest : public SqlTest {
 protected:
  RowChangeTwoProcessTest() : peer_("table_peer", VELLUM_TABLE_PEER) {}

  void SetUp() override {
    SqlTest::SetUp();
    // Wide rows, so that the default commit interval is a few hundred rows.
    std::vector<TRowValues> rows;
    for (std::int32_t a = 1; a <= kRows; ++a) rows.push_back({V(a), V("old")});
    MakeTable("big", {{"a", fldInteger}, {"b", fldString, 200}}, rows, {1});
  }

  std::int32_t DefaultInterval() {
    TDataCursor cursor(directory_);
    cursor.SetTableName("big");
    cursor.Open();
    return std::min(262140 / cursor.GetRecordSize(), 8191);
  }
  std::int32_t Run(const std::string& text, std::int32_t& rows) {
    const std::int32_t code = RunChange(text, rows);
    statement_.reset();
    return code;
  }
  // For each row in key order: its a and b.
  std::vector<std::pair<std::int32_t, std::string>> Rows() {
    TDataCursor cursor(directory_);
    cursor.SetTableName("big");
    cursor.Open();
    std::vector<std::pair<std::int32_t, std::string>> rows;
    std::vector<std::uint8_t> image(cursor.GetRecordSize());
    cursor.First();
    while (cursor.GetNextRecord(image.data()) == 0) {
      std::uint8_t value[kFieldValueSize + 1] = {};
      bool isNull = false;
      cursor.GetField(1, image.data(), isNull, value);
      std::int32_t a = 0;
      std::memcpy(&a, value, 4);
      std::memset(value, 0, sizeof value);
      cursor.GetField(2, image.data(), isNull, value);
      rows.emplace_back(a, reinterpret_cast<const char*>(value));
    }
    return rows;
  }

  TFilePeer peer_;
};

TEST_F(RowChangeTwoProcessTest, ARowLockedByAnotherProcessStopsTheUpdateAfterItsCommittedIntervals) {
  const std::int32_t interval = DefaultInterval();
  ASSERT_LT(interval * 2, kRows - 200);
  const std::int32_t locked = interval * 2 + 100;
  ASSERT_EQ(peer_.Ask("open " + dir_.Path().string() + " big shared"), "ok");
  // The rows were inserted in key order, so record n holds a = n.
  ASSERT_EQ(peer_.Ask("lockrecord " + std::to_string(locked)), "ok");

  std::int32_t rows = -1;
  EXPECT_EQ(Run("UPDATE big SET b = 'new'", rows), kErrRecordLocked);
  EXPECT_EQ(rows, interval * 2);
  const auto after = Rows();
  ASSERT_EQ(after.size(), static_cast<std::size_t>(kRows));
  for (std::int32_t i = 0; i < kRows; ++i) {
    EXPECT_EQ(after[i].first, i + 1);
    ASSERT_EQ(after[i].second, i < interval * 2 ? "new" : "old") << "row " << i + 1;
  }
  EXPECT_FALSE(directory_->InTransaction());

  // Once the lock is gone the same statement changes every row.
  ASSERT_EQ(peer_.Ask("unlockrecord " + std::to_string(locked)), "ok");
  EXPECT_EQ(Run("UPDATE big SET b = 'all'", rows), 0);
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(Rows().back().second, "all");
}

TEST_F(RowChangeTwoProcessTest, AnotherProcessesTransactionKeepsTheStatementFromWriting) {
  ASSERT_EQ(peer_.Ask("open " + dir_.Path().string() + " big shared"), "ok");
  ASSERT_EQ(peer_.Ask("begin"), "ok");
  std::int32_t rows = -1;
  EXPECT_EQ(Run("DELETE FROM big WHERE a > 10", rows), kErrLockFailure);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(Run("UPDATE big SET b = 'new' WHERE a < 5", rows), kErrLockFailure);
  EXPECT_EQ(rows, 0);
  EXPECT_FALSE(directory_->InTransaction());
  ASSERT_EQ(peer_.Ask("rollback"), "ok");
  const auto after = Rows();
  ASSERT_EQ(after.size(), static_cast<std::size_t>(kRows));
  EXPECT_EQ(after.front().second, "old");

  EXPECT_EQ(Run("DELETE FROM big WHERE a > 10", rows), 0);
  EXPECT_EQ(rows, kRows - 10);
}

TEST_F(RowChangeTwoProcessTest, AnUpdateOfTheKeyChangesEveryRowOnce) {
  std::int32_t rows = -1;
  // Without a condition that the changed rows leave, and with one.
  EXPECT_EQ(Run("UPDATE big SET a = a + 10000", rows), 0);
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(Run("UPDATE big SET a = a + 10000 WHERE a <= 12500", rows), 0);
  EXPECT_EQ(rows, 2500);
  const auto after = Rows();
  ASSERT_EQ(after.size(), static_cast<std::size_t>(kRows));
  for (std::int32_t i = 0; i < 500; ++i) ASSERT_EQ(after[i].first, 12501 + i) << i;
  for (std::int32_t i = 500; i < kRows; ++i) ASSERT_EQ(after[i].first, 20001 + i - 500) << i;

  // A duplicate key still fails.
  EXPECT_EQ(Run("UPDATE big SET a = 20001 WHERE a = 12501", rows), kErrDuplicateKey);
}

}  // namespace
}  // namespace vellum
