// Engine start and stop, the current engine session and the settings given at start.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/blob_handles.h"
#include "engine/data_cursor.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "engine/expression_handles.h"
#include "engine/file_integers.h"
#include "expressions/exp_token_stack.h"
#include "table_definition_builder.h"
#include "support/engine_errors.h"
#include "support/file_list.h"
#include "support/file_test_support.h"
#include "support/support_library.h"

namespace vellum {
namespace {

using testing::RaisedCode;

// Needs a process in which no engine is running, so each test that starts the engine also stops
// it. The ASSERT ends the test early if one was left running.
TEST(EngineStartTest, BeforeTheStartThereIsNoSession) {
  ASSERT_FALSE(EngineStarted());
  EXPECT_EQ(RaisedCode([] { CurrentEngineSession(); }), kErrNotInitialized);
  EXPECT_EQ(GetEngineErrorMessage(kErrNotInitialized), "Engine not initialized");
}

TEST(EngineStartTest, StartingTwiceKeepsTheFirstSessionAndStopFreesIt) {
  StartEngine();
  EXPECT_TRUE(SupportServices().Started);
  EXPECT_NE(GlobalFileList, nullptr);
  TDataSession* first = CurrentEngineSession();
  ASSERT_NE(first, nullptr);
  // Starts are not counted: the second one keeps the session, and the single StopEngine below ends
  // both.
  StartEngine();
  EXPECT_EQ(CurrentEngineSession(), first);

  StopEngine();
  EXPECT_FALSE(EngineStarted());
  EXPECT_FALSE(SupportServices().Started);
  EXPECT_EQ(GlobalFileList, nullptr);
  EXPECT_EQ(RaisedCode([] { CurrentEngineSession(); }), kErrNotInitialized);
  StopEngine();  // stopping a stopped engine does nothing
}

TEST(EngineStartTest, AnotherSessionCanBeMadeCurrentAndTheEngineOwnStaysOwned) {
  StartEngine();
  TDataSession* own = CurrentEngineSession();
  TDataSession* mine = CreateEngineSession();
  SetCurrentEngineSession(mine);
  EXPECT_EQ(CurrentEngineSession(), mine);
  // The engine's own session is made current again before the other one is freed; otherwise the
  // current session would point to freed memory.
  SetCurrentEngineSession(own);
  FreeEngineSession(mine);
  FreeEngineSession(nullptr);
  EXPECT_EQ(CurrentEngineSession(), own);
  StopEngine();
}

TEST(EngineStartTest, NewSessionsTakeTheLockRetryDefaultsOfTheSettingsGivenAtStart) {
  TEngineSettings defaults = DefaultEngineSettings();
  EXPECT_EQ(defaults.LockRetryCount, 15);
  EXPECT_EQ(defaults.LockWaitTime, 100);

  TEngineSettings settings = defaults;
  // 3 and 7 differ from the defaults 15 and 100, so the checks below pass only if the settings
  // given at start reach the new session.
  settings.LockRetryCount = 3;
  settings.LockWaitTime = 7;
  StartEngine(settings);
  TDataSession* session = CurrentEngineSession();
  EXPECT_EQ(session->LockRetryCount, 3);
  EXPECT_EQ(session->LockWaitTime, 7);
  EXPECT_FALSE(session->ForceBufferFlush);
  EXPECT_FALSE(session->StrictChangeDetection);
  EXPECT_EQ(session->SortID, 0);
  EXPECT_EQ(session->LanguageID, 1033);  // the tests run with VELLUM_LANGUAGE=1033
  StopEngine();
  // Puts the defaults back so that 3 and 7 do not carry over into a later StartEngine().
  SetEngineSettings(defaults);
}

// One table of an integer key and a memo, written in one run of the engine and read in
// the next.
std::string MemoOfKey(TDataDirectory* directory, std::int32_t key, const std::string* write) {
  TDataCursor c(directory);
  c.SetTableName("RESTART");
  c.Open();
  std::vector<std::uint8_t> image(c.GetRecordSize());
  const std::int32_t keyOffset = c.FieldDescAt(1)->Offset;
  std::string value;
  if (write) {
    c.InitRecord(image.data());
    // The byte at a field's offset is set to 1 when the field holds a value, and the value follows
    // it, hence keyOffset + 1 for the integer here and in the reading branch.
    image[keyOffset] = 1;
    file_integers::PutI32(image.data() + keyOffset + 1, key);
    // The memo is opened and written while the record exists only as this image; the insert comes
    // last, so that the stored row has its memo.
    EXPECT_EQ(c.OpenBlob(2, image.data(), kBlobWrite, false, 1), 0);
    EXPECT_EQ(BlobHandleCount(), 1);
    EXPECT_EQ(c.WriteBlob(2, image.data(), false, 0, write->data(), static_cast<std::int32_t>(write->size())), 0);
    c.InsertRecord(image.data(), true);
  } else {
    // First() followed by GetNextRecord() yields the table's only row, the one with key 7 from the
    // earlier run.
    c.First();
    EXPECT_EQ(c.GetNextRecord(image.data()), 0);
    EXPECT_EQ(file_integers::GetI32(image.data() + keyOffset + 1), key);
    std::int32_t length = 0, read = 0;
    EXPECT_EQ(c.OpenBlob(2, image.data(), kBlobRead, false, 1), 0);
    EXPECT_EQ(c.GetBlobSize(2, image.data(), false, length), 0);
    // The string must have its full size before ReadBlob fills it. A short read would leave zero
    // bytes at its end, which the caller's comparison with the memo catches.
    value.resize(static_cast<std::size_t>(length));
    EXPECT_EQ(c.ReadBlob(2, image.data(), false, 0, value.data(), length, read), 0);
    EXPECT_EQ(c.FreeBlob(2, image.data(), 1, false), 0);
  }
  c.Close(false);
  return value;
}

TEST(EngineStartTest, TheEngineStartsStopsAndStartsAgainInOneProcess) {
  testing::TTempDirectory dir;
  const std::string memo(300, 'm');
  StartEngine();
  {
    // The inner scope destroys the creating cursor while the engine still runs, because the
    // directory it uses belongs to the session that StopEngine ends.
    TDataDirectory* directory = CurrentEngineSession()->OpenDirectory("D", dir.Path().string());
    testing::TTableBuilder b;
    const std::uint16_t key = b.Field("K", kFieldTypeInteger);
    // The memo is the second field, which is why MemoOfKey passes 2 to the BLOB calls and takes
    // the key from FieldDescAt(1).
    b.Field("M", kFieldTypeBlob, 0, kFieldSubTypeMemo);
    b.Primary({key});
    TDataCursor creator(directory);
    creator.SetTableName("RESTART");
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
    MemoOfKey(directory, 7, &memo);
  }
  StopEngine();

  // Stopped: every service is gone, and the engine says so with 10758.
  EXPECT_FALSE(SupportServices().Started);
  EXPECT_EQ(GlobalFileList, nullptr);
  EXPECT_EQ(SupportServices().BitmapPool, nullptr);
  EXPECT_EQ(ExpTokenPool(), nullptr);
  EXPECT_EQ(RaisedCode([] { CurrentEngineSession(); }), kErrNotInitialized);
  EXPECT_EQ(RaisedCode([] { RegisterBlobHandle(nullptr, "T"); }), kErrNotInitialized);
  EXPECT_EQ(RaisedCode([] { RegisterExpressionTree(nullptr); }), kErrNotInitialized);
  EXPECT_EQ(RaisedCode([] { GetExpToken(); }), kErrNotInitialized);
  // Looking up a handle in a stopped engine returns null, whereas registering one raises an error.
  EXPECT_EQ(FindBlobHandle(1), nullptr);
  EXPECT_EQ(ExpressionTreeOf(1), nullptr);
  EXPECT_NE(GetEngineErrorMessage(kErrNotInitialized).find("Engine not initialized"), std::string::npos);

  StartEngine();
  // No handle survives from the first run, so the count starts again at zero.
  EXPECT_EQ(BlobHandleCount(), 0);
  // The directory pointer of the first run is not reused; the same path is opened in the new
  // session. The files are still there because dir outlives both runs.
  TDataDirectory* directory = CurrentEngineSession()->OpenDirectory("D", dir.Path().string());
  EXPECT_EQ(MemoOfKey(directory, 7, nullptr), memo);
  StopEngine();
}

}  // namespace
}  // namespace vellum
