// Reading sample files and the structural check of Ogg streams that catches
// cut-off or damaged effects before the decoder sees them.
#pragma once

#include <string>
#include <vector>

namespace bf {

// The whole file, or false when it is missing or unreadable.
bool readWholeFile(const std::string& path, std::vector<char>& bytes);
// True when bytes start like an Ogg stream ("OggS").
bool isOggStream(const std::vector<char>& bytes);
// True when bytes start like a RIFF WAVE file.
bool isWaveFile(const std::vector<char>& bytes);
// True when the Ogg stream is whole: every page is complete with a correct
// checksum, the pages fill the file exactly and the last one ends the stream.
bool oggStreamIntact(const std::vector<char>& bytes);

}  // namespace bf
