/*
 * Lends database connections to threads: take reuses an idle one or opens another below the limit,
 * and the Lease's destructor returns it through give, which wakes one waiter.
 */
#include "board/sql.h"

namespace board {

SqlKind sqlKindOf(const std::string& where) {
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) return SqlKind::Postgres;
  return SqlKind::Sqlite;
}

SqlPool::Lease SqlPool::take() {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return !idle_.empty() || open_ < limit_; });
  if (!idle_.empty()) {
    std::unique_ptr<SqlConnection> c = std::move(idle_.back());
    idle_.pop_back();
    return Lease(*this, std::move(c));
  }
  ++open_;
  // The slot is already counted in open_, so other threads can use the pool during the connect.
  lock.unlock();
  try {
    return Lease(*this, openSql(where_));
  } catch (...) {
    lock.lock();
    --open_;
    freed_.notify_one();
    throw;
  }
}

void SqlPool::give(std::unique_ptr<SqlConnection> c, bool broken) {
  std::lock_guard lock(mutex_);
  if (broken || !c) {
    --open_;
  } else {
    idle_.push_back(std::move(c));
  }
  freed_.notify_one();
}

}  // namespace board
