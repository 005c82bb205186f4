// The ciphertext rows of the last list call, per vault scope, used only to
// paint an empty vault at once. Titles and bodies stay encrypted here; the
// key to read them is never written to this cache.

import { storageGetJson, storageRemove, storageSet } from "./browserStorage";
import type { ApiNote } from "./note";

const CACHE_PREFIX = "brevora:cache:v2";

function cacheKey(scope: string): string {
  return `${CACHE_PREFIX}:${scope}`;
}

/** The cached rows, or null when missing, unparseable or not an array. */
export function readRawNotesCache(scope: string): ApiNote[] | null {
  const rows = storageGetJson(cacheKey(scope));
  return Array.isArray(rows) ? (rows as ApiNote[]) : null;
}

export function writeRawNotesCache(scope: string, rows: readonly ApiNote[]): void {
  storageSet(cacheKey(scope), JSON.stringify(rows));
}

export function clearNotesCache(scope: string): void {
  storageRemove(cacheKey(scope));
}
