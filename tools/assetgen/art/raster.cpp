/*
 * Paints layers sample by sample onto a premultiplied float canvas and turns the result into
 * straight 8-bit pictures, with helpers that blend, enlarge and create such pictures. A fill asks
 * its shape for coverage and its shader for colour at a sample's centre, then merges them by paint
 * mode. Fills take effect in call order, so the atop modes need something painted beneath them
 * first. Resolving only reads the samples, so painting may go on afterwards.
 */
#include "art/raster.h"

namespace assetgen {

Color hex(uint32_t rgb, float alpha) {
  return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f,
          float(rgb & 255) / 255.0f, alpha};
}

Color mix(Color a, Color b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

Color shade(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

Color withAlpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

Canvas::Canvas(int width, int height, int supersample)
    : width_(width), height_(height), ss_(supersample),
      px_(size_t(width) * size_t(height) * size_t(supersample * supersample) * 4, 0.0f) {}

void Canvas::fill(const Shape& shape, const Shader& shader, Paint mode) {
  const int w = width_ * ss_, h = height_ * ss_;
  const float inv = 1.0f / float(ss_);
  for (int sy = 0; sy < h; ++sy) {
    for (int sx = 0; sx < w; ++sx) {
      // Sample centres are given in picture pixels, the first at 0.125 with 4 samples per pixel,
      // so shapes and shaders need not know the supersampling.
      Vec2 p{(float(sx) + 0.5f) * inv, (float(sy) + 0.5f) * inv};
      // Coverage ramps across one sample around the zero line.
      float cover = clamp01(0.5f - shape(p) * float(ss_));
      // With 4 samples per pixel, coverage is full from 0.125 pixels inside the edge, half on it
      // and zero from 0.125 outside; the shader is not called for samples left uncovered.
      if (cover <= 0.0f) continue;
      Color c = shader(p);
      float s = clamp01(c.a) * cover;
      if (s <= 0.0f) continue;
      float* d = &px_[(size_t(sy) * size_t(w) + size_t(sx)) * 4];
      switch (mode) {
        case Paint::Over:
          d[0] = c.r * s + d[0] * (1.0f - s);
          d[1] = c.g * s + d[1] * (1.0f - s);
          d[2] = c.b * s + d[2] * (1.0f - s);
          d[3] = s + d[3] * (1.0f - s);
          break;
        case Paint::Atop:
          // Scaling the source by the alpha already there keeps the colour premultiplied while
          // d[3] stays as it was; an empty sample stays empty.
          d[0] = c.r * s * d[3] + d[0] * (1.0f - s);
          d[1] = c.g * s * d[3] + d[1] * (1.0f - s);
          d[2] = c.b * s * d[3] + d[2] * (1.0f - s);
          break;
        case Paint::AddAtop:
          // Sums may grow beyond the sample's alpha here; resolve clamps them after averaging.
          d[0] += c.r * s * d[3];
          d[1] += c.g * s * d[3];
          d[2] += c.b * s * d[3];
          break;
      }
    }
  }
}

void Canvas::fill(const Shape& shape, Color color, Paint mode) {
  fill(shape, [color](Vec2) { return color; }, mode);
}

void Canvas::fillAll(const Shader& shader, Paint mode) {
  // A constant distance of -1 lies deep enough inside to give full coverage at any supersampling.
  fill([](Vec2) { return -1.0f; }, shader, mode);
}

Picture Canvas::resolve() const {
  Picture out;
  out.width = width_;
  out.height = height_;
  out.rgba.resize(size_t(width_) * size_t(height_) * 4);
  const int w = width_ * ss_;
  const float n = float(ss_ * ss_);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < ss_; ++j) {
        for (int i = 0; i < ss_; ++i) {
          const float* s = &px_[(size_t(y * ss_ + j) * size_t(w) + size_t(x * ss_ + i)) * 4];
          for (int k = 0; k < 4; ++k) sum[k] += s[k];
        }
      }
      float a = clamp01(sum[3] / n);
      uint8_t* o = &out.rgba[(size_t(y) * size_t(width_) + size_t(x)) * 4];
      uint8_t a8 = uint8_t(std::lround(a * 255.0f));
      for (int k = 0; k < 3; ++k) {
        // Averaging premultiplied values and then dividing by the average alpha keeps empty
        // samples from darkening edges: half white and half empty samples average to 0.5 in colour
        // and alpha, which gives white at alpha 128. A pixel whose alpha rounds to 0 becomes
        // black, which also avoids dividing by zero.
        float v = a8 > 0 ? clamp01(sum[k] / n / a) : 0.0f;
        o[k] = uint8_t(std::lround(v * 255.0f));
      }
      o[3] = a8;
      // The game masks (255, 0, 255) away, so never emit it.
      if (o[0] == 255 && o[1] == 0 && o[2] == 255) o[2] = 254;
    }
  }
  return out;
}

void blit(Picture& base, const Picture& top, int x, int y) {
  for (int ty = 0; ty < top.height; ++ty) {
    int by = y + ty;
    // Rows and columns of top that fall outside base are skipped, so x and y may be negative.
    if (by < 0 || by >= base.height) continue;
    for (int tx = 0; tx < top.width; ++tx) {
      int bx = x + tx;
      if (bx < 0 || bx >= base.width) continue;
      const uint8_t* s = &top.rgba[(size_t(ty) * size_t(top.width) + size_t(tx)) * 4];
      uint8_t* d = &base.rgba[(size_t(by) * size_t(base.width) + size_t(bx)) * 4];
      float sa = float(s[3]) / 255.0f, da = float(d[3]) / 255.0f;
      float oa = sa + da * (1.0f - sa);
      for (int k = 0; k < 3; ++k) {
        // Both pictures hold straight colour, so each side is weighted by its alpha and the sum
        // divided by the resulting alpha.
        float v = oa > 0 ? (float(s[k]) * sa + float(d[k]) * da * (1.0f - sa)) / oa : 0.0f;
        d[k] = uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
      }
      d[3] = uint8_t(std::lround(oa * 255.0f));
    }
  }
}

Picture enlarge(const Picture& p, int factor) {
  Picture out;
  out.width = p.width * factor;
  out.height = p.height * factor;
  out.rgba.resize(size_t(out.width) * size_t(out.height) * 4);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Integer division repeats source pixels: with factor 3, output columns 0 to 2 all read
      // source column 0.
      const uint8_t* s = &p.rgba[(size_t(y / factor) * size_t(p.width) + size_t(x / factor)) * 4];
      std::copy(s, s + 4, &out.rgba[(size_t(y) * size_t(out.width) + size_t(x)) * 4]);
    }
  }
  return out;
}

Picture solidPicture(int width, int height, Color color) {
  Picture out;
  out.width = width;
  out.height = height;
  out.rgba.resize(size_t(width) * size_t(height) * 4);
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    out.rgba[i] = uint8_t(std::lround(clamp01(color.r) * 255.0f));
    out.rgba[i + 1] = uint8_t(std::lround(clamp01(color.g) * 255.0f));
    out.rgba[i + 2] = uint8_t(std::lround(clamp01(color.b) * 255.0f));
    out.rgba[i + 3] = uint8_t(std::lround(clamp01(color.a) * 255.0f));
  }
  return out;
}

}  // namespace assetgen
