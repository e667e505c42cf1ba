// The object list: a doubly linked ring closed by a sentinel entry, in
// insertion order. Entries own their objects; an entry that is removed keeps
// its `next`, so an enumerator standing on it can still move on.
#pragma once

#include <memory>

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
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    inList = false;
    value.reset();
  }

  std::shared_ptr<T> value;          // empty once removed
  std::shared_ptr<ListLink> next;    // kept after removal
  ListLink* previous = nullptr;      // only meaningful while in a list
  bool inList = false;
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

  bool empty() const { return sentinel_->next == sentinel_; }

 private:
  std::shared_ptr<ListLink<T>> sentinel_;
};

}  // namespace bf
