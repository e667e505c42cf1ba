#include "platform/gl/shader.h"

namespace bf {

namespace {

const char* const kVertexSource = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 tint;
uniform vec2 screenSize;
out vec2 uv;
out vec4 colour;
void main() {
  // Screen pixels, y down, to clip space; screen row 0 is the top of the framebuffer.
  vec2 clip = position / screenSize * 2.0 - 1.0;
  gl_Position = vec4(clip.x, -clip.y, 0.0, 1.0);
  uv = texCoord;
  colour = tint;
}
)";

// Textures hold premultiplied alpha. Three programs, one a way of writing, so
// that the common one is a bare fetch and multiply (a software rasteriser runs
// every branch of a shader for every pixel): blended (the fixed-function blend
// does the rest), solid (the straight colour written opaquely) and mask (the
// same only where the drawn alpha reaches one half).
const char* const kBlendedFragmentSource = R"(#version 330 core
in vec2 uv;
in vec4 colour;
uniform sampler2D picture;
out vec4 result;
void main() {
  result = texture(picture, uv) * vec4(colour.rgb * colour.a, colour.a);
}
)";

// Solid and mask, after a "#version" line; the mask defines MASK.
const char* const kOpaqueFragmentBody = R"(
in vec2 uv;
in vec4 colour;
uniform sampler2D picture;
out vec4 result;
void main() {
  vec4 texel = texture(picture, uv);
#ifdef MASK
  if (texel.a * colour.a < 0.5) discard;
#endif
  vec3 straight = texel.a > 0.0 ? texel.rgb / texel.a : vec3(0.0);
  result = vec4(straight * colour.rgb, 1.0);
}
)";

const char* const kPresentVertexSource = R"(#version 330 core
out vec2 uv;
void main() {
  // Corners 0..3 of the viewport as a strip; texture row 0 is the screen's bottom row.
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  uv = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kPresentFragmentSource = R"(#version 330 core
in vec2 uv;
uniform sampler2D screen;
out vec4 result;
void main() {
  result = texture(screen, uv);
}
)";

GLuint compile(const gl::Api& api, GLenum kind, const char* source, std::string& error) {
  const GLuint shader = api.CreateShader(kind);
  api.ShaderSource(shader, 1, &source, nullptr);
  api.CompileShader(shader);
  GLint ok = GL_FALSE;
  api.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char log[1024] = {};
  api.GetShaderInfoLog(shader, sizeof log, nullptr, log);
  error = std::string("shader compile failed: ") + log;
  api.DeleteShader(shader);
  return 0;
}

GLuint link(const gl::Api& api, const char* vertexSource, const char* fragmentSource,
            std::string& error) {
  const GLuint vertex = compile(api, GL_VERTEX_SHADER, vertexSource, error);
  if (vertex == 0) return 0;
  const GLuint fragment = compile(api, GL_FRAGMENT_SHADER, fragmentSource, error);
  if (fragment == 0) {
    api.DeleteShader(vertex);
    return 0;
  }
  const GLuint program = api.CreateProgram();
  api.AttachShader(program, vertex);
  api.AttachShader(program, fragment);
  api.LinkProgram(program);
  api.DeleteShader(vertex);
  api.DeleteShader(fragment);
  GLint ok = GL_FALSE;
  api.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  char log[1024] = {};
  api.GetProgramInfoLog(program, sizeof log, nullptr, log);
  error = std::string("shader link failed: ") + log;
  api.DeleteProgram(program);
  return 0;
}

}  // namespace

GLuint buildSpriteProgram(const gl::Api& api, SpriteWrite write, std::string& error) {
  if (write == SpriteWrite::Blended) return link(api, kVertexSource, kBlendedFragmentSource, error);
  const std::string opaque = std::string("#version 330 core\n") +
                             (write == SpriteWrite::Mask ? "#define MASK\n" : "") + kOpaqueFragmentBody;
  return link(api, kVertexSource, opaque.c_str(), error);
}

GLuint buildPresentProgram(const gl::Api& api, std::string& error) {
  return link(api, kPresentVertexSource, kPresentFragmentSource, error);
}

}  // namespace bf
