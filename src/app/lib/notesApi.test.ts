import { afterEach, describe, expect, it, vi } from "vitest";
import type { KeyRecord } from "./crypto";
import type { ApiNote } from "./note";
import {
  authFetch,
  BackendError,
  createKeysApi,
  createLocalKeysApi,
  createLocalNotesApi,
  createNotesApi,
  HTML_RESPONSE_NO_BACKEND,
  LOCAL_KEY_RECORD_KEY,
  LOCAL_NOTES_KEY,
} from "./notesApi";
import { isRefusedRow, isTransient } from "./outbox";
import { isOwnStamp } from "./ownWrites";
import { fakeFetch, html, json, type Answer } from "./testing/fakeFetch";
import { memoryStorage } from "./testing/memoryStorage";

const token = async () => "tok";
const row = (id: string, updatedAt = "2026-03-01T10:00:00.000Z"): ApiNote => ({
  id,
  title: "t",
  content: "c",
  category: "uncategorized",
  author: "A",
  createdAt: "2026-03-01T09:00:00.000Z",
  updatedAt,
  trashed: false,
});
const record: KeyRecord = { salt: "c2FsdA==", iv: "aXY=", wrappedDek: "ZGVr", iterations: 600000 };

describe("authFetch", () => {
  it("sends JSON headers, lets the caller's headers win, then the bearer token", async () => {
    const f = fakeFetch(() => json(200, { ok: true }));
    await authFetch(token, "/api/x", { method: "POST", headers: { "Content-Type": "text/plain", Authorization: "mine", "X-A": "1" } }, {
      fetchImpl: f.impl,
      baseUrl: "http://127.0.0.1:9",
    });
    const c = f.calls[0];
    expect(c.url).toBe("http://127.0.0.1:9/api/x");
    expect([c.headers.get("Content-Type"), c.headers.get("Authorization"), c.headers.get("X-A")]).toEqual([
      "text/plain",
      "Bearer tok",
      "1",
    ]);
  });

  it("sends no Authorization header without a token", async () => {
    const f = fakeFetch(() => json(200, {}));
    await authFetch(async () => null, "/api/x", {}, { fetchImpl: f.impl });
    expect(f.calls[0].headers.has("Authorization")).toBe(false);
    expect(f.calls[0].headers.get("Content-Type")).toBe("application/json");
  });

  it.each<[string, Answer, unknown, number | undefined]>([
    ["204 is null", { status: 204 }, null, undefined],
    ["a JSON body is the result", json(200, { id: "n" }), { id: "n" }, undefined],
    ["an HTML page with 200", html(200), HTML_RESPONSE_NO_BACKEND, undefined],
    ["an HTML page with 500 is no backend, not a 5xx", html(500), HTML_RESPONSE_NO_BACKEND, undefined],
    ["a body without content type", { status: 200, body: "{}" }, HTML_RESPONSE_NO_BACKEND, undefined],
    ["JSON 500", json(500, { error: "x" }), "Request failed (500)", 500],
    ["JSON 404", json(404, { error: "x" }), "Request failed (404)", 404],
  ])("%s", async (_, answer, expected, status) => {
    const f = fakeFetch(() => answer);
    const result = authFetch(token, "/api/x", {}, { fetchImpl: f.impl });
    if (typeof expected === "string") {
      const error = await result.then(() => null, (e: BackendError) => e);
      expect(error?.message).toBe(expected);
      expect(error?.status).toBe(status);
    } else {
      expect(await result).toEqual(expected);
    }
  });

  it("rejects without a status when the transport fails", async () => {
    const f = fakeFetch(() => new TypeError("fetch failed"));
    const error = (await authFetch(token, "/api/x", {}, { fetchImpl: f.impl }).catch((e: BackendError) => e)) as BackendError;
    expect(error.status).toBeUndefined();
    expect(isTransient(error)).toBe(true);
  });
});

