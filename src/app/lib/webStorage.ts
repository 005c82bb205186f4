// Safe access to the window's local and session storage. Reading the
// properties can throw (storage disabled, sandboxed frames) and Node has
// neither, so callers get null instead and treat it as "nothing stored".

export type KeyValueStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

function pick(kind: "localStorage" | "sessionStorage"): KeyValueStorage | null {
  try {
    return (globalThis as Record<string, unknown>)[kind] as KeyValueStorage | undefined ?? null;
  } catch {
    return null;
  }
}

export function localStore(): KeyValueStorage | null {
  return pick("localStorage");
}

export function sessionStore(): KeyValueStorage | null {
  return pick("sessionStorage");
}
