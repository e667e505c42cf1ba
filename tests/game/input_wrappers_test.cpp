// The inputs that wrap another (recording, replaying, the demo, the built-in
// player) pass menu mode and the last key's name on to the person's input, and
// a recording keeps neither in its journal.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/autoplay.h"
#include "platform/demo.h"
#include "platform/headless/headless.h"
#include "platform/journal/journal_services.h"
#include "platform/platform.h"

namespace bf::test {
namespace {

TEST(InputWrappers, MenuModeAndTheLastKeyNameReachThePersonsInput) {
  auto writer = std::make_shared<JournalWriter>();
  writer->openInMemory(1, JournalPlayerKind::Unknown, {});
  auto player = std::make_shared<JournalPlayer>(Journal{});
  struct Row {
    const char* what;
    std::function<std::shared_ptr<Input>(std::shared_ptr<Input>)> wrap;
  } rows[] = {
      {"recording", [&](std::shared_ptr<Input> in) { return std::make_shared<RecordingInput>(in, writer); }},
      {"replay", [&](std::shared_ptr<Input> in) { return std::make_shared<ReplayInput>(player, in); }},
      {"demo", [](std::shared_ptr<Input> in) { return std::make_shared<DemoInput>(in); }},
      {"built-in player", [](std::shared_ptr<Input> in) { return std::make_shared<AutoPlayer>(in); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto person = std::make_shared<ScriptedInput>();
    Services services;
    services.input = row.wrap(person);
    installServices(services);
    setMenuMode(true);
    EXPECT_TRUE(person->menuModeOn());
    person->pressNamedKey("Tab");
    EXPECT_EQ(takePressedKeyName(), "Tab");
    EXPECT_EQ(takePressedKeyName(), "");
    setMenuMode(false);
    EXPECT_FALSE(person->menuModeOn());
  }
  EXPECT_EQ(writer->answerCount(), 0u);
  // A replay without a window has no person to ask.
  ReplayInput alone(player, nullptr);
  alone.setMenuMode(true);
  EXPECT_EQ(alone.takePressedKeyName(), "");
  installServices(Services{});
}

}  // namespace
}  // namespace bf::test
