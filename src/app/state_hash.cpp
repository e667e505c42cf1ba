/*
 * Reduces the game state to hashes, so that two runs can be compared without keeping whole states.
 * walkState fixes what is visited and in which order, and a visitor decides what to do with it.
 * Digester turns each variable, grid, list and stopwatch into a 64-bit digest and passes it to a
 * callback: stateHash folds the digests into one 32-bit number, stateDigests keeps them with their
 * names. Namer records only names. As all of them share one walk, an entry added there reaches all
 * three results.
 */
#include "app/state_hash.h"

#include <cstring>
#include <type_traits>

#include "entities/ball.h"
#include "entities/capsule.h"
#include "entities/particle.h"
#include "entities/trail.h"
#include "state/game_state.h"

namespace bf {
namespace {

// The offset basis and prime of 64-bit FNV-1a. Another value for either would change the hashes,
// and ones recorded earlier would no longer match.
constexpr uint64_t kOffset = 14695981039346656037ull;
constexpr uint64_t kPrime = 1099511628211ull;

// Takes a whole 32-bit word per step where FNV-1a takes a byte, so the results differ from the
// standard function's. The product wraps modulo 2^64, which is well defined for unsigned numbers.
// The multiplier is odd, so two different hashes stay different when the same word is mixed into
// both.
uint64_t mix(uint64_t hash, uint32_t word) { return (hash ^ word) * kPrime; }

// Hashes the exact bit pattern, 0x3F800000 for 1.0f, so the smallest rounding difference shows,
// and 0.0 and -0.0 count as different. memcpy is the well-defined way to read those bits.
uint32_t bitsOf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Walks the state in the state dump's order. The visitor gets each variable
// (value), each grid, and each entity list with its entities' fields.
template <class Visitor>
void walkState(const GameState& g, Visitor& v) {
  v.value("frameDelta", g.frameDelta);
  v.value("sceneAlpha", g.sceneAlpha);
  v.value("paddleScale", g.paddleScale);
  v.value("ballSpeedFactor", g.ballSpeedFactor);
  v.value("force", g.force);

  v.value("lastFrameMs", g.lastFrameMs);
  v.value("frameCounter", g.frameCounter);
  v.value("paddleX", g.paddleX);
  v.value("score", g.score);
  v.value("lives", g.lives);
  v.value("level", g.level);
  v.value("ballCount", g.ballCount);
  v.value("bricksLeft", g.bricksLeft);
  v.value("exitFrameLoop", g.exitFrameLoop);
  v.value("levelCleared", g.levelCleared);
  v.value("paused", g.paused);
  v.value("speedSteps", g.speedSteps);
  v.value("greenBallActive", g.greenBallActive);
  v.value("explosiveBallActive", g.explosiveBallActive);
  v.value("magnetActive", g.magnetActive);
  v.value("rotatingActive", g.rotatingActive);
  v.value("deathActive", g.deathActive);
  v.value("invisibleActive", g.invisibleActive);
  v.value("musicChoice", g.musicChoice);
  v.value("bgRed", g.bgRed);
  v.value("bgGreen", g.bgGreen);
  v.value("bgBlue", g.bgBlue);
  v.value("brickNumber1", g.brickNumber1);
  v.value("brickNumber2", g.brickNumber2);
  v.value("brickNumber3", g.brickNumber3);
  v.value("brickNumber4", g.brickNumber4);
  v.value("brickImage1", g.brickImage1);
  v.value("brickImage2", g.brickImage2);
  v.value("brickImage3", g.brickImage3);
  v.value("brickImage4", g.brickImage4);
  v.value("pulseLastMs", g.pulseLastMs);
  v.value("pulseLevel", g.pulseLevel);
  v.value("pulseFalling", g.pulseFalling);
  v.value("ballCol", g.ballCol);
  v.value("ballRow", g.ballRow);
  v.value("lastBallX", g.lastBallX);
  v.value("lastBallY", g.lastBallY);
  v.value("lastBallAngle", g.lastBallAngle);
  v.value("explosionOriginCol", g.explosionOriginCol);
  v.value("explosionOriginRow", g.explosionOriginRow);
  v.value("fallColumnCount", g.fallColumnCount);
  v.value("fallBestCount", g.fallBestCount);
  v.value("fallBestColumn", g.fallBestColumn);
  v.value("levelMix", g.levelMix);
  v.value("bandCode", g.bandCode);
  v.value("bandRow", g.bandRow);
  v.value("bandRowLimit", g.bandRowLimit);
  v.value("bandType", g.bandType);
  v.value("columnPair", g.columnPair);
  v.value("columnPairIndex", g.columnPairIndex);
  v.value("columnShift", g.columnShift);
  v.value("motifNumber", g.motifNumber);
  v.value("frameNumber", g.frameNumber);
  v.value("motifPlacement", g.motifPlacement);
  v.value("placementVariant", g.placementVariant);
  v.value("backgroundImage", g.backgroundImage);
  v.value("paddleImage", g.paddleImage);
  v.value("rpaddleImage", g.rpaddleImage);
  v.value("ballImage", g.ballImage);
  v.value("unbreakableImage", g.unbreakableImage);
  v.value("animBrickImage", g.animBrickImage);
  v.value("circleImage", g.circleImage);
  v.value("greenBallImage", g.greenBallImage);
  v.value("expBallImage", g.expBallImage);
  v.value("invisibleImage", g.invisibleImage);
  v.value("slowBallImage", g.slowBallImage);
  v.value("fastBallImage", g.fastBallImage);
  v.value("extraLifeImage", g.extraLifeImage);
  v.value("fallDownImage", g.fallDownImage);
  v.value("magnetImage", g.magnetImage);
  v.value("growPadImage", g.growPadImage);
  v.value("shrinkPadImage", g.shrinkPadImage);
  v.value("rotatingImage", g.rotatingImage);
  v.value("multiBallImage", g.multiBallImage);
  v.value("deathImage", g.deathImage);
  v.value("scoreUpImage", g.scoreUpImage);
  v.value("randomImage", g.randomImage);
  v.value("eightBallImage", g.eightBallImage);
  v.value("mblurImage", g.mblurImage);
  v.value("warpLevelImage", g.warpLevelImage);
  v.value("popSample", g.popSample);
  v.value("explosionSample", g.explosionSample);
  v.value("brokenSample", g.brokenSample);
  v.value("powerSample", g.powerSample);
  v.value("song", g.song);

  v.grid("brickGrid", g.brickGrid);
  v.grid("brickAngle", g.brickAngle);
  v.grid("patternGrid", g.patternGrid);
  v.grid("motifGrid", g.motifGrid);

  // The visitor's type is a template parameter, so the word template is needed for <Ball> to
  // parse. Control goes back and forth here: list() prepares the visitor, then runs the lambda,
  // whose field() calls land in the same visitor.
  v.template list<Ball>("balls", g.ballList, [&](const Ball& b) {
    v.field("x", b.x);
    v.field("y", b.y);
    v.field("angle", b.angle);
    v.field("serving", b.serving);
    v.field("launched", b.launched);
    v.field("held", b.held);
    v.field("holdOffsetTaken", b.holdOffsetTaken);
    v.field("holdOffset", b.holdOffset);
  });
  v.template list<Capsule>("capsules", g.capsuleList, [&](const Capsule& c) {
    v.field("y", c.y);
    v.field("x", c.x);
    v.field("swayOffset", c.swayOffset);
    v.field("swayPhase", c.swayPhase);
    v.field("kind", c.kind);
    v.field("fallSpeed", c.fallSpeed);
  });
  v.template list<Particle>("particles", g.particleList, [&](const Particle& p) {
    v.field("x", p.x);
    v.field("y", p.y);
    v.field("vx", p.vx);
    v.field("vy", p.vy);
    v.field("rotation", p.rotation);
    v.field("kind", p.kind);
  });
  v.template list<Trail>("trails", g.trailList, [&](const Trail& t) {
    v.field("x", t.x);
    v.field("y", t.y);
    v.field("life", t.life);
    v.field("red", t.red);
    v.field("green", t.green);
    v.field("blue", t.blue);
  });

  v.stopwatch("ballEffectStopwatch", g.ballEffectStopwatch);
  v.stopwatch("rotatingStopwatch", g.rotatingStopwatch);
  v.stopwatch("deathStopwatch", g.deathStopwatch);
  v.stopwatch("warpStopwatch", g.warpStopwatch);
}

// Feeds every value into one running hash per variable; `done` is told each
// variable's digest when it is complete.
template <class Done>
class Digester {
 public:
  // Done may be a reference type, and both callers below make it one. done_ then refers to the
  // caller's own lambda, which must outlive the digester.
  explicit Digester(Done done) : done_(done) {}

