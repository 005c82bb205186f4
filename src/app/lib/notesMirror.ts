// Every active vault note as one plain markdown file in the notes folder. The
// files carry no metadata; which file belongs to which note lives only in the
// index file. Writes after vault changes and at the end of every sync cycle,
// renames files when titles change, prunes files it no longer needs, and reads
// the files back so edits made in other editors reach the vault.

import { desktopFiles, type FilesSource, type HostFiles } from "./hostFiles";
import { localFiles, safeNotesFilename, type LocalFiles } from "./localFiles";
import { splitHeadingTitle } from "./markdownText";
import {
  legacyHeaderId,
  mirrorIndexNames,
  readMirrorEntries,
  readMirrorIndex,
  stripLegacyFrontmatter,
  textDigest,
  writeMirrorIndex,
  type MirrorEntries,
  type MirrorEntry,
  type MirrorIndex,
} from "./mirrorIndex";
import { isLocalNoteId, isoNow } from "./note";
import { idbMirrorBases, type MirrorBase, type MirrorBaseStore } from "./mirrorBases";
import { isEditorCopy, vaultToApiNote, type EditorConflictCopy, type VaultNote } from "./vaultRecords";

export const MIRROR_ECHO_GRACE_MS = 5000;
/** New index entries a full pass gathers before it saves the running index. */
const RUNNING_INDEX_EVERY = 50;
/** Mirror files the folder-edit check looks at concurrently. */
const FOLDER_CHECKS_AT_ONCE = 64;

/** A mirror file read back. */
export interface MirroredFile {
  id: string;
  title: string;
  content: string;
  category: string;
  createdAt: string;
  updatedAt: string;
  trashed: false;
  path: string;
  fileName: string;
  /** The file's modification time in epoch ms, null when unknown. */
  mtime: number | null;
}

/** A note whose file the user removed from the folder, as the latest folder check found it. */
export interface RemovedNoteFile {
  id: string;
  fileName: string;
  /**
   * True when the note goes to the trash with its file (it had not changed
   * since the file was written); false when the note changed here since, and
   * the next full pass writes its file again.
   */
  trashed: boolean;
}

export interface NotesMirror {
  mirrorVaultToFolder(notes: readonly VaultNote[]): Promise<void>;
  /**
   * Writes one note's file. `decidedFileText` is the text of the note's file
   * the user just decided against or took: the file may be replaced while it
   * still holds that text (otherwise another editor's save there stays).
   */
  mirrorNoteToFolder(note: VaultNote, decidedFileText?: string): Promise<void>;
  /**
   * A note's folder copy with its file's text as it is now; the copy as held
   * when the file cannot be read or is no longer the note's.
   */
  readFolderCopy(noteId: string, copy: EditorConflictCopy): Promise<EditorConflictCopy>;
  adoptFileIntoIndex(fileName: string, noteId: string): Promise<void>;
  readMirrorIndex(folder?: string): Promise<MirrorIndex>;
  readMirroredFiles(): Promise<MirroredFile[]>;
  applyFolderEditsToVault(scope: string, notes: VaultNote[]): Promise<VaultNote[]>;
  /** The notes whose files the latest `applyFolderEditsToVault` found removed. */
  removedFiles(): readonly RemovedNoteFile[];
  markMirrorSelfWrite(path: string): void;
  /** Settles once every folder operation queued so far has finished. */
  whenIdle(): Promise<void>;
}

const MD_NAME = /\.md$/i;
const stemOf = (name: string) => name.replace(MD_NAME, "");
const lower = (s: string) => s.toLowerCase();
/** "plan 2.md" → "plan": a stem, a space, digits, ".md". */
const NUMBERED_MD = /^(.*) \d+\.md$/i;

function isNumberedSiblingOf(name: string, stemLower: string): boolean {
  const m = NUMBERED_MD.exec(name);
  return !!m && lower(m[1]) === stemLower;
}

/**
 * The title of a note after another editor changed its file: the file's
 * leading level-one heading when it has one, else the note's own title. The
 * file's name is no title: it is the title made safe for the file system.
 */
export function titleAfterFileEdit(note: Pick<VaultNote, "title">, fileText: string): string {
  return splitHeadingTitle(fileText).title ?? note.title;
}

/** The body a mirror file holds for a note: its markdown, nothing else. */
export function mirrorBody(note: Pick<VaultNote, "content">): string {
  return stripLegacyFrontmatter(note.content ?? "");
}

/** The folder as one pass sees it: considered files, with texts read at most once. */
class FolderView {
  private readonly byLower = new Map<string, string>();
  private readonly texts = new Map<string, string | null>();
  /** Names by lower-case stem, numbered ones also under their base stem; built when first asked. */
  private byStem: Map<string, string[]> | null = null;

  constructor(
    private readonly files: HostFiles,
    /** The path of a file of the folder, by name. */
    readonly path: (name: string) => string,
    allNames: string[],
  ) {
    for (const n of allNames) if (MD_NAME.test(n) && !n.startsWith(".")) this.byLower.set(lower(n), n);
  }

  static async load(files: HostFiles, folder: string, path: (name: string) => string): Promise<FolderView> {
    const entries = await files.readDir(folder);
    return new FolderView(files, path, entries.filter((e) => e.isFile).map((e) => e.name));
  }

