// The sync engine: keeps the cloud, the device vault and the notes folder in
// agreement. Local edits land in the vault marked dirty and never wait for
// the network; a cycle pulls, merges without overwriting local work, folds in
// folder edits, drops never-synced duplicates, pushes what is dirty and
// rewrites the folder. When both sides changed a note, the local text stays
// and the cloud copy is attached for the user to decide.

import { useStore, type StoreNote } from "../store";
import { cleanTitleForFile } from "./localFiles";
import { isLocalNoteId, isoNow, newNoteId, STREAKS_NOTE_ID, type ApiNote } from "./note";
import type { NotePatch, NotesApi } from "./notesApi";
import { isRefusedRow, type RefusedRow } from "./outbox";
import { notesMirror, type NotesMirror } from "./notesMirror";
import { vaultDelete, vaultGet, vaultList, vaultPut, vaultPutMany } from "./notesVault";
import { isOwnStamp as windowIsOwnStamp } from "./ownWrites";
import {
  applyPushResponse,
  asDirtyLocal,
  asSynced,
  contentEqual,
  isEditorCopy,
  vaultToUiNote,
  type NoteInput,
  type PushedFields,
  type VaultNote,
} from "./vaultRecords";

export type SyncStatus = "idle" | "syncing" | "synced" | "offline" | "conflict";

export interface SyncSnapshot {
  status: SyncStatus;
  lastSyncedAt: string | null;
  conflictCount: number;
  pendingCount: number;
  message?: string;
}

export const MAX_CREATES_PER_CYCLE = 25;
/** Synthetic notes that never show a conflict: the last writer wins. */
export const SYNTHETIC_LWW_IDS: ReadonlySet<string> = new Set([STREAKS_NOTE_ID]);

/** Returns the cloud rows already decrypted. */
export type ListFunction = () => Promise<ApiNote[]>;
export type OwnStampTest = (noteId: string, stamp: string) => boolean;

/** The vault operations the engine uses, bound to one storage. */
export interface VaultStore {
  list(scope: string): Promise<VaultNote[]>;
  get(scope: string, id: string): Promise<VaultNote | null>;
  put(scope: string, note: VaultNote): Promise<void>;
  putMany(scope: string, notes: readonly VaultNote[]): Promise<void>;
  delete(scope: string, id: string): Promise<void>;
}

export const idbVault: VaultStore = {
  list: vaultList,
  get: vaultGet,
  put: vaultPut,
  putMany: vaultPutMany,
  delete: vaultDelete,
};

// Pure rules -----------------------------------------------------------------

function newestFirst(a: { updatedAt: string }, b: { updatedAt: string }): number {
  return a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0;
}

/**
 * Merges the cloud rows into the local records without overwriting local
 * work: a dirty record keeps its text, and gets the cloud copy attached when
 * the server moved past its base to a stamp this device did not write.
 */
export function mergePull(
  local: readonly VaultNote[],
  cloud: readonly ApiNote[],
  isOwn: OwnStampTest = windowIsOwnStamp,
): VaultNote[] {
  const byId = new Map(local.map((r) => [r.id, r]));
  const seen = new Set<string>();
  const out: VaultNote[] = [];
  for (const row of cloud) {
    if (isLocalNoteId(row.id) || seen.has(row.id)) continue;
    seen.add(row.id);
    const mine = byId.get(row.id);
    const merged = mine ? mergeRow(mine, row, isOwn) : asSynced(row);
    // An outside edit of the note's file waiting for the user's decision
    // stays attached; a cloud copy comes back with the next pull after it.
    out.push(mine && isEditorCopy(mine.conflictServer) ? { ...merged, conflictServer: mine.conflictServer } : merged);
  }
  for (const mine of local) {
    if (seen.has(mine.id)) continue;
    if (isLocalNoteId(mine.id) || isEditorCopy(mine.conflictServer)) out.push(mine);
    else if (mine.dirty || !mine.baseUpdatedAt) out.push({ ...mine, conflictServer: null });
    // a clean synced record missing from the cloud was deleted there
  }
  return out.sort(newestFirst);
}

