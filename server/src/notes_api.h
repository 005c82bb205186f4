// The notes and key-record endpoints: /api/notes, /api/notes/{id}, /api/keys.
#pragma once

#include <string_view>

#include "clock.h"
#include "note_json.h"
#include "reply.h"
#include "store.h"

namespace tindral {

class NotesApi {
 public:
  NotesApi(Store& store, const Clock& clock);

  // Every row of the caller, trashed ones included, written row by row as the answer goes out.
  Reply list(const Caller& caller);
  // Takes the body's `id` when it has one; a create repeated for an id the caller already has
  // updates that row, so a retried create whose answer was lost does not fail. 413 when the
  // write would take the caller's notes past their quota.
  Reply create(const Caller& caller, std::string_view body);
  // Upsert: an id the caller does not have yet is created. A body with `baseUpdatedAt` writes
  // only while the row is still at that stamp (or, for null, while there is no row); else 409
  // with the stored row as `current`.
  Reply update(const Caller& caller, std::string_view id, std::string_view body);
  // 204, or 404 when the caller has no note with that id.
  Reply remove(const Caller& caller, std::string_view id);

  // 404 until a record is stored.
  Reply get_key_record(const Caller& caller);
  // Checks the record's shape and stores it in canonical form; a member named twice is refused.
  Reply put_key_record(const Caller& caller, std::string_view body);

 private:
  Reply write(const Caller& caller, std::string_view id, const NoteWrite& note,
              std::string_view default_title);

  Store& store_;
  const Clock& clock_;
};

}  // namespace tindral
