// What a strike does to a brick: hitBrick lowers or breaks it (score, sound,
// debris, a capsule roll), explodeBrick runs the chain explosion of explosive
// bricks, rollCapsuleDrop decides whether an emptied cell drops a capsule.
#pragma once

namespace bf {

// One ball strike on the non-empty cell (col, row). The checks run in a fixed
// order on the kind as the previous ones left it, so one strike can pass
// through several (the explosive ball turns a brick explosive, then it blows).
void hitBrick(int col, int row);

// Explodes the cell and, through explosive bricks, their neighbours, depth
// first. Hard bricks are never touched. The caller sets explosionOriginCol and
// explosionOriginRow to the cell that set the chain off just before.
void explodeBrick(int col, int row);

// Maybe drops a capsule from the top-left corner of the emptied cell.
void rollCapsuleDrop(int col, int row);

}  // namespace bf
