// Cursor life: options while open, opening and closing (also failed opens), the
// password request, header values of open and closed cursors, the change check between
// cursors, synchronising and cloning, and calculated fields.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cursor_test_support.h"
#include "engine/data_table.h"
#include "engine/expression_handles.h"
#include "engine/file_integers.h"
#include "expressions/exp_token_stack.h"

namespace vellum {
namespace {

using testing::CursorTest;
using testing::RaisedCode;
using testing::TRow;
using testing::TTableBuilder;

class CursorLifeTest : public CursorTest {
 protected:
  void CreateEncrypted(const std::string& name, const std::string& password) {
    TTableBuilder b;
    std::uint16_t a = b.Field("A", kFieldTypeInteger);
    b.Primary({a});
    b.Header().Encrypted = true;
    b.Header().Password = password;
    b.Header().Description = "Secret table";
    TDataCursor creator(directory_);
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(b.Definition());
    session_->RemoveAllPasswords();
  }
};

// A password request that counts its calls and adds the password at the n-th.
struct TPasswordAsker {
  TDataSession* Session = nullptr;
  std::string Password;
  int AddAt = 0;
  int Calls = 0;
  static bool Ask(void* data) {
    auto* self = static_cast<TPasswordAsker*>(data);
    ++self->Calls;
    if (self->Calls == self->AddAt) self->Session->AddPassword(self->Password);
    return self->Calls <= self->AddAt;
  }
};

TEST_F(CursorLifeTest, OptionsRefuseChangesWhileOpen) {
  CreateTable("T");
  TDataCursor& c = OpenCursor("T");
  const std::vector<std::function<void()>> setters = {
      [&] { c.SetExclusive(true); },    [&] { c.SetJoinExclusive(true); }, [&] { c.SetReadOnly(true); },
      [&] { c.SetInMemory(true); },     [&] { c.SetTableName("T"); },      [&] { c.SetQuerySource(true); },
      [&] { c.SetTemporary(true); },
  };
  for (std::size_t i = 0; i < setters.size(); ++i) EXPECT_EQ(RaisedCode(setters[i]), kErrTableInUse) << i;
  // Unchanged values of the two checked-on-change options pass, as do the others.
  EXPECT_EQ(RaisedCode([&] { c.SetQuerySource(false); }), 0);
  EXPECT_EQ(RaisedCode([&] { c.SetTemporary(false); }), 0);
  EXPECT_EQ(RaisedCode([&] { c.SetQueryResult(true); }), 0);
  EXPECT_EQ(c.TableName(), "T.DAT");
  // No auto-increment field: the option is ignored.
  c.SetNoAutoInc(true);
  EXPECT_FALSE(c.NoAutoInc());
}

TEST_F(CursorLifeTest, AFailedOpenLeavesTheCursorClosed) {
  TDataCursor c(directory_);
  c.SetTableName("MISSING");
  c.SetExclusive(true);
  EXPECT_NE(RaisedCode([&] { c.Open(); }), 0);
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(c.Table(), nullptr);
  EXPECT_TRUE(c.IsExclusive());
  CreateTable("MISSING");
  c.Open();
  EXPECT_TRUE(c.IsOpen());
  EXPECT_TRUE(c.IsBOF() && c.IsEOF());
  c.Close(false);
  c.Close(false);  // closing a closed cursor does nothing
  EXPECT_FALSE(c.IsOpen());
}

// A data file whose header counts about 2^31 records, with a sparse file as long as
// that count needs, is reported damaged by the open: no view bitmap is ever sized by it.
TEST_F(CursorLifeTest, ARecordCountNoTableCanHoldIsReportedDamaged) {
  CreateTable("T");
  const std::string name = FileName("T.DAT");
  std::string bytes = testing::ReadDiskFile(name);
  const std::uint16_t recordSize = file_integers::GetU16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 21);
  const std::int32_t next = 2147483600;
  file_integers::PutI32(reinterpret_cast<std::uint8_t*>(bytes.data()) + 13, next);
  testing::WriteDiskFile(name, bytes);
  std::filesystem::resize_file(name, bytes.size() + static_cast<std::uintmax_t>(next - 1) * recordSize);
  TDataCursor c(directory_);
  c.SetTableName("T");
  c.SetQuerySource(true);
  EXPECT_EQ(RaisedCode([&] { c.Open(); }), kErrHeaderCorrupt);
  EXPECT_FALSE(c.IsOpen());
  std::filesystem::remove(name);
}

TEST_F(CursorLifeTest, ExclusiveConflictsWithAnotherCursor) {
  CreateTable("T");
  OpenCursor("T");
  TDataCursor c(directory_);
  c.SetTableName("T");
  c.SetExclusive(true);
  EXPECT_EQ(RaisedCode([&] { c.Open(); }), kErrAccessDenied);
  EXPECT_FALSE(c.IsOpen());
}

TEST_F(CursorLifeTest, PasswordRequest) {
  CreateEncrypted("S", "secret");
  TDataCursor c(directory_);
  c.SetTableName("S");
  // No callback and no password.
  EXPECT_EQ(RaisedCode([&] { c.Open(); }), kErrPasswordRequired);
  EXPECT_FALSE(c.IsOpen());

  // A callback that answers true without adding the password is asked again.
  TPasswordAsker asker{session_, "secret", 3};
  c.SetPasswordCallback(&TPasswordAsker::Ask, &asker);
  c.Open();
  EXPECT_EQ(asker.Calls, 3);
  EXPECT_TRUE(c.IsEncrypted());
  EXPECT_EQ(c.GetPassword(), "secret");
  EXPECT_EQ(c.GetDescription(), "Secret table");
  c.Close(false);

  // With the password in the session the callback is not called; Close cleared it.
  EXPECT_EQ(c.Callbacks().Password, nullptr);
  c.Open();
  EXPECT_EQ(asker.Calls, 3);
  c.Close(false);

  // Without the password again, the cleared callback cannot help.
  session_->RemoveAllPasswords();
  EXPECT_EQ(RaisedCode([&] { c.Open(); }), kErrPasswordRequired);
}

TEST_F(CursorLifeTest, HeaderValuesOfOpenAndClosedCursors) {
  TTableBuilder b;
  std::uint16_t a = b.Field("A", kFieldTypeInteger);
  b.Field("M", kFieldTypeBlob, 0, kFieldSubTypeMemo);
  b.Primary({a});
  b.Header().LanguageID = 1029;
  b.Header().UserMajorVersion = 3;
  b.Header().UserMinorVersion = 14;
  b.Header().BlobBlockSize = 1024;
  b.Header().Description = "Plain";
  TDataCursor c(directory_);
  c.SetTableName("H");
  c.SetExclusive(true);
  c.CreateTable(b.Definition());
  // Closed: read from the data file header.
  EXPECT_EQ(c.GetLanguageId(), 1029);
  EXPECT_EQ(c.GetUserMajorVersion(), 3);
  EXPECT_EQ(c.GetUserMinorVersion(), 14);
  EXPECT_EQ(c.GetBlobBlockSize(), 1024);
  EXPECT_EQ(c.GetBlockDataSize(), 1024 - 18);
  EXPECT_EQ(c.GetDescription(), "Plain");
  EXPECT_FALSE(c.IsEncrypted());
  EXPECT_EQ(c.GetPassword(), "");
  EXPECT_EQ(c.GetLastAutoInc(), 0);
  c.Open();
  EXPECT_EQ(c.GetLanguageId(), 1029);
  EXPECT_EQ(c.GetBlobBlockSize(), 1024);
  EXPECT_EQ(c.GetBlockCount(1006), 1);
  EXPECT_EQ(c.GetBlockCount(1007), 2);
  EXPECT_EQ(c.GetBlockCount(0), 0);
  c.SetLastAutoInc(41);
  EXPECT_EQ(c.GetLastAutoInc(), 41);
  EXPECT_EQ(c.GetPhysicalRecordCount(), 0);
  EXPECT_EQ(c.GetSecondaryIndexCount(), 0);
  EXPECT_FALSE(c.HasNoPrimaryIndex());
  c.Close(false);
  EXPECT_EQ(c.GetLastAutoInc(), 41);
}

TEST_F(CursorLifeTest, QuerySourceOpensInPhysicalOrder) {
  CreateTable("T");
  {
    TDataCursor& w = OpenCursor("T", true);
    for (std::int32_t v : {30, 10, 20}) Insert(w, {v, "x"});
    w.Close(false);
  }
  TDataCursor& c = OpenCursor("T", false, true);
  EXPECT_TRUE(c.IsPhysicalOrder());
  EXPECT_TRUE(c.UseView());
  EXPECT_EQ(Scan(c), (std::vector<std::int32_t>{30, 10, 20}));
  EXPECT_EQ(c.GetRecordCount(), 3);
}

TEST_F(CursorLifeTest, AMissingIndexFileIsRebuiltOnceAtOpen) {
  CreateTable("T");
  {
    TDataCursor& w = OpenCursor("T", true);
    for (std::int32_t v : {50, 10, 40, 20, 30}) Insert(w, {v, "x"});
    std::vector<std::uint8_t> k = Image(w, {40, ""});
    ASSERT_TRUE(w.FindKey(k.data(), false, 0, 0, false, nullptr));
    w.DeleteRecord(w.CurrentImage(), true);
    w.Close(false);
  }
  std::filesystem::remove(FileName("T.IDX"));
  TDataCursor& c = OpenCursor("T");
  // The table goes on without its primary and secondary indexes, in insertion order.
  EXPECT_TRUE(c.HasNoPrimaryIndex());
  EXPECT_TRUE(c.IsPhysicalOrder());
  EXPECT_EQ(c.GetTableRecordCount(), 4);
  EXPECT_EQ(Scan(c), (std::vector<std::int32_t>{50, 10, 20, 30}));
  // A second cursor finds the slots indexed already.
  TDataCursor& d = OpenCursor("T");
  EXPECT_EQ(d.GetTableRecordCount(), 4);
  EXPECT_EQ(d.GetRecordCount(), 4);
  Insert(d, {60, "y"});
  EXPECT_EQ(Scan(c), (std::vector<std::int32_t>{50, 10, 20, 30, 60}));
}

TEST_F(CursorLifeTest, SyncToCursorAndClone) {
  CreateTable("T");
  TDataCursor& a = OpenCursor("T");
  for (std::int32_t v = 1; v <= 50; ++v) Insert(a, {v, v % 2 ? "odd" : "even"});
  a.SwitchIndexByName("BY_B");
  std::vector<std::uint8_t> odd = Image(a, {0, "odd"});
  a.SetRange(odd.data(), 1, odd.data(), 1, false);
  a.SetRecordNumber(7);
  const TRow at = Current(a);
  EXPECT_EQ(at.B, "odd");

  std::unique_ptr<TDataCursor> clone(a.Clone());
  EXPECT_TRUE(clone->IsOpen());
  EXPECT_EQ(clone->IndexName(), "BY_B");
  EXPECT_TRUE(clone->RangeActive());
  EXPECT_EQ(clone->GetRecordCount(), 25);
  EXPECT_EQ(clone->GetRecordNumber(), 7);
  EXPECT_EQ(Current(*clone).A, at.A);
  EXPECT_EQ(Scan(*clone), Scan(a));

  // A record outside the other cursor's range cannot be synchronised to.
  TDataCursor& b = OpenCursor("T");
  std::vector<std::uint8_t> k = Image(b, {8, ""});
  ASSERT_TRUE(b.FindKey(k.data(), false, 0, 0, false, nullptr));
  EXPECT_EQ(a.SyncToCursor(&b), kErrRecordNotFound);
  k = Image(b, {9, ""});
  ASSERT_TRUE(b.FindKey(k.data(), false, 0, 0, false, nullptr));
  EXPECT_EQ(a.SyncToCursor(&b), 0);
  EXPECT_EQ(Current(a).A, 9);
  clone.reset();
}

TEST_F(CursorLifeTest, CalculatedFieldsAreComputedForEveryRecordRead) {
  CreateTable("T");
  TDataCursor& c = OpenCursor("T");
  for (std::int32_t v : {4, 5, 6}) Insert(c, {v, "x"});
  // A calculated copy of column A behind the table's image.
  TExpToken* column = GetExpToken();
  column->Kind = etColumn;
  column->FieldNo = 1;
  column->DataType = kFieldTypeInteger;
  const std::uint32_t handle = RegisterExpressionTree(column);
  std::vector<TEngineFieldDesc> fields(3);
  c.GetFieldDescByPosition(1, fields[0]);
  c.GetFieldDescByPosition(2, fields[1]);
  fields[2] = fields[0];
  fields[2].Number = 3;
  fields[2].SetName("A2");
  fields[2].Calculated = 1;
  fields[2].Expression = handle;
  const TEngineFieldDesc* list[] = {&fields[0], &fields[1], &fields[2]};
  c.SetQueryResult(true);
  c.DefineFields(3, list);
  EXPECT_TRUE(c.HasCalculatedFields());
  c.SetRecordNumber(2);
  bool isNull = true;
  std::int32_t value = 0;
  c.GetField(3, c.CurrentImage(), isNull, reinterpret_cast<std::uint8_t*>(&value));
  EXPECT_FALSE(isNull);
  EXPECT_EQ(value, 5);
  ReleaseExpressionHandle(handle);
  PutExpToken(column);
}

}  // namespace
}  // namespace vellum
