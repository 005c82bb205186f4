// Thin RAII wrappers over the SQLite C API. Unexpected database errors throw
// std::runtime_error; the HTTP layer answers them with a JSON 500.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tindral {

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  // Uses a statement the connection keeps prepared: reset for the next use when this goes.
  Statement(sqlite3* db, sqlite3_stmt* kept, bool* in_use);

  Statement& bind(int index, std::string_view text);
  Statement& bind_blob(int index, std::string_view bytes);
  Statement& bind(int index, int64_t value);
  Statement& bind_null(int index);
  template <class T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind_null(index);
  }

  // True while a row is available.
  bool step();
  void run() { step(); }

  bool is_null(int column) const;
  std::string text(int column) const;
  int64_t int64(int column) const;
  std::optional<std::string> optional_text(int column) const;

 private:
  // Finalizes a statement of its own; resets and hands back a kept one.
  struct Release {
    bool* in_use;  // null for a statement of its own
    void operator()(sqlite3_stmt* stmt) const;
  };
  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Release> stmt_;
};

class Database {
 public:
  explicit Database(const std::string& path);

  void exec(std::string_view sql);
  // Statements stay prepared for the next use of the same text; one in use already is
  // prepared afresh instead.
  Statement prepare(std::string_view sql);
  int changes() const { return sqlite3_changes(db_.get()); }

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
  };
  struct Kept {
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt;
    std::unique_ptr<bool> in_use = std::make_unique<bool>(false);
  };
  // Declared before the statements so that it closes after they are finalized.
  std::unique_ptr<sqlite3, Closer> db_;
  std::unordered_map<std::string, Kept> kept_;
};

// BEGIN IMMEDIATE (a write transaction) or BEGIN (a read snapshot) on construction; rolls back
// unless commit() ran.
class Transaction {
 public:
  enum Kind { kWrite, kRead };
  explicit Transaction(Database& db, Kind kind = kWrite);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

}  // namespace tindral
