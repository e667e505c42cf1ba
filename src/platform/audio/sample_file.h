// Reading sample files and the structural check of Ogg streams that catches
// cut-off or damaged effects before the decoder sees them.
#pragma once

#include <string>
#include <vector>

namespace bf {

// Largest song and sample files read: far above any the game has, and a cap
// on what a link to an endless device can cost.
constexpr size_t kMaxSongFileBytes = size_t(16) << 20;
constexpr size_t kMaxSampleFileBytes = size_t(1) << 20;
// Longest sound effect decoded (samples are decoded whole into memory).
constexpr double kMaxSampleSeconds = 30.0;

// The whole file, or false (with the reason in `why` when given) when it is
// missing, no regular file (a FIFO or device is refused at once, never read)
// or larger than `cap`.
bool readWholeFile(const std::string& path, size_t cap, std::vector<char>& bytes,
                   std::string* why = nullptr);
// True when bytes start like an Ogg stream ("OggS").
bool isOggStream(const std::vector<char>& bytes);
// True when bytes start like a RIFF WAVE file.
bool isWaveFile(const std::vector<char>& bytes);
// True when the Ogg stream is whole: every page is complete with a correct
// checksum, the pages fill the file exactly and the last one ends the stream.
bool oggStreamIntact(const std::vector<char>& bytes);
// The length in seconds of a whole Ogg Vorbis stream (from its first header
// and its last page), or a negative number when it cannot be told or the
// stream is not mono or stereo at 8 to 192 kHz.
double oggVorbisSeconds(const std::vector<char>& bytes);

// Every sample under sound/ and song under music/ (of the current folder) that
// is unreadable or damaged, so the start-up can say so before play.
std::vector<std::string> damagedSoundFiles();

}  // namespace bf
