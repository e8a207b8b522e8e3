#pragma once
// Building GL objects one way for the scene renderer, the ground shadows and the UI's fills.
#include <initializer_list>
#include <string>

namespace pk::engine {

// A vertex input bound by name before linking, for shaders that share another program's buffers.
struct AttributeLocation {
  const char* name;
  unsigned location;
};

// Compiles `vs` and `fs` behind the GLSL version line and `defines`, binds `attributes` and links.
// Returns the program, or 0 with the driver's log in `error` (when given) and nothing left behind.
unsigned buildProgram(const char* vs, const char* fs, std::string* error = nullptr, const char* defines = "",
                      std::initializer_list<AttributeLocation> attributes = {});

// A fragment shader that writes its vertex colour `vColor` as it stands.
extern const char* const kVertexColorFs;

// A vertex array over a new buffer of packed floats, input i holding `sizes[i]` of them.
// Returns the array, bound, and the buffer in `vbo`, bound to GL_ARRAY_BUFFER.
unsigned floatVertexArray(unsigned* vbo, std::initializer_list<int> sizes);

}  // namespace pk::engine
