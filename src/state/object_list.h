// The object list: a doubly linked ring closed by a sentinel entry, in
// insertion order. Entries own their objects; an entry that is removed keeps
// its `next`, so an enumerator standing on it can still move on.
#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace bf {

template <class T>
class ObjectList;

// One entry of an ObjectList.
template <class T>
class ListLink {
 public:
  // Joins the neighbours to each other and lets go of the object. Does nothing
  // for an entry that is no longer in a list.
  void remove() {
    if (!inList) return;
    // The list's hold on this entry, and the object: let go when this call
    // ends, or when the list's update pass ends if one is running.
    std::shared_ptr<ListLink> self = std::move(previous->next);
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    inList = false;
    std::shared_ptr<T> object = std::move(value);
    if (list->passes_ > 0) list->parked_.push_back({std::move(self), std::move(object)});
  }

  std::shared_ptr<T> value;          // empty once removed
  std::shared_ptr<ListLink> next;    // kept after removal
  ListLink* previous = nullptr;      // only meaningful while in a list
  bool inList = false;
  ObjectList<T>* list = nullptr;     // only meaningful while in a list
};

// Walks a list from its first entry; moves on before handing out an object.
template <class T>
class ListEnumerator {
 public:
  ListEnumerator(std::shared_ptr<ListLink<T>> first, const ListLink<T>* sentinel)
      : entry_(std::move(first)), sentinel_(sentinel) {}
  bool hasNext() const { return entry_.get() != sentinel_; }
  // The object of the entry it stands on (empty if that entry was removed).
  std::shared_ptr<T> nextObject() {
    std::shared_ptr<T> object = entry_->value;
    entry_ = entry_->next;
    return object;
  }

 private:
  std::shared_ptr<ListLink<T>> entry_;
  const ListLink<T>* sentinel_;
};

template <class T>
class ObjectList {
 public:
  ObjectList() : sentinel_(std::make_shared<ListLink<T>>()) {
    sentinel_->next = sentinel_;
    sentinel_->previous = sentinel_.get();
  }
  ~ObjectList() {
    clear();
    // The empty ring points at itself; break that last cycle.
    sentinel_->next.reset();
  }
  ObjectList(const ObjectList&) = delete;
  ObjectList& operator=(const ObjectList&) = delete;

  // A new entry holding value, between the last entry and the sentinel.
  std::shared_ptr<ListLink<T>> addLast(std::shared_ptr<T> value) {
    auto link = std::make_shared<ListLink<T>>();
    link->value = std::move(value);
    ListLink<T>* last = sentinel_->previous;
    link->next = sentinel_;
    link->previous = last;
    link->inList = true;
    link->list = this;
    sentinel_->previous = link.get();
    last->next = link;
    return link;
  }

  // Removes the first entry, one at a time, until the list is empty.
  void clear() {
    while (sentinel_->next != sentinel_) {
      // Hold the entry while it unlinks itself.
      std::shared_ptr<ListLink<T>> first = sentinel_->next;
      first->remove();
    }
  }

  ListEnumerator<T> enumerator() const {
    return ListEnumerator<T>(sentinel_->next, sentinel_.get());
  }

  // Calls visit(object) for every object, first to last, visiting the same
  // objects an enumerator would. Without taking a reference per step: while
  // the pass runs, whatever is removed from this list (the object being
  // visited, the entry the pass moves on to, or all of them by clear()) is
  // parked here, and let go in the order removed when the pass ends.
  template <class Visit>
  void forEach(Visit&& visit) {
    Pass pass(*this);
    const ListLink<T>* sentinel = sentinel_.get();
    for (ListLink<T>* entry = sentinel_->next.get(); entry != sentinel;) {
      T* object = entry->value.get();
      entry = entry->next.get();
      if (object) visit(*object);
    }
  }

  // Calls visit(object) for every object, first to last, for reading only:
  // nothing holds the entries meanwhile, so the visit must neither add to
  // nor remove from the list (the state hash walks every list each frame).
  template <class Visit>
  void read(Visit&& visit) const {
    const ListLink<T>* sentinel = sentinel_.get();
    for (const ListLink<T>* entry = sentinel_->next.get(); entry != sentinel; entry = entry->next.get())
      if (const T* object = entry->value.get()) visit(*object);
  }
  bool empty() const { return sentinel_->next == sentinel_; }

 private:
  friend class ListLink<T>;

  // Counts a running pass; the last one to end lets the parked removals go.
  class Pass {
   public:
    explicit Pass(ObjectList& list) : list_(list) { ++list_.passes_; }
    ~Pass() {
      if (--list_.passes_ > 0) return;
      // Take them out first: a destructor may remove more from this list.
      auto parked = std::move(list_.parked_);
      list_.parked_.clear();
      for (auto& [entry, object] : parked) {
        object.reset();
        entry.reset();
      }
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

   private:
    ObjectList& list_;
  };

  std::shared_ptr<ListLink<T>> sentinel_;
  int passes_ = 0;
  std::vector<std::pair<std::shared_ptr<ListLink<T>>, std::shared_ptr<T>>> parked_;
};

}  // namespace bf
