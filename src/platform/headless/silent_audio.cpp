// Silent audio with a log of every sample played.
#include <filesystem>

#include "platform/headless/headless.h"
#include "platform/services.h"

namespace bf {

namespace {
bool readable(const std::string& path) {
  // The error-code form makes a failed check return false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

int SilentAudio::init(int, int) {
  // Both load methods return 0 until this has run.
  open_ = true;
  return 1;
}

int SilentAudio::loadSample(const std::string& path) {
  if (!open_ || !readable(path)) return 0;
  samples_.push_back(path);
  // Handles are the list position plus one, which leaves 0 to mean failure. Loading the same path
  // twice gives two handles.
  return static_cast<int>(samples_.size());
}

void SilentAudio::playSample(int sample) {
  if (sample <= 0 || sample > static_cast<int>(samples_.size())) return;
  // A full log loses its oldest half in one go, 50000 plays, so the erase cost comes rarely.
  if (plays_.size() >= kPlayLimit) plays_.erase(plays_.begin(), plays_.begin() + kPlayLimit / 2);
  plays_.push_back(Play{sample, samples_[static_cast<size_t>(sample - 1)], shownFrame_});
}

std::string SilentAudio::samplePath(int sample) const {
  if (sample <= 0 || sample > static_cast<int>(samples_.size())) return {};
  return samples_[static_cast<size_t>(sample - 1)];
}

int SilentAudio::loadSong(const std::string& path) {
  if (!open_ || !readable(path)) return 0;
  SongState state;
  state.path = path;
  // Counting up before use makes the first handle 1, and the counter never goes back when songs
  // are erased.
  songs_.emplace(++songsLoaded_, state);
  return songsLoaded_;
}

const SilentAudio::SongState* SilentAudio::song(int song) const {
  const auto it = songs_.find(song);
  return it == songs_.end() ? nullptr : &it->second;
}

// Despite the name this also finds freed songs that are still kept, so callers check freed
// themselves.
SilentAudio::SongState* SilentAudio::liveSong(int song) {
  const auto it = songs_.find(song);
  return it == songs_.end() ? nullptr : &it->second;
}

std::string SilentAudio::songPath(int song) const {
  const SongState* s = this->song(song);
  return s ? s->path : std::string{};
}

void SilentAudio::playSong(int song) {
  if (auto* s = liveSong(song); s && !s->freed) {
    s->playing = true;
    // Playing also lifts a pause, whereas stopSong() leaves the paused and looping flags alone.
    s->paused = false;
  }
}

void SilentAudio::setLooping(int song, bool looping) {
  if (auto* s = liveSong(song); s && !s->freed) s->looping = looping;
}

void SilentAudio::setPaused(int song, bool paused) {
  if (auto* s = liveSong(song); s && !s->freed) s->paused = paused;
}

void SilentAudio::stopSong(int song) {
  if (auto* s = liveSong(song); s && !s->freed) s->playing = false;
}

void SilentAudio::freeSong(int song) {
  auto* s = liveSong(song);
  // A second free is ignored, which keeps each handle in freedSongs_ at most once.
  if (s == nullptr || s->freed) return;
  s->playing = false;
  s->freed = true;
  // A freed song stays readable for a while, then is let go (one song a level).
  freedSongs_.push_back(song);
  // The seventeenth free erases the song freed first; pointers that song() gave out for it end
  // there.
  if (freedSongs_.size() > kFreedSongsKept) {
    songs_.erase(freedSongs_.front());
    freedSongs_.pop_front();
  }
}

HeadlessServices makeHeadlessServices(int msPerShownFrame, std::shared_ptr<Display> forward) {
  HeadlessServices h;
  h.display = std::make_shared<RecordingDisplay>(std::move(forward));
  h.input = std::make_shared<ScriptedInput>();
  // The virtual clock starts at 1000 ms, not at zero.
  h.clock = std::make_shared<VirtualClock>(1000, msPerShownFrame);
  h.audio = std::make_shared<SilentAudio>();
  return h;
}

HeadlessServices installHeadlessServices(int msPerShownFrame, std::shared_ptr<Display> forward) {
  HeadlessServices h = makeHeadlessServices(msPerShownFrame, std::move(forward));
  // The installed services share their objects with the returned struct, so a test can drive the
  // input and clock the game is using.
  installServices(h.services());
  return h;
}

}  // namespace bf
