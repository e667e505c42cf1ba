// What the player's comfort options (comfortOptions() of platform.h) change in
// the picture: plates under text, the capsules' marks, and the whole screen's
// tint and fade eased with reduce flashing. All of it draws only: nothing here
// reads the clock or the random generator or changes the game's state, so a
// game plays, dumps and replays alike with every option on or off.
#pragma once

namespace bf {

struct GameState;

// A dark plate with a lighter one-pixel edge over the rectangle, `alpha`
// opaque, cut from the backdrop picture (tinted and squeezed), so it needs no
// picture of its own. Leaves alpha blending, no rotation, and the colour,
// alpha and scale changed: the caller sets what it draws next.
void drawPlate(float left, float top, float width, float height, float alpha);
// The level's backdrop picture, tinted with the drawing state's colour and
// squeezed to the rectangle (left, top, width, height); leaves the scale set.
void drawBackdropRect(float left, float top, float width, float height);

// The sign a capsule of `kind` carries with capsule marks on: one character of
// the game's font, a different one for every kind ("" for an unknown kind).
const char* capsuleMark(int kind);

// Draws the mark of `kind` on a small plate beside a capsule picture centred at
// (x, y): to its right, or to its left when the right would leave the screen.
// White at the drawing state's alpha; the drawing state is as it was afterwards.
void drawCapsuleMark(int kind, float x, float y);

// The scene's look as drawn. Without reduce flashing it is the game's own
// (sceneAlpha and the level's tint, exactly). With it, the fade never goes
// below 0.4, and the fade and each channel of the tint follow the game's
// values at a bounded pace, so that a new level's colour, the fading capsule
// and its sudden end each take 0.4 to 0.5 s: no whole-screen change comes and
// goes more than about once a second.
struct SceneTint {
  int red = 0, green = 0, blue = 0;
};
// Moves the drawn look one playing frame (g.frameDelta) toward the game's.
// Called once a playing frame, before anything of the scene is drawn.
void easeShownScene(const GameState& g);
float shownSceneAlpha(const GameState& g);
SceneTint shownSceneTint(const GameState& g);
// The next easeShownScene takes the game's look at once (a new run).
void forgetShownScene();

}  // namespace bf