  get names(): string[] {
    return [...this.byLower.values()];
  }

  /** The files named the stem, or the stem, a space and digits, in folder order. */
  withStem(stemLower: string): string[] {
    if (!this.byStem) {
      this.byStem = new Map();
      for (const name of this.byLower.values()) this.indexStem(name);
    }
    return (this.byStem.get(stemLower) ?? []).filter((name) => this.has(name));
  }

  private indexStem(name: string): void {
    if (!this.byStem) return;
    const keys = [lower(stemOf(name))];
    const numbered = NUMBERED_MD.exec(name);
    if (numbered) keys.push(lower(numbered[1]));
    for (const key of keys) {
      const list = this.byStem.get(key) ?? [];
      if (!list.includes(name)) list.push(name);
      this.byStem.set(key, list);
    }
  }

  has(name: string): boolean {
    return this.byLower.get(lower(name)) === name;
  }

  hasLower(nameLower: string): boolean {
    return this.byLower.has(nameLower);
  }

  /** The file's text, or null when it cannot be read. */
  async text(name: string): Promise<string | null> {
    if (!this.texts.has(name)) {
      let text: string | null = null;
      try {
        text = await this.files.readTextFile(this.path(name));
      } catch {
        text = null;
      }
      this.texts.set(name, text);
    }
    return this.texts.get(name) ?? null;
  }

  wrote(name: string, text: string): void {
    this.byLower.set(lower(name), name);
    this.texts.set(name, text);
    this.indexStem(name);
  }

  removed(name: string): void {
    if (this.byLower.get(lower(name)) === name) this.byLower.delete(lower(name));
    this.texts.delete(name);
  }

  /** Legacy-header files: note id → file names, read only for files the index does not claim. */
  async legacyFiles(claimedLower: Set<string>): Promise<Map<string, string[]>> {
    const byId = new Map<string, string[]>();
    for (const name of this.names) {
      if (claimedLower.has(lower(name))) continue;
      const text = await this.text(name);
      const id = text === null ? null : legacyHeaderId(text);
      if (id) byId.set(id, [...(byId.get(id) ?? []), name]);
    }
    return byId;
  }
}

interface Resolved {
  /** note id → existing file name */
  known: Map<string, string>;
  /** every file that carries a legacy header, by note id */
  legacy: Map<string, string[]>;
  claimedLower: Set<string>;
}

async function resolveFiles(view: FolderView, index: MirrorIndex): Promise<Resolved> {
  const known = new Map<string, string>();
  for (const [id, name] of Object.entries(index)) if (view.has(name)) known.set(id, name);
  const claimedLower = new Set(Object.values(index).map(lower));
  const legacy = await view.legacyFiles(claimedLower);
  for (const [id, names] of legacy) if (!known.has(id)) known.set(id, names[0]);
  return { known, legacy, claimedLower };
}

export interface MirrorOptions {
  source: FilesSource;
  folder: LocalFiles;
  now?: () => number;
  /** Where the bases outlive the window (the device's IndexedDB by default). */
  bases?: MirrorBaseStore;
}

