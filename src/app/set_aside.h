// Everything of the game in play that a game run in its middle (a watched
// game, the demo shown from the menu) would change, set aside while it runs
// and put back as it was.
#pragma once

#include <memory>

#include "game/player_hooks.h"
#include "platform/draw_state.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/services.h"
#include "state/game_state.h"

namespace bf {

struct SetAside {
  Services services;
  PlayerHooks* hooks;
  std::unique_ptr<GameState> state;
  Pcg32 random;
  ImageHandles handles;
  DrawState draw;

  SetAside()
      : services(bf::services()),
        hooks(&playerHooks()),
        state(swapGameState(nullptr)),
        random(gameRandom()),
        handles(setAsideImageHandles()),
        draw(currentDrawState()) {}
  ~SetAside() {
    bf::services() = services;
    installPlayerHooks(hooks);
    swapGameState(std::move(state));
    gameRandom() = random;
    restoreImageHandles(std::move(handles));
    restoreDrawState(draw);
  }
  SetAside(const SetAside&) = delete;
  SetAside& operator=(const SetAside&) = delete;
};


}  // namespace bf
