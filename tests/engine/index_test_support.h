/*
 * Sets up an index file for a test and judges the state an operation leaves behind. The fixture
 * builds the file over its own table and field map; the checker takes a file and a cursor, whose
 * current index it examines. Its walk goes depth first from the root, and each page hands its
 * lowest key and entry count up to its parent, which compares them with its own entry. Sibling
 * links and the free chain are judged last, against the pages noted on the way, and the first
 * error found is the one reported.
 */
#pragma once
// Shared by the index tests: a table stand-in for the index file, a fixture with an
// index file in memory, key builders and a checker that walks a whole tree.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "classlib/core/string_utils.h"
#include "engine/bytewise_index_cursor.h"
#include "engine/index_file.h"
#include "engine/index_links.h"
#include "engine/index_maintenance.h"
#include "engine/page.h"
#include "support/engine_errors.h"
#include "support/file_test_support.h"
#include "support/support_library.h"
#include "table_file_fakes.h"

namespace vellum::testing {

using Bytes = std::vector<std::uint8_t>;

// The table as the index file sees it.
using TTestIndexTable = TFakeTable;

struct TTestField {
  std::uint8_t Type;
  std::uint8_t StoredSize;
};

class TTestKeyFields : public TKeyFieldSource {
 public:
  std::map<std::uint16_t, TTestField> Fields;
  // For an unknown number both outputs keep what the caller had in them, so only a true result
  // makes them usable.
  bool FindKeyField(std::uint16_t number, std::uint8_t& type, std::uint8_t& storedSize) const override {
    auto it = Fields.find(number);
    if (it == Fields.end()) return false;
    type = it->second.Type;
    storedSize = it->second.StoredSize;
    return true;
  }
};

// The field numbers keep their order from the list. The caller keeps the list short enough for
// FieldNumbers and for the one-byte FieldCount.
inline TEngineIndexDesc MakeDesc(const std::string& name, std::uint16_t keySize, bool unique, std::uint8_t compression,
                                 std::vector<std::uint16_t> fields = {1}, bool descending = false) {
  TEngineIndexDesc desc;
  desc.SetName(name);
  desc.KeySize = keySize;
  desc.Unique = unique ? 1 : 0;
  desc.Compression = compression;
  desc.Descending = descending ? 1 : 0;
  desc.FieldCount = static_cast<std::uint8_t>(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) desc.FieldNumbers[i] = fields[i];
  return desc;
}

// Where a check found the tree wrong; empty when it is sound.
struct TTreeReport {
  std::string Error;
  std::vector<std::pair<Bytes, std::int32_t>> Entries;  // leaf entries in order
  std::set<std::int32_t> TreePages;
  std::vector<std::int32_t> FreePages;
  std::int32_t Depth = 0;
};

// Walks the current index's tree and its free-page chain and checks every rule that
// holds between operations: order inside and across pages, separators equal to the
// lowest key below them, subtree counts, page types and fill, and the sibling chains of
// every level.
class TTreeChecker {
 public:
  // Only references are kept, so the file and the cursor must outlive the checker.
  TTreeChecker(TIndexFile& file, TIndexCursor& cursor) : file_(file), cursor_(cursor) {}

