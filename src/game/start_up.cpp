#include "game/start_up.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "entities/ball.h"
#include "entities/comfort_drawing.h"
#include "game/player_hooks.h"
#include "levels/level_loading.h"
#include "platform/outside_text.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/sound.h"
#include "state/game_state.h"
#include "support/delta_clock.h"

namespace bf {
namespace {

// Masked and mipmapped, without filtering: the paddles and the ball.
constexpr int kMipmappedFlags = 5;

struct Picture {
  int32_t GameState::*handle;
  const char* path;
  int flags;
};

constexpr int D = kImageDefaultFlags;
const std::array<Picture, 25> kPictures = {{
    {&GameState::backgroundImage, "gfx/background/1.png", D},
    {&GameState::paddleImage, "gfx/special/paddle.png", kMipmappedFlags},
    {&GameState::rpaddleImage, "gfx/special/rpaddle.png", kMipmappedFlags},
    {&GameState::ballImage, "gfx/special/ball.png", kMipmappedFlags},
    {&GameState::unbreakableImage, "gfx/special/unbreakable.png", D},
    {&GameState::animBrickImage, "gfx/special/anim_brick.png", D},
    {&GameState::circleImage, "gfx/special/circle.png", D},
    {&GameState::greenBallImage, "gfx/powerups/green_ball.png", D},
    {&GameState::expBallImage, "gfx/powerups/exp_ball.png", D},
    {&GameState::invisibleImage, "gfx/powerups/invisible.png", D},
    {&GameState::slowBallImage, "gfx/powerups/slow_ball.png", D},
    {&GameState::fastBallImage, "gfx/powerups/fast_ball.png", D},
    {&GameState::extraLifeImage, "gfx/powerups/extra_life.png", D},
    {&GameState::fallDownImage, "gfx/powerups/fall_down.png", D},
    {&GameState::magnetImage, "gfx/powerups/magnet.png", D},
    {&GameState::growPadImage, "gfx/powerups/grow_pad.png", D},
    {&GameState::shrinkPadImage, "gfx/powerups/shrink_pad.png", D},
    {&GameState::rotatingImage, "gfx/powerups/rotating.png", D},
    {&GameState::multiBallImage, "gfx/powerups/multi_ball.png", D},
    {&GameState::deathImage, "gfx/powerups/death.png", D},
    {&GameState::scoreUpImage, "gfx/powerups/score_up.png", D},
    {&GameState::randomImage, "gfx/powerups/random.png", D},
    {&GameState::eightBallImage, "gfx/powerups/8ball.png", D},
    {&GameState::mblurImage, "gfx/powerups/mblur.png", D},
    {&GameState::warpLevelImage, "gfx/powerups/warp_level.png", D},
}};

const std::array<const char*, 3> kSongs = {
    "music/QT_WIRE.XM", "music/QT_XEWAY.IT", "music/zr_earth.xm"};

// A game's seed when none was given: one that differs at every launch in a
// window, the clock reading in headless runs (the clock counts from the
// program's start, so in a window its reading is nearly the same every time).
// A journal records both answers like every other reading.
int64_t newGameSeed() { return outsideFact(kFactFreshSeed, milliseconds()); }

// Seeds the game's generator, and asks whether the game is a fair one.
void seedGame(GameState& g, int64_t seed) {
  g.seed = seed;
  seedRandom(g.seed);
  g.fairGame = outsideFact(kFactFairGame, 0) != 0 ? 1 : 0;
}

// A brick look number 1..9 that differs from every earlier one.
int drawDistinctLook(std::initializer_list<int> taken) {
  for (;;) {
    const int number = randomInt(1, 9);
    bool clash = false;
    for (int other : taken) clash = clash || number == other;
    if (!clash) return number;
  }
}

}  // namespace

bool startNewGame() {
  // What the start-up loaded stays; everything else starts afresh.
  std::array<int32_t, kPictures.size()> pictures{};
  for (size_t i = 0; i < kPictures.size(); ++i) pictures[i] = game().*kPictures[i].handle;
  const GameState& old = game();
  const int32_t samples[4] = {old.popSample, old.explosionSample, old.brokenSample, old.powerSample};

  resetGame();
  GameState& g = game();
  for (size_t i = 0; i < kPictures.size(); ++i) g.*kPictures[i].handle = pictures[i];
  g.popSample = samples[0];
  g.explosionSample = samples[1];
  g.brokenSample = samples[2];
  g.powerSample = samples[3];
  g.ballEffectStopwatch = Stopwatch::create(0, 1, 1, 1.0f);
  g.rotatingStopwatch = Stopwatch::create(0, 1, 1, 1.0f);
  g.deathStopwatch = Stopwatch::create(0, 1, 1, 1.0f);
  g.warpStopwatch = Stopwatch::create(0, 1, 1, 1.0f);
  g.lives = 3;

  playerHooks().newGame();
  seedGame(g, newGameSeed());
  return beginLevel();
}

void reportMissingPicture(const std::string& path) {
  std::fprintf(stderr, "brickfall: cannot load picture %s\n", shownText(path, kPathShownMax).c_str());
}

bool startGameAfresh() {
  resetGame();
  playerHooks().startsAfresh();
  playerHooks().newGame();
  return startUp(std::nullopt, true) == 0 && beginLevel();
}

int startUp(std::optional<int64_t> seed, bool screenOpen) {
  GameState& g = game();
  if (!screenOpen && !openScreen(640, 480, 32, 60, 0)) {
    std::fprintf(stderr, "brickfall: no display could be opened\n");
    return 1;
  }
  setAutoMidHandle(1);
  hideMouse();
  setMaskColor(255, 0, 255);
  seedGame(g, seed ? *seed : newGameSeed());
  // A new run's first frame shows its scene at once, whatever was drawn before.
  forgetShownScene();
  if (!screenOpen) {
    FSOUND_Init(44000, 256, 0);
    onExit(FSOUND_Close);
  }

  g.brickGrid = {};
  g.patternGrid = {};
  g.motifGrid = {};
  g.brickAngle = {};
  g.particleList.clear();
  g.capsuleList.clear();
  g.ballList.clear();
  g.trailList.clear();
  g.ballEffectStopwatch = Stopwatch::create(0, 1, 1, 1.0f);
  g.rotatingStopwatch = Stopwatch::create(0, 1, 1, 1.0f);
  g.deathStopwatch = Stopwatch::create(0, 1, 1, 1.0f);
  g.warpStopwatch = Stopwatch::create(0, 1, 1, 1.0f);

  // The game cannot be drawn without its pictures: stop at the first missing one.
  for (const Picture& picture : kPictures) {
    g.*picture.handle = loadImage(picture.path, picture.flags);
    if (g.*picture.handle == 0) {
      reportMissingPicture(picture.path);
      return 1;
    }
  }

  // A missing sample just stays silent.
  g.popSample = FSOUND_Sample_Load(-1, "sound/pop.ogg", 0, 0, 0);
  g.explosionSample = FSOUND_Sample_Load(-1, "sound/explosion.ogg", 0, 0, 0);
  g.brokenSample = FSOUND_Sample_Load(-1, "sound/broken.ogg", 0, 0, 0);
  g.powerSample = FSOUND_Sample_Load(-1, "sound/pw.ogg", 0, 0, 0);

  g.lives = 3;
  return 0;
}

bool beginLevel() {
  GameState& g = game();
  // Every draw of the level's start, in a fair game, from the level's own generator.
  const LevelDraws draws(g.fairGame == 1, g.seed, g.level + 1);
  g.musicChoice = randomInt(1, 3);
  g.song = FMUSIC_LoadSong(kSongs[size_t(g.musicChoice - 1)]);
  FMUSIC_PlaySong(g.song);
  FMUSIC_SetLooping(g.song, 1);

  g.paddleScale = 1.3f;
  Ball::create(320.0f, 462.0f, 1, 45);
  g.ballSpeedFactor = 1.0f;
  g.bgRed = randomInt(0, 150);
  g.bgGreen = randomInt(0, 150);
  g.bgBlue = randomInt(0, 150);
  g.level += 1;
  g.pulseLastMs = milliseconds();
  g.force = 9.0f;
  g.sceneAlpha = 1.0f;

  g.brickNumber1 = randomInt(1, 9);
  g.brickNumber2 = drawDistinctLook({g.brickNumber1});
  g.brickNumber3 = drawDistinctLook({g.brickNumber2, g.brickNumber1});
  g.brickNumber4 = drawDistinctLook({g.brickNumber3, g.brickNumber2, g.brickNumber1});

  const int numbers[4] = {g.brickNumber1, g.brickNumber2, g.brickNumber3, g.brickNumber4};
  int32_t* images[4] = {&g.brickImage1, &g.brickImage2, &g.brickImage3, &g.brickImage4};
  for (int i = 0; i < 4; ++i) {
    const std::string path = "gfx/bricks/" + std::to_string(numbers[i]) + ".png";
    *images[i] = loadImage(path);
    if (*images[i] == 0) {
      reportMissingPicture(path);
      return false;
    }
  }

  loadLevel();
  setViewport(0, 0, 640, 480);
  moveMouse(320, 240);
  DeltaClock::init(g.lastFrameMs);
  return true;
}

}  // namespace bf
