// The mirror's index file (note id → file name in the notes folder; an older
// index also has a digest of the text last written there) and the
// front-matter header older versions put at the top of mirror files.

import type { HostFiles } from "./hostFiles";

export const MIRROR_INDEX = ".tindral-index.json";

export type MirrorIndex = Readonly<Record<string, string>>;

/**
 * One note's entry: its file, and in an index of an earlier version the
 * digest of the text the mirror last wrote there (the device keeps those now).
 */
export interface MirrorEntry {
  readonly file: string;
  readonly digest?: string;
}

export type MirrorEntries = Record<string, MirrorEntry>;

/** The last text read from each index file, with what it parsed to. */
const lastRead = new Map<string, { text: string; entries: Readonly<MirrorEntries> }>();
/** What was derived from an index read, kept while that read is the latest. */
const namesOf = new WeakMap<Readonly<MirrorEntries>, MirrorIndex>();
const namesLowerOf = new WeakMap<MirrorIndex, Set<string>>();

/**
 * The index in `folder`: a string entry is a file name; an object entry with
 * a string `file` is a file name with an optional `digest` (the older shape
 * has the `file` alone); anything else is ignored. A missing, unreadable or
 * malformed index reads as empty. Every reader of one index text shares the
 * result: it is frozen, and a caller that changes entries works on a copy.
 */
export async function readMirrorEntries(files: HostFiles, folder: string): Promise<Readonly<MirrorEntries>> {
  const path = files.join(folder, MIRROR_INDEX);
  let text: string;
  try {
    text = await files.readTextFile(path);
  } catch {
    return {};
  }
  // A sync cycle reads the index several times; unchanged text needs no new parse.
  const last = lastRead.get(path);
  if (last?.text === text) return last.entries;
  const entries = Object.freeze(parseMirrorIndex(text));
  for (const entry of Object.values(entries)) Object.freeze(entry);
  lastRead.set(path, { text, entries });
  return entries;
}

/** Note id → file name. */
export async function readMirrorIndex(files: HostFiles, folder: string): Promise<MirrorIndex> {
  return mirrorIndexNames(await readMirrorEntries(files, folder));
}

/** Note id → file name of the entries; the same frozen object for the same entries. */
export function mirrorIndexNames(entries: Readonly<MirrorEntries>): MirrorIndex {
  let names = namesOf.get(entries);
  if (!names) {
    names = Object.freeze(Object.fromEntries(Object.entries(entries).map(([id, entry]) => [id, entry.file])));
    namesOf.set(entries, names);
  }
  return names;
}

export function parseMirrorIndex(text: string): MirrorEntries {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return {};
  }
  const entries: MirrorEntries = {};
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return entries;
  for (const [id, value] of Object.entries(parsed as Record<string, unknown>)) {
    if (typeof value === "string" && value) entries[id] = { file: value };
    else if (typeof value === "object" && value !== null) {
      const { file, digest } = value as { file?: unknown; digest?: unknown };
      if (typeof file === "string" && file) entries[id] = typeof digest === "string" && digest ? { file, digest } : { file };
    }
  }
  return entries;
}

/** Entries with a digest are written as objects, the others as the bare file name. */
export function writeMirrorIndex(files: HostFiles, folder: string, entries: MirrorEntries): Promise<void> {
  const out = Object.fromEntries(
    Object.entries(entries).map(([id, entry]) => [id, entry.digest ? { file: entry.file, digest: entry.digest } : entry.file]),
  );
  return files.writeTextFile(files.join(folder, MIRROR_INDEX), `${JSON.stringify(out, null, 2)}\n`);
}

/** The SHA-256 of a text, in hex: what an index entry records of a file's text. */
export async function textDigest(text: string): Promise<string> {
  const bytes = new Uint8Array(await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text)));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

/** File names the index points at, in lower case (shared for the same index: not to be changed). */
export function indexedNamesLower(index: MirrorIndex): ReadonlySet<string> {
  let names = namesLowerOf.get(index);
  if (!names) {
    names = new Set(Object.values(index).map((name) => name.toLowerCase()));
    namesLowerOf.set(index, names);
  }
  return names;
}

interface LegacyHeader {
  fields: Record<string, string>;
  body: string;
}

function unquote(value: string): string {
  const quoted = value.length >= 2 && (value[0] === '"' || value[0] === "'") && value.endsWith(value[0]);
  if (!quoted) return value;
  const inner = value.slice(1, -1);
  try {
    const decoded: unknown = JSON.parse(`"${inner}"`);
    return typeof decoded === "string" ? decoded : inner;
  } catch {
    return inner;
  }
}

function parseLegacyHeader(text: string): LegacyHeader | null {
  const src = text.startsWith("\uFEFF") ? text.slice(1) : text;
  let open: number;
  if (src.startsWith("---\n")) open = 4;
  else if (src.startsWith("---\r\n")) open = 5;
  else return null;
  let close = src.indexOf("\n---\n", open - 1);
  let closeLength = 5;
  if (close < 0) {
    close = src.indexOf("\r\n---\r\n", open - 2);
    closeLength = 7;
  }
  if (close < 0) return null;
  const fields: Record<string, string> = {};
  for (const line of src.slice(open, close).split(/\r?\n/)) {
    const colon = line.indexOf(":");
    if (colon < 0) continue;
    fields[line.slice(0, colon).trim()] = unquote(line.slice(colon + 1).trim());
  }
  if (!("tdl-id" in fields) && !("tdl-title" in fields)) return null;
  return { fields, body: src.slice(close + closeLength).replace(/^(\r?\n)+/, "") };
}

/** The body of a file written with the old header, or the text unchanged (less a byte-order mark). */
export function stripLegacyFrontmatter(text: string): string {
  const header = parseLegacyHeader(text);
  if (header) return header.body;
  return text.startsWith("\uFEFF") ? text.slice(1) : text;
}

/** The note id an old-style header names, or null. */
export function legacyHeaderId(text: string): string | null {
  return parseLegacyHeader(text)?.fields["tdl-id"] || null;
}

/** Loose test used when listing user files: "---" at a line start and later a "tdl-id:" key. */
export function looksLikeLegacyMirrorFile(text: string): boolean {
  return /^---[^\n]*\n[\s\S]*tdl-id\s*:/m.test(text);
}
