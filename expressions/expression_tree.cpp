#include "expressions/expression_tree.h"

#include <vector>

#include "expressions/exp_token_stack.h"

namespace vellum {
namespace {

// A stack that keeps its first entries inline, so that walking an ordinary tree takes
// no heap memory; deeper trees spill into a vector.
template <class T, std::size_t N = 32>
class TWalkStack {
 public:
  void Push(const T& item) {
    if (count_ < N) {
      inline_[count_] = item;
    } else {
      spill_.push_back(item);
    }
    ++count_;
  }
  T& Top() { return count_ <= N ? inline_[count_ - 1] : spill_.back(); }
  void Pop() {
    if (count_ > N) spill_.pop_back();
    --count_;
  }
  bool Empty() const { return count_ == 0; }

 private:
  T inline_[N];
  std::vector<T> spill_;
  std::size_t count_ = 0;
};

TExpToken* const& Child(const TExpToken* node, int which) {
  return which == 0 ? node->Left : which == 1 ? node->Right : node->Third;
}

TExpToken*& Child(TExpToken* node, int which) {
  return which == 0 ? node->Left : which == 1 ? node->Right : node->Third;
}

// A pool node with the source's fields and no children; linked where it belongs
// before anything else can raise, so that a raise frees it with the partial copy.
TExpToken* CloneNode(const TExpToken* source, TExpToken* parentCopy) {
  TExpToken* node = GetExpToken();
  node->Assign(*source);
  node->Left = nullptr;
  node->Right = nullptr;
  node->Third = nullptr;
  node->Parent = source->Parent ? parentCopy : nullptr;
  return node;
}

}  // namespace

TExpToken* CopyExpressionTree(const TExpToken* node) {
  if (!node) return nullptr;
  TExpToken* rootCopy = GetExpToken();
  TExpTreeHolder root(rootCopy);
  rootCopy->Assign(*node);
  rootCopy->Left = nullptr;
  rootCopy->Right = nullptr;
  rootCopy->Third = nullptr;
  rootCopy->Parent = nullptr;

  struct Frame {
    const TExpToken* source;
    TExpToken* copy;
    int next;
  };
  TWalkStack<Frame> stack;
  stack.Push({node, rootCopy, 0});
  while (!stack.Empty()) {
    Frame& frame = stack.Top();
    if (frame.next == 3) {
      stack.Pop();
      continue;
    }
    int which = frame.next++;
    const TExpToken* child = Child(frame.source, which);
    if (!child) continue;
    TExpToken* copy = frame.copy;
    TExpToken* childCopy = CloneNode(child, copy);
    Child(copy, which) = childCopy;
    stack.Push({child, childCopy, 0});
  }
  return root.Release();
}

bool SameExpressionTree(const TExpToken* a, const TExpToken* b) {
  struct Pair {
    const TExpToken* a;
    const TExpToken* b;
  };
  TWalkStack<Pair> stack;
  stack.Push({a, b});
  while (!stack.Empty()) {
    Pair pair = stack.Top();
    stack.Pop();
    if (!pair.a && !pair.b) continue;
    if (!pair.a || !pair.b) return false;
    if (!SameExpToken(*pair.a, *pair.b)) return false;
    stack.Push({pair.a->Third, pair.b->Third});
    stack.Push({pair.a->Right, pair.b->Right});
    stack.Push({pair.a->Left, pair.b->Left});
  }
  return true;
}

void FreeExpressionTree(TExpToken*& node) {
  if (!node) return;
  // The nodes' own Parent fields chain the nodes still to be freed, so freeing needs
  // no memory of its own.
  TExpToken* pending = node;
  node = nullptr;
  pending->Parent = nullptr;
  while (pending) {
    TExpToken* current = pending;
    pending = current->Parent;
    for (int which = 2; which >= 0; --which) {
      TExpToken*& child = Child(current, which);
      if (child) {
        child->Parent = pending;
        pending = child;
        child = nullptr;
      }
    }
    current->Parent = nullptr;
    PutExpToken(current);
  }
}

}  // namespace vellum
