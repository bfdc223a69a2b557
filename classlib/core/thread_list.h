#pragma once
// A list guarded by its own critical section: LockList gives the list to one thread at
// a time (the same thread may lock it again); Add, Remove and Clear lock it themselves.
#include "classlib/core/list.h"
#include "platform/critical_section.h"

namespace classlib {

enum TDuplicates { dupIgnore, dupAccept, dupError };

template <class T>
class TThreadList {
 public:
  TThreadList() = default;
  TThreadList(const TThreadList&) = delete;
  TThreadList& operator=(const TThreadList&) = delete;

  // The list, locked until the matching UnlockList.
  TList<T>& LockList() {
    lock_.Enter();
    return list_;
  }
  void UnlockList() { lock_.Leave(); }

  // Under the lock. An item already in the list is left alone (dupIgnore, the
  // default), added again (dupAccept) or refused with EListError (dupError).
  void Add(const T& item) {
    platform::TCriticalSectionGuard guard(lock_);
    if (duplicates_ != dupAccept && list_.IndexOf(item) >= 0) {
      if (duplicates_ == dupError) throw EListError("List does not allow duplicates");
      return;
    }
    list_.Add(item);
  }
  void Remove(const T& item) {
    platform::TCriticalSectionGuard guard(lock_);
    list_.Remove(item);
  }
  void Clear() {
    platform::TCriticalSectionGuard guard(lock_);
    list_.Clear();
  }

  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }

 private:
  platform::TCriticalSection lock_;
  TList<T> list_;
  TDuplicates duplicates_ = dupIgnore;
};

}  // namespace classlib
