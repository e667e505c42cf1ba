/*
 * Writes a played game as text lines of timed samples, parses such lines back into a GhostTrack,
 * and compares a live game with that track. GhostRace::start launches a child process whose output
 * frameEnded takes in batches, so the track grows while the live game runs. Each live frame first
 * extends the track, then advances the RaceClock, then works out level times and the lead. Drawing
 * and summary only read that state, looking samples up by race time. A track that fails keeps its
 * reason for drawNotes, and the ghost and gap are no longer drawn.
 */
#include "player/ghost_race.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include <unistd.h>

#include <filesystem>

#include "entities/ball.h"
#include "platform/bounded_read.h"
#include "platform/journal/journal.h"
#include "player/kept_games.h"
#include "platform/child_lines.h"
#include "platform/draw_state.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "player/plate.h"

namespace bf {
namespace {

// The ghost's look: faint and blue-green, under the live game.
constexpr float kGhostAlpha = 0.38f;
constexpr int kGhostRed = 90, kGhostGreen = 220, kGhostBlue = 255;
constexpr float kPaddleY = 473.0f;
// How long the level line shows, and the ghost takes to fade when its game ends.
constexpr int32_t kLevelLineMs = 2000;
constexpr int32_t kGhostFadeMs = 2000;
constexpr int32_t kGhostEndTextMs = 4000;
// Lines read from the track's process per frame, at most: it runs far ahead.
constexpr size_t kLinesPerFrame = 4096;
// The most a track may be: ten hours of frames, well under the game's own bounds.
constexpr size_t kTrackMaxBytes = size_t(256) << 20;
constexpr size_t kTrackMaxSamples = size_t(8) << 20;

// Takes one integer off the front of `rest`, skipping spaces before it. The number must end at a
// space or the end of the text, so "12x" fails, as does a value too large for int64_t. Trailing
// spaces stay in `rest`, and a further call then fails on them.
bool readInt(std::string_view& rest, int64_t& value) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  if (rest.empty()) return false;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc() || (end != rest.data() + rest.size() && *end != ' ')) return false;
  rest.remove_prefix(size_t(end - rest.data()));
  return true;
}

}  // namespace

// The first call only sets the baseline and adds no time.
void RaceClock::frameEnded(const GameState& g) {
  if (!started_) {
    started_ = true;
    lastReading_ = g.lastFrameMs;
    return;
  }
  const int32_t step = g.lastFrameMs - lastReading_;
  // Updated on paused frames too, so a pause is dropped rather than added on resuming. Readings of
  // 1000, 1016, 5000 (paused) and 5016 give 16 + 16 = 32 ms.
  lastReading_ = g.lastFrameMs;
  // Ignoring negative steps keeps the race time from ever running backwards, which addLine demands
  // of the samples.
  if (g.paused == 0 && g.lives > 0 && step > 0) ms_ += step;
}

std::string ghostHeaderLine(int64_t seed, bool fair) {
  return "ghost " + std::to_string(seed) + (fair ? " 1" : " 0");
}

std::string ghostSampleLine(int32_t ms, const GameState& g) {
  char head[96];
  // Six ints of at most 11 characters, five spaces, "s " and the terminator need 74 bytes, so
  // `head` can't cut a line short. Adding 0.5 rounds the scale: 1.3 becomes 130.
  std::snprintf(head, sizeof head, "s %d %d %d %d %d %d", ms, g.score, g.level, g.lives, g.paddleX,
                int(g.paddleScale * 100.0f + 0.5f));
  std::string line = head;
  size_t balls = 0;
  g.ballList.read([&](const BallBase& base) {
    // Balls past the limit are left out, because addLine rejects a line that holds more.
    if (balls >= kGhostMaxBalls) return;
    const auto& ball = static_cast<const Ball&>(base);
    line += ' ' + std::to_string(int(ball.x)) + ' ' + std::to_string(int(ball.y));
    ++balls;
  });
  return line;
}

