#include "platform/gl/sprite_batch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/gl/shader.h"

namespace bf {

namespace {

// Damage is gathered on a grid of 16x16 tiles and drawn as at most this many
// rectangles (each one more pass over the frame's quads).
constexpr int kTile = 16;
constexpr size_t kMaxDamageRects = 4;
// Outside quads between two that reach into a pass's rectangle, drawn anyway
// rather than splitting the draw call.
constexpr size_t kGap = 8;
// How far back a run looks for a group to join, and how many pairs of quads
// it may compare to show that it can (beyond that it starts a group).
constexpr size_t kGroupLookBack = 16;
constexpr size_t kMaxGroupChecks = 4096;
constexpr uint32_t kNoQuad = 0xffffffffu;

bool sameVertices(const SpriteVertex* a, const SpriteVertex* b) {
  return std::memcmp(a, b, sizeof(SpriteVertex) * 4) == 0;
}

int64_t area(const ScreenRect& r) { return int64_t(r.x1 - r.x0) * (r.y1 - r.y0); }

ScreenRect unite(const ScreenRect& a, const ScreenRect& b) {
  return ScreenRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                    std::max(a.y1, b.y1)};
}

// Gathers the rectangles into at most kMaxDamageRects: each joins the group
// whose bounding box grows least, when that adds no more than its own area;
// too many groups merge the pair that grows least. Changes far apart (a ball
// near the top, the paddle at the bottom) stay apart.
void groupRects(std::vector<ScreenRect>& rects) {
  if (rects.size() <= kMaxDamageRects) return;
  std::vector<ScreenRect> groups;
  for (const ScreenRect& r : rects) {
    size_t best = groups.size();
    int64_t bestGrowth = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      const int64_t growth = area(unite(groups[g], r)) - area(groups[g]) - area(r);
      if (best == groups.size() || growth < bestGrowth) {
        best = g;
        bestGrowth = growth;
      }
    }
    if (best < groups.size() && bestGrowth <= area(r)) {
      groups[best] = unite(groups[best], r);
    } else {
      groups.push_back(r);
    }
    while (groups.size() > kMaxDamageRects) {
      size_t a = 0, b = 1;
      int64_t least = 0;
      for (size_t i = 0; i < groups.size(); ++i)
        for (size_t j = i + 1; j < groups.size(); ++j) {
          const int64_t growth = area(unite(groups[i], groups[j])) - area(groups[i]) - area(groups[j]);
          if ((i == 0 && j == 1) || growth < least) {
            a = i;
            b = j;
            least = growth;
          }
        }
      groups[a] = unite(groups[a], groups[b]);
      groups.erase(groups.begin() + static_cast<ptrdiff_t>(b));
    }
  }
  rects.swap(groups);
}

}  // namespace

bool SpriteBatch::init(const gl::Api& api, int screenWidth, int screenHeight,
                       std::string& error) {
  screenWidth_ = screenWidth;
  screenHeight_ = screenHeight;
  const SpriteWrite writes[kPrograms] = {SpriteWrite::Blended, SpriteWrite::Solid, SpriteWrite::Mask};
  for (int i = 0; i < kPrograms; ++i) {
    programs_[i] = buildSpriteProgram(api, writes[i], error);
    if (programs_[i] == 0) {
      release(api);
      return false;
    }
    api.UseProgram(programs_[i]);
    api.Uniform1i(api.GetUniformLocation(programs_[i], "picture"), 0);
    api.Uniform2f(api.GetUniformLocation(programs_[i], "screenSize"),
                  static_cast<float>(screenWidth), static_cast<float>(screenHeight));
  }

  api.GenSamplers(1, &nearestSampler_);
  api.SamplerParameteri(nearestSampler_, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  api.SamplerParameteri(nearestSampler_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  api.SamplerParameteri(nearestSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  api.SamplerParameteri(nearestSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  api.GenVertexArrays(1, &vertexArray_);
  api.BindVertexArray(vertexArray_);
  api.GenBuffers(1, &vertexBuffer_);
  api.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  api.BufferData(GL_ARRAY_BUFFER, sizeof(SpriteVertex) * kRingQuads * 4, nullptr, GL_STREAM_DRAW);
  ringQuad_ = 0;
  const auto stride = static_cast<GLsizei>(sizeof(SpriteVertex));
  api.EnableVertexAttribArray(0);
  api.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, x)));
  api.EnableVertexAttribArray(1);
  api.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, u)));
  api.EnableVertexAttribArray(2);
  api.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(SpriteVertex, red)));

  // Two triangles per quad, the same for every quad: built once.
  std::vector<uint16_t> indices;
  indices.reserve(kMaxQuads * 6);
  for (int q = 0; q < kMaxQuads; ++q) {
    const auto base = static_cast<uint16_t>(q * 4);
    for (int corner : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + corner));
  }
  api.GenBuffers(1, &indexBuffer_);
  api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  api.BufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
  vertices_.reserve(kMaxQuads * 4);
  return true;
}

