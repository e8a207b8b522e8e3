#pragma once
// The browser build's data folder kept in the page's localStorage: the folder lives in memory,
// and localStorage writes at once, so a save survives the tab closing right after it.
#include <filesystem>
#include <string>

namespace pk::engine {

class BrowserStorage {
 public:
  // Puts the files saved for dir back into dir. A saved copy that cannot be read is kept aside
  // under its own key, reported once, and the folder starts empty; no storage at all is
  // reported once and the game goes on in memory.
  explicit BrowserStorage(std::filesystem::path dir);
  // Copies every file of dir into storage in one write; a failure (storage full or gone) is
  // reported once until a save succeeds again.
  void save();
  // True when a file of dir was written since the last save (the player's preferences, say);
  // looks at names, sizes and times only.
  bool changed() const;

 private:
  std::filesystem::path dir_;
  bool available_ = true;
  bool failing_ = false;
  int stamp_ = 0;  // the folder as last saved
};

}  // namespace pk::engine
