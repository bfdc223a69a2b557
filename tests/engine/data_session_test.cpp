// Engine sessions: the private directory, the passwords and the open directories.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_start.h"
#include "platform/path.h"
#include "support/engine_errors.h"
#include "support/file_test_support.h"

namespace vellum {
namespace {

using testing::TTempDirectory;

// Each test runs between its own StartEngine and StopEngine, so session_ is good only for the test
// body. It is borrowed from the engine and never freed here, unlike a session made with
// CreateEngineSession.
class DataSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEngine();
    session_ = CurrentEngineSession();
  }
  void TearDown() override { StopEngine(); }
  // Accepts a folder that already exists, so a test may ask twice for the same name. The path
  // comes back without a trailing separator, which is why expected directory paths add "/".
  std::string Folder(const std::string& name) {
    std::filesystem::create_directories(dir_.Path() / name);
    return (dir_.Path() / name).string();
  }

  TTempDirectory dir_;
  TDataSession* session_ = nullptr;
};

TEST_F(DataSessionTest, TheWorkingDirectoryIsTheCurrentOneAndThePrivateOneDefaultsToIt) {
  EXPECT_EQ(session_->WorkingDir(), platform::GetCurrentDirectory());
  EXPECT_EQ(session_->WorkingDir().back(), '/');
  EXPECT_EQ(session_->GetPrivateDir(), session_->WorkingDir());
  // Nothing has been set yet, so the empty text leaves the fallback in force; the same call
  // further down tests it against a directory that has been set.
  session_->SetPrivateDir("");
  EXPECT_EQ(session_->GetPrivateDir(), session_->WorkingDir());

  // Blanks and tabs go from both ends before the separator is added: "  /tmp/work \t" becomes
  // "/tmp/work/".
  session_->SetPrivateDir("  /tmp/work \t");
  EXPECT_EQ(session_->GetPrivateDir(), "/tmp/work/");
  session_->SetPrivateDir("");  // an empty text changes nothing
  EXPECT_EQ(session_->GetPrivateDir(), "/tmp/work/");
  session_->SetPrivateDir("C:\\TEMP\\");
  EXPECT_EQ(session_->PrivateDir(), "C:\\TEMP\\");  // a trailing separator of either kind stays
}

TEST_F(DataSessionTest, PasswordsCompareByteForByte) {
  // The repeat and the empty text are both dropped, so three calls leave one entry.
  session_->AddPassword("Secret");
  session_->AddPassword("Secret");
  session_->AddPassword("");
  EXPECT_EQ(session_->PasswordCount(), 1);
  session_->AddPassword("secret");  // differs only in case: a second entry
  EXPECT_EQ(session_->PasswordCount(), 2);
  // Byte for byte, not by a locale: accents and case both count.
  session_->AddPassword("Secr\xe9t");
  EXPECT_EQ(session_->PasswordCount(), 3);
  EXPECT_TRUE(session_->HasPassword("Secret"));
  EXPECT_FALSE(session_->HasPassword("SECRET"));
  // The length counts too: a prefix of a stored password does not match.
  EXPECT_FALSE(session_->HasPassword("Secre"));

  session_->RemovePassword("SECRET");  // no such entry
  EXPECT_EQ(session_->PasswordCount(), 3);
  session_->RemovePassword("secret");
  EXPECT_FALSE(session_->HasPassword("secret"));
  EXPECT_TRUE(session_->HasPassword("Secret"));
  session_->RemoveAllPasswords();
  EXPECT_EQ(session_->PasswordCount(), 0);
}

TEST_F(DataSessionTest, AnOverlongPasswordIsKeptCutToTheShortString) {
  // The text asked for must be cut like the stored one. The entry holds 255 of the 300 characters,
  // so the 255-character text matches as it is and the 300-character one only after the same cut.
  std::string longer(300, 'p');
  session_->AddPassword(longer);
  EXPECT_TRUE(session_->HasPassword(std::string(255, 'p')));
  EXPECT_TRUE(session_->HasPassword(longer));
}

TEST_F(DataSessionTest, MemoryIsOneInMemoryDatabaseWhateverItsCase) {
  TDataDirectory* upper = session_->OpenDirectory("MEMORY", "/ignored");
  TDataDirectory* lower = session_->OpenDirectory("memory", "");
  EXPECT_EQ(upper, lower);
  // Every open counts as a use, also when it returns a directory that is already open: two uses
  // here, but one directory in the session.
  EXPECT_EQ(upper->Uses, 2);
  EXPECT_TRUE(upper->Path().empty());
  EXPECT_TRUE(upper->Key().empty());
  EXPECT_TRUE(upper->IsInMemory());
  EXPECT_EQ(session_->DirectoryCount(), 1);
}