export function createNotesMirror({ source, folder, now = Date.now, bases: baseStore = idbMirrorBases() }: MirrorOptions): NotesMirror {
  const selfWrites = new Map<string, number>();
  // What each file held when the mirror last wrote or read it, with its
  // modification time then; and the time the latest folder check saw. While
  // the two times agree the file still holds that text and needs no read.
  const verified = new Map<string, { body: string; mtime: number }>();
  const seenMtime = new Map<string, number>();
  // The digest of the text each file held when the mirror last wrote it or
  // found it holding the note's body (the base an outside edit is judged
  // against), with the file's time then. The base store keeps them across
  // windows: loaded once per folder, changes saved at the end of each piece
  // of folder work. An older index's digests stand in where the store has
  // none.
  const bases = new Map<string, MirrorBase>();
  const basesLoaded = new Set<string>();
  const basesChanged = new Map<string, Map<string, MirrorBase | null>>();
  const digests = new Map<string, { text: string; digest: string }>();

  /**
   * The digest of the text, remembered per file so an unchanged text is not
   * hashed again; null where the platform cannot hash, which leaves the file
   * without a base.
   */
  async function digestOf(path: string, text: string): Promise<string | null> {
    const known = digests.get(path);
    if (known?.text === text) return known.digest;
    try {
      const digest = await textDigest(text);
      digests.set(path, { text, digest });
      return digest;
    } catch {
      return null;
    }
  }

  /** Records the file's base (none: null digest), to be saved with the folder work's end. */
  function rememberBase(path: string, digest: string | null, mtime: number | null): void {
    const current = bases.get(path);
    if (digest === null ? current === undefined : current?.digest === digest && current.mtime === mtime) return;
    if (digest === null) bases.delete(path);
    else bases.set(path, { digest, mtime });
    const at = whereOf.get(path);
    if (!at) return;
    let changed = basesChanged.get(at.dir);
    if (!changed) basesChanged.set(at.dir, (changed = new Map()));
    changed.set(at.name, digest === null ? null : { digest, mtime });
  }

  async function setBase(path: string, body: string, mtime: number | null): Promise<void> {
    rememberBase(path, await digestOf(path, body), mtime);
  }

  /** Loads the folder's bases once; an older index's digests move into the store. */
  async function loadBases(files: HostFiles, dir: string, index: Readonly<MirrorEntries>): Promise<void> {
    if (basesLoaded.has(dir)) return;
    basesLoaded.add(dir);
    let stored = new Map<string, MirrorBase>();
    try {
      stored = await baseStore.load(dir);
    } catch (err) {
      console.warn("notes mirror: cannot load the bases", err);
    }
    for (const [name, base] of stored) {
      const path = pathIn(files, dir, name);
      if (!bases.has(path)) bases.set(path, base);
    }
    for (const entry of Object.values(index)) {
      const path = pathIn(files, dir, entry.file);
      if (entry.digest && !bases.has(path)) rememberBase(path, entry.digest, null);
    }
  }

  async function saveBases(): Promise<void> {
    for (const [dir, changes] of [...basesChanged]) {
      basesChanged.delete(dir);
      try {
        await baseStore.save(dir, changes);
      } catch (err) {
        console.warn("notes mirror: cannot save the bases", err);
      }
    }
  }

  /** The index entry of a file; the previous entry itself when that says the same. */
  function entryFor(name: string, previous?: MirrorEntry): MirrorEntry {
    return previous?.file === name && previous.digest === undefined ? previous : { file: name };
  }

  /**
   * Whether the file still holds the body as the mirror last wrote or read
   * it, by the time the latest folder check saw (no read, no wait); the base
   * then is that body's digest.
   */
  function stillHolds(path: string, body: string): boolean {
    const known = verified.get(path);
    const hashed = digests.get(path);
    if (known?.body !== body || seenMtime.get(path) !== known.mtime || hashed?.text !== body) return false;
    rememberBase(path, hashed.digest, known.mtime);
    return true;
  }
  // File paths by folder and name (a folder check joins ten thousand of
  // them), and the folder and name of each path.
  const paths = new Map<string, Map<string, string>>();
  const whereOf = new Map<string, { dir: string; name: string }>();
  function pathIn(files: HostFiles, dir: string, name: string): string {
    let inDir = paths.get(dir);
    if (!inDir) paths.set(dir, (inDir = new Map()));
    let path = inDir.get(name);
    if (path === undefined) {
      inDir.set(name, (path = files.join(dir, name)));
      whereOf.set(path, { dir, name });
    }
    return path;
  }

  /** Forgets what this window knew of a file whose name may next belong to another note. */
  function forgetFile(path: string): void {
    verified.delete(path);
    seenMtime.delete(path);
    rememberBase(path, null, null);
    selfWrites.delete(path);
  }

  let queue: Promise<unknown> = Promise.resolve();
  let removals: RemovedNoteFile[] = [];

  /**
   * Runs folder work strictly one after another: the mutations, and the
   * folder check, which must never read an index entry while a pass gives
   * that entry's file name to another note.
   */
  function serialised<T>(work: () => Promise<T>): Promise<T> {
    const withBases = async () => {
      try {
        return await work();
      } finally {
        await saveBases();
      }
    };
    const run = queue.then(withBases, withBases);
    queue = run.catch(() => undefined);
    return run;
  }

  function markMirrorSelfWrite(path: string): void {
    selfWrites.set(path, now());
  }

  async function writeFile(files: HostFiles, view: FolderView, name: string, body: string): Promise<void> {
    const path = view.path(name);
    verified.delete(path);
    const digest = await digestOf(path, body);
    await files.writeTextFile(path, body);
    markMirrorSelfWrite(path);
    view.wrote(name, body);
    let writtenAt: number | null = null;
    try {
      // Read back after the stat: another editor's save landing just after
      // the write must not pass for this text under its own time.
      const { mtime } = await files.stat(path);
      if (mtime !== null && (await files.readTextFile(path)) === body) {
        verified.set(path, { body, mtime });
        writtenAt = mtime;
      }
    } catch {
      // unverified: the next pass reads it
    }
    rememberBase(path, digest, writtenAt);
  }

  /** Removes a file and what this window knew of it; one that cannot be removed stays. */
  async function removeFile(files: HostFiles, view: FolderView, name: string): Promise<void> {
    const path = view.path(name);
    try {
      await files.remove(path);
    } catch {
      return;
    }
    forgetFile(path);
    view.removed(name);
  }

  /**
   * Removes the file of a note that left the folder (binned, deleted), unless
   * another editor saved there since the mirror last wrote it: that save is
   * nobody's note any more but stays in the folder as the user's own file.
   * A text the note itself holds (its body, or its copy of the file's text
   * waiting for a decision) is no such save.
   */
  async function removeNoteFile(
    files: HostFiles,
    view: FolderView,
    name: string,
    entry: MirrorEntry | undefined,
    note: VaultNote | undefined,
  ): Promise<void> {
    const ownTexts = note ? [mirrorBody(note), ...(isEditorCopy(note.conflictServer) ? [note.conflictServer.content] : [])] : [];
    if (await holdsOtherSave(view, name, entry, ownTexts)) forgetFile(view.path(name));
    else await removeFile(files, view, name);
  }

  /**
   * Whether the file holds a text other than the one the mirror last put
   * there (and other than `known` texts), read now whatever the last folder
   * check saw: asked before the file goes. Without a base (none kept for the file)
   * nothing can tell.
   */
  async function holdsOtherSave(view: FolderView, name: string, entry: MirrorEntry | undefined, known: readonly string[]): Promise<boolean> {
    if (entry?.file !== name) return false;
    const path = view.path(name);
    const base = fileBase(path, entry);
    if (base === undefined) return false;
    const text = await view.text(name);
    if (text === null || known.includes(text) || known.includes(stripLegacyFrontmatter(text))) return false;
    return (await digestOf(path, text)) !== base;
  }

  /** Writes the body unless the file already holds exactly these bytes. */
  async function writeIfChanged(files: HostFiles, view: FolderView, name: string, body: string): Promise<boolean> {
    const path = view.path(name);
    const known = verified.get(path);
    if (view.has(name) && known && known.body === body && seenMtime.get(path) === known.mtime) {
      await setBase(path, body, known.mtime);
      return false;
    }
    if (view.has(name) && (await view.text(name)) === body) {
      const seen = seenMtime.get(path);
      if (seen !== undefined) verified.set(path, { body, mtime: seen });
      await setBase(path, body, seen ?? null);
      return false;
    }
    await writeFile(files, view, name, body);
    return true;
  }

  /** An unclaimed file with the note's stem (or a numbered one) that already holds exactly its body. */
  async function findOrphan(
    view: FolderView,
    stem: string,
    body: string,
    claimedLower: Set<string>,
    takenLower: Set<string>,
  ): Promise<string | null> {
    for (const name of view.withStem(lower(stem))) {
      const nameLower = lower(name);
      if (claimedLower.has(nameLower) || takenLower.has(nameLower)) continue;
      if ((await view.text(name)) === body) return name;
    }
    return null;
  }

  function allocate(view: FolderView, stem: string, isTaken: (nameLower: string) => boolean): string {
    for (let n = 1; ; n++) {
      const name = n === 1 ? `${stem}.md` : `${stem} ${n}.md`;
      if (!isTaken(lower(name)) && !view.hasLower(lower(name))) return name;
    }
  }

  /** A numbered sibling is the app's own leftover only when it copies the kept text or the app wrote it. */
  async function isAppLeftover(view: FolderView, name: string, keptText: string | null): Promise<boolean> {
    if (selfWrites.has(view.path(name))) return true;
    const text = await view.text(name);
    return text !== null && keptText !== null && text === keptText;
  }

  async function fullPass(files: HostFiles, notes: readonly VaultNote[]): Promise<void> {
    const dir = (await folder.ensureNotesFolder()) as string;
    const active = notes.filter((n) => !isLocalNoteId(n.id) && !n.trashed);
    const previous = await readMirrorEntries(files, dir);
    await loadBases(files, dir, previous);
    const previousNames = mirrorIndexNames(previous);
    const view = await FolderView.load(files, dir, (name) => pathIn(files, dir, name));
    const { known, legacy, claimedLower } = await resolveFiles(view, previousNames);

    const managedLower = new Set([...Object.values(previousNames), ...known.values()].map(lower));
    const legacyLower = new Set([...legacy.values()].flat().map(lower));
    const reservedLower = new Set(
      view.names.map(lower).filter((n) => !managedLower.has(n) && !legacyLower.has(n)),
    );
    // A name the index keeps for an active note stays that note's, also while
    // its file is missing: given to another note, the owner's check would read
    // that note's text as its own (a held file waits for the user's decision).
    const activeIds = new Set(active.map((n) => n.id));
    const ownerOf = new Map(
      Object.entries(previousNames).filter(([id]) => activeIds.has(id)).map(([id, name]) => [lower(name), id]),
    );

    const next: MirrorEntries = {};
    const running: MirrorEntries = { ...previous };
    let untracked = 0;
    const givenLower = new Set<string>();

    for (const note of active) {
      if (isEditorCopy(note.conflictServer)) {
        // Its file holds another editor's text the user has not decided on yet: leave it as it is.
        const held = previous[note.id];
        if (held) {
          next[note.id] = entryFor(held.file, held);
          givenLower.add(lower(held.file));
          reservedLower.add(lower(held.file));
        }
        continue;
      }
      const body = mirrorBody(note);
      const kept = previous[note.id];
      if (kept && !view.has(kept.file) && !givenLower.has(lower(kept.file)) && (await stillTheWrittenText(view.path(kept.file), kept, body))) {
        // The user removed the file since this pass's cycle checked the folder,
        // and the note holds what it held: it stays removed, and the next
        // check moves the note to the trash.
        next[note.id] = entryFor(kept.file, kept);
        givenLower.add(lower(kept.file));
        reservedLower.add(lower(kept.file));
        continue;
      }
      const stem = safeNotesFilename(note.title || "Untitled");
      let name = known.get(note.id) ?? null;
      if (name && givenLower.has(lower(name))) name = null; // two ids pointing at one file: first wins
      if (!name) name = await findOrphan(view, stem, body, claimedLower, givenLower);
      const isTaken = (nameLower: string) =>
        reservedLower.has(nameLower) || (ownerOf.get(nameLower) ?? note.id) !== note.id;
      if (!name) name = allocate(view, stem, isTaken);
      givenLower.add(lower(name));
      reservedLower.add(lower(name));
      const entry = previous[note.id];
      const desired = `${stem}.md`;
      const renaming = lower(name) !== lower(desired) && !isTaken(lower(desired)) && !view.hasLower(lower(desired));
      // The usual case: the file still holds the body, and there is nothing to do.
      if (renaming || !view.has(name) || !stillHolds(view.path(name), body)) {
        // Another editor's save there waits for the next folder check; a
        // rename would remove the file, so its text is read whatever the
        // last check saw.
        const otherSaveThere = renaming ? await holdsOtherSave(view, name, entry, [body]) : false;
        if (otherSaveThere || (entry?.file === name && (await holdsOutsideEdit(files, view, entry, note)))) {
          next[note.id] = entryFor(name, entry);
          continue;
        }
        let renamed = false;
        if (renaming) {
          try {
            await writeFile(files, view, desired, body);
            renamed = true;
            // An old name that stays is pruned by a later pass.
            await removeFile(files, view, name);
            view.removed(name);
            reservedLower.delete(lower(name));
            givenLower.delete(lower(name));
            name = desired;
            reservedLower.add(lower(name));
            givenLower.add(lower(name));
          } catch {
            // keep the current name
          }
        }
        if (!renamed) await writeIfChanged(files, view, name, body);
      }

      next[note.id] = entryFor(name, entry);
      if (!sameEntry(running[note.id], next[note.id])) {
        running[note.id] = next[note.id];
        untracked++;
      }
      // Keep written files tracked should the pass stop midway: the running
      // index goes to disk every few new entries (what a killed pass leaves
      // untracked holds exactly its note's body, so the next pass adopts it).
      if (untracked >= RUNNING_INDEX_EVERY) {
        await writeMirrorIndex(files, dir, running);
        untracked = 0;
      }
    }

    const keptNames = Object.values(mirrorIndexNames(next));
    const keptLower = new Set(keptNames.map(lower));
    const keptByStem = new Map(keptNames.map((n) => [lower(stemOf(n)), n]));
    const leftEntries = new Map(
      Object.entries(previous).filter(([id]) => !(id in next)).map(([id, entry]) => [lower(entry.file), { id, entry }]),
    );
    for (const name of view.names) {
      const nameLower = lower(name);
      if (keptLower.has(nameLower)) continue;
      let managed = managedLower.has(nameLower) || legacyLower.has(nameLower);
      const numbered = NUMBERED_MD.exec(nameLower);
      const keptName = numbered ? keptByStem.get(numbered[1]) : undefined;
      if (!managed && keptName !== undefined) {
        managed = await isAppLeftover(view, name, await view.text(keptName));
      }
      if (!managed) continue;
      const left = leftEntries.get(nameLower);
      // one that stays goes at the next pass
      await removeNoteFile(files, view, name, left?.entry, left && notes.find((n) => n.id === left.id));
    }

    if (!sameIndex(previous, next)) await writeMirrorIndex(files, dir, next);
  }

  async function singleNote(files: HostFiles, note: VaultNote, decidedFileText?: string): Promise<void> {
    if (isLocalNoteId(note.id)) return;
    const dir = (await folder.ensureNotesFolder()) as string;
    const read = await readMirrorEntries(files, dir);
    await loadBases(files, dir, read);
    const index = mirrorIndexNames(read);
    const entries = { ...read };
    const view = await FolderView.load(files, dir, (name) => pathIn(files, dir, name));
    const { known, legacy, claimedLower } = await resolveFiles(view, index);

    if (note.trashed) {
      const doomed = new Set([known.get(note.id), ...(legacy.get(note.id) ?? [])].filter(Boolean) as string[]);
      // A decision on the file's text was made with the note in the bin: that text was seen.
      const entry = read[note.id];
      if (entry && decidedFileText !== undefined) await takeDecidedText(view, entry.file, decidedFileText);
      for (const name of doomed) await removeNoteFile(files, view, name, entry, note);
      if (note.id in entries) {
        delete entries[note.id];
        await writeMirrorIndex(files, dir, entries);
      }
      return;
    }
    if (isEditorCopy(note.conflictServer)) return; // the file waits for the user's decision

    const body = mirrorBody(note);
    const kept = read[note.id];
    if (kept && !view.has(kept.file) && (await stillTheWrittenText(view.path(kept.file), kept, body))) {
      // The user removed the file since the last folder check, and the note
      // holds what it held (a save that changed nothing else of its text, a
      // conflict decided for it): it stays removed, and the next check moves
      // the note to the trash.
      return;
    }

    const current = known.get(note.id) ?? null;
    // A name the index keeps for another note stays that note's while its file
    // is missing: given to this note, the other note's check would read this
    // text as an edit of its own.
    const othersNames = Object.entries(index).filter(([id]) => id !== note.id).map(([, n]) => n);
    const reservedLower = new Set([...view.names, ...othersNames].filter((n) => n !== current).map(lower));
    const stem = safeNotesFilename(note.title || "Untitled");
    const ownClaimed = new Set([...claimedLower].filter((n) => n !== lower(current ?? "")));
    let name = current ?? (await findOrphan(view, stem, body, ownClaimed, new Set()));
    if (!name) name = allocate(view, stem, (n) => reservedLower.has(n));
    const entry = entries[note.id];
    if (entry?.file === name) {
      if (decidedFileText !== undefined) await takeDecidedText(view, entry.file, decidedFileText);
      if (await holdsOutsideEdit(files, view, entry, note)) return; // the next folder check takes it in
    }
    await writeIfChanged(files, view, name, body);
    // A save that keeps the note's file leaves the index alone: this window
    // holds the new base in memory and the next full pass records it, so
    // typing does not rewrite the whole index on every save.
    if (entries[note.id]?.file !== name) {
      entries[note.id] = entryFor(name);
      await writeMirrorIndex(files, dir, entries);
    }

    // A save never leaves numbered copies of its own file behind; files that
    // belong to other notes or that the user made are left alone.
    const otherNotesLower = new Set(
      Object.entries(index).filter(([id]) => id !== note.id).map(([, n]) => lower(n)),
    );
    const stemLower = lower(stemOf(name));
    for (const other of [...view.names]) {
      if (other === name || !isNumberedSiblingOf(other, stemLower)) continue;
      if (otherNotesLower.has(lower(other))) continue;
      const legacyOwn = legacy.get(note.id)?.includes(other) ?? false;
      if (!legacyOwn && !(await isAppLeftover(view, other, body))) continue;
      await removeFile(files, view, other);
    }
  }

  function guarded(label: string, work: (files: HostFiles) => Promise<void>): Promise<void> {
    return serialised(async () => {
      const files = source();
      if (!files) return;
      try {
        await work(files);
      } catch (err) {
        console.warn(label, err);
      }
    });
  }

  async function readMirroredFiles(): Promise<MirroredFile[]> {
    const files = source();
    if (!files) return [];
    const dir = await folder.getNotesFolderPath();
    if (!dir) return [];
    const out: MirroredFile[] = [];
    for (const [id, fileName] of Object.entries(await readMirrorIndex(files, dir))) {
      const path = files.join(dir, fileName);
      let text: string;
      try {
        text = await files.readTextFile(path);
      } catch {
        continue;
      }
      let mtime: number | null = null;
      try {
        mtime = (await files.stat(path)).mtime;
      } catch {
        mtime = null;
      }
      const stamp = mtime === null ? isoNow(now()) : isoNow(mtime);
      out.push({
        id,
        title: stemOf(fileName).trim() || "Untitled",
        content: stripLegacyFrontmatter(text),
        category: "uncategorized",
        createdAt: stamp,
        updatedAt: stamp,
        trashed: false,
        path,
        fileName,
        mtime,
      });
    }
    return out;
  }

  async function applyFolderEditsToVault(_scope: string, notes: VaultNote[]): Promise<VaultNote[]> {
    const files = source();
    const dir = files ? await folder.getNotesFolderPath() : null;
    if (!files || !dir) return notes;
    const index = await readMirrorEntries(files, dir);
    await loadBases(files, dir, index);
    seenMtime.clear(); // only what this check sees counts
    removals = [];
    const listed = await listedTimes(files, dir);
    let changed = false;
    const out: VaultNote[] = [];
    // The checks are independent: a batch of them waits on the file system together.
    for (let start = 0; start < notes.length; start += FOLDER_CHECKS_AT_ONCE) {
      const batch = notes.slice(start, start + FOLDER_CHECKS_AT_ONCE);
      const folded = await Promise.all(batch.map((note) => foldFileEdit(files, dir, index, listed, note)));
      folded.forEach((edit, i) => {
        out.push(edit ?? batch[i]);
        if (edit) changed = true;
      });
    }
    return changed ? out : notes;
  }

  /**
   * The folder's files with their times, from one listing; null when the
   * listing failed or carries no times (each file is then asked on its own).
   */
  async function listedTimes(files: HostFiles, dir: string): Promise<Map<string, number | null> | null> {
    try {
      const entries = await files.readDir(dir, { times: true });
      if (entries.some((e) => e.isFile && e.mtime === undefined)) return null;
      return new Map(entries.filter((e) => e.isFile).map((e) => [e.name, e.mtime ?? null]));
    } catch {
      return null;
    }
  }

  /** The file's time: as listed, else asked for (a name the listing spells otherwise, too); undefined when gone. */
  async function fileTime(files: HostFiles, path: string, name: string, listed: Map<string, number | null> | null): Promise<number | null | undefined> {
    const time = listed?.get(name);
    if (time !== undefined) return time;
    try {
      return (await files.stat(path)).mtime;
    } catch {
      return undefined;
    }
  }

  /** The file's text, taken from what the mirror last wrote or read while its time is unchanged. */
  async function currentText(files: HostFiles, path: string, mtime: number | null): Promise<string | null> {
    const known = verified.get(path);
    if (known && mtime !== null && known.mtime === mtime) return known.body;
    try {
      return await files.readTextFile(path);
    } catch {
      return null;
    }
  }

  /** The conflict copy of another editor's save: until the user decides, the mirror leaves that file as it is. */
  function folderCopy(note: VaultNote, fileName: string, content: string, mtime: number | null): EditorConflictCopy {
    return {
      ...vaultToApiNote(note),
      title: titleAfterFileEdit(note, content),
      content,
      updatedAt: isoNow(mtime ?? now()),
      fromFile: fileName,
    };
  }

  /** The note's file and the base its text is judged against: the window's, else the index's. */
  function fileBase(path: string, entry: MirrorEntry): string | undefined {
    return bases.get(path)?.digest ?? entry.digest;
  }

  /** The note with its file's edit folded in, or null when there is none that counts (see judgeFileText). */
  async function foldFileEdit(
    files: HostFiles,
    dir: string,
    index: MirrorEntries,
    listed: Map<string, number | null> | null,
    note: VaultNote,
  ): Promise<VaultNote | null> {
    const entry = index[note.id];
    if (!entry) return null;
    const path = pathIn(files, dir, entry.file);
    if (isEditorCopy(note.conflictServer)) return recheckHeldFile(files, path, note, note.conflictServer);
    // A cloud copy waits for the user's decision first; the file is judged after it.
    if (note.conflictServer) return null;
    const mtime = await fileTime(files, path, entry.file, listed);
    if (mtime === undefined) return noteOfRemovedFile(files, path, entry, note);
    if (mtime !== null) {
      seenMtime.set(path, mtime);
      // The usual case: the file holds the note's text as the mirror left it.
      if (stillHolds(path, mirrorBody(note))) return null;
    }
    return judgeFileText(path, entry.file, note, fileBase(path, entry), mtime, () => currentText(files, path, mtime));
  }

  /**
   * The note with its file's text taken in, or null when the text does not
   * count. A file whose text the vault has moved away from (or may have: the
   * note has unsent changes) is judged against the base, the text the mirror
   * last put there: still that text, the vault alone moved and the next pass
   * rewrites it; changed too, both sides moved and the file's text becomes
   * the note's conflict copy. Otherwise the file's times decide, so an
   * unchanged folder costs one folder listing, not a read per note. Without a base
   * (none kept for the file) a dirty note's text wins.
   */
  async function judgeFileText(
    path: string,
    fileName: string,
    note: VaultNote,
    base: string | undefined,
    mtime: number | null,
    readText: () => Promise<string | null>,
  ): Promise<VaultNote | null> {
    const vaultDigest = base === undefined ? null : await digestOf(path, mirrorBody(note));
    if (vaultDigest !== null && (note.dirty || vaultDigest !== base)) {
      const text = await readText();
      if (text === null) return null;
      const fileDigest = await digestOf(path, text);
      if (fileDigest === null || fileDigest === base) return null;
      const content = stripLegacyFrontmatter(text);
      if (content === note.content) return null;
      return { ...note, conflictServer: folderCopy(note, fileName, content, mtime) };
    }
    if (note.dirty || mtime === null) return null;
    // The file's time when this window (or an earlier one) last knew its text.
    const knownMtime = verified.get(path)?.mtime ?? bases.get(path)?.mtime ?? undefined;
    if (base !== undefined && knownMtime !== undefined && knownMtime !== mtime) {
      // The file changed since this window last knew its text: another
      // editor's save unless it still holds the base, whatever the times say.
      const text = await readText();
      if (text === null || (await digestOf(path, text)) === base) return null;
      return takeFileEdit(note, fileName, text);
    }
    const noteTime = Date.parse(note.updatedAt);
    if (!Number.isFinite(mtime) || !Number.isFinite(noteTime)) return null;
    const wroteAt = selfWrites.get(path);
    if (wroteAt !== undefined && Math.abs(mtime - wroteAt) < MIRROR_ECHO_GRACE_MS) return null;
    if (!(mtime > noteTime + MIRROR_ECHO_GRACE_MS)) return null;
    const text = await readText();
    return text === null ? null : takeFileEdit(note, fileName, text);
  }

  /** Whether the body is the text the mirror last wrote to the file; false when nothing tells. */
  async function stillTheWrittenText(path: string, entry: MirrorEntry, body: string): Promise<boolean> {
    const base = fileBase(path, entry);
    return base !== undefined && (await digestOf(path, body)) === base;
  }

  /**
   * A note whose file is gone from the folder: the user removed it there.
   * When the note still holds the text the mirror last wrote to the file, it
   * goes to the trash (recoverable, like any note binned here); when it
   * changed here since, or nothing tells what the file held, nothing is
   * taken away: the next full pass writes the file again. Null when the note
   * stays as it is.
   */
  async function noteOfRemovedFile(files: HostFiles, path: string, entry: MirrorEntry, note: VaultNote): Promise<VaultNote | null> {
    if (note.trashed) return null;
    let gone = false;
    try {
      gone = !(await files.exists(path));
    } catch {
      gone = false;
    }
    if (!gone) return null;
    const unchanged = await stillTheWrittenText(path, entry, mirrorBody(note));
    removals.push({ id: note.id, fileName: entry.file, trashed: unchanged });
    if (!unchanged) return null;
    return { ...note, trashed: true, dirty: true, updatedAt: isoNow(now()) };
  }

  /** The note with the file's text as a local edit; null when only the title differs (the name may lag behind). */
  function takeFileEdit(note: VaultNote, fileName: string, text: string): VaultNote | null {
    const content = stripLegacyFrontmatter(text);
    if (content === note.content) return null;
    const title = titleAfterFileEdit(note, content);
    return { ...note, title, content, updatedAt: isoNow(now()), dirty: true, takenFromFile: fileName };
  }

  /**
   * Whether the note's file holds another editor's save that the next folder
   * check takes in (as an edit or as the conflict copy): no write may replace
   * it before then. Costs nothing beyond what a write's own comparison reads.
   */
  async function holdsOutsideEdit(files: HostFiles, view: FolderView, entry: MirrorEntry | undefined, note: VaultNote): Promise<boolean> {
    if (!entry || !view.has(entry.file)) return false;
    const path = view.path(entry.file);
    const base = fileBase(path, entry);
    if (base === undefined) return false;
    const body = mirrorBody(note);
    const known = verified.get(path);
    if (known?.body === body && seenMtime.get(path) === known.mtime) return false;
    const text = await view.text(entry.file);
    if (text === null || text === body) return false;
    let mtime: number | null = null;
    try {
      mtime = (await files.stat(path)).mtime;
    } catch {
      return false;
    }
    return (await judgeFileText(path, entry.file, note, base, mtime, async () => text)) !== null;
  }

  /** The file's text the user decided on becomes its base, so the note's text may replace it. */
  async function takeDecidedText(view: FolderView, name: string, decided: string): Promise<void> {
    const text = await view.text(name);
    if (text !== null && stripLegacyFrontmatter(text) === decided) await setBase(view.path(name), text, null);
  }

  async function readFolderCopy(noteId: string, copy: EditorConflictCopy): Promise<EditorConflictCopy> {
    const files = source();
    const dir = files ? await folder.getNotesFolderPath() : null;
    // A note binned meanwhile gave up its file, and the name may be another note's now.
    if (!files || !dir || (await readMirrorEntries(files, dir))[noteId]?.file !== copy.fromFile) return copy;
    return (await readHeldFile(files, files.join(dir, copy.fromFile), copy)) ?? copy;
  }

  /** The held copy with the file's text as it is now (the same copy when unchanged); null when unreadable. */
  async function readHeldFile(files: HostFiles, path: string, held: EditorConflictCopy): Promise<EditorConflictCopy | null> {
    try {
      const content = stripLegacyFrontmatter(await files.readTextFile(path));
      if (content === held.content) return held;
      const { mtime } = await files.stat(path);
      return { ...held, content, updatedAt: isoNow(mtime ?? now()) };
    } catch {
      return null;
    }
  }

  /** A file held for the user's decision: the copy follows further edits, and goes once the file agrees with the note. */
  async function recheckHeldFile(files: HostFiles, path: string, note: VaultNote, held: EditorConflictCopy): Promise<VaultNote | null> {
    const current = await readHeldFile(files, path, held);
    if (!current) return null; // the copy keeps the text
    if (current.content === note.content) return { ...note, conflictServer: null };
    return current === held ? null : { ...note, conflictServer: current };
  }

  return {
    mirrorVaultToFolder: (notes) => guarded("mirrorVaultToFolder failed", (files) => fullPass(files, notes)),
    mirrorNoteToFolder: (note, decidedFileText) =>
      guarded("mirrorNoteToFolder failed", (files) => singleNote(files, note, decidedFileText)),
    readFolderCopy: (noteId, copy) => serialised(() => readFolderCopy(noteId, copy)),
    adoptFileIntoIndex: (fileName, noteId) =>
      guarded("adoptFileIntoIndex failed", async (files) => {
        const dir = (await folder.ensureNotesFolder()) as string;
        const path = pathIn(files, dir, fileName);
        await loadBases(files, dir, await readMirrorEntries(files, dir));
        // The note was just made from the file's text: that text is the base
        // another editor's later save is judged against.
        forgetFile(path);
        try {
          // Timed before the read: a save landing in between shows as a later change.
          const { mtime } = await files.stat(path);
          const text = await files.readTextFile(path);
          await setBase(path, text, mtime);
          if (mtime !== null) verified.set(path, { body: text, mtime });
        } catch {
          // unreadable: judged by its times, as a file without a base
        }
        const entries = { ...(await readMirrorEntries(files, dir)) };
        entries[noteId] = entryFor(fileName);
        await writeMirrorIndex(files, dir, entries);
      }),
    async readMirrorIndex(dir) {
      const files = source();
      const where = dir ?? (await folder.getNotesFolderPath());
      return files && where ? readMirrorIndex(files, where) : {};
    },
    readMirroredFiles: () => serialised(readMirroredFiles),
    applyFolderEditsToVault: (scope, notes) => serialised(() => applyFolderEditsToVault(scope, notes)),
    removedFiles: () => removals,
    markMirrorSelfWrite,
    whenIdle: () => queue.then(() => undefined),
  };
}

function sameEntry(a: MirrorEntry | undefined, b: MirrorEntry | undefined): boolean {
  return a?.file === b?.file && a?.digest === b?.digest;
}

function sameIndex(a: MirrorEntries, b: MirrorEntries): boolean {
  const ka = Object.keys(a);
  return ka.length === Object.keys(b).length && ka.every((k) => sameEntry(a[k], b[k]));
}

export const notesMirror: NotesMirror = createNotesMirror({ source: desktopFiles, folder: localFiles });
