// The one shader program that draws every sprite and glyph.
#pragma once

#include <string>

#include "platform/gl/gl_api.h"

namespace bf {

// Compiles and links the sprite program (attributes: 0 position in screen
// pixels, 1 texture coordinates, 2 tint and alpha; uniforms: picture,
// screenSize, mode). Returns 0 with the compiler's message in `error`.
GLuint buildSpriteProgram(const gl::Api& api, std::string& error);

// The program that copies the screen texture (uniform screen) onto the whole
// viewport: draw 4 vertices as a triangle strip, no attributes. A plain
// texture fetch, so a software rasteriser can take its fast copy path.
GLuint buildPresentProgram(const gl::Api& api, std::string& error);

}  // namespace bf