// The header must come first, then samples, then an end line. Once the track is failed or
// complete, further lines return false and change nothing. The first problem found is the one
// kept.
bool GhostTrack::addLine(std::string_view line) {
  auto damaged = [&](const std::string& why) {
    failed = true;
    if (problem.empty()) problem = why;
    return false;
  };
  if (failed || complete) return false;
  if (!headerRead) {
    if (line.rfind("ghost ", 0) != 0) return damaged("not a ghost track");
    std::string_view rest = line.substr(6);
    int64_t fairValue = 0;
    if (!readInt(rest, seed) || !readInt(rest, fairValue) || !rest.empty()) return damaged("a damaged track");
    fair = fairValue == 1;
    headerRead = true;
    return true;
  }
  if (line == "end verified") {
    complete = true;
    return true;
  }
  // Tested after the exact "end verified", so any other line starting with "end" marks the track
  // as failed.
  if (line.rfind("end", 0) == 0) return damaged("its journal did not replay");
  if (line.rfind("s ", 0) != 0 || samples.size() >= kTrackMaxSamples) return damaged("a damaged track");
  std::string_view rest = line.substr(2);
  int64_t v[6];
  for (int64_t& value : v)
    if (!readInt(rest, value)) return damaged("a damaged track");
  GhostSample sample;
  // Clamping comes before each narrowing cast, so an outsized number can't wrap into a plausible
  // one. The cap on the level also bounds the loop that fills levelEnds.
  sample.ms = int32_t(std::clamp<int64_t>(v[0], 0, INT32_MAX));
  sample.score = int32_t(std::clamp<int64_t>(v[1], INT32_MIN, INT32_MAX));
  sample.level = int16_t(std::clamp<int64_t>(v[2], 0, INT16_MAX));
  sample.lives = int16_t(std::clamp<int64_t>(v[3], 0, INT16_MAX));
  sample.paddleX = int16_t(std::clamp<int64_t>(v[4], -1000, 2000));
  sample.paddleScale100 = uint16_t(std::clamp<int64_t>(v[5], 0, 1000));
  // An index rather than a pointer, since `balls` may reallocate as later samples add to it.
  sample.firstBall = uint32_t(balls.size());
  while (!rest.empty()) {
    int64_t x = 0, y = 0;
    // An x without its y fails here, and so does a ball beyond kGhostMaxBalls.
    if (!readInt(rest, x) || !readInt(rest, y) || sample.ballCount >= kGhostMaxBalls)
      return damaged("a damaged track");
    balls.emplace_back(int16_t(std::clamp<int64_t>(x, -1000, 2000)), int16_t(std::clamp<int64_t>(y, -1000, 2000)));
    ++sample.ballCount;
  }
  if (!samples.empty()) {
    // Equal times are fine, as paused frames produce them, but a falling time would break the
    // binary search in at(). In the loop below, a jump from level 1 to 3 records the same end time
    // for levels 1 and 2.
    if (sample.ms < samples.back().ms) return damaged("a damaged track");
    // Each level the ghost went past ended at the moment it left it.
    for (int level = samples.back().level; level < sample.level; ++level) levelEnds.push_back(samples.back().ms);
  }
  samples.push_back(sample);
  return true;
}

// Finds the first sample later than `ms` and steps back one. With samples at 0, 16, 16 and 33, a
// time of 20 gives the second 16. The pointer holds only until `samples` grows.
const GhostSample* GhostTrack::at(int32_t ms) const {
  const auto after = std::upper_bound(samples.begin(), samples.end(), ms,
                                      [](int32_t t, const GhostSample& s) { return t < s.ms; });
  return after == samples.begin() ? nullptr : &*(after - 1);
}

std::string formatGap(int64_t gap) {
  // Negating as unsigned is defined even for the lowest int64_t, whose magnitude doesn't fit the
  // signed type.
  const uint64_t size = gap < 0 ? uint64_t(0) - uint64_t(gap) : uint64_t(gap);
  std::string digits = std::to_string(size);
  // Works from the right so that earlier positions stay valid: 1234567 becomes 1234,567 and then
  // 1,234,567.
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
  if (gap == 0) return "0";
  return (gap > 0 ? "+" : "-") + digits;
}

