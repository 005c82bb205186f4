// The Store on one SQLite database file in WAL mode.
#pragma once

#include <mutex>
#include <string>

#include "sqlite_db.h"
#include "store.h"

namespace tindral {

class SqliteStore final : public Store {
 public:
  // Opens or creates the database and brings its tables up to date. Throws
  // std::runtime_error on failure.
  explicit SqliteStore(const std::string& path, StoreLimits limits = {});

  Result<User, StoreError> create_user(const User& user) override;
  std::optional<User> find_user(std::string_view id) override;
  std::optional<User> find_user_by_email(std::string_view email) override;

  void create_session(std::string_view digest, std::string_view user_id,
                      int64_t expires_ms) override;
  std::optional<std::string> session_user(std::string_view digest, int64_t now_ms) override;
  void delete_session(std::string_view digest) override;
  void create_ticket(std::string_view digest, std::string_view user_id,
                     int64_t expires_ms) override;
  std::optional<std::string> redeem_ticket(std::string_view digest, int64_t now_ms) override;
  void purge_expired(int64_t now_ms) override;

  void each_note(std::string_view user_id, const std::function<bool(NoteRow&&)>& visit) override;
  Result<NoteRow, UpsertRefusal> upsert_note(std::string_view user_id, std::string_view id,
                                             const NotePatch& patch, const NoteDefaults& defaults,
                                             int64_t now_ms,
                                             const std::optional<WriteBase>& base) override;
  bool delete_note(std::string_view user_id, std::string_view id) override;

  std::optional<std::string> key_record(std::string_view user_id) override;
  void put_key_record(std::string_view user_id, std::string_view record_json) override;

  void add_feedback(const FeedbackEntry& entry) override;
  std::optional<FeedbackEntry> find_feedback(std::string_view identifier) override;

 private:
  std::optional<User> find_user_where(std::string_view column, std::string_view value);
  // Moves the user's note byte count; inside the caller's transaction.
  void add_usage(std::string_view user_id, int64_t delta);

  const std::string path_;
  const StoreLimits limits_;
  std::mutex mutex_;  // one connection for writes, one caller at a time
  Database db_;
};

}  // namespace tindral
