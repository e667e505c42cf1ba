/*
 * Turns the current game state into one JSON object and can save it to a file, at once or when a
 * run ends. stateDumpJson reads game() and feeds a JsonWriter in a fixed order: frame count,
 * variables, grids, entity lists, stopwatches. The writer holds one flag that decides where commas
 * go, so the order of calls on it is also the syntax of the output. Apart from the frame count,
 * the walk in state_hash.cpp visits the same entries in the same order, so a change to one belongs
 * in the other as well.
 */
#include "app/state_dump.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

#include "entities/ball.h"
#include "entities/capsule.h"
#include "entities/particle.h"
#include "entities/trail.h"
#include "platform/safe_file.h"
#include "state/game_state.h"

namespace bf {
namespace {

// Writes `"key": value` pairs and arrays with commas in the right places.
class JsonWriter {
 public:
  std::string text;

  // Places the comma owed to the previous entry, then marks the writer fresh so that the value
  // after the colon gets none. Fields x = 1 and y = 2 in a new object come out as "x":1,"y":2. The
  // name is copied without escaping, so it must not hold quotes or backslashes.
  void key(const char* name) {
    separate();
    text += '"';
    text += name;
    text += "\":";
    fresh_ = true;
  }
  // The argument's type picks between this and the float overload. A type that converts equally
  // well to both, such as int64_t, makes the call ambiguous; a cast to int32_t at the call settles
  // it.
  void number(int32_t value) {
    separate();
    text += std::to_string(value);
  }
  void number(float value) {
    separate();
    // Nine significant digits bring a 32-bit real back exactly.
    char buffer[32];
    // 0.1f comes out as 0.100000001. The longest finite results, such as -1.17549435e-38, take 15
    // characters, well within the buffer.
    std::snprintf(buffer, sizeof buffer, "%.9g", double(value));
    text += buffer;
  }
  void open(char bracket) {
    separate();
    text += bracket;
    fresh_ = true;
  }
  // Places no comma, so an empty list closes as []. The closed container is itself an entry of its
  // parent, so the flag is cleared and the next sibling gets a comma.
  void close(char bracket) {
    text += bracket;
    fresh_ = false;
  }
  template <class T>
  void field(const char* name, T value) {
    key(name);
    number(value);
  }

