// Object lists: what an update pass visits when entities remove themselves,
// are appended or are cleared while the pass runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "state/family_bases.h"

namespace bf {
namespace {

// A test entity that logs its updates and runs a scripted action in one of them.
class Probe : public CapsuleBase {
 public:
  Probe(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
  void update() override {
    log.push_back(name);
    if (action) {
      auto once = std::move(action);
      action = nullptr;
      once(*this);
    }
    // Still usable after removing itself.
    log.back() += alive ? "" : "!";
  }
  std::string name;
  std::vector<std::string>& log;
  std::function<void(Probe&)> action;
  bool alive = true;
};

std::shared_ptr<Probe> add(ObjectList<CapsuleBase>& list, const std::string& name,
                           std::vector<std::string>& log) {
  auto probe = std::make_shared<Probe>(name, log);
  probe->addTo(list);
  return probe;
}

struct PassCase {
  const char* name;
  int actor;  // which of a, b, c acts in the first pass
  std::function<void(Probe& self, ObjectList<CapsuleBase>& list, std::vector<std::string>& log)>
      act;
  std::vector<std::string> firstPass, secondPass;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

class PassTest : public ::testing::TestWithParam<PassCase> {};

TEST_P(PassTest, VisitsWhatTheListHoldsWhenTheEnumeratorGetsThere) {
  const PassCase& c = GetParam();
  ObjectList<CapsuleBase> list;
  std::vector<std::string> log;
  {
    // Only the list holds the entities once this block ends.
    std::shared_ptr<Probe> all[] = {add(list, "a", log), add(list, "b", log), add(list, "c", log)};
    all[c.actor]->action = [&](Probe& self) { c.act(self, list, log); };
  }

  CapsuleBase::updateAll(list);
  EXPECT_EQ(log, c.firstPass);
  log.clear();
  CapsuleBase::updateAll(list);
  EXPECT_EQ(log, c.secondPass);
}

// Removes the entity from its list inside its own update; it must outlive the call.
void removeSelf(Probe& self, ObjectList<CapsuleBase>&, std::vector<std::string>&) {
  self.remove();
  EXPECT_FALSE(self.weak_from_this().expired());
  self.alive = false;
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, PassTest,
    ::testing::Values(
        PassCase{"middleRemovesItself", 1,
                 removeSelf,
                 {"a", "b!", "c"}, {"a", "c"}},
        PassCase{"lastRemovesItself", 2,
                 removeSelf,
                 {"a", "b", "c!"}, {"a", "b"}},
        PassCase{"appendWhileFirstRuns", 0,
                 [](Probe&, auto& list, auto& log) { add(list, "d", log); },
                 {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
        PassCase{"appendWhileLastRuns", 2,
                 [](Probe&, auto& list, auto& log) { add(list, "d", log); },
                 {"a", "b", "c"}, {"a", "b", "c", "d"}},
        PassCase{"firstRemovesTheNext", 0,
                 [](Probe& self, auto&, auto&) {
                   // The enumerator already stands on b's entry: it yields nothing.
                   self.link->next->remove();
                 },
                 {"a", "c"}, {"a", "c"}},
        PassCase{"secondClearsTheList", 1,
                 [](Probe&, auto& list, auto&) { list.clear(); },
                 {"a", "b"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectListTest, EmptyListsAndRepeatedRemovalDoNothing) {
  ObjectList<CapsuleBase> list;
  std::vector<std::string> log;
  CapsuleBase::updateAll(list);
  list.clear();
  EXPECT_TRUE(list.empty());

  auto a = add(list, "a", log);
  auto b = add(list, "b", log);
  a->remove();
  a->remove();  // no longer in the list: nothing happens
  EXPECT_EQ(a->link->value, nullptr);
  CapsuleBase::updateAll(list);
  EXPECT_EQ(log, std::vector<std::string>{"b"});
}

TEST(ObjectListTest, EntriesOwnTheirObjectsUntilRemovedOrCleared) {
  ObjectList<CapsuleBase> list;
  std::vector<std::string> log;
  std::weak_ptr<Probe> first = add(list, "a", log);
  std::weak_ptr<Probe> second = add(list, "b", log);
  EXPECT_FALSE(first.expired());
  first.lock()->remove();
  EXPECT_TRUE(first.expired());
  list.clear();
  EXPECT_TRUE(second.expired());
  EXPECT_TRUE(list.empty());
}

TEST(ObjectListTest, WhatAPassRemovesLivesUntilThePassEndsAndNoLonger) {
  ObjectList<CapsuleBase> list;
  std::vector<std::string> log;
  auto a = add(list, "a", log);
  std::weak_ptr<Probe> b = add(list, "b", log), c = add(list, "c", log);
  std::weak_ptr<ListLink<CapsuleBase>> bEntry = b.lock()->link;
  a->action = [&](Probe&) {
    b.lock()->remove();  // the entry the pass moves on to
    list.clear();        // and every other one, a's own included
    EXPECT_FALSE(b.expired() || c.expired() || bEntry.expired());
  };
  CapsuleBase::updateAll(list);
  EXPECT_EQ(log, std::vector<std::string>{"a"});
  // (c's entry lives on as the kept `next` of a's, like any removed entry's.)
  EXPECT_TRUE(b.expired() && c.expired() && bEntry.expired());
  EXPECT_EQ(a->link->value, nullptr);

  // A removal outside a pass lets go at once, as before.
  std::weak_ptr<Probe> d = add(list, "d", log);
  d.lock()->remove();
  EXPECT_TRUE(d.expired());
}

}  // namespace
}  // namespace bf
