// Gives back the resident code pages of the software rasteriser's shader
// compiler (LLVM) once the shaders are built.
#pragma once

#include <cstddef>

namespace bf {

// Drops this process's mappings of the pages of LLVM's executable segment
// (clean, file-backed, never written): the kernel keeps them in its page cache
// and maps them back on the next use, so this only changes what counts as
// resident. Returns the size of the segment; 0 when LLVM is not loaded.
size_t releaseShaderCompilerPages();

}  // namespace bf
