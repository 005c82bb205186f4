// Note slugs: the route "/note/{slug}" names a note by its title for reading
// and by the last six characters of its id for finding, so the route keeps
// working after the title changes.

const SLUG_MAX = 60;
const ID_TAIL = 6;

/** Lower-case a-z/0-9 words joined by "-", at most 60 characters; "untitled" when empty. */
export function slugify(text: string): string {
  const slug = text
    .toLowerCase()
    .trim()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, SLUG_MAX);
  return slug || "untitled";
}

export function noteSlug(note: { id: string; title: string }): string {
  return `${slugify(note.title)}-${note.id.slice(-ID_TAIL)}`;
}

/**
 * The first note whose id tail ends the slug. The tail normally follows the
 * slug's last "-"; an id whose last six characters hold a "-" themselves (a
 * file note such as ".../to-do.md") is matched on the whole tail.
 */
export function findNoteBySlug<T extends { id: string }>(notes: readonly T[], slug: string): T | undefined {
  const suffix = slug.slice(slug.lastIndexOf("-") + 1);
  if (!suffix) return undefined;
  return notes.find((note) => {
    const tail = note.id.slice(-ID_TAIL);
    return slug === tail || slug.endsWith(`-${tail}`);
  });
}
