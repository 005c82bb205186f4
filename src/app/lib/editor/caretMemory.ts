// Where the caret was in each page, for the life of the window.

const KEY_PREFIX = "tdl_cursor_";

/** The path of the current page: the hash route when there is one. */
export function currentPagePath(location: Pick<Location, "hash" | "pathname"> = window.location): string {
  return location.hash.startsWith("#/") ? location.hash.slice(1) : location.pathname;
}

/** The remembered caret position of `path`, when it fits a document of `size`. */
export function readCaret(path: string, size: number, storage: Storage = sessionStorage): number | null {
  try {
    const stored = storage.getItem(KEY_PREFIX + path);
    if (stored === null || !/^\d+$/.test(stored)) return null;
    const pos = Number(stored);
    return pos <= size ? pos : null;
  } catch {
    return null;
  }
}

export function writeCaret(path: string, pos: number, storage: Storage = sessionStorage): void {
  try {
    storage.setItem(KEY_PREFIX + path, String(pos));
  } catch {
    // The memory is a convenience; a full or blocked storage is ignored.
  }
}
