/*
 * Wraps SQLite handles so they are finalized or closed on scope exit, and turns every failed call
 * into std::runtime_error carrying the connection's message. Database keeps statements prepared by
 * SQL text and lends them as Statement objects that reset them on destruction; Transaction
 * brackets work with BEGIN and COMMIT, rolling back if left early.
 */
#include "sqlite_db.h"

#include <stdexcept>

namespace tindral {

namespace {

// Reads the message from the connection, so it must be called before any other call on db changes
// it.
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql)
    : db_(db), stmt_(nullptr, Release{nullptr}) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
      SQLITE_OK) {
    fail(db, "prepare");
  }
  stmt_.reset(raw);
}

// A borrowed statement is marked in use here and unmarked by Release, so Database::prepare never
// lends it twice at once. The Statement must not outlive the Database that owns it.
Statement::Statement(sqlite3* db, sqlite3_stmt* kept, bool* in_use)
    : db_(db), stmt_(kept, Release{in_use}) {
  *in_use = true;
}

void Statement::Release::operator()(sqlite3_stmt* stmt) const {
  if (in_use == nullptr) {
    sqlite3_finalize(stmt);
    return;
  }
  // Resetting and clearing bindings leaves the kept statement ready for its next borrower, with no
  // value left from this use.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  *in_use = false;
}

Statement& Statement::bind(int index, std::string_view text) {
  // A null pointer would bind SQL NULL; an empty text must stay an empty text.
  const char* data = text.data() ? text.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
  if (sqlite3_bind_text64(stmt_.get(), index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
      SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  const char* data = bytes.data() ? bytes.data() : "";
  if (sqlite3_bind_blob64(stmt_.get(), index, data, bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK) {
    fail(db_, "bind");
  }
  return *this;
}

Statement& Statement::bind(int index, int64_t value) {
  if (sqlite3_bind_int64(stmt_.get(), index, value) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind_null(int index) {
  if (sqlite3_bind_null(stmt_.get(), index) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Anything other than a row or done, such as a constraint failure, throws; fail being
  // [[noreturn]] is what lets this path end without a return.
  fail(db_, "step");
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL;
}

std::string Statement::text(int column) const {
  // The bytes are read after the text so the length matches that text, and the explicit length
  // keeps text holding NUL bytes whole. A NULL column gives an empty string.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), column)))
           : std::string();
}

int64_t Statement::int64(int column) const { return sqlite3_column_int64(stmt_.get(), column); }

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

Database::Database(const std::string& path) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // The handle is taken before rc is checked, so one returned with a failure is still closed and
  // can give the message for fail.
  db_.reset(raw);
  if (rc != SQLITE_OK) fail(raw, "open " + path);
  // Waits up to 5000 ms for a lock held by another connection before a call fails as busy.
  sqlite3_busy_timeout(raw, 5000);
}

Statement Database::prepare(std::string_view sql) {
  // The cache key is the exact SQL text, so texts that differ only in spacing are kept apart.
  auto found = kept_.find(std::string(sql));
  if (found == kept_.end()) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
      fail(db_.get(), "prepare");
    }
    found = kept_.emplace(std::string(sql), Kept{}).first;
    found->second.stmt.reset(raw);
  }
  Kept& kept = found->second;
  // A second prepare of the same text while the first is still alive, as in a nested query, gets a
  // fresh statement that is finalized when it goes.
  if (*kept.in_use) return Statement(db_.get(), sql);
  return Statement(db_.get(), kept.stmt.get(), kept.in_use.get());
}

void Database::exec(std::string_view sql) {
  const std::string text(sql);
  if (sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    fail(db_.get(), "exec");
  }
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
  // IMMEDIATE takes the write lock at once, so a read-then-write transaction cannot fail partway
  // on a lock another writer holds; plain BEGIN only reads.
  db_.exec(kind == kWrite ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (!done_) {
    try {
      db_.exec("ROLLBACK");
    } catch (const std::exception&) {
      // The connection already rolled back (a failed COMMIT does so itself).
    }
  }
}

void Transaction::commit() {
  db_.exec("COMMIT");
  done_ = true;
}

}  // namespace tindral
