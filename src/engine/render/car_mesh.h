#pragma once
// The `carBody` mesh: nine body styles with their own silhouettes, lights, glass and,
// for a car without wheel models of its own, wheels.
#include <map>
#include <string>

#include "engine/render/mesh.h"

namespace pk::engine {

// Material slots of a car body, in the order of its parts.
enum CarPart { kCarPaint, kCarGlass, kCarTrim, kCarHeadLight, kCarTailLight, kCarTyre, kCarRim };

// Builds the body from its params: length, width, height, clearance, style (1 hatch,
// 2 saloon, 3 coupe, 4 pickup, 5 SUV, 6 roadster, 7 muscle, 8 GT, 9 hypercar; 0 a saloon),
// wheels (1: tyres and rims as parts 5 and 6), wheelRadius, wheelWidth and wheelBase.
// The body fills the box of width x height x length standing on y = 0, no more.
MeshData buildCarBody(const std::map<std::string, float>& params);

}  // namespace pk::engine
