// The BLOB file around a change that does not finish: a writer killed at each write of
// an insert with a BLOB, a delete and BLOB rewrites (a peer process stops at the chosen
// write and is killed there), and a store that fails at the file-size limit. Afterwards
// no record names a block past the end of the .BLB, no block is on two chains or on a
// chain and the free chain, every BLOB that was not being changed reads back, and the
// one being changed reads its old or its new value or 8708.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "blob_pattern.h"
#include "cursor_record_support.h"
#include "engine/cursor_field_access.h"
#include "engine/data_table.h"
#include "engine/record.h"
#include "support/file_peer_client.h"

namespace vellum::testing {
namespace {

using namespace file_integers;

constexpr std::int32_t kBlockSize = 512;
constexpr std::int32_t kPerBlock = kBlockSize - 18;
constexpr std::uint16_t kBlobField = 3;

struct TValue {
  std::int32_t Length = 0;
  std::int32_t Seed = 0;
};

// The .BLB as it lies on disk, read where its format says (the file may be sparse and
// end near 2 GB).
class TBlobFileView {
 public:
  explicit TBlobFileView(const std::string& name) : fd_(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {
    FreeHead = At(9);
    EndOfFile = At(13);
  }
  ~TBlobFileView() {
    if (fd_ >= 0) ::close(fd_);
  }
  TBlobFileView(const TBlobFileView&) = delete;
  TBlobFileView& operator=(const TBlobFileView&) = delete;

  bool ValidBlock(std::int64_t offset) const {
    return offset >= 512 && offset < EndOfFile && (offset - 512) % kBlockSize == 0;
  }
  // A block's next link (0 past the bytes written).
  std::int32_t Next(std::int32_t offset) const { return At(static_cast<std::int64_t>(offset) + 4); }

  std::int32_t FreeHead = 0;
  std::int32_t EndOfFile = 0;

 private:
  std::int32_t At(std::int64_t offset) const {
    std::uint8_t bytes[4] = {};
    if (fd_ < 0 || ::pread(fd_, bytes, 4, offset) != 4) return 0;
    return GetI32(bytes);
  }
  int fd_;
};

class BlobWriteOrderTest : public RecordCursorTest {
 protected:
  void SetUp() override {
    RecordCursorTest::SetUp();
    TTableBuilder b;
    b.Field("a", kFieldTypeInteger);
    b.Field("b", kFieldTypeString, 10);
    b.Field("c", kFieldTypeBlob);
    b.Primary({1});
    Create(b);
  }

  std::string Path(const std::string& extension) const { return FileName("T" + extension); }

  Bytes ImageWithBlob(TDataCursor& c, std::int32_t a, TValue value) {
    Bytes image = Blank(c);
    PutInt(c, image, 1, a);
    PutBlob(c, image, value);
    return image;
  }
  static void PutBlob(TDataCursor& c, Bytes& image, TValue value) {
    ASSERT_EQ(c.OpenBlob(kBlobField, image.data(), kBlobWrite, false, 1), 0);
    ASSERT_EQ(c.TruncateBlob(kBlobField, image.data(), false, 0), 0);
    const Bytes bytes = BlobPattern(value.Length, value.Seed);
    if (value.Length > 0) {
      ASSERT_EQ(c.WriteBlob(kBlobField, image.data(), false, 0, bytes.data(), value.Length), 0);
    }
  }
  bool Find(TDataCursor& c, std::int32_t a) {
    Bytes key = Blank(c);
    PutInt(c, key, 1, a);
    return c.FindKey(key.data(), false, 1, 0, false, nullptr);
  }

  // The value of record a's BLOB as this process reads it: its bytes, or the code of the
  // failure. False when the record is not there.
  bool ReadValue(TDataCursor& c, std::int32_t a, Bytes& bytes, std::int32_t& code) {
    code = 0;
    bytes.clear();
    if (!Find(c, a)) return false;
    Bytes image(c.GetRecordSize());
    if (c.GetCurrentRecord(image.data(), false) != 0) return false;
    code = RaisedCode([&] {
      TEngineErrorCode opened = c.OpenBlob(kBlobField, image.data(), kBlobRead, false, 1);
      if (opened != 0) SignalEngineError(opened, "", "", "", "");
      std::int32_t length = 0;
      static_cast<void>(c.GetBlobSize(kBlobField, image.data(), false, length));
      bytes.resize(static_cast<std::size_t>(length));
      std::int32_t read = 0;
      if (length > 0) static_cast<void>(c.ReadBlob(kBlobField, image.data(), false, 0, bytes.data(), length, read));
      static_cast<void>(c.FreeBlob(kBlobField, image.data(), 1, false));
    });
    return true;
  }

