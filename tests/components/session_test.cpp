// Sessions and databases as a form sets them up, the session list, the engine's start
// and stop, the session lock across sessions and threads, and the messages of every
// refusal.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "classlib/core/form_reader.h"
#include "classlib/core/form_writer.h"
#include "components/vellum_database.h"
#include "components/vellum_session.h"
#include "components_test_support.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"

namespace vellum::testing {
namespace {

using namespace classlib;

// Fixture for the session tests. The module owns the components a test creates, so a test that
// stops at a raised error still leaves them to be freed. The members are public because the
// refusal table's lambdas reach them through a plain SessionTest reference, which protected access
// would not allow from the class each TEST_F generates.
class SessionTest : public ComponentsTest {
 public:
  TOwned<TTestModule> module_{Create<TTestModule>(nullptr)};

  void TearDown() override {
    // Frees the components before the base class tears down. Left to the member's own destructor,
    // they would go only after the base TearDown had already run.
    module_.reset();
    ComponentsTest::TearDown();
  }
 public:
  TVellumSession* NewSession(const std::string& name) {
    auto* session = Create<TVellumSession>(module_.get());
    session->SetSessionName(name);
    return session;
  }
};

// The text gives Active before SessionName and the lock settings, and Connected before
// DatabaseName. Acting on either at once would meet a missing name, so both must wait until the
// whole module is read.
TEST_F(SessionTest, AFormActivatesItsSessionAndConnectsItsDatabaseAfterReadingEverything) {
  const std::string text =
      "object Module1: TTestModule\n"
      "  object Session1: TVellumSession\n"
      "    Active = True\n"
      "    LockRetryCount = 3\n"
      "    LockWaitTime = 20\n"
      "    PrivateDir = '" + dir_.Path().string() + "'\n"
      "    SessionName = 'Work'\n"
      "    LanguageID = 1029\n"
      "    SortID = 1\n"
      "    StrictChangeDetection = True\n"
      "  end\n"
      "  object Database1: TVellumDatabase\n"
      "    Connected = True\n"
      "    DatabaseName = 'Data'\n"
      "    Directory = '" + dir_.Path().string() + "'\n"
      "    SessionName = 'Work'\n"
      "  end\n"
      "end\n";
  ReadForm(*module_, text, "module.form");
  auto* session = As<TVellumSession>(module_->FindComponent("Session1"));
  auto* database = As<TVellumDatabase>(module_->FindComponent("Database1"));
  ASSERT_TRUE(session->Active());
  // The form never mentions the default session; it becomes active because activating another
  // session starts the engine through it.
  EXPECT_TRUE(DefaultSession().Active());
  TDataSession* engine = session->EngineSession();
  EXPECT_NE(engine, DefaultSession().EngineSession());
  EXPECT_EQ(engine->PrivateDir(), Folder());
  EXPECT_EQ(engine->LockRetryCount, 3);
  EXPECT_EQ(engine->LockWaitTime, 20);
  EXPECT_EQ(engine->LanguageID, 1029);
  EXPECT_EQ(engine->SortID, 1);
  EXPECT_TRUE(engine->StrictChangeDetection);
  ASSERT_TRUE(database->Connected());
  // The database finds its session by the name 'Work' alone, which both objects carry in the text.
  EXPECT_EQ(database->Session(), session);
  EXPECT_EQ(database->EngineDirectory()->Path(), Folder());
  // The private directory is the same folder as the database's, yet the engine session counts one
  // directory.
  EXPECT_EQ(engine->DirectoryCount(), 1);
}

// The stored defaults are not the starting values: LockRetryCount is written although 15 is what a
// new session starts with, while KeepConnections, true at the start, is left out. The comparison
// is of the whole text, so the order of the properties and the indentation count too.
TEST_F(SessionTest, AFormStoresOnlyWhatDiffersFromTheStoredDefaults) {
  auto* session = Create<TVellumSession>(module_.get());
  session->SetName("Session1");
  session->SetSessionName("Work");
  auto* database = Create<TVellumDatabase>(module_.get());
  database->SetName("Database1");
  database->SetDatabaseName("Data");
  module_->SetName("Module1");
  const std::string expected =
      "object Module1: TTestModule\n"
      "  object Session1: TVellumSession\n"
      "    EngineVersion = '2.10'\n"
      "    LockRetryCount = 15\n"
      "    LockWaitTime = 100\n"
      "    PrivateDir = ''\n"
      "    SessionName = 'Work'\n"
      "    LanguageID = 1033\n"
      "    SortID = 0\n"
      "  end\n"
      "  object Database1: TVellumDatabase\n"
      "    EngineVersion = '2.10'\n"
      "    DatabaseName = 'Data'\n"
      "    Directory = ''\n"
      "    SessionName = 'Default'\n"
      "  end\n"
      "end\n";
  EXPECT_EQ(WriteForm(*module_), expected);
  // An auto-named session does not store its name.
  database->Free();
  session->SetAutoSessionName(true);
  const std::string written = WriteForm(*module_);
  EXPECT_NE(written.find("AutoSessionName = True"), std::string::npos);
  // The leading space keeps this search from matching inside "AutoSessionName = True". The
  // database had to be freed before this writing, because its own SessionName line would match.
  EXPECT_EQ(written.find(" SessionName ="), std::string::npos);
}

TEST_F(SessionTest, ANewSessionStartsWithTheStoredDefaults) {
  TVellumSession* session = NewSession("S");
  EXPECT_EQ(session->EngineVersion(), "2.10");
  EXPECT_EQ(session->LockRetryCount(), 15);
  EXPECT_EQ(session->LockWaitTime(), 100);
  EXPECT_EQ(session->LanguageID(), 1033);  // the tests' user language
  EXPECT_EQ(session->SortID(), 0);
  EXPECT_TRUE(session->KeepConnections());
  EXPECT_FALSE(session->Active());
}

// A name nobody has gives null here, whereas GetSession raises an error for it, as the refusal
// table below checks.
TEST_F(SessionTest, FindSessionGivesTheDefaultForAnEmptyNameAndIgnoresCase) {
  TVellumSession* work = NewSession("Work");
  EXPECT_EQ(Sessions().FindSession(""), &DefaultSession());
  EXPECT_EQ(Sessions().FindSession("DEFAULT"), &DefaultSession());
  EXPECT_EQ(Sessions().FindSession("wORK"), work);
  EXPECT_EQ(Sessions().FindSession("other"), nullptr);
}

TEST_F(SessionTest, ASecondSessionStartsTheEngineThroughTheDefaultAndGetsASessionOfItsOwn) {
  TVellumSession* work = NewSession("Work");
  // Makes sure the engine is stopped beforehand, so that the activation on the next line is what
  // starts it.
  ASSERT_FALSE(EngineStarted());
  work->SetActive(true);
  EXPECT_TRUE(EngineStarted());
  EXPECT_TRUE(DefaultSession().Active());
  EXPECT_NE(work->EngineSession(), DefaultSession().EngineSession());
  work->SetActive(false);
  EXPECT_TRUE(EngineStarted());
  // Deactivating the second session leaves the engine running and makes the default's engine
  // session the current one.
  EXPECT_EQ(CurrentEngineSession(), DefaultSession().EngineSession());
}

// The engine runs through the default session, so stopping that one has to take the named sessions
// down with it. Neither is deactivated by the test itself.
TEST_F(SessionTest, DeactivatingTheDefaultSessionFirstDeactivatesEveryOtherSession) {
  TVellumSession* one = NewSession("One");
  TVellumSession* two = NewSession("Two");
  one->SetActive(true);
  two->SetActive(true);
  DefaultSession().SetActive(false);
  EXPECT_FALSE(one->Active());
  EXPECT_FALSE(two->Active());
  EXPECT_FALSE(EngineStarted());
}

TEST_F(SessionTest, SettingsSetWhileInactiveAreOnlyStoredAndCopiedAtActivation) {
  TVellumSession* work = NewSession("Work");
  work->SetSortID(2);
  work->SetLanguageID(1029);
  work->SetForceBufferFlush(true);
  work->SetPrivateDir(dir_.Path().string());
  // An inactive session has no engine session at all, so the values set above can only be held by
  // the component. They differ from the starting values, SortID 0 and LanguageID 1033, so finding
  // them in the engine session later proves that they were copied.
  EXPECT_EQ(work->EngineSession(), nullptr);
  work->SetActive(true);
  EXPECT_EQ(work->EngineSession()->SortID, 2);
  EXPECT_EQ(work->EngineSession()->LanguageID, 1029);
  EXPECT_TRUE(work->EngineSession()->ForceBufferFlush);
  EXPECT_EQ(work->EngineSession()->PrivateDir(), Folder());
  // While active a change reaches the engine session at once.
  work->SetLockWaitTime(7);
  EXPECT_EQ(work->EngineSession()->LockWaitTime, 7);
}

// The order matters to handlers: OnStartup runs even for an activation that then fails, so the
// counter reaches 1 while the session stays inactive.
TEST_F(SessionTest, OnStartupFiresBeforeTheMissingNameIsRefused) {
  struct TCounter : TObject {
    int calls = 0;
    void Startup(TObject*) { ++calls; }
  } counter;
  auto* session = Create<TVellumSession>(module_.get());
  session->OnStartup = TNotifyEvent::Bind<&TCounter::Startup>(&counter);
  EXPECT_EQ(RaisedMessage([&] { session->SetActive(true); }), "Session name is missing.");
  EXPECT_EQ(counter.calls, 1);
  EXPECT_FALSE(session->Active());
}

TEST_F(SessionTest, ChangingPasswordsActivatesTheSession) {
  TVellumSession* work = NewSession("Work");
  // The session was never activated explicitly. Passwords are looked up in the engine session,
  // which exists only while the session is active, so adding one has to activate it first.
  work->AddPassword("secret");
  ASSERT_TRUE(work->Active());
  EXPECT_TRUE(work->EngineSession()->HasPassword("secret"));
  work->RemovePassword("secret");
  EXPECT_FALSE(work->EngineSession()->HasPassword("secret"));
}

TEST_F(SessionTest, ThePasswordCallbackAsksTheEventThenTheDialogRunner) {
  TVellumSession* work = NewSession("Work");
  EXPECT_FALSE(SessionPasswordCallback(work));  // no event, no dialog
  int dialogs = 0;
  // The setter returns the runner it replaces, which is put back at the end because this one
  // refers to a local counter. The runner's answer becomes the callback's answer, and it is true
  // only when the runner is handed the session being asked about.
  TPasswordDialogRunner previous = SetPasswordDialogRunner([&](TVellumSession& s) {
    ++dialogs;
    return &s == work;
  });
  EXPECT_TRUE(SessionPasswordCallback(work));
  EXPECT_EQ(dialogs, 1);
  struct TAnswer : TObject {
    void Password(TObject*, bool& continueOn) { continueOn = true; }
  } answer;
  work->OnPassword = TVellumPasswordEvent::Bind<&TAnswer::Password>(&answer);
  EXPECT_TRUE(SessionPasswordCallback(work));
  // Still 1: with an event assigned, the event's continueOn decides and the runner is not asked.
  EXPECT_EQ(dialogs, 1);
  SetPasswordDialogRunner(previous);
}

TEST_F(SessionTest, AnAutoNamedSessionNamesItselfAndItsOwnersDatabases) {
  auto* database = Create<TVellumDatabase>(module_.get());
  auto* session = Create<TVellumSession>(module_.get());
  session->SetName("Session1");
  session->SetAutoSessionName(true);
  EXPECT_EQ(session->SessionName(), "Session1_1");
  // The database was created before the session and never given a session name; it takes the
  // session's because the same module owns both.
  EXPECT_EQ(database->SessionName(), "Session1_1");
  EXPECT_EQ(database->Session(), session);
  // A database added later is attached at its insertion.
  auto* later = Create<TVellumDatabase>(module_.get());
  EXPECT_EQ(later->Session(), session);
  session->SetName("Other");
  // The automatic name follows the component's name, so renaming Session1 to Other turns
  // Session1_1 into Other_1.
  EXPECT_EQ(session->SessionName(), "Other_1");
}

TEST_F(SessionTest, TheLockMakesAnotherThreadWait) {
  TVellumSession* work = NewSession("Work");
  work->LockSession();
  std::atomic<bool> entered{false};
  std::thread other([&] {
    work->LockSession();
    entered = true;
    work->UnlockSession();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // If the other thread is slow to start, this passes without proving anything, but it cannot fail
  // wrongly. It is not an ASSERT, since returning here would destroy a thread that is still
  // joinable and end the program.
  EXPECT_FALSE(entered);
  // The unlock must come before the join; the other way round, each thread would wait for the
  // other for good.
  work->UnlockSession();
  other.join();
  EXPECT_TRUE(entered);
}

TEST_F(SessionTest, ANestedLockOfAnotherSessionGivesBackTheOuterEngineSession) {
  TVellumSession* one = NewSession("One");
  TVellumSession* two = NewSession("Two");
  one->LockSession();
  EXPECT_EQ(CurrentEngineSession(), one->EngineSession());
  two->LockSession();
  EXPECT_EQ(CurrentEngineSession(), two->EngineSession());
  // The same thread locks a session it already holds. That must not block, and the matching unlock
  // must leave Two current, because Two's first lock is still held.
  two->LockSession();
  two->UnlockSession();
  EXPECT_EQ(CurrentEngineSession(), two->EngineSession());
  two->UnlockSession();
  EXPECT_EQ(CurrentEngineSession(), one->EngineSession());
  one->UnlockSession();
  // The outermost lock leaves its session current.
  EXPECT_EQ(CurrentEngineSession(), one->EngineSession());
}

TEST_F(SessionTest, LocksNestedOverManySessionsComeBackInTurn) {
  std::vector<TVellumSession*> sessions;
  for (int i = 0; i < 9; ++i) sessions.push_back(NewSession("Nested" + std::to_string(i)));
  for (TVellumSession* session : sessions) session->LockSession();
  // Unlocks from the innermost session outwards. At i = 8 the current session is sessions[8], and
  // after its unlock sessions[7]. The loop stops before 0 so that i - 1 does not wrap around; the
  // outermost lock is released after it.
  for (std::size_t i = sessions.size() - 1; i > 0; --i) {
    EXPECT_EQ(CurrentEngineSession(), sessions[i]->EngineSession());
    sessions[i]->UnlockSession();
    EXPECT_EQ(CurrentEngineSession(), sessions[i - 1]->EngineSession()) << i;
  }
  sessions[0]->UnlockSession();
}

// A thread's thread_local objects are destroyed at exit before the static ones; a static
// holder that stops the data access from its destructor still takes the session lock.
TEST_F(SessionTest, AStaticHolderMayStopTheDataAccessAtExit) {
  // The block runs in a child process, so its exit does not end the test run. std::exit runs the
  // destructors of static objects, the holder's among them, and exit code 0 shows that the stop
  // got through without a crash.
  EXPECT_EXIT(
      {
        struct THolder {
          ~THolder() { StopDataAccess(); }
        };
        static THolder holder;
        static_cast<void>(DefaultSession().AcquireDatabase(Folder(), nullptr));
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SessionTest, EveryRefusalHasItsMessage) {
  struct TCase {
    const char* what;
    std::function<void(SessionTest&)> action;
    std::string message;
  };
  const TCase cases[] = {
      {"unknown session", [](SessionTest&) { Sessions().GetSession("Nope"); }, "Session name Nope is not valid."},
      {"missing name", [](SessionTest& t) { Create<TVellumSession>(t.module_.get())->SetActive(true); },
       "Session name is missing."},
      {"duplicate name", [](SessionTest& t) { t.NewSession("Work"); t.NewSession("WORK"); },
       "Session name WORK already exists."},
      {"renaming an active session",
       [](SessionTest& t) {
         TVellumSession* s = t.NewSession("Work");
         s->SetActive(true);
         s->SetSessionName("Other");
       },
       "Cannot perform this operation on an active session."},
      {"naming an auto-named session",
       [](SessionTest& t) {
         // The expected message begins with the component's name, S, not with its session name.
         auto* s = Create<TVellumSession>(t.module_.get());
         s->SetName("S");
         s->SetAutoSessionName(true);
         s->SetSessionName("Other");
       },
       "S: Cannot perform this operation on the active auto-session."},
      {"auto-naming beside another session",
       [](SessionTest& t) {
         // Neither session is activated here; that another named session exists is enough for the
         // refusal, although the message speaks of active ones.
         t.NewSession("A");
         t.NewSession("B")->SetAutoSessionName(true);
       },
       "The active auto-session can be the only active session."},
      {"a session beside an auto-named one",
       [](SessionTest& t) {
         // The refusal comes from creating the second session, before any property of it is set.
         Create<TVellumSession>(t.module_.get())->SetAutoSessionName(true);
         Create<TVellumSession>(t.module_.get());
       },
       "This auto-session already exists."},
      {"connecting without a name", [](SessionTest& t) { Create<TVellumDatabase>(t.module_.get())->SetConnected(true); },
       "Database name is missing."},
      {"a name starting with a digit",
       [](SessionTest& t) { Create<TVellumDatabase>(t.module_.get())->SetDatabaseName("1st"); },
       "Database name 1st is not valid."},
      {"a name with a colon", [](SessionTest& t) { Create<TVellumDatabase>(t.module_.get())->SetDatabaseName("C:x"); },
       "Database name C:x is not valid."},
      {"a name with a backslash",
       [](SessionTest& t) { Create<TVellumDatabase>(t.module_.get())->SetDatabaseName("a\\b"); },
       "Database name a\\b is not valid."},
      {"a name with a slash", [](SessionTest& t) { Create<TVellumDatabase>(t.module_.get())->SetDatabaseName("a/b"); },
       "Database name a/b is not valid."},
      {"a duplicate database name",
       [](SessionTest& t) {
         // Database names are compared without regard to case, so DATA collides with Data, just as
         // WORK does with Work above.
         Create<TVellumDatabase>(t.module_.get())->SetDatabaseName("Data");
         Create<TVellumDatabase>(t.module_.get())->SetDatabaseName("DATA");
       },
       "Database name DATA already exists."},
      {"a directory for a connected database",
       [](SessionTest& t) {
         auto* d = Create<TVellumDatabase>(t.module_.get());
         d->SetDatabaseName("Data");
         d->SetDirectory(t.dir_.Path().string());
         d->SetConnected(true);
         d->SetDirectory("/tmp");
       },
       "Cannot perform this operation on an open database."},
      {"a database of an unknown session",
       [](SessionTest& t) {
         auto* d = Create<TVellumDatabase>(t.module_.get());
         d->SetDatabaseName("Data");
         d->SetSessionName("Ghost");
         d->SetConnected(true);
       },
       "Session name Ghost is not valid."},
      {"a data set without a cursor",
       [](SessionTest& t) { Create<TVellumDataSet>(t.module_.get())->Open(); }, "Error creating table handle."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty module, because the cases reuse names: a Work left over from
    // one would make the next fail as a duplicate, and a remaining auto-named session would refuse
    // every new one.
    module_.reset(Create<TTestModule>(nullptr));
    // An earlier case may have activated a session and so started the engine; stopping it gives
    // the next case the same starting state.
    StopDataAccess();
    EXPECT_EQ(RaisedMessage([&] { c.action(*this); }), c.message);
  }
}

// A colon or either slash makes a name a path wherever it stands, and so does an empty name. The
// refusal table shows the same characters rejected in a DatabaseName, so a name accepted there
// cannot be taken for a directory. A space or a leading underscore does not make a path.
TEST(DatabasePath, NamesWithASeparatorOrColonArePaths) {
  struct TCase {
    const char* name;
    bool path;
  } const cases[] = {{"", true},        {"Data", false},  {"C:", true},          {"dezuri\\", true},
                     {"/tmp/x", true},  {"a/b", true},    {"_under", false},     {"\x8a\x5c", true} /* no double-byte character sets: 5C is a backslash */,
                     {"Memory", false}, {"x y", false}};
  for (const TCase& c : cases) EXPECT_EQ(IsDatabasePath(c.name), c.path) << c.name;
}

}  // namespace
}  // namespace vellum::testing
