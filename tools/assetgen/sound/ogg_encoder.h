// Ogg Vorbis encoding of mono 44.1 kHz sample data with libvorbisenc.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

constexpr int kSoundRate = 44100;

// Encodes samples (-1..1) at quality 0..1 and writes the file. The stream
// serial number is fixed so the same samples always give the same bytes.
// False (with a message on stderr) on failure.
bool writeOggVorbis(const std::string& path, const std::vector<float>& samples,
                    float quality = 0.6f);

}  // namespace assetgen
