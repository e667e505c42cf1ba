// writeArt: draws every picture and writes it under the data folder.
#include "art/art.h"

#include <functional>
#include <utility>
#include <vector>

#include "art/pictures.h"
#include "art/png_io.h"

namespace assetgen {

// Builds a list of paths and drawing functions, then draws and saves them one by one in that
// order; the first failed save ends the work with false, and pictures already written stay.
bool writeArt(const std::string& dataDir) {
  std::vector<std::pair<std::string, std::function<Picture()>>> jobs = {
      {"gfx/background/1.png", drawBackground},
      {"gfx/special/paddle.png", drawPaddle},
      {"gfx/special/rpaddle.png", drawMagnetPaddle},
      {"gfx/special/ball.png", drawBall},
      {"gfx/special/unbreakable.png", drawUnbreakable},
      {"gfx/special/anim_brick.png", drawAnimBrick},
      {"gfx/special/circle.png", drawTrailDot},
  };
  for (int look = 1; look <= 9; ++look) {
    // look is captured by value because the call runs only in the last loop, when this variable is
    // gone.
    jobs.push_back({"gfx/bricks/" + std::to_string(look) + ".png", [look] { return drawBrick(look); }});
  }
  for (const std::string& name : capsuleNames()) {
    jobs.push_back({"gfx/powerups/" + name + ".png", [name] { return drawCapsule(name); }});
  }
  for (const auto& [path, draw] : jobs) {
    if (!savePng(dataDir + "/" + path, draw())) return false;
  }
  return true;
}

}  // namespace assetgen
