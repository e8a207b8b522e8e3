#pragma once
// OpenGL 3.3 core entry points, linked from the system's libGL. We keep to what GLES 3.0
// also has, so the phone build only swaps this header.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
