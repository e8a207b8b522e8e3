/*
 * Ties what a store test borrows to a scope: the folder is removed, the connection closed and the
 * file system unregistered when their objects die, so the folder and the file system must outlive
 * the stores that use them. RawDb turns an SQLite error into a gtest failure and lets the test run
 * on. FullDiskVfs slips a layer under SQLite in which open wraps a real file and calls are
 * forwarded to it, with write alone able to refuse.
 */
#pragma once
// A scratch folder per test and a raw SQLite connection for looking at (and tampering with)
// the file behind the store's back.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace pk::test {

class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp fills in the six X's in place, so it needs a writable buffer, which then holds the
    // folder's real name.
    std::string tmpl = (std::filesystem::temp_directory_path() / "pk_store_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    // The error_code form does not throw on a failed removal, which in a destructor would end the
    // whole test run.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path db() const { return path_ / "settings.db"; }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as "", the same as an empty one.
inline std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& p) {
    // Without SQLITE_OPEN_CREATE a missing file is a failure here, not a new empty database that
    // would hide the mistake.
    if (sqlite3_open_v2(p.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
      ADD_FAILURE() << "cannot open " << p << ": " << sqlite3_errmsg(db_);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  sqlite3* handle() { return db_; }
  void exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) ADD_FAILURE() << sql << ": " << err;
    sqlite3_free(err);
  }
  // The first column of the first row as text ("" when there is no row).
  std::string text(const std::string& sql) {
    std::string out;
    first(sql, [&](sqlite3_stmt* st) {
      if (sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    });
    return out;
  }
  // No row gives 0, as does a stored 0; use count(*) or text() where the difference matters.
  int64_t integer(const std::string& sql) {
    int64_t out = 0;
    first(sql, [&](sqlite3_stmt* st) { out = sqlite3_column_int64(st, 0); });
    return out;
  }

 private:
  template <class F>
  void first(const std::string& sql, F&& read) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return;
    }
    if (sqlite3_step(st) == SQLITE_ROW) read(st);
    // An unfinished statement would hold its read open on the file, so it is finalized here, after
    // read has copied what it needs.
    sqlite3_finalize(st);
  }

  sqlite3* db_ = nullptr;
};

}  // namespace pk::test

namespace pk::test {

// While alive, the default SQLite file system: the real one, except that every write fails as on
// a full disk while `full` is set.
class FullDiskVfs {
 public:
  FullDiskVfs() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "pk-full-disk";
    // SQLite allocates this many bytes per open file: our File first, then the real file system's
    // own structure, which real() finds right behind it.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + base_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FullDiskVfs() { sqlite3_vfs_unregister(&vfs_); }
  // SQLite keeps the address of vfs_, and pAppData points to this object, so it must not be
  // copied.
  FullDiskVfs(const FullDiskVfs&) = delete;
  FullDiskVfs& operator=(const FullDiskVfs&) = delete;

  bool full = false;

 private:
  struct File {
    // Must stay the first member, because SQLite's sqlite3_file pointer is cast straight to File.
    sqlite3_file file;
    FullDiskVfs* owner;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }

  template <class T> struct Forward;
  // Takes the argument types from the method's own pointer type, so one template serves methods of
  // any signature.
  template <class R, class... A> struct Forward<R (*)(sqlite3_file*, A...)> {
    template <R (*sqlite3_io_methods::*M)(sqlite3_file*, A...)>
    static R call(sqlite3_file* f, A... a) {
      sqlite3_file* r = of(f)->real();
      return (r->pMethods->*M)(r, a...);
    }
  };
#define PK_FORWARD(name) Forward<decltype(sqlite3_io_methods::name)>::call<&sqlite3_io_methods::name>

  static int write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
    // full is looked up at each write, so setting it also affects files already open.
    if (of(f)->owner->full) return SQLITE_FULL;
    return PK_FORWARD(xWrite)(f, data, n, at);
  }
  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    static const sqlite3_io_methods methods = {
        3, PK_FORWARD(xClose), PK_FORWARD(xRead), &write, PK_FORWARD(xTruncate), PK_FORWARD(xSync),
        PK_FORWARD(xFileSize), PK_FORWARD(xLock), PK_FORWARD(xUnlock), PK_FORWARD(xCheckReservedLock),
        PK_FORWARD(xFileControl), PK_FORWARD(xSectorSize), PK_FORWARD(xDeviceCharacteristics),
        PK_FORWARD(xShmMap), PK_FORWARD(xShmLock), PK_FORWARD(xShmBarrier), PK_FORWARD(xShmUnmap),
        PK_FORWARD(xFetch), PK_FORWARD(xUnfetch)};
#undef PK_FORWARD
    auto* self = static_cast<FullDiskVfs*>(vfs->pAppData);
    File* file = of(f);
    file->owner = self;
    file->file.pMethods = nullptr;
    int rc = self->base_->xOpen(self->base_, name, file->real(), flags, outFlags);
    // SQLite closes a file whose pMethods is set even when opening failed, so ours is set exactly
    // when the real file has one to close.
    if (file->real()->pMethods) file->file.pMethods = &methods;
    return rc;
  }

  sqlite3_vfs* base_;
  sqlite3_vfs vfs_;
};

}  // namespace pk::test
