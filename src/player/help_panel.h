// F1's help: a page of controls and a page of capsules, over a dimmed background.
#pragma once

namespace bf {

// Each draws its page with the drawing state it needs (the caller shows the frame).
void drawHelp();
void drawCapsuleHelp();

}  // namespace bf