std::string formatRaceTime(int32_t ms) {
  const int32_t seconds = std::max(0, ms) / 1000;
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

std::string levelClearedLine(int level, int32_t youMs, std::optional<int32_t> ghostMs) {
  std::string line = "Level " + std::to_string(level) + " \u00b7 " + formatRaceTime(youMs) + " \u00b7 ghost ";
  if (!ghostMs) return line + "out";
  // Subtracts whole seconds so the difference agrees with the two times shown. 42900 against 51100
  // ms gives 42 - 51 = -9, where subtracting first would give -8.
  const int32_t difference = youMs / 1000 - *ghostMs / 1000;
  return line + formatRaceTime(*ghostMs) + " \u00b7 " + (difference > 0 ? "+" : difference < 0 ? "-" : "") +
         std::to_string(difference < 0 ? -difference : difference) + " s";
}

std::string raceTurnText(const RaceSummary& s) {
  if (s.turnLevel == 0)
    return s.lead > 0 ? "Ahead all the way" : s.lead < 0 ? "Behind all the way" : "Level all the way";
  // Two cases are enough: frameEnded sets a turn level only together with a nonzero lead.
  return (s.lead > 0 ? "You pulled ahead in level " : "You fell behind in level ") + std::to_string(s.turnLevel);
}

// Looks only at the two folders above the file: the nearer must be a valid date and the one above
// it "daily".
std::string tableDay(const std::string& tablePath) {
  const std::filesystem::path folder = std::filesystem::path(tablePath).parent_path();
  const std::string day = folder.filename().string();
  return folder.parent_path().filename() == "daily" && validDate(day) ? day : "";
}

bool raceableTable(const std::string& tablePath) { return !tableDay(tablePath).empty(); }

bool fairJournal(const std::string& path) {
  std::string why;
  const int fd = openRegularFile(path, why);
  if (fd < 0) return false;
  char head[40] = {};
  const ssize_t n = ::read(fd, head, sizeof head - 1);
  ::close(fd);
  if (n <= 0) return false;
  const std::string_view text(head, size_t(n));
  constexpr std::string_view kMagic = "brickfall-journal ";
  if (text.rfind(kMagic, 0) != 0) return false;
  int version = 0;
  // Parsing stops at the first character that isn't a digit, so whatever follows the version
  // doesn't matter. A missing number is an error and gives false.
  const auto [end, ec] = std::from_chars(text.data() + kMagic.size(), text.data() + text.size(), version);
  return ec == std::errc() && version >= kJournalVersionFair;
}

GhostRace::GhostRace(std::string journalPath, int fromFrame, std::string label)
    : journalPath_(std::move(journalPath)), fromFrame_(fromFrame), label_(std::move(label)) {}

// Defined here because the header only declares ChildLines, and unique_ptr needs the whole type to
// delete it.
GhostRace::~GhostRace() = default;

bool GhostRace::start(const std::string& program, const std::string& dataDir, std::string& error) {
  child_ = std::make_unique<ChildLines>();
  std::vector<std::string> arguments = {"--ghost-track", journalPath_, "--ghost-from", std::to_string(fromFrame_)};
  if (!dataDir.empty()) arguments.insert(arguments.end(), {"--data", dataDir});
  if (!child_->start(program, arguments, kTrackMaxBytes, kGhostMaxLine, error)) {
    // With no child, readLines returns at once, so the race runs on without a ghost.
    child_.reset();
    return false;
  }
  return true;
}

void GhostRace::setTrack(GhostTrack track) { track_ = std::move(track); }

// The track and its child process are kept, so a new game races the same ghost from the start. A
// lastLevel_ of 0 stops the first frame from counting as a cleared level.
void GhostRace::gameStarted() {
  clock_ = RaceClock{};
  lastLevel_ = 0;
  levelLine_.clear();
  levelLineMs_ = -1;
  ghostEndShownMs_ = -1;
  lead_ = turnLevel_ = everLed_ = 0;
}

void GhostRace::readLines() {
  if (!child_) return;
  pending_.clear();
  child_->take(pending_, kLinesPerFrame);
  for (const std::string& line : pending_)
    if (!track_.addLine(line)) break;
  // Only a fair game's levels are the same in the live game.
  if (track_.headerRead && !track_.fair && !track_.failed) {
    track_.failed = true;
    track_.problem = "its game is not a fair game";
  }
  // Checked before finished(), because a child that has sent its end line also finishes, and that
  // is no failure.
  if (track_.failed || track_.complete) {
    child_.reset();
    return;
  }
  if (child_->finished()) {
    // The child ended without an end line, so the samples can't be taken as a whole game.
    track_.failed = true;
    const std::string why = child_->problem();
    track_.problem = why.empty() ? "its journal could not be replayed" : why;
    child_.reset();
  }
}

void GhostRace::frameEnded(const GameState& g) {
  readLines();
  clock_.frameEnded(g);
  // A level left: cleared (the level number went up) in the frame before.
  if (lastLevel_ != 0 && g.level > lastLevel_) {
    const int cleared = g.level - 1;
    std::optional<int32_t> ghostMs;
    // levelEnds counts from 0: clearing level 3 needs three entries and reads index 2.
    if (size_t(cleared) <= track_.levelEnds.size()) ghostMs = track_.levelEnds[size_t(cleared - 1)];
    levelLine_ = levelClearedLine(cleared, clock_.ms(), ghostMs);
    levelLineMs_ = clock_.ms();
  }
  lastLevel_ = g.level;
  // A tie leaves the lead alone, so gaps of +50, 0, +30 are no turn, while +50, 0, -10 are one.
  // The first lead of a race sets lead_ but no turn level.
  if (const std::optional<int64_t> now = gap(g); now && *now != 0 && g.lives > 0) {
    const int sign = *now > 0 ? 1 : -1;
    if (lead_ != 0 && sign != lead_) turnLevel_ = g.level;
    lead_ = sign;
  }
}

std::optional<int64_t> GhostRace::gap(const GameState& g) const {
  const GhostSample* ghost = track_.failed ? nullptr : track_.at(clock_.ms());
  if (!ghost) return std::nullopt;
  // Past its last moment the ghost keeps its final score only once its whole game is known.
  if (ghost == track_.last() && clock_.ms() > ghost->ms && !track_.complete) return std::nullopt;
  // Widened first, as the difference of two 32-bit scores may not fit in 32 bits.
  return int64_t(g.score) - int64_t(ghost->score);
}

void GhostRace::drawGhost(const GameState& g) const {
  const GhostSample* ghost = track_.failed ? nullptr : track_.at(clock_.ms());
  if (!ghost) return;
  float alpha = kGhostAlpha;
  // Fading needs a complete track. While lines are still to come, the ghost waits at its last
  // known place, although gap() gives nothing then.
  if (ghost == track_.last() && track_.complete && clock_.ms() > ghost->ms) {
    const int32_t since = clock_.ms() - ghost->ms;
    if (since >= kGhostFadeMs) return;
    // 500 ms after the end, the alpha is 0.38 * 0.75 = 0.285.
    alpha *= 1.0f - float(since) / float(kGhostFadeMs);
  }
  const DrawState before = currentDrawState();
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setAlpha(alpha);
  setColor(kGhostRed, kGhostGreen, kGhostBlue);
  setScale(float(ghost->paddleScale100) / 100.0f, 1.0f);
  drawImage(g.paddleImage, float(ghost->paddleX), kPaddleY, 0);
  // Undoes the paddle's stretch, which would otherwise widen the balls.
  setScale(1.0f, 1.0f);
  for (uint32_t i = 0; i < ghost->ballCount; ++i) {
    const auto [x, y] = track_.balls[ghost->firstBall + i];
    drawImage(g.ballImage, float(x), float(y), 0);
  }
  restoreDrawState(before);
}

void GhostRace::drawGap(const GameState& g) const {
  const std::optional<int64_t> now = gap(g);
  if (!now) return;
  const DrawState before = currentDrawState();
  setAlpha(1.0f);
  // The sign says who leads; the colour only repeats it.
  if (*now > 0)
    setColor(120, 255, 140);
  else if (*now < 0)
    setColor(255, 150, 90);
  else
    setColor(255, 255, 255);
  drawTextOnPlate("ghost " + formatGap(*now), 3.0f, 32.0f);
  restoreDrawState(before);
}

void GhostRace::drawNotes() const {
  const DrawState before = currentDrawState();
  setAlpha(1.0f);
  setColor(255, 255, 255);
  // Race time stands still during a pause, so the notes stay up until play resumes.
  const int32_t now = clock_.ms();
  if (levelLineMs_ >= 0 && now - levelLineMs_ < kLevelLineMs) drawCentredOnPlate(levelLine_, 200.0f);
  // Counted from the start of the race, so a track that fails later than this shows no message.
  if (track_.failed && now < kGhostEndTextMs) {
    setColor(255, 170, 120);
    drawCentredOnPlate("No ghost: " + track_.problem.substr(0, 60), 224.0f);
  }
  const GhostSample* end = track_.last();
  if (end && track_.complete && now > end->ms && now - end->ms < kGhostEndTextMs) {
    setColor(kGhostRed, kGhostGreen, kGhostBlue);
    const std::string how = end->lives == 0 ? "game over" : "left";
    drawCentredOnPlate("ghost: " + how + ", level " + std::to_string(end->level) + ", score " +
                           std::to_string(end->score),
                       224.0f);
  }
  restoreDrawState(before);
}

RaceSummary GhostRace::summary(const GameState& g) const {
  RaceSummary s;
  s.youScore = g.score;
  s.youLevel = g.level;
  s.youMs = clock_.ms();
  // Uses the last sample read, not the one at the live game's time. With no samples the ghost's
  // fields stay 0.
  if (const GhostSample* end = track_.last()) {
    s.ghostScore = end->score;
    s.ghostLevel = end->level;
    s.ghostMs = end->ms;
  }
  s.turnLevel = turnLevel_;
  s.lead = lead_;
  return s;
}

}  // namespace bf
