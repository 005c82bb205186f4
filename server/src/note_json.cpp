/*
 * Converts note rows to JSON and turns client write bodies into a NoteWrite. parse_note_write
 * first refuses unknown members, then reads the typed fields through read, which keeps only the
 * first type error. It then checks the id and the timestamps, and handles the members with special
 * types. On output, note_to_json writes every absent optional as JSON null.
 */
#include "note_json.h"

#include <algorithm>

#include "clock.h"
#include "json_body.h"

namespace tindral {

using nlohmann::json;

namespace {

json nullable(const std::optional<std::string>& value) {
  return value ? json(*value) : json(nullptr);
}

// Callers reach this only after contains(name), so at() does not throw.
ApiResult<std::string> string_field(const json& body, const char* name) {
  const auto& value = body.at(name);
  if (!value.is_string()) return api_error(400, std::string(name) + " must be a string");
  return value.get<std::string>();
}

// Null gives an empty inner optional; read then wraps it, which means "set to null".
ApiResult<std::optional<std::string>> nullable_string_field(const json& body, const char* name) {
  const auto& value = body.at(name);
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return api_error(400, std::string(name) + " must be a string or null");
  return std::optional<std::string>(value.get<std::string>());
}

// Reads `name` into `out` when the body has it; a wrong type is kept in `error`.
template <class T, class Read>
void read(const json& body, const char* name, std::optional<T>& out, Read reader,
          std::optional<ApiError>& error) {
  // Once an error is held, later reads are skipped, so the first bad field in call order is the
  // one reported.
  if (error || !body.contains(name)) return;
  auto value = reader(body, name);
  if (value) {
    out = std::move(*value);
  } else {
    error = value.error();
  }
}

// Null passes. An object needs string id, title, content, category and updatedAt; author and
// createdAt may be missing but must be strings if present. Other members are not looked at.
// {"id":"x"} fails because it has no title.
bool valid_conflict_snapshot(const json& value) {
  if (value.is_null()) return true;
  if (!value.is_object()) return false;
  for (const char* name : {"id", "title", "content", "category", "updatedAt"}) {
    if (!value.contains(name) || !value.at(name).is_string()) return false;
  }
  for (const char* name : {"author", "createdAt"}) {
    if (value.contains(name) && !value.at(name).is_string()) return false;
  }
  return true;
}

}  // namespace

// Taken by value, so the strings are moved into the JSON instead of copied.
json note_to_json(NoteRow row) {
  return json{
      {"id", std::move(row.id)},
      {"title", std::move(row.title)},
      {"content", std::move(row.content)},
      {"category", std::move(row.category)},
      {"author", std::move(row.author)},
      {"createdAt", std::move(row.createdAt)},
      {"updatedAt", std::move(row.updatedAt)},
      {"thumbnailUrl", nullable(row.thumbnailUrl)},
      {"publishedSlug", nullable(row.publishedSlug)},
      {"publishedUpdatedAt", nullable(row.publishedUpdatedAt)},
      {"publishedCollection", nullable(row.publishedCollection)},
      {"publishedMetadata", std::move(row.publishedMetadata)},
      {"isPublished", row.isPublished ? json(*row.isPublished) : json(nullptr)},
      {"trashed", row.trashed},
  };
}

bool is_valid_note_id(std::string_view id) {
  // Explicit ASCII ranges rather than isalnum, so the locale has no effect. "a/b", "a b" and
  // "..%2f" each contain a character outside the set.
  return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

ApiResult<NoteWrite> parse_note_write(const json& body) {
  // The unknown-field check runs first, so a body with both an unknown member and a wrong type
  // reports the unknown member.
  if (auto known = refuse_unknown_fields(
          body, {"id", "title", "content", "category", "author", "createdAt", "updatedAt",
                 "thumbnailUrl", "publishedSlug", "publishedUpdatedAt", "publishedCollection",
                 "publishedMetadata", "isPublished", "conflictServer", "trashed", "baseUpdatedAt"});
      !known) {
    return Failure{known.error()};
  }
  NoteWrite write;
  NotePatch& p = write.patch;
  std::optional<ApiError> error;
  read(body, "id", write.id, string_field, error);
  read(body, "title", p.title, string_field, error);
  read(body, "content", p.content, string_field, error);
  read(body, "category", p.category, string_field, error);
  read(body, "author", p.author, string_field, error);
  read(body, "createdAt", p.createdAt, string_field, error);
  read(body, "thumbnailUrl", p.thumbnailUrl, nullable_string_field, error);
  read(body, "publishedSlug", p.publishedSlug, nullable_string_field, error);
  read(body, "publishedUpdatedAt", p.publishedUpdatedAt, nullable_string_field, error);
  read(body, "publishedCollection", p.publishedCollection, nullable_string_field, error);
  read(body, "baseUpdatedAt", write.base, nullable_string_field, error);
  // Up to here only type errors are caught; the value checks follow.
  if (error) return Failure{*error};

  if (write.id && !is_valid_note_id(*write.id)) return api_error(400, "invalid note id");
  if (p.createdAt && !parse_iso_ms(*p.createdAt)) {
    return api_error(400, "createdAt must be an ISO-8601 UTC time with milliseconds");
  }
  // Only a non-null stamp is parsed; null (no row yet) passes.
  if (write.base && *write.base && !parse_iso_ms(**write.base)) {
    return api_error(400, "baseUpdatedAt must be an ISO-8601 UTC time with milliseconds or null");
  }
  // The type is checked, but the value is never copied into the write.
  if (body.contains("updatedAt") && !body.at("updatedAt").is_string()) {
    return api_error(400, "updatedAt must be a string");
  }
  // Any JSON value is accepted as is, null included.
  if (body.contains("publishedMetadata")) p.publishedMetadata = body.at("publishedMetadata");
  if (body.contains("isPublished")) {
    const auto& value = body.at("isPublished");
    if (value.is_null()) {
      // Sets the outer optional with an empty inner one, which clears the row's value.
      p.isPublished = std::optional<bool>();
    } else if (value.is_boolean()) {
      p.isPublished = value.get<bool>();
    } else {
      return api_error(400, "isPublished must be a boolean or null");
    }
  }
  if (body.contains("trashed")) {
    if (!body.at("trashed").is_boolean()) return api_error(400, "trashed must be a boolean");
    p.trashed = body.at("trashed").get<bool>();
  }
  // Validated, then dropped: nothing of it goes into the write.
  if (body.contains("conflictServer") && !valid_conflict_snapshot(body.at("conflictServer"))) {
    return api_error(400, "conflictServer must be a conflict snapshot or null");
  }
  return write;
}

}  // namespace tindral