  // The BLOB references of the active records of the data file, by record number.
  std::map<std::int32_t, std::int32_t> StoredReferences(TDataCursor& c) {
    std::map<std::int32_t, std::int32_t> references;
    TDataTable& table = *c.Table();
    const std::int32_t offset = c.FieldDescAt(kBlobField)->Offset + kBlobReferenceOffset;
    for (std::int32_t n = 1; n <= table.PhysicalRecordCount(); ++n) {
      TRecord* record = nullptr;
      if (!table.GetRecord(nullptr, n, false, false, kReadForward, record)) continue;
      if (record->Status() == kRecordActive) {
        const std::int32_t reference = GetI32(record->Image() + offset);
        if (reference != 0) references[n] = reference;
      }
      table.ReleaseRecord(record);
    }
    return references;
  }

  // The free chain and every stored chain, from the bytes on disk: each link a block
  // of the file, no block twice.
  void CheckChainsAreDisjoint(TDataCursor& c, const std::string& where) {
    const std::map<std::int32_t, std::int32_t> references = StoredReferences(c);
    const TBlobFileView file(Path(".BLB"));
    std::map<std::int32_t, std::string> owner;
    std::int32_t steps = 0;
    for (std::int32_t offset = file.FreeHead; offset != 0 && steps < 100000; offset = file.Next(offset), ++steps) {
      ASSERT_TRUE(file.ValidBlock(offset)) << where << ": free chain leads to " << offset;
      ASSERT_TRUE(owner.emplace(offset, "the free chain").second) << where << ": the free chain loops at " << offset;
    }
    for (auto [record, first] : references) {
      ASSERT_TRUE(file.ValidBlock(first)) << where << ": record " << record << " names block " << first
                                          << ", the file ends at " << file.EndOfFile;
      const std::string name = "record " + std::to_string(record);
      std::int32_t offset = first;
      for (int i = 0; offset != 0 && i < 1000; ++i) {
        ASSERT_TRUE(file.ValidBlock(offset)) << where << ": " << name << " leads to " << offset;
        auto [it, added] = owner.emplace(offset, name);
        ASSERT_TRUE(added) << where << ": block " << offset << " is on the chain of " << name << " and of "
                           << it->second;
        offset = file.Next(offset);
      }
    }
  }

  std::map<std::int32_t, TValue> expected_;
};

// ---------------------------------------------------------------------------------
// A writer killed at each of its writes

struct TKillCase {
  const char* name;
  // The peer's command, and the record it changes with its old and new value (length
  // -1: the record is not there).
  std::string command;
  std::int32_t changed;
  TValue before;
  TValue after;
};

class BlobKillTest : public BlobWriteOrderTest, public ::testing::WithParamInterface<TKillCase> {
 protected:
  // Records 1 to 5 with BLOBs of one to five blocks (4 without one), and a deleted
  // record whose six blocks are on the free chain, so that new chains take blocks from
  // the free chain and from the end of the file.
  void Populate() {
    expected_ = {{1, {300, 1}}, {2, {2000, 2}}, {3, {700, 3}}, {4, {0, 0}}, {5, {1500, 5}}};
    TDataCursor& c = Open();
    for (auto [a, value] : expected_) {
      Bytes image = ImageWithBlob(c, a, value);
      c.InsertRecord(image.data(), true);
    }
    Bytes image = ImageWithBlob(c, 6, {2500, 6});
    c.InsertRecord(image.data(), true);
    ASSERT_TRUE(Find(c, 6));
    image = Bytes(c.GetRecordSize());
    ASSERT_EQ(c.GetCurrentRecord(image.data(), false), 0);
    c.DeleteRecord(image.data(), true);
    CloseAll();
    for (const char* extension : {".DAT", ".IDX", ".BLB"}) pristine_[extension] = ReadDiskFile(Path(extension));
  }
  void Restore() {
    for (auto& [extension, bytes] : pristine_) WriteDiskFile(Path(extension), bytes);
  }