describe("notes client against the backend", () => {
  it("maps the four operations to their requests", async () => {
    const f = fakeFetch((c) => (c.method === "DELETE" ? { status: 204 } : c.method === "GET" ? json(200, [row("a")]) : json(200, row("a"))));
    const api = createNotesApi(token, { fetchImpl: f.impl, fallback: false });
    await api.list();
    await api.create({ id: "a", title: "t" });
    await api.update("a", { trashed: true });
    expect(await api.remove("a")).toBeNull();
    expect(f.calls.map((c) => `${c.method} ${c.url} ${c.body ?? ""}`)).toEqual([
      "GET /api/notes ",
      'POST /api/notes {"id":"a","title":"t"}',
      'PATCH /api/notes/a {"trashed":true}',
      "DELETE /api/notes/a ",
    ]);
  });

  it("hands back the body of a DELETE answered with JSON", async () => {
    const f = fakeFetch(() => json(200, { deleted: true }));
    expect(await createNotesApi(token, { fetchImpl: f.impl }).remove("a")).toEqual({ deleted: true });
  });

  it("records own-write stamps under the answer's id, else the request's", async () => {
    const answers = [json(200, row("srv-a", "2026-03-02T00:00:00.001Z")), json(200, { updatedAt: "2026-03-02T00:00:00.002Z" }), json(200, row("p", "2026-03-02T00:00:00.003Z"))];
    const f = fakeFetch(() => answers.shift()!);
    const api = createNotesApi(token, { fetchImpl: f.impl, fallback: false });
    await api.create({ id: "req-a" });
    await api.create({ id: "req-b" });
    await api.update("p", { title: "x" });
    expect(isOwnStamp("srv-a", "2026-03-02T00:00:00.001Z")).toBe(true);
    expect(isOwnStamp("req-b", "2026-03-02T00:00:00.002Z")).toBe(true);
    expect(isOwnStamp("p", "2026-03-02T00:00:00.003Z")).toBe(true);
  });

  it("records no own-write stamp for a write without text, such as a trash", async () => {
    const f = fakeFetch(() => json(200, row("t", "2026-03-02T00:00:00.009Z")));
    await createNotesApi(token, { fetchImpl: f.impl, fallback: false }).update("t", { trashed: true });
    expect(isOwnStamp("t", "2026-03-02T00:00:00.009Z")).toBe(false);
  });

  it("answers a refused conditional write with the service's row, records no stamp, and raises other 409s", async () => {
    const current = row("n", "2026-03-02T00:00:00.020Z");
    const answers = [
      json(409, { error: "the note changed since baseUpdatedAt", current }),
      json(409, { error: "the note changed since baseUpdatedAt", current }),
      json(409, { error: "note id is already in use" }),
    ];
    const f = fakeFetch(() => answers.shift()!);
    const api = createNotesApi(token, { fetchImpl: f.impl, fallback: false });
    const patched = await api.update("n", { content: "mine", baseUpdatedAt: "2026-03-02T00:00:00.010Z" });
    expect(isRefusedRow(patched)).toBe(true);
    expect(patched).toMatchObject({ id: "n", content: "c", updatedAt: current.updatedAt });
    expect(JSON.parse(f.calls[0].body!)).toEqual({ content: "mine", baseUpdatedAt: "2026-03-02T00:00:00.010Z" });
    expect(isRefusedRow(await api.create({ id: "n", content: "mine", baseUpdatedAt: null }))).toBe(true);
    expect(isOwnStamp("n", current.updatedAt)).toBe(false);
    await expect(api.update("n", { content: "x" })).rejects.toMatchObject({ status: 409 });
  });

  it("takes a DELETE answered 404 as done", async () => {
    const f = fakeFetch(() => json(404, { error: "note not found" }));
    expect(await createNotesApi(token, { fetchImpl: f.impl, fallback: false }).remove("gone")).toBeNull();
  });

  it("escapes the note id in the path", async () => {
    const f = fakeFetch(() => json(200, row("x")));
    await createNotesApi(token, { fetchImpl: f.impl }).update("a/../b?c", { title: "t" });
    expect(f.calls[0].url).toBe("/api/notes/a%2F..%2Fb%3Fc");
  });
});

describe("non-JSON answers", () => {
  it("are served by the local store when there is no backend", async () => {
    const storage = memoryStorage();
    storage.setItem(LOCAL_NOTES_KEY, JSON.stringify([row("local-1")]));
    const api = createNotesApi(token, { fetchImpl: fakeFetch(() => html(500)).impl, fallback: true, storage });
    expect((await api.list()).map((r) => r.id)).toEqual(["local-1"]);
    const created = await api.create({ id: "n2", title: "Hi" });
    expect(created.author).toBe("Dev User");
    expect((await api.list()).map((r) => r.id)).toEqual(["n2", "local-1"]);
  });

  it("are failures without a status against a configured backend, and the local store stays untouched", async () => {
    const storage = memoryStorage();
    storage.setItem(LOCAL_NOTES_KEY, JSON.stringify([row("local-1")]));
    const api = createNotesApi(token, { fetchImpl: fakeFetch(() => html(200)).impl, fallback: false, storage });
    for (const call of [() => api.list(), () => api.create({ id: "n" }), () => api.update("n", {}), () => api.remove("n")]) {
      const error = await (call() as Promise<unknown>).catch((e: BackendError) => e) as BackendError;
      expect(error.message).toBe(HTML_RESPONSE_NO_BACKEND);
      expect(isTransient(error)).toBe(true);
    }
    expect(JSON.parse(storage.getItem(LOCAL_NOTES_KEY)!)).toEqual([row("local-1")]);
  });
});

describe("whether the local stores stand in by default", () => {
  afterEach(() => {
    vi.unstubAllEnvs();
    vi.resetModules();
  });

  it.each([
    ["no API origin is configured", "", true],
    ["an API origin is configured", "https://api.example.com", false],
  ])("when %s: %s", async (_, origin, standsIn) => {
    vi.stubEnv("VITE_API_ORIGIN", origin);
    vi.resetModules();
    const fresh = await import("./notesApi");
    expect(fresh.FALLBACK_BY_DEFAULT).toBe(standsIn);
    const storage = memoryStorage();
    storage.setItem(LOCAL_KEY_RECORD_KEY, JSON.stringify(record));
    const keys = fresh.createKeysApi(token, { fetchImpl: fakeFetch(() => html(200)).impl, storage });
    if (standsIn) expect(await keys.get()).toEqual(record);
    else await expect(keys.get()).rejects.toThrow(HTML_RESPONSE_NO_BACKEND);
  });
});

