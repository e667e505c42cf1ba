// SQLite: one file in WAL mode, full sync so a commit is on disk before the
// board answers; writers wait for each other up to the busy timeout.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/sql.h"

namespace board {
namespace {

// One database connection and the statements it has compiled. run() gets its statement from
// prepare(), binds, steps to the end and copies the rows out, so results stay usable after the
// statement is reused.
class SqliteConnection : public SqlConnection {
 public:
  explicit SqliteConnection(const std::string& path) {
    // A new database is readable by its owner alone: it holds the board's
    // secret (SQLite gives its -wal and -shm files the same mode).
    int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL makes this open fail when the file already exists, which is the normal case on later
    // starts, so a failure here is not an error.
    if (made >= 0) ::close(made);
    // Only a regular file is opened as a database.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer, so the type check below
    // is reached.
    if (fd >= 0) {
      struct stat st {};
      bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      ::close(fd);
      if (!regular) throw SqlError("the database is not a regular file", false);
    } else {
      throw SqlError("cannot open the database file", false);
    }
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // SQLite can hand back a handle even when opening fails, and the destructor does not run for
      // a constructor that throws, so it is closed here, after its message was copied.
      sqlite3_close(db_);
      db_ = nullptr;
      throw SqlError("cannot open the database: " + message, false);
    }
    sqlite3_busy_timeout(db_, 10000);
    run("PRAGMA journal_mode=WAL");
    run("PRAGMA synchronous=FULL");
    run("PRAGMA foreign_keys=ON");
  }
  ~SqliteConnection() override {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  std::vector<SqlRow> run(const std::string& sql, const std::vector<SqlValue>& params) override {
    sqlite3_stmt* stmt = prepare(sql);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (size_t i = 0; i < params.size(); ++i) {
      // Parameters are bound by name, so params[0] fills every "$1" in the text, and a number the
      // statement does not mention is skipped.
      std::string name = "$" + std::to_string(i + 1);
      int index = sqlite3_bind_parameter_index(stmt, name.c_str());
      if (index == 0) continue;
      const SqlValue& v = params[i];
      int rc = SQLITE_OK;
      switch (v.kind) {
        case SqlValue::Kind::Null: rc = sqlite3_bind_null(stmt, index); break;
        case SqlValue::Kind::Int: rc = sqlite3_bind_int64(stmt, index, v.number); break;
        case SqlValue::Kind::Text:
          // SQLITE_STATIC means no copy is made: the bytes in params must stay put until the
          // bindings are cleared, which both the normal end and fail() do.
          rc = sqlite3_bind_text64(stmt, index, v.bytes.data(), v.bytes.size(), SQLITE_STATIC, SQLITE_UTF8);
          break;
        case SqlValue::Kind::Blob:
          rc = sqlite3_bind_blob64(stmt, index, v.bytes.data(), v.bytes.size(), SQLITE_STATIC);
          break;
      }
      if (rc != SQLITE_OK) fail(stmt);
    }
    std::vector<SqlRow> rows;
    for (;;) {
      int rc = sqlite3_step(stmt);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) fail(stmt);
      SqlRow row;
      int columns = sqlite3_column_count(stmt);
      for (int c = 0; c < columns; ++c) {
        int type = sqlite3_column_type(stmt, c);
        if (type == SQLITE_NULL) {
          row.emplace_back();
        } else if (type == SQLITE_BLOB) {
          const void* p = sqlite3_column_blob(stmt, c);
          row.emplace_back(std::string(static_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt, c))));
        } else {
          // Integers and floats are converted to text here, so the length must be asked for after
          // this call.
          const unsigned char* p = sqlite3_column_text(stmt, c);
          row.emplace_back(std::string(reinterpret_cast<const char*>(p), size_t(sqlite3_column_bytes(stmt, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rows;
  }

  // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
  // not halfway through the transaction.
  void beginWrite() override { run("BEGIN IMMEDIATE"); }
  void commit() override { run("COMMIT"); }
  void rollback() override { run("ROLLBACK"); }

 private:
  using SqlConnection::run;
  std::vector<SqlRow> run(const char* sql) { return run(std::string(sql), {}); }

  // Looks the statement up by its exact text and compiles it on first use. Entries stay until the
  // destructor, so values belong in params: building them into the text would add an entry for
  // each one.
  sqlite3_stmt* prepare(const std::string& sql) {
    for (auto& [text, stmt] : cache_)
      if (text == sql) return stmt;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
      throw SqlError(std::string("SQLite: ") + sqlite3_errmsg(db_), false);
    cache_.emplace_back(sql, stmt);
    return stmt;
  }

  [[noreturn]] void fail(sqlite3_stmt* stmt) {
    // Code and message are read before the cleanup calls, which may change the connection's error
    // state.
    int code = sqlite3_extended_errcode(db_);
    std::string message = std::string("SQLite: ") + sqlite3_errmsg(db_);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // The flag is true for a duplicate key alone; a foreign key failure, for example, gives false.
    throw SqlError(message, code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY);
  }

  sqlite3* db_ = nullptr;
  std::vector<std::pair<std::string, sqlite3_stmt*>> cache_;
};

}  // namespace

std::unique_ptr<SqlConnection> openSqlite(const std::string& path) {
  return std::make_unique<SqliteConnection>(path);
}

}  // namespace board
