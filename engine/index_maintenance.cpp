/*
 * Walks the page tree of the cursor's current index from the root to a leaf to find, insert or
 * remove one key, or visits the whole tree to free it. A descent leaves its position on the pages
 * it passes, and TPagePath keeps them in use meanwhile. A failed lookup that reaches a filled leaf
 * also records its positions in the file's TLookupPath, which an insert of the same key can take
 * over. Changes run under a TKeyOperationGuard, whose Finish is called after the pages are
 * released.
 */
#include "engine/index_maintenance.h"

#include "engine/index_links.h"
#include "engine/index_file.h"
#include "engine/page.h"
#include "support/engine_errors.h"

namespace vellum {

namespace {

[[noreturn]] void Corrupt(TIndexFile& file) { SignalEngineError(kErrIndexCorrupt, file.TableName(), "", "", ""); }

// The pages a descent holds in use, released together when it ends.
class TPagePath {
 public:
  explicit TPagePath(TIndexFile& file) : file_(file) {}
  // Releases the deepest page first, and does so on the early returns of a lookup as well.
  ~TPagePath() {
    while (depth_ > 0) file_.ReleasePage(pages_[--depth_]);
  }
  // A copy would release the same pages a second time.
  TPagePath(const TPagePath&) = delete;
  TPagePath& operator=(const TPagePath&) = delete;

  // Fetches the page at offset and keeps it; the start-over answer cannot occur under
  // the writer lock and means a damaged cache.
  TPage* Enter(TIndexCursor& cursor, std::int32_t offset, std::int32_t parent) {
    // Stops a cycle of page pointers before it runs past the end of pages_.
    if (depth_ == kMaxTreeDepth) Corrupt(file_);
    TPage* page = nullptr;
    if (!file_.GetPage(cursor, offset, page, false) || !page) Corrupt(file_);
    pages_[depth_++] = page;
    // Set anew on each descent; the root gets 0, a child the offset of the page it was reached
    // from.
    page->Parent = parent;
    return page;
  }
  // Takes over a page that is already in use, such as a newly allocated root, without fetching it
  // or setting its parent.
  void Keep(TPage* page) {
    if (depth_ == kMaxTreeDepth) Corrupt(file_);
    pages_[depth_++] = page;
  }