 private:
  void separate() {
    if (!fresh_) text += ',';
    fresh_ = false;
  }
  // True while the next item needs no comma: at the start, after an opening bracket and after a
  // key. One flag is enough at any depth, because closing a container leaves its parent with at
  // least one entry.
  bool fresh_ = true;
};

// The outer array holds the grid's first index, so a reader finds a cell at [column][row]. The
// cell type picks the number overload, which lets one template serve integer and float grids.
template <class Grid>
void writeGrid(JsonWriter& json, const char* name, const Grid& grid) {
  json.key(name);
  json.open('[');
  for (const auto& column : grid) {
    json.open('[');
    for (auto cell : column) json.number(cell);
    json.close(']');
  }
  json.close(']');
}

// Each entity of the list, in list order, as an object of its fields.
template <class Concrete, class Base, class WriteFields>
void writeList(JsonWriter& json, const char* name, const ObjectList<Base>& list,
               WriteFields writeFields) {
  json.key(name);
  json.open('[');
  ListEnumerator<Base> entries = list.enumerator();
  while (entries.hasNext()) {
    // The cast gives null for an entry of another type. It is skipped before the brace opens, so
    // it leaves neither an empty object nor a stray comma.
    auto object = std::dynamic_pointer_cast<Concrete>(entries.nextObject());
    if (!object) continue;
    json.open('{');
    writeFields(*object);
    json.close('}');
  }
  json.close(']');
}

// Two tables, one per type. A float listed among the integers would still compile, but would lose
// its fraction on the way into the pair.
void writeVariables(JsonWriter& json, const GameState& g) {
  const std::pair<const char*, float> reals[] = {
      {"frameDelta", g.frameDelta},       {"sceneAlpha", g.sceneAlpha},
      {"paddleScale", g.paddleScale},     {"ballSpeedFactor", g.ballSpeedFactor},
      {"force", g.force},
  };
  for (const auto& [name, value] : reals) json.field(name, value);

  const std::pair<const char*, int32_t> ints[] = {
      {"lastFrameMs", g.lastFrameMs}, {"frameCounter", g.frameCounter},
      {"paddleX", g.paddleX}, {"score", g.score}, {"lives", g.lives}, {"level", g.level},
      {"ballCount", g.ballCount}, {"bricksLeft", g.bricksLeft},
      {"exitFrameLoop", g.exitFrameLoop}, {"levelCleared", g.levelCleared},
      {"paused", g.paused}, {"speedSteps", g.speedSteps},
      {"greenBallActive", g.greenBallActive}, {"explosiveBallActive", g.explosiveBallActive},
      {"magnetActive", g.magnetActive}, {"rotatingActive", g.rotatingActive},
      {"deathActive", g.deathActive}, {"invisibleActive", g.invisibleActive},
      {"musicChoice", g.musicChoice}, {"bgRed", g.bgRed}, {"bgGreen", g.bgGreen},
      {"bgBlue", g.bgBlue}, {"brickNumber1", g.brickNumber1},
      {"brickNumber2", g.brickNumber2}, {"brickNumber3", g.brickNumber3},
      {"brickNumber4", g.brickNumber4}, {"brickImage1", g.brickImage1},
      {"brickImage2", g.brickImage2}, {"brickImage3", g.brickImage3},
      {"brickImage4", g.brickImage4}, {"pulseLastMs", g.pulseLastMs},
      {"pulseLevel", g.pulseLevel}, {"pulseFalling", g.pulseFalling},
      {"ballCol", g.ballCol}, {"ballRow", g.ballRow}, {"lastBallX", g.lastBallX},
      {"lastBallY", g.lastBallY}, {"lastBallAngle", g.lastBallAngle},
      {"explosionOriginCol", g.explosionOriginCol},
      {"explosionOriginRow", g.explosionOriginRow}, {"fallColumnCount", g.fallColumnCount},
      {"fallBestCount", g.fallBestCount}, {"fallBestColumn", g.fallBestColumn},
      {"levelMix", g.levelMix}, {"bandCode", g.bandCode}, {"bandRow", g.bandRow},
      {"bandRowLimit", g.bandRowLimit}, {"bandType", g.bandType},
      {"columnPair", g.columnPair}, {"columnPairIndex", g.columnPairIndex},
      {"columnShift", g.columnShift}, {"motifNumber", g.motifNumber},
      {"frameNumber", g.frameNumber}, {"motifPlacement", g.motifPlacement},
      {"placementVariant", g.placementVariant},
      // Pictures, samples and the music.
      {"backgroundImage", g.backgroundImage}, {"paddleImage", g.paddleImage},
      {"rpaddleImage", g.rpaddleImage}, {"ballImage", g.ballImage},
      {"unbreakableImage", g.unbreakableImage}, {"animBrickImage", g.animBrickImage},
      {"circleImage", g.circleImage}, {"greenBallImage", g.greenBallImage},
      {"expBallImage", g.expBallImage}, {"invisibleImage", g.invisibleImage},
      {"slowBallImage", g.slowBallImage}, {"fastBallImage", g.fastBallImage},
      {"extraLifeImage", g.extraLifeImage}, {"fallDownImage", g.fallDownImage},
      {"magnetImage", g.magnetImage}, {"growPadImage", g.growPadImage},
      {"shrinkPadImage", g.shrinkPadImage}, {"rotatingImage", g.rotatingImage},
      {"multiBallImage", g.multiBallImage}, {"deathImage", g.deathImage},
      {"scoreUpImage", g.scoreUpImage}, {"randomImage", g.randomImage},
      {"eightBallImage", g.eightBallImage}, {"mblurImage", g.mblurImage},
      {"warpLevelImage", g.warpLevelImage}, {"popSample", g.popSample},
      {"explosionSample", g.explosionSample}, {"brokenSample", g.brokenSample},
      {"powerSample", g.powerSample}, {"song", g.song},
  };
  for (const auto& [name, value] : ints) json.field(name, value);
}

}  // namespace

// The frame count is only written out; the state is whatever game() holds at the time of the call.
std::string stateDumpJson(int frames) {
  const GameState& g = game();
  JsonWriter json;
  json.open('{');
  json.field("frames", int32_t(frames));
  writeVariables(json, g);

  writeGrid(json, "brickGrid", g.brickGrid);
  writeGrid(json, "brickAngle", g.brickAngle);
  writeGrid(json, "patternGrid", g.patternGrid);
  writeGrid(json, "motifGrid", g.motifGrid);

  writeList<Ball>(json, "balls", g.ballList, [&](const Ball& b) {
    json.field("x", b.x);
    json.field("y", b.y);
    json.field("angle", b.angle);
    json.field("serving", int32_t(b.serving));
    json.field("launched", int32_t(b.launched));
    json.field("held", int32_t(b.held));
    json.field("holdOffsetTaken", int32_t(b.holdOffsetTaken));
    json.field("holdOffset", int32_t(b.holdOffset));
  });
  writeList<Capsule>(json, "capsules", g.capsuleList, [&](const Capsule& c) {
    json.field("y", c.y);
    json.field("x", c.x);
    json.field("swayOffset", int32_t(c.swayOffset));
    json.field("swayPhase", c.swayPhase);
    json.field("kind", int32_t(c.kind));
    json.field("fallSpeed", c.fallSpeed);
  });
  writeList<Particle>(json, "particles", g.particleList, [&](const Particle& p) {
    json.field("x", p.x);
    json.field("y", p.y);
    json.field("vx", p.vx);
    json.field("vy", p.vy);
    json.field("rotation", int32_t(p.rotation));
    json.field("kind", int32_t(p.kind));
  });
  writeList<Trail>(json, "trails", g.trailList, [&](const Trail& t) {
    json.field("x", t.x);
    json.field("y", t.y);
    json.field("life", t.life);
    json.field("red", int32_t(t.red));
    json.field("green", int32_t(t.green));
    json.field("blue", int32_t(t.blue));
  });

  // These are the stopwatches' readings in milliseconds, while the state hash mixes their fields,
  // so equal readings here do not prove equal digests there.
  json.field("ballEffectStopwatch", int32_t(g.ballEffectStopwatch.ms()));
  json.field("rotatingStopwatch", int32_t(g.rotatingStopwatch.ms()));
  json.field("deathStopwatch", int32_t(g.deathStopwatch.ms()));
  json.field("warpStopwatch", int32_t(g.warpStopwatch.ms()));
  json.close('}');
  json.text += '\n';
  return json.text;
}

bool writeStateDump(const std::string& path, int frames) {
  return writeFileSafely(path, stateDumpJson(frames));
}

// An empty path leaves options as they were; otherwise any runEnd handler already set is replaced.
void dumpStateWhenRunEnds(RunOptions& options, const std::string& path) {
  if (path.empty()) return;
  // The path is captured by copy, since the handler runs after this function has returned and the
  // caller's string may be gone by then.
  options.runEnd = [path](int frames) {
    if (writeStateDump(path, frames)) return true;
    std::fprintf(stderr, "brickfall: cannot write state dump %s\n", path.c_str());
    return false;
  };
}

}  // namespace bf
