// The renderer's heaviest frame on Mesa's software rasteriser, next to a frame
// with the background alone: a 640x480 background, 800 turned 32x16 bricks
// and shadows, 1,000 small turned debris sprites at alpha 0.35, 150 additive
// trail sprites and 60 glyphs. Each iteration waits for the GPU to finish.
// Then what a game frame costs when it is not shown (recorded, then dropped
// under the next frame's opaque background), and a shown frame of a resting
// game where only the paddle moves (rasterised only where it changed).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/sdl/gl_display.h"

namespace {

using bf::DrawState;

// A picture with a soft round edge so filtering and blending have real work.
int makePicture(const char* name, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // dx and dy run from -1 to 1 across the picture, and taking the larger makes the fade follow
      // the rectangle's sides. The eighth power keeps the middle solid: halfway out alpha is 254,
      // at 0.9 of the way about 145.
      const double dx = (x + 0.5 - w / 2.0) / (w / 2.0);
      const double dy = (y + 0.5 - h / 2.0) / (h / 2.0);
      const double edge = std::max(0.0, 1.0 - std::pow(std::max(std::abs(dx), std::abs(dy)), 8));
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      // Red ripples over 7 columns and green over 5 rows, between 0.6 and 1.0 of the given colour,
      // so the result cannot exceed a byte.
      p[0] = static_cast<uint8_t>(r * (0.6 + 0.4 * (x % 7) / 6.0));
      p[1] = static_cast<uint8_t>(g * (0.6 + 0.4 * (y % 5) / 4.0));
      p[2] = b;
      p[3] = static_cast<uint8_t>(255 * edge);
    }
  }
  return bf::addImage(name, std::move(px), w, h, bf::kImageFiltered);
}

struct Scene {
  std::shared_ptr<bf::Display> display;
  // Does not own anything: it points at the object `display` holds, for the calls only GlDisplay
  // has.
  bf::GlDisplay* gl = nullptr;
  int background = 0, debris = 0, trail = 0, opaqueBackground = 0, paddle = 0;
  int bricks[4] = {};
};

// Built on the first call and shared by all the benchmarks here, so the renderer's counters carry
// on from one to the next; each benchmark resets them or subtracts a starting value.
Scene& scene() {
  static Scene s = [] {
    // The final 0 keeps a driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    bf::setImageAutoMidHandle(true);
    Scene made;
    std::string error;
    made.display = bf::makeOffscreenDisplay(error);
    if (!made.display) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    made.gl = dynamic_cast<bf::GlDisplay*>(made.display.get());
    made.display->open(640, 480);
    made.background = makePicture("background", 640, 480, 40, 60, 90);
    made.debris = makePicture("debris", 6, 6, 250, 200, 90);
    made.trail = makePicture("trail", 24, 24, 255, 255, 255);
    std::vector<uint8_t> opaque(640 * 480 * 4, 255);
    // Alpha stays 255 everywhere, unlike makePicture's faded border, so this picture hides
    // whatever lies under it. Red is the pixel index modulo 251, which shifts the pattern by 138
    // from row to row.
    for (size_t i = 0; i < opaque.size(); i += 4) opaque[i] = static_cast<uint8_t>(i / 4 % 251);
    made.opaqueBackground =
        bf::addImage("opaque background", std::move(opaque), 640, 480, bf::kImageFiltered);
    made.paddle = makePicture("paddle", 104, 16, 200, 200, 220);
    const uint8_t looks[4][3] = {{220, 60, 60}, {60, 220, 60}, {60, 60, 220}, {220, 220, 60}};
    for (int i = 0; i < 4; ++i) {
      // All four share a name; only the returned handles tell them apart.
      made.bricks[i] = makePicture("brick", 32, 16, looks[i][0], looks[i][1], looks[i][2]);
    }
    return made;
  }();
  return s;
}

void drawBackground(Scene& s, int frame) {
  DrawState state;
  state.blend = bf::kBlendAlpha;
  // Alternates between 0.9 and 1.0, so successive frames never have the same background.
  state.alpha = 0.9f + 0.1f * static_cast<float>(frame % 2);
  s.display->drawImage(*bf::findImage(s.background), s.background, 320, 240, 0, state);
}

