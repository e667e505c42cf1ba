// The comfort options change the picture only: the capsules' marks (in play
// and on the help page), the high-contrast HUD, the gentle scene with reduce
// flashing; and with each of them on, the binary plays, journals, dumps and
// replays exactly the game it plays without.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "entities/ball.h"
#include "entities/capsule.h"
#include "entities/comfort_drawing.h"
#include "game/frame_loop.h"
#include "game/frame_steps.h"
#include "game_fixture.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "platform/utf8.h"
#include "player/help_panel.h"

namespace bf::test {
namespace {

namespace fs = std::filesystem;

constexpr int kAllKinds[] = {
    kCapsuleGreenBall, kCapsuleExpBall,   kCapsuleInvisible, kCapsuleSlowBall, kCapsuleFastBall,
    kCapsuleExtraLife, kCapsuleFallDown,  kCapsuleMagnet,    kCapsuleGrowPad,  kCapsuleShrinkPad,
    kCapsuleRotating,  kCapsuleMultiBall, kCapsuleDeath,     kCapsuleScoreUp,  kCapsuleRandom,
    kCapsuleEightBall, kCapsuleMblur,     kCapsuleWarpLevel};

ComfortOptions only(bool reduceFlashing, bool capsuleMarks, bool highContrastHud) {
  ComfortOptions options;
  options.reduceFlashing = reduceFlashing;
  options.capsuleMarks = capsuleMarks;
  options.highContrastHud = highContrastHud;
  return options;
}

std::vector<DrawCall> textsOf(const std::vector<DrawCall>& calls) {
  std::vector<DrawCall> texts;
  for (const DrawCall& c : calls)
    if (c.kind == DrawCall::Kind::Text) texts.push_back(c);
  return texts;
}

void expectSameState(const DrawState& a, const DrawState& b, const std::string& where) {
  EXPECT_EQ(a.red, b.red) << where;
  EXPECT_EQ(a.green, b.green) << where;
  EXPECT_EQ(a.blue, b.blue) << where;
  EXPECT_FLOAT_EQ(a.alpha, b.alpha) << where;
  EXPECT_EQ(a.blend, b.blend) << where;
  EXPECT_FLOAT_EQ(a.rotation, b.rotation) << where;
  EXPECT_FLOAT_EQ(a.scaleX, b.scaleX) << where;
  EXPECT_FLOAT_EQ(a.scaleY, b.scaleY) << where;
}

// The playfield with every comfort option off before and after each test.
class ComfortTest : public PlayfieldTest {
 protected:
  void SetUp() override {
    setComfortOptions({});
    PlayfieldTest::SetUp();
  }
  void TearDown() override {
    setComfortOptions({});
    forgetShownScene();
    PlayfieldTest::TearDown();
  }
};

// The settings' choices reach the drawing when the player's settings are
// applied, with what the command line turns on for the run over them.
TEST_F(ComfortTest, ApplyingThePlayersSettingsHandsTheirComfortToTheDrawing) {
  struct Case {
    ComfortOptions saved, commandLine, drawn;
  };
  const Case cases[] = {
      {only(false, false, false), only(false, false, false), only(false, false, false)},
      {only(true, false, false), only(false, false, false), only(true, false, false)},
      {only(false, true, false), only(false, false, true), only(false, true, true)},
      {only(true, true, true), only(false, false, false), only(true, true, true)},
      {only(false, false, false), only(true, true, false), only(true, true, false)},
  };
  for (const Case& c : cases) {
    extras.settings.reduceFlashing = c.saved.reduceFlashing;
    extras.settings.capsuleMarks = c.saved.capsuleMarks;
    extras.settings.highContrastHud = c.saved.highContrastHud;
    extras.comfortAlso = c.commandLine;
    extras.applyPlayerSettings();
    const ComfortOptions& drawn = comfortOptions();
    EXPECT_EQ(drawn.reduceFlashing, c.drawn.reduceFlashing);
    EXPECT_EQ(drawn.capsuleMarks, c.drawn.capsuleMarks);
    EXPECT_EQ(drawn.highContrastHud, c.drawn.highContrastHud);
  }
}

TEST(CapsuleMarks, EveryKindHasASignOfItsOwnInOneCharacter) {
  std::set<std::string> seen;
  for (int kind : kAllKinds) {
    const std::string mark = capsuleMark(kind);
    EXPECT_EQ(utf8CodePoints(mark).size(), 1u) << "kind " << kind << ": '" << mark << "'";
    EXPECT_TRUE(seen.insert(mark).second) << "kind " << kind << " shares '" << mark << "'";
  }
  EXPECT_STREQ(capsuleMark(0), "");
  EXPECT_STREQ(capsuleMark(18), "");
}

// A capsule's update draws its picture and, with marks on, its sign on a plate
// beside it (on the left near the right edge), and leaves the drawing state
// as it found it: the capsules, trails and balls after it draw as before.
TEST_F(ComfortTest, AFallingCapsuleCarriesItsMarkOnlyWithTheOption) {
  struct Case {
    bool marks;
    float x;
    float glyphDx;  // where the sign's glyph starts, from the capsule's centre
  };
  const Case cases[] = {{false, 200.0f, 0.0f}, {true, 200.0f, 24.0f}, {true, 610.0f, -32.0f}};
  for (const Case& c : cases) {
    setComfortOptions(only(false, c.marks, false));
    g.capsuleList.clear();
    auto capsule = Capsule::create(c.x, 100.0f, kCapsuleMagnet);
    capsule->fallSpeed = 0.0f;
    setBlend(kBlendAlpha);
    setColor(200, 190, 180);
    setAlpha(0.6f);
    setScale(1.0f, 1.0f);
    setRotation(0.0f);
    const DrawState before = currentDrawState();
    headless.display->clear();
    Capsule::updateAll(g.capsuleList);
    const std::string where = std::string(c.marks ? "marks at x " : "no marks at x ") + std::to_string(c.x);
    expectSameState(currentDrawState(), before, where);

    const auto calls = headless.display->calls();
    ASSERT_FALSE(calls.empty()) << where;
    EXPECT_EQ(calls[0].image, g.magnetImage) << where;
    const auto texts = textsOf(calls);
    if (!c.marks) {
      EXPECT_EQ(calls.size(), 1u) << where;
      EXPECT_TRUE(texts.empty()) << where;
      continue;
    }
    ASSERT_EQ(texts.size(), 1u) << where;
    EXPECT_EQ(texts[0].text, "M") << where;
    EXPECT_FLOAT_EQ(texts[0].x, std::floor(capsule->x + c.glyphDx)) << where;
    EXPECT_FLOAT_EQ(texts[0].y, std::floor(capsule->y - 8.0f)) << where;
    EXPECT_EQ(texts[0].state.red, 255) << where;
    EXPECT_FLOAT_EQ(texts[0].state.alpha, 0.6f) << where;
    // Its plate comes between the capsule and the sign, and stays on the screen.
    for (size_t i = 1; i + 1 < calls.size(); ++i) {
      EXPECT_EQ(calls[i].image, g.backgroundImage) << where;
      EXPECT_GT(calls[i].x, 0.0f) << where;
      EXPECT_LT(calls[i].x + 8.0f, 640.0f) << where;
    }
  }
}

// The help page shows beside each capsule's picture the sign it carries in play.
TEST_F(ComfortTest, TheCapsulesHelpPageShowsEachSignBesideItsCapsule) {
  for (bool marks : {false, true}) {
    setComfortOptions(only(false, marks, false));
    headless.display->clear();
    drawCapsuleHelp();
    const auto calls = headless.display->calls();
    int capsules = 0;
    for (int kind : kAllKinds) {
      for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].kind != DrawCall::Kind::Image || calls[i].image != capsulePicture(kind)) continue;
        ++capsules;
        // The next text is the mark with marks on, else the capsule's line.
        size_t t = i + 1;
        while (t < calls.size() && calls[t].kind != DrawCall::Kind::Text) ++t;
        ASSERT_LT(t, calls.size());
        EXPECT_EQ(calls[t].text == capsuleMark(kind), marks) << "kind " << kind << ": " << calls[t].text;
        if (marks) {
          EXPECT_FLOAT_EQ(calls[t].x, calls[i].x + 24.0f) << "kind " << kind;
        }
        // The line itself (after the sign) stays clear of the sign.
        if (marks) {
          while (++t < calls.size() && calls[t].kind != DrawCall::Kind::Text) {
          }
        }
        ASSERT_LT(t, calls.size());
        EXPECT_GE(calls[t].x, calls[i].x + (marks ? 44.0f : 28.0f)) << "kind " << kind;
      }
    }
    EXPECT_EQ(capsules, int(std::size(kAllKinds)));
  }
}

