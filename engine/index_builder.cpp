#include "engine/index_builder.h"

#include "engine/index_file.h"
#include "engine/index_links.h"
#include "engine/page.h"
#include "support/engine_errors.h"

namespace vellum {

TIndexBuilder::TIndexBuilder(TIndexFile& file, TIndexCursor& cursor) : file_(file), cursor_(cursor) {
  if (file_.RootPage(cursor_.CurrentIndex()) != 0) Corrupt();
  // One key operation for the whole build: a full cache writes the finished pages and
  // reuses their buffers, and grows only for the pages the build holds.
  file_.BeginKeyOperation();
}

TIndexBuilder::~TIndexBuilder() {
  if (!open_) return;
  try {
    Abandon();
  } catch (...) {
    // The pages stay unreachable: lost, not corrupted.
  }
}

void TIndexBuilder::Corrupt() const { SignalEngineError(kErrIndexCorrupt, file_.TableName(), "", "", ""); }

TPage* TIndexBuilder::Start(std::int32_t level) {
  TPage* page = nullptr;
  pages_.reserve(pages_.size() + 1);
  file_.AllocatePage(cursor_, page);
  pages_.push_back(page->PageOffset);
  page->SetPageType(level == 0 ? kPageLeaf : kPageInternal);
  return page;
}

void TIndexBuilder::HandUp(std::int32_t level, TPage*& page) {
  AddAt(level + 1, page->KeyAt(1), page->TotalCount(), page->PageOffset);
  file_.ReleasePage(page);
  page = nullptr;
}

void TIndexBuilder::AddAt(std::int32_t level, const std::uint8_t* key, std::int32_t count, std::int32_t pointer) {
  if (level >= kMaxTreeDepth) Corrupt();
  if (level >= depth_) depth_ = level + 1;
  TLevel& at = levels_[level];
  if (!at.Current) at.Current = Start(level);
  if (at.Current->AppendEntry(key, count, pointer)) return;
  TPage* next = Start(level);
  at.Current->SetNext(next->PageOffset);
  next->SetPrior(at.Current->PageOffset);
  // The page before the full one is final: only the last page of a level may still
  // give entries to its successor.
  if (at.Prior) HandUp(level, at.Prior);
  at.Prior = at.Current;
  at.Current = next;
  if (!next->AppendEntry(key, count, pointer)) Corrupt();
}

void TIndexBuilder::Add(const std::uint8_t* key, std::int32_t recordNumber) {
  if (!open_) Corrupt();
  AddAt(0, key, 0, recordNumber);
}

void TIndexBuilder::Finish() {
  if (!open_) Corrupt();
  for (std::int32_t level = 0; level < depth_; ++level) {
    TLevel& at = levels_[level];
    if (!at.Current) Corrupt();
    if (!at.Prior) {
      // The one page of the top level is the root.
      TPage* root = at.Current;
      root->SetPageType(root->IsLeaf() ? kPageRootLeaf : kPageRoot);
      file_.SetRootPage(cursor_.CurrentIndex(), root->PageOffset);
      file_.ReleasePage(root);
      at.Current = nullptr;
      break;
    }
    TPage* last = at.Current;
    if (!last->IsCompressedLeaf() && last->EntryCount() < last->Capacity() / 2) last->ShareWithLeft(at.Prior);
    HandUp(level, at.Prior);
    HandUp(level, at.Current);
  }
  open_ = false;
  file_.EndKeyOperation();
}

void TIndexBuilder::ReleaseAll() {
  for (std::int32_t level = 0; level < depth_; ++level) {
    file_.ReleasePage(levels_[level].Prior);
    file_.ReleasePage(levels_[level].Current);
    levels_[level] = TLevel();
  }
}

void TIndexBuilder::Abandon() {
  if (!open_) return;
  open_ = false;
  ReleaseAll();
  struct TCloseOperation {
    TIndexFile& file;
    ~TCloseOperation() { file.AbandonKeyOperation(); }
  } close{file_};
  for (const std::int32_t offset : pages_) {
    TPage* page = nullptr;
    if (!file_.GetPage(cursor_, offset, page, true) || !page) Corrupt();
    file_.FreePage(cursor_, page);
    file_.ReleasePage(page);
  }
  pages_.clear();
}

}  // namespace vellum