void drawEverythingElse(Scene& s, int frame) {
  DrawState state;
  // 400 shadows (one picture) then 400 bricks in four looks, every one turned.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 400; ++i) {
      const int cx = i % 20, cy = i / 20;
      // A brick and its shadow share the angle, which grows by one degree a frame.
      state.rotation = static_cast<float>((i * 37 + frame) % 360);
      state.alpha = pass == 0 ? 0.5f : 1.0f;
      state.red = state.green = state.blue = pass == 0 ? 0 : 255;
      const int image = pass == 0 ? s.bricks[0] : s.bricks[(cx + cy) % 4];
      // Cells are 32x16 and positions are centres: i = 21 is column 1, row 1, so its brick goes at
      // 48, 24 and its shadow at 58, 32.
      const float x = 32.0f * cx + 16 + (pass == 0 ? 10 : 0);
      const float y = 16.0f * cy + 8 + (pass == 0 ? 8 : 0);
      s.display->drawImage(*bf::findImage(image), image, x, y, 0, state);
    }
  }
  // Clears the last brick's angle, which the fields set below would not all replace.
  state = DrawState{};
  state.alpha = 0.35f;
  for (int i = 0; i < 1000; ++i) {
    state.rotation = static_cast<float>((i * 53 + frame * 7) % 360);
    // The x pattern repeats after 640 pieces and the y pattern after 480, so a pair recurs only
    // after 1,920: all 1,000 places differ.
    const float x = static_cast<float>((i * 97) % 640);
    const float y = static_cast<float>((i * 61) % 480);
    s.display->drawImage(*bf::findImage(s.debris), s.debris, x, y, 0, state);
  }
  state = DrawState{};
  state.blend = bf::kBlendLight;
  state.alpha = 0.25f;
  state.scaleX = state.scaleY = 0.9f;
  state.red = 155;
  state.green = 155;
  state.blue = 155;
  for (int i = 0; i < 150; ++i) {
    // Sprites 21.6 pixels wide stand 3 apart, so near a crest of the wave about seven blend over
    // the same pixel.
    const float x = 100.0f + 3.0f * static_cast<float>(i);
    const float y = 300.0f + 40.0f * std::sin(static_cast<float>(i) * 0.1f);
    s.display->drawImage(*bf::findImage(s.trail), s.trail, x, y, 0, state);
  }
  state = DrawState{};
  // The five strings make the 60 glyphs, spaces included: 17 + 8 + 10 + 8 + 17.
  s.display->drawText("Score: 0001234567", 8, 448, state);
  s.display->drawText("Lives: 3", 8, 464, state);
  s.display->drawText("Level: 123", 552, 448, state);
  s.display->drawText("Force: 9", 560, 464, state);
  s.display->drawText("Press ESC To End ", 250, 260, state);
}

void BM_BackgroundOnly(benchmark::State& st) {
  Scene& s = scene();
  int frame = 0;
  for (auto _ : st) {
    drawBackground(s, frame++);
    s.display->flip();
    // Without this wait the loop could time only the handing over of the work, not the drawing.
    s.gl->finish();
  }
}
// Wall-clock time, because a software rasteriser can work on threads that this thread's CPU time
// leaves out.
BENCHMARK(BM_BackgroundOnly)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WorstFrame(benchmark::State& st) {
  Scene& s = scene();
  int frame = 0;
  s.gl->renderer().resetDrawCalls();
  for (auto _ : st) {
    drawBackground(s, frame);
    // The increment comes in the second call so both halves draw the same frame number; afterwards
    // `frame` equals the iterations run, the divisor below.
    drawEverythingElse(s, frame++);
    s.display->flip();
    s.gl->finish();
  }
  st.counters["drawCallsPerFrame"] =
      static_cast<double>(s.gl->renderer().drawCalls()) / static_cast<double>(frame);
}
BENCHMARK(BM_WorstFrame)->UseRealTime()->Unit(benchmark::kMillisecond);

// A frame of a resting game: opaque background, 400 bricks and their shadows,
// the HUD, and the paddle at `paddleX`.
void drawRestingFrame(Scene& s, int paddleX) {
  // Only the paddle depends on the argument; everything else must stay identical between calls, or
  // more than the paddle's surroundings would change.
  DrawState state;
  s.display->drawImage(*bf::findImage(s.opaqueBackground), s.opaqueBackground, 320, 240, 0, state);
  for (int i = 0; i < 400; ++i) {
    const int image = s.bricks[i % 4];
    s.display->drawImage(*bf::findImage(image), image, 32.0f * (i % 20) + 16,
                         16.0f * (i / 20) + 8, 0, state);
  }
  s.display->drawText("Score: 0000000000", 8, 448, state);
  s.display->drawText("Force: 9", 560, 464, state);
  s.display->drawImage(*bf::findImage(s.paddle), s.paddle, static_cast<float>(paddleX), 473, 0,
                       state);
}

void BM_FrameNotShown(benchmark::State& st) {
  Scene& s = scene();
  int frame = 0;
  const int64_t dropped = s.gl->renderer().droppedQuads();
  for (auto _ : st) {
    // The remainder is taken first, so the paddle goes from 100 to 499 a pixel at a time, then
    // jumps back.
    drawRestingFrame(s, 100 + frame++ % 400);
    s.display->flip();
  }
  // Waits once, outside the timed loop, so the figure above holds no rasterising wait.
  s.gl->finish();
  st.counters["droppedQuadsPerFrame"] =
      static_cast<double>(s.gl->renderer().droppedQuads() - dropped) / static_cast<double>(frame);
}
BENCHMARK(BM_FrameNotShown)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RestingFrameShown(benchmark::State& st) {
  Scene& s = scene();
  int frame = 0;
  const int64_t area = s.gl->renderer().rasterisedArea();
  for (auto _ : st) {
    drawRestingFrame(s, 100 + frame++ % 400);
    s.display->flip();
    // Has the flipped frame rasterised now, before the next opaque background can cause it to be
    // dropped as in BM_FrameNotShown.
    s.gl->renderer().rasteriseShown();
    s.gl->finish();
  }
  // 1.0 means a full 640x480 screen per frame. A changed strip of 105x16, the paddle moved by one
  // pixel, would be 1,680 / 307,200, about 0.0055.
  st.counters["rasterisedScreensPerFrame"] =
      static_cast<double>(s.gl->renderer().rasterisedArea() - area) / (640.0 * 480.0) /
      static_cast<double>(frame);
}
BENCHMARK(BM_RestingFrameShown)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
