#include "sqlite_schema.h"

#include <array>
#include <string>
#include <string_view>

namespace tindral {

namespace {

// The first layout. Databases written before migrations were counted are at user_version 0
// with these tables already present, hence IF NOT EXISTS.
constexpr std::string_view kInitialTables = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  full_name TEXT NOT NULL,
  password_hash TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  digest BLOB PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  expires_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS tickets (
  digest BLOB PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  expires_ms INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS notes (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  category TEXT NOT NULL,
  author TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  updated_ms INTEGER NOT NULL,
  thumbnail_url TEXT,
  published_slug TEXT,
  published_updated_at TEXT,
  published_collection TEXT,
  published_metadata TEXT NOT NULL DEFAULT 'null',
  is_published INTEGER,
  trashed INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS notes_by_user ON notes(user_id, updated_ms);
CREATE TABLE IF NOT EXISTS key_records (
  user_id TEXT PRIMARY KEY REFERENCES users(id),
  record TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS feedback (
  identifier TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  type TEXT NOT NULL,
  payload TEXT NOT NULL,
  created_at TEXT NOT NULL
);
)sql";

// Note ids become each user's own: the key is (user, id), so a fixed id such as the streak
// record's exists once per user. Each row keeps its size in bytes and each user the sum of
// them, for the storage quota. Expiry indexes keep purging sessions and tickets cheap.
constexpr std::string_view kPerUserNotes = R"sql(
CREATE TABLE notes_by_owner (
  user_id TEXT NOT NULL REFERENCES users(id),
  id TEXT NOT NULL,
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  category TEXT NOT NULL,
  author TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  updated_ms INTEGER NOT NULL,
  thumbnail_url TEXT,
  published_slug TEXT,
  published_updated_at TEXT,
  published_collection TEXT,
  published_metadata TEXT NOT NULL DEFAULT 'null',
  is_published INTEGER,
  trashed INTEGER NOT NULL DEFAULT 0,
  size_bytes INTEGER NOT NULL,
  PRIMARY KEY (user_id, id)
);
INSERT INTO notes_by_owner
  SELECT user_id, id, title, content, category, author, created_at, updated_at, updated_ms,
         thumbnail_url, published_slug, published_updated_at, published_collection,
         published_metadata, is_published, trashed,
         length(CAST(title AS BLOB)) + length(CAST(content AS BLOB)) +
         length(CAST(category AS BLOB)) + length(CAST(author AS BLOB)) +
         coalesce(length(CAST(thumbnail_url AS BLOB)), 0) +
         coalesce(length(CAST(published_slug AS BLOB)), 0) +
         coalesce(length(CAST(published_collection AS BLOB)), 0) +
         length(CAST(published_metadata AS BLOB))
  FROM notes;
DROP TABLE notes;
ALTER TABLE notes_by_owner RENAME TO notes;
CREATE INDEX notes_by_user ON notes(user_id, updated_ms);
CREATE TABLE note_usage (
  user_id TEXT PRIMARY KEY REFERENCES users(id),
  bytes INTEGER NOT NULL
);
INSERT INTO note_usage SELECT user_id, sum(size_bytes) FROM notes GROUP BY user_id;
CREATE INDEX sessions_by_expiry ON sessions(expires_ms);
CREATE INDEX tickets_by_expiry ON tickets(expires_ms);
)sql";

constexpr std::array<std::string_view, 2> kMigrations = {kInitialTables, kPerUserNotes};

int user_version(Database& db) {
  auto s = db.prepare("PRAGMA user_version");
  return s.step() ? static_cast<int>(s.int64(0)) : 0;
}

}  // namespace

int sqlite_schema_version() { return static_cast<int>(kMigrations.size()); }

void migrate_sqlite_schema(Database& db) {
  for (int version = user_version(db); version < sqlite_schema_version(); ++version) {
    Transaction tx(db);
    // Checked again inside the write lock: another process may have migrated meanwhile.
    if (user_version(db) > version) continue;
    db.exec(kMigrations[version]);
    db.exec("PRAGMA user_version = " + std::to_string(version + 1));
    tx.commit();
  }
}

}  // namespace tindral
