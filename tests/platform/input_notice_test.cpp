// The display hears when the game reads input that is new (the pointer moved,
// a button or key went down): a window shows that frame without waiting for
// the display refresh, so it must hear of every change and of nothing else.
#include <gtest/gtest.h>

#include <memory>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace bf {
namespace {

class NoticingDisplay : public RecordingDisplay {
 public:
  void inputChanged() override { ++notices; }
  int notices = 0;
};

TEST(InputNotice, TheDisplayHearsOfEveryNewReadingAndOfNothingElse) {
  auto display = std::make_shared<NoticingDisplay>();
  auto input = std::make_shared<ScriptedInput>();
  installServices(Services{display, input, nullptr, nullptr});
  input->setPointer(100, 200);
  struct Step {
    const char* what;
    int (*read)();
    int notices;  // after the step
  };
  const Step steps[] = {
      {"the first reading of x", [] { return mouseX(); }, 1},
      {"x read again, unmoved", [] { return mouseX(); }, 1},
      {"the first reading of y", [] { return mouseY(); }, 2},
      {"y read again, unmoved", [] { return mouseY(); }, 2},
      {"no key pressed", [] { return keyHit(kKeyEscape); }, 2},
      {"no click", [] { return mouseHit(1); }, 2},
      {"a button held is not news", [] { return mouseDown(1); }, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.read();
    EXPECT_EQ(display->notices, step.notices);
  }

  input->setPointer(130, 200);  // moved sideways only
  EXPECT_EQ(mouseY(), 200);
  EXPECT_EQ(display->notices, 2);
  EXPECT_EQ(mouseX(), 130);
  EXPECT_EQ(display->notices, 3);
  EXPECT_EQ(mouseX(), 130);
  EXPECT_EQ(display->notices, 3);

  input->pressKey(kKeyEscape);
  EXPECT_EQ(keyHit(kKeyEscape), 1);
  EXPECT_EQ(display->notices, 4);
  input->click(1);
  EXPECT_EQ(mouseHit(1), 1);
  EXPECT_EQ(display->notices, 5);

  // A new input starts from nothing read: its first reading is news.
  auto fresh = std::make_shared<ScriptedInput>();
  installServices(Services{display, fresh, nullptr, nullptr});
  fresh->setPointer(130, 200);
  mouseX();
  EXPECT_EQ(display->notices, 6);
}

}  // namespace
}  // namespace bf
