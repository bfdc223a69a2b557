// The reader byte's release at the end of a cursor operation, when it fails: the engine
// error reaches the caller at a normal end, and the operation's own failure wins when
// one is already on its way; the process never ends in std::terminate.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/data_table.h"
#include "platform/file_faults.h"
#include "support/engine_errors.h"

namespace vellum::testing {
namespace {

class ReaderByteReleaseTest : public CursorTest {
 protected:
  void SetUp() override {
    CursorTest::SetUp();
    CreateTable("T");
    TDataCursor& writer = OpenCursor("T");
    for (std::int32_t a = 1; a <= 5; ++a) Insert(writer, {a, "r" + std::to_string(a)});
    // Every operation takes the reader byte and gives it back.
    session_->StrictChangeDetection = true;
  }
  void TearDown() override {
    platform::DisarmFileFault();
    CursorTest::TearDown();
  }
  // The countdown-th byte-range unlock from now on fails as the system would fail it.
  static void FailUnlock(std::int32_t countdown) {
    platform::TFaultPlan plan;
    plan.Operations = platform::FileOperationBit(platform::TFileOperation::Unlock);
    plan.Countdown = countdown;
    platform::ArmFileFault(plan);
  }
  static TEngineErrorCode CodeOf(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const EVellumEngineError& e) {
      return e.ErrorCode();
    }
    return kErrNone;
  }
};

TEST_F(ReaderByteReleaseTest, AFailedReleaseAtTheNormalEndIsRaisedAsTheEngineError) {
  TDataCursor& c = OpenCursor("T");
  TDataCursor& other = OpenCursor("T");
  std::vector<std::uint8_t> image(c.GetRecordSize());
  std::uint8_t bookmark[kMaxKeySize] = {};
  c.GetBookmark(bookmark);
  const std::vector<std::pair<std::string, std::function<void()>>> operations = {
      {"First", [&] { c.First(); }},
      {"Last", [&] { c.Last(); }},
      {"SetRecordNumber", [&] { c.SetRecordNumber(2); }},
      {"GetNextRecord", [&] { static_cast<void>(c.GetNextRecord(image.data())); }},
      {"GetPriorRecord", [&] { static_cast<void>(c.GetPriorRecord(image.data())); }},
      {"GetCurrentRecord", [&] { static_cast<void>(c.GetCurrentRecord(image.data(), false)); }},
      {"CopyCurrentRecord", [&] { static_cast<void>(c.CopyCurrentRecord(image.data())); }},
      {"FindKey", [&] { static_cast<void>(c.FindKey(Image(c, {3, ""}).data(), false, 1, 0, false, nullptr)); }},
      {"SetRange", [&] { c.SetRange(nullptr, 0, nullptr, 0, false); }},
      {"CancelRange", [&] { c.CancelRange(); }},
      {"GotoBookmark", [&] { static_cast<void>(c.GotoBookmark(bookmark, true, false)); }},
      {"Refresh", [&] { c.Refresh(); }},
      {"SwitchIndexByName", [&] { c.SwitchIndexByName(c.IndexName() == "BY_B" ? "B_DESC" : "BY_B"); }},
      {"ActivateFilter", [&] { c.ActivateFilter(nullptr); }},
      {"SyncToCursor", [&] { static_cast<void>(c.SyncToCursor(&other)); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    FailUnlock(1);
    EXPECT_EQ(CodeOf(operation), kErrUnlock);
    EXPECT_EQ(platform::FileFaultsStruck(), 1) << "the release was reached";
    EXPECT_FALSE(c.Table()->HoldsReaderLock());
    EXPECT_EQ(CodeOf(operation), kErrNone) << "the next run takes a new reader byte";
  }
}

TEST_F(ReaderByteReleaseTest, TheOperationsOwnFailureWinsOverAFailedRelease) {
  TDataCursor& c = OpenCursor("T");
  c.First();
  std::vector<std::uint8_t> image(c.GetRecordSize());
  ASSERT_EQ(c.GetNextRecord(image.data()), kErrNone);

  // An unknown filter: 10050 is raised inside the bracket, then the release fails.
  FailUnlock(1);
  int unknown = 0;
  EXPECT_EQ(CodeOf([&] { c.ActivateFilter(reinterpret_cast<TFilter*>(&unknown)); }), kErrFilterHandle);
  EXPECT_EQ(platform::FileFaultsStruck(), 1);

  // A record changed since the caller read it: the record lock's own release comes
  // first (the first unlock), then 8708 leaves the bracket and the reader byte's
  // release (the second unlock) fails under it.
  std::vector<std::uint8_t> stale = image;
  stale[c.FieldDescAt(2)->Offset + 1] ^= 0x20;
  FailUnlock(2);
  EXPECT_EQ(CodeOf([&] { static_cast<void>(c.GetCurrentRecord(stale.data(), true)); }), kErrRecordChanged);
  EXPECT_EQ(platform::FileFaultsStruck(), 1);
  EXPECT_EQ(c.GetCurrentRecord(image.data(), false), kErrNone);
}

// The end of a change gives back the record lock and the modify lock; when one of them
// does not unlock, the change is in the table and the caller hears of the lock.
TEST_F(ReaderByteReleaseTest, AChangeWhoseLocksDoNotUnlockReportsItAfterTheChange) {
  session_->StrictChangeDetection = false;
  TDataCursor& c = OpenCursor("T");
  struct Case {
    std::int32_t Countdown;
    TEngineErrorCode Code;
  };
  // The first unlock is the record's byte, the second the index file's writer range.
  const Case cases[] = {{1, kErrUnlock}, {2, kErrLockFailure}};
  std::int32_t a = 100;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Countdown);
    ++a;
    FailUnlock(k.Countdown);
    EXPECT_EQ(CodeOf([&] { Insert(c, {a, "new"}); }), k.Code);
    EXPECT_EQ(platform::FileFaultsStruck(), 1);
    EXPECT_FALSE(c.Table()->HoldsModifyLock());
    std::vector<std::int32_t> keys = Scan(c);
    EXPECT_NE(std::find(keys.begin(), keys.end(), a), keys.end()) << "the record is in";
  }
}

}  // namespace
}  // namespace vellum::testing
