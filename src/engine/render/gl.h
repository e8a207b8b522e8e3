#pragma once
// OpenGL 3.3 core entry points, linked from the system's libGL. We keep to what GLES 3.0
// also has, so the browser build (WebGL 2) only swaps this header.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#endif

namespace pk::engine {
// The first line of every shader: GLSL 3.30 core and GLSL ES 3.00 differ only there.
#ifdef __EMSCRIPTEN__
inline constexpr const char* kGlslVersion = "#version 300 es\n";
#else
inline constexpr const char* kGlslVersion = "#version 330 core\n";
#endif
}  // namespace pk::engine
