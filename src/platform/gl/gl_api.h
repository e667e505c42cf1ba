// The OpenGL 3.3 core entry points the renderer uses, loaded at run time through
// a procedure-address function (SDL_GL_GetProcAddress) so no GL library symbol
// is linked directly and the same code runs on GLX and EGL contexts.
#pragma once

#include <GL/glcorearb.h>

#include <string>

namespace bf::gl {

// Each entry: the upper-case name inside PFNGL...PROC, and the member name (gl + member).
#define BF_GL_FUNCTIONS(X)                                                                     \
  X(ACTIVETEXTURE, ActiveTexture)                                                              \
  X(ATTACHSHADER, AttachShader)                                                                \
  X(BINDBUFFER, BindBuffer)                                                                    \
  X(BINDFRAMEBUFFER, BindFramebuffer)                                                          \
  X(BINDSAMPLER, BindSampler)                                                                  \
  X(BINDTEXTURE, BindTexture)                                                                  \
  X(BINDVERTEXARRAY, BindVertexArray)                                                          \
  X(BLENDFUNCSEPARATE, BlendFuncSeparate)                                                      \
  X(BLITFRAMEBUFFER, BlitFramebuffer)                                                          \
  X(BUFFERDATA, BufferData)                                                                    \
  X(CHECKFRAMEBUFFERSTATUS, CheckFramebufferStatus)                                            \
  X(CLEAR, Clear)                                                                              \
  X(CLEARCOLOR, ClearColor)                                                                    \
  X(COMPILESHADER, CompileShader)                                                              \
  X(CREATEPROGRAM, CreateProgram)                                                              \
  X(CREATESHADER, CreateShader)                                                                \
  X(DELETEBUFFERS, DeleteBuffers)                                                              \
  X(DELETEFRAMEBUFFERS, DeleteFramebuffers)                                                    \
  X(DELETEPROGRAM, DeleteProgram)                                                              \
  X(DELETESAMPLERS, DeleteSamplers)                                                            \
  X(DELETESHADER, DeleteShader)                                                                \
  X(DELETETEXTURES, DeleteTextures)                                                            \
  X(DELETEVERTEXARRAYS, DeleteVertexArrays)                                                    \
  X(DISABLE, Disable)                                                                          \
  X(DRAWARRAYS, DrawArrays)                                                                    \
  X(DRAWELEMENTSBASEVERTEX, DrawElementsBaseVertex)                                            \
  X(ENABLE, Enable)                                                                            \
  X(ENABLEVERTEXATTRIBARRAY, EnableVertexAttribArray)                                          \
  X(FINISH, Finish)                                                                            \
  X(FLUSH, Flush)                                                                              \
  X(FRAMEBUFFERTEXTURE2D, FramebufferTexture2D)                                                \
  X(GENBUFFERS, GenBuffers)                                                                    \
  X(GENERATEMIPMAP, GenerateMipmap)                                                            \
  X(GENFRAMEBUFFERS, GenFramebuffers)                                                          \
  X(GENSAMPLERS, GenSamplers)                                                                  \
  X(GENTEXTURES, GenTextures)                                                                  \
  X(GENVERTEXARRAYS, GenVertexArrays)                                                          \
  X(GETERROR, GetError)                                                                        \
  X(GETINTEGERV, GetIntegerv)                                                                  \
  X(GETPROGRAMINFOLOG, GetProgramInfoLog)                                                      \
  X(GETPROGRAMIV, GetProgramiv)                                                                \
  X(GETSHADERINFOLOG, GetShaderInfoLog)                                                        \
  X(GETSHADERIV, GetShaderiv)                                                                  \
  X(GETUNIFORMLOCATION, GetUniformLocation)                                                    \
  X(LINKPROGRAM, LinkProgram)                                                                  \
  X(MAPBUFFERRANGE, MapBufferRange)                                                            \
  X(PIXELSTOREI, PixelStorei)                                                                  \
  X(READPIXELS, ReadPixels)                                                                    \
  X(SAMPLERPARAMETERI, SamplerParameteri)                                                      \
  X(SCISSOR, Scissor)                                                                          \
  X(SHADERSOURCE, ShaderSource)                                                                \
  X(TEXIMAGE2D, TexImage2D)                                                                    \
  X(TEXPARAMETERI, TexParameteri)                                                              \
  X(TEXSUBIMAGE2D, TexSubImage2D)                                                              \
  X(UNIFORM1I, Uniform1i)                                                                      \
  X(UNIFORM2F, Uniform2f)                                                                      \
  X(UNMAPBUFFER, UnmapBuffer)                                                                  \
  X(USEPROGRAM, UseProgram)                                                                    \
  X(VERTEXATTRIBPOINTER, VertexAttribPointer)                                                  \
  X(VIEWPORT, Viewport)

// Function pointers of one context; call as api.Clear(...).
struct Api {
// Turns one list entry into one typed member: X(CLEAR, Clear) becomes PFNGLCLEARPROC Clear =
// nullptr. The first argument must complete a pointer type that glcorearb.h declares, or the
// struct does not compile. The second is both the member's name and, with gl in front, the string
// loadApi asks the loader for, so its spelling and case must match the real OpenGL function. The
// null default matters: GlRenderer::release tests DeleteTextures against null to tell whether
// there is anything it can call, so a renderer whose init never ran returns there without touching
// OpenGL.
#define BF_GL_MEMBER(upper, name) PFNGL##upper##PROC name = nullptr;
  // Members are declared in list order, the same order in which loadApi fills them, because both
  // expand the one list. To use another OpenGL function, add a single line to BF_GL_FUNCTIONS; the
  // member and its lookup both follow from it, and loading then fails if the loader returns null
  // for it. After a failed load the table is only partly filled: if BlendFuncSeparate is the first
  // one missing, the entries from ActiveTexture to BindVertexArray are set, while
  // BlendFuncSeparate and, in a fresh Api, everything after it are null. The pointers should be
  // called only while the context they were loaded for is current.
  BF_GL_FUNCTIONS(BF_GL_MEMBER)
#undef BF_GL_MEMBER
};

using ProcLoader = void* (*)(const char* name);

// Fills every entry; false with the first missing name in `error`.
bool loadApi(Api& api, ProcLoader loader, std::string& error);

}  // namespace bf::gl
