#pragma once
// The GL pipeline state a pass draws with, as one word of bits set in one place against what
// is already set: a draw names its whole state and only the differences reach the driver.
#include <cstdint>

namespace pk::engine {

enum GlStateBits : uint32_t {
  kDepthTest = 1u << 0,   // depth tested (less or equal)
  kDepthWrite = 1u << 1,  // writes depth (where tested)
  kCullBack = 1u << 2,    // back faces culled
  kFrontCW = 1u << 3,     // front faces wind clockwise on screen (the left-handed world's solids)
  kPolygonOffset = 1u << 4,  // filled faces pushed back, for shadow casters

  kBlendShift = 5,
  kBlendMask = 7u << kBlendShift,
  kBlendAlpha = 1u << kBlendShift,     // source alpha over what is there
  kBlendMultiply = 2u << kBlendShift,  // what is there times the source
  kBlendBrighten = 3u << kBlendShift,  // what is there times (1 + source)
  kBlendAdd = 4u << kBlendShift,       // source added

  kStencilShift = 8,
  kStencilMask = 3u << kStencilShift,
  kStencilMark = 1u << kStencilShift,  // drawn pixels marked 1
  kStencilTake = 2u << kStencilShift,  // only pixels marked 1, each once (the mark cleared)
};

// Sets the state to `bits`, touching only what differs from the state last set.
void glState(uint32_t bits);
// Forgets what is set (others drew since): the next glState sets everything.
void glStateForget();

}  // namespace pk::engine