 private:
  TIndexFile& file_;
  TPage* pages_[kMaxTreeDepth] = {};
  std::int32_t depth_ = 0;
};

// Recurses through the pointers of internal pages, numbered from 1, and holds one page per level
// while doing so. The depth limit ends the recursion when page pointers form a cycle.
void FreeSubtree(TIndexFile& file, TIndexCursor& cursor, std::int32_t offset, std::int32_t depth) {
  if (depth >= kMaxTreeDepth) Corrupt(file);
  TPage* page = nullptr;
  if (!file.GetPage(cursor, offset, page, false) || !page) Corrupt(file);
  struct Hold {
    TIndexFile& file;
    TPage* page;
    ~Hold() { file.ReleasePage(page); }
  } hold{file, page};
  if (page->IsInternal())
    for (std::int32_t i = 1; i <= page->EntryCount(); ++i) FreeSubtree(file, cursor, page->PointerAt(i), depth + 1);
  // Comes after the loop because the child pointers are read from this page.
  file.FreePage(cursor, page);
}

}  // namespace

bool IndexKeyExists(TIndexFile& file, TIndexCursor& cursor, const std::uint8_t* key) {
  TLookupPath& lookup = file.LastLookup();
  // Cleared first, so that a lookup that finds the key or meets an empty tree leaves no older path
  // behind.
  lookup.Valid = false;
  const std::int32_t root = file.RootPage(cursor.CurrentIndex());
  if (root == 0) return false;
  TPagePath path(file);
  TPage* page = path.Enter(cursor, root, 0);
  std::int32_t depth = 0;
  for (;;) {
    if (!page->IsInternal() && page->EntryCount() == 0) return false;
    std::int32_t insertAfter = 0;
    const bool found = page->FindExact(cursor, key, insertAfter);
    // The index stays within the arrays because Enter refuses a page beyond kMaxTreeDepth.
    lookup.Offsets[depth] = page->PageOffset;
    lookup.Counts[depth] = page->EntryCount();
    lookup.Positions[depth] = insertAfter;
    ++depth;
    if (!page->IsInternal()) {
      // A match on an internal page decides nothing; only the leaf tells whether the key is there.
      if (found) return true;
      lookup.Depth = depth;
      lookup.Remember(&cursor, cursor.CurrentIndex(), file.PageGeneration(), key, page->KeySize());
      return false;
    }
    page = path.Enter(cursor, page->UpdatePointer(), page->PageOffset);
  }
}

void IndexInsertKey(TIndexFile& file, TIndexCursor& cursor, const std::uint8_t* key, std::int32_t recordNumber) {
  const std::int32_t index = cursor.CurrentIndex();
  TLookupPath& lookup = file.LastLookup();
  // Taken before the operation raises the generation; the path serves this insert once.
  bool remembered = lookup.Serves(&cursor, static_cast<std::uint8_t>(index), file.PageGeneration(), key);
  lookup.Valid = false;
  // The position the search would set on the page at depth, from the lookup when it saw
  // the same page.
  const auto findInsertPosition = [&](TPage* page, std::int32_t depth) {
    // A recorded position counts only if offset, entry count and key size all agree; otherwise the
    // answer is -1 and the page is searched.
    const std::int32_t known =
        remembered ? lookup.PositionAt(depth, page->PageOffset, page->EntryCount(), page->KeySize()) : -1;
    if (known >= 0) {
      page->UpdatePosition = static_cast<std::uint16_t>(known);
    } else {
      // One mismatch drops the path for the rest of the descent, so the pages below are searched
      // too.
      remembered = false;
      page->FindInsertPosition(cursor, key);
    }
  };
  TKeyOperationGuard operation(file);
  {
    TPagePath path(file);
    const std::int32_t root = file.RootPage(index);
    if (root != 0) {
      TPage* page = path.Enter(cursor, root, 0);
      std::int32_t depth = 0;
      while (page->IsInternal()) {
        // The last entry not above the key, or the first one when the key is lower
        // than all (the position stays 0 then; the separator is fixed on the way up).
        findInsertPosition(page, depth++);
        const std::int32_t e = page->UpdatePosition > 0 ? page->UpdatePosition : 1;
        // The count of the entry followed is raised on the way down, for the one key about to be
        // added beneath it.
        page->SetCountAt(e, page->CountAt(e) + 1);
        page = path.Enter(cursor, page->PointerAt(e), page->PageOffset);
      }
      if (page->EntryCount() > 0)
        findInsertPosition(page, depth);
      else
        page->UpdatePosition = 0;
      page->InsertEntry(cursor, key, 0, recordNumber);
    } else {
      // First key of the index: a single page serves as both root and leaf, and becomes the root
      // in the descriptor once it holds the entry.
      TPage* page = nullptr;
      file.AllocatePage(cursor, page);
      path.Keep(page);
      page->SetPageType(kPageRootLeaf);
      page->UpdatePosition = 0;
      page->InsertEntry(cursor, key, 0, recordNumber);
      file.SetRootPage(index, page->PageOffset);
    }
  }
  operation.Finish();
}

void IndexDeleteKey(TIndexFile& file, TIndexCursor& cursor, const std::uint8_t* key) {
  // Tested before the descent below starts lowering counts, so a missing key is reported with the
  // counts unchanged.
  if (!IndexKeyExists(file, cursor, key)) Corrupt(file);
  TKeyOperationGuard operation(file);
  {
    TPagePath path(file);
    const std::int32_t root = file.RootPage(cursor.CurrentIndex());
    if (root == 0) Corrupt(file);
    TPage* page = path.Enter(cursor, root, 0);
    while (page->IsInternal()) {
      page->FindDeletePosition(cursor, key);
      // Mirrors the insert: the entry followed loses one key from its count before the leaf entry
      // is removed.
      page->SetCount(page->UpdateCount() - 1);
      page = path.Enter(cursor, page->UpdatePointer(), page->PageOffset);
    }
    page->FindDeletePosition(cursor, key);
    page->DeleteEntry(cursor);
  }
  operation.Finish();
}

void IndexFreePageTree(TIndexFile& file, TIndexCursor& cursor) {
  const std::int32_t root = file.RootPage(cursor.CurrentIndex());
  // Without a root there are no pages to free, and no key operation is opened.
  if (root == 0) return;
  TKeyOperationGuard operation(file);
  FreeSubtree(file, cursor, root, 0);
  operation.Finish();
}

}  // namespace vellum
