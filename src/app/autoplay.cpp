#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "entities/ball.h"
#include "entities/capsule.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr float kPaddleLine = 460.0f;  // where a falling ball meets the paddle
constexpr float kCapsuleLine = 462.0f; // where a falling capsule meets it
constexpr float kLeftWall = 5.0f;
constexpr float kRightWall = 634.0f;
// How fast the player's hand moves the pointer, in pixels per millisecond.
constexpr float kHandSpeed = 2.2f;
// The furthest from the paddle's centre the player lets a ball land, as a
// share of the half-width.
constexpr float kSafeReach = 0.75f;
// How far from the paddle's centre the player lets a ball land when its
// return is aimed at a brick along the traced path.
constexpr float kAimReach = 0.9f;
// Game seconds without a broken brick after which the returns are drawn at
// random instead of along the traced paths.
constexpr float kTracedPatience = 45.0f;
// A ball within about 6 degrees of level for this long is bent down.
constexpr float kFlatSine = 0.1f;
// The direction a served ball leaves in (degrees, 90 straight up).
constexpr float kServeDegrees = 60.0f;
constexpr float kFlatSeconds = 1.0f;

// Folds a straight path's x back between the side walls, as the bounces would.
float foldBetweenWalls(float x) {
  const float width = kRightWall - kLeftWall;
  float u = std::fmod(x - kLeftWall, 2.0f * width);
  if (u < 0.0f) u += 2.0f * width;
  if (u > width) u = 2.0f * width - u;
  return kLeftWall + u;
}

bool isBreakable(int kind) { return (kind >= 1 && kind <= 4) || kind == kBrickExplosive; }

struct Landing {
  float seconds = std::numeric_limits<float>::infinity();
  float x = 320.0f;
};

// When and where a flying ball will reach the paddle line, ignoring bricks.
// Rising balls are given the time to the top wall and back.
Landing predictLanding(const Ball& ball, float speed) {
  Landing landing;
  const float dx = cosDeg(ball.angle);
  const float dy = -sinDeg(ball.angle);  // screen y grows downward
  if (speed <= 0.0f) return landing;
  float path;
  if (dy > 0.02f) {
    if (ball.y > kPaddleLine + 4.0f) return landing;  // already past the paddle
    path = (kPaddleLine - ball.y) / dy;
  } else if (dy < -0.02f) {
    path = (ball.y - kLeftWall) / -dy + (kPaddleLine - kLeftWall) / -dy;
  } else {
    return landing;  // flying flat: no landing soon
  }
  landing.seconds = path / speed;
  landing.x = foldBetweenWalls(ball.x + dx * path);
  return landing;
}

// How far a ball leaving the paddle line at x, at `degrees` (90 straight up),
// travels until it meets a breakable brick (-1: it comes back down to the
// paddle first, or goes on too long), following its path off the side walls,
// the top and the bricks that stay. Bricks are taken as the cells they fill;
// the ball meets one when its leading edge, across or along, enters it.
int pathToBreakable(const GameState& g, float x, float degrees) {
  float dx = cosDeg(degrees);
  float dy = -sinDeg(degrees);
  float y = kPaddleLine;
  constexpr float kStep = 2.0f;
  constexpr float kBallRadius = 5.0f;
  auto kindAt = [&](float px, float py) {
    const int col = int(std::floor(px / 32.0f)), row = int(std::floor(py / 16.0f));
    if (col < 0 || col >= kPlayedCells || row < 0 || row >= kPlayedCells) return 0;
    return int(g.brickGrid[col][row]);
  };
  for (int i = 0; i < 2000; ++i) {
    const float oldX = x, oldY = y;
    x += dx * kStep;
    y += dy * kStep;
    if (x < kLeftWall) x = 2.0f * kLeftWall - x, dx = -dx;
    if (x > kRightWall) x = 2.0f * kRightWall - x, dx = -dx;
    if (y < kLeftWall) y = 2.0f * kLeftWall - y, dy = -dy;
    if (y > kPaddleLine) return -1;
    const int across = kindAt(x + std::copysign(kBallRadius, dx), y);
    const int along = kindAt(x, y + std::copysign(kBallRadius, dy));
    if (across == 0 && along == 0) continue;
    if (isBreakable(across) || isBreakable(along)) return int(float(i) * kStep);
    // A brick that stays: off its side when the leading edge across met it,
    // else off its top or bottom.
    if (across != 0) dx = -dx;
    else dy = -dy;
    x = oldX, y = oldY;
  }
  return -1;
}

}  // namespace

