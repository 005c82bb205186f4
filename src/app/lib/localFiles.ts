// The managed notes folder on the desktop and the notes backed directly by a
// markdown file in it ("local:" notes, never synced). Outside the desktop
// host every operation here does nothing.

import { desktopFiles, type FilesSource, type HostFiles } from "./hostFiles";
import { indexedNamesLower, looksLikeLegacyMirrorFile, readMirrorIndex } from "./mirrorIndex";
import { isLocalNoteId, isoNow, LOCAL_NOTE_PREFIX, type ApiNote } from "./note";

export const NOTES_FOLDER_NAME = "notes";
export const LEGACY_FOLDER_NAME = "Tindral";
/** A folder holding one of these is a source checkout of the app, not a notes folder. */
const SOURCE_CHECKOUT_MARKERS = ["package.json", "host"];
const MAX_STEM = 80;

const FORBIDDEN_RUN = /[/\\:*?"<>|]+/g;

/**
 * The forbidden-character, white-space and dot rules shared with the duplicate
 * check. Trailing dots and spaces go (a title of dots and spaces leaves
 * nothing); leading dots go too, so a note never becomes a hidden file.
 */
export function cleanTitleForFile(title: string): string {
  return title
    .trim()
    .replace(FORBIDDEN_RUN, "-")
    .replace(/\s+/g, " ")
    .replace(/[.\s]+$/, "")
    .replace(/^\.+\s*/, "");
}

/** File-name stem for a title: forbidden characters become "-", at most 80 characters, "Untitled" when empty. */
export function safeNotesFilename(title: string): string {
  const stem = cleanTitleForFile(title || "Untitled").slice(0, MAX_STEM);
  return stem || "Untitled";
}

/** The percent-decoded path of a "file://" URL; null for any other URL or one that does not parse. */
export function pathFromFileUrl(url: string): string | null {
  try {
    const parsed = new URL(url);
    if (parsed.protocol !== "file:") return null;
    return decodeURIComponent(parsed.pathname);
  } catch {
    return null;
  }
}

const MARKDOWN_FILE = /\.(md|markdown)$/i;
const LOCAL_TITLE_EXT = /\.(md|markdown|txt)$/i;

export function isMarkdownFileName(name: string): boolean {
  return MARKDOWN_FILE.test(name);
}

function isoFromMs(ms: number | null | undefined): string {
  return typeof ms === "number" && Number.isFinite(ms) ? isoNow(ms) : isoNow();
}

/** "Plan 2.md" → { stem: "Plan", ext: ".md" } */
const NUMBERED_NAME = /^(.*) (\d+)(\.[^.]+)$/;

/** True when `path` is `folder` itself or lies below it. */
export function isInsideFolder(path: string, folder: string): boolean {
  const sep = path.includes("\\") ? "\\" : "/";
  const base = folder.endsWith(sep) ? folder.slice(0, -1) : folder;
  return path === base || path.startsWith(base + sep);
}

export interface LocalFiles {
  getNotesFolderPath(): Promise<string | null>;
  ensureNotesFolder(): Promise<string | null>;
  revealNotesFolder(): Promise<void>;
  listLocalNotes(): Promise<ApiNote[]>;
  updateLocalNote(id: string, patch: { content?: string; title?: string }): Promise<void>;
  removeLocalNote(id: string): Promise<void>;
}

export function createLocalFiles(source: FilesSource): LocalFiles {
  async function folderOf(files: HostFiles): Promise<string> {
    return files.join(await files.appDataDir(), NOTES_FOLDER_NAME);
  }

  async function ensure(files: HostFiles): Promise<string> {
    const folder = await folderOf(files);
    try {
      if (!(await files.exists(folder))) await files.mkdir(folder);
    } catch {
      // best effort: later reads and writes fail on their own
    }
    return folder;
  }

  async function copyLegacyNotes(files: HostFiles, folder: string): Promise<void> {
    try {
      const legacy = files.join(await files.homeDir(), LEGACY_FOLDER_NAME);
      if (legacy === folder || !(await files.exists(legacy))) return;
      for (const marker of SOURCE_CHECKOUT_MARKERS) {
        if (await files.exists(files.join(legacy, marker))) return;
      }
      if (!(await files.exists(folder))) await files.mkdir(folder);
      for (const entry of await files.readDir(legacy)) {
        if (!entry.isFile || !isMarkdownFileName(entry.name)) continue;
        try {
          const target = files.join(folder, entry.name);
          if (await files.exists(target)) continue;
          await files.writeTextFile(target, await files.readTextFile(files.join(legacy, entry.name)));
        } catch {
          // skip this file
        }
      }
    } catch {
      // the copy is a courtesy; the listing goes on without it
    }
  }

  async function readOrNull(files: HostFiles, path: string): Promise<string | null> {
    try {
      return await files.readTextFile(path);
    } catch {
      return null;
    }
  }

  async function listUserFiles(files: HostFiles): Promise<ApiNote[]> {
    const folder = await ensure(files);
    await copyLegacyNotes(files, folder);
    let entries;
    try {
      entries = await files.readDir(folder);
    } catch {
      return [];
    }
    const indexed = indexedNamesLower(await readMirrorIndex(files, folder));
    const namesLower = new Map(entries.filter((e) => e.isFile).map((e) => [e.name.toLowerCase(), e.name]));
    const notes: ApiNote[] = [];
    for (const entry of entries) {
      const name = entry.name;
      if (!entry.isFile || !isMarkdownFileName(name)) continue;
      if (name === "README.md" || name.startsWith(".") || indexed.has(name.toLowerCase())) continue;
      const path = files.join(folder, name);
      const text = await readOrNull(files, path);
      if (text === null || looksLikeLegacyMirrorFile(text)) continue;
      const numbered = NUMBERED_NAME.exec(name);
      if (numbered) {
        const baseName = namesLower.get(`${numbered[1]}${numbered[3]}`.toLowerCase());
        if (baseName) {
          const baseText = await readOrNull(files, files.join(folder, baseName));
          if (baseText !== null && (text.trim() === "" || text === baseText)) continue;
        }
      }
      let times = { mtime: null as number | null, birthtime: null as number | null };
      try {
        times = await files.stat(path);
      } catch {
        // times fall back to now
      }
      notes.push({
        id: LOCAL_NOTE_PREFIX + path,
        title: name.replace(LOCAL_TITLE_EXT, ""),
        content: text,
        category: "uncategorized",
        author: "Local",
        createdAt: isoFromMs(times.birthtime),
        updatedAt: isoFromMs(times.mtime),
        trashed: false,
      });
    }
    return notes.sort((a, b) => (a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0));
  }

  return {
    async getNotesFolderPath() {
      const files = source();
      return files ? folderOf(files) : null;
    },
    async ensureNotesFolder() {
      const files = source();
      return files ? ensure(files) : null;
    },
    async revealNotesFolder() {
      const files = source();
      if (!files) return;
      const folder = await ensure(files);
      try {
        await files.reveal(folder);
      } catch {
        // no file manager to show it in
      }
    },
    async listLocalNotes() {
      const files = source();
      if (!files) return [];
      try {
        return await listUserFiles(files);
      } catch {
        return [];
      }
    },
    async updateLocalNote(id, patch) {
      const files = source();
      if (!files || !isLocalNoteId(id) || patch.content === undefined) return;
      await files.writeTextFile(id.slice(LOCAL_NOTE_PREFIX.length), patch.content);
    },
    async removeLocalNote(id) {
      const files = source();
      if (!files || !isLocalNoteId(id)) return;
      const path = id.slice(LOCAL_NOTE_PREFIX.length);
      let folder: string;
      try {
        folder = await folderOf(files);
      } catch {
        return;
      }
      // ".." could walk out of the folder behind the prefix test.
      if (!isInsideFolder(path, folder) || /(^|[\\/])\.\.([\\/]|$)/.test(path)) return;
      try {
        await files.remove(path);
      } catch {
        // already gone
      }
    },
  };
}

export const localFiles: LocalFiles = createLocalFiles(desktopFiles);
