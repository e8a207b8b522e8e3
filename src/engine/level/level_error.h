#pragma once
// A level file that cannot be built: the file, the JSON pointer and the reason, as any content.
#include "engine/core/json_reader.h"

namespace pk::engine::level {

using LevelError = ContentError;

}  // namespace pk::engine::level