TEST_F(DataSessionTest, PathsToOneFolderGiveOneDirectoryThatKeepsItsFirstPath) {
  std::string folder = Folder("Data");
  std::filesystem::create_directory_symlink(folder, dir_.Path() / "link");
  TDataDirectory* first = session_->OpenDirectory("A", "  " + folder + "  ");
  TDataDirectory* viaLink = session_->OpenDirectory("B", (dir_.Path() / "link").string() + "/");
  TDataDirectory* viaBackslash = session_->OpenDirectory("C", folder + "\\");
  EXPECT_EQ(first, viaLink);
  EXPECT_EQ(first, viaBackslash);
  EXPECT_EQ(first->Uses, 3);
  // Path and key differ in purpose: the path stays as the first open gave it, trimmed and ended
  // with "/", while the key has its links resolved and is what makes the three spellings meet.
  EXPECT_EQ(first->Path(), folder + "/");
  EXPECT_EQ(first->DatabaseName(), "A");
  EXPECT_EQ(first->Key(), std::filesystem::canonical(folder).string() + "/");
}

// Needs a file system that tells case apart; otherwise both names would create one folder.
TEST_F(DataSessionTest, TwoFoldersThatDifferOnlyInCaseAreTwoDirectories) {
  std::string lower = Folder("data");
  std::string upper = Folder("DATA");
  TDataDirectory* a = session_->OpenDirectory("", lower);
  TDataDirectory* b = session_->OpenDirectory("", upper);
  EXPECT_NE(a, b);
  EXPECT_EQ(session_->DirectoryCount(), 2);
}

TEST_F(DataSessionTest, AFolderNamedInAnotherCaseIsFoundWhenOnlyOneExists) {
  std::string folder = Folder("Tables");
  TDataDirectory* a = session_->OpenDirectory("", folder);
  // No folder has this exact spelling, so the search falls back to the one that differs only in
  // case.
  TDataDirectory* b = session_->OpenDirectory("", (dir_.Path() / "TABLES").string());
  EXPECT_EQ(a, b);
}

TEST_F(DataSessionTest, AnEmptyPathIsTheWorkingDirectory) {
  TDataDirectory* directory = session_->OpenDirectory("X", "   ");
  EXPECT_EQ(directory->Path(), session_->WorkingDir());
  // The database names X and Y differ, yet the directory is the same: the folder decides, not the
  // name.
  EXPECT_EQ(directory, session_->OpenDirectory("Y", session_->WorkingDir()));
}

TEST_F(DataSessionTest, AMissingFolderIsKeyedByItsPath) {
  // A folder that does not exist has no canonical form, so the given path with "/" added serves as
  // the key, and opening it does not fail.
  std::string missing = (dir_.Path() / "nowhere").string();
  TDataDirectory* directory = session_->OpenDirectory("", missing);
  EXPECT_EQ(directory->Key(), missing + "/");
}

TEST_F(DataSessionTest, ClosingCountsOffAndFreesAtTheLastUse) {
  std::string folder = Folder("d");
  TDataDirectory* directory = session_->OpenDirectory("", folder);
  session_->OpenDirectory("", folder);
  // The result is a code, not the remaining count: 0 both here, with one use left, and at the last
  // close.
  EXPECT_EQ(session_->CloseDirectory(directory), 0);
  EXPECT_EQ(directory->Uses, 1);
  EXPECT_EQ(session_->CloseDirectory(directory), 0);
  EXPECT_EQ(session_->DirectoryCount(), 0);
  // Freed: no longer the session's.
  EXPECT_EQ(session_->CloseDirectory(directory), -kErrAccessDenied);

  TDataDirectory* kept = session_->OpenDirectory("", folder);
  // A count forced to zero makes the close refuse instead of counting down to -1.
  kept->Uses = 0;
  EXPECT_EQ(session_->CloseDirectory(kept), -kErrAccessDenied);
  EXPECT_EQ(session_->DirectoryCount(), 1);  // changes nothing
  kept->Uses = 1;
}

TEST_F(DataSessionTest, FreeingASessionFreesItsDirectoriesWhateverTheirCounts) {
  TDataSession* other = CreateEngineSession();
  // Leaves one directory at two uses and the in-memory one at one, with no close for either.
  other->OpenDirectory("", Folder("e"));
  other->OpenDirectory("", Folder("e"));
  other->OpenDirectory("MEMORY", "");
  other->AddPassword("x");
  FreeEngineSession(other);  // the sanitizer reports what is left behind
}

}  // namespace
}  // namespace vellum
