// The shader programs that draw every sprite and glyph, and the one that presents the screen.
#pragma once

#include <string>

#include "platform/gl/gl_api.h"

namespace bf {

// How a sprite program writes: premultiplied colour for the blend unit, the
// straight colour opaquely, or that only where the drawn alpha reaches one half.
enum class SpriteWrite { Blended, Solid, Mask };

// Compiles and links a sprite program (attributes: 0 position in screen
// pixels, 1 texture coordinates, 2 tint and alpha; uniforms: picture,
// screenSize). Returns 0 with the compiler's message in `error`.
GLuint buildSpriteProgram(const gl::Api& api, SpriteWrite write, std::string& error);

// The program that copies the screen texture (uniform screen) onto the whole
// viewport: draw 4 vertices as a triangle strip, no attributes. A plain
// texture fetch, so a software rasteriser can take its fast copy path.
GLuint buildPresentProgram(const gl::Api& api, std::string& error);

}  // namespace bf