const BOOKKEEPING = new Set(["baseUpdatedAt", "dirty", "conflictServer", "takenFromFile"]);

/** Whether the row says exactly what the clean record holds: taking it would change nothing. */
function repeats(mine: VaultNote, row: ApiNote): boolean {
  if (mine.dirty || mine.conflictServer || mine.baseUpdatedAt !== row.updatedAt) return false;
  if (mine.trashed !== (row.trashed ?? false)) return false;
  const asRecord = row as unknown as VaultNote;
  for (const key in row) if (key !== "trashed" && !sameField(mine, asRecord, key as keyof VaultNote)) return false;
  for (const key in mine) {
    if (!BOOKKEEPING.has(key) && !(key in row) && (mine[key as keyof VaultNote] ?? null) !== null) return false;
  }
  return true;
}

function mergeRow(mine: VaultNote, row: ApiNote, isOwn: OwnStampTest): VaultNote {
  // Stamps only grow: a row older than the base comes from a list that left
  // before this device's write was answered, and holds nothing new.
  if (mine.baseUpdatedAt && row.updatedAt < mine.baseUpdatedAt) return mine;
  // The usual case: the record stays the very same object, with nothing to copy or write.
  if (repeats(mine, row)) return mine;
  // A dirty record whose exact text the server already holds is confirmed.
  if (!mine.dirty || contentEqual(mine, row)) return asSynced(row);
  const ownEcho = isOwn(row.id, row.updatedAt);
  const serverMoved =
    !!mine.baseUpdatedAt && row.updatedAt !== mine.baseUpdatedAt && !ownEcho && !contentEqual(mine, row);
  if (serverMoved) return { ...mine, conflictServer: row };
  // The server still holds the base: a copy attached to the record is the
  // base's own text, which an edit made on another text replaced unseen.
  if (!ownEcho && row.updatedAt === mine.baseUpdatedAt && mine.conflictServer) return mine;
  const moveBase = ownEcho && (!mine.baseUpdatedAt || row.updatedAt > mine.baseUpdatedAt);
  return { ...mine, conflictServer: null, baseUpdatedAt: moveBase ? row.updatedAt : mine.baseUpdatedAt };
}

/**
 * Folds the row a refused write answered with into the re-read record, as a
 * pull of that row would: the same text is confirmed, this device's own
 * earlier write only moves the base to the row's stamp (so the next write is
 * not refused again), and anything else is another device's text, attached
 * as the conflict copy while the local text stays. A never-synced note
 * refused because its id is already on the service is judged the same way.
 */
export function foldRefusedWrite(current: VaultNote, refused: RefusedRow, isOwn: OwnStampTest): VaultNote {
  const { refused: _refused, ...row } = refused;
  if (contentEqual(current, row)) return asSynced(row);
  // The service holds this device's own text at that stamp: the next write goes on from it.
  if (isOwn(row.id, row.updatedAt)) return { ...current, baseUpdatedAt: row.updatedAt };
  return { ...current, conflictServer: row };
}

/**
 * Folds the answer of a write that carried the record's base into the record
 * re-read after it returned. Writes carry the base, so an accepted one proves
 * the service held the version this device last saw and now holds this text.
 */
export function foldWriteAnswer(
  current: VaultNote,
  pushed: PushedFields,
  row: ApiNote,
  isOwn: OwnStampTest,
): VaultNote {
  return isRefusedRow(row) ? foldRefusedWrite(current, row, isOwn) : applyPushResponse(current, pushed, row);
}

/**
 * The fields of a record a push sends, with its base so the service refuses
 * the write once another device's text arrived; synthetic notes, where the
 * last writer wins, are written unconditionally.
 */
export function pushBody(record: VaultNote): NotePatch {
  const body: NotePatch = {
    title: record.title,
    content: record.content,
    category: record.category,
    trashed: record.trashed,
    author: record.author,
  };
  if (!SYNTHETIC_LWW_IDS.has(record.id)) body.baseUpdatedAt = record.baseUpdatedAt;
  if (record.thumbnailUrl !== undefined) body.thumbnailUrl = record.thumbnailUrl;
  return body;
}

