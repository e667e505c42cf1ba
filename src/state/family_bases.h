// The four entity family bases. Same shape, four distinct types with no common
// base, so that each family's update pass touches only its own list.
#pragma once

#include <memory>

#include "state/object_list.h"

namespace bf {

// The shape the four bases share; Self is the base itself (BallBase, ...).
template <class Self>
class FamilyBase : public std::enable_shared_from_this<Self> {
 public:
  virtual ~FamilyBase() = default;
  // Takes this object out of its list.
  virtual void remove() {
    if (link) link->remove();
  }
  // Appends this object to the list.
  virtual void addTo(ObjectList<Self>& list) { link = list.addLast(this->shared_from_this()); }
  // Moves, tests and draws the object; it may remove itself.
  virtual void update() = 0;

  // Runs update() on every object of the list, first to last. The pass moves
  // on before the update, and an object that removes itself (or another) stays
  // alive until the pass ends.
  static void updateAll(ObjectList<Self>& list) {
    list.forEach([](Self& object) { object.update(); });
  }

  std::shared_ptr<ListLink<Self>> link;  // this object's entry; empty until added
};

class BallBase : public FamilyBase<BallBase> {};
class CapsuleBase : public FamilyBase<CapsuleBase> {};
class ParticleBase : public FamilyBase<ParticleBase> {};
class TrailBase : public FamilyBase<TrailBase> {};

}  // namespace bf
