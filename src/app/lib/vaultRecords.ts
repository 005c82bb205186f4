// Vault records and the pure rules that turn notes into records and back, and
// that fold a push answer into a record the user may have edited meanwhile.

import type { ApiNote, ConflictServerSnapshot, Note } from "./note";
import { isQueuedRow } from "./outbox";

/**
 * Where the other version of a note in conflict comes from: another device,
 * through the cloud, or another editor saving the note's file in the notes
 * folder. A folder copy names its file (`fromFile`), the mark every stored
 * record carries; a copy without it is the cloud's.
 */
export type ConflictKind = "device" | "editor";

/** A conflict copy holding another editor's save: the file's text, with the file it came from. */
export type EditorConflictCopy = ApiNote & { fromFile: string };

export function isEditorCopy(copy: object | null | undefined): copy is EditorConflictCopy {
  return !!copy && typeof (copy as { fromFile?: unknown }).fromFile === "string";
}

/** The kind of a conflict copy, or null when there is none. */
export function conflictKind(copy: object | null | undefined): ConflictKind | null {
  if (!copy) return null;
  return isEditorCopy(copy) ? "editor" : "device";
}

/** A note as the vault keeps it: the server row plus the sync bookkeeping. */
export interface VaultNote extends Omit<ApiNote, "conflictServer"> {
  /** The server `updatedAt` this record last agreed with; null = never pushed. */
  baseUpdatedAt: string | null;
  /** Local changes the server has not confirmed. */
  dirty: boolean;
  /**
   * The other version while both sides changed, null when clean: the
   * server's diverging copy, or the text another editor saved in the note's
   * file (see `conflictKind`).
   */
  conflictServer: ApiNote | null;
  /**
   * The notes-folder file whose text, saved there by another editor, this
   * record holds (the folder check took it in; sending it keeps the mark,
   * an edit in the app or another device's text ends it).
   */
  takenFromFile?: string;
}

/**
 * A note with `trashed` optional, as editors and imports hand it over. An
 * editor also says which text its edit was made on (`editedFrom`), so an edit
 * typed over an older text than the vault now holds is not taken for a
 * change of the newer one.
 */
export type NoteInput = Note & { trashed?: boolean; editedFrom?: string };

/** The fields a push sent; `trashed` when the write moved the note in or out of the trash. */
export interface PushedFields {
  title: string;
  content: string;
  category: string;
  trashed?: boolean;
}

/**
 * A local edit: dirty, carrying the previous record's base and conflict copy.
 * When the edit was made on another text than the previous record holds, and
 * that text is the service's (a pull landed under an open editor) or another
 * editor's save taken from the note's file, the writer never saw it: it
 * becomes the conflict copy, as if it had met the edit, instead of being
 * written over.
 */
export function asDirtyLocal(note: NoteInput, previous?: VaultNote | null): VaultNote {
  const { editedFrom, takenFromFile: _taken, ...edit } = note as NoteInput & Pick<VaultNote, "takenFromFile">;
  return {
    ...edit,
    trashed: edit.trashed ?? false,
    baseUpdatedAt: previous?.baseUpdatedAt ?? null,
    conflictServer: previous?.conflictServer ?? unseenCopy(previous, editedFrom, edit.content),
    dirty: true,
  };
}

/** The previous record's text as a conflict copy, when an edit made on `editedFrom` would write over it unseen. */
function unseenCopy(previous: VaultNote | null | undefined, editedFrom: string | undefined, content: string): ApiNote | null {
  if (!previous || editedFrom === undefined || previous.content === editedFrom || previous.content === content) return null;
  const copy = vaultToApiNote(previous);
  // Another editor's save reads as the file's copy, sent or not.
  if (previous.takenFromFile) return { ...copy, fromFile: previous.takenFromFile } as ApiNote;
  return !previous.dirty && previous.baseUpdatedAt !== null ? copy : null;
}

/** A record that agrees with the server at the note's own stamp. */
export function asSynced(input: NoteInput): VaultNote {
  const { takenFromFile: _taken, ...note } = input as NoteInput & Pick<VaultNote, "takenFromFile">;
  return {
    ...note,
    trashed: note.trashed ?? false,
    baseUpdatedAt: note.updatedAt,
    dirty: false,
    conflictServer: null,
  };
}

export function vaultToApiNote(record: VaultNote): ApiNote {
  const { baseUpdatedAt: _base, dirty: _dirty, conflictServer: _conflict, takenFromFile: _taken, ...note } = record;
  return note;
}

function toSnapshot(server: ApiNote & { fromFile?: string }): ConflictServerSnapshot {
  const snapshot: ConflictServerSnapshot = {
    id: server.id,
    title: server.title,
    content: server.content,
    category: server.category,
    updatedAt: server.updatedAt,
    author: server.author,
    createdAt: server.createdAt,
  };
  if (typeof server.fromFile === "string") snapshot.fromFile = server.fromFile;
  return snapshot;
}

/** The note the interface shows, with the conflict copy reduced to a snapshot. */
export function vaultToUiNote(record: VaultNote): ApiNote {
  return {
    ...vaultToApiNote(record),
    conflictServer: record.conflictServer ? toSnapshot(record.conflictServer) : null,
  };
}

type Comparable = Pick<ApiNote, "title" | "content" | "category" | "trashed" | "thumbnailUrl">;

/** Same text, category, trash state and cover; a missing cover equals null. */
export function contentEqual(a: Comparable, b: Comparable): boolean {
  return (
    a.title === b.title &&
    a.content === b.content &&
    a.category === b.category &&
    a.trashed === b.trashed &&
    (a.thumbnailUrl ?? null) === (b.thumbnailUrl ?? null)
  );
}

const PUBLISH_FIELDS = ["publishedSlug", "publishedCollection", "publishedMetadata", "isPublished"] as const;

/**
 * Folds the answer of a successful create or update into the record re-read
 * after the request returned. Answers can arrive out of order and the user
 * may have typed meanwhile, so only a record still holding exactly the pushed
 * text becomes clean; a newer text stays dirty and the base never moves back.
 *
 * An answer the outbox made up for a queued write proves nothing about the
 * server: the record stays dirty with its base and conflict copy as they are,
 * so a pull before the replay lands cannot replace the local text with the
 * server's older copy, and the next push sends it again.
 */
export function applyPushResponse(
  current: VaultNote,
  pushed: PushedFields,
  row: Partial<ApiNote>,
): VaultNote {
  if (isQueuedRow(row)) return { ...current, dirty: true };

  const stamp = row.updatedAt;
  const newer = !!stamp && (!current.baseUpdatedAt || stamp > current.baseUpdatedAt);
  const nextBase = newer ? stamp : current.baseUpdatedAt;
  // A late answer older than the base cannot confirm the text: a later push
  // (of other text) already reached the server.
  const stale = !!stamp && !newer && stamp !== current.baseUpdatedAt;
  const sameContent =
    !stale &&
    current.title === pushed.title &&
    current.content === pushed.content &&
    current.category === pushed.category &&
    (pushed.trashed === undefined || current.trashed === pushed.trashed);

  if (!sameContent) return { ...current, baseUpdatedAt: nextBase, conflictServer: null };

  const confirmed: VaultNote = {
    ...current,
    updatedAt: stamp ?? current.updatedAt,
    createdAt: row.createdAt ?? current.createdAt,
  };
  for (const field of PUBLISH_FIELDS) {
    if (row[field] !== undefined) Object.assign(confirmed, { [field]: row[field] });
  }
  const synced = asSynced(confirmed);
  return current.takenFromFile ? { ...synced, takenFromFile: current.takenFromFile } : synced;
}