void SpriteBatch::release(const gl::Api& api) {
  if (indexBuffer_ != 0) api.DeleteBuffers(1, &indexBuffer_);
  if (vertexBuffer_ != 0) api.DeleteBuffers(1, &vertexBuffer_);
  if (vertexArray_ != 0) api.DeleteVertexArrays(1, &vertexArray_);
  if (nearestSampler_ != 0) api.DeleteSamplers(1, &nearestSampler_);
  nearestSampler_ = 0;
  for (GLuint& program : programs_) {
    if (program != 0) api.DeleteProgram(program);
    program = 0;
  }
  indexBuffer_ = vertexBuffer_ = vertexArray_ = 0;
  vertices_.clear();
  runs_.clear();
  markedRuns_ = 0;
  previousValid_ = false;
}

void SpriteBatch::add(GLuint texture, int blend, const ClipRect& clip,
                      const SpriteVertex (&quad)[4], bool covers, bool texelExact) {
  if (covers && !runs_.empty()) {
    droppedQuads_ += static_cast<int64_t>(vertices_.size() / 4);
    vertices_.clear();
    runs_.clear();
    markedRuns_ = 0;
  }
  if (runs_.empty()) startsWithCover_ = covers;
  Run* run = runs_.empty() ? nullptr : &runs_.back();
  if (run == nullptr || run->texture != texture || run->blend != blend || !(run->clip == clip) ||
      run->texelExact != texelExact || run->quads >= static_cast<size_t>(kMaxQuads)) {
    runs_.push_back(Run{texture, blend, clip, texelExact, vertices_.size() / 4, 0});
    run = &runs_.back();
  }
  vertices_.insert(vertices_.end(), quad, quad + 4);
  run->quads += 1;
}

void SpriteBatch::rasterise(const gl::Api& api) {
  if (runs_.empty()) return;
  const std::vector<ScreenRect> whole{ScreenRect{0, 0, screenWidth_, screenHeight_}};
  addDamage(whole);
  previousValid_ = false;
  rasteriseRuns(api, runs_.size(), whole);
}

void SpriteBatch::rasteriseToMark(const gl::Api& api) {
  const size_t count = markedRuns_;
  if (count == 0) return;
  const bool wholeFrame = startsWithCover_;
  std::vector<ScreenRect> rects{ScreenRect{0, 0, screenWidth_, screenHeight_}};
  if (wholeFrame && previousValid_) findDamage(count, rects);
  if (wholeFrame) {
    const size_t quads = runs_[count - 1].firstQuad + runs_[count - 1].quads;
    previousRuns_.assign(runs_.begin(), runs_.begin() + static_cast<ptrdiff_t>(count));
    previousVertices_.assign(vertices_.begin(), vertices_.begin() + static_cast<ptrdiff_t>(quads * 4));
  }
  previousValid_ = wholeFrame;
  addDamage(rects);
  rasteriseRuns(api, count, rects);
}

void SpriteBatch::addDamage(const std::vector<ScreenRect>& rects) {
  damage_.insert(damage_.end(), rects.begin(), rects.end());
  groupRects(damage_);
}