// High contrast: every HUD text at full strength on an opaque plate that holds
// its whole box, at a faded scene and a low force; the state afterwards (which
// the paddle and the capsules draw with) and the force's regrowth as without.
TEST_F(ComfortTest, TheHighContrastHudStandsOnOpaquePlatesAtAnyFade) {
  struct Run {
    std::vector<DrawCall> calls;
    DrawState after;
    float force = 0.0f;
  };
  auto hudWith = [&](bool high) {
    setComfortOptions(only(false, false, high));
    g.force = 2.5f;
    g.score = 12345;
    g.level = 12;
    setBlend(kBlendAlpha);
    setColor(255, 255, 255);
    setAlpha(0.1f);  // the scene's fade right after the fading capsule
    headless.display->clear();
    drawHud();
    return Run{headless.display->calls(), currentDrawState(), g.force};
  };
  const Run plain = hudWith(false);
  const Run high = hudWith(true);
  expectSameState(high.after, plain.after, "after the HUD");
  EXPECT_FLOAT_EQ(high.force, plain.force);

  const auto plainTexts = textsOf(plain.calls);
  const auto highTexts = textsOf(high.calls);
  ASSERT_EQ(highTexts.size(), plainTexts.size());
  for (size_t i = 0; i < highTexts.size(); ++i) {
    const DrawCall& text = highTexts[i];
    EXPECT_EQ(text.text, plainTexts[i].text);
    EXPECT_FLOAT_EQ(text.x, plainTexts[i].x);
    EXPECT_FLOAT_EQ(text.y, plainTexts[i].y);
    EXPECT_LT(plainTexts[i].state.alpha, 0.5f) << text.text;
    EXPECT_FLOAT_EQ(text.state.alpha, 1.0f) << text.text;
    EXPECT_EQ(text.state.red, 255) << text.text;
    EXPECT_GE(text.state.green, 220) << text.text;
    // An opaque plate drawn before it covers the text's whole box.
    const float width = 8.0f * float(text.text.size());
    bool covered = false;
    for (const DrawCall& c : high.calls) {
      if (c.kind == DrawCall::Kind::Text) break;
      if (c.image != g.backgroundImage || c.state.alpha < 1.0f) continue;
      const float halfW = float(imageWidth(c.image)) * c.state.scaleX / 2.0f;
      const float halfH = float(imageHeight(c.image)) * c.state.scaleY / 2.0f;
      covered = covered || (c.x - halfW <= text.x && c.x + halfW >= text.x + width &&
                            c.y - halfH <= text.y + 1.0f && c.y + halfH >= text.y + 14.0f);
    }
    EXPECT_TRUE(covered) << text.text;
  }
}

