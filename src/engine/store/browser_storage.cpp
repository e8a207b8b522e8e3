#include "engine/store/browser_storage.h"

#include <emscripten.h>

#include "engine/core/log.h"

namespace pk::engine {

namespace {

// The folder's files as one JSON object of base64 texts, under one key: one write is atomic.
// 1 restored, 0 nothing saved yet, -1 no storage, -2 unreadable (kept aside under *aside).
EM_JS(int, pkStorageRestore, (const char* dir, char* aside, int asideSize), {
  var d = UTF8ToString(dir), key = "parking:" + d, text;
  try {
    text = window.localStorage.getItem(key);
  } catch (e) {
    return -1;
  }
  if (text === null) return 0;
  var files;
  try {
    files = JSON.parse(text);
    if (typeof files !== "object" || files === null || Array.isArray(files)) throw "not an object";
    for (var name in files) {
      if (name.indexOf("/") >= 0 || name === "." || name === "..") throw "bad name " + name;
      var bin = atob(files[name]);
      var bytes = new Uint8Array(bin.length);
      for (var i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
      files[name] = bytes;
    }
  } catch (e) {
    var where = key + ".damaged-" + Date.now();
    try {
      window.localStorage.setItem(where, text);
      window.localStorage.removeItem(key);
    } catch (e2) {
      where = "";
    }
    stringToUTF8(where, aside, asideSize);
    return -2;
  }
  for (var n in files) FS.writeFile(d + "/" + n, files[n]);
  return 1;
});

// 1 saved, 0 the write failed (storage full or gone).
EM_JS(int, pkStorageSave, (const char* dir), {
  var d = UTF8ToString(dir), files = {};
  FS.readdir(d).forEach(function(n) {
    if (n === "." || n === ".." || !FS.isFile(FS.stat(d + "/" + n).mode)) return;
    var bytes = FS.readFile(d + "/" + n), s = "";
    for (var i = 0; i < bytes.length; i += 0x8000)
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    files[n] = btoa(s);
  });
  try {
    window.localStorage.setItem("parking:" + d, JSON.stringify(files));
  } catch (e) {
    return 0;
  }
  return 1;
});

// A number that moves whenever a file of dir is written, added or removed; no file is read.
EM_JS(int, pkStorageStamp, (const char* dir), {
  var d = UTF8ToString(dir), h = 0;
  FS.readdir(d).forEach(function(n) {
    if (n === "." || n === "..") return;
    var st = FS.stat(d + "/" + n), t = st.mtime instanceof Date ? st.mtime.getTime() : +st.mtime;
    var s = n + ":" + st.size + ":" + t;
    for (var i = 0; i < s.length; ++i) h = (Math.imul(h, 31) + s.charCodeAt(i)) | 0;
    h = Math.imul(h, 1000003) | 0;
  });
  return h;
});

}  // namespace

bool BrowserStorage::changed() const { return pkStorageStamp(dir_.c_str()) != stamp_; }

BrowserStorage::BrowserStorage(std::filesystem::path dir) : dir_(std::move(dir)) {
  std::error_code ec;
  std::filesystem::create_directories(dir_, ec);
  dir_ = dir_.lexically_normal();
  if (!dir_.has_filename()) dir_ = dir_.parent_path();  // one key whether or not it ends in a slash
  char aside[256] = {};
  int rc = pkStorageRestore(dir_.c_str(), aside, sizeof aside);
  if (rc == -1) {
    available_ = false;
    Log::write("settings store: the browser gives this page no storage; progress is kept in memory only");
  } else if (rc == -2) {
    Log::write(std::string("settings store: the browser's saved copy is damaged; ") +
               (aside[0] ? std::string("kept aside as ") + aside : std::string("it cannot be kept aside")) +
               "; starting afresh");
  }
}

void BrowserStorage::save() {
  if (!available_) return;
  if (pkStorageSave(dir_.c_str())) {
    stamp_ = pkStorageStamp(dir_.c_str());
    failing_ = false;
    return;
  }
  if (!failing_) Log::write("settings store: cannot save into the browser's storage; will retry");
  failing_ = true;
}

}  // namespace pk::engine
