/*
 * Applies partial writes to note rows and measures a row against the storage quota. Each patch
 * field overwrites only when it is set. For a Nullable field, set tests the outer optional and
 * assigns the inner one, so an empty inner clears the row's value.
 */
#include "note.h"

namespace tindral {

namespace {

// With T = std::optional<std::string>, this strips the outer layer of a Nullable.
template <class T>
void set(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

int64_t text_bytes(const std::optional<std::string>& text) {
  return text ? static_cast<int64_t>(text->size()) : 0;
}

}  // namespace

// id and updatedAt are left alone; the patch carries neither.
void apply_patch(NoteRow& row, const NotePatch& patch) {
  set(row.title, patch.title);
  set(row.content, patch.content);
  set(row.category, patch.category);
  set(row.author, patch.author);
  set(row.createdAt, patch.createdAt);
  set(row.thumbnailUrl, patch.thumbnailUrl);
  set(row.publishedSlug, patch.publishedSlug);
  set(row.publishedUpdatedAt, patch.publishedUpdatedAt);
  set(row.publishedCollection, patch.publishedCollection);
  set(row.publishedMetadata, patch.publishedMetadata);
  set(row.isPublished, patch.isPublished);
  set(row.trashed, patch.trashed);
}

// The metadata counts as its compact dump, so null adds 4 bytes. A row with title "ab", content
// "cde" and null metadata counts 2+3+4 = 9. Id and the time fields are not counted.
int64_t stored_bytes(const NoteRow& row) {
  return static_cast<int64_t>(row.title.size() + row.content.size() + row.category.size() +
                              row.author.size() + row.publishedMetadata.dump().size()) +
         text_bytes(row.thumbnailUrl) + text_bytes(row.publishedSlug) +
         text_bytes(row.publishedCollection);
}

}  // namespace tindral
