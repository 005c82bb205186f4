// The interface side of the host bridge. Every call to the desktop host goes
// through here; in the web build (or any page without the host) calls reject
// and event helpers quietly do nothing. Protocol: docs/bridge.md.

interface HostMessageHandler {
  postMessage(message: { cmd: string; args: Record<string, unknown> }): Promise<unknown>;
}

interface HostGlobals {
  __TINDRAL_HOST__?: { label?: string };
  webkit?: { messageHandlers?: { tindral?: HostMessageHandler } };
}

const HOST_EVENT = "tindral-host-event";
/** Sent by the host's page script before the host closes the page; see `onHostLeave`. */
const LEAVE_EVENT = "tindral-host-leave";

function hostGlobals(): HostGlobals {
  return globalThis as unknown as HostGlobals;
}

export function hostAvailable(): boolean {
  return typeof hostGlobals().webkit?.messageHandlers?.tindral?.postMessage === "function";
}

/** Calls a host command; rejects when there is no host or the host answers an error. */
export async function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = hostGlobals().webkit?.messageHandlers?.tindral;
  if (!handler) throw new Error("desktop host unavailable");
  return (await handler.postMessage({ cmd, args })) as T;
}

/** The label the host gave this window ("main" or "capture"), read synchronously. */
export function currentWindowLabel(): string | null {
  return hostGlobals().__TINDRAL_HOST__?.label ?? null;
}

// Events ------------------------------------------------------------------

interface HostEventDetail {
  event: string;
  payload?: unknown;
}

/** Sends an event to every window (this one included). Resolves quietly without a host. */
export async function emitHostEvent(name: string, payload?: unknown): Promise<void> {
  if (!hostAvailable()) return;
  await invoke("event.emit", payload === undefined ? { event: name } : { event: name, payload });
}

/** Listens for an event from the host or another window; returns the unsubscribe function. */
export function listenHostEvent(name: string, callback: (payload: unknown) => void): () => void {
  if (typeof window === "undefined") return () => {};
  const onEvent = (e: Event) => {
    const detail = (e as CustomEvent<HostEventDetail>).detail;
    if (detail && detail.event === name) callback(detail.payload);
  };
  window.addEventListener(HOST_EVENT, onEvent);
  return () => window.removeEventListener(HOST_EVENT, onEvent);
}

// Leaving -----------------------------------------------------------------

type LeaveHook = () => Promise<unknown> | void;
const leaveHooks = new Set<LeaveHook>();

/** Runs every hook and settles once all have finished; failures are logged. */
export async function leavePage(): Promise<void> {
  const runs = [...leaveHooks].map(async (hook) => hook());
  for (const result of await Promise.allSettled(runs)) {
    if (result.status === "rejected") console.error("leaving the page: a hook failed", result.reason);
  }
}

interface LeaveDetail {
  waitUntil(work: Promise<unknown>): void;
}

function onLeaveEvent(e: Event): void {
  (e as CustomEvent<LeaveDetail>).detail?.waitUntil?.(leavePage());
}

/**
 * Adds work to finish before the host quits or closes this page's window
 * (the host waits for it, for a bounded time); returns the removal function.
 */
export function onHostLeave(hook: LeaveHook): () => void {
  if (leaveHooks.size === 0 && typeof window !== "undefined") window.addEventListener(LEAVE_EVENT, onLeaveEvent);
  leaveHooks.add(hook);
  return () => {
    leaveHooks.delete(hook);
    if (leaveHooks.size === 0 && typeof window !== "undefined") window.removeEventListener(LEAVE_EVENT, onLeaveEvent);
  };
}

// Window ------------------------------------------------------------------

export const hostWindow = {
  startDragging: () => invoke<null>("window.start_dragging"),
  show: (label?: string) => invoke<null>("window.show", label ? { label } : {}),
  hide: (label?: string) => invoke<null>("window.hide", label ? { label } : {}),
  unminimize: (label?: string) => invoke<null>("window.unminimize", label ? { label } : {}),
  setFocus: (label?: string) => invoke<null>("window.set_focus", label ? { label } : {}),
  onFocusChanged: (callback: (focused: boolean) => void) =>
    listenHostEvent("tindral://window-focus", (payload) => callback(payload === true)),
};

// File system -------------------------------------------------------------

export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  /** With `times`: epoch milliseconds as `stat` reports them, null when unknown. */
  mtime?: number | null;
}

export interface FileStat {
  isFile: boolean;
  isDirectory: boolean;
  size: number;
  /** Epoch milliseconds, null when unknown. */
  mtime: number | null;
  birthtime: number | null;
}

export const hostFs = {
  exists: (path: string) => invoke<boolean>("fs.exists", { path }),
  mkdir: (path: string) => invoke<null>("fs.mkdir", { path }),
  readDir: (path: string, options: { times?: boolean } = {}) => invoke<DirEntry[]>("fs.read_dir", { path, ...options }),
  readTextFile: (path: string) => invoke<string>("fs.read_text_file", { path }),
  writeTextFile: (path: string, contents: string) => invoke<null>("fs.write_text_file", { path, contents }),
  remove: (path: string, options: { recursive?: boolean } = {}) =>
    invoke<null>("fs.remove", { path, ...options }),
  stat: (path: string) => invoke<FileStat>("fs.stat", { path }),
};

// Paths -------------------------------------------------------------------

export const hostPaths = {
  appDataDir: () => invoke<string>("path.app_data_dir"),
  homeDir: () => invoke<string>("path.home_dir"),
  join: joinPath,
};

/** Joins absolute POSIX path parts, collapsing duplicate separators. */
export function joinPath(...parts: string[]): string {
  const joined = parts.filter((p) => p !== "").join("/");
  return joined.replace(/\/{2,}/g, "/");
}

// Opener, deep links, process, app information, dialogs -------------------

export const hostOpener = {
  openUrl: (url: string) => invoke<null>("opener.open_url", { url }),
  openPath: (path: string) => invoke<null>("opener.open_path", { path }),
  reveal: (path: string) => invoke<null>("opener.reveal", { path }),
};

export const hostDeepLink = {
  getCurrent: () => invoke<string[] | null>("deep_link.get_current"),
  onOpenUrl: (callback: (urls: string[]) => void) =>
    listenHostEvent("tindral://deep-link", (payload) => {
      if (Array.isArray(payload)) callback(payload.filter((u): u is string => typeof u === "string"));
    }),
};

export const hostProcess = {
  relaunch: () => invoke<null>("process.relaunch"),
  exit: (code = 0) => invoke<null>("process.exit", { code }),
};

export interface AppInfo {
  name: string;
  version: string;
  identifier: string;
  runtimeVersion: string;
}

export const hostApp = {
  info: () => invoke<AppInfo>("app.info"),
};

export const hostDialog = {
  message: (message: string, title?: string) =>
    invoke<null>("dialog.message", title ? { message, title } : { message }),
  confirm: (message: string, title?: string) =>
    invoke<boolean>("dialog.confirm", title ? { message, title } : { message }),
};
