// Structural check of XM and IT files: libopenmpt loads a cut-off module
// without complaint (missing patterns play as silence), so before loading we
// make sure every part the headers declare lies inside the file.
#pragma once

#include <vector>

namespace bf {

// False for an XM or IT file whose header, patterns, instruments or sample
// data run past its end. Other formats are left to libopenmpt: true.
bool moduleIntact(const std::vector<char>& bytes);
// True when the bytes start like an XM or IT module, the only formats the
// game's songs come in (libopenmpt would also unpack archives and other
// formats, whose memory is harder to bound).
bool isXmOrIt(const std::vector<char>& bytes);

}  // namespace bf
