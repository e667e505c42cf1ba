/*
 * Keeps one program-wide hooks pointer; while it is null, callers share a single do-nothing
 * object.
 */
#include "game/player_hooks.h"

namespace bf {
namespace {

PlayerHooks& nothing() {
  static PlayerHooks hooks;
  return hooks;
}

PlayerHooks* installed = nullptr;

}  // namespace

PlayerHooks& playerHooks() { return installed ? *installed : nothing(); }

void installPlayerHooks(PlayerHooks* hooks) { installed = hooks; }

}  // namespace bf
