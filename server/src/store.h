// The storage seam: everything the service keeps goes through this interface, so another
// database can stand in for SQLite. Implementations are safe to call from several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "note.h"
#include "result.h"

namespace tindral {

struct User {
  std::string id;
  std::string email;  // stored lower-cased
  std::string fullName;
  std::string passwordHash;
};

struct FeedbackEntry {
  std::string identifier;
  std::string userId;
  std::string type;
  std::string payload;  // the JSON body as received
  std::string createdAt;
};

enum class StoreError {
  kEmailTaken,  // create_user: another account has the e-mail
  kStale,       // upsert_note: the row is not at the stamp the write was based on
  kOverQuota,   // upsert_note: the write would take the user's notes past their quota
};

// Bounds on what one user may keep.
struct StoreLimits {
  // The bytes of all of a user's notes together (see stored_bytes); a write that grows them
  // past this is refused, one that shrinks them always goes through.
  int64_t note_bytes_per_user = int64_t{1} << 30;
};

// The stamp a conditional write was based on: the `updatedAt` the writer last saw, or none for
// a write that expects the row not to exist yet.
using WriteBase = std::optional<std::string>;

// Why upsert_note wrote nothing; `current` is the stored row when the write was stale.
struct UpsertRefusal {
  StoreError kind;
  std::optional<NoteRow> current;
};

// Values a note gets when a write creates it and the write does not name them.
struct NoteDefaults {
  std::string title;
  std::string category;
  std::string author;
};

class Store {
 public:
  virtual ~Store() = default;

  virtual Result<User, StoreError> create_user(const User& user) = 0;
  virtual std::optional<User> find_user(std::string_view id) = 0;
  virtual std::optional<User> find_user_by_email(std::string_view email) = 0;

  // Sessions and sign-in tickets are looked up by the digest of their secret.
  virtual void create_session(std::string_view digest, std::string_view user_id,
                              int64_t expires_ms) = 0;
  virtual std::optional<std::string> session_user(std::string_view digest, int64_t now_ms) = 0;
  virtual void delete_session(std::string_view digest) = 0;
  virtual void create_ticket(std::string_view digest, std::string_view user_id,
                             int64_t expires_ms) = 0;
  // Marks an unexpired, unused ticket used and answers its user; at most once per ticket.
  virtual std::optional<std::string> redeem_ticket(std::string_view digest, int64_t now_ms) = 0;
  // Removes sessions and tickets that expired by `now_ms`, and used tickets.
  virtual void purge_expired(int64_t now_ms) = 0;

  // Hands every row of the user, trashed ones included, newest first, to `visit` one at a
  // time, from one consistent view of the notes, without blocking writers; stops when `visit`
  // answers false.
  virtual void each_note(std::string_view user_id, const std::function<bool(NoteRow&&)>& visit) = 0;
  // Creates the row when the id is new, else applies the patch to the user's row. The row's
  // `updatedAt` becomes `now_ms`, or one millisecond after its previous stamp when that is
  // not earlier, so every write gets a later stamp than the one before. With a `base`, the
  // write happens only while the row is still at that stamp (a row that is gone is created
  // again), or, for a base of none, only while no row exists; otherwise it is refused as
  // kStale with the stored row. Without a base the write is unconditional. Each user's ids are
  // their own: the same id names different rows for different users.
  virtual Result<NoteRow, UpsertRefusal> upsert_note(std::string_view user_id, std::string_view id,
                                                     const NotePatch& patch,
                                                     const NoteDefaults& defaults, int64_t now_ms,
                                                     const std::optional<WriteBase>& base) = 0;
  // False when the user has no note with that id.
  virtual bool delete_note(std::string_view user_id, std::string_view id) = 0;

  virtual std::optional<std::string> key_record(std::string_view user_id) = 0;
  virtual void put_key_record(std::string_view user_id, std::string_view record_json) = 0;

  virtual void add_feedback(const FeedbackEntry& entry) = 0;
  virtual std::optional<FeedbackEntry> find_feedback(std::string_view identifier) = 0;
};

}  // namespace tindral