/** The duplicate check's title family: cleaned, lower case, without trailing counters. */
export function baseTitle(title: string): string {
  let t = cleanTitleForFile(title ?? "").replace(/[.\s]+$/, "").toLowerCase();
  for (;;) {
    const next = t.replace(/ \d+$/, "").trim();
    if (next === t) return t;
    t = next;
  }
}

/**
 * Ids of never-synced records that duplicate a senior note: same title family
 * with stale content, or an exact clone of a long text. Records already on the
 * server are never chosen, and of identical twins created at the same instant
 * the one with the smaller id survives.
 */
export function findFloodDupeIds(records: readonly VaultNote[]): string[] {
  const candidate = (r: VaultNote) => r.dirty && !r.baseUpdatedAt && !r.conflictServer && !isLocalNoteId(r.id);
  const senior = (other: VaultNote, r: VaultNote) =>
    !!other.baseUpdatedAt ||
    other.createdAt < r.createdAt ||
    (other.createdAt === r.createdAt && candidate(other) && other.id < r.id);
  const dropped: string[] = [];
  for (const r of records) {
    if (!candidate(r)) continue;
    const family = baseTitle(r.title);
    const content = r.content ?? "";
    const dupe = records.some((other) => {
      if (other === r || other.id === r.id || other.trashed || !senior(other, r)) return false;
      const otherContent = other.content ?? "";
      const stale = content === "" || content === otherContent || otherContent.includes(content);
      if (baseTitle(other.title) === family && stale) return true;
      return content.length >= 32 && content === otherContent;
    });
    if (dupe) dropped.push(r.id);
  }
  return dropped;
}

/** Fills the store: local-file notes it already holds, then the vault's notes; trashed ones to the trash. */
export function paintVaultIntoStore(
  notes: readonly VaultNote[],
  setNotes: (notes: StoreNote[]) => void,
  setTrash: (notes: StoreNote[]) => void,
  held: readonly StoreNote[] = useStore.getState().notes,
): void {
  const active: StoreNote[] = [];
  const trash: StoreNote[] = [];
  for (const record of notes) {
    if (record.id === STREAKS_NOTE_ID) continue;
    const ui = vaultToUiNote(record);
    (record.trashed ? trash : active).push(ui);
  }
  setNotes([...held.filter((n) => isLocalNoteId(n.id)), ...active]);
  setTrash(trash);
}

export function countsOf(records: readonly VaultNote[]): { conflictCount: number; pendingCount: number } {
  let conflictCount = 0;
  let pendingCount = 0;
  for (const r of records) {
    if (r.conflictServer) conflictCount++;
    else if (r.dirty) pendingCount++;
  }
  return { conflictCount, pendingCount };
}

function sameField(a: VaultNote, b: VaultNote, key: keyof VaultNote): boolean {
  if (key === "conflictServer") {
    return (
      (a.conflictServer?.updatedAt ?? null) === (b.conflictServer?.updatedAt ?? null) &&
      (a.conflictServer?.content ?? null) === (b.conflictServer?.content ?? null)
    );
  }
  if (key === "publishedMetadata") return JSON.stringify(a[key] ?? null) === JSON.stringify(b[key] ?? null);
  return (a[key] ?? null) === (b[key] ?? null);
}

function sameRecord(a: VaultNote | undefined, b: VaultNote): boolean {
  if (a === b) return true;
  if (!a) return false;
  for (const key in a) if (!sameField(a, b, key as keyof VaultNote)) return false;
  for (const key in b) if (!(key in a) && !sameField(a, b, key as keyof VaultNote)) return false;
  return true;
}

/** The fields a cycle's write-back guard watches for edits made during the pull. */
function movedBetween(a: VaultNote | undefined, b: VaultNote | undefined): boolean {
  if (!a || !b) return !!a !== !!b;
  return (
    a.updatedAt !== b.updatedAt ||
    a.dirty !== b.dirty ||
    a.content !== b.content ||
    a.title !== b.title ||
    a.trashed !== b.trashed
  );
}

