// The workspace's loading runs: the first paint from the vault (or the list
// cache), adopting notes-folder files, a sync cycle, the welcome note of a
// new account, and the repaints the later triggers ask for. React-free, so
// the order of these steps is tested without a DOM.

import { forgetUnsavedEdit, keptEditIds, unsavedEditFor, type UnsavedEdit } from "../components/NoteEditor/unsavedEdits";
import type { StoreNote } from "../store";
import { useStore } from "../store";
import { clearNotesCache, readRawNotesCache, writeRawNotesCache } from "./listCache";
import { isLocalNoteId, isoNow, type ApiNote } from "./note";
import type { NotesApi } from "./notesApi";
import { decryptRows } from "./noteEncryption";
import { effectiveTitle } from "./noteTitle";
import { notesSync, paintVaultIntoStore, type ListFunction, type SyncEngine } from "./notesSync";
import { claimDeviceVault, DEVICE_VAULT_ID, ANON_VAULT_ID } from "./notesVault";
import { promoteLocalNotesToVault } from "./openedFiles";
import { reportError as appReportError } from "./reportError";
import { asSynced, type VaultNote } from "./vaultRecords";
import { isWelcomed, makeWelcomeNote, markWelcomed } from "./welcomeNote";

export interface WorkspaceServices {
  engine: Pick<SyncEngine, "runSyncCycle" | "vaultSaveEdit" | "storeWriteAnswer" | "getSyncSnapshot" | "deps">;
  cache: {
    read(scope: string): ApiNote[] | null;
    write(scope: string, rows: readonly ApiNote[]): void;
    clear(scope: string): void;
  };
  decrypt(rows: ApiNote[], dek: CryptoKey): Promise<ApiNote[]>;
  promote(scope: string): Promise<string[]>;
  claimDevice(scope: string): Promise<number>;
  store: Pick<typeof useStore, "getState">;
  welcome: { isWelcomed(scope: string): boolean; markWelcomed(scope: string): void };
  reportError(message: string, error: unknown, description?: string): void;
  now(): number;
  /** Notes-folder work happens only in the desktop build. */
  desktop: boolean;
  /** Edits a note page kept when it was unloaded before it could save them. */
  keptEdits: {
    ids(): string[];
    editFor(note: StoreNote): UnsavedEdit | null;
    forget(noteId: string): void;
  };
}

/** The note page's save: `editedFrom` is the text the edit was typed over. */
export type SaveEdit = (note: StoreNote & { editedFrom: string }) => Promise<unknown>;

export const appWorkspaceServices = (desktop: boolean): WorkspaceServices => ({
  engine: notesSync,
  cache: { read: readRawNotesCache, write: writeRawNotesCache, clear: clearNotesCache },
  decrypt: decryptRows,
  promote: promoteLocalNotesToVault,
  claimDevice: (scope) => claimDeviceVault(scope, DEVICE_VAULT_ID),
  store: useStore,
  welcome: { isWelcomed, markWelcomed },
  reportError: appReportError,
  now: Date.now,
  desktop,
  keptEdits: { ids: keptEditIds, editFor: unsavedEditFor, forget: forgetUnsavedEdit },
});

/** A real account's scope: neither the placeholder nor the device's own. */
export const isUserScope = (scope: string) => !!scope && scope !== ANON_VAULT_ID && scope !== DEVICE_VAULT_ID;

export interface WorkspaceClients {
  scope: string;
  /** The raw backend client: lists ciphertext for the cache. */
  baseApi: NotesApi;
  /** The client writes go through (encrypting once the key is there). */
  api: NotesApi;
  dek: CryptoKey | null;
}

