// PostgreSQL through libpq: parameters sent apart from the statement text,
// blobs as bytea in binary form.
#include <libpq-fe.h>

#include <cstring>

#include "board/sql.h"

namespace board {
namespace {

// The type number PQftype reports for a bytea column, by which run picks out blobs to decode.
constexpr unsigned kByteaOid = 17;

class PostgresConnection : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& uri) {
    conn_ = PQconnectdb(uri.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
      // Copied before PQfinish, which frees the connection and its message; a failed connection
      // still has to be finished.
      std::string message = PQerrorMessage(conn_);
      PQfinish(conn_);
      conn_ = nullptr;
      throw SqlError("cannot connect to PostgreSQL: " + firstLine(message), false);
    }
    run("SET client_min_messages = warning", {});
  }
  ~PostgresConnection() override { PQfinish(conn_); }

  std::vector<SqlRow> run(const std::string& sql, const std::vector<SqlValue>& params) override {
    std::vector<const char*> values(params.size());
    std::vector<int> lengths(params.size());
    std::vector<int> formats(params.size());
    // Owns the decimal text of integer parameters until PQexecParams returns. It is sized up front
    // because values points into these strings, and growing the vector could move them.
    std::vector<std::string> numbers(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const SqlValue& v = params[i];
      switch (v.kind) {
        case SqlValue::Kind::Null: values[i] = nullptr; break;
        case SqlValue::Kind::Int:
          numbers[i] = std::to_string(v.number);
          values[i] = numbers[i].c_str();
          break;
        // Text goes in format 0 and ends at its NUL, so its length stays 0; a blob needs format 1
        // and a real length because it may hold zero bytes.
        case SqlValue::Kind::Text: values[i] = v.bytes.c_str(); break;
        case SqlValue::Kind::Blob:
          values[i] = v.bytes.data();
          lengths[i] = int(v.bytes.size());
          formats[i] = 1;
          break;
      }
    }
    // The null type list lets the server infer each parameter's type. The final 0 asks for results
    // as text, so blobs come back escaped although they were sent in binary.
    PGresult* result = PQexecParams(conn_, sql.c_str(), int(params.size()), nullptr, values.data(), lengths.data(),
                                    formats.data(), 0);
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
      // 23505 is the SQLSTATE for a unique violation. The field can be null, as when the
      // connection drops, and that counts as not unique.
      bool unique = state && std::strcmp(state, "23505") == 0;
      std::string message = firstLine(PQresultErrorMessage(result));
      PQclear(result);
      // Tries to reconnect for later statements; the failed one is not retried, and a transaction
      // open on the old session is gone.
      if (PQstatus(conn_) == CONNECTION_BAD) PQreset(conn_);
      throw SqlError("PostgreSQL: " + message, unique);
    }
    std::vector<SqlRow> rows;
    int n = PQntuples(result);
    int columns = PQnfields(result);
    rows.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
      SqlRow row;
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result, r, c)) {
          row.emplace_back();
        } else if (PQftype(result, c) == kByteaOid) {
          size_t len = 0;
          // Turns the escaped text back into raw bytes: \x4142 becomes the two bytes AB, with len
          // 2. The buffer belongs to libpq and is released with PQfreemem once copied.
          unsigned char* raw =
              PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result, r, c)), &len);
          if (!raw) {
            PQclear(result);
            throw SqlError("PostgreSQL: out of memory", false);
          }
          row.emplace_back(std::string(reinterpret_cast<char*>(raw), len));
          PQfreemem(raw);
        } else {
          row.emplace_back(std::string(PQgetvalue(result, r, c), size_t(PQgetlength(result, r, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
  }

  void beginWrite() override { run("BEGIN", {}); }
  void commit() override { run("COMMIT", {}); }
  void rollback() override { run("ROLLBACK", {}); }

 private:
  static std::string firstLine(const std::string& s) {
    // Without a newline, find gives npos and substr keeps the whole string.
    std::string line = s.substr(0, s.find('\n'));
    return line.size() > 300 ? line.substr(0, 300) : line;
  }
  PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<SqlConnection> openSqlite(const std::string& path);

std::unique_ptr<SqlConnection> openSql(const std::string& where) {
  if (sqlKindOf(where) == SqlKind::Postgres) return std::make_unique<PostgresConnection>(where);
  return openSqlite(where);
}

}  // namespace board
