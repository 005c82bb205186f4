// Ending a conflict: keep the local text ("mine"), take the other version
// ("theirs": another device's, from the cloud, or another editor's, from the
// note's file), or keep both as two notes. Nothing is ever merged silently.

import { isoNow, newNoteId, type ApiNote } from "./note";
import type { NotesApi } from "./notesApi";
import { notesSync, type SyncEngine } from "./notesSync";
import { asSynced, conflictKind, isEditorCopy, type ConflictKind, type VaultNote } from "./vaultRecords";

export type ConflictChoice = "mine" | "theirs" | "both";

export interface ConflictResult {
  primary: VaultNote;
  extra?: VaultNote;
  /** Where the version decided against came from; absent when the note had no conflict left. */
  kind?: ConflictKind;
}

export interface ResolveOptions {
  /** The user's locale for the date label of a kept cloud copy; the system's by default. */
  locale?: string;
}

/** Day number and short month in the user's locale, e.g. "3 Mar". */
export function conflictDateLabel(date: Date, locale?: string): string {
  const options: Intl.DateTimeFormatOptions = { day: "numeric", month: "short" };
  try {
    return new Intl.DateTimeFormat(locale, options).format(date);
  } catch {
    // Not a language tag (a system set to the POSIX locale reports "c"): the default locale's.
    return new Intl.DateTimeFormat(undefined, options).format(date);
  }
}

/**
 * The local text kept over the copy. Decided against the cloud copy the user
 * saw, the push is based on it; a copy from the notes folder never reached
 * the service, so the base stays.
 */
function keepMine(record: VaultNote, copy: ApiNote): VaultNote {
  const base = isEditorCopy(copy) ? record.baseUpdatedAt : copy.updatedAt;
  return { ...record, conflictServer: null, dirty: true, baseUpdatedAt: base };
}

/** The copy's text taken: the cloud's as it is, a file's as a local edit the next push sends. */
function takeCopy(record: VaultNote, copy: ApiNote): VaultNote {
  if (!isEditorCopy(copy)) return asSynced(copy);
  return { ...record, title: copy.title, content: copy.content, updatedAt: copy.updatedAt, conflictServer: null, dirty: true };
}

export function createConflictResolver(engine: SyncEngine) {
  const { vault, mirror } = engine.deps;
  const now = engine.deps.now ?? Date.now;

  async function pushAll(scope: string, client: NotesApi): Promise<VaultNote[]> {
    const dirty = (await vault.list(scope)).filter((r) => r.dirty);
    return engine.pushDirtyNotes(scope, client, dirty);
  }

  return async function resolveConflict(
    scope: string,
    id: string,
    choice: ConflictChoice,
    client: NotesApi,
    options: ResolveOptions = {},
  ): Promise<ConflictResult | null> {
    const decided = await engine.withVaultLock(scope, async () => {
      const record = await vault.get(scope, id);
      if (!record) return null;
      const held = record.conflictServer;
      if (!held) return { record, copy: held };
      // A file's text taken is the one it holds now: the other editor may have saved again since the check.
      const copy = isEditorCopy(held) && choice !== "mine" ? await mirror.readFolderCopy(id, held) : held;
      if (choice === "theirs") {
        await vault.put(scope, takeCopy(record, copy));
        return { record, copy };
      }
      // The file another editor changed still holds the text decided on: it
      // gets the kept text before the note stops guarding it, or the next
      // folder check would find the two apart again.
      if (isEditorCopy(copy)) await mirror.mirrorNoteToFolder({ ...record, conflictServer: null }, copy.content);
      let extra: VaultNote | undefined;
      if (choice === "both") {
        const stamp = isoNow(now());
        const label = conflictDateLabel(new Date(now()), options.locale);
        extra = {
          id: newNoteId(now()),
          title: `${copy.title.trim() || "Untitled"} (conflict ${label})`,
          content: copy.content,
          category: copy.category || record.category,
          author: copy.author || record.author || "Me",
          createdAt: copy.createdAt || stamp,
          updatedAt: stamp,
          trashed: false,
          thumbnailUrl: copy.thumbnailUrl,
          baseUpdatedAt: null,
          dirty: true,
          conflictServer: null,
        };
        await vault.put(scope, extra);
      }
      await vault.put(scope, keepMine(record, copy));
      return { record, copy, extra };
    });
    if (!decided) return null;
    const { record, copy } = decided;
    if (!copy) return { primary: record };
    const kind = conflictKind(copy) ?? undefined;

    if (choice === "theirs") {
      const primary = takeCopy(record, copy);
      void mirror.mirrorNoteToFolder(primary);
      await engine.emitResolvedStatus(scope);
      return { primary, kind };
    }
    let extra = decided.extra;
    if (extra) void mirror.mirrorNoteToFolder(extra);
    const local = keepMine(record, copy);

    const pushed = await pushAll(scope, client);
    const primary = pushed.find((r) => r.id === id) ?? (await vault.get(scope, id)) ?? local;
    void mirror.mirrorNoteToFolder(primary);
    if (extra) {
      const extraId = extra.id;
      extra = pushed.find((r) => r.id === extraId) ?? (await vault.get(scope, extraId)) ?? extra;
      void mirror.mirrorNoteToFolder(extra);
    }
    await engine.emitResolvedStatus(scope);
    return extra ? { primary, extra, kind } : { primary, kind };
  };
}

export type ResolveConflict = ReturnType<typeof createConflictResolver>;

export const resolveConflict: ResolveConflict = createConflictResolver(notesSync);