  // What a fresh opener finds: sound chains, every value not being changed, and the
  // changed one old, new or 8708; then an insert of its own keeps the chains apart.
  void CheckAfter(const TKillCase& k, const std::string& where) {
    TDataCursor& c = Open();
    CheckChainsAreDisjoint(c, where);
    for (auto [a, value] : expected_) {
      Bytes bytes;
      std::int32_t code = 0;
      const bool found = ReadValue(c, a, bytes, code);
      if (a != k.changed) {
        ASSERT_TRUE(found) << where << ": record " << a;
        EXPECT_EQ(code, 0) << where << ": record " << a;
        EXPECT_EQ(bytes, BlobPattern(value.Length, value.Seed)) << where << ": record " << a;
        continue;
      }
    }
    Bytes bytes;
    std::int32_t code = 0;
    if (ReadValue(c, k.changed, bytes, code) && code != kErrRecordChanged) {
      EXPECT_EQ(code, 0) << where;
      const bool old = k.before.Length >= 0 && bytes == BlobPattern(k.before.Length, k.before.Seed);
      const bool now = k.after.Length >= 0 && bytes == BlobPattern(k.after.Length, k.after.Seed);
      // A deleted record that the index still shows reads its emptied slot.
      const bool gone = k.after.Length < 0 && bytes.empty();
      EXPECT_TRUE(old || now || gone) << where << ": the changed record reads " << bytes.size() << " other bytes";
    }
    Bytes image = ImageWithBlob(c, 50, {3000, 50});
    // A writer killed between its record and the data file's header, or before its
    // index pages, leaves the data file and the index at odds (a deleted chain naming
    // its slot, a key missing), which the insert refuses (8962, 8965) without harm.
    const std::int32_t inserted = RaisedCode([&] { c.InsertRecord(image.data(), true); });
    if (inserted != 0) {
      EXPECT_TRUE(inserted == kErrRecordsCorrupt || inserted == kErrIndexCorrupt) << where << ": " << inserted;
      CloseAll();
      return;
    }
    CheckChainsAreDisjoint(c, where + ", after a later insert");
    for (auto [a, value] : expected_) {
      if (a == k.changed) continue;
      std::int32_t readCode = 0;
      ASSERT_TRUE(ReadValue(c, a, bytes, readCode)) << where;
      EXPECT_EQ(bytes, BlobPattern(value.Length, value.Seed)) << where << ", after a later insert: record " << a;
    }
    CloseAll();
  }

