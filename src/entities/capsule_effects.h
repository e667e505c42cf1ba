// What catching a capsule does: the sound and the effect of each kind.
#pragma once

namespace bf {

// Capsule kinds; each is also the name of its picture.
enum CapsuleKind : int {
  kCapsuleGreenBall = 1,
  kCapsuleExpBall = 2,
  kCapsuleInvisible = 3,
  kCapsuleSlowBall = 4,
  kCapsuleFastBall = 5,
  kCapsuleExtraLife = 6,
  kCapsuleFallDown = 7,
  kCapsuleMagnet = 8,
  kCapsuleGrowPad = 9,
  kCapsuleShrinkPad = 10,
  kCapsuleRotating = 11,
  kCapsuleMultiBall = 12,
  kCapsuleDeath = 13,
  kCapsuleScoreUp = 14,
  kCapsuleRandom = 15,
  kCapsuleEightBall = 16,
  kCapsuleMblur = 17,
  kCapsuleWarpLevel = 50,
};

// The picture of a capsule kind; 0 for a kind the game does not know.
int capsulePicture(int kind);

// Plays the caught kind's sound and applies its effect (the 200 points are the
// catch's, not the effect's). A random capsule draws the kind it acts as.
void applyCapsule(int kind);

// The fall-down effect: clears the column with the most bricks in rows 1..19
// (the lowest-numbered on a tie), setting off explosive bricks.
void clearFullestColumn();

}  // namespace bf
