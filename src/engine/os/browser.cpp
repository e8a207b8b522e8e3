#include "engine/os/browser.h"

#include <emscripten.h>

namespace pk::engine {

bool browserResting() {
  return EM_ASM_INT({ return Module.parkingResting && Module.parkingResting() ? 1 : 0; }) != 0;
}

bool browserDrawsInSoftware() {
  return EM_ASM_INT({
           var g = document.createElement("canvas").getContext("webgl2");
           var e = g && g.getExtension("WEBGL_debug_renderer_info");
           return e && /SwiftShader|llvmpipe|softpipe/.test(g.getParameter(e.UNMASKED_RENDERER_WEBGL)) ? 1 : 0;
         }) != 0;
}

}  // namespace pk::engine
