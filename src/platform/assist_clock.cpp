#include "platform/assist_clock.h"

#include <algorithm>
#include <limits>

namespace bf {
namespace {

// Division rounded down and up, also for negative numerators (an inner clock
// a test sets back).
int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && a < 0 ? 1 : 0); }
int64_t ceilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0 && a > 0 ? 1 : 0); }

int clampedInt(int64_t value) {
  return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::weak_ptr<AssistClock> installedClock;
int chosenAssist = kNoAssist;

}  // namespace

bool validAssist(int percent) {
  return std::find(std::begin(kAssistChoices), std::end(kAssistChoices), percent) != std::end(kAssistChoices);
}

AssistClock::AssistClock(std::shared_ptr<Clock> inner, int percent)
    : inner_(std::move(inner)), percent_(std::clamp(percent, 1, kNoAssist)) {
  innerBase_ = readingBase_ = inner_->milliseconds();
}

void AssistClock::setPercent(int percent) {
  percent = std::clamp(percent, 1, kNoAssist);
  if (percent == percent_) return;
  const int64_t now = inner_->milliseconds();
  readingBase_ = readingAt(now);
  innerBase_ = now;
  percent_ = percent;
}

int64_t AssistClock::readingAt(int64_t inner) const {
  return readingBase_ + floorDiv((inner - innerBase_) * percent_, kNoAssist);
}

int AssistClock::milliseconds() { return clampedInt(readingAt(inner_->milliseconds())); }

void AssistClock::sleepMs(int ms) {
  // Enough inner milliseconds that this clock moves on by at least `ms`.
  inner_->sleepMs(ms <= 0 ? ms : clampedInt(ceilDiv(int64_t(ms) * kNoAssist, percent_)));
}

void AssistClock::sleepUntilPast(int targetMs) {
  // The first inner reading at which this clock reads targetMs + 1: the inner
  // clock sleeps until it passes the reading before that one.
  const int64_t ahead = int64_t(targetMs) + 1 - readingBase_;
  const int64_t innerPast = innerBase_ + ceilDiv(ahead * kNoAssist, percent_);
  inner_->sleepUntilPast(clampedInt(innerPast - 1));
}

void installAssistClock() {
  Services& s = services();
  auto clock = std::make_shared<AssistClock>(s.clock, chosenAssist);
  s.clock = clock;
  installedClock = clock;
}

void setGameAssist(int percent) {
  chosenAssist = validAssist(percent) ? percent : kNoAssist;
  if (const auto clock = installedClock.lock()) clock->setPercent(chosenAssist);
}

int gameAssist() { return chosenAssist; }

}  // namespace bf