  std::map<std::string, std::string> pristine_;
};

TEST_P(BlobKillTest, AWriterKilledAtAnyWriteLeavesSoundChains) {
  const TKillCase& k = GetParam();
  Populate();
  int killed = 0;
  for (int n = 1; n <= 40; ++n) {
    Restore();
    TFilePeer peer("cursor_peer", VELLUM_CURSOR_PEER);
    ASSERT_EQ(peer.Ask("open " + dir_.Path().string() + " T shared lazy"), "ok");
    ASSERT_EQ(peer.Ask("fault write " + std::to_string(n) + " block"), "ok");
    const std::string answer = peer.Ask(k.command);
    const std::string where = std::string(k.name) + ", killed at write " + std::to_string(n);
    if (answer == "ok") {
      peer.Ask("quit");
      CheckAfter(k, std::string(k.name) + ", finished");
      break;
    }
    ASSERT_EQ(answer, "blocked write " + std::to_string(n)) << where;
    peer.Kill();
    ++killed;
    CheckAfter(k, where);
    if (HasFatalFailure()) return;
  }
  // The change has several writes, and each was a place to be killed.
  EXPECT_GE(killed, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BlobKillTest,
    ::testing::Values(TKillCase{"an insert with a BLOB", "insertblob 7 4000 77", 7, {-1, 0}, {4000, 77}},
                      TKillCase{"a delete of a record with a BLOB", "delete 2", 2, {2000, 2}, {-1, 0}},
                      TKillCase{"a BLOB rewritten longer", "setblob 3 4000 33", 3, {700, 3}, {4000, 33}},
                      TKillCase{"a BLOB rewritten shorter", "setblob 5 400 55", 5, {1500, 5}, {400, 55}},
                      TKillCase{"a BLOB emptied", "setblob 2 0 0", 2, {2000, 2}, {0, 0}}),
    [](const ::testing::TestParamInfo<TKillCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// ---------------------------------------------------------------------------------
// A store that fails at the file-size limit

struct TLimitCase {
  const char* name;
  bool exclusive;
  bool rewrite;  // rewrite record 1's BLOB instead of inserting a new record
};

class BlobLimitTest : public BlobWriteOrderTest, public ::testing::WithParamInterface<TLimitCase> {};

TEST_P(BlobLimitTest, AStoreThatFailsAtTheLimitGivesItsBlocksBack) {
  const TLimitCase& p = GetParam();
  {
    TDataCursor& c = Open("T", p.exclusive);
    Bytes image = ImageWithBlob(c, 1, {2000, 1});
    c.InsertRecord(image.data(), true);
    image = ImageWithBlob(c, 2, {3000, 2});
    c.InsertRecord(image.data(), true);
    ASSERT_TRUE(Find(c, 2));
    ASSERT_EQ(c.GetCurrentRecord(image.data(), false), 0);
    c.DeleteRecord(image.data(), true);  // seven blocks on the free chain
    CloseAll();
  }
  // The file's end moved to four blocks below the limit: a new block may start at
  // 2,000,000,000 at most.
  std::string blob = ReadDiskFile(Path(".BLB"));
  const TBlobFileView before(Path(".BLB"));
  std::set<std::int32_t> free;
  for (std::int32_t o = before.FreeHead; o != 0; o = before.Next(o)) free.insert(o);
  ASSERT_EQ(free.size(), 7u);
  const std::int32_t end = 2000000000 - 3 * kBlockSize;
  PutI32(reinterpret_cast<std::uint8_t*>(blob.data()) + 13, end);
  WriteDiskFile(Path(".BLB"), blob);

  TDataCursor& c = Open("T", p.exclusive);
  const std::int32_t tooLong = 20 * kPerBlock;
  if (p.rewrite) {
    ASSERT_TRUE(Find(c, 1));
    Bytes image(c.GetRecordSize());
    ASSERT_EQ(c.GetCurrentRecord(image.data(), false), 0);
    ASSERT_EQ(c.GetCurrentRecord(image.data(), true), 0);
    PutBlob(c, image, {tooLong, 9});
    EXPECT_EQ(RaisedCode([&] { c.ModifyRecord(image.data(), true, true); }), kErrTableFull);
  } else {
    Bytes image = ImageWithBlob(c, 3, {tooLong, 9});
    EXPECT_EQ(RaisedCode([&] { c.InsertRecord(image.data(), true); }), kErrTableFull);
  }
  CloseAll();

  // The seven free blocks and the four taken at the end are on the free chain again.
  const TBlobFileView after(Path(".BLB"));
  EXPECT_EQ(after.EndOfFile, end + 4 * kBlockSize);
  std::set<std::int32_t> chain;
  for (std::int32_t o = after.FreeHead; o != 0 && chain.size() < 100; o = after.Next(o)) {
    ASSERT_TRUE(after.ValidBlock(o)) << o;
    ASSERT_TRUE(chain.insert(o).second) << "the free chain loops at " << o;
  }
  std::set<std::int32_t> wanted = free;
  for (int i = 0; i < 4; ++i) wanted.insert(end + i * kBlockSize);
  EXPECT_EQ(chain, wanted);

  TDataCursor& again = Open("T", p.exclusive);
  CheckChainsAreDisjoint(again, p.name);
  EXPECT_FALSE(Find(again, 3));
  Bytes bytes;
  std::int32_t code = 0;
  ASSERT_TRUE(ReadValue(again, 1, bytes, code));
  if (p.rewrite) {
    // Its first blocks were written over: the old value is gone, and says so.
    EXPECT_EQ(code, kErrRecordChanged);
  } else {
    EXPECT_EQ(code, 0);
    EXPECT_EQ(bytes, BlobPattern(2000, 1));
  }
  // The blocks given back serve the next value.
  Bytes image = ImageWithBlob(again, 4, {11 * kPerBlock, 4});
  again.InsertRecord(image.data(), true);
  CloseAll();
  TDataCursor& last = Open("T", p.exclusive);
  ASSERT_TRUE(ReadValue(last, 4, bytes, code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(bytes, BlobPattern(11 * kPerBlock, 4));
  CheckChainsAreDisjoint(last, std::string(p.name) + ", after an insert");
  CloseAll();
  EXPECT_EQ(TBlobFileView(Path(".BLB")).EndOfFile, end + 4 * kBlockSize);
}

INSTANTIATE_TEST_SUITE_P(Modes, BlobLimitTest,
                         ::testing::Values(TLimitCase{"SharedInsert", false, false},
                                           TLimitCase{"SharedRewrite", false, true},
                                           TLimitCase{"ExclusiveInsert", true, false},
                                           TLimitCase{"ExclusiveRewrite", true, true}),
                         [](const ::testing::TestParamInfo<TLimitCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vellum::testing
