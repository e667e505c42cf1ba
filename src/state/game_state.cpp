#include "state/game_state.h"

#include <memory>

namespace bf {
namespace {

std::unique_ptr<GameState>& instance() {
  static std::unique_ptr<GameState> state = std::make_unique<GameState>();
  return state;
}

}  // namespace

GameState& game() { return *instance(); }

void resetGame() {
  // The old state (and every entity in its lists) goes before the new one comes.
  instance().reset();
  instance() = std::make_unique<GameState>();
}

std::unique_ptr<GameState> swapGameState(std::unique_ptr<GameState> other) {
  std::unique_ptr<GameState> previous = std::move(instance());
  instance() = other ? std::move(other) : std::make_unique<GameState>();
  return previous;
}

}  // namespace bf
