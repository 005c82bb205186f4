#include "note.h"

namespace tindral {

namespace {

template <class T>
void set(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

}  // namespace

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

}  // namespace tindral
