// The draw-call recorder behind the drawing functions: a recorder that keeps
// nothing and passes nothing on is skipped, one that passes draws on (the
// headless screenshots) or keeps them is not.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/image.h"
#include "platform/platform.h"

namespace bf {
namespace {

TEST(RecordingDisplay, DrawsReachWhatKeepsOrPassesThemOn) {
  struct Case {
    size_t limit;
    bool forwards;
  };
  for (const Case c : {Case{0, false}, Case{0, true}, Case{10, false}, Case{10, true}}) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << (c.forwards ? ", forwards" : ""));
    auto onward = std::make_shared<RecordingDisplay>();
    HeadlessServices headless = installHeadlessServices(0, c.forwards ? onward : nullptr);
    const int picture = addImage("dot", std::vector<uint8_t>{255, 255, 255, 255}, 1, 1, 0);
    ASSERT_NE(picture, 0);
    headless.display->setLimit(c.limit);
    EXPECT_EQ(headless.display->takesDraws(), c.limit != 0 || c.forwards);

    setRotation(30.0f);
    drawImage(picture, 5, 6);
    drawText("hi", 7, 8);
    flip(0);
    EXPECT_EQ(headless.display->calls().size(), c.limit != 0 ? 3u : 0u);
    ASSERT_EQ(onward->calls().size(), c.forwards ? 3u : 0u);
    if (c.forwards) {
      EXPECT_EQ(onward->calls()[0].image, picture);
      EXPECT_FLOAT_EQ(onward->calls()[0].state.rotation, 30.0f);
      EXPECT_EQ(onward->calls()[1].text, "hi");
    }
    EXPECT_EQ(headless.display->flips(), 1);

    // Keeping calls again, it takes them again.
    headless.display->setLimit(5);
    drawImage(picture, 5, 6);
    EXPECT_EQ(headless.display->calls().size(), 1u + (c.limit != 0 ? 3u : 0u));
  }
}

}  // namespace
}  // namespace bf