AutoPlayer::AutoPlayer(std::shared_ptr<Input> wrapped) : wrapped_(std::move(wrapped)) {
  x_ = wrapped_->mouseX();
  y_ = wrapped_->mouseY();
}

AutoPlayer::AutoPlayer(std::shared_ptr<Input> wrapped, uint64_t handSeed) : AutoPlayer(std::move(wrapped)) {
  // Any seed but the one that would leave xorshift stuck at zero.
  randomState_ ^= handSeed * 0xd1342543de82ef95ull;
  if (randomState_ == 0) randomState_ = 0x9e3779b97f4a7c15ull;
}

uint32_t AutoPlayer::nextRandom() {
  // xorshift64*: enough variety for a hand, and independent of the game's draws.
  randomState_ ^= randomState_ >> 12;
  randomState_ ^= randomState_ << 25;
  randomState_ ^= randomState_ >> 27;
  return uint32_t((randomState_ * 2685821657736338717ull) >> 32);
}

int AutoPlayer::mouseDown(int button) {
  if (button == kMouseLeft) return leftDown_ ? 1 : 0;
  if (button == kMouseRight) return rightDown_ ? 1 : 0;
  return wrapped_->mouseDown(button);
}

int AutoPlayer::mouseHit(int button) {
  if (button == kMouseLeft) return std::exchange(leftHits_, 0);
  if (button == kMouseRight) return 0;
  return wrapped_->mouseHit(button);
}

void AutoPlayer::flushMouse() {
  leftHits_ = 0;
  leftDown_ = false;
  wrapped_->flushMouse();
}

void AutoPlayer::moveMouse(int x, int y) {
  x_ = std::clamp(x, 0, 639);
  y_ = std::clamp(y, 0, 479);
  wrapped_->moveMouse(x_, y_);
}

