// The client for the backend's notes and key-record endpoints, with the
// browser-storage stand-ins used when the interface runs without a backend.
//
// Paths are relative ("/api/..."): in the app the page's network wrapper sends
// them to the API origin. Tests and tools pass `baseUrl` and/or `fetchImpl`.

import { API_ORIGIN } from "../../config";
import type { KeyRecord } from "./crypto";
import { isoNow, newNoteId, type ApiNote } from "./note";
import { isRefusedRow, isTransient, outboxFor, syntheticRow, type Outbox, type RefusedRow } from "./outbox";
import { recordPushedStamp } from "./ownWrites";
import { localStore, type KeyValueStorage } from "./webStorage";

export const HTML_RESPONSE_NO_BACKEND = "HTML_RESPONSE_NO_BACKEND";
export const LOCAL_NOTES_KEY = "dev-notes-v1";
export const LOCAL_KEY_RECORD_KEY = "dev-user-key-v1";

/** The current bearer token of the authentication service, or none. */
export type TokenSource = () => Promise<string | null | undefined> | string | null | undefined;

/** Where requests go. Both default to the page's own: the global fetch and relative paths. */
export interface Transport {
  baseUrl?: string;
  fetchImpl?: typeof fetch;
}

/** A failed backend call. `status` is absent for transport failures and non-JSON answers. */
export class BackendError extends Error {
  readonly status?: number;
  /** The parsed JSON body of an error answer. */
  readonly body?: unknown;
  constructor(message: string, status?: number, body?: unknown) {
    super(message);
    this.name = "BackendError";
    this.status = status;
    this.body = body;
  }
}

export function isNoBackendError(error: unknown): boolean {
  return error instanceof Error && error.message === HTML_RESPONSE_NO_BACKEND;
}

/**
 * Makes a write conditional: the `updatedAt` the writer last saw, or null for
 * a note it believes the service does not hold yet. The service refuses the
 * write when the note has moved on; without it the write is unconditional.
 */
export interface WriteBase {
  baseUpdatedAt?: string | null;
}

export type NewNote = Partial<ApiNote> & WriteBase;
export type NotePatch = Partial<Pick<ApiNote, "title" | "content" | "category" | "author" | "trashed" | "thumbnailUrl">> &
  WriteBase;

/** The service's row from a refused conditional write, or null for any other error. */
function refusedRow(error: unknown): RefusedRow | null {
  if (!(error instanceof BackendError) || error.status !== 409) return null;
  const current = (error.body as { current?: unknown } | null)?.current;
  return typeof current === "object" && current !== null ? { ...(current as ApiNote), refused: true } : null;
}

export interface NotesApi {
  /** Every row of the user, trashed ones included, fields as stored. */
  list(): Promise<ApiNote[]>;
  /** With a base, a write the service refuses answers a `RefusedRow` instead of raising. */
  create(data: NewNote): Promise<ApiNote>;
  /** An id the backend has never seen is created (upsert). Refused writes as for `create`. */
  update(id: string, patch: NotePatch): Promise<ApiNote>;
  /** null for a 204 answer, else the answer's body. */
  remove(id: string): Promise<unknown>;
}

export interface KeysApi {
  /** null when the user has no key record yet. */
  get(): Promise<KeyRecord | null>;
  put(record: KeyRecord): Promise<void>;
}

/** True only when no API origin is configured: then the browser-storage stores stand in for the backend. */
export const FALLBACK_BY_DEFAULT = !API_ORIGIN;

function send(url: string, init: RequestInit, transport: Transport): Promise<Response> {
  const f = transport.fetchImpl ?? globalThis.fetch;
  return f((transport.baseUrl ?? "") + url, init);
}

function isJson(res: Response): boolean {
  return (res.headers.get("Content-Type") ?? "").includes("application/json");
}

/** The one request routine of the notes client. */
export async function authFetch<T = unknown>(
  getToken: TokenSource,
  url: string,
  init: RequestInit = {},
  transport: Transport = {},
): Promise<T | null> {
  const token = await getToken();
  const headers = new Headers({ "Content-Type": "application/json" });
  new Headers(init.headers).forEach((value, name) => headers.set(name, value));
  if (token) headers.set("Authorization", `Bearer ${token}`);
  const res = await send(url, { ...init, headers }, transport);
  if (res.status === 204) return null;
  // Before the status test, so an HTML error page of any status ends here.
  if (!isJson(res)) throw new BackendError(HTML_RESPONSE_NO_BACKEND);
  if (!res.ok) {
    const body: unknown = await res.json().catch(() => null);
    throw new BackendError(`Request failed (${res.status})`, res.status, body);
  }
  return (await res.json()) as T;
}