// A note with high contrast stands on an opaque plate and keeps full strength
// for most of its second; without, its plate lets the bricks through a little.
TEST_F(ComfortTest, NotesStandOnOpaquePlatesWithHighContrast) {
  for (bool high : {false, true}) {
    setComfortOptions(only(false, false, high));
    extras.note = "Music off";
    extras.noteStartMs = milliseconds() - 300;
    headless.display->clear();
    extras.drawNote();
    const auto calls = headless.display->calls();
    ASSERT_GE(calls.size(), 3u);
    const DrawCall& text = calls.back();
    ASSERT_EQ(text.text, "Music off");
    EXPECT_FLOAT_EQ(text.state.alpha, high ? 1.0f : 0.7f);
    EXPECT_FLOAT_EQ(calls[calls.size() - 2].state.alpha, high ? 1.0f : 0.7f * 0.85f);
  }
}

// With reduce flashing, a game whose fade and tint swing hard (the fading
// capsule caught again and again, a life lost, a new level's colour) is drawn
// with a fade that never drops below 0.4, moves at a bounded pace, and so
// swings at most three times a second; without, the picture follows the game.
TEST_F(ComfortTest, ReduceFlashingEasesTheWholeScreenAndLeavesTheGameAlone) {
  struct Frame {
    float alpha;
    int red;
    float delta;
  };
  auto play = [&](bool reduce) {
    setComfortOptions(only(reduce, false, false));
    forgetShownScene();
    g.brickGrid = {};
    g.brickGrid[3][4] = 1;
    g.lives = 3;
    g.ballList.clear();
    g.ballCount = 0;
    Ball::create(320.0f, 462.0f, 1, 45);
    g.lastFrameMs = milliseconds();
    std::vector<Frame> frames;
    std::vector<float> sceneAlphas;
    for (int i = 0; i < 180; ++i) {
      // Every fifth frame the fade falls to 0.1 or comes back at once; every
      // tenth the tint goes from black to its brightest or back.
      if (i % 5 == 0) g.sceneAlpha = (i / 5) % 2 == 0 ? 0.1f : 1.0f;
      if (i % 10 == 0) g.bgRed = g.bgGreen = g.bgBlue = (i / 10) % 2 == 0 ? 150 : 0;
      headless.clock->advance(12);
      headless.display->clear();
      EXPECT_TRUE(runFrame());
      const DrawCall& backdrop = headless.display->calls().at(0);
      EXPECT_EQ(backdrop.image, g.backgroundImage);
      frames.push_back({backdrop.state.alpha, backdrop.state.red, g.frameDelta});
      sceneAlphas.push_back(g.sceneAlpha);
    }
    return std::make_pair(frames, sceneAlphas);
  };
  // Swings of at least `least` that turn back, a second at a time (60 frames).
  auto flashesPerSecond = [](const std::vector<float>& values, float least) {
    int turns = 0, direction = 0;
    float extreme = values[0];
    for (float v : values) {
      const int now = v > extreme ? 1 : v < extreme ? -1 : 0;
      if (now == 0) continue;
      if (now == direction || direction == 0) {
        direction = now;
        extreme = v;
      } else if (std::fabs(v - extreme) >= least) {
        ++turns;
        direction = now;
        extreme = v;
      }
    }
    return float(turns) / 2.0f / (float(values.size()) / 60.0f);
  };
  const auto [plain, plainScene] = play(false);
  const auto [eased, easedScene] = play(true);
  EXPECT_EQ(plainScene, easedScene);  // the game's own fade is the same either way

  std::vector<float> plainAlpha, easedAlpha, plainRed, easedRed;
  for (size_t i = 0; i < plain.size(); ++i) {
    EXPECT_FLOAT_EQ(plain[i].alpha, plainScene[i]) << "frame " << i;
    plainAlpha.push_back(plain[i].alpha);
    easedAlpha.push_back(eased[i].alpha);
    plainRed.push_back(float(plain[i].red));
    easedRed.push_back(float(eased[i].red));
    EXPECT_GE(eased[i].alpha, 0.4f) << "frame " << i;
    if (i == 0) continue;
    // The fade moves at most 1.5 and the tint 300 steps a second.
    const float delta = eased[i].delta;
    EXPECT_LE(std::fabs(eased[i].alpha - eased[i - 1].alpha), 1.5f * delta + 1e-4f) << "frame " << i;
    EXPECT_LE(float(std::abs(eased[i].red - eased[i - 1].red)), 300.0f * delta + 1.0f) << "frame " << i;
  }
  EXPECT_GT(flashesPerSecond(plainAlpha, 0.2f), 4.0f);
  EXPECT_GT(flashesPerSecond(plainRed, 40.0f), 2.5f);
  EXPECT_LE(flashesPerSecond(easedAlpha, 0.2f), 3.0f);
  EXPECT_LE(flashesPerSecond(easedRed, 40.0f), 3.0f);
}

