#include "platform/gl/sprite_batch.h"

#include <cstddef>
#include <algorithm>
#include <cstring>

#include "platform/gl/shader.h"

namespace bf {

namespace {

// How the fragment shader treats the texel: premultiplied blending, or an
// opaque write of the straight colour (solid), or that write only where the
// alpha reaches one half (mask).
constexpr GLint kShaderBlended = 0;
constexpr GLint kShaderSolid = 1;
constexpr GLint kShaderMask = 2;

}  // namespace

bool SpriteBatch::init(const gl::Api& api, int screenWidth, int screenHeight,
                       std::string& error) {
  program_ = buildSpriteProgram(api, error);
  if (program_ == 0) return false;
  api.UseProgram(program_);
  api.Uniform1i(api.GetUniformLocation(program_, "picture"), 0);
  modeLocation_ = api.GetUniformLocation(program_, "mode");
  api.Uniform2f(api.GetUniformLocation(program_, "screenSize"), static_cast<float>(screenWidth),
                static_cast<float>(screenHeight));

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
  if (program_ != 0) api.DeleteProgram(program_);
  indexBuffer_ = vertexBuffer_ = vertexArray_ = program_ = 0;
  vertices_.clear();
  runs_.clear();
  markedRuns_ = 0;
}

void SpriteBatch::add(GLuint texture, int blend, const ClipRect& clip,
                      const SpriteVertex (&quad)[4], bool covers) {
  if (covers && !runs_.empty()) {
    droppedQuads_ += static_cast<int64_t>(vertices_.size() / 4);
    vertices_.clear();
    runs_.clear();
    markedRuns_ = 0;
  }
  Run* run = runs_.empty() ? nullptr : &runs_.back();
  if (run == nullptr || run->texture != texture || run->blend != blend || !(run->clip == clip) ||
      run->quads >= static_cast<size_t>(kMaxQuads)) {
    runs_.push_back(Run{texture, blend, clip, vertices_.size() / 4, 0});
    run = &runs_.back();
  }
  vertices_.insert(vertices_.end(), quad, quad + 4);
  run->quads += 1;
}

void SpriteBatch::rasteriseRuns(const gl::Api& api, size_t count) {
  count = std::min(count, runs_.size());
  if (count == 0) return;
  api.UseProgram(program_);
  api.BindVertexArray(vertexArray_);
  api.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  api.ActiveTexture(GL_TEXTURE0);
  api.Enable(GL_SCISSOR_TEST);
  appliedClip_ = ClipRect{-1, -1, -1, -1};
  for (size_t r = 0; r < count; ++r) {
    const Run& run = runs_[r];
    const int quads = static_cast<int>(run.quads);
    if (ringQuad_ + quads > kRingQuads) {
      // Full: fresh storage (orphaning), so the GPU keeps reading the old one.
      api.BufferData(GL_ARRAY_BUFFER, sizeof(SpriteVertex) * kRingQuads * 4, nullptr,
                     GL_STREAM_DRAW);
      ringQuad_ = 0;
    }
    // The range past the last run is not in use: no need to wait for the GPU.
    const auto offset = static_cast<GLintptr>(sizeof(SpriteVertex) * 4 * ringQuad_);
    const auto bytes = static_cast<GLsizeiptr>(sizeof(SpriteVertex) * 4 * run.quads);
    void* target = api.MapBufferRange(
        GL_ARRAY_BUFFER, offset, bytes,
        GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (target == nullptr) continue;
    std::memcpy(target, &vertices_[run.firstQuad * 4], static_cast<size_t>(bytes));
    api.UnmapBuffer(GL_ARRAY_BUFFER);
    if (!(run.clip == appliedClip_)) {
      api.Scissor(run.clip.x, run.clip.y, run.clip.width, run.clip.height);
      appliedClip_ = run.clip;
    }
    api.BindTexture(GL_TEXTURE_2D, run.texture);
    applyBlend(api, run.blend);
    api.DrawElementsBaseVertex(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr,
                               ringQuad_ * 4);
    ringQuad_ += quads;
    ++drawCalls_;
  }
  // Keep what lies past the drawn runs.
  if (count == runs_.size()) {
    vertices_.clear();
    runs_.clear();
  } else {
    const size_t firstKept = runs_[count].firstQuad;
    vertices_.erase(vertices_.begin(), vertices_.begin() + static_cast<ptrdiff_t>(firstKept * 4));
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<ptrdiff_t>(count));
    for (Run& run : runs_) run.firstQuad -= firstKept;
  }
  markedRuns_ = markedRuns_ > count ? markedRuns_ - count : 0;
}

void SpriteBatch::applyBlend(const gl::Api& api, int blend) {
  // The screen's alpha channel stays 1: blended modes leave it alone, the
  // opaque modes write 1.
  switch (blend) {
    case 1:
      api.Disable(GL_BLEND);
      api.Uniform1i(modeLocation_, kShaderMask);
      return;
    case 2:
      api.Disable(GL_BLEND);
      api.Uniform1i(modeLocation_, kShaderSolid);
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
  api.Uniform1i(modeLocation_, kShaderBlended);
}

}  // namespace bf
