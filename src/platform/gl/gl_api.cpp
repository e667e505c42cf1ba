/*
 * Resolves the header's list of OpenGL functions one by one through the caller's loader, stopping
 * at the first that comes back null.
 */
#include "platform/gl/gl_api.h"

namespace bf::gl {

bool loadApi(Api& api, ProcLoader loader, std::string& error) {
// The return leaves loadApi itself, so entries after the missing one keep their earlier values.
#define BF_GL_LOAD(upper, name)                                                   \
  api.name = reinterpret_cast<PFNGL##upper##PROC>(loader("gl" #name));            \
  if (api.name == nullptr) {                                                      \
    error = "OpenGL function gl" #name " is missing";                             \
    return false;                                                                 \
  }
  BF_GL_FUNCTIONS(BF_GL_LOAD)
#undef BF_GL_LOAD
  return true;
}

}  // namespace bf::gl
