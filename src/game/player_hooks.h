// The few places where a frame hands over to the program around the game's
// rules: its own keys, the note it shows, the game-over screen's table and
// what follows a game. The rules call these and nothing else of that program;
// with none installed, each does nothing and a finished game ends the run.
#pragma once

namespace bf {

// What Escape in play leads to.
enum class EscapeOutcome {
  Leave,      // the game ends at once (a new one may follow: see playAgain)
  ShowTable,  // the game ends on the game-over screen, to enter a score first
  CarryOn,    // the game goes on (the player's menu was closed again)
};

class PlayerHooks {
 public:
  virtual ~PlayerHooks() = default;

  // A game starts: the first of a run, or one started again from the game-over screen.
  virtual void newGame() {}
  // Before newGame, for a game played again as a game of its own: what the
  // game before left behind goes, as in a program that starts with this game.
  virtual void startsAfresh() {}
  // Once a frame, after the G key.
  virtual void keysStep() {}
  // In a playing frame, before the frame is shown.
  virtual void drawNote() {}
  // In a playing frame, after the bricks and the HUD, under the paddle and the
  // balls (a ghost raced beside the game). Must leave the drawing state as it was.
  virtual void drawUnderPlay() {}
  // On the game-over screen: before it is drawn, and its part of the drawing
  // under "Game Over " and "Press ESC To End " (left out while keysTaken()).
  virtual void gameOverStep() {}
  virtual void drawGameOver() {}
  // While the pause text is drawn.
  virtual void drawPause() {}
  // After the HUD's texts of a playing frame (a label in its corner).
  virtual void drawHudCorner() {}
  // True when the player asked for the menu another way than Escape (a click
  // on the paused screen): the frame takes it as Escape.
  virtual bool menuAsked() { return false; }
  // Escape in play: leave at once, end on the game-over screen to show
  // something first (a score that makes the table), or go on playing.
  virtual EscapeOutcome escapeInPlay() { return EscapeOutcome::Leave; }
  // The same for a closed window or a stop signal in play.
  virtual bool closeEndsGame() { return false; }
  // True while typed keys belong to the program (a name being typed).
  virtual bool keysTaken() const { return false; }
  // Asked when a game's frame loop has ended: true starts a new game at level 1.
  virtual bool playAgain() const { return false; }
};

// The hooks in place; a do-nothing set when none are installed.
PlayerHooks& playerHooks();
// Installs `hooks` (not owned; nullptr puts the do-nothing set back).
void installPlayerHooks(PlayerHooks* hooks);

}  // namespace bf
