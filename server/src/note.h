// The note row as the service stores and returns it, and a partial write to it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tindral {

struct NoteRow {
  std::string id;
  std::string title;
  std::string content;
  std::string category;
  std::string author;
  std::string createdAt;
  std::string updatedAt;
  std::optional<std::string> thumbnailUrl;
  std::optional<std::string> publishedSlug;
  std::optional<std::string> publishedUpdatedAt;
  std::optional<std::string> publishedCollection;
  nlohmann::json publishedMetadata;  // any JSON value; null when unset
  std::optional<bool> isPublished;
  bool trashed = false;
};

// A field the write does not name stays as it is. For nullable fields the outer optional says
// whether the write names the field, the inner one whether it sets a value or null.
template <class T>
using Nullable = std::optional<std::optional<T>>;

struct NotePatch {
  std::optional<std::string> title;
  std::optional<std::string> content;
  std::optional<std::string> category;
  std::optional<std::string> author;
  std::optional<std::string> createdAt;
  Nullable<std::string> thumbnailUrl;
  Nullable<std::string> publishedSlug;
  Nullable<std::string> publishedUpdatedAt;
  Nullable<std::string> publishedCollection;
  std::optional<nlohmann::json> publishedMetadata;
  Nullable<bool> isPublished;
  std::optional<bool> trashed;
};

// Applies the fields the patch names to the row.
void apply_patch(NoteRow& row, const NotePatch& patch);

// The bytes a row takes against its owner's storage quota: its free-text fields.
int64_t stored_bytes(const NoteRow& row);

}  // namespace tindral
