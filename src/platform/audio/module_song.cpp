/*
 * Wraps one libopenmpt module: fromMemory vets and parses the bytes, and play, stop and the
 * setters then change the flags and position that mixInto obeys when it adds frames to the
 * caller's mix. The object owns the handle from construction until its destructor frees it. Both
 * play and stop rewind, and a render that comes up short counts as the song's end and stops it.
 */
#include "platform/audio/module_song.h"

#include <libopenmpt/libopenmpt.h>

#include "platform/audio/module_check.h"
#include "platform/audio/sample_file.h"

namespace bf {

namespace {

// Room for the largest block the mixer asks for, so mixing never allocates.
constexpr size_t kScratchFrames = 4096;

// Loader messages are counted, never printed: the game stays quiet on stdout.
void countMessage(const char* message, void* user) {
  (void)message;
  if (user != nullptr) ++*static_cast<int*>(user);
}

// Errors are handled by the caller through the null module; keep them silent.
int swallowError(int error, void* user) {
  (void)error;
  (void)user;
  return OPENMPT_ERROR_FUNC_RESULT_NONE;
}

}  // namespace

std::unique_ptr<ModuleSong> ModuleSong::fromMemory(const std::vector<char>& bytes, int sampleRate,
                                                   int* messages) {
  // Cleared first, so that a refusal before parsing reports 0 and not the caller's old value.
  if (messages != nullptr) *messages = 0;
  // isXmOrIt has to be asked too, because moduleIntact passes formats it does not know.
  if (bytes.empty() || sampleRate <= 0 || !isXmOrIt(bytes) || !moduleIntact(bytes)) return nullptr;
  int counted = 0;
  int error = 0;
  openmpt_module* module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), countMessage, &counted, swallowError, nullptr, &error, nullptr,
      nullptr);
  if (messages != nullptr) *messages = counted;
  if (module == nullptr) return nullptr;
  // The constructor is private, so make_unique could not call it.
  return std::unique_ptr<ModuleSong>(new ModuleSong(module, sampleRate));
}

std::unique_ptr<ModuleSong> ModuleSong::fromFile(const std::string& path, int sampleRate,
                                                 int* messages) {
  std::vector<char> bytes;
  if (!readWholeFile(path, kMaxSongFileBytes, bytes)) return nullptr;
  return fromMemory(bytes, sampleRate, messages);
}

ModuleSong::ModuleSong(openmpt_module* module, int sampleRate)
    : module_(module), sampleRate_(sampleRate), scratch_(2 * kScratchFrames) {
  // Matches looping_, which starts false: 0 repeats plays once, -1 repeats forever.
  openmpt_module_set_repeat_count(module_, 0);
}

ModuleSong::~ModuleSong() { openmpt_module_destroy(module_); }

void ModuleSong::play() {
  openmpt_module_set_position_seconds(module_, 0.0);
  playing_ = true;
  paused_ = false;
}

void ModuleSong::stop() {
  playing_ = false;
  openmpt_module_set_position_seconds(module_, 0.0);
}

void ModuleSong::setLooping(bool looping) {
  looping_ = looping;
  openmpt_module_set_repeat_count(module_, looping ? -1 : 0);
}

void ModuleSong::setPaused(bool paused) { paused_ = paused; }

double ModuleSong::position() const { return openmpt_module_get_position_seconds(module_); }

void ModuleSong::seek(double seconds) { openmpt_module_set_position_seconds(module_, seconds); }

double ModuleSong::duration() const { return openmpt_module_get_duration_seconds(module_); }

int ModuleSong::channels() const { return openmpt_module_get_num_channels(module_); }

int ModuleSong::mixInto(float* out, int frames, float gain) {
  if (!playing_ || paused_ || frames <= 0) return 0;
  // Grows only for a block above 4096 frames, which is 8192 floats in stereo.
  if (scratch_.size() < static_cast<size_t>(frames) * 2) scratch_.resize(frames * 2);
  size_t rendered = openmpt_module_read_interleaved_float_stereo(
      module_, sampleRate_, static_cast<size_t>(frames), scratch_.data());
  // Only the rendered frames are added to; past the song's end, out keeps what it held.
  for (size_t i = 0; i < rendered * 2; ++i) out[i] += gain * scratch_[i];
  if (rendered < static_cast<size_t>(frames)) stop();
  return static_cast<int>(rendered);
}

}  // namespace bf