void SpriteBatch::findDamage(size_t count, std::vector<ScreenRect>& rects) {
  const int columns = (screenWidth_ + kTile - 1) / kTile;
  const int rows = (screenHeight_ + kTile - 1) / kTile;
  std::vector<uint8_t>& tiles = tiles_;
  tiles.assign(static_cast<size_t>(columns) * rows, 0);
  bool any = false;
  // Marks the tiles under a quad, one pixel wider all round for filtering and rounding.
  // (A corner that is no number gives a box over everything: every tile.)
  auto mark = [&](const SpriteVertex* q) {
    const QuadBox b = quadBox(q);
    // Clamped as reals first: a quad far off the screen must not overflow an int.
    auto pixel = [](float v, int size) { return std::clamp(v, -2.0f, float(size) + 2.0f); };
    const int x0 = std::clamp(static_cast<int>(std::floor(pixel(b.minX, screenWidth_))) - 1, 0, screenWidth_);
    const int x1 = std::clamp(static_cast<int>(std::ceil(pixel(b.maxX, screenWidth_))) + 1, 0, screenWidth_);
    const int y0 = std::clamp(static_cast<int>(std::floor(pixel(b.minY, screenHeight_))) - 1, 0, screenHeight_);
    const int y1 = std::clamp(static_cast<int>(std::ceil(pixel(b.maxY, screenHeight_))) + 1, 0, screenHeight_);
    if (x0 >= x1 || y0 >= y1) return;
    for (int ty = y0 / kTile; ty <= (y1 - 1) / kTile; ++ty)
      for (int tx = x0 / kTile; tx <= (x1 - 1) / kTile; ++tx)
        tiles[static_cast<size_t>(ty) * columns + tx] = 1;
    any = true;
  };
  // Quad i of each frame with the run it belongs to; runs compared by what they set.
  size_t runNew = 0, runOld = 0, inNew = 0, inOld = 0;
  const size_t quadsNew = runs_[count - 1].firstQuad + runs_[count - 1].quads;
  const size_t quadsOld = previousVertices_.size() / 4;
  for (size_t i = 0; i < std::max(quadsNew, quadsOld); ++i) {
    const SpriteVertex* qNew = i < quadsNew ? &vertices_[i * 4] : nullptr;
    const SpriteVertex* qOld = i < quadsOld ? &previousVertices_[i * 4] : nullptr;
    bool same = qNew != nullptr && qOld != nullptr && sameVertices(qNew, qOld);
    if (same) {
      const Run& a = runs_[runNew];
      const Run& b = previousRuns_[runOld];
      same = a.texture == b.texture && a.blend == b.blend && a.clip == b.clip;
    }
    if (!same) {
      if (qNew != nullptr) mark(qNew);
      if (qOld != nullptr) mark(qOld);
    }
    if (qNew != nullptr && ++inNew == runs_[runNew].quads) {
      ++runNew;
      inNew = 0;
    }
    if (qOld != nullptr && ++inOld == previousRuns_[runOld].quads) {
      ++runOld;
      inOld = 0;
    }
  }
  rects.clear();
  if (!any) return;
  // Spans of marked tiles per tile row; a span that continues the one above with the same ends grows it.
  std::vector<size_t> open;  // rects ending at the previous tile row
  for (int ty = 0; ty < rows; ++ty) {
    std::vector<size_t> next;
    for (int tx = 0; tx < columns;) {
      if (tiles[static_cast<size_t>(ty) * columns + tx] == 0) {
        ++tx;
        continue;
      }
      int end = tx;
      while (end < columns && tiles[static_cast<size_t>(ty) * columns + end] != 0) ++end;
      const int x0 = tx * kTile, x1 = std::min(end * kTile, screenWidth_);
      const int y0 = ty * kTile, y1 = std::min((ty + 1) * kTile, screenHeight_);
      bool grown = false;
      for (size_t r : open) {
        if (rects[r].x0 == x0 && rects[r].x1 == x1 && rects[r].y1 == y0) {
          rects[r].y1 = y1;
          next.push_back(r);
          grown = true;
          break;
        }
      }
      if (!grown) {
        rects.push_back(ScreenRect{x0, y0, x1, y1});
        next.push_back(rects.size() - 1);
      }
      tx = end;
    }
    open.swap(next);
  }
  groupRects(rects);
}

SpriteBatch::Footprint SpriteBatch::footprint(const QuadBox& b) {
  // Pixel i is drawn when its centre i + 0.5 lies inside; vertices snap to
  // 1/256 of a pixel, so allow 1/128 either way. Clamped as reals first.
  constexpr float kSnap = 1.0f / 128.0f;
  auto low = [](float v) { return int(std::ceil(std::clamp(v - 0.5f - kSnap, -1e6f, 1e6f))); };
  auto high = [](float v) { return int(std::floor(std::clamp(v - 0.5f + kSnap, -1e6f, 1e6f))); };
  return Footprint{low(b.minX), low(b.minY), high(b.maxX), high(b.maxY)};
}

