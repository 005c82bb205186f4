/*
 * Keeps users, sessions, tickets, notes, key records and feedback in one SQLite file on a shared
 * connection guarded by mutex_. Each write that must stay consistent runs inside a Transaction,
 * and a Failure returned before commit rolls it back. Notes also keep a per-user byte total that
 * upsert_note and delete_note update in the same transaction as the row. each_note reads through a
 * connection of its own instead.
 */
#include "sqlite_store.h"

#include <algorithm>

#include "clock.h"
#include "sqlite_schema.h"

namespace tindral {

namespace {

// The column order read_note and upsert_note rely on: indexes 0 to 13 fill a NoteRow, while 14
// (updated_ms) and 15 (size_bytes) are read directly by upsert_note.
constexpr std::string_view kNoteColumns =
    "id, title, content, category, author, created_at, updated_at, thumbnail_url, "
    "published_slug, published_updated_at, published_collection, published_metadata, "
    "is_published, trashed, updated_ms, size_bytes";

NoteRow read_note(const Statement& s) {
  NoteRow row;
  row.id = s.text(0);
  row.title = s.text(1);
  row.content = s.text(2);
  row.category = s.text(3);
  row.author = s.text(4);
  row.createdAt = s.text(5);
  row.updatedAt = s.text(6);
  row.thumbnailUrl = s.optional_text(7);
  row.publishedSlug = s.optional_text(8);
  row.publishedUpdatedAt = s.optional_text(9);
  row.publishedCollection = s.optional_text(10);
  // Parsing with exceptions off gives a discarded value instead of throwing when the stored text
  // is not valid JSON.
  row.publishedMetadata = nlohmann::json::parse(s.text(11), nullptr, false);
  // A NULL leaves isPublished empty, keeping "never set" apart from false.
  if (!s.is_null(12)) row.isPublished = s.int64(12) != 0;
  row.trashed = s.int64(13) != 0;
  return row;
}

// Maps an unset flag to SQL NULL and true or false to 1 or 0 for binding.
std::optional<int64_t> optional_flag(const std::optional<bool>& value) {
  if (!value) return std::nullopt;
  return *value ? 1 : 0;
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path, StoreLimits limits)
    : path_(path), limits_(limits), db_(path) {
  // WAL lets each_note's separate reader keep its snapshot while this connection writes;
  // foreign_keys must be set per connection for the REFERENCES clauses to be enforced.
  db_.exec("PRAGMA journal_mode=WAL");
  db_.exec("PRAGMA synchronous=NORMAL");
  db_.exec("PRAGMA foreign_keys=ON");
  migrate_sqlite_schema(db_);
}

Result<User, StoreError> SqliteStore::create_user(const User& user) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  auto taken = db_.prepare("SELECT 1 FROM users WHERE email = ?");
  // The address is checked inside the write transaction, so no other insert of the same one can
  // come in between; returning here rolls back.
  if (taken.bind(1, user.email).step()) return Failure{StoreError::kEmailTaken};
  db_.prepare("INSERT INTO users (id, email, full_name, password_hash) VALUES (?, ?, ?, ?)")
      .bind(1, user.id)
      .bind(2, user.email)
      .bind(3, user.fullName)
      .bind(4, user.passwordHash)
      .run();
  tx.commit();
  return user;
}

std::optional<User> SqliteStore::find_user_where(std::string_view column, std::string_view value) {
  std::lock_guard lock(mutex_);
  // Each column name makes a different SQL text, and so a separately kept statement.
  auto s = db_.prepare("SELECT id, email, full_name, password_hash FROM users WHERE " +
                       std::string(column) + " = ?");
  if (!s.bind(1, value).step()) return std::nullopt;
  return User{s.text(0), s.text(1), s.text(2), s.text(3)};
}

std::optional<User> SqliteStore::find_user(std::string_view id) {
  return find_user_where("id", id);
}

std::optional<User> SqliteStore::find_user_by_email(std::string_view email) {
  return find_user_where("email", email);
}

void SqliteStore::create_session(std::string_view digest, std::string_view user_id,
                                 int64_t expires_ms) {
  std::lock_guard lock(mutex_);
  db_.prepare("INSERT INTO sessions (digest, user_id, expires_ms) VALUES (?, ?, ?)")
      .bind_blob(1, digest)
      .bind(2, user_id)
      .bind(3, expires_ms)
      .run();
}

std::optional<std::string> SqliteStore::session_user(std::string_view digest, int64_t now_ms) {
  std::lock_guard lock(mutex_);
  // A session is only valid while expires_ms is later than now; one expiring at exactly now_ms
  // already counts as gone.
  auto s = db_.prepare("SELECT user_id FROM sessions WHERE digest = ? AND expires_ms > ?");
  if (!s.bind_blob(1, digest).bind(2, now_ms).step()) return std::nullopt;
  return s.text(0);
}

void SqliteStore::delete_session(std::string_view digest) {
  std::lock_guard lock(mutex_);
  db_.prepare("DELETE FROM sessions WHERE digest = ?").bind_blob(1, digest).run();
}

void SqliteStore::create_ticket(std::string_view digest, std::string_view user_id,
                                int64_t expires_ms) {
  std::lock_guard lock(mutex_);
  db_.prepare("INSERT INTO tickets (digest, user_id, expires_ms) VALUES (?, ?, ?)")
      .bind_blob(1, digest)
      .bind(2, user_id)
      .bind(3, expires_ms)
      .run();
}

std::optional<std::string> SqliteStore::redeem_ticket(std::string_view digest, int64_t now_ms) {
  std::lock_guard lock(mutex_);
  // Checking and marking in one UPDATE makes a ticket redeemable once: a second call finds used =
  // 1, gets no row and returns nullopt.
  auto s = db_.prepare(
      "UPDATE tickets SET used = 1 WHERE digest = ? AND used = 0 AND expires_ms > ? "
      "RETURNING user_id");
  if (!s.bind_blob(1, digest).bind(2, now_ms).step()) return std::nullopt;
  return s.text(0);
}

void SqliteStore::purge_expired(int64_t now_ms) {
  std::lock_guard lock(mutex_);
  db_.prepare("DELETE FROM sessions WHERE expires_ms <= ?").bind(1, now_ms).run();
  // Used tickets are dropped too, since redeem_ticket can never accept them again.
  db_.prepare("DELETE FROM tickets WHERE expires_ms <= ? OR used = 1").bind(1, now_ms).run();
}

void SqliteStore::each_note(std::string_view user_id, const std::function<bool(NoteRow&&)>& visit) {
  // A connection of its own: in WAL mode its read transaction sees one snapshot while writes
  // go on through the shared one, however slowly the rows are taken.
  Database reader(path_);
  // The read transaction holds one snapshot for the whole walk, so rows written meanwhile neither
  // appear nor vanish midway.
  Transaction snapshot(reader, Transaction::kRead);
  auto s = reader.prepare("SELECT " + std::string(kNoteColumns) +
                          " FROM notes WHERE user_id = ? ORDER BY updated_ms DESC, id");
  s.bind(1, user_id);
  while (s.step()) {
    // The visitor stops the walk by returning false; rows come newest first, with id breaking
    // ties.
    if (!visit(read_note(s))) break;
  }
}

Result<NoteRow, UpsertRefusal> SqliteStore::upsert_note(std::string_view user_id,
                                                        std::string_view id, const NotePatch& patch,
                                                        const NoteDefaults& defaults,
                                                        int64_t now_ms,
                                                        const std::optional<WriteBase>& base) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  NoteRow row;
  int64_t stamp = now_ms;
  int64_t old_size = 0;
  bool found = false;
  {
    // The block ends this SELECT, resetting it, before the quota query and the write run.
    auto existing = db_.prepare("SELECT " + std::string(kNoteColumns) +
                                " FROM notes WHERE user_id = ? AND id = ?");
    if (existing.bind(1, user_id).bind(2, id).step()) {
      found = true;
      row = read_note(existing);
      // The stamp always moves past the stored one: with stored 5000 and now 4990 it becomes 5001.
      // Two writes in one millisecond thus get different updatedAt texts for the base check.
      stamp = std::max(now_ms, existing.int64(14) + 1);
      old_size = existing.int64(15);
    }
  }
  // Checked in the same transaction as the write, so no other write can slip in between.
  if (found && base && *base != row.updatedAt) {
    return Failure{UpsertRefusal{StoreError::kStale, std::move(row)}};
  }
  if (!found) {
    row.id = std::string(id);
    row.title = defaults.title;
    row.category = defaults.category;
    row.author = defaults.author;
    row.createdAt = format_iso_ms(now_ms);
  }
  apply_patch(row, patch);
  row.updatedAt = format_iso_ms(stamp);
  const int64_t new_size = stored_bytes(row);
  // Only growth is checked, so an edit that shrinks a note is accepted even when the user is
  // already over quota. With 900 bytes used, an old size of 100, a new size of 250 and a limit of
  // 1000, 900 - 100 + 250 = 1050 is refused.
  if (new_size > old_size) {
    auto usage = db_.prepare("SELECT bytes FROM note_usage WHERE user_id = ?");
    const int64_t used = usage.bind(1, user_id).step() ? usage.int64(0) : 0;
    if (used - old_size + new_size > limits_.note_bytes_per_user) {
      return Failure{UpsertRefusal{StoreError::kOverQuota, {}}};
    }
  }