// The engine -----------------------------------------------------------------

export interface NewVaultNote {
  title?: string;
  content?: string;
  category?: string;
  author?: string;
  id?: string;
}

/**
 * Notes whose files the user removed from the notes folder, as one sync
 * cycle handled them: moved to the trash, or kept with their files written
 * again because they changed here since.
 */
export interface FolderRemovals {
  trashed: VaultNote[];
  rewritten: VaultNote[];
}

export interface SyncEngineDeps {
  vault: VaultStore;
  mirror: Pick<NotesMirror, "mirrorVaultToFolder" | "mirrorNoteToFolder" | "applyFolderEditsToVault" | "readFolderCopy"> &
    Partial<Pick<NotesMirror, "removedFiles">>;
  isOwnStamp: OwnStampTest;
  /** The browser's online flag. */
  isOnline: () => boolean;
  now?: () => number;
}

export interface SyncEngine {
  readonly deps: SyncEngineDeps;
  runSyncCycle(scope: string, list: ListFunction, client: NotesApi): Promise<VaultNote[]>;
  getSyncSnapshot(): SyncSnapshot;
  subscribeSync(listener: (snapshot: SyncSnapshot) => void): () => void;
  /** Adds a listener told whenever a cycle handled notes whose files the user removed; returns the unsubscribe operation. */
  subscribeFolderRemovals(listener: (removals: FolderRemovals) => void): () => void;
  vaultSaveEdit(scope: string, note: NoteInput): Promise<VaultNote>;
  vaultCreateNote(scope: string, data?: NewVaultNote): Promise<VaultNote>;
  /** Pushes every dirty record of the list; returns the list with the folded answers. */
  pushDirtyNotes(scope: string, client: NotesApi, records: readonly VaultNote[]): Promise<VaultNote[]>;
  /**
   * Folds the answer of a write of one note (sent with the record's base)
   * into its vault record; a refused write becomes a conflict there. Returns
   * the stored record, or null when the note left the vault meanwhile.
   */
  storeWriteAnswer(scope: string, pushed: PushedFields, row: ApiNote): Promise<VaultNote | null>;
  /** Status after a local edit, create, import or promotion. */
  emitLocalEditStatus(scope: string): Promise<void>;
  /** Status after a conflict was resolved. */
  emitResolvedStatus(scope: string): Promise<void>;
  /** Runs a read-then-write of the scope's vault without another one of this window in between. */
  withVaultLock<T>(scope: string, work: () => Promise<T>): Promise<T>;
}

/** Synthetic notes never keep a conflict copy: the last writer wins. */
const lww = (r: VaultNote) => (SYNTHETIC_LWW_IDS.has(r.id) && r.conflictServer ? { ...r, conflictServer: null } : r);