void SpriteBatch::groupRuns(size_t count) {
  const size_t quads = runs_[count - 1].firstQuad + runs_[count - 1].quads;
  boxes_.resize(quads);
  footprints_.resize(quads);
  for (size_t i = 0; i < quads; ++i) {
    boxes_[i] = quadBox(&vertices_[i * 4]);
    footprints_[i] = footprint(boxes_[i]);
  }
  nextInGroup_.assign(quads, kNoQuad);
  groups_.clear();
  groupFootprints_.clear();
  groupHead_.clear();
  groupTail_.clear();
  for (size_t r = 0; r < count; ++r) {
    const Run& run = runs_[r];
    Footprint box = footprints_[run.firstQuad];
    for (size_t i = run.firstQuad + 1; i < run.firstQuad + run.quads; ++i) {
      const Footprint& f = footprints_[i];
      box = Footprint{std::min(box.x0, f.x0), std::min(box.y0, f.y0), std::max(box.x1, f.x1),
                      std::max(box.y1, f.y1)};
    }
    // The newest group drawn the same way; an older one would have more in between.
    size_t target = groups_.size();
    for (size_t k = groups_.size(); k-- > 0 && groups_.size() - k <= kGroupLookBack;) {
      if (groups_[k].sameState(run)) {
        target = k;
        break;
      }
    }
    bool joins = target < groups_.size() &&
                 groups_[target].quads + run.quads <= static_cast<size_t>(kMaxQuads);
    size_t checks = 0;
    for (size_t h = target + 1; joins && h < groups_.size(); ++h) {
      if (!box.meets(groupFootprints_[h])) continue;
      checks += run.quads * groups_[h].quads;
      if (checks > kMaxGroupChecks) {
        joins = false;
        break;
      }
      for (uint32_t b = groupHead_[h]; joins && b != kNoQuad; b = nextInGroup_[b]) {
        if (!box.meets(footprints_[b])) continue;
        for (size_t a = run.firstQuad; a < run.firstQuad + run.quads; ++a) {
          if (footprints_[a].meets(footprints_[b])) {
            joins = false;
            break;
          }
        }
      }
    }
    // The run's quads, linked in order.
    for (size_t a = run.firstQuad; a + 1 < run.firstQuad + run.quads; ++a)
      nextInGroup_[a] = static_cast<uint32_t>(a + 1);
    const auto first = static_cast<uint32_t>(run.firstQuad);
    const auto last = static_cast<uint32_t>(run.firstQuad + run.quads - 1);
    if (joins) {
      nextInGroup_[groupTail_[target]] = first;
      groupTail_[target] = last;
      groups_[target].quads += run.quads;
      Footprint& g = groupFootprints_[target];
      g = Footprint{std::min(g.x0, box.x0), std::min(g.y0, box.y0), std::max(g.x1, box.x1),
                    std::max(g.y1, box.y1)};
    } else {
      groups_.push_back(run);
      groupFootprints_.push_back(box);
      groupHead_.push_back(first);
      groupTail_.push_back(last);
    }
  }
  drawOrder_.clear();
  for (size_t g = 0; g < groups_.size(); ++g) {
    groups_[g].firstQuad = drawOrder_.size();
    for (uint32_t q = groupHead_[g]; q != kNoQuad; q = nextInGroup_[q]) drawOrder_.push_back(q);
  }
}

