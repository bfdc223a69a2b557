#pragma once
// Whole-tree operations on expression trees: copy, compare and free. None of them
// recurses, so trees of any depth (long IN lists, long chains of + or AND) are safe.
#include "expressions/exp_token.h"

namespace vellum {

// nil gives nil; otherwise a copy of the whole tree from the pool. Each copied node's
// Parent is its parent in the copy (nil at the root, and nil where the source's was
// nil), never a node of the source.
TExpToken* CopyExpressionTree(const TExpToken* node);

// Both nil: true; one nil: false; else every node pair equal by SameExpToken and every
// child present on both sides or on neither.
bool SameExpressionTree(const TExpToken* a, const TExpToken* b);

// Returns every node of the tree to the pool; the variable becomes nil.
void FreeExpressionTree(TExpToken*& node);

// Holds a tree for the life of a scope and frees it unless released; the grammar and
// every builder of trees use it so that a raise frees what was built.
class TExpTreeHolder {
 public:
  TExpTreeHolder() = default;
  explicit TExpTreeHolder(TExpToken* node) : node_(node) {}
  ~TExpTreeHolder() { FreeExpressionTree(node_); }
  TExpTreeHolder(const TExpTreeHolder&) = delete;
  TExpTreeHolder& operator=(const TExpTreeHolder&) = delete;

  TExpToken* Get() const { return node_; }
  TExpToken* operator->() const { return node_; }
  TExpToken* Release() {
    TExpToken* node = node_;
    node_ = nullptr;
    return node;
  }
  void Reset(TExpToken* node = nullptr) {
    FreeExpressionTree(node_);
    node_ = node;
  }

 private:
  TExpToken* node_ = nullptr;
};

}  // namespace vellum
