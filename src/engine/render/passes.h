#pragma once
// The passes of a frame, in the order they are drawn, each with the GL state it draws with.
// render() sets each pass's state from here and the loading warm-up walks the same table, so
// the driver has compiled every program for the state it meets in play.
#include <cstdint>

#include "engine/render/gl_state.h"

namespace pk::engine {

enum class PassId : uint8_t {
  StaticShadows,  // scenery's depth from the sun, baked when the scenery or the sun changes
  MovingShadows,  // what moves near the view, each frame
  Opaque,         // lit surfaces near to far
  Ground,         // lit surfaces of the flat ground, marking their pixels for the outlines
  GroundShadows,  // casters' outlines darkening the marked ground
  CarPools,       // cars' light on the ground ahead, brightening it
  Sky,            // what the opaque scene left, at the far plane
  Blended,        // see-through lit surfaces far to near
  Glows,          // cars' lamps
  Lines,          // helper lines over everything
  Smooth,         // the 3D view smoothed on its way to the framebuffer
  Count
};

// Which of a scene's lit surfaces a pass draws (the warm-up draws each of their variants there).
enum class LitSurfaces : uint8_t { None, Solid, Ground, Blended };

struct Pass {
  const char* name;
  uint32_t state;
  LitSurfaces lit = LitSurfaces::None;
};

// Solid shapes hide their far sides: software GL would rasterise and depth-test every one. The
// world is left-handed (z forward), so faces wound counter-clockwise about their outward normals
// show clockwise on screen; a mirrored model flips kFrontCW.
inline constexpr uint32_t kSolidState = kDepthTest | kDepthWrite | kCullBack | kFrontCW;

inline constexpr Pass kPasses[size_t(PassId::Count)] = {
    {"static shadows", kDepthTest | kDepthWrite | kPolygonOffset},
    {"moving shadows", kDepthTest | kDepthWrite | kPolygonOffset},
    {"opaque", kSolidState, LitSurfaces::Solid},
    {"ground", kSolidState | kStencilMark, LitSurfaces::Ground},
    {"ground shadows", kDepthTest | kBlendMultiply | kStencilTake},
    {"car pools", kDepthTest | kBlendBrighten},
    {"sky", kDepthTest},
    {"blended", kDepthTest | kBlendAlpha, LitSurfaces::Blended},
    {"glows", kDepthTest | kBlendAdd},
    {"lines", kBlendAlpha},
    {"smooth", 0},
};

inline const Pass& pass(PassId id) { return kPasses[size_t(id)]; }
// Sets a pass's state; extra bits are flipped on it (a mirrored model's winding).
inline void usePass(PassId id, uint32_t flip = 0) { glState(pass(id).state ^ flip); }
// What GL is left in after a frame: depth writes on (a clear needs them), nothing else.
inline constexpr uint32_t kRestState = kDepthWrite;

}  // namespace pk::engine