  TTreeReport Check() {
    report_ = TTreeReport();
    levels_.clear();
    const std::int32_t index = cursor_.CurrentIndex();
    const std::int32_t root = file_.RootPage(index);
    // A root of 0 means the index has no tree. The report then has no entries and a depth of 0,
    // but the free chain is still read.
    if (root != 0) {
      Bytes lowest;
      std::int32_t count = 0;
      Walk(root, 0, true, lowest, count);
      if (!report_.Error.empty()) return report_;
      if (count != static_cast<std::int32_t>(report_.Entries.size())) Fail("root count");
      CheckLevels();
      // Walk compares neighbours inside one page only; this pass also covers the last key of a
      // leaf against the first of the next. Equal keys fail too.
      for (std::size_t i = 1; i < report_.Entries.size() && report_.Error.empty(); ++i)
        if (cursor_.CompareKeys(report_.Entries[i - 1].first.data(), report_.Entries[i].first.data(),
                                static_cast<std::int32_t>(report_.Entries[i].first.size())) >= 0)
          Fail("keys out of order at " + std::to_string(i));
    }
    if (!report_.Error.empty()) return report_;
    // The free-page chain, read as the allocation reads it.
    TEngineIndexDesc desc;
    file_.GetIndexDesc(index, desc);
    std::set<std::int32_t> seen;
    for (std::int32_t o = desc.FreePageHead; o != 0 && report_.Error.empty();) {
      // Noting the offset before the page is read ends the loop on a chain that leads back into
      // itself.
      if (!seen.insert(o).second) {
        Fail("free chain cycle");
        break;
      }
      if (report_.TreePages.count(o)) Fail("free page in tree");
      report_.FreePages.push_back(o);
      TPage* page = nullptr;
      if (!file_.GetPage(cursor_, o, page, true)) {
        Fail("start over");
        break;
      }
      // The link is copied while the page is still held; after the release the page is no longer
      // read.
      std::int32_t next = page->Next();
      file_.ReleasePage(page);
      o = next;
    }
    return report_;
  }

 private:
  // Later failures do not replace the first, which lies nearest to the cause.
  void Fail(const std::string& what) {
    if (report_.Error.empty()) report_.Error = what;
  }

  // Fills lowest and count for the parent to check. They are complete only when no error is set,
  // so the caller tests Error before it uses them.
  void Walk(std::int32_t offset, std::int32_t depth, bool isRoot, Bytes& lowest, std::int32_t& count) {
    if (!report_.Error.empty()) return;
    // Inserting before the descent also stops a pointer that leads back up the tree, which would
    // otherwise recurse without end.
    if (!report_.TreePages.insert(offset).second) return Fail("page twice in tree");
    if (depth + 1 > report_.Depth) report_.Depth = depth + 1;
    TPage* page = nullptr;
    if (!file_.GetPage(cursor_, offset, page, false)) return Fail("start over");
    // Releases the page on every return below. It stays held while its children are walked, so one
    // page per level is held at a time.
    struct Hold {
      TIndexFile& f;
      TPage* p;
      ~Hold() { f.ReleasePage(p); }
    } hold{file_, page};
    const std::int32_t n = page->EntryCount();
    const std::int32_t k = page->KeySize();
    if (static_cast<std::int32_t>(levels_.size()) <= depth) levels_.resize(depth + 1);
    // Children are visited from left to right, so each level's list ends up in sibling order,
    // which CheckLevels relies on.
    levels_[depth].push_back({offset, page->Prior(), page->Next()});
    if (n == 0) return Fail("empty page in tree");
    if (isRoot && page->PageType() != (page->IsLeaf() ? kPageRootLeaf : kPageRoot)) return Fail("root type");
    if (!isRoot && page->PageType() != (page->IsLeaf() ? kPageLeaf : kPageInternal)) return Fail("page type");
    if (isRoot && page->IsInternal() && n < 2) return Fail("internal root with one entry");
    // The half is rounded down: with a capacity of 255 a page may hold 127 entries but not 126.
    // The root and compressed leaves may hold fewer.
    if (!isRoot && !page->IsCompressedLeaf() && n < page->Capacity() / 2) return Fail("underfull page");
    if (page->IsCompressedLeaf() && page->PackedSize() > kPageEntryArea) return Fail("packed size");
    if (page->IsCompressedLeaf()) {
      // The counts kept up by inserts and deletes equal a full recomputation.
      TPage scratch(nullptr);
      // The recomputation runs on a copy, so the page under test keeps the counts it is being
      // judged by.
      scratch.Assign(*page);
      scratch.ComputeCompression();
      if (scratch.PackedSize() != page->PackedSize()) return Fail("packed size out of date");
      for (std::int32_t i = 1; i <= n; ++i)
        if (scratch.DuplicateAt(i) != page->DuplicateAt(i) || scratch.TrailingAt(i) != page->TrailingAt(i))
          return Fail("entry counts out of date");
    }
    if (!page->IsCompressedLeaf() && n > page->Capacity()) return Fail("overfull page");
    // Entries are numbered from 1, and the empty page was turned away above, so entry 1 exists
    // here.
    lowest.assign(page->KeyAt(1), page->KeyAt(1) + k);
    count = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
      if (i > 1 && cursor_.CompareKeys(page->KeyAt(i - 1), page->KeyAt(i), k) >= 0) return Fail("order in page");
      if (page->IsLeaf()) {
        report_.Entries.push_back({Bytes(page->KeyAt(i), page->KeyAt(i) + k), page->PointerAt(i)});
        ++count;
        continue;
      }
      Bytes childLowest;
      std::int32_t childCount = 0;
      Walk(page->PointerAt(i), depth + 1, false, childLowest, childCount);
      if (!report_.Error.empty()) return;
      // For an internal child the lowest key is its own first separator, which was checked one
      // level down, so equality here reaches to the leaf.
      if (childLowest != Bytes(page->KeyAt(i), page->KeyAt(i) + k)) return Fail("separator");
      if (childCount != page->CountAt(i)) return Fail("subtree count");
      count += childCount;
    }
  }

