/*
 * Keeps a copy of the last pipeline state set and sends GL only the groups of bits that changed.
 * The copy is shared by the whole process, so code that changes these settings directly must call
 * glStateForget before the next glState.
 */
#include "engine/render/gl_state.h"

#include "engine/render/gl.h"

namespace pk::engine {

namespace {

uint32_t current = 0;
bool known = false;

void toggle(GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); }

}  // namespace

void glStateForget() { known = false; }

void glState(uint32_t bits) {
  // With the state unknown, all bits count as changed, so each group below is set.
  uint32_t diff = known ? bits ^ current : ~0u;
  if (!known) {
    glDepthFunc(GL_LEQUAL);
    glCullFace(GL_BACK);
    glPolygonOffset(1.5f, 3.0f);
  }
  known = true;
  current = bits;
  if (diff & kDepthTest) toggle(GL_DEPTH_TEST, bits & kDepthTest);
  if (diff & kDepthWrite) glDepthMask(bits & kDepthWrite ? GL_TRUE : GL_FALSE);
  if (diff & kCullBack) toggle(GL_CULL_FACE, bits & kCullBack);
  if (diff & kFrontCW) glFrontFace(bits & kFrontCW ? GL_CW : GL_CCW);
  if (diff & kPolygonOffset) toggle(GL_POLYGON_OFFSET_FILL, bits & kPolygonOffset);
  if (diff & kBlendMask) {
    // Blend kinds are numbers, not flags: going from 2 to 3 flips one bit, yet the whole field
    // must be read again.
    uint32_t blend = bits & kBlendMask;
    toggle(GL_BLEND, blend != 0);
    switch (blend) {
      case kBlendAlpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
      case kBlendMultiply: glBlendFunc(GL_DST_COLOR, GL_ZERO); break;
      case kBlendBrighten: glBlendFunc(GL_DST_COLOR, GL_ONE); break;
      case kBlendAdd: glBlendFunc(GL_ONE, GL_ONE); break;
      default: break;
    }
  }
  if (diff & kStencilMask) {
    uint32_t stencil = bits & kStencilMask;
    toggle(GL_STENCIL_TEST, stencil != 0);
    if (stencil == kStencilMark) {
      glStencilFunc(GL_ALWAYS, 1, 0xFF);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    } else if (stencil == kStencilTake) {
      glStencilFunc(GL_EQUAL, 1, 0xFF);
      // Zeroing the mark makes a second overlapping triangle fail the test.
      glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    }
  }
}

}  // namespace pk::engine
