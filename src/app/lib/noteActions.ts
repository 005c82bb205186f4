// Every note mutation a user starts in the main window: new notes (made real
// once they hold text), saves, dropped markdown files, trash with Undo,
// delete for ever, empty trash and conflict decisions. The store changes at
// once; the vault gets the plain text first; the server follows.

import { toast } from "sonner";
import { useStore, type StoreNote } from "../store";
import { resolveConflict as appResolveConflict, type ConflictChoice, type ResolveConflict } from "./conflicts";
import { localFiles, type LocalFiles } from "./localFiles";
import { baseName, splitHeadingTitle } from "./markdownText";
import { isLocalNoteId, isoNow, newNoteId, type ApiNote, type Note } from "./note";
import type { NotesApi } from "./notesApi";
import { notesMirror, type NotesMirror } from "./notesMirror";
import { notesSync, type FolderRemovals, type SyncEngine } from "./notesSync";
import { reportError as appReportError } from "./reportError";
import { noteSlug } from "./slugs";
import { asSynced, vaultToUiNote, type ConflictKind, type PushedFields, type VaultNote } from "./vaultRecords";

export const MD_EXT = /\.(md|markdown|mdown|mkd|txt)$/i;

/** Title and body of a dropped markdown file. */
export function parseMarkdownFile(fileName: string, text: string): { title: string; content: string } {
  const split = splitHeadingTitle(text);
  if (split.title !== null) return { title: split.title, content: split.body };
  return { title: baseName(fileName).replace(MD_EXT, "").trim() || "Imported note", content: split.body };
}

const blankNote = (id: string, stamp: string): Note => ({
  id,
  title: "",
  content: "",
  category: "uncategorized",
  author: "",
  createdAt: stamp,
  updatedAt: stamp,
});

/** The notice after a conflict ended with the other version taken, or kept beside. */
const RESOLVED_WORDS: Readonly<Record<ConflictKind, { theirs: string; both: string }>> = {
  device: { theirs: "Kept cloud version", both: "Kept both — cloud version saved as a new note" },
  editor: { theirs: "Kept the file's version", both: "Kept both — file's version saved as a new note" },
};

const isBlank = (note: Pick<Note, "title" | "content">) => !note.title.trim() && !note.content.trim();

/** What the workspace hands the controller; read afresh on every operation. */
export interface NoteActionsInputs {
  api: NotesApi;
  navigate: (to: string, options?: { replace?: boolean }) => void;
  /** The open note's slug; null on the list. */
  currentSlug: string | null;
  activeNote: StoreNote | null;
  /** The open note is a trash preview. */
  fromTrash: boolean;
  author: string;
  /** A hidden text input that raises the on-screen keyboard on touch devices. */
  keyboardRelay?: { focus(): void } | null;
  vaultUserId: string | null;
  /** The router's live path (it can differ from the slug the inputs were made with). */
  livePath: () => string;
  /** The user's locale for dates in conflict copies. */
  locale?: string;
}

export interface NoteActionsServices {
  engine: SyncEngine;
  resolveConflict: ResolveConflict;
  folder: LocalFiles;
  mirror: Pick<NotesMirror, "mirrorNoteToFolder">;
  store: typeof useStore;
  notify: Pick<typeof toast, "success" | "error" | "info" | "message">;
  reportError: (message: string, error: unknown, description?: string) => void;
}

export interface DroppedFile {
  name: string;
  type?: string;
  text(): Promise<string>;
}

const appServices: NoteActionsServices = {
  engine: notesSync,
  resolveConflict: appResolveConflict,
  folder: localFiles,
  mirror: notesMirror,
  store: useStore,
  notify: toast,
  reportError: appReportError,
};

