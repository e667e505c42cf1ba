// The one SQL surface the board's storage is written against, with a
// connection for SQLite and one for PostgreSQL behind it. Statements use $1,
// $2, ... for their parameters in both.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace board {

struct SqlValue {
  enum class Kind { Null, Int, Text, Blob } kind = Kind::Null;
  int64_t number = 0;
  std::string bytes;
  static SqlValue null() { return {}; }
  static SqlValue integer(int64_t v) { return {Kind::Int, v, {}}; }
  static SqlValue text(std::string v) { return {Kind::Text, 0, std::move(v)}; }
  static SqlValue blob(std::string v) { return {Kind::Blob, 0, std::move(v)}; }
};

// A row: each column as text (numbers in decimal, blobs as their raw bytes),
// none for NULL.
using SqlRow = std::vector<std::optional<std::string>>;

struct SqlError : std::runtime_error {
  SqlError(const std::string& what, bool unique) : std::runtime_error(what), uniqueViolation(unique) {}
  bool uniqueViolation;  // a UNIQUE constraint refused the statement
};

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  virtual std::vector<SqlRow> run(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
  // Opens a transaction that will write (SQLite takes its write lock at once).
  virtual void beginWrite() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
};

enum class SqlKind { Sqlite, Postgres };

// Opens a connection: a PostgreSQL one for "postgresql://..." or "postgres://...",
// else a SQLite file (created when missing; refused unless a regular file).
std::unique_ptr<SqlConnection> openSql(const std::string& where);
SqlKind sqlKindOf(const std::string& where);

// Connections handed out one at a time to the threads that need them, at most
// `limit` open; a thread waits when all are busy.
class SqlPool {
 public:
  SqlPool(std::string where, size_t limit) : where_(std::move(where)), limit_(limit) {}
  class Lease {
   public:
    Lease(SqlPool& pool, std::unique_ptr<SqlConnection> c) : pool_(pool), c_(std::move(c)) {}
    ~Lease() { pool_.give(std::move(c_), broken_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    SqlConnection* operator->() { return c_.get(); }
    SqlConnection& operator*() { return *c_; }
    void markBroken() { broken_ = true; }

   private:
    SqlPool& pool_;
    std::unique_ptr<SqlConnection> c_;
    bool broken_ = false;
  };
  Lease take();
  SqlKind kind() const { return sqlKindOf(where_); }

 private:
  void give(std::unique_ptr<SqlConnection> c, bool broken);
  std::string where_;
  size_t limit_;
  size_t open_ = 0;
  std::vector<std::unique_ptr<SqlConnection>> idle_;
  std::mutex mutex_;
  std::condition_variable freed_;
};

// Runs `work` in a write transaction, committing when it returns and rolling
// back when it throws (the exception goes on).
template <typename F>
auto inWriteTransaction(SqlConnection& c, F&& work) {
  c.beginWrite();
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      c.commit();
    } else {
      auto result = work();
      c.commit();
      return result;
    }
  } catch (...) {
    try {
      c.rollback();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace board