  // Starts from kOffset each time, so a digest depends on this variable alone and a difference
  // elsewhere does not spread into it.
  void value(const char* name, int32_t v) { finish(name, mix(kOffset, uint32_t(v))); }
  void value(const char* name, float v) { finish(name, mix(kOffset, bitsOf(v))); }
  // Adds to the running hash that list() resets, so it has meaning only inside a list's callback.
  // The name is ignored; the order of the calls tells the fields apart.
  void field(const char*, int32_t v) { hash_ = mix(hash_, uint32_t(v)); }
  void field(const char*, float v) { hash_ = mix(hash_, bitsOf(v)); }

  template <class Grid>
  void grid(const char* name, const Grid& grid) {
    uint64_t hash = kOffset;
    for (const auto& column : grid)
      for (auto cell : column) {
        // The loop copies the cell, so decltype gives plain float. With a const reference the test
        // would fail, and floats would go through the integer cast and lose their fractions.
        if constexpr (std::is_same_v<decltype(cell), float>)
          hash = mix(hash, bitsOf(cell));
        else
          hash = mix(hash, uint32_t(cell));
      }
    finish(name, hash);
  }

  template <class Concrete, class Base, class Fields>
  void list(const char* name, const ObjectList<Base>& list, Fields fields) {
    hash_ = kOffset;
    uint32_t count = 0;
    list.read([&](const Base& entry) {
      // Entries of another type add neither fields nor count, just as the state dump leaves them
      // out.
      const auto* object = dynamic_cast<const Concrete*>(&entry);
      if (!object) return;
      ++count;
      fields(*object);
    });
    // The count goes in last, so the number of entities is part of the digest; an empty list gives
    // mix(kOffset, 0).
    finish(name, mix(hash_, count));
  }

