// The file-system, path and opener services the notes folder needs, behind one
// interface: the desktop host provides them in the app, and Node tests pass an
// implementation over a real temporary folder (testing/nodeFiles.ts), so the
// folder code runs unchanged against both.

import { hostAvailable, hostFs, hostOpener, hostPaths, joinPath } from "../../desktop/shell";

export interface FolderEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  /** With `times`: as `stat` reports it (epoch milliseconds; null when unknown). */
  mtime?: number | null;
}

export interface FileTimes {
  /** Epoch milliseconds, null when unknown. */
  mtime: number | null;
  birthtime: number | null;
}

export interface HostFiles {
  exists(path: string): Promise<boolean>;
  /** Creates the folder and any missing parents; an existing folder is fine. */
  mkdir(path: string): Promise<void>;
  /** The folder's entries; with `times`, each with its modification time (one call for the lot). */
  readDir(path: string, options?: { times?: boolean }): Promise<FolderEntry[]>;
  readTextFile(path: string): Promise<string>;
  /**
   * Replaces the file's whole text crash-safely: the text goes to a temporary
   * file in the same folder, is flushed and renamed over the target, so a
   * killed process leaves either the old text or the new one.
   */
  writeTextFile(path: string, text: string): Promise<void>;
  remove(path: string): Promise<void>;
  stat(path: string): Promise<FileTimes>;
  appDataDir(): Promise<string>;
  homeDir(): Promise<string>;
  join(...parts: string[]): string;
  /** Shows the item in the system's file manager. */
  reveal(path: string): Promise<void>;
}

/** The desktop host's services (the host writes files atomically). */
export const hostBackedFiles: HostFiles = {
  exists: (path) => hostFs.exists(path),
  mkdir: async (path) => void (await hostFs.mkdir(path)),
  readDir: (path, options) => hostFs.readDir(path, options),
  readTextFile: (path) => hostFs.readTextFile(path),
  writeTextFile: async (path, text) => void (await hostFs.writeTextFile(path, text)),
  remove: async (path) => void (await hostFs.remove(path)),
  stat: async (path) => {
    const s = await hostFs.stat(path);
    return { mtime: s.mtime, birthtime: s.birthtime };
  },
  appDataDir: () => hostPaths.appDataDir(),
  homeDir: () => hostPaths.homeDir(),
  join: joinPath,
  reveal: async (path) => void (await hostOpener.reveal(path)),
};

/** The host's services when this page runs inside the desktop host, else null. */
export function desktopFiles(): HostFiles | null {
  return hostAvailable() ? hostBackedFiles : null;
}

/** Where a module finds its files: null outside the desktop host, where folder work does nothing. */
export type FilesSource = () => HostFiles | null;
