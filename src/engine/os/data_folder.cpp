/*
 * Copies SDL's preferences path before freeing it, with the working directory as fallback.
 */
#include "engine/os/data_folder.h"

#include <SDL.h>

namespace pk::engine {

std::filesystem::path playerDataFolder() {
  char* p = SDL_GetPrefPath("parking", "parking");
  std::filesystem::path dir = p ? p : ".";
  SDL_free(p);
  return dir;
}

}  // namespace pk::engine