export function createNoteActions(getInputs: () => NoteActionsInputs, services: NoteActionsServices = appServices) {
  const { engine, folder, mirror, store, notify, reportError } = services;
  const { vault } = engine.deps;
  const now = () => isoNow((engine.deps.now ?? Date.now)());

  const newNoteIdRef: { current: string | null } = { current: null };
  const unpersisted = new Set<string>();
  const discarded = new Set<string>();
  const liveWrites = new Map<string, Promise<unknown>>();

  /**
   * Runs a note's live writes one after another: each starts once the answer
   * before it is folded into the vault, so it carries the base that answer
   * produced instead of being refused by this device's own previous save.
   */
  function inTurn<T>(id: string, write: () => Promise<T>): Promise<T> {
    const run = (liveWrites.get(id) ?? Promise.resolve()).then(write);
    const settled = run.then(
      () => undefined,
      () => undefined,
    );
    liveWrites.set(id, settled);
    void settled.then(() => {
      if (liveWrites.get(id) === settled) liveWrites.delete(id);
    });
    return run;
  }

  function openNote(note: Pick<Note, "id" | "title">): void {
    newNoteIdRef.current = null;
    getInputs().navigate(`/note/${noteSlug(note)}`);
  }

  function handleNew(category?: string | null): void {
    const inputs = getInputs();
    inputs.keyboardRelay?.focus();
    const chosen = (category !== undefined ? category : store.getState().listCategory) ?? "";
    const trimmed = chosen.trim();
    const stamp = now();
    const note: StoreNote = {
      id: newNoteId(),
      title: "",
      content: "",
      category: !trimmed || trimmed.toLowerCase() === "home" ? "uncategorized" : trimmed,
      author: inputs.author,
      createdAt: stamp,
      updatedAt: stamp,
    };
    newNoteIdRef.current = note.id;
    unpersisted.add(note.id);
    store.getState().addNote(note);
    inputs.navigate(`/note/${noteSlug(note)}`);
  }

  function dropEmptyNew(id: string): void {
    if (!unpersisted.has(id)) return;
    unpersisted.delete(id);
    discarded.add(id);
    store.getState().removeNote(id);
    if (newNoteIdRef.current === id) newNoteIdRef.current = null;
  }

  /** Run whenever the route shows the list: blank new notes leave without a trace. */
  function sweepUnpersisted(): void {
    if (getInputs().currentSlug) return;
    const notes = store.getState().notes;
    for (const id of [...unpersisted]) {
      const note = notes.find((n) => n.id === id);
      if (!note || isBlank(note)) dropEmptyNew(id);
    }
  }

  /**
   * Folds a create or update answer into the vault. A write the service
   * refused because another device changed the note turns it into a conflict:
   * the note on screen gets the cloud copy attached, its text stays as typed.
   */
  async function foldAnswer(scope: string | null, sent: PushedFields, row: ApiNote) {
    if (!scope) return;
    const stored = await engine.storeWriteAnswer(scope, sent, row);
    if (stored) showConflict(stored);
  }

  function saveToVault(
    scope: string | null,
    note: StoreNote,
    trashed: boolean,
    updatedAt?: string,
    editedFrom?: string,
  ): Promise<VaultNote> | null {
    if (!scope || isLocalNoteId(note.id)) return null;
    return engine.vaultSaveEdit(scope, { ...note, trashed, updatedAt: updatedAt ?? (note.updatedAt || now()), editedFrom });
  }

  /** Shows a conflict copy the vault attached to a note on screen that has none yet. */
  function showConflict(record: VaultNote): void {
    const conflict = vaultToUiNote(record).conflictServer;
    const shown = conflict && store.getState().notes.find((n) => n.id === record.id);
    if (shown && !shown.conflictServer) store.getState().updateNote({ ...shown, conflictServer: conflict });
  }

  /** `editedFrom`: the text the editor's edit was typed over, when it says. */
  async function handleSave({ editedFrom, ...updated }: StoreNote & { editedFrom?: string }): Promise<void> {
    const inputs = getInputs();
    if (inputs.fromTrash) return;
    const { api, vaultUserId: scope } = inputs;
    if (discarded.has(updated.id)) {
      if (isBlank(updated)) return;
      discarded.delete(updated.id);
      unpersisted.add(updated.id);
      store.getState().addNote(updated);
    }
    store.getState().updateNote(updated);

    if (inputs.currentSlug && noteSlug(updated) !== inputs.currentSlug && inputs.livePath().startsWith("/note/")) {
      inputs.navigate(`/note/${noteSlug(updated)}`, { replace: true });
    }

    const saved = saveToVault(scope, updated, false, undefined, editedFrom);

    const sent = { title: updated.title, content: updated.content, category: updated.category };
    if (unpersisted.has(updated.id)) {
      if (isBlank(updated)) return;
      unpersisted.delete(updated.id);
      try {
        // Expects no row yet, so a retried create never replaces another device's edit of it.
        await inTurn(updated.id, async () => {
          const row = await api.create({ id: updated.id, ...sent, author: updated.author, baseUpdatedAt: null });
          await foldAnswer(scope, sent, row);
        });
      } catch (err) {
        unpersisted.add(updated.id);
        reportError("Your note couldn't sync", err, "It's kept on this device — typing again will retry.");
      }
      return;
    }

    try {
      if (isLocalNoteId(updated.id)) {
        await folder.updateLocalNote(updated.id, { content: updated.content });
        return;
      }
      await saved;
      await inTurn(updated.id, async () => {
        const record = scope ? await vault.get(scope, updated.id) : null;
        // While the cloud copy waits for the user's decision, a live push would
        // overwrite it on the server and end the conflict without one.
        if (record?.conflictServer) return showConflict(record);
        // Based on the version the vault agrees with, so the service refuses
        // it when another device's text arrived meanwhile.
        const row = await api.update(updated.id, record ? { ...sent, baseUpdatedAt: record.baseUpdatedAt } : sent);
        await foldAnswer(scope, sent, row);
      });
    } catch (err) {
      reportError(
        "Couldn't save your note",
        err,
        "Your edits are still on screen — check your connection and keep typing to retry.",
      );
    }
  }

  async function importMarkdownFiles(files: readonly DroppedFile[]): Promise<void> {
    const inputs = getInputs();
    const kept = files.filter((f) => MD_EXT.test(f.name) || f.type === "text/markdown");
    const skipped = files.length - kept.length;
    if (kept.length === 0) {
      notify.error("Only Markdown (.md) files can be imported");
      return;
    }
    let first: StoreNote | null = null;
    for (const file of kept) {
      let text: string;
      try {
        text = await file.text();
      } catch (err) {
        console.error(err);
        notify.error(`Couldn't read “${file.name}”`);
        continue;
      }
      const parsed = parseMarkdownFile(file.name, text);
      const stamp = now();
      const note: StoreNote = {
        id: newNoteId(),
        ...parsed,
        category: "imported",
        author: inputs.author,
        createdAt: stamp,
        updatedAt: stamp,
      };
      store.getState().addNote(note);
      first ??= note;
      // Kept in the vault too, so the note survives a reload and the next cycle retries a failed create.
      void saveToVault(inputs.vaultUserId, note, false);
      inTurn(note.id, () =>
        inputs.api
          .create({
            id: note.id,
            title: note.title,
            content: note.content,
            category: note.category,
            author: note.author,
            baseUpdatedAt: null,
          })
          .then((row) => foldAnswer(inputs.vaultUserId, note, row)),
      ).catch((err) =>
        reportError("An imported note couldn't sync", err, "It's still in your list — editing it will retry."),
      );
    }
    const n = kept.length;
    notify.success(`Imported ${n} ${n === 1 ? "note" : "notes"}${skipped > 0 ? ` · skipped ${skipped} non-Markdown` : ""}`);
    if (kept.length === 1 && first) openNote(first);
  }

  async function restoreRequest(note: StoreNote, waitFor?: Promise<unknown>): Promise<void> {
    const inputs = getInputs();
    store.getState().restoreFromTrash(note.id);
    const saved = saveToVault(inputs.vaultUserId, note, false, now());
    await waitFor;
    const row = await inputs.api.update(note.id, { trashed: false });
    await saved;
    await foldAnswer(inputs.vaultUserId, trashFields(note, false), row);
  }

  /** What a trash or restore write says of the note, for folding its answer. */
  function trashFields(note: StoreNote, trashed: boolean): PushedFields {
    return { title: note.title, content: note.content, category: note.category, trashed };
  }

  function trash(note: StoreNote, navigateHome: boolean): void {
    const inputs = getInputs();
    if (unpersisted.has(note.id)) {
      dropEmptyNew(note.id);
      if (navigateHome) inputs.navigate("/home");
      return;
    }
    if (isLocalNoteId(note.id)) {
      store.getState().removeNote(note.id);
      if (navigateHome) inputs.navigate("/home");
      folder.removeLocalNote(note.id).catch((err) => reportError("Couldn't delete the local file", err));
      return;
    }
    store.getState().moveToTrash({ ...note });
    if (navigateHome) inputs.navigate("/home");
    const saved = saveToVault(inputs.vaultUserId, note, true, now());
    // The answer settles the vault record, so the note is not counted as still to send.
    const request = inputs.api
      .update(note.id, { trashed: true })
      .then(async (row) => {
        await saved;
        await foldAnswer(inputs.vaultUserId, trashFields(note, true), row);
      })
      .catch((err) => reportError("Couldn't move the note to trash", err, "It may reappear after a reload."));
    notify.message("Note moved to trash", {
      action: {
        label: "Undo",
        onClick: () => {
          restoreRequest(note, request).catch((err) => reportError("Couldn't restore the note", err));
        },
      },
    });
  }

  function handleDelete(): void {
    const note = getInputs().activeNote;
    if (note) trash(note, true);
  }

  function handleTrash(note: StoreNote): void {
    trash(note, false);
  }

  function restore(note: StoreNote | null | undefined): Promise<void> {
    if (!note) return Promise.resolve();
    return restoreRequest(note).catch((err) =>
      reportError("Couldn't restore the note", err, "It may go back to the trash after a reload."),
    );
  }

  const handleRestore = () => restore(getInputs().activeNote);
  const handleRestoreFromTrash = (note: StoreNote) => restore(note);

  async function handleDeleteFromTrash(id: string): Promise<void> {
    const inputs = getInputs();
    const note = store.getState().trash.find((n) => n.id === id);
    store.getState().deleteFromTrash(id);
    try {
      if (isLocalNoteId(id)) {
        await folder.removeLocalNote(id);
        return;
      }
      const scope = inputs.vaultUserId;
      if (scope) {
        const record = await engine.withVaultLock(scope, async () => {
          const found = await vault.get(scope, id);
          await vault.delete(scope, id);
          return found;
        });
        const stamp = now();
        const base = record ?? asSynced({ ...blankNote(id, stamp), ...note });
        // A trashed record tells the mirror to drop the note's file.
        void mirror.mirrorNoteToFolder({ ...base, trashed: true });
      }
      await inputs.api.remove(id);
    } catch (err) {
      reportError("Couldn't permanently delete the note", err, "It may reappear in the trash after a reload.");
    }
  }

  /** Tells the user what became of notes whose files were removed from the notes folder. */
  function announceFolderRemovals({ trashed, rewritten }: FolderRemovals): void {
    const titled = (record: VaultNote) => `“${record.title.trim() || "Untitled"}”`;
    if (trashed.length > 0) {
      const one = trashed.length === 1;
      const notes = trashed.map(vaultToUiNote);
      notify.message(one ? `${titled(trashed[0])} moved to trash` : `${trashed.length} notes moved to trash`, {
        description: one ? "Its file was deleted from the notes folder." : "Their files were deleted from the notes folder.",
        action: {
          label: "Undo",
          onClick: () => {
            for (const note of notes) void restore(note);
          },
        },
      });
    }
    if (rewritten.length > 0) {
      const one = rewritten.length === 1;
      notify.message(one ? `${titled(rewritten[0])} kept` : `${rewritten.length} notes kept`, {
        description: one
          ? "Its file was deleted, but the note had changed here since, so its file was written again."
          : "Their files were deleted, but the notes had changed here since, so their files were written again.",
      });
    }
  }

  /** Shows a notice whenever a sync cycle handled removed note files; returns the uninstall function. */
  function watchFolderRemovals(): () => void {
    return engine.subscribeFolderRemovals(announceFolderRemovals);
  }

  function handleEmptyTrash(): Promise<void[]> {
    return Promise.all(store.getState().trash.map((n) => handleDeleteFromTrash(n.id)));
  }

  async function handleResolveConflict(choice: ConflictChoice, latest?: StoreNote | null): Promise<void> {
    const inputs = getInputs();
    const note = latest ?? inputs.activeNote;
    const scope = inputs.vaultUserId;
    if (!note || !scope || isLocalNoteId(note.id)) return;
    try {
      if (choice === "mine" || choice === "both") {
        store.getState().updateNote(note);
        await engine.vaultSaveEdit(scope, { ...note, trashed: false, updatedAt: note.updatedAt || now() });
      }
      const result = await services.resolveConflict(scope, note.id, choice, inputs.api, { locale: inputs.locale });
      if (!result) return;
      store.getState().updateNote(vaultToUiNote(result.primary));
      if (result.extra) {
        const extra = vaultToUiNote(result.extra);
        store.getState().addNote(extra);
        notify.success(RESOLVED_WORDS[result.kind ?? "device"].both);
        openNote(extra);
      } else {
        notify.success(choice === "theirs" ? RESOLVED_WORDS[result.kind ?? "device"].theirs : "Kept your version");
      }
      const snapshot = engine.getSyncSnapshot();
      store.getState().setSyncState({
        status: snapshot.status,
        conflictCount: snapshot.conflictCount,
        pendingCount: snapshot.pendingCount,
        lastSyncedAt: snapshot.lastSyncedAt,
      });
    } catch (err) {
      reportError("Couldn't resolve the conflict", err, "Your local copy is still safe on this device.");
    }
  }

  return {
    newNoteIdRef,
    openNote,
    handleNew,
    sweepUnpersisted,
    importMarkdownFiles,
    handleSave,
    handleDelete,
    handleTrash,
    handleRestore,
    handleRestoreFromTrash,
    handleDeleteFromTrash,
    handleEmptyTrash,
    handleResolveConflict,
    watchFolderRemovals,
    parseMarkdownFile,
  };
}

export type NoteActions = ReturnType<typeof createNoteActions>;

/** Cmd+N / Ctrl+N anywhere in the window makes a new note; returns the uninstall function. */
export function installNewNoteShortcut(target: Pick<Window, "addEventListener" | "removeEventListener">, onNew: () => void) {
  const onKey = (e: KeyboardEvent) => {
    if ((e.metaKey || e.ctrlKey) && e.key.toLowerCase() === "n") {
      e.preventDefault();
      onNew();
    }
  };
  target.addEventListener("keydown", onKey as EventListener);
  return () => target.removeEventListener("keydown", onKey as EventListener);
}
