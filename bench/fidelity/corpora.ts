// The documents the fidelity benchmark measures: markdown written by people
// that is on this machine (package documentation, system documentation), and
// generated documents that mix everything a hand-written note may hold.
import { createHash } from "node:crypto";
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";
import { generatedMarkdown } from "../../src/app/lib/editor/generatedMarkdown";

export interface Document {
  name: string;
  text: string;
}

export interface Corpus {
  name: string;
  documents: Document[];
}

/** Larger documents are changelogs of hundreds of releases: the same constructs, slower to measure. */
const MAX_BYTES = 100_000;

function walk(folder: string, keep: (path: string) => boolean, out: string[], depth = 0): void {
  if (depth > 8) return;
  let entries;
  try {
    entries = readdirSync(folder, { withFileTypes: true });
  } catch {
    return;
  }
  for (const entry of entries) {
    const path = join(folder, entry.name);
    if (entry.isDirectory() && !entry.name.startsWith(".")) walk(path, keep, out, depth + 1);
    else if (entry.isFile() && keep(path)) out.push(path);
  }
}

function readText(path: string): string | null {
  try {
    if (statSync(path).size > MAX_BYTES * 4) return null;
    const bytes = readFileSync(path);
    const text = (path.endsWith(".gz") ? gunzipSync(bytes) : bytes).toString("utf8");
    return text.length <= MAX_BYTES && text.trim() ? text : null;
  } catch {
    return null;
  }
}

/** The files' texts, each distinct text once, in a fixed order. */
function gather(name: string, root: string, keep: (path: string) => boolean): Corpus {
  const paths: string[] = [];
  if (existsSync(root)) walk(root, keep, paths);
  paths.sort();
  const seen = new Set<string>();
  const documents: Document[] = [];
  for (const path of paths) {
    const text = readText(path);
    if (text === null) continue;
    const digest = createHash("sha1").update(text).digest("hex");
    if (seen.has(digest)) continue;
    seen.add(digest);
    documents.push({ name: path, text });
  }
  return { name, documents };
}

const PACKAGE_DOC = /(^|\/)(readme|changelog|history|contributing)\.md$|\/docs?\/[^/]+\.md$/i;

export function packageDocs(root: string): Corpus {
  return gather("package docs", root, (path) => PACKAGE_DOC.test(path));
}

export function systemDocs(): Corpus {
  return gather("system docs", "/usr/share/doc", (path) => /\.(md|markdown)(\.gz)?$/i.test(path));
}

export function generated(count: number): Corpus {
  return {
    name: "generated",
    documents: Array.from({ length: count }, (_, i) => ({ name: `generated #${i + 1}`, text: generatedMarkdown(i + 1) })),
  };
}
