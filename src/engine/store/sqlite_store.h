#pragma once
// The settings store on disk: one SQLite file, read once into memory, written once a frame.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/folder_lock.h"
#include "platform/services.h"

struct sqlite3;
struct sqlite3_stmt;

namespace pk::engine {

// A table of its own in the store's file beside the settings: read when the file is read,
// written inside the same transaction as the frame's settings.
class StoreTable {
 public:
  virtual ~StoreTable() = default;
  virtual const char* name() const = 0;
  // "CREATE TABLE IF NOT EXISTS ...": run on every writable open, so older files gain it.
  virtual const char* schema() const = 0;
  // Reads the rows (none when the table is absent); false, saying why, for a table of
  // another shape.
  virtual bool read(sqlite3* db, std::string* why) = 0;
  virtual bool pending() const = 0;
  // Writes what is pending inside the open transaction; SQLITE_DONE or the error code.
  virtual int write(sqlite3* db) = 0;
  virtual void committed() = 0;  // the transaction that held write() is on disk
};

class SqliteStore final : public SettingsStore {
 public:
  // Opens or creates dir/settings.db (creating dir if needed). A damaged file, or something
  // that is not a file (a folder, a broken link), is reported once, kept aside beside it as
  // "settings.db.damaged-<time>" and the store starts empty with a fresh file. When nothing can
  // be written there the store keeps what it could read, works in memory, says so in notice()
  // and tries again every kRetryFrames commits that have something to save. While another
  // copy of the game holds the folder (FolderLock) the store shows what is saved there and
  // saves nothing for the rest of the run: its values were read before the other copy's writes.
  // `tables` live beside it in the file and outlive the store.
  explicit SqliteStore(const std::filesystem::path& dir, std::vector<StoreTable*> tables = {});
  ~SqliteStore() override;  // commits what is pending, closes
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  int32_t getInt(std::string_view key) override;  // absent key -> 0
  void setInt(std::string_view key, int32_t value) override;
  // The frame's writes go to disk in one transaction; nothing changed -> no I/O at all.
  // True when the file was written.
  bool commit();
  // The last commit, at exit: tries the file now whatever the retry count says. True when
  // nothing is left unsaved.
  bool finish();
  // Every key and value, in key order.
  std::map<std::string, int32_t> all() const;
  const std::filesystem::path& path() const { return path_; }
  // One line for the player while progress is not reaching the disk; empty while it is.
  const std::string& notice() const { return notice_; }
  // Another copy of the game holds the folder: nothing of this run is saved there.
  bool lockedOut() const { return lockedOut_; }

  static constexpr int kRetryFrames = 120;  // about two seconds of frames

 private:
  enum class Opened { ok, damaged, unavailable };
  void open();
  Opened openExisting(std::string* why);
  bool createFresh(std::string* why);
  // Reads the values without writing; `othersWrite` while another copy may be writing them.
  bool readOnly(std::string* why, bool othersWrite = false);
  bool anyPending() const;  // settings or a table's rows not yet in the file
  void lockedOut();
  bool readValues(std::string* why);
  bool readTables(std::string* why);
  void close();
  void unsaved(const std::string& log, const std::string& forPlayer);
  // Moves the file and its journals aside, returning where; "" after saying that `what`
  // cannot be kept aside (unsaved).
  std::string setAside(const std::string& what, const std::string& forPlayer);

  using Values = std::map<std::string, int32_t, std::less<>>;
  FolderLock lock_;  // first: held until the file is closed
  bool lockedOut_ = false;  // another copy holds the folder
  std::filesystem::path path_;
  std::vector<StoreTable*> tables_;
  sqlite3* db_ = nullptr;  // null: working in memory only
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* end_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  Values saved_;    // what the file holds (valid 32-bit integer rows only)
  Values pending_;  // writes that differ from saved_, not yet on disk
  bool failing_ = false;  // the last commit failed; said once until one succeeds
  std::string notice_;
  std::string lastLog_;   // the last problem written to the log, not repeated while it lasts
  int retryIn_ = 0;       // commits to wait before opening the file again
};

}  // namespace pk::engine
