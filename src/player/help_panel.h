// F1's help panel: the controls over a dimmed background.
#pragma once

namespace bf {

// Draws the panel with the drawing state it needs (the caller shows the frame).
void drawHelp();

}  // namespace bf
