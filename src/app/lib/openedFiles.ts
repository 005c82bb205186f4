// Bringing markdown files from disk into the vault as ordinary notes: files
// opened with the app, and files a user put into the notes folder by hand,
// which are adopted in place (the index points at the existing file).

import { storageGetJson, storageSet } from "./browserStorage";
import { desktopFiles, type FilesSource } from "./hostFiles";
import { isInsideFolder, localFiles, pathFromFileUrl, type LocalFiles } from "./localFiles";
import { baseName, splitHeadingTitle } from "./markdownText";
import { stripLegacyFrontmatter } from "./mirrorIndex";
import { isoNow, LOCAL_NOTE_PREFIX, newNoteId, type ApiNote } from "./note";
import { notesMirror, type NotesMirror } from "./notesMirror";
import { notesSync, type SyncEngine } from "./notesSync";
import type { VaultNote } from "./vaultRecords";

export const OPENED_PATHS_KEY = "tdl:opened-md-paths";
export const MAX_AUTO_PROMOTE = 50;
const OPENABLE = /\.(md|markdown|mdown|mkd|txt)$/i;

/** Where the opened-paths map is kept; the window's storage in the app. */
export interface PathMapStore {
  read(): Record<string, string>;
  write(map: Record<string, string>): void;
}

export const browserPathMap: PathMapStore = {
  read() {
    const value = storageGetJson(OPENED_PATHS_KEY);
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? (value as Record<string, string>)
      : {};
  },
  write(map) {
    storageSet(OPENED_PATHS_KEY, JSON.stringify(map));
  },
};

/** A path or "file://" URL as a plain path. */
export function normaliseOpenedPath(input: string): string {
  const trimmed = input.trim();
  if (trimmed.toLowerCase().startsWith("file://")) return pathFromFileUrl(trimmed) ?? trimmed;
  try {
    return decodeURIComponent(trimmed);
  } catch {
    return trimmed;
  }
}

export interface IntakeDeps {
  engine: SyncEngine;
  mirror: Pick<NotesMirror, "adoptFileIntoIndex" | "mirrorNoteToFolder" | "readMirrorIndex">;
  folder: LocalFiles;
  source: FilesSource;
  paths: PathMapStore;
}

export function createMarkdownIntake({ engine, mirror, folder, source, paths }: IntakeDeps) {
  const { vault } = engine.deps;
  const now = engine.deps.now ?? Date.now;
  let promotion: Promise<string[]> | null = null;

  async function refresh(scope: string, listed: VaultNote, title: string, body: string): Promise<VaultNote> {
    const record = await engine.withVaultLock(scope, async () => {
      const note = (await vault.get(scope, listed.id)) ?? listed;
      const nextTitle = title || note.title;
      const changed = body !== note.content || nextTitle !== note.title;
      const next: VaultNote = {
        ...note,
        title: nextTitle,
        content: body,
        updatedAt: isoNow(now()),
        trashed: false,
        dirty: note.dirty || changed,
      };
      await vault.put(scope, next);
      return next;
    });
    void mirror.mirrorNoteToFolder(record);
    await engine.emitLocalEditStatus(scope);
    return record;
  }

  function remember(path: string, id: string): void {
    paths.write({ ...paths.read(), [path]: id });
  }

  async function importOpenedMarkdownFile(scope: string, rawPath: string, author?: string): Promise<VaultNote | null> {
    const path = normaliseOpenedPath(rawPath ?? "");
    const files = source();
    if (!path || !OPENABLE.test(path) || !files) return null;
    let text: string;
    try {
      text = await files.readTextFile(path);
    } catch {
      return null;
    }
    const split = splitHeadingTitle(stripLegacyFrontmatter(text));
    const fileName = baseName(path);
    const title = split.title ?? (fileName.replace(/\.[^.]*$/, "").trim() || "Untitled");
    const body = split.body;
    const byline = author || "Me";

    const records = await vault.list(scope);
    const known = paths.read()[path];
    const openedBefore = known ? records.find((r) => r.id === known) : undefined;
    if (openedBefore) return refresh(scope, openedBefore, title, body);

    const create = async (adoptFile: boolean) => {
      const id = newNoteId(now());
      // Point the index at the file first: the create's own mirror write then
      // takes it over in place, and no promotion sees it as a stray file.
      if (adoptFile) await mirror.adoptFileIntoIndex(fileName, id);
      const record = await engine.vaultCreateNote(scope, { id, title, content: body, category: "imported", author: byline });
      remember(path, record.id);
      return record;
    };

    try {
      const dir = await folder.getNotesFolderPath();
      const inFolder =
        !!dir && (isInsideFolder(path, dir) || isInsideFolder(path.toLowerCase(), dir.toLowerCase()));
      if (dir && inFolder) {
        const index = await mirror.readMirrorIndex(dir);
        const entry = Object.entries(index).find(
          ([id, name]) => name.toLowerCase() === fileName.toLowerCase() && records.some((r) => r.id === id),
        );
        if (entry) {
          const record = await refresh(scope, records.find((r) => r.id === entry[0]) as VaultNote, title, body);
          remember(path, record.id);
          return record;
        }
        return await create(true);
      }
    } catch (err) {
      console.warn("opening a notes-folder file failed; importing it as a new note", err);
    }
    return create(false);
  }

  async function promote(scope: string): Promise<string[]> {
    let listed: ApiNote[];
    try {
      listed = await folder.listLocalNotes();
    } catch {
      listed = [];
    }
    if (listed.length === 0) return [];
    if (listed.length > MAX_AUTO_PROMOTE) {
      console.log(
        `promoteLocalNotesToVault: ${listed.length} local files — refusing to auto-promote (possible duplication).`,
      );
      return [];
    }
    const byContent = new Map<string, VaultNote>();
    for (const r of await vault.list(scope)) if (!r.trashed && r.content) byContent.set(r.content, r);

    const adopted: string[] = [];
    for (const file of listed) {
      const path = file.id.slice(LOCAL_NOTE_PREFIX.length);
      const fileName = baseName(path);
      if (!file.content.trim() || !fileName) continue;
      const live = byContent.get(file.content);
      if (live) {
        await mirror.adoptFileIntoIndex(fileName, live.id);
        adopted.push(file.id);
        continue;
      }
      const stamp = isoNow(now());
      const record: VaultNote = {
        id: newNoteId(now()),
        title: file.title,
        content: file.content,
        category: file.category || "uncategorized",
        author: file.author || "Me",
        createdAt: file.createdAt || stamp,
        updatedAt: stamp,
        trashed: false,
        baseUpdatedAt: null,
        dirty: true,
        conflictServer: null,
      };
      await engine.withVaultLock(scope, () => vault.put(scope, record));
      await mirror.adoptFileIntoIndex(fileName, record.id);
      adopted.push(file.id);
    }
    if (adopted.length > 0) await engine.emitLocalEditStatus(scope);
    return adopted;
  }

  function promoteLocalNotesToVault(scope: string): Promise<string[]> {
    if (!promotion) {
      promotion = promote(scope)
        .catch((err) => {
          console.warn("promoteLocalNotesToVault failed", err);
          return [] as string[];
        })
        .finally(() => {
          promotion = null;
        });
    }
    return promotion;
  }

  return { importOpenedMarkdownFile, promoteLocalNotesToVault };
}

const intake = createMarkdownIntake({
  engine: notesSync,
  mirror: notesMirror,
  folder: localFiles,
  source: desktopFiles,
  paths: browserPathMap,
});

export const { importOpenedMarkdownFile, promoteLocalNotesToVault } = intake;
