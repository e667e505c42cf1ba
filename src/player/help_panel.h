// F1's help: a page of controls and a page of capsules, over a dimmed background.
#pragma once

namespace bf {

// Each draws its page with the drawing state it needs (the caller shows the
// frame). The controls dim the game behind them, or (`opaque`, when turned
// back to) cover the page before; the capsules always cover what was there.
void drawHelp(bool opaque = false);
void drawCapsuleHelp();

}  // namespace bf
