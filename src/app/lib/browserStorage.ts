// Best-effort reads and writes of the window's local storage: every call can
// throw (quota, storage disabled), so a failed read is "nothing stored" and a
// failed write is dropped.

import { localStore } from "./webStorage";

export function storageGet(key: string): string | null {
  try {
    return localStore()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function storageSet(key: string, value: string): void {
  try {
    localStore()?.setItem(key, value);
  } catch {
    // best effort
  }
}

export function storageRemove(key: string): void {
  try {
    localStore()?.removeItem(key);
  } catch {
    // best effort
  }
}

/** The stored JSON value, or undefined when missing or unparseable. */
export function storageGetJson(key: string): unknown {
  const raw = storageGet(key);
  if (raw === null) return undefined;
  try {
    return JSON.parse(raw) as unknown;
  } catch {
    return undefined;
  }
}
