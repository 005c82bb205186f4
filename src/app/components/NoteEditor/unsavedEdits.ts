// Edits the page could not finish saving before it went away. When the page
// is unloaded (a reload, a closed tab) the vault write of the last keystrokes
// has no time to finish, so they are written here at once, synchronously.
// The workspace saves them when it next loads; a note page opened before
// that takes them back itself.

import { effectiveTitle } from "../../lib/noteTitle";
import { localStore } from "../../lib/webStorage";

export const UNSAVED_EDITS_KEY = "tdl:unsaved-edits:v1";

export interface UnsavedEdit {
  title: string;
  content: string;
  thumbnailUrl: string | null;
  /** The text the edit was typed over, so a note changed meanwhile becomes a conflict, not an overwrite. */
  editedFrom: string;
}

type Journal = Record<string, UnsavedEdit>;

function isEdit(value: unknown): value is UnsavedEdit {
  const v = value as UnsavedEdit | null;
  return (
    !!v &&
    typeof v.title === "string" &&
    typeof v.content === "string" &&
    typeof v.editedFrom === "string" &&
    (v.thumbnailUrl === null || typeof v.thumbnailUrl === "string")
  );
}

function readJournal(): Journal {
  try {
    const parsed: unknown = JSON.parse(localStore()?.getItem(UNSAVED_EDITS_KEY) ?? "{}");
    if (!parsed || typeof parsed !== "object") return {};
    return Object.fromEntries(Object.entries(parsed).filter(([, edit]) => isEdit(edit))) as Journal;
  } catch {
    return {};
  }
}

function writeJournal(journal: Journal): void {
  const store = localStore();
  try {
    if (Object.keys(journal).length === 0) store?.removeItem(UNSAVED_EDITS_KEY);
    else store?.setItem(UNSAVED_EDITS_KEY, JSON.stringify(journal));
  } catch (err) {
    console.warn("unsaved edits: storage failed", err);
  }
}

/** Keeps the pending edit of a note until its page opens it again. */
export function keepUnsavedEdit(noteId: string, edit: UnsavedEdit): void {
  writeJournal({ ...readJournal(), [noteId]: edit });
}

/**
 * The kept edit of a note, or null when there is none or the note already
 * holds it (its save finished after all).
 */
export function unsavedEditFor(note: { id: string; title: string; content: string }): UnsavedEdit | null {
  const edit = readJournal()[note.id];
  if (!edit) return null;
  const landed = edit.content === note.content && effectiveTitle(edit.title, edit.content) === note.title;
  return landed ? null : edit;
}

/** The notes with a kept edit. */
export function keptEditIds(): string[] {
  return Object.keys(readJournal());
}

/** Forgets the kept edit of a note, once it has been taken over. */
export function forgetUnsavedEdit(noteId: string): void {
  const journal = readJournal();
  if (!(noteId in journal)) return;
  delete journal[noteId];
  writeJournal(journal);
}