AutoPlayer::Plan AutoPlayer::plan() {
  const GameState& g = game();
  Plan result;
  result.paddleX = float(g.paddleX);
  const float halfWidth = 52.0f * g.paddleScale;
  const float speed = 260.0f * g.ballSpeedFactor;

  // The ball that reaches the paddle line first, and whether one waits on it.
  const Ball* first = nullptr;
  Landing firstLanding;
  bool waiting = false;
  const Ball* waitingBall = nullptr;
  for (auto entries = g.ballList.enumerator(); entries.hasNext();) {
    const auto object = entries.nextObject();
    if (!object) continue;
    const auto& ball = static_cast<const Ball&>(*object);
    if (ball.launched == 0 || ball.held == 1) {
      waiting = true;
      waitingBall = &ball;
      continue;
    }
    const Landing landing = predictLanding(ball, speed);
    if (landing.seconds < firstLanding.seconds) {
      first = &ball;
      firstLanding = landing;
    }
  }

  // Time the hand needs to bring the paddle to x.
  auto handSeconds = [&](float x) { return std::abs(x - float(g.paddleX)) / (kHandSpeed * 1000.0f); };

  // A capsule worth a detour when the next ball leaves time for it and back.
  const Capsule* chase = nullptr;
  float chaseX = 0.0f;
  for (auto entries = g.capsuleList.enumerator(); entries.hasNext();) {
    const auto object = entries.nextObject();
    if (!object) continue;
    const auto& capsule = static_cast<const Capsule&>(*object);
    // A player lets the death capsule fall, though it may still land on the paddle.
    if (capsule.y > kCapsuleLine + 8.0f || g.deathActive == 1 || capsule.kind == kCapsuleDeath) continue;
    const float fall = capsule.fallSpeed * 260.0f;
    const float seconds = (kCapsuleLine - capsule.y) / fall;
    const float x = capsule.x;
    const bool reachable = handSeconds(x) < seconds + 0.05f;
    const float back = first ? std::abs(firstLanding.x - x) / (kHandSpeed * 1000.0f) : 0.0f;
    const bool safe = !first || seconds + back + 0.08f < firstLanding.seconds;
    if (reachable && safe && (!chase || capsule.y > chase->y)) {
      chase = &capsule;
      chaseX = x;
    }
  }

  if (first && !chase) {
    // Aim by choosing where on the paddle the ball lands (straight up at the
    // centre, 52 degrees off vertical at the ends): a falling ball is sent
    // along a traced path to a brick; while it still rises the paddle waits
    // where it would send it at the lowest brick in plain view. The paddle
    // cannot pass its limits, which rules out some landings near the walls.
    const float lowest = std::trunc(halfWidth);
    const float highest = std::trunc(640.0f - halfWidth);
    auto paddleFor = [&](float t) { return firstLanding.x - t * halfWidth; };
    auto fitsWithin = [&](float t, float reach) {
      return std::abs(t) <= reach && paddleFor(t) >= lowest && paddleFor(t) <= highest;
    };
    auto fits = [&](float t) { return fitsWithin(t, kSafeReach); };
    float reach = kSafeReach;
    float t = 0.0f;
    bool aimed = false;
    const bool falling = -sinDeg(first->angle) > 0.02f;
    if (!falling) aimedBall_ = nullptr;
    if (falling) {
      // One aim per approach of each ball, kept while it comes down: a return
      // whose path (off the walls and the bricks that stay) meets a breakable
      // brick, drawn at random among all such, so that no brick is left out
      // of reach for long; a random return when none does from this landing.
      if (aimedBall_ != first) {
        float hits[41];
        int hitCount = 0;
        for (int i = 0; i <= 40; ++i) {
          const float tried = (float(i) / 20.0f - 1.0f) * kAimReach;
          if (fitsWithin(tried, kAimReach) &&
              pathToBreakable(g, firstLanding.x, 90.0f - 52.0f * tried) >= 0)
            hits[hitCount++] = tried;
        }
        // The traced paths leave out the ball's size and the other balls: when
        // they have found nothing for a while, any return is as good a try.
        const bool tracedFails = sinceBrickBroke_ > kTracedPatience;
        freshAim_ = hitCount > 0 && !tracedFails
                        ? hits[nextRandom() % uint32_t(hitCount)]
                        : (float(nextRandom() % 2001) / 1000.0f - 1.0f) * kAimReach;
        aimedBall_ = first;
      }
      reach = kAimReach;
      t = fitsWithin(freshAim_, reach) ? freshAim_ : -freshAim_;
      aimed = true;
    } else if (firstLanding.seconds > handSeconds(firstLanding.x) + 0.1f) {
      float bestY = -1.0f;
      for (int col = 0; col < kPlayedCells; ++col) {
        for (int row = kPlayedCells - 1; row >= 0; --row) {
          if (!isBreakable(g.brickGrid[col][row])) continue;
          const float by = float(cellCentreY(row));
          const float bx = float(cellCentreX(col));
          // The brick itself and its mirror images in the two side walls.
          for (float x : {bx, 2.0f * kLeftWall - bx, 2.0f * kRightWall - bx}) {
            const float degrees =
                std::atan2(kPaddleLine - by, x - firstLanding.x) * 180.0f / std::numbers::pi_v<float>;
            const float need = (90.0f - degrees) / 52.0f;
            if (fits(need) && (by > bestY || (by == bestY && std::abs(need) < std::abs(t)))) {
              bestY = by;
              t = need;
              aimed = true;
            }
          }
          break;  // only the lowest brick of a column is in plain view
        }
      }
    }
    if (!aimed) {
      // Nothing in reach: a slanted return, away from the nearer wall, never
      // the straight up-and-down that could repeat for ever.
      t = firstLanding.x > 320.0f ? -0.5f : 0.5f;
      t += aimBias_;
      if (!fits(t)) t = -t;
    }
    t = std::clamp(t, -reach, reach);
    result.paddleX = paddleFor(t);
  } else if (chase) {
    result.paddleX = chaseX;
  } else if (waiting) {
    // A ball resting or held on the paddle leaves at a set angle from a set
    // place on it: the paddle first goes where that path meets a brick.
    if (waitAimedBall_ != waitingBall) {
      waitAimedBall_ = waitingBall;
      const bool held = waitingBall->launched == 1;
      const float offset = held ? waitingBall->x - float(g.paddleX) : 0.0f;
      const float degrees = held ? waitingBall->angle : kServeDegrees;
      float hits[160];
      int hitCount = 0;
      for (float p = std::trunc(halfWidth); p <= 640.0f - halfWidth && hitCount < 160; p += 4.0f)
        if (pathToBreakable(g, p + offset, degrees) >= 0) hits[hitCount++] = p;
      waitAim_ = hitCount > 0 ? hits[nextRandom() % uint32_t(hitCount)] : float(g.paddleX);
    }
    result.paddleX = waitAim_;
  }

  if (!waiting) waitAimedBall_ = nullptr;
  result.waiting = waiting;
  // The press once the paddle is there (or has taken long enough to get there).
  const bool placed = !waiting || first || chase || std::abs(float(g.paddleX) - result.paddleX) <= 3.0f;
  result.press = waiting && waitFrames_ >= patience_ && (placed || waitFrames_ >= patience_ + 90);
  return result;
}

