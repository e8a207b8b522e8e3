/*
 * Gives the store tests a throwaway directory, whole-file byte access and a second SQLite
 * connection that does not go through the store. ScratchDir owns the directory and RawDb owns one
 * connection, each for its own lifetime. Both of RawDb's query methods run through first, and SQL
 * errors become non-fatal test failures, so a test carries on with an empty or zero result.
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
    std::string tmpl = (std::filesystem::temp_directory_path() / "pk_store_XXXXXX").string();
    // mkdtemp rewrites the X characters inside tmpl itself, so path_ can be taken only after it
    // succeeds.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path db() const { return path_ / "settings.db"; }

 private:
  std::filesystem::path path_;
};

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
    // Without SQLITE_OPEN_CREATE, a missing file is an error instead of a new empty database.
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
      // A NULL column yields a null pointer and leaves out empty. The assignment copies the bytes,
      // which die when first finalizes the statement.
      if (sqlite3_column_text(st, 0)) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    });
    return out;
  }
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
    // Steps once, so later rows are ignored; with no row, read is not called and the caller keeps
    // its default.
    if (sqlite3_step(st) == SQLITE_ROW) read(st);
    sqlite3_finalize(st);
  }

  sqlite3* db_ = nullptr;
};

}  // namespace pk::test
