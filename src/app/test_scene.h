// A renderer test scene: pictures in every blend mode, rotated and scaled,
// text, and the pointer, until Escape, a closed window or the frame limit.
#pragma once

namespace bf {

// Returns the process exit code (0).
int runTestScene(int maxFrames);

}  // namespace bf
