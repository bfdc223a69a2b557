/*
 * Hands out page buffers last in, first out: Pop clears a pooled page or allocates one when none
 * is free, and Push unlinks the page and nulls the caller's pointer, so that the pool becomes its
 * owner.
 */
#include "engine/page_stack.h"

#include "engine/page.h"

namespace vellum {

TPageStack::TPageStack(TIndexFile* indexFile) : indexFile_(indexFile) { free_.SetCapacity(kInitialCapacity); }

TPageStack::~TPageStack() {
  for (std::int32_t i = 0; i < free_.Count; ++i) delete free_.At<TPage>(i);
  free_.Clear();
}

TPage* TPageStack::Pop() {
  if (free_.Count == 0) return new TPage(indexFile_);
  TPage* page = free_.At<TPage>(free_.Count - 1);
  free_.Delete(free_.Count - 1);
  page->Clear();
  page->ClearUse();
  return page;
}

void TPageStack::Push(TPage*& page) {
  if (!page) return;
  page->Older = nullptr;
  page->Newer = nullptr;
  page->ClearUse();
  free_.Add(page);
  page = nullptr;
}

}  // namespace vellum