export function createSyncEngine(deps: SyncEngineDeps): SyncEngine {
  const { vault, mirror } = deps;
  const now = deps.now ?? Date.now;
  let snapshot: SyncSnapshot = { status: "idle", lastSyncedAt: null, conflictCount: 0, pendingCount: 0 };
  const listeners = new Set<(s: SyncSnapshot) => void>();
  const removalListeners = new Set<(removals: FolderRemovals) => void>();
  const running = new Map<string, Promise<VaultNote[]>>();
  const queued = new Map<string, Promise<VaultNote[]>>();
  const locks = new Map<string, Promise<unknown>>();

  /**
   * Runs a read-then-write of the scope's vault with no other such section of
   * this window in between, so a save can never land between the re-read
   * that decides a write and the write itself.
   */
  function withVaultLock<T>(scope: string, work: () => Promise<T>): Promise<T> {
    const previous = locks.get(scope) ?? Promise.resolve();
    const run = previous.then(work, work);
    const tail = run.catch(() => undefined);
    locks.set(scope, tail);
    void tail.then(() => {
      if (locks.get(scope) === tail) locks.delete(scope);
    });
    return run;
  }

  function emit(update: Partial<SyncSnapshot>): void {
    snapshot = { ...snapshot, ...update };
    for (const listener of [...listeners]) {
      try {
        listener(snapshot);
      } catch (err) {
        console.error("sync listener failed", err);
      }
    }
  }

  async function storeWriteAnswer(scope: string, pushed: PushedFields, row: ApiNote): Promise<VaultNote | null> {
    const { folded, conflicted, settled } = await withVaultLock(scope, async () => {
      const current = await vault.get(scope, row.id);
      if (!current) return { folded: null, conflicted: false, settled: false };
      const next = foldWriteAnswer(current, pushed, row, deps.isOwnStamp);
      await vault.put(scope, next);
      return {
        folded: next,
        conflicted: !!next.conflictServer && !current.conflictServer,
        settled: current.dirty && !next.dirty,
      };
    });
    // A running cycle reports the conflict (or the count left to send) when it ends.
    if (snapshot.status !== "syncing") {
      if (conflicted) emit({ status: "conflict", ...countsOf(await vault.list(scope)) });
      else if (settled) await emitAnsweredStatus(scope);
    }
    return folded;
  }

  async function pushDirtyNotes(scope: string, client: NotesApi, records: readonly VaultNote[]) {
    let working = [...records];
    let creates = 0;
    let capLogged = false;
    for (const record of records) {
      if (!record.dirty || record.conflictServer || isLocalNoteId(record.id)) continue;
      const isCreate = !record.baseUpdatedAt;
      if (isCreate) {
        if (creates >= MAX_CREATES_PER_CYCLE) {
          if (!capLogged) {
            console.log(
              `pushDirty: create cap (${MAX_CREATES_PER_CYCLE}) reached — deferring remaining new notes to next cycle`,
            );
            capLogged = true;
          }
          continue;
        }
        creates++;
      }
      const body = pushBody(record);
      try {
        const row = isCreate
          ? await client.create({ ...body, id: record.id })
          : await client.update(record.id, body);
        const pushed = { title: record.title, content: record.content, category: record.category, trashed: record.trashed };
        const folded = await storeWriteAnswer(scope, pushed, { ...row, id: row?.id || record.id });
        working = folded
          ? working.map((r) => (r.id === folded.id ? folded : r))
          : working.filter((r) => r.id !== record.id);
      } catch (err) {
        console.warn("sync push failed", record.id, err);
      }
    }
    return working;
  }

  /** Writes the records `next` changed, except where the vault moved on meanwhile; returns the list to go on with. */
  async function writeUnlessMoved(scope: string, before: VaultNote[], next: VaultNote[]): Promise<VaultNote[]> {
    const old = new Map(before.map((r) => [r.id, r]));
    return withVaultLock(scope, async () => {
      const now = new Map((await vault.list(scope)).map((r) => [r.id, r]));
      const result: VaultNote[] = [];
      const writes: VaultNote[] = [];
      for (const r of next) {
        const was = old.get(r.id);
        if (was === r) result.push(r);
        else if (!movedBetween(was, now.get(r.id))) {
          writes.push(r);
          result.push(r);
        } else if (now.has(r.id)) result.push(now.get(r.id) as VaultNote);
      }
      await vault.putMany(scope, writes);
      return result;
    });
  }

  function tellFolderRemovals(removals: FolderRemovals): void {
    for (const listener of [...removalListeners]) {
      try {
        listener(removals);
      } catch (err) {
        console.error("folder removal listener failed", err);
      }
    }
  }

  /**
   * Takes in what other editors did to the notes' files; the notes whose
   * files were removed are reported as they ended up (one the user changed
   * meanwhile stays, and its file is written again).
   */
  async function foldFolderEdits(scope: string, records: VaultNote[]): Promise<VaultNote[]> {
    const edited = await mirror.applyFolderEditsToVault(scope, records);
    let result = edited === records ? records : await writeUnlessMoved(scope, records, edited.map(lww));
    const removed = mirror.removedFiles?.() ?? [];
    if (removed.length === 0) return result;
    const judged = new Map(edited.map((r) => [r.id, r]));
    const removals: FolderRemovals = { trashed: [], rewritten: [] };
    for (const { id, trashed } of removed) {
      let record = result.find((r) => r.id === id);
      if (trashed && record && !record.trashed) {
        // The record moved meanwhile (an answer was folded in, say): the move
        // to the trash still holds while the note keeps the text its file held.
        const binned = await binIfStill(scope, judged.get(id) as VaultNote);
        if (binned) {
          result = result.map((r) => (r.id === id ? binned : r));
          record = binned;
        }
      }
      if (record) (record.trashed ? removals.trashed : removals.rewritten).push(record);
    }
    if (removals.trashed.length + removals.rewritten.length > 0) tellFolderRemovals(removals);
    return result;
  }

  /** Stores the binned record unless the note's text, trash state or conflict changed; returns what was stored. */
  function binIfStill(scope: string, binned: VaultNote): Promise<VaultNote | null> {
    return withVaultLock(scope, async () => {
      const fresh = await vault.get(scope, binned.id);
      if (!fresh || fresh.trashed || fresh.conflictServer || fresh.content !== binned.content) return null;
      const next = { ...fresh, trashed: true, dirty: true, updatedAt: binned.updatedAt };
      await vault.put(scope, next);
      return next;
    });
  }

  async function cycle(scope: string, list: ListFunction, client: NotesApi): Promise<VaultNote[]> {
    emit({ status: "syncing", message: undefined });
    let working: VaultNote[] | null = null;
    let foldersChecked = false;
    try {
      const rows = await list();
      // The vault is read once, after the pull and under the lock its writers
      // take, so whatever the user saved while the list was on its way is
      // merged as it is now: text typed during the pull still meets the
      // conflict check, and notes made during it stay.
      working = await withVaultLock(scope, async () => {
        const start = await vault.list(scope);
        const startById = new Map(start.map((r) => [r.id, r]));
        const merged = mergePull(start, rows, deps.isOwnStamp).map(lww);
        const mergedIds = new Set(merged.map((r) => r.id));
        // Records the merge left as they were need no write.
        await vault.putMany(scope, merged.filter((r) => !sameRecord(startById.get(r.id), r)));
        for (const r of start) {
          if (!mergedIds.has(r.id) && !isLocalNoteId(r.id)) await vault.delete(scope, r.id);
        }
        return merged;
      });

      working = await foldFolderEdits(scope, working);
      foldersChecked = true;

      const dupes = findFloodDupeIds(working);
      if (dupes.length > 0) {
        console.log(`sync self-heal: dropping ${dupes.length} duplicate never-synced notes from the vault`);
        const before = new Map(working.map((r) => [r.id, r]));
        const gone = await withVaultLock(scope, async () => {
          const now = new Map((await vault.list(scope)).map((r) => [r.id, r]));
          const dropped = dupes.filter((id) => !movedBetween(before.get(id), now.get(id)));
          for (const id of dropped) await vault.delete(scope, id);
          return new Set(dropped);
        });
        working = working.filter((r) => !gone.has(r.id));
      }

      working = await pushDirtyNotes(scope, client, working);
      await mirror.mirrorVaultToFolder(working);

      const counts = countsOf(working);
      emit({ status: counts.conflictCount > 0 ? "conflict" : "synced", lastSyncedAt: isoNow(now()), ...counts });
      return working;
    } catch (err) {
      working ??= await vault.list(scope);
      try {
        // Out of reach of the service, the folder still counts: a file the user removed is not written back.
        if (!foldersChecked) working = await foldFolderEdits(scope, working);
      } catch {
        // checked again next time
      }
      try {
        await mirror.mirrorVaultToFolder(working);
      } catch {
        // the folder catches up next time
      }
      const counts = countsOf(working);
      const status: SyncStatus = !deps.isOnline() ? "offline" : counts.conflictCount > 0 ? "conflict" : "offline";
      emit({ status, message: err instanceof Error && err.message ? err.message : "Sync failed", ...counts });
      return working;
    }
  }

  function runSyncCycle(scope: string, list: ListFunction, client: NotesApi): Promise<VaultNote[]> {
    const current = running.get(scope);
    if (!current) {
      const started = cycle(scope, list, client).finally(() => {
        if (running.get(scope) === started) running.delete(scope);
      });
      running.set(scope, started);
      return started;
    }
    const waiting = queued.get(scope);
    if (waiting) return waiting;
    const followUp = current
      .catch(() => undefined)
      .then(() => {
        queued.delete(scope);
        return runSyncCycle(scope, list, client);
      });
    queued.set(scope, followUp);
    return followUp;
  }

  async function emitLocalEditStatus(scope: string): Promise<void> {
    const counts = countsOf(await vault.list(scope));
    emit({ status: snapshot.status === "syncing" ? "syncing" : "idle", ...counts });
  }

  /** Status after the service took a write: nothing left to send reads as synced. */
  async function emitAnsweredStatus(scope: string): Promise<void> {
    const counts = countsOf(await vault.list(scope));
    if (snapshot.status === "syncing") emit(counts);
    else emit({ status: counts.conflictCount > 0 ? "conflict" : counts.pendingCount > 0 ? "idle" : "synced", ...counts });
  }

  async function emitResolvedStatus(scope: string): Promise<void> {
    const counts = countsOf(await vault.list(scope));
    emit({ status: counts.conflictCount > 0 ? "conflict" : "synced", lastSyncedAt: isoNow(now()), ...counts });
  }

  async function vaultSaveEdit(scope: string, note: NoteInput): Promise<VaultNote> {
    const { deletedAt: _shownInTrash, ...plain } = note as NoteInput & { deletedAt?: string };
    const record = await withVaultLock(scope, async () => {
      const existing = await vault.get(scope, note.id);
      const next = asDirtyLocal(
        { ...plain, trashed: note.trashed ?? false, updatedAt: note.updatedAt || isoNow(now()) },
        existing,
      );
      await vault.put(scope, next);
      return next;
    });
    void mirror.mirrorNoteToFolder(record);
    await emitLocalEditStatus(scope);
    return record;
  }

  async function vaultCreateNote(scope: string, data: NewVaultNote = {}): Promise<VaultNote> {
    const stamp = isoNow(now());
    const record: VaultNote = {
      id: data.id || newNoteId(now()),
      title: data.title || "Untitled",
      content: data.content ?? "",
      category: data.category || "uncategorized",
      author: data.author || "Me",
      createdAt: stamp,
      updatedAt: stamp,
      trashed: false,
      baseUpdatedAt: null,
      dirty: true,
      conflictServer: null,
    };
    await withVaultLock(scope, () => vault.put(scope, record));
    void mirror.mirrorNoteToFolder(record);
    await emitLocalEditStatus(scope);
    return record;
  }

  return {
    withVaultLock,
    deps,
    runSyncCycle,
    getSyncSnapshot: () => snapshot,
    subscribeSync(listener) {
      listeners.add(listener);
      listener(snapshot);
      return () => void listeners.delete(listener);
    },
    subscribeFolderRemovals(listener) {
      removalListeners.add(listener);
      return () => void removalListeners.delete(listener);
    },
    vaultSaveEdit,
    vaultCreateNote,
    pushDirtyNotes,
    storeWriteAnswer,
    emitLocalEditStatus,
    emitResolvedStatus,
  };
}

/** The window's engine over the IndexedDB vault and the desktop notes folder. */
export const notesSync: SyncEngine = createSyncEngine({
  vault: idbVault,
  mirror: notesMirror,
  isOwnStamp: windowIsOwnStamp,
  isOnline: () => typeof navigator === "undefined" || navigator.onLine !== false,
});

export const {
  runSyncCycle,
  getSyncSnapshot,
  subscribeSync,
  subscribeFolderRemovals,
  vaultSaveEdit,
  vaultCreateNote,
} = notesSync;