void AutoPlayer::think() {
  const GameState& g = game();
  leftDown_ = false;
  rightDown_ = false;
  if (g.paused == 1 || g.lives == 0) return;

  if (g.level != lastLevel_ || g.bricksLeft < lastBricksLeft_) sinceBrickBroke_ = 0.0f;
  else sinceBrickBroke_ += g.frameDelta;
  lastLevel_ = g.level;
  lastBricksLeft_ = g.bricksLeft;

  // A ball flying (almost) level can cross the field between the walls and
  // the bricks for ever without coming down: after a second of that the
  // player holds the right button, which turns the balls toward the paddle.
  bool flat = false;
  for (auto entries = g.ballList.enumerator(); entries.hasNext();) {
    const auto object = entries.nextObject();
    if (!object) continue;
    const auto& ball = static_cast<const Ball&>(*object);
    if (ball.launched == 1 && ball.held == 0 && std::abs(sinDeg(ball.angle)) < kFlatSine) flat = true;
  }
  flatSeconds_ = flat ? flatSeconds_ + g.frameDelta : 0.0f;
  rightDown_ = flatSeconds_ > kFlatSeconds && g.force >= 1.0f;

  const Plan next = plan();

  // Move the pointer toward the planned paddle position at the hand's speed.
  const float maxStep = kHandSpeed * std::max(g.frameDelta, 0.001f) * 1000.0f;
  const float want = next.paddleX;
  const float step = std::clamp(want - float(x_), -maxStep, maxStep);
  x_ = std::clamp(int(std::lround(float(x_) + step)), 0, 639);

  waitFrames_ = next.waiting ? waitFrames_ + 1 : 0;

  if (next.press) {
    // A press: one click and the button down for this frame.
    leftHits_ += 1;
    leftDown_ = true;
    waitFrames_ = 0;
    patience_ = 10 + int(nextRandom() % 40);
    aimBias_ = (float(nextRandom() % 1000) / 1000.0f - 0.5f) * 0.6f;
  }
}

}  // namespace bf