  void stopwatch(const char* name, const Stopwatch& s) {
    uint64_t hash = mix(kOffset, bitsOf(s.base));
    hash = mix(hash, uint32_t(s.running));
    hash = mix(hash, uint32_t(s.countUp));
    finish(name, mix(hash, bitsOf(s.speed)));
  }

 private:
  void finish(const char* name, uint64_t digest) { done_(name, digest); }
  Done done_;
  uint64_t hash_ = kOffset;
};

// Collects the names the walk visits.
class Namer {
 public:
  std::vector<std::string> names;
  void value(const char* name, int32_t) { names.emplace_back(name); }
  void value(const char* name, float) { names.emplace_back(name); }
  void field(const char* name, int32_t) { names.push_back(list_ + "." + name); }
  void field(const char* name, float) { names.push_back(list_ + "." + name); }
  template <class Grid>
  void grid(const char* name, const Grid&) { names.emplace_back(name); }
  template <class Concrete, class Base, class Fields>
  void list(const char* name, const ObjectList<Base>&, Fields fields) {
    names.emplace_back(name);
    // Must be set before fields() runs, because field() puts it in front of the name, as in
    // "balls.x".
    list_ = name;
    // The field names, from a stand-in entity.
    Concrete sample;
    // Runs once on a default-built entity, so the names appear exactly once whether the game's
    // list is empty or long. The concrete type therefore needs a default constructor.
    fields(sample);
  }
  void stopwatch(const char* name, const Stopwatch&) { names.emplace_back(name); }

 private:
  std::string list_;
};

}  // namespace

uint32_t stateHash() {
  uint64_t hash = kOffset;
  auto fold = [&hash](const char*, uint64_t digest) {
    // mix takes 32 bits at a time, so the digest goes in as its low half, then its high half.
    hash = mix(mix(hash, uint32_t(digest)), uint32_t(digest >> 32));
  };
  Digester<decltype(fold)&> digester(fold);
  walkState(game(), digester);
  // Folds the upper half into the lower, so both affect the result: 0x1234567800000001 becomes
  // 0x12345679. Different states can share a hash, so a match is strong evidence and not proof.
  return uint32_t(hash ^ (hash >> 32));
}

std::vector<VariableDigest> stateDigests() {
  std::vector<VariableDigest> digests;
  // The walk reports 102 entries, so the vector does not have to grow. The names it stores point
  // to string literals in walkState and stay valid for the whole program.
  digests.reserve(128);
  auto keep = [&digests](const char* name, uint64_t digest) { digests.push_back({name, digest}); };
  Digester<decltype(keep)&> digester(keep);
  walkState(game(), digester);
  return digests;
}

// The values in the game do not affect the result, only the walk does.
std::vector<std::string> stateHashFieldNames() {
  Namer namer;
  walkState(game(), namer);
  return namer.names;
}

}  // namespace bf