// Local stand-ins -------------------------------------------------------------

function readJson(storage: KeyValueStorage | null, key: string): unknown {
  try {
    const text = storage?.getItem(key);
    return text ? JSON.parse(text) : null;
  } catch {
    return null;
  }
}

/** The notes API over one browser-storage entry. A failing write raises. */
export function createLocalNotesApi(storage: KeyValueStorage | null = localStore()): NotesApi {
  const read = (): ApiNote[] => {
    const rows = readJson(storage, LOCAL_NOTES_KEY);
    return Array.isArray(rows) ? (rows as ApiNote[]) : [];
  };
  const write = (rows: ApiNote[]) => {
    if (!storage) throw new Error("Local storage unavailable");
    storage.setItem(LOCAL_NOTES_KEY, JSON.stringify(rows));
  };
  const blank = (id: string, now: string): ApiNote => ({
    id,
    title: "",
    content: "",
    category: "uncategorized",
    author: "Dev User",
    createdAt: now,
    updatedAt: now,
    trashed: false,
  });
  return {
    async list() {
      return read();
    },
    async create(data) {
      const now = isoNow();
      const row: ApiNote = {
        ...blank(data.id || newNoteId(), now),
        title: data.title ?? "Untitled",
        content: data.content ?? "",
        category: data.category ?? "uncategorized",
        author: data.author ?? "Dev User",
      };
      write([row, ...read().filter((r) => r.id !== row.id)]);
      return row;
    },
    async update(id, patch) {
      const now = isoNow();
      const rows = read();
      const index = rows.findIndex((r) => r.id === id);
      // One device, one store: there is nobody to conflict with.
      const { baseUpdatedAt: _base, ...fields } = patch;
      if (index >= 0) {
        rows[index] = { ...rows[index], ...fields, updatedAt: now };
        write(rows);
        return rows[index];
      }
      const row: ApiNote = { ...blank(id, now), ...fields, updatedAt: now };
      write([row, ...rows]);
      return row;
    },
    async remove(id) {
      write(read().filter((r) => r.id !== id));
      return null;
    },
  };
}

function isKeyRecord(value: unknown): value is KeyRecord {
  const r = value as KeyRecord | null;
  return (
    typeof r === "object" && r !== null &&
    typeof r.salt === "string" && typeof r.iv === "string" && typeof r.wrappedDek === "string" &&
    typeof r.iterations === "number"
  );
}

export function createLocalKeysApi(storage: KeyValueStorage | null = localStore()): KeysApi {
  return {
    async get() {
      const record = readJson(storage, LOCAL_KEY_RECORD_KEY);
      return isKeyRecord(record) ? record : null;
    },
    async put(record) {
      if (!storage) throw new Error("Local storage unavailable");
      storage.setItem(LOCAL_KEY_RECORD_KEY, JSON.stringify(record));
    },
  };
}

// Backend clients --------------------------------------------------------------

export interface ClientOptions extends Transport {
  /**
   * Serve non-JSON answers from the browser-storage stores. Only sound when
   * there is no backend at all: against a real one, a proxy's HTML page would
   * make the list look empty and the key record look absent. When off, such an
   * answer is a transient failure (queued by the outbox, never creating a key).
   */
  fallback?: boolean;
  /** Storage of the stand-in stores; the window's local storage by default. */
  storage?: KeyValueStorage | null;
}

export interface NotesApiOptions extends ClientOptions {
  /** The signed-in user's id: switches on the offline outbox for that user. */
  outboxScope?: string;
}

