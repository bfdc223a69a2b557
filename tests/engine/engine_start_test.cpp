// Engine start and stop, the current engine session and the settings given at start.
#include <gtest/gtest.h>

#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "support/engine_errors.h"
#include "support/file_list.h"
#include "support/file_test_support.h"
#include "support/support_library.h"

namespace vellum {
namespace {

using testing::RaisedCode;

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
  SetEngineSettings(defaults);
}

}  // namespace
}  // namespace vellum