  // Numbered parameters let both texts share one binding list: ?16 is the owner and ?17 the size,
  // whatever their place in each text.
  auto write = db_.prepare(
      found
          ? "UPDATE notes SET title = ?2, content = ?3, category = ?4, author = ?5, "
            "created_at = ?6, updated_at = ?7, updated_ms = ?8, thumbnail_url = ?9, "
            "published_slug = ?10, published_updated_at = ?11, published_collection = ?12, "
            "published_metadata = ?13, is_published = ?14, trashed = ?15, size_bytes = ?17 "
            "WHERE user_id = ?16 AND id = ?1"
          : "INSERT INTO notes (id, title, content, category, author, created_at, updated_at, "
            "updated_ms, thumbnail_url, published_slug, published_updated_at, "
            "published_collection, published_metadata, is_published, trashed, user_id, "
            "size_bytes) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)");
  write.bind(1, row.id)
      .bind(2, row.title)
      .bind(3, row.content)
      .bind(4, row.category)
      .bind(5, row.author)
      .bind(6, row.createdAt)
      .bind(7, row.updatedAt)
      .bind(8, stamp)
      .bind(9, row.thumbnailUrl)
      .bind(10, row.publishedSlug)
      .bind(11, row.publishedUpdatedAt)
      .bind(12, row.publishedCollection)
      .bind(13, row.publishedMetadata.dump())
      .bind(14, optional_flag(row.isPublished))
      .bind(15, int64_t{row.trashed ? 1 : 0})
      .bind(16, user_id)
      .bind(17, new_size)
      .run();
  // The usage total changes in the same transaction as the row, so the two cannot drift apart; the
  // delta is negative when the note shrank.
  add_usage(user_id, new_size - old_size);
  tx.commit();
  return row;
}