export function createWorkspaceLoader(services: WorkspaceServices) {
  const { engine, cache, store } = services;

  /**
   * Fills the store from vault records. A new note reaches the vault only
   * once it holds text, so a blank one the store holds and the vault does not
   * is a note being written: it stays, or a repaint would close it under the writer.
   */
  const paint = (records: readonly VaultNote[]) => {
    const s = store.getState();
    const known = new Set(records.map((r) => r.id));
    const drafts = s.notes.filter(
      (n) => !known.has(n.id) && !isLocalNoteId(n.id) && !n.title.trim() && !n.content.trim(),
    );
    paintVaultIntoStore(records, s.setNotes, s.setTrash, s.notes);
    if (drafts.length > 0) s.setNotes([...drafts, ...store.getState().notes]);
  };

  // A pull runs on every focus and every half minute, so one that finds nothing new stays
  // cheap: the cache is rewritten only when the rows changed, and only changed rows are
  // decrypted (the service moves a row's `updatedAt` on every write).
  const cachedRows = new Map<string, string>();
  const readable = new WeakMap<CryptoKey, Map<string, { raw: ApiNote; plain: ApiNote }>>();

  async function decryptChanged(rows: ApiNote[], dek: CryptoKey): Promise<ApiNote[]> {
    const known = readable.get(dek) ?? new Map<string, { raw: ApiNote; plain: ApiNote }>();
    readable.set(dek, known);
    const same = (a: ApiNote | undefined, b: ApiNote) =>
      !!a && a.updatedAt === b.updatedAt && a.title === b.title && a.content === b.content;
    const changed = rows.filter((r) => !same(known.get(r.id)?.raw, r));
    const plain = await services.decrypt(changed, dek);
    changed.forEach((raw, i) => known.set(raw.id, { raw, plain: plain[i] }));
    const listed = new Set(rows.map((r) => r.id));
    for (const id of known.keys()) if (!listed.has(id)) known.delete(id);
    return rows.map((r) => ({ ...known.get(r.id)!.plain }));
  }

  /** Lists the backend, keeps the raw rows for the next start, answers them readable. */
  function pullFor({ scope, baseApi, dek }: WorkspaceClients): ListFunction {
    return async () => {
      const rows = await baseApi.list();
      const text = JSON.stringify(rows);
      if (cachedRows.get(scope) !== text) {
        cache.write(scope, rows);
        cachedRows.set(scope, text);
      }
      return dek ? decryptChanged(rows, dek) : rows;
    };
  }

  async function sync(clients: WorkspaceClients): Promise<VaultNote[]> {
    return engine.runSyncCycle(clients.scope, pullFor(clients), clients.api);
  }

  function dropReplacedFiles(ids: readonly string[]): void {
    if (ids.length === 0) return;
    const gone = new Set(ids);
    const s = store.getState();
    s.setNotes(s.notes.filter((n) => !gone.has(n.id)));
  }

  async function promote(scope: string): Promise<void> {
    if (!services.desktop || !isUserScope(scope)) return;
    try {
      dropReplacedFiles(await services.promote(scope));
    } catch {
      // the next rescan tries again
    }
  }

  async function seedWelcome(clients: WorkspaceClients, author: string): Promise<void> {
    const { scope, api } = clients;
    const note = makeWelcomeNote(author, services.now());
    store.getState().addNote(note);
    await engine.vaultSaveEdit(scope, { ...note, trashed: false });
    services.welcome.markWelcomed(scope);
    try {
      const sent = { title: note.title, content: note.content, category: note.category };
      // The answer settles the vault record: the note is not counted as still to send.
      await engine.storeWriteAnswer(scope, sent, await api.create({ id: note.id, ...sent, author }));
    } catch (err) {
      // Still in the vault marked for push: a later cycle sends it.
      console.error("Welcome note create failed", err);
    }
  }

  /**
   * Saves the edits a note page kept when it was unloaded, for the notes this
   * scope's vault holds, through the page's own save, so the list shows them
   * and the service gets them without the note being opened again. An edit
   * for a note the vault does not hold stays: it may be another account's.
   */
  async function saveKeptEdits(scope: string, save: SaveEdit): Promise<void> {
    const kept = services.keptEdits.ids();
    if (kept.length === 0 || !isUserScope(scope)) return;
    const held = new Set((await engine.deps.vault.list(scope)).filter((r) => !r.trashed).map((r) => r.id));
    for (const id of kept) {
      const note = store.getState().notes.find((n) => n.id === id);
      if (!note || !held.has(id)) continue;
      const edit = services.keptEdits.editFor(note);
      services.keptEdits.forget(id);
      if (!edit) continue;
      await save({
        ...note,
        title: effectiveTitle(edit.title, edit.content),
        content: edit.content,
        thumbnailUrl: edit.thumbnailUrl,
        updatedAt: isoNow(services.now()),
        editedFrom: edit.editedFrom,
      });
    }
  }

  /**
   * The first load of a scope. `isCurrent` turns false once a newer run
   * started; a superseded run stops writing to the store.
   */
  async function firstLoad(
    clients: WorkspaceClients,
    author: string,
    isCurrent: () => boolean,
    setLoading: (loading: boolean) => void,
    saveEdit?: SaveEdit,
  ): Promise<void> {
    const { scope, dek } = clients;
    try {
      const records = await engine.deps.vault.list(scope);
      if (!isCurrent()) return;
      if (records.length > 0) {
        paint(records);
        setLoading(false);
      } else {
        const rows = cache.read(scope);
        if (rows && rows.length > 0) {
          try {
            const readable = dek ? await services.decrypt(rows, dek) : rows;
            if (!isCurrent()) return;
            const s = store.getState();
            s.setNotes(readable.filter((r) => !r.trashed) as StoreNote[]);
            s.setTrash(readable.filter((r) => r.trashed) as StoreNote[]);
            setLoading(false);
            await engine.deps.vault.putMany(scope, readable.map(asSynced));
          } catch {
            // unreadable cache: stay in the loading state until the cycle answers
          }
        } else {
          setLoading(true);
        }
      }

      await promote(scope);
      if (!isCurrent()) return;

      try {
        const answer = await sync(clients);
        if (!isCurrent()) return;
        paint(answer);
        if (saveEdit) await saveKeptEdits(scope, saveEdit);
        // The cycle answers the vault even when the service was out of reach;
        // an empty answer then says nothing about the account, so the welcome
        // note waits for a load that reached it.
        if (engine.getSyncSnapshot().status === "offline") throw new Error("notes service unreachable");
        if (answer.length === 0 && !services.welcome.isWelcomed(scope)) await seedWelcome(clients, author);
      } catch (err) {
        if (isCurrent()) {
          services.reportError(
            "Couldn't refresh your notes",
            err,
            "Showing your local copy. Check your connection and keep writing.",
          );
        }
      }
    } finally {
      if (isCurrent()) setLoading(false);
    }
  }

  /** A sync cycle and a repaint; failures are left for the next trigger. */
  async function syncAndPaint(clients: WorkspaceClients): Promise<void> {
    try {
      paint(await sync(clients));
    } catch {
      // retried by the next trigger
    }
  }

  /** The vault changed in another window: repaint from it, then sync a real account's scope. */
  async function onVaultChanged(scope: string, clients: WorkspaceClients | null): Promise<void> {
    try {
      paint(await engine.deps.vault.list(scope));
      if (clients && isUserScope(scope)) paint(await sync({ ...clients, scope }));
    } catch {
      // retried by the next trigger
    }
  }

  /** Notes captured before sign-in move into the account, then sync. */
  async function claimCaptures(clients: WorkspaceClients): Promise<void> {
    try {
      const moved = await services.claimDevice(clients.scope);
      if (moved === 0) return;
      paint(await engine.deps.vault.list(clients.scope));
      paint(await sync(clients));
    } catch {
      // the captured notes stay in the device scope for the next sign-in
    }
  }

  let rescanning = false;
  /** The window came back: adopt folder files, then sync. One rescan at a time. */
  async function rescan(clients: WorkspaceClients): Promise<void> {
    if (rescanning || !isUserScope(clients.scope)) return;
    rescanning = true;
    try {
      await promote(clients.scope);
      paint(await sync(clients));
    } catch {
      // retried on the next focus
    } finally {
      rescanning = false;
    }
  }

  /** Deletes every backend note, forgets the cache and empties the lists before a new key. */
  async function resetNotes(clients: Pick<WorkspaceClients, "scope" | "baseApi">, resetKey: () => Promise<void>) {
    try {
      const rows = await clients.baseApi.list();
      await Promise.all(rows.map((r) => clients.baseApi.remove(r.id).catch(() => undefined)));
    } catch {
      // nothing to delete, or the service is unreachable: the key is reset all the same
    }
    cache.clear(clients.scope);
    cachedRows.delete(clients.scope);
    const s = store.getState();
    s.setNotes([]);
    s.setTrash([]);
    await resetKey();
  }

  return { firstLoad, syncAndPaint, onVaultChanged, claimCaptures, rescan, resetNotes, pullFor };
}

export type WorkspaceLoader = ReturnType<typeof createWorkspaceLoader>;