// The binary ------------------------------------------------------------------

std::string fileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

int runBinary(const std::string& args) {
  const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '") +
                              BRICKFALL_BINARY + "' --headless --data '" + BRICKFALL_DATA_DIR + "' " +
                              args + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ComfortBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("brickfall-comfort-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string path(const std::string& name) const { return "'" + (folder / name).string() + "'"; }
  fs::path folder;
};

// Seed 7's built-in player: 9,000 frames pass several levels, capsules of
// many kinds and the fading capsule caught twice. With each option on, the
// run journals the very same text (every frame's state hash among it) and
// dumps the same state, and the plain journal replays to the same end.
TEST_F(ComfortBinary, EveryOptionLeavesTheGameItsJournalAndItsDumpAlone) {
  const std::string game = "--seed 7 --autoplay --frames 9000";
  ASSERT_EQ(runBinary(game + " --record " + path("plain.rec") + " --dump-state " + path("plain.json")), 0);
  const std::string journal = fileText(folder / "plain.rec");
  const std::string dump = fileText(folder / "plain.json");
  ASSERT_NE(dump.find("\"level\""), std::string::npos);

  for (const char* option : {"reduce-flashing", "capsule-marks", "high-contrast-hud",
                             "reduce-flashing,capsule-marks,high-contrast-hud"}) {
    const std::string comfort = std::string(" --comfort ") + option;
    ASSERT_EQ(runBinary(game + comfort + " --record " + path("on.rec") + " --dump-state " + path("on.json")), 0)
        << option;
    EXPECT_EQ(fileText(folder / "on.rec"), journal) << option;
    EXPECT_EQ(fileText(folder / "on.json"), dump) << option;
    EXPECT_EQ(runBinary("--replay " + path("plain.rec") + comfort + " --dump-state " + path("replayed.json")), 0)
        << option;
    EXPECT_EQ(fileText(folder / "replayed.json"), dump) << option;
  }
}

// A screenshot with capsule marks differs from the plain one exactly beside
// each capsule on the screen (where its sign stands), and nowhere else.
TEST_F(ComfortBinary, CapsuleMarksShowBesideEachFallingCapsuleAndNowhereElse) {
  const std::string game = "--seed 7 --autoplay --frames 900 --dump-state " + path("end.json");
  ASSERT_EQ(runBinary(game + " --screenshot " + path("plain.png")), 0);
  ASSERT_EQ(runBinary(game + " --comfort capsule-marks --screenshot " + path("marks.png")), 0);
  std::vector<uint8_t> plain, marks;
  int width = 0, height = 0;
  ASSERT_TRUE(decodePng((folder / "plain.png").string(), plain, width, height));
  ASSERT_TRUE(decodePng((folder / "marks.png").string(), marks, width, height));
  ASSERT_EQ(plain.size(), marks.size());

  // The capsules where the run ended, as its dump holds them.
  const std::string dump = fileText(folder / "end.json");
  const std::regex capsule(R"(\{"y":([-0-9.e]+),"x":([-0-9.e]+),[^}]*"kind":(\d+))");
  struct Box {
    int left, top, right, bottom;
  };
  std::vector<Box> signs;
  for (auto it = std::sregex_iterator(dump.begin(), dump.end(), capsule); it != std::sregex_iterator(); ++it) {
    const float y = std::stof((*it)[1].str()), x = std::stof((*it)[2].str());
    const int glyph = int(std::floor(x + 24.0f)) + 10 > 640 ? int(std::floor(x - 32.0f)) : int(std::floor(x + 24.0f));
    signs.push_back({glyph - 2, int(std::floor(y - 8.0f)) + 1, glyph + 10, int(std::floor(y - 8.0f)) + 15});
  }
  ASSERT_FALSE(signs.empty()) << "no capsule falls at the end of this run";

  std::vector<int> changedInSign(signs.size(), 0);
  int changedElsewhere = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
      if (std::equal(plain.begin() + long(at), plain.begin() + long(at) + 3, marks.begin() + long(at))) continue;
      bool inSign = false;
      for (size_t s = 0; s < signs.size(); ++s) {
        if (x >= signs[s].left && x < signs[s].right && y >= signs[s].top && y < signs[s].bottom) {
          ++changedInSign[s];
          inSign = true;
        }
      }
      changedElsewhere += inSign ? 0 : 1;
    }
  }
  EXPECT_EQ(changedElsewhere, 0);
  // The plate and its glyph: most of the sign's 12 x 14 pixels.
  for (size_t s = 0; s < signs.size(); ++s) EXPECT_GT(changedInSign[s], 100) << "capsule " << s;
}

}  // namespace
}  // namespace bf::test
