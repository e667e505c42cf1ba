// Work done ahead on a thread: each result handed out once, to the path it
// was made for; a path the thread has not reached is left to the caller.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "platform/ahead.h"

namespace bf {
namespace {

TEST(AheadTest, HandsEachResultOutOnceAndOnlyForItsPath) {
  std::promise<void> allMade;
  Ahead<std::string> ahead;
  ahead.start({"a", "b", "c"}, [&](const std::string& path) {
    if (path == "c") allMade.set_value();
    return path + "!";
  });
  allMade.get_future().wait();
  EXPECT_EQ(ahead.take("c").value_or("none"), "c!");  // waits while it is being made
  EXPECT_EQ(ahead.take("b").value_or("none"), "b!");
  EXPECT_FALSE(ahead.take("b").has_value());            // once only
  EXPECT_FALSE(ahead.take("d").has_value());            // not on the list
  ahead.stop();
  EXPECT_FALSE(ahead.take("a").has_value());            // freed by stop
}

TEST(AheadTest, APathNotStartedYetIsLeftToTheCallerAndSkipped) {
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex made;
  std::set<std::string> makes;
  Ahead<int> ahead;
  ahead.start({"slow", "later"}, [&](const std::string& path) {
    if (path == "slow") {
      started.set_value();
      released.wait();
    }
    std::lock_guard<std::mutex> lock(made);
    makes.insert(path);
    return int(path.size());
  });
  started.get_future().wait();
  // "later" waits behind "slow": the caller gets nothing and does it itself.
  EXPECT_FALSE(ahead.take("later").has_value());
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
  });
  EXPECT_EQ(ahead.take("slow").value_or(-1), 4);  // waits for the thread to finish it
  later.join();
  ahead.stop();
  EXPECT_EQ(makes, (std::set<std::string>{"slow"}));
}

}  // namespace
}  // namespace bf