export function createNotesApi(getToken: TokenSource, options: NotesApiOptions = {}): NotesApi {
  const { fallback = FALLBACK_BY_DEFAULT, outboxScope } = options;
  const local = createLocalNotesApi(options.storage === undefined ? localStore() : options.storage);
  const request = <T>(url: string, init: RequestInit) => authFetch<T>(getToken, url, init, options);

  async function orLocal<T>(remote: () => Promise<T>, stand: () => Promise<T>): Promise<T> {
    try {
      return await remote();
    } catch (error) {
      if (fallback && isNoBackendError(error)) return stand();
      throw error;
    }
  }

  const path = (id: string) => `/api/notes/${encodeURIComponent(id)}`;

  /** A refused conditional write answers the service's row instead of raising. */
  async function settle<T extends ApiNote>(write: () => Promise<T>): Promise<T | RefusedRow> {
    try {
      return await write();
    } catch (error) {
      const row = refusedRow(error);
      if (row) return row;
      throw error;
    }
  }

  // The outbox replays through this too: a refused replay answers the row and
  // leaves the queue, and the note, still dirty in the vault, meets that row
  // as a conflict in the next pull.
  async function patch(id: string, body: NotePatch): Promise<ApiNote> {
    const row = await settle(() =>
      orLocal(
        async () => (await request<ApiNote>(path(id), { method: "PATCH", body: JSON.stringify(body) })) as ApiNote,
        () => local.update(id, body),
      ),
    );
    // A write that carried no text (trash, restore) proves nothing about the
    // row's text: another device's edit may be what the row holds at this stamp.
    if (!isRefusedRow(row) && ("title" in body || "content" in body)) recordPushedStamp(row?.id || id, row?.updatedAt);
    return row;
  }

  async function del(id: string): Promise<unknown> {
    try {
      return await orLocal(() => request(path(id), { method: "DELETE" }), () => local.remove(id));
    } catch (error) {
      // Already gone (deleted on another device, or an earlier attempt whose answer was lost).
      if (error instanceof BackendError && error.status === 404) return null;
      throw error;
    }
  }

  const outbox: Outbox | null =
    outboxScope && typeof window !== "undefined" ? outboxFor(outboxScope, { patch, remove: del }) : null;

  return {
    async list() {
      return orLocal(async () => (await request<ApiNote[]>("/api/notes", { method: "GET" })) ?? [], () => local.list());
    },

    async create(data) {
      const startedAt = Date.now();
      let row: ApiNote;
      try {
        row = await settle(() =>
          orLocal(
            async () => (await request<ApiNote>("/api/notes", { method: "POST", body: JSON.stringify(data) })) as ApiNote,
            () => local.create(data),
          ),
        );
      } catch (error) {
        if (outbox && data.id && isTransient(error)) {
          outbox.enqueueUpsert(data.id, data);
          return syntheticRow(data.id, data);
        }
        throw error;
      }
      if (isRefusedRow(row)) return row;
      recordPushedStamp(row?.id || data.id, row?.updatedAt);
      if (outbox && data.id) outbox.clear(data.id, data, startedAt);
      return row;
    },

    async update(id, body) {
      const startedAt = Date.now();
      try {
        const row = await patch(id, body);
        if (!isRefusedRow(row)) outbox?.clear(id, body, startedAt);
        return row;
      } catch (error) {
        if (outbox && isTransient(error)) {
          outbox.enqueueUpsert(id, body);
          return syntheticRow(id, body);
        }
        throw error;
      }
    },

    async remove(id) {
      try {
        const result = await del(id);
        outbox?.clear(id);
        return result;
      } catch (error) {
        if (outbox && isTransient(error)) {
          outbox.enqueueRemove(id);
          return null;
        }
        throw error;
      }
    },
  };
}

export function createKeysApi(getToken: TokenSource, options: ClientOptions = {}): KeysApi {
  const { fallback = FALLBACK_BY_DEFAULT } = options;
  const local = createLocalKeysApi(options.storage === undefined ? localStore() : options.storage);
  return {
    async get() {
      const token = await getToken();
      const res = await send("/api/keys", { headers: token ? { Authorization: `Bearer ${token}` } : {} }, options);
      const type = res.headers.get("Content-Type") ?? "";
      // Without stand-ins, a page from a proxy is no answer from the key store:
      // reading it as "no key yet" would create a key and orphan every note.
      if (!fallback && type.includes("text/html")) throw new BackendError(HTML_RESPONSE_NO_BACKEND);
      if (res.status === 404) return null;
      if (type.includes("text/html")) return local.get();
      if (!res.ok) throw new BackendError(`Request failed (${res.status})`, res.status);
      if (!isJson(res)) throw new BackendError(HTML_RESPONSE_NO_BACKEND);
      const record: unknown = await res.json();
      // Anything but a well-formed record (a null body, say) must not read as "no key yet".
      if (!isKeyRecord(record)) throw new BackendError("Invalid key record");
      return record;
    },
    async put(record) {
      try {
        await authFetch(getToken, "/api/keys", { method: "PUT", body: JSON.stringify(record) }, options);
      } catch (error) {
        if (fallback && isNoBackendError(error)) return local.put(record);
        throw error;
      }
    },
  };
}