  // Rebuilds the expected links from the walk order. For pages A, B, C the prior links must be 0,
  // A, B and the next links B, C, 0.
  void CheckLevels() {
    for (std::size_t level = 0; level < levels_.size(); ++level) {
      auto& pages = levels_[level];
      for (std::size_t i = 0; i < pages.size(); ++i) {
        std::int32_t prior = i == 0 ? 0 : pages[i - 1].Offset;
        std::int32_t next = i + 1 == pages.size() ? 0 : pages[i + 1].Offset;
        if (pages[i].Prior != prior || pages[i].Next != next) return Fail("sibling links at level " + std::to_string(level));
      }
    }
  }

  struct TLevelPage {
    std::int32_t Offset, Prior, Next;
  };
  TIndexFile& file_;
  TIndexCursor& cursor_;
  TTreeReport report_;
  // Indexed by depth, with the root's level at 0.
  std::vector<std::vector<TLevelPage>> levels_;
};

// An index file on a fresh in-memory file, with the support library running.
class IndexFileTest : public ::testing::Test {
 protected:
  // The support library must run before the file is created, and TearDown deletes the file before
  // it stops the library.
  void SetUp() override {
    StartSupportLibrary();
    file_ = new TIndexFile(&table_, &fields_);
    file_->InMemory = true;
    file_->FileName = "INDEXTEST.IDX";
    file_->CreateNew();
  }
  void TearDown() override {
    delete file_;
    StopSupportLibrary();
  }

  // Raw bytes of the file through the handler.
  Bytes ReadFileBytes(std::int32_t offset, std::int32_t count) {
    Bytes bytes(static_cast<std::size_t>(count));
    TFileAccessGuard access(*file_);
    file_->Seek(offset, 0);
    std::int32_t n = file_->Read(bytes.data(), count, true);
    // A read that reaches the end of the file returns fewer bytes, and the result shrinks to
    // match.
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
  }
  void WriteFileBytes(std::int32_t offset, const Bytes& bytes) {
    TFileAccessGuard access(*file_);
    file_->Seek(offset, 0);
    file_->Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }

  // The file is given pointers to these two members, so they have to live until TearDown has
  // deleted it.
  TTestIndexTable table_;
  TTestKeyFields fields_;
  TIndexFile* file_ = nullptr;
};

}  // namespace vellum::testing
