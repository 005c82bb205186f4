// The notes folder's host services over node:fs, rooted in real folders, for
// Node tests and the benchmark. Writes are crash-safe like the host's (temp
// file, flush, rename) and counted, so a test can tell how many files a pass
// actually wrote.

import { randomBytes } from "node:crypto";
import { promises as fs, statSync } from "node:fs";
import { basename, dirname, join } from "node:path";
import type { HostFiles } from "../hostFiles";

export interface NodeFiles extends HostFiles {
  /** Files written (atomic replacements) and removed since creation or the last `resetCounts`. */
  counts: { writes: number; removes: number };
  resetCounts(): void;
  revealed: string[];
}

export interface NodeFilesOptions {
  appDataDir: string;
  homeDir: string;
  /** Stamps every written file with this clock's time instead of the system's. */
  clock?: () => number;
}

export function createNodeFiles(roots: NodeFilesOptions): NodeFiles {
  const counts = { writes: 0, removes: 0 };
  const revealed: string[] = [];
  return {
    counts,
    revealed,
    resetCounts() {
      counts.writes = 0;
      counts.removes = 0;
    },
    async exists(path) {
      try {
        await fs.stat(path);
        return true;
      } catch {
        return false;
      }
    },
    async mkdir(path) {
      await fs.mkdir(path, { recursive: true });
    },
    async readDir(path, options) {
      const entries = await fs.readdir(path, { withFileTypes: true });
      const listed = entries.map((e) => ({ name: e.name, isFile: e.isFile(), isDirectory: e.isDirectory() }));
      if (!options?.times) return listed;
      // Times in one go, as the host lists them.
      const mtimeOf = (name: string) => statSync(join(path, name), { throwIfNoEntry: false })?.mtimeMs ?? null;
      return listed.map((e) => ({ ...e, mtime: mtimeOf(e.name) }));
    },
    readTextFile: (path) => fs.readFile(path, "utf8"),
    async writeTextFile(path, text) {
      const temp = join(dirname(path), `.${basename(path)}.${randomBytes(4).toString("hex")}.tmp`);
      const handle = await fs.open(temp, "w");
      try {
        await handle.writeFile(text, "utf8");
        await handle.sync();
      } finally {
        await handle.close();
      }
      try {
        // Stamped before it takes the name, so no reader ever sees the system's time on it.
        if (roots.clock) {
          const at = roots.clock() / 1000;
          await fs.utimes(temp, at, at);
        }
        await fs.rename(temp, path);
      } catch (err) {
        await fs.rm(temp, { force: true });
        throw err;
      }
      counts.writes++;
    },
    async remove(path) {
      await fs.rm(path);
      counts.removes++;
    },
    async stat(path) {
      const s = await fs.stat(path);
      return { mtime: s.mtimeMs, birthtime: s.birthtimeMs || null };
    },
    appDataDir: async () => roots.appDataDir,
    homeDir: async () => roots.homeDir,
    join: (...parts) => join(...parts),
    async reveal(path) {
      revealed.push(path);
    },
  };
}
