/*
 * Handles note operations for one caller, each keyed by caller.userId. The list operation streams
 * rows out as a JSON array. Create and update check the body and then go through write, which
 * upserts with defaults and maps the store's refusals to 413 or 409. The key record is checked,
 * stored in canonical form and returned as that same text.
 */
#include "notes_api.h"

#include "accounts.h"
#include "crypto_util.h"
#include "json_body.h"
#include "note_json.h"

namespace tindral {

using nlohmann::json;

namespace {

// A base64 text that decodes to exactly `size` bytes.
bool base64_of_size(const json& value, size_t size) {
  // Both a failed decode and a wrong decoded length give false.
  if (!value.is_string()) return false;
  const auto bytes = base64_decode(value.get<std::string>());
  return bytes && bytes->size() == size;
}

// The record may hold only these four members. All four are required: salt 16 bytes, iv 12,
// wrappedDek 48, and iterations a whole number from 1 to 100,000,000.
ApiResult<bool> check_key_record(const json& record) {
  if (auto known = refuse_unknown_fields(record, {"salt", "iv", "wrappedDek", "iterations"});
      !known) {
    return known;
  }
  if (!record.contains("salt") || !base64_of_size(record["salt"], 16)) {
    return api_error(400, "salt must be the base64 of 16 bytes");
  }
  if (!record.contains("iv") || !base64_of_size(record["iv"], 12)) {
    return api_error(400, "iv must be the base64 of 12 bytes");
  }
  if (!record.contains("wrappedDek") || !base64_of_size(record["wrappedDek"], 48)) {
    return api_error(400, "wrappedDek must be the base64 of 48 bytes");
  }
  // A missing iterations member becomes null, which fails the integer test below.
  const auto& iterations = record.contains("iterations") ? record["iterations"] : json();
  if (!iterations.is_number_integer() || iterations.get<int64_t>() < 1 ||
      iterations.get<int64_t>() > 100'000'000) {
    return api_error(400, "iterations must be a positive whole number");
  }
  return true;
}

}  // namespace

NotesApi::NotesApi(Store& store, const Clock& clock) : store_(store), clock_(clock) {}

Reply NotesApi::list(const Caller& caller) {
  Reply reply;
  // Runs later, when the reply body is written; it captures this, so the NotesApi must outlive the
  // reply. Two rows come out as "[" row "," row "]"; no rows give "[]".
  reply.stream = [this, user_id = caller.userId](const auto& write) {
    if (!write("[")) return;
    bool first = true;
    bool open = true;
    store_.each_note(user_id, [&](NoteRow&& row) {
      // Once a write fails, open turns false and becomes the callback's return.
      open = write(first ? "" : ",") && write(note_to_json(std::move(row)).dump());
      first = false;
      return open;
    });
    // No closing bracket is written after a failed write.
    if (open) write("]");
  };
  return reply;
}

Reply NotesApi::write(const Caller& caller, std::string_view id, const NoteWrite& note,
                      std::string_view default_title) {
  // The author default is the user's display name, or "Me" when the user row is not found.
  const auto user = store_.find_user(caller.userId);
  NoteDefaults defaults{std::string(default_title), "uncategorized",
                        user ? display_name(*user) : std::string("Me")};
  // note.base goes to the store, which refuses the upsert when the row no longer matches it.
  auto row =
      store_.upsert_note(caller.userId, id, note.patch, defaults, clock_.now_ms(), note.base);
  if (row) return json_reply(note_to_json(*row));
  auto& refusal = row.error();
  // Any other refusal kind is answered as a conflict.
  if (refusal.kind == StoreError::kOverQuota) {
    return error_reply({413, "this write would take your notes past your storage quota"});
  }
  // The current row comes along, so the writer can show the conflict without a new list.
  return json_reply(json{{"error", "the note changed since baseUpdatedAt"},
                         {"current", refusal.current ? note_to_json(*refusal.current) : json()}},
                    409);
}

// Parsing checks only the body's shape; parse_note_write then checks fields and types.
Reply NotesApi::create(const Caller& caller, std::string_view body) {
  auto json_body = parse_json_object(body);
  if (!json_body) return error_reply(json_body.error());
  auto note = parse_note_write(*json_body);
  if (!note) return error_reply(note.error());
  // With now_ms 1767225600000 the id starts "note-1767225600000-", followed by six characters from
  // random_base36. An id from the body was already checked by parse_note_write.
  const std::string id =
      note->id ? *note->id : "note-" + std::to_string(clock_.now_ms()) + "-" + random_base36(6);
  // Create passes "Untitled" as the default title, and update passes "".
  return write(caller, id, *note, "Untitled");
}

Reply NotesApi::update(const Caller& caller, std::string_view id, std::string_view body) {
  // The path id is checked before the body, so a bad id wins over a bad body.
  if (!is_valid_note_id(id)) return error_reply({400, "invalid note id"});
  auto json_body = parse_json_object(body);
  if (!json_body) return error_reply(json_body.error());
  auto note = parse_note_write(*json_body);
  if (!note) return error_reply(note.error());
  // The body need not name an id, but if it does it must equal the path's.
  if (note->id && *note->id != id)
    return error_reply({400, "id in the body differs from the path"});
  return write(caller, id, *note, "");
}

Reply NotesApi::remove(const Caller& caller, std::string_view id) {
  if (!is_valid_note_id(id)) return error_reply({400, "invalid note id"});
  // A false return from the store, with nothing deleted, is answered as 404.
  if (!store_.delete_note(caller.userId, id)) return error_reply({404, "note not found"});
  return no_content();
}

Reply NotesApi::get_key_record(const Caller& caller) {
  const auto record = store_.key_record(caller.userId);
  if (!record) return error_reply({404, "no key record"});
  Reply reply;
  // The stored text is sent as is, without being parsed again.
  reply.raw_json = *record;
  return reply;
}

Reply NotesApi::put_key_record(const Caller& caller, std::string_view body) {
  // A member named twice would read differently to different parsers; the record is kept in
  // one canonical spelling (sorted members, no spaces) so every reader sees the same one.
  auto record = parse_json_object(body, DuplicateKeys::kRefuse);
  if (!record) return error_reply(record.error());
  if (auto valid = check_key_record(*record); !valid) return error_reply(valid.error());
  // The same string is stored and returned, so the client sees exactly what is kept.
  std::string canonical = record->dump();
  store_.put_key_record(caller.userId, canonical);
  Reply reply;
  reply.raw_json = std::move(canonical);
  return reply;
}

}  // namespace tindral