describe("local notes store", () => {
  it("creates with defaults, dropping unknown fields, newest first", async () => {
    const api = createLocalNotesApi(memoryStorage());
    const a = await api.create({ id: "a", isPublished: true });
    expect(a).toMatchObject({ id: "a", title: "Untitled", content: "", category: "uncategorized", author: "Dev User", trashed: false });
    expect(a).not.toHaveProperty("isPublished");
    expect(a.createdAt).toBe(a.updatedAt);
    const b = await api.create({ title: "B" });
    expect(b.id).toMatch(/^note-\d+-[0-9a-z]{6}$/);
    expect((await api.list()).map((r) => r.id)).toEqual([b.id, "a"]);
  });

  it("upserts an unknown id with author Dev User and merges a patch into a known one", async () => {
    const api = createLocalNotesApi(memoryStorage());
    const made = await api.update("ghost", { title: "Boo" });
    expect(made).toMatchObject({ id: "ghost", title: "Boo", content: "", category: "uncategorized", author: "Dev User", trashed: false });
    const patched = await api.update("ghost", { trashed: true, baseUpdatedAt: "2020-01-01T00:00:00.000Z" });
    expect(patched).toMatchObject({ title: "Boo", trashed: true });
    expect(patched).not.toHaveProperty("baseUpdatedAt"); // one device: nothing to conflict with
    expect(await api.list()).toHaveLength(1);
    expect(await api.remove("ghost")).toBeNull();
    expect(await api.list()).toEqual([]);
  });

  it.each([
    ["missing", null],
    ["unparseable", "{nope"],
    ["not an array", '{"id":"x"}'],
  ])("reads a %s entry as empty", async (_, stored) => {
    const storage = memoryStorage();
    if (stored) storage.setItem(LOCAL_NOTES_KEY, stored);
    expect(await createLocalNotesApi(storage).list()).toEqual([]);
  });

  it("raises when it cannot write", async () => {
    await expect(createLocalNotesApi(null).create({ id: "x" })).rejects.toThrow();
  });
});

describe("keys client", () => {
  const keysWith = (answer: Answer, fallback: boolean, storage = memoryStorage()) => {
    const f = fakeFetch(() => answer);
    return { f, storage, keys: createKeysApi(token, { fetchImpl: f.impl, fallback, storage }) };
  };

  it("asks with only the Authorization header", async () => {
    const { f, keys } = keysWith(json(200, record), false);
    expect(await keys.get()).toEqual(record);
    expect([...f.calls[0].headers.keys()]).toEqual(["authorization"]);
  });

  it.each<[string, Answer, boolean, KeyRecord | null | string]>([
    ["404 means no key yet", json(404, { error: "no key" }), false, null],
    ["a bare 404 means no key yet", { status: 404 }, false, null],
    ["an HTML page without a backend gives the local record", html(200), true, record],
    ["an HTML page against a backend is an error, never 'no key'", html(200), false, HTML_RESPONSE_NO_BACKEND],
    ["an HTML 404 against a backend is an error too", html(404), false, HTML_RESPONSE_NO_BACKEND],
    ["500 is an error", json(500, {}), false, "Request failed (500)"],
    ["500 is an error with the local store too", json(500, {}), true, "Request failed (500)"],
    ["a JSON null is an error, never 'no key'", json(200, null), false, "Invalid key record"],
    ["a record missing fields is an error", json(200, { salt: "x" }), false, "Invalid key record"],
  ])("get: %s", async (_, answer, fallback, expected) => {
    const storage = memoryStorage();
    storage.setItem(LOCAL_KEY_RECORD_KEY, JSON.stringify(record));
    const { keys } = keysWith(answer, fallback, storage);
    if (typeof expected === "string") await expect(keys.get()).rejects.toThrow(expected);
    else expect(await keys.get()).toEqual(expected);
  });

  it("get with an HTML page and no local record yields null", async () => {
    expect(await keysWith(html(200), true).keys.get()).toBeNull();
  });

  it("put sends the record; an HTML answer stores it locally only without a backend", async () => {
    const ok = keysWith(json(200, {}), false);
    await ok.keys.put(record);
    expect(ok.f.calls[0]).toMatchObject({ method: "PUT", url: "/api/keys", body: JSON.stringify(record) });

    const local = keysWith(html(200), true);
    await local.keys.put(record);
    expect(await createLocalKeysApi(local.storage).get()).toEqual(record);

    const backend = keysWith(html(200), false);
    await expect(backend.keys.put(record)).rejects.toThrow(HTML_RESPONSE_NO_BACKEND);
    expect(backend.storage.getItem(LOCAL_KEY_RECORD_KEY)).toBeNull();
  });
});