// Returns false when the user has no note with that id; nothing has changed, so the rollback is
// empty.
bool SqliteStore::delete_note(std::string_view user_id, std::string_view id) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  auto s = db_.prepare("DELETE FROM notes WHERE user_id = ? AND id = ? RETURNING size_bytes");
  if (!s.bind(1, user_id).bind(2, id).step()) return false;
  const int64_t size = s.int64(0);
  s.run();  // finishes the statement before the next one
  add_usage(user_id, -size);
  tx.commit();
  return true;
}

// Called only from inside a locked transaction of upsert_note or delete_note. A user's first write
// creates the usage row with the delta as its total.
void SqliteStore::add_usage(std::string_view user_id, int64_t delta) {
  db_.prepare(
         "INSERT INTO note_usage (user_id, bytes) VALUES (?1, ?2) "
         "ON CONFLICT(user_id) DO UPDATE SET bytes = bytes + ?2")
      .bind(1, user_id)
      .bind(2, delta)
      .run();
}

std::optional<std::string> SqliteStore::key_record(std::string_view user_id) {
  std::lock_guard lock(mutex_);
  auto s = db_.prepare("SELECT record FROM key_records WHERE user_id = ?");
  if (!s.bind(1, user_id).step()) return std::nullopt;
  return s.text(0);
}

void SqliteStore::put_key_record(std::string_view user_id, std::string_view record_json) {
  std::lock_guard lock(mutex_);
  // Each user has at most one record; a put replaces it whole.
  db_.prepare(
         "INSERT INTO key_records (user_id, record) VALUES (?1, ?2) "
         "ON CONFLICT(user_id) DO UPDATE SET record = ?2")
      .bind(1, user_id)
      .bind(2, record_json)
      .run();
}

void SqliteStore::add_feedback(const FeedbackEntry& entry) {
  std::lock_guard lock(mutex_);
  // The identifier is the primary key, so reusing one makes the step fail and throw.
  db_.prepare(
         "INSERT INTO feedback (identifier, user_id, type, payload, created_at) "
         "VALUES (?, ?, ?, ?, ?)")
      .bind(1, entry.identifier)
      .bind(2, entry.userId)
      .bind(3, entry.type)
      .bind(4, entry.payload)
      .bind(5, entry.createdAt)
      .run();
}

std::optional<FeedbackEntry> SqliteStore::find_feedback(std::string_view identifier) {
  std::lock_guard lock(mutex_);
  auto s = db_.prepare(
      "SELECT identifier, user_id, type, payload, created_at FROM feedback WHERE identifier = ?");
  if (!s.bind(1, identifier).step()) return std::nullopt;
  // Columns come back in the order of the SELECT, matching FeedbackEntry's field order.
  return FeedbackEntry{s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)};
}

}  // namespace tindral