void SpriteBatch::rasteriseRuns(const gl::Api& api, size_t count,
                                const std::vector<ScreenRect>& rects) {
  count = std::min(count, runs_.size());
  if (count == 0) return;
  const size_t quads = runs_[count - 1].firstQuad + runs_[count - 1].quads;
  if (!rects.empty()) {
    // Each run's blend mode picks its program (applyBlend).
    api.BindVertexArray(vertexArray_);
    api.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    api.ActiveTexture(GL_TEXTURE0);
    api.Enable(GL_SCISSOR_TEST);
    groupRuns(count);
    // Every run goes up at once, so each rectangle's pass draws from the same storage.
    if (ringQuad_ + static_cast<int>(quads) > kRingQuads) {
      // Full: fresh storage (orphaning), so the GPU keeps reading the old one.
      api.BufferData(GL_ARRAY_BUFFER, sizeof(SpriteVertex) * kRingQuads * 4, nullptr,
                     GL_STREAM_DRAW);
      ringQuad_ = 0;
    }
    // The range past the last upload is not in use: no need to wait for the GPU.
    const auto offset = static_cast<GLintptr>(sizeof(SpriteVertex) * 4 * ringQuad_);
    const auto bytes = static_cast<GLsizeiptr>(sizeof(SpriteVertex) * 4 * quads);
    void* target = api.MapBufferRange(
        GL_ARRAY_BUFFER, offset, bytes,
        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (target != nullptr) {
      auto* out = static_cast<SpriteVertex*>(target);
      for (size_t i = 0; i < quads; ++i)
        std::memcpy(out + i * 4, &vertices_[size_t(drawOrder_[i]) * 4], sizeof(SpriteVertex) * 4);
      api.UnmapBuffer(GL_ARRAY_BUFFER);
      // A rectangle's pass draws only the stretches of a group whose quads'
      // boxes (groupRuns found them) reach into it: what lies outside the
      // scissor would make no pixel anyway, so a small change costs few vertices.
      auto reaches = [&](size_t q, float left, float top, float right, float bottom) {
        return boxes_[drawOrder_[q]].reaches(left, top, right, bottom);
      };
      int blend = -1, nearest = -1;
      GLuint texture = 0;
      for (const ScreenRect& rect : rects) {
        rasterisedArea_ += int64_t(rect.x1 - rect.x0) * (rect.y1 - rect.y0);
        for (const Run& run : groups_) {
          // The group's clip and this rectangle (in framebuffer rows, bottom up).
          const int x0 = std::max(run.clip.x, rect.x0);
          const int x1 = std::min(run.clip.x + run.clip.width, rect.x1);
          const int y0 = std::max(run.clip.y, screenHeight_ - rect.y1);
          const int y1 = std::min(run.clip.y + run.clip.height, screenHeight_ - rect.y0);
          if (x0 >= x1 || y0 >= y1) continue;
          // The scissor in screen rows (top down), for the boxes.
          const float left = float(x0), right = float(x1);
          const float top = float(screenHeight_ - y1), bottom = float(screenHeight_ - y0);
          size_t q = run.firstQuad;
          const size_t end = run.firstQuad + run.quads;
          bool stateSet = false;
          while (q < end) {
            while (q < end && !reaches(q, left, top, right, bottom)) ++q;
            if (q == end) break;
            // A stretch ends where kGap quads in a row stay outside.
            size_t last = q, gap = 0;
            for (size_t i = q + 1; i < end && gap < kGap; ++i) {
              if (reaches(i, left, top, right, bottom)) {
                last = i;
                gap = 0;
              } else {
                ++gap;
              }
            }
            if (!stateSet) {
              api.Scissor(x0, y0, x1 - x0, y1 - y0);
              if (run.texture != texture) {
                api.BindTexture(GL_TEXTURE_2D, run.texture);
                texture = run.texture;
              }
              if (run.blend != blend) {
                applyBlend(api, run.blend);
                blend = run.blend;
              }
              if (int(run.texelExact) != nearest) {
                api.BindSampler(0, run.texelExact ? nearestSampler_ : 0);
                nearest = int(run.texelExact);
              }
              stateSet = true;
            }
            api.DrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>((last - q + 1) * 6),
                                       GL_UNSIGNED_SHORT, nullptr,
                                       ringQuad_ * 4 + static_cast<GLint>(q * 4));
            ++drawCalls_;
            drawnQuads_ += static_cast<int64_t>(last - q + 1);
            q = last + 1;
          }
        }
      }
      // The present and texture uploads use unit 0 with each texture's own filter.
      if (nearest == 1) api.BindSampler(0, 0);
      ringQuad_ += static_cast<int>(quads);
    }
  }
  // Keep what lies past the drawn runs.
  if (count == runs_.size()) {
    vertices_.clear();
    runs_.clear();
  } else {
    vertices_.erase(vertices_.begin(), vertices_.begin() + static_cast<ptrdiff_t>(quads * 4));
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<ptrdiff_t>(count));
    for (Run& run : runs_) run.firstQuad -= quads;
    startsWithCover_ = false;
  }
  markedRuns_ = markedRuns_ > count ? markedRuns_ - count : 0;
}

void SpriteBatch::applyBlend(const gl::Api& api, int blend) {
  // The screen's alpha channel stays 1: blended modes leave it alone, the
  // opaque modes write 1.
  switch (blend) {
    case 1:
      api.Disable(GL_BLEND);
      api.UseProgram(programs_[kMaskProgram]);
      return;
    case 2:
      api.Disable(GL_BLEND);
      api.UseProgram(programs_[kSolidProgram]);
      return;
    case 4:
      // Light: the premultiplied source (colour x alpha) is added.
      api.Enable(GL_BLEND);
      api.BlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
      break;
    case 5:
      // Shade: the screen is multiplied by the source colour; where the
      // picture is transparent the screen is left as it was.
      api.Enable(GL_BLEND);
      api.BlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      break;
    default:
      // Alpha: premultiplied source over the screen.
      api.Enable(GL_BLEND);
      api.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
      break;
  }
  api.UseProgram(programs_[kBlendedProgram]);
}

}  // namespace bf
