// The built-in player: an input service that stands in for the mouse. Once a
// frame it looks at the field as a player sees it (reading the game state,
// never writing it) and decides where the pointer goes and which buttons it
// presses (the left to serve and release, the right to bend a ball that flies
// flat for too long). The game reads those answers like a person's, so an autoplay game
// replays like any other. Keys (Escape, Pause, G) and the middle button still
// come from the input it wraps, so a person can pause or leave.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/services.h"

namespace bf {

class AutoPlayer : public Input {
 public:
  explicit AutoPlayer(std::shared_ptr<Input> wrapped);
  // A hand of its own: `handSeed` starts the player's own draws (where a ball
  // is aimed among equals), so two players of one seed play differently. The
  // game's draws are untouched; 0 is the player's usual hand.
  AutoPlayer(std::shared_ptr<Input> wrapped, uint64_t handSeed);

  // Looks at the field and plans this frame's pointer move and clicks.
  void think();

  void pump() override { wrapped_->pump(); }
  int mouseX() override { return x_; }
  int mouseY() override { return y_; }
  int mouseDown(int button) override;
  int mouseHit(int button) override;
  int keyHit(int key) override { return wrapped_->keyHit(key); }
  void flushMouse() override;
  void moveMouse(int x, int y) override;
  bool quitRequested() override { return wrapped_->quitRequested(); }
  void clearQuitRequest() override { wrapped_->clearQuitRequest(); }
  void setTextInput(bool on) override { wrapped_->setTextInput(on); }
  int typedCharacter() override { return wrapped_->typedCharacter(); }
  int outsideFact(int question, int value) override { return wrapped_->outsideFact(question, value); }
  // Leaving the window pauses an autoplay game too.
  int focusLost() override { return wrapped_->focusLost(); }
  // The person's keys and mouse keep their options while the built-in player plays.
  void setInputOptions(const InputOptions& options) override { wrapped_->setInputOptions(options); }
  void setMenuMode(bool on) override { wrapped_->setMenuMode(on); }
  std::string takePressedKeyName() override { return wrapped_->takePressedKeyName(); }

 private:
  // Where the paddle should be now, whether a ball rests or is held on it, and
  // whether the player presses the left button (to serve or to release).
  struct Plan {
    float paddleX = 320.0f;
    bool waiting = false;
    bool press = false;
  };
  Plan plan();
  // The player's own small generator for hesitation and aim; never the game's.
  uint32_t nextRandom();

  std::shared_ptr<Input> wrapped_;
  int x_ = 320, y_ = 240;
  int leftHits_ = 0;
  bool leftDown_ = false;
  bool rightDown_ = false;  // held to bend a ball that flies flat back toward the paddle
  float flatSeconds_ = 0.0f;
  int waitFrames_ = 0;   // frames a resting or held ball has waited
  int patience_ = 20;    // frames to wait before serving or releasing
  float aimBias_ = 0.0f; // small offset that varies the aim between approaches
  // The aim drawn for the ball now coming down, and that ball (compared, never read).
  const void* aimedBall_ = nullptr;
  float freshAim_ = 0.0f;
  // Where the paddle takes a resting or held ball before letting it go, and that ball.
  float waitAim_ = 320.0f;
  const void* waitAimedBall_ = nullptr;
  // Game seconds since a brick last broke on this level.
  float sinceBrickBroke_ = 0.0f;
  int lastBricksLeft_ = -1;
  int lastLevel_ = -1;
  uint64_t randomState_ = 0x9e3779b97f4a7c15ull;
};

}  // namespace bf
