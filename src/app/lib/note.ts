// The note record every layer passes around, and the id and timestamp forms
// that the vault, sync and mirror rely on.

export interface ConflictServerSnapshot {
  id: string;
  title: string;
  content: string;
  category: string;
  updatedAt: string;
  author?: string;
  createdAt?: string;
  /** Set when the copy is another editor's save in the notes folder: the file's name. */
  fromFile?: string;
}

export interface Note {
  id: string;
  title: string;
  /** Markdown body. */
  content: string;
  /** Free-text category; "uncategorized" means none. */
  category: string;
  author: string;
  /** ISO-8601 UTC with milliseconds (24 characters). */
  createdAt: string;
  /** Same form; for a synced note, the server's stamp. */
  updatedAt: string;
  thumbnailUrl?: string | null;
  publishedSlug?: string | null;
  publishedUpdatedAt?: string | null;
  publishedCollection?: string | null;
  publishedMetadata?: unknown | null;
  isPublished?: boolean | null;
  conflictServer?: ConflictServerSnapshot | null;
}

/** The row shape the backend stores and returns. */
export interface ApiNote extends Note {
  trashed: boolean;
}

export const STREAKS_NOTE_ID = "note-tdl-streaks-v1";
export const LOCAL_NOTE_PREFIX = "local:";

/** Six characters of a random base-36 number (the characters after "0."). */
export function randomSuffix(random: () => number = Math.random): string {
  let digits = "";
  while (digits.length < 6) digits += random().toString(36).slice(2);
  return digits.slice(0, 6);
}

/** "note-<epoch ms>-<six random base-36 characters>". */
export function newNoteId(now: number = Date.now(), random: () => number = Math.random): string {
  return `note-${now}-${randomSuffix(random)}`;
}

/** The fixed-width stamp form; stamps compare and sort as plain strings. */
export function isoNow(now: number = Date.now()): string {
  return new Date(now).toISOString();
}

export function isLocalNoteId(id: string): boolean {
  return id.startsWith(LOCAL_NOTE_PREFIX);
}
